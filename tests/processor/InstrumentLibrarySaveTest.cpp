/*
 * Checks that the auto-mapped instrument kept by the sampler engine can be saved into the
 * library's instruments folder, as a new file or over an existing one. The fixture points the
 * library setting at a temporary folder and keeps a two-zone instrument for channel 3; each test
 * then calls processor->librarySave and hears the result through a SaveOutcome. An accepted save
 * writes in the background and answers through the message loop, so its results may be read only
 * after waitFor. A refusal answers before the call returns. The tests then compare the folder, the
 * recent instruments, the channel's file and the kept instrument, which a failed save must leave
 * alone.
 */
#include "processor/OrvoSamplerAudioProcessor.h"

#include "AllocationCeiling.h"

#include "base/OrvoLibrary.h"
#include "sampler/InstrumentContainer.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
/** Changes the kept auto-mapped instrument, as an edit made after the import would. */
void editAutoMapped (SamplerEngine& engine, const std::function<void (Instrument&)>& edit)
{
    // Dereferences the kept instrument unchecked, so an auto-map must be remembered before this is
    // called. The channel, results and transpose are read back from the engine, so the instrument
    // is the only thing that changes.
    auto copy = std::make_unique<Instrument> (*engine.getLastAutoMappedInstrument());
    edit (*copy);
    engine.rememberAutoMap (engine.getLastAutoMappedChannel(), std::move (copy), engine.getLastAutoMapResults(),
                            engine.getLastAutoMapTranspose());
}
} // namespace
#include <vector>

using namespace orvo::test;

namespace
{
// The setting is read when a save is asked for, so a test can move or clear the library while the
// processor is already running.
void useLibraryRoot (const juce::String& path)
{
    orvo::test::storeLibrarySetting ("orvoLibraryRoot", path);
}

/** A mono sine as a 24-bit WAV of the given rate. */
juce::File writeTwentyFourBitSine (const juce::File& file, double rate, int frames)
{
    juce::AudioBuffer<float> audio (1, frames);

    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    // A FileOutputStream on an existing file starts at its end, so without this a second call for
    // the same file would append a second WAV to the first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The writer takes over the stream only if it could be created. That is why the stream stays
    // in its unique_ptr until the null check: released earlier it would leak on failure, and kept
    // afterwards it would be deleted twice.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        stream.release();
        // The WAV header gets its final sizes when the writer is destroyed, so the file is
        // complete only once this function has returned.
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    }

    return file;
}

/** What the outcome callback heard, and how often. */
struct SaveOutcome
{
    // A counter rather than a flag, so that an outcome reported twice shows up as 2.
    int calls = 0;
    bool ok = false;
    juce::String error;

    // The callback holds a pointer to this object, so a SaveOutcome has to stay in place until the
    // message loop can no longer deliver to it.
    InstrumentLibrarySave::OutcomeCallback callback()
    {
        return [this] (bool success, const juce::String& text)
        {
            ++calls;
            ok = success;
            error = text;
        };
    }
};

/** A library with its instruments folder, and a processor whose sampler has just auto-mapped a
    sample folder into channel 3. */
struct InstrumentLibrarySaveTest : ::testing::Test
{
    // The root must be stored before getInstrumentsFolder is asked, since that folder is derived
    // from it. The processor already exists at this point, built by its member initialiser.
    InstrumentLibrarySaveTest()
    {
        useLibraryRoot (library.getFolder().getFullPathName());
        instruments = OrvoLibrary::getInstrumentsFolder();
        instruments.createDirectory();

        Zone zone;
        // 9600 frames at 48 kHz last 0.2 s, and the loop covers the second half. At 44.1 kHz the
        // same points fall on whole frames: 4410 and 8820.
        zone.sampleFile = writeTwentyFourBitSine (samples.getChildFile ("c4.wav"), 48000.0, 9600);
        zone.rootNote = 60;
        zone.loopEnabled = true;
        zone.loopStart = 4800;
        zone.loopEnd = 9600;

        auto mapped = std::make_unique<Instrument>();
        mapped->name = "samples";
        mapped->about = "Recorded at home.";
        // The version and the range get values that differ from the 0 and -1 read back after a
        // save, which shows that they are not carried into the library file.
        mapped->version = 2;
        mapped->rangeLow = 40;
        mapped->rangeHigh = 80;
        // Two zones share one sample, so a test can break one of them and leave the other
        // readable.
        mapped->zones = { zone, zone };

        processor->samplerEngine.rememberAutoMap (3, std::move (mapped));
        // An auto-mapped channel carries the sample folder as its file. A finished save puts the
        // new library file in its place, unless the channel was given something else in the
        // meantime.
        processor->channelInstruments.setInstrumentFile (3, samples.getFolder().getFullPathName());
    }

