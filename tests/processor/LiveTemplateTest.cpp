/*
 * Checks what processor.liveTemplate stores and loads. A snapshot starts from the engine's live
 * template and takes in the channels' instrument files, the mutes, the first named state and the
 * current parameters, leaving the live template as it is. Loading goes the other way and brings
 * each part's instrument or MIDI file into the engines. Templates, mutes and MIDI imports are
 * addressed by part index, but instrument files and sampler channels by MIDI channel, so the tests
 * often give a part a channel that differs from its index.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "base/FileModificationTime.h"
#include "processor/ParamIDs.h"
#include "processor/TemplatePreloadCache.h"
#include "sampler/SampleFolderFixtures.h"
#include "sampler/SamplerEngineAsync.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvo::test;

// The snapshot stores the instrument the channel has now, not the path the template was installed
// with, so a later change of instrument is saved.
TEST (LiveTemplateSnapshot, withoutStatesCopiesTheTemplateWithChannelInstrumentsAndMutes)
{
    ProcessorHarness harness;
    auto& processor = *harness;

    GenerativeTemplate t;
    t.tempoBpm = 96.0;
    t.key = 2;
    auto lead = partOnChannel ("Lead", 3);
    // Look-ahead is off but still names part 1 to watch. The snapshot stores 0 instead, so a
    // setting without effect is not saved.
    lead.lookAheadEnabled = false;
    lead.lookAheadWatchPart = 1;
    lead.instrument = juce::File ("/nowhere/old.json");
    t.parts = { lead, partOnChannel ("Bass", 4) };
    installTemplate (processor, t);

    // Addressed by MIDI channel: channel 3 belongs to the first part, "Lead".
    processor.channelInstruments.setInstrumentFile (3, "/library/Keys.oin");
    // Addressed by part index: 1 is the second part, "Bass", on channel 4.
    processor.generativeEngine.setPartMuted (1, true);

    const auto snapshot = processor.liveTemplate.buildLiveTemplateSnapshot();
    EXPECT_EQ (snapshot.tempoBpm, 96.0);
    EXPECT_EQ (snapshot.key, 2);
    EXPECT_EQ (snapshot.parts[0].instrument.getFullPathName(), "/library/Keys.oin");
    // Channel 4 was given no file, so its part is stored with an empty path.
    EXPECT_EQ (snapshot.parts[1].instrument.getFullPathName(), "");
    EXPECT_FALSE (snapshot.parts[0].muted);
    EXPECT_TRUE (snapshot.parts[1].muted);
    EXPECT_EQ (snapshot.parts[0].lookAheadWatchPart, 0);
    // The live template itself is not touched.
    EXPECT_EQ (processor.generativeEngine.getLiveTemplate().parts[0].lookAheadWatchPart, 1);
}

// Shows the order of precedence: the first change of an enabled plan overrides the template's own
// key, and the first named state overrides both.
TEST (LiveTemplateSnapshot, planAndFirstNamedStateDecideWhatIsStored)
{
    ProcessorHarness harness;
    auto& processor = *harness;

    GenerativeTemplate t;
    // The plan's first change has root 7, so a snapshot with key 0 would show that the plan was
    // ignored.
    t.key = 0;
    t.mode = GenerativeTemplate::Major;
    t.keyScalePlan.keyScaleScheduleEnabled = true;
    GenerativeTemplate::KeyScaleChange change;
    change.root = 7;
    change.mode = GenerativeTemplate::Mode (1);
    t.keyScalePlan.keyScaleChanges = { change };
    t.parts = { partOnChannel ("A", 1), partOnChannel ("B", 2), partOnChannel ("C", 3) };
    // The third part gets a gain of its own because the states below have settings for only two
    // parts.
    t.parts[2].gainDb = -3.0f;

    // The plan alone: key and mode of its first change, default scales following that mode.
    installTemplate (processor, t);
    auto snapshot = processor.liveTemplate.buildLiveTemplateSnapshot();
    EXPECT_EQ (snapshot.key, 7);
    EXPECT_EQ (snapshot.mode, GenerativeTemplate::Mode (1));
    EXPECT_EQ (snapshot.parts[0].scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Mode (1)));

    // Named states: the first one wins, whichever plays; a muted part setting stores -100 dB, and
    // parts beyond the state's settings stay as they are.
    GenerativeTemplate::TemplateState first;
    first.name = "Calm";
    first.key = 5;
    first.mode = GenerativeTemplate::Major;
    first.tempoBpm = 80.0f;
    // Two settings for three parts, so the third has nothing to take from the state.
    first.parts.resize (2);
    first.parts[0].volumeDb = -12.0f;
    first.parts[0].values["restProbability"] = 0.75;
    first.parts[1].muted = true;
    // Copied after the first state is filled in, so the two differ only in the name, key and tempo
    // set below.
    auto second = first;
    second.name = "Tense";
    second.key = 11;
    second.tempoBpm = 140.0f;
    t.states = { first, second };
    installTemplate (processor, t);
    processor.generativeEngine.getLiveTemplate().tempoBpm = 140.0;   // as if the second state played

    snapshot = processor.liveTemplate.buildLiveTemplateSnapshot();
    EXPECT_EQ (snapshot.key, 5);
    EXPECT_EQ (snapshot.mode, GenerativeTemplate::Major);
    EXPECT_EQ (snapshot.tempoBpm, 80.0);
    // The plan enabled in the template doesn't survive once a named state decides. If it did, its
    // key 7 would compete with the state's 5.
    EXPECT_FALSE (snapshot.keyScalePlan.keyScaleScheduleEnabled);
    EXPECT_FLOAT_EQ (snapshot.parts[0].gainDb, -12.0f);
    // Settings in the values map are matched by name and replace the part's own.
    EXPECT_DOUBLE_EQ (snapshot.parts[0].restProbability, 0.75);
    EXPECT_FLOAT_EQ (snapshot.parts[1].gainDb, -100.0f);
    EXPECT_FLOAT_EQ (snapshot.parts[2].gainDb, -3.0f);
    EXPECT_EQ (snapshot.parts[0].scaleRule, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Major));
}

// The live template follows the host at 133 while the tempo parameter stays at the 90 the user
// chose. The snapshot must store 90, or saving inside a host would replace the template's tempo
// with the host's.
TEST (LiveTemplateSnapshot, keepsTheTemplateTempoWhileTheHostTempoDrives)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    processor.parameterMirror.writeParameter (ParamIDs::generativeTempo, 90.0f);
    processor.generativeEngine.getLiveTemplate().tempoBpm = 133.0;
    processor.transport.setHostReadings (true, 133.0, false, 4, 4);
    EXPECT_NEAR (processor.liveTemplate.buildLiveTemplateSnapshot().tempoBpm, 90.0, 0.01);
}

// A parameter change normally reaches the template with an audio block. Each way of saving must
// therefore collect pending parameters itself, which is shown once with a running device and once
// without.
TEST (LiveTemplateSnapshot, savesTheUnsavedMarkAndTheSavedStateTakeTheParametersWithoutABlock)
{
    // Settings held as parameters, set as the window's controls and remote control set them; the
    // selected part is the second.
    const struct
    {
        const char* what;
        // A reference to the ID declared elsewhere, not a copy, so that string has to outlive the
        // table.
        const juce::String& paramID;
        float value;
        // Reads the same setting back from a template. The tempo belongs to the whole template,
        // the others to part 1, the one selected below.
        std::function<double (const GenerativeTemplate&)> read;
    } cases[] {
        { "tempo", ParamIDs::generativeTempo, 133.0f, [] (const GenerativeTemplate& t) { return t.tempoBpm; } },
        { "volume", ParamIDs::generativePartGain, -9.0f, [] (const GenerativeTemplate& t) { return (double) t.parts[1].gainDb; } },
        { "pan", ParamIDs::generativePartPan, 0.5f, [] (const GenerativeTemplate& t) { return (double) t.parts[1].pan; } },
        { "cutoff", ParamIDs::generativeFilterCutoff, 2500.0f, [] (const GenerativeTemplate& t) { return (double) t.parts[1].filterCutoff; } },
        { "reverb mix", ParamIDs::generativeReverbMix, 0.8f, [] (const GenerativeTemplate& t) { return (double) t.parts[1].effects.reverbMix; } },
    };

    TemporaryFolder folder;
    GenerativeTemplate t;
    t.name = "Glass";
    t.tempoBpm = 72.0;
    t.parts = { partOnChannel ("Pad", 1), partOnChannel ("Bells", 2) };
    const auto file = folder.getChildFile ("Glass/Glass.otp");
    juce::String error;
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (t.writeToJsonFile (file, error)) << error;

    // Without a device no block ever comes; with one, none has come since the change.
    for (const bool deviceRuns : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (deviceRuns ? ", device running" : ", no device"));
            ProcessorHarness harness;
            auto& processor = *harness;
            // The harness starts as if a device were running. Releasing the resources stands for
            // having none.
            if (! deviceRuns)
                processor.releaseResources();

            ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (file, error, false)) << error;
            // Takes the freshly loaded template as the saved one, so the parameter written below
            // is what makes it unsaved.
            processor.liveTemplate.markTemplateSaved();
            // The part has to be selected before the value is written, because the part parameters
            // act on the selected part. In the other order the first part would be changed and the
            // reads of part 1 would fail.
            processor.parameterMirror.selectGenerativePartAndLoad (1);
            processor.parameterMirror.writeParameter (c.paramID, c.value);
            // Parameters are floats and lose a little on the way, so the tolerance grows with the
            // value: about 0.25 for a cutoff of 2500 and 0.00015 for a pan of 0.5.
            const double tolerance = std::abs (c.value) * 1.0e-4 + 1.0e-4;

            // A running device's next block brings the change to the unsaved mark.
            if (! deviceRuns)
            {
                EXPECT_TRUE (processor.liveTemplate.isTemplateDirty());
            }

            juce::MemoryBlock state;
            // No block has been rendered since the parameter was written, so the value can be in
            // this state only if saving fetched it.
            processor.getStateInformation (state);
            // A second processor stands for the reopened session, so the value must come from the
            // saved bytes and not from anything still in memory.
            OrvoSamplerAudioProcessor restarted (true);
            restarted.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_NEAR (c.read (restarted.templateEdits.copyLiveTemplate()), c.value, tolerance) << "the saved state";

            const auto copy = folder.getChildFile ("Copy/Copy.otp");
            ASSERT_TRUE (processor.liveTemplate.saveGenerativeTemplateAs (copy, error)) << error;
            const auto written = GenerativeTemplate::loadFromJson (copy, error);
            ASSERT_TRUE (written.has_value()) << error;
            EXPECT_NEAR (c.read (*written), c.value, tolerance) << "the saved file";

            processor.liveTemplate.markTemplateSaved();
            // The pending parameter has to count as saved too. Otherwise the template would look
            // changed again right after being saved.
            EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());
        }
    }
}

// One part has a readable file, one a missing file and one no file at all. The missing one must
// not keep the others from loading.
TEST (PartInstruments, missingInstrumentIsListedAndTheOtherPartsStillLoad)
{
    TemporaryFolder folder;
    ProcessorHarness harness;
    auto& processor = *harness;

    const auto keys = writeSineInstrument (folder.getFolder(), "Keys", 60);
    const auto missing = folder.getFolder().getChildFile ("Gone.json");

    GenerativeTemplate t;
    auto a = partOnChannel ("Piano", 1);
    a.instrument = keys;
    auto b = partOnChannel ("Ghost", 2);
    b.instrument = missing;
    auto c = partOnChannel ("Silent", 3);
    t.parts = { a, b, c };
    processor.channelInstruments.setInstrumentFile (3, "/kept/as/it/was.json");
    installTemplate (processor, t);

    processor.liveTemplate.loadEachPartsOwnInstrument();

    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (1), keys.getFullPathName());
    EXPECT_TRUE (processor.samplerEngine.getChannel (1).instrumentLoaded);
    // The channel's current file is emptied while the wanted path is kept apart as missing, so it
    // can still be reported.
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (2), "");
    EXPECT_EQ (processor.channelInstruments.getMissingInstrumentFile (2), missing.getFullPathName());
    EXPECT_FALSE (processor.samplerEngine.getChannel (2).instrumentLoaded);
    // Each entry joins the part's name and the path, so the user can see which part is silent.
    EXPECT_EQ (processor.liveTemplate.getMissingInstrumentFiles(), juce::StringArray ("Ghost: " + missing.getFullPathName()));
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (3), "/kept/as/it/was.json");   // empty path: untouched
}

TEST (PartInstruments, samplesThatCannotBeDecodedAreListedAsSkippedAndAnInstrumentWithoutOneIsMissing)
{
    TemporaryFolder folder;
    ProcessorHarness harness;
    auto& processor = *harness;

    const auto samples = folder.getFolder();
    const auto bad = samples.getChildFile ("Bad.wav");
    writeSineWav (samples.getChildFile ("Good.wav"), 261.63, 44100.0, 0.1);
    // The file exists and is named like a sample but holds text, so it fails when decoded and not
    // when looked up.
    writeUndecodableSample (bad, Undecodable::Text);
    const auto mixed = samples.getChildFile ("Mixed.json");
    const auto broken = samples.getChildFile ("Broken.json");
    // Sample names are relative to the instrument's own folder. Mixed keeps one usable zone
    // without Bad.wav, while Broken has none left.
    writeText (mixed, R"({"name":"Mixed","zones":[{"file":"Good.wav","rootNote":60},{"file":"Bad.wav","rootNote":72}]})");
    writeText (broken, R"({"name":"Broken","zones":[{"file":"Bad.wav","rootNote":72}]})");

    GenerativeTemplate t;
    auto a = partOnChannel ("Keys", 1);
    a.instrument = mixed;
    auto b = partOnChannel ("Pad", 2);
    b.instrument = broken;
    t.parts = { a, b };
    const auto templateFile = folder.getChildFile ("Song.otp");
    juce::String error;
    ASSERT_TRUE (t.writeToJsonFile (templateFile, error)) << error;

    // One entry, although both instruments name Bad.wav.
    const juce::StringArray skipped (bad.getFullPathName() + " (couldn't be read as audio)");

    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (templateFile, error, false)) << error;
    EXPECT_EQ (processor.liveTemplate.getUnmatchedFiles(), skipped);
    // The zone of the undecodable sample is dropped and the good one stays, so the part still
    // plays.
    EXPECT_EQ (processor.samplerEngine.getInstrumentFactsForChannel (1).zoneCount, 1);
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (1), mixed.getFullPathName());

    // An instrument none of whose samples decode goes the way of one that cannot be read.
    EXPECT_EQ (processor.liveTemplate.getMissingInstrumentFiles(), juce::StringArray ("Pad: " + broken.getFullPathName()));
    EXPECT_EQ (processor.channelInstruments.getMissingInstrumentFile (2), broken.getFullPathName());
    EXPECT_FALSE (processor.samplerEngine.getChannel (2).instrumentLoaded);

    // Decoded ahead by a preload, the instrument tells the same.
    std::shared_ptr<SamplerEngineAsync::PreparedSounds> prepared;
    processor.samplerAsync.prepareSoundsAsync (1, mixed, [&] (auto sounds, const juce::String&) { prepared = sounds; }, 0, 127, nullptr);
    // The callback fills a local variable from the message loop, so the test has to wait here
    // before using the sounds or leaving their scope.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return prepared != nullptr; }, 10000));
    TemplatePreloadCache::Entry entry;
    entry.templateFile = templateFile;
    // The file's modification time goes in with the sounds. Only Mixed is prepared; the other
    // part's instrument has no entry and must be loaded in the ordinary way.
    entry.items.push_back ({ mixed, fileModificationTimeMs (mixed), 1, prepared });
    processor.templatePreload.cachePreparedTemplate (std::move (entry));

    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (templateFile, error, false)) << error;
    // The same object, not merely an equal one: this proves that the load took the prepared sounds
    // instead of decoding the file again.
    EXPECT_EQ (processor.samplerEngine.synth.getSound (0).get(), prepared->sounds.front().get());
    // Nothing was decoded for Mixed this time, so the prepared sounds have to carry the skipped
    // sample along for it to be listed.
    EXPECT_EQ (processor.liveTemplate.getUnmatchedFiles(), skipped);
}

TEST (PartInstruments, unchangedFilesAreKeptAndTouchedFilesReload)
{
    TemporaryFolder folder;
    ProcessorHarness harness;
    auto& processor = *harness;
    const auto keys = writeSineInstrument (folder.getFolder(), "Keys", 60);

    GenerativeTemplate t;
    auto a = partOnChannel ("Piano", 1);
    a.instrument = keys;
    auto b = partOnChannel ("Piano too", 2);
    // Two parts share one file. Each channel still has to be loaded for itself, and neither may be
    // taken for already loaded because of the other.
    b.instrument = keys;
    t.parts = { a, b };
    installTemplate (processor, t);
    processor.liveTemplate.loadEachPartsOwnInstrument();

    const auto sourceBefore = processor.samplerEngine.getChannel (1).sources;
    const int soundsBefore = processor.samplerEngine.synth.getNumSounds();
    ASSERT_GT (soundsBefore, 0);
    // Kept only for comparing addresses: a reload would put a new sound object in its place even
    // if the audio were the same.
    const auto* firstSound = processor.samplerEngine.synth.getSound (0).get();
    EXPECT_TRUE (processor.samplerEngine.getChannel (2).instrumentLoaded);   // the same file on its own channel

    processor.liveTemplate.loadEachPartsOwnInstrument();
    EXPECT_EQ (processor.samplerEngine.synth.getNumSounds(), soundsBefore);
    EXPECT_EQ (processor.samplerEngine.synth.getSound (0).get(), firstSound);   // nothing reloaded

    // A rewrite within the same second still counts as a change.
    juce::Thread::sleep (20);
    // The added space leaves the JSON's meaning as it was, so the changed file time is what has to
    // cause the reload. The pause before it makes sure that the times differ by milliseconds.
    keys.replaceWithText (keys.loadFileAsString() + " ");
    processor.liveTemplate.loadEachPartsOwnInstrument();
    EXPECT_NE (processor.samplerEngine.getChannel (1).sources.modificationTime, sourceBefore.modificationTime);
}

// The MIDI part has index 0 but channel 5, so storing by channel would miss the slot checked here.
TEST (PartInstruments, reparsedMidiIsStoredByPartIndexNotByChannel)
{
    TemporaryFolder folder;
    ProcessorHarness harness;
    auto& processor = *harness;
    const auto theme = writeMidiTheme (folder.getFolder().getChildFile ("theme.mid"), 3);

    GenerativeTemplate t;
    auto melody = partOnChannel ("Theme", 5);
    melody.kind = GenerativePart::MidiImport;
    melody.importedMidi = theme;
    t.parts = { melody, partOnChannel ("Other", 1) };
    installTemplate (processor, t);
    // Empties the import made at installation, so the notes found below can come only from parsing
    // the file again.
    processor.generativeEngine.getMidiImports()[0] = {};
    // Lies beyond the three notes of the theme, as if a longer file had been playing before.
    processor.generativeEngine.getPartState (0).midiNoteIndex = 10;

    processor.liveTemplate.loadEachPartsOwnInstrument();

    // Stops the test here if there are fewer than two slots, since both are indexed below.
    ASSERT_GE (processor.generativeEngine.getMidiImports().size(), 2u);
    EXPECT_EQ (processor.generativeEngine.getMidiImports()[0].notes.size(), 3u);
    EXPECT_TRUE (processor.generativeEngine.getMidiImports()[1].notes.empty());
    // The position 10 is pulled back to 2, the last index of three notes, so playback can't read
    // past the end of the new list.
    EXPECT_EQ (processor.generativeEngine.getPartState (0).midiNoteIndex, 2);
}
