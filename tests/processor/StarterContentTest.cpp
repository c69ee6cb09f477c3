// The starter content as the build makes it: the synthesised instruments, the starter templates,
// and what a new library holds after the installation has copied them.
#include "base/OrvoLibrary.h"

#include "ProcessorHarness.h"
#include "engine/GenerativeEngine.h"
#include "engine/MidiImportParser.h"
#include "model/GenerativeTemplate.h"
#include "base/AppFolders.h"
#include "sampler/InstrumentContainer.h"
#include "sampler/PitchDetector.h"
#include "sampler/SamplerEngine.h"
#include "support/TestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace
{
// Worked out before SetUp changes ORVO_RESOURCES, so that variable has no part in it.
const juce::File builtResources = orvo::test::builtResourcesFolder();

// Searches subfolders too. The order of a folder search depends on the file system, so the sort
// keeps the order of the checks and the printed figures the same on each machine.
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true, pattern);
    files.sort();
    return files;
}

// Levels are taken over both channels together. Once finite is false it stays false, and
// silentSeconds counts whole windows of about a second, not the total length of all pauses.
struct RenderResult
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
    int noteOns = 0;
    int silentSeconds = 0;
};

/** Plays a template for the given time through the whole processor, as the application does
    after a load and a press on Play, and measures its output. */
RenderResult renderTemplate (const juce::File& file, double seconds, juce::String& error)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    orvo::test::ProcessorHarness harness (true, sampleRate, blockSize);
    auto& processor = *harness;
    // A fixed seed makes the generated notes repeatable, so the limits on level and note count are
    // not tested against a new piece on each run.
    processor.generativeEngine.setRandomSeed (20240601);

    if (! processor.liveTemplate.loadGenerativeTemplate (file, error, false))
        return {};

    // A template can load although its instruments are absent. Reporting that as an error keeps it
    // from showing up later as a puzzling lack of sound.
    if (! processor.liveTemplate.getMissingInstrumentFiles().isEmpty())
    {
        error = "missing instruments: " + processor.liveTemplate.getMissingInstrumentFiles().joinIntoString (", ");
        return {};
    }

    processor.transport.requestStart();

    RenderResult result;
    // Both counts are rounded down. For 30 s that is 2583 blocks, and a window is 86 blocks or
    // 44032 samples, a little under a second, which gives 30 full windows and 3 blocks over.
    const auto totalBlocks = (int) (seconds * sampleRate / blockSize);
    const auto blocksPerSecond = (int) (sampleRate / blockSize);
    double sumOfSquares = 0.0;
    float secondPeak = 0.0f;

    for (int block = 0; block < totalBlocks; ++block)
    {
        const auto& output = harness.renderBlock (blockSize);

        // JUCE does not take a note-on with velocity 0 for a note-on here, so note-offs written
        // that way are not counted.
        for (const auto metadata : harness.lastMidi)
            result.noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;

        for (int c = 0; c < 2; ++c)
        {
            const auto* samples = output.getReadPointer (c);

            for (int s = 0; s < blockSize; ++s)
            {
                // Needs a check of its own: std::max keeps its first argument when the second is
                // NaN, so a broken sample would leave the peak looking normal.
                result.finite = result.finite && std::isfinite (samples[s]);
                result.peak = std::max (result.peak, std::abs (samples[s]));
                secondPeak = std::max (secondPeak, std::abs (samples[s]));
                sumOfSquares += (double) samples[s] * samples[s];
            }
        }

        // Adding 1 closes a window after its last block. The peak starts again from 0, so a loud
        // window cannot hide a silent one after it. Blocks left over at the end are not judged for
        // silence.
        if ((block + 1) % blocksPerSecond == 0)
        {
            result.silentSeconds += secondPeak < 0.001f ? 1 : 0;
            secondPeak = 0.0f;
        }
    }

    // Divides by the samples of both channels. The leading 2.0 makes the whole product a double.
    result.rms = std::sqrt (sumOfSquares / (2.0 * totalBlocks * blockSize));
    return result;
}

/** The note the zone's audio block sounds, as the folder analysis would hear it. */
int detectedNoteOf (const Zone& zone)
{
    // The zone's audio is a stretch of bytes inside the container file, so it is cut out by offset
    // and length and then read as an audio file of its own. Any failure gives -1, which is no MIDI
    // note and so cannot match a root note.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::MemoryBlock block;
    juce::FileInputStream in (zone.containerFile);

    if (in.failedToOpen() || ! in.setPosition (zone.containerOffset) || in.readIntoMemoryBlock (block, zone.containerLength) != (size_t) zone.containerLength)
        return -1;

    // The stream refers to the block without copying it. The block must outlive the reader, and
    // does, being declared first.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (block, false)));
    return reader == nullptr ? -1 : PitchDetector::detectNote (*reader);
}