    // The processor goes first, while the library setting and the temporary folders are still
    // there for it. Then the setting is cleared, so it doesn't go on pointing into this test's
    // folder.
    ~InstrumentLibrarySaveTest() override
    {
        processor.reset();
        useLibraryRoot ({});
    }

    // Lists files of every name, hidden ones included, so a partly written leftover would be
    // counted too. Subfolders are not searched.
    juce::Array<juce::File> libraryInstruments() const
    {
        return instruments.findChildFiles (juce::File::findFiles, false, "*");
    }

    // Runs the message loop, which is what delivers the outcome, and returns false if none has
    // come after 10 seconds.
    bool waitFor (const SaveOutcome& outcome)
    {
        return runMessageLoopUntil ([&] { return outcome.calls > 0; }, 10000);
    }

    // Writes the container directly instead of through librarySave, so the recent instruments stay
    // empty and the kept instrument keeps its name. The zones come from the kept instrument, so
    // one must be there.
    juce::File existingLibraryInstrument()
    {
        Instrument old;
        old.name = "Old";
        old.zones = processor->samplerEngine.getLastAutoMappedInstrument()->zones;
        const auto file = instruments.getChildFile ("old.oin");
        juce::String error;
        EXPECT_TRUE (InstrumentContainer::writeInstrumentContainer (old, file, error, {})) << error;
        return file;
    }

    // Members are destroyed in reverse order, so the folders declared here outlive the processor
    // declared last.
    TemporaryFolder library, samples;
    juce::File instruments;
    std::unique_ptr<OrvoSamplerAudioProcessor> processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
};
} // namespace

// Both rounds use the same processor, first unconverted and then converted, so the second starts
// with the name and channel file recorded by the first.
TEST_F (InstrumentLibrarySaveTest, SaveWritesANewLibraryInstrumentAndRecordsIt)
{
    for (const bool convert : { false, true })
    {
        // Removes the previous round's file, so the count of one below speaks for this round
        // alone.
        for (const auto& file : libraryInstruments())
            file.deleteFile();

        SaveOutcome outcome;
        processor->librarySave.setSaveAsSixteenBit44k (convert);
        processor->librarySave.saveConfirmedInstrumentToLibrary ("  Warm Pad \n", outcome.callback());
        // The request for conversion lasts for one save: the call takes it along and the flag is
        // down again before the file is written.
        EXPECT_FALSE (processor->librarySave.getSaveAsSixteenBit44k());
        EXPECT_EQ (outcome.calls, 0);   // the file is written in the background

        ASSERT_TRUE (waitFor (outcome));
        // Leaves time for a second, unwanted outcome to arrive before the calls are counted.
        runMessageLoopFor (50);
        EXPECT_EQ (outcome.calls, 1);
        ASSERT_TRUE (outcome.ok) << outcome.error;
        EXPECT_EQ (outcome.error, "");

        const auto written = libraryInstruments();
        ASSERT_EQ (written.size(), 1);
        const auto file = written[0];
        // The file name is generated from hex digits and owes nothing to the typed name, so two
        // instruments called "Warm Pad" don't compete for one file. The second check also rules
        // out upper case.
        EXPECT_TRUE (file.getFileName().matchesWildcard ("????????????????????????????????.oin", false)) << file.getFileName();
        EXPECT_TRUE (file.getFileNameWithoutExtension().containsOnly ("0123456789abcdef"));

        juce::String error;
        const auto saved = InstrumentContainer::loadInstrumentContainer (file, error);
        ASSERT_NE (saved, nullptr) << error;
        // The spaces and the line break around the typed name are trimmed.
        EXPECT_EQ (saved->name, "Warm Pad");
        EXPECT_EQ (saved->about, "Recorded at home.");
        EXPECT_EQ (saved->version, 0);
        EXPECT_EQ (saved->rangeLow, -1);
        ASSERT_EQ (saved->zones.size(), 2u);

        // Unconverted, the zone keeps its 48 kHz file and loop; converted, both move to 44.1 kHz.
        const auto sourceSize = processor->samplerEngine.getLastAutoMappedInstrument()->zones[0].sampleFile.getSize();
        // Converted, 9600 frames become 9600 * 44100 / 48000 = 8820, at two bytes each behind a
        // 44-byte header: 17684 bytes. Unconverted, the length equals that of the source file.
        EXPECT_EQ (saved->zones[0].containerLength, convert ? 44 + 8820 * 2 : sourceSize) << convert;
        EXPECT_EQ (saved->zones[0].loopStart, convert ? 4410 : 4800) << convert;
        EXPECT_EQ (saved->zones[0].loopEnd, convert ? 8820 : 9600) << convert;

        // A successful save is recorded in several places: first among the recent instruments, as
        // the channel's file, and as the name of both the kept instrument and the channel.
        EXPECT_EQ (processor->liveTemplate.getRecentInstruments().getFile (0), file);
        EXPECT_EQ (processor->channelInstruments.getInstrumentFile (3), file.getFullPathName());
        EXPECT_EQ (processor->samplerEngine.getLastAutoMappedInstrument()->name, "Warm Pad");
        EXPECT_EQ (processor->samplerEngine.getChannel (3).instrumentNames, "Warm Pad");
    }
}

TEST_F (InstrumentLibrarySaveTest, OverwriteReplacesOnlyContainersOfTheInstrumentsFolder)
{
    const auto target = existingLibraryInstrument();

    SaveOutcome outcome;
    // An overwrite keeps the file name old.oin. What changes is the display name stored inside it,
    // from "Old" to "New".
    processor->librarySave.overwriteConfirmedInstrumentInLibrary (target, "New", outcome.callback());
    ASSERT_TRUE (waitFor (outcome));
    ASSERT_TRUE (outcome.ok) << outcome.error;

    EXPECT_EQ (libraryInstruments().size(), 1);
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (target), "New");
    EXPECT_EQ (processor->channelInstruments.getInstrumentFile (3), target.getFullPathName());

    // Every other target is refused at once, writes nothing and leaves the conversion asked for.
    const auto container = target.loadFileAsString();
    // The next three are true copies of a valid container, so each can be refused only for its
    // place or its extension: outside the folder, in a subfolder, or not ending in .oin.
    const auto elsewhere = library.getChildFile ("old.oin");
    const auto nested = instruments.getChildFile ("Sub/old.oin");
    const auto renamed = instruments.getChildFile ("old.bin");
    const auto notContainer = instruments.getChildFile ("junk.oin");
    ASSERT_TRUE (target.copyFileTo (elsewhere));
    nested.getParentDirectory().createDirectory();
    ASSERT_TRUE (target.copyFileTo (nested));
    ASSERT_TRUE (target.copyFileTo (renamed));
    // Right place and right extension, but no container inside, so the content has to be looked at
    // as well.
    writeText (notContainer, "ORVOGIN0 not an instrument");

    const juce::File refused[] { elsewhere, nested, renamed, notContainer, instruments.getChildFile ("gone.oin"), instruments };

    for (const auto& file : refused)
    {
        SaveOutcome refusal;
        processor->librarySave.setSaveAsSixteenBit44k (true);
        processor->librarySave.overwriteConfirmedInstrumentInLibrary (file, "Refused", refusal.callback());
        // Counted without running the message loop, which shows that the refusal answers within
        // the call.
        EXPECT_EQ (refusal.calls, 1) << file.getFullPathName();
        EXPECT_FALSE (refusal.ok);
        EXPECT_EQ (refusal.error, "That instrument couldn't be found in your ORVO Library.");
        EXPECT_TRUE (processor->librarySave.getSaveAsSixteenBit44k());
    }

    // Gives a background write that should not have been started the time to show itself before
    // the names are read again.
    runMessageLoopFor (100);
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (target), "New");
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (elsewhere), "New");
    EXPECT_EQ (processor->samplerEngine.getLastAutoMappedInstrument()->name, "New");
}