/** A fresh library in the temporary HOME with the built starter content installed into it. */
class StarterContent : public ::testing::Test
{
protected:
    orvo::test::TemporaryFolder libraries;
    juce::File root;

    // The order matters: an installation still running must end before the environment and
    // settings change, and the library root must be saved before the new installation looks it up.
    // A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE (builtResources.getChildFile ("StarterContent").isDirectory()) << builtResources.getFullPathName();
        ASSERT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
        ::setenv ("ORVO_RESOURCES", builtResources.getFullPathName().toRawUTF8(), 1);
        AppFolders::settingsFile ("ORVO Library.settings").deleteFile();

        root = libraries.getChildFile ("ORVO");
        ASSERT_TRUE (root.getChildFile ("Templates").createDirectory());
        ASSERT_TRUE (root.getChildFile ("ORVO Sample Libraries/Instruments").createDirectory());

        {
            juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
            settings.setValue ("orvoLibraryRoot", root.getFullPathName());
            ASSERT_TRUE (settings.save());
        }

        // Runs in the background, so the wait after it is what lets the tests count on the files
        // being there.
        OrvoLibrary::installBundledInstrumentsInBackground();
        ASSERT_TRUE (orvo::test::waitUntilLibraryInstallationEnds());
    }

    // Runs even when SetUp failed, so neither the variable nor the library root reaches the next
    // test.
    void TearDown() override
    {
        ::unsetenv ("ORVO_RESOURCES");
        AppFolders::settingsFile ("ORVO Library.settings").deleteFile();
    }

    juce::Array<juce::File> installedTemplates() const
    {
        return filesIn (root.getChildFile ("Templates"), "*.otp");
    }
};
} // namespace

TEST_F (StarterContent, InstrumentsAreMultiSampledAndDrumKitsSitOnTheGeneralMidiKeys)
{
    const auto starter = builtResources.getChildFile ("StarterContent");
    auto files = filesIn (starter.getChildFile ("Instruments"), "*.oin");
    files.addArray (filesIn (starter.getChildFile ("Extra Instruments"), "*.oin"));

    int melodic = 0, kits = 0;
    int64_t totalBytes = 0;

    for (const auto& file : files)
    {
        juce::String error;
        const auto instrument = InstrumentContainer::loadInstrumentContainer (file, error);
        ASSERT_NE (instrument, nullptr) << error;
        totalBytes += file.getSize();

        // Velocity layers are told apart by their lower limit, so two layers means two different
        // loVelocity values among the zones.
        std::set<int> roots, velocityLayers, roundRobinKeys;
        bool loops = false;

        for (const auto& zone : instrument->zones)
        {
            roots.insert (zone.rootNote);
            velocityLayers.insert (zone.loVelocity);
            loops = loops || zone.loopIsInEffect();

            if (zone.roundRobin > 1)
                roundRobinKeys.insert (zone.rootNote);
        }

        // The name alone decides which rules apply, so a new drum kit whose name does not end in
        // "Kit" would be held to the melodic ones.
        if (instrument->name.endsWith ("Kit"))
        {
            ++kits;

            // The General MIDI keys for bass drum, snare, closed hi-hat, open hi-hat and crash
            // cymbal. Each needs a zone, and at least one zone with a round robin above 1.
            for (int key : { 36, 38, 42, 46, 49 })
            {
                EXPECT_TRUE (roots.count (key) == 1) << instrument->name << " has no sound on key " << key;
                EXPECT_TRUE (roundRobinKeys.count (key) == 1) << instrument->name << " has one take on key " << key;
            }
        }
        else
        {
            ++melodic;
            EXPECT_GE (roots.size(), 3u) << instrument->name;
            EXPECT_EQ (velocityLayers.size(), 2u) << instrument->name;

            for (const auto& zone : instrument->zones)
                EXPECT_EQ (detectedNoteOf (zone), zone.rootNote) << instrument->name << " " << zone.name;

            const auto sustained = instrument->name.contains ("Pad") || instrument->name.contains ("Strings")
                                || instrument->name.contains ("Lead");
            // Works both ways: pads, strings and leads must have a looping zone, and the other
            // melodic instruments must have none.
            EXPECT_EQ (loops, sustained) << instrument->name;
        }
    }

    EXPECT_GE (melodic, 8);
    EXPECT_EQ (kits, 2);
    // The limit of 6 MiB, 6291456 bytes, is for all instruments together.
    EXPECT_LT (totalBytes, 6 * 1024 * 1024);
}

TEST_F (StarterContent, TemplatesTogetherUseEveryFeatureAndLoadTheirInstrumentsFromTheLibrary)
{
    const auto templates = installedTemplates();
    ASSERT_GE (templates.size(), 5);

    // The kinds and flags gather over all templates, so one template need not show everything. A
    // feature is missed only if no template uses it.
    std::set<int> kinds;
    bool chords = false, arpeggios = false, lookAhead = false, euclidean = false, plan = false;
    bool moods = false, states = false, gameAudioWithStates = false;

    for (const auto& file : templates)
    {
        juce::String error;
        const auto loaded = GenerativeTemplate::loadFromJson (file, error);
        ASSERT_TRUE (loaded.has_value()) << file.getFullPathName() << ": " << error;
        const auto& t = *loaded;
        EXPECT_EQ (t.name, file.getFileNameWithoutExtension());
        EXPECT_FALSE (t.moods.empty()) << t.name;

        moods = moods || ! t.moods.empty();
        states = states || ! t.states.empty();
        // Being switched on is not enough: a plan counts from two changes upwards.
        plan = plan || (t.keyScalePlan.keyScaleScheduleEnabled && t.keyScalePlan.keyScaleChanges.size() >= 2);
        gameAudioWithStates = gameAudioWithStates || (t.gameAudio && t.states.size() >= 2);

        // A new sampler for each template, so no instrument of the previous one is still on a
        // channel.
        SamplerEngine sampler;

        for (const auto& part : t.parts)
        {
            kinds.insert (part.kind);
            chords = chords || part.chordMode;
            arpeggios = arpeggios || part.chordArpeggiate;
            lookAhead = lookAhead || part.lookAheadEnabled;

            for (const auto& lane : part.drumLanes)
                euclidean = euclidean || lane.euclidean;

            // Each instrument is named by its place in the library, and is there once installed.
            EXPECT_TRUE (part.instrument.isAChildOf (root.getChildFile ("ORVO Sample Libraries/Instruments")))
                << t.name << ": " << part.instrument.getFullPathName();
            EXPECT_TRUE (sampler.loadInstrumentForChannel (part.midiChannel, part.instrument, error)) << t.name << ": " << error;

            if (part.kind == GenerativePart::MidiImport)
            {
                // Parsed with the part's own settings, since melody-only or quantising could leave
                // no notes of a file that is fine without them.
                const auto theme = MidiImportParser::parseFile (part.importedMidi, part.midiNoteLengthQuantize,
                                                                part.midiMelodyOnly, part.midiSnapTriplets);
                EXPECT_FALSE (theme.failed) << theme.errorMessage;
                EXPECT_FALSE (theme.notes.empty()) << part.importedMidi.getFullPathName();
            }
        }
    }

    // Equality asks for each of the three kinds and also fails on a part of any other kind.
    EXPECT_EQ (kinds, (std::set<int> { GenerativePart::Generative, GenerativePart::MidiImport, GenerativePart::Drum }));
    EXPECT_TRUE (chords && arpeggios && lookAhead && euclidean && plan && moods && states && gameAudioWithStates)
        << chords << arpeggios << lookAhead << euclidean << plan << moods << states << gameAudioWithStates;
}

TEST_F (StarterContent, EveryTemplatePlaysForThirtySecondsAudiblyAndFinitely)
{
    for (const auto& file : installedTemplates())
    {
        juce::String error;
        const auto result = renderTemplate (file, 30.0, error);
        const auto name = file.getFileNameWithoutExtension();
        // After an error the result holds only its defaults, so the test ends here instead of
        // adding misleading level failures.
        ASSERT_TRUE (error.isEmpty()) << name << ": " << error;

        EXPECT_TRUE (result.finite) << name;
        EXPECT_GT (result.noteOns, 30) << name;
        EXPECT_GT (result.rms, 0.01) << name;
        // Allows for pauses that belong to the music: up to 3 windows may stay below a peak of
        // 0.001.
        EXPECT_LE (result.silentSeconds, 3) << name;
        // The safety limiter holds the output near 0.6; a sudden attack may pass it for a few
        // samples before its gain has fallen.
        EXPECT_LT (result.peak, 0.65f) << name;

        // Printed for passing templates too, so that one drifting towards a limit can be seen
        // before it fails.
        std::printf ("%s: peak %.3f, rms %.4f, %d note-ons, %d silent seconds\n",
                     name.toRawUTF8(), result.peak, result.rms, result.noteOns, result.silentSeconds);
    }
}