// Runs each refusal for a new save and for an overwrite. The overwrite target is a valid one, so
// the refusal can come only from what the case arranged.
TEST_F (InstrumentLibrarySaveTest, RefusalsAnswerAtOnceAndWriteNothing)
{
    const auto target = existingLibraryInstrument();

    const struct
    {
        const char* name;
        // Runs after the common setup of each round and may undo parts of it, such as the library
        // root or the kept instrument.
        std::function<void (InstrumentLibrarySaveTest&)> arrange;
        juce::String givenName;
        const char* error;
        // A refusal over the library location leaves the conversion request standing for the next
        // try. One over the instrument or its name uses the request up.
        bool conversionStillAsked;
    }
    cases[] {
        { "library not set up", [] (InstrumentLibrarySaveTest&) { useLibraryRoot ({}); }, "Pad",
          "Set a ORVO Library location first (see the ORVO menu).", true },
        { "library folder gone", [] (InstrumentLibrarySaveTest& t) { useLibraryRoot (t.library.getChildFile ("gone").getFullPathName()); }, "Pad",
          "Set a ORVO Library location first (see the ORVO menu).", true },
        { "nothing auto-mapped", [] (InstrumentLibrarySaveTest& t) { t.processor->samplerEngine.forgetLastAutoMap(); }, "Pad",
          "No auto-mapped instrument to save.", false },
        { "auto-mapped without zones", [] (InstrumentLibrarySaveTest& t) { editAutoMapped (t.processor->samplerEngine, [] (Instrument& i) { i.zones.clear(); }); }, "Pad",
          "No auto-mapped instrument to save.", false },
        { "blank name", [] (InstrumentLibrarySaveTest&) {}, " \t ", "Enter a name for the instrument.", false },
    };

    for (const bool overwrite : { false, true })
    {
        for (const auto& c : cases)
        {
            // Each round starts from a fresh instrument and a valid root, because the case before
            // may have cleared either. One empty zone is enough here, as the refusals come before
            // a sample is read.
            auto mapped = std::make_unique<Instrument>();
            mapped->name = "samples";
            mapped->zones.resize (1);
            processor->samplerEngine.rememberAutoMap (3, std::move (mapped));
            useLibraryRoot (library.getFolder().getFullPathName());
            c.arrange (*this);

            SaveOutcome outcome;
            processor->librarySave.setSaveAsSixteenBit44k (true);

            if (overwrite)
                processor->librarySave.overwriteConfirmedInstrumentInLibrary (target, c.givenName, outcome.callback());
            else
                processor->librarySave.saveConfirmedInstrumentToLibrary (c.givenName, outcome.callback());

            EXPECT_EQ (outcome.calls, 1) << c.name;
            EXPECT_FALSE (outcome.ok) << c.name;
            EXPECT_EQ (outcome.error, c.error) << c.name;
            EXPECT_EQ (processor->librarySave.getSaveAsSixteenBit44k(), c.conversionStillAsked) << c.name;

            // Null after the case that forgets the auto-map. In the others the instrument must
            // still be called "samples", not the refused name.
            if (auto* kept = processor->samplerEngine.getLastAutoMappedInstrument())
            {
                EXPECT_EQ (kept->name, "samples") << c.name;
            }
        }
    }

    runMessageLoopFor (100);
    // The one file is the overwrite target made at the start, still named "Old".
    EXPECT_EQ (libraryInstruments().size(), 1);
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (target), "Old");
    EXPECT_EQ (processor->liveTemplate.getRecentInstruments().getNumFiles(), 0);
}

TEST_F (InstrumentLibrarySaveTest, FailedWriteReportsAndRecordsNothing)
{
    const auto missingSample = samples.getChildFile ("gone.wav");
    // The missing sample is in the second zone, so the save fails although the first zone can be
    // read, and it must still leave no partial file behind.
    editAutoMapped (processor->samplerEngine, [&] (Instrument& i) { i.zones[1].sampleFile = missingSample; });

    // Copying and converting read the samples differently but have to report a missing one in the
    // same words.
    for (const bool convert : { false, true })
    {
        SaveOutcome outcome;
        processor->librarySave.setSaveAsSixteenBit44k (convert);
        processor->librarySave.saveConfirmedInstrumentToLibrary ("Pad", outcome.callback());
        ASSERT_TRUE (waitFor (outcome));
        runMessageLoopFor (50);

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.error, "Couldn't read sample: " + missingSample.getFullPathName());
    }

    EXPECT_EQ (libraryInstruments().size(), 0);
    EXPECT_EQ (processor->liveTemplate.getRecentInstruments().getNumFiles(), 0);
    EXPECT_EQ (processor->channelInstruments.getInstrumentFile (3), samples.getFolder().getFullPathName());
}

// Each case must end in one reported error while allocations are limited, so a hopeless conversion
// has to be turned down before large buffers are asked for.
TEST_F (InstrumentLibrarySaveTest, ImpossibleConversionsEndTheSaveWithOneErrorWithinBoundedMemory)
{
    // A 24-bit mono file of 100 frames whose header claims another rate: a gigahertz would ask
    // the resampling filter for gigabytes, a single hertz would stretch it 44100 times.
    const auto withClaimedRate = [this] (const juce::String& name, uint32_t rate)
    {
        // The audio is written as ordinary 48 kHz and the rate in the header is patched
        // afterwards, so the claimed rate is the only thing out of order.
        const auto file = writeTwentyFourBitSine (samples.getChildFile (name), 48000.0, 100);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* begin = static_cast<const char*> (bytes.getData());
        const char tag[] = "fmt ";
        const auto fmt = (size_t) (std::search (begin, begin + bytes.getSize(), tag, tag + 4) - begin);
        // If the tag is not found, the search ends at the file size and this check fails.
        // Otherwise it ensures that the four bytes patched below lie inside the file.
        EXPECT_LT (fmt + 16, bytes.getSize());
        const uint32_t littleEndian = juce::ByteOrder::swapIfBigEndian (rate);
        // In a WAV file the sample rate stands 12 bytes after the start of the "fmt " tag: four
        // for the tag, four for the chunk size, two for the format and two for the channel count.
        // It is stored little-endian.
        bytes.copyFrom (&littleEndian, fmt + 12, 4);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    };

    const auto gigahertz = withClaimedRate ("ghz.wav", 1000000000u);
    const auto oneHertz = withClaimedRate ("hz.wav", 1u);
    // The out-of-memory message names the target file, whose generated name can't be known here,
    // so only its beginning and its ".oin." ending are compared.
    const auto prefix = "Not enough memory to save the instrument to " + instruments.getFullPathName();

    const struct
    {
        const char* name;
        juce::File sample;
        // In bytes: 16 << 20 is 16 MiB, while 200 << 10 is 204800 and so too little for the filter
        // table of the ordinary sample.
        size_t ceiling;
        juce::String error;
    }
    cases[] {
        { "1 GHz header", gigahertz, 16 << 20,
          "Sample rate of 1000000000 Hz is outside the 1000 to 768000 Hz that can be converted: " + gigahertz.getFullPathName() },
        { "1 Hz header", oneHertz, 16 << 20,
          "Sample rate of 1 Hz is outside the 1000 to 768000 Hz that can be converted: " + oneHertz.getFullPathName() },
        // The 48 kHz sample's filter table alone takes about 300 kB.
        { "memory running short", processor->samplerEngine.getLastAutoMappedInstrument()->zones[0].sampleFile, 200 << 10, {} },
    };

    for (const auto& c : cases)
    {
        editAutoMapped (processor->samplerEngine, [&] (Instrument& i)
        {
            for (auto& zone : i.zones)
                zone.sampleFile = c.sample;
        });

        SaveOutcome outcome;
        {
            // The ceiling has to cover the wait too, since the conversion runs after the call has
            // returned. It is lifted before the results are checked.
            const processorAllocation::ScopedCeiling ceiling (c.ceiling);
            processor->librarySave.setSaveAsSixteenBit44k (true);
            processor->librarySave.saveConfirmedInstrumentToLibrary ("Pad", outcome.callback());
            EXPECT_TRUE (waitFor (outcome)) << c.name;
        }

        runMessageLoopFor (50);
        EXPECT_EQ (outcome.calls, 1) << c.name;
        EXPECT_FALSE (outcome.ok) << c.name;

        if (c.error.isNotEmpty())
        {
            EXPECT_EQ (outcome.error, c.error) << c.name;
        }
        else
        {
            EXPECT_TRUE (outcome.error.startsWith (prefix) && outcome.error.endsWith (".oin.")) << c.name << ": " << outcome.error;
        }
    }

    EXPECT_EQ (libraryInstruments().size(), 0);
    EXPECT_EQ (processor->liveTemplate.getRecentInstruments().getNumFiles(), 0);
}

TEST_F (InstrumentLibrarySaveTest, SaveFinishingAfterThePartsChangedHandsLeavesTheChannelAlone)
{
    SaveOutcome outcome;
    processor->librarySave.saveConfirmedInstrumentToLibrary ("Pad", outcome.callback());

    // A template load or a reorder gives channel 3 to another part while the file is written.
    processor->templateJobs.supersedePendingJobs();
    // Set before the message loop runs again, so the outcome can't be delivered ahead of the
    // change. The save still succeeds and enters the recent instruments, but channel 3 keeps this
    // file.
    processor->channelInstruments.setInstrumentFile (3, "/instruments/other.oin");

    ASSERT_TRUE (waitFor (outcome));
    ASSERT_TRUE (outcome.ok) << outcome.error;
    ASSERT_EQ (libraryInstruments().size(), 1);
    EXPECT_EQ (processor->liveTemplate.getRecentInstruments().getFile (0), libraryInstruments()[0]);
    EXPECT_EQ (processor->channelInstruments.getInstrumentFile (3), "/instruments/other.oin");
}

// Unlike in the test above, no pending jobs are superseded here, so the channel's changed file
// alone has to keep the save from claiming the channel.
TEST_F (InstrumentLibrarySaveTest, SaveFinishingAfterTheChannelChangedInstrumentLeavesTheChannelAlone)
{
    // The user discards the auto-map, or loads another instrument into its part, while the file
    // is written: the channel no longer plays what is being saved.
    const struct { const char* what; juce::String channelFileMeanwhile; } cases[] {
        { "another instrument loaded", "/instruments/other.oin" },
        { "auto-map discarded", {} },
    };

    for (const auto& c : cases)
    {
        // The case before left another file on the channel, so the auto-mapped state is restored
        // for this one.
        processor->channelInstruments.setInstrumentFile (3, samples.getFolder().getFullPathName());

        SaveOutcome outcome;
        processor->librarySave.saveConfirmedInstrumentToLibrary ("Pad", outcome.callback());
        processor->channelInstruments.setInstrumentFile (3, c.channelFileMeanwhile);

        ASSERT_TRUE (waitFor (outcome)) << c.what;
        EXPECT_TRUE (outcome.ok) << c.what << ": " << outcome.error;
        EXPECT_EQ (processor->channelInstruments.getInstrumentFile (3), c.channelFileMeanwhile) << c.what;
    }
}

TEST_F (InstrumentLibrarySaveTest, OutcomeAfterTheProcessorWentIsDropped)
{
    SaveOutcome outcome;
    processor->librarySave.saveConfirmedInstrumentToLibrary ("Pad", outcome.callback());

    // The file is in place, its outcome queued for the message thread.
    const auto written = [&] { return instruments.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.oin").size() == 1; };
    // Sleeps instead of running the message loop, so the outcome stays undelivered while the file
    // appears. Gives up after 1000 * 5 ms = 5 seconds.
    for (int i = 0; i < 1000 && ! written(); ++i)
        juce::Thread::sleep (5);

    ASSERT_TRUE (written());
    processor.reset();

    // Runs the loop in which the queued outcome would now be delivered. It must be dropped without
    // touching the destroyed processor, while the written file stays.
    runMessageLoopFor (200);
    EXPECT_EQ (outcome.calls, 0);
    EXPECT_EQ (libraryInstruments().size(), 1);
}
