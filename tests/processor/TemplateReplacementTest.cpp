// What a template load, a new template or a part reorder leaves of the template before it: jobs
// still running for the old parts, and channels whose new part names no instrument.
#include "PartTestFixtures.h"
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "sampler/SampleFolderFixtures.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
/** A JSON kit with one single-key zone per key, all playing one short sine. */
juce::File writeJsonKit (const juce::File& folder, const juce::String& name, std::vector<int> keys)
{
    // The zones below name "<name> tone.wav" without a folder, so the kit relies on this call
    // leaving the sound beside the JSON file.
    const auto tone = writeSineInstrument (folder, name + " tone", 60, 0.5f, 44100.0, 0.1);
    juce::String zones;

    // Low note, high note and root are all the key itself, so keys 36 and 38 give two zones that
    // do not overlap, each playing the sine at its recorded pitch over the full velocity range.
    for (const int key : keys)
        zones << (zones.isEmpty() ? "" : ", ") << "{ \"file\": \"" << name << " tone.wav\", \"rootNote\": " << key
              << ", \"loNote\": " << key << ", \"hiNote\": " << key << ", \"loVelocity\": 0, \"hiVelocity\": 127 }";

    const auto file = folder.getChildFile (name + ".json");
    file.replaceWithText ("{ \"name\": \"" + name + "\", \"zones\": [ " + zones + " ] }");
    // An empty File stands for a tone that could not be written, so the caller gets no path to a
    // kit without sound.
    return tone.existsAsFile() ? file : juce::File();
}

juce::File writeTemplateFile (const juce::File& file, const GenerativeTemplate& t)
{
    juce::String error;
    // A failed write is recorded here, but the path is returned all the same, so the load that
    // follows will fail as well.
    EXPECT_TRUE (t.writeToJsonFile (file, error)) << error;
    return file;
}

/** Loads a template the way the editor does: the fresh template counts as saved. */
void loadAsEditorDoes (ProcessorHarness& h, const juce::File& file)
{
    juce::String error;
    // A failing ASSERT leaves only this helper, not the test that called it. The template is then
    // not marked as saved and the test goes on.
    ASSERT_TRUE (h->liveTemplate.loadGenerativeTemplate (file, error, true)) << error;
    // Starts the template off clean, so a later isTemplateDirty() tells of a change made after the
    // load.
    h->liveTemplate.markTemplateSaved();
}

/** Lets every job of the sampler's pool and the MIDI-import pool finish and deliver its result. */
void letJobsFinish (ProcessorHarness& h)
{
    // Both pools have to be empty, as auto-maps, instrument loads and MIDI imports do not all show
    // in one count.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return h->samplerEngine.pool.getNumJobs() == 0
                                                   && h->templateJobs.getNumImportJobs() == 0; }, 10000));
    // An empty pool does not prove that its results have been delivered: a callback may still be
    // queued on the message loop. The tests check that nothing arrives, so without this extra time
    // they could pass before a late result lands.
    runMessageLoopFor (150);
}

// Reduces the lanes to their keys in lane order, which compares and prints easily. A part without
// lanes gives an empty list.
std::vector<int> laneKeys (const GenerativePart& part)
{
    std::vector<int> keys;

    for (const auto& lane : part.drumLanes)
        keys.push_back (lane.key);

    return keys;
}

/** A template file and a folder of instruments for one test. */
struct Files
{
    // Must stay the first member: the two kits are written into it by their initialisers, which
    // run in order of declaration.
    TemporaryFolder folder;
    // Its keys 36 and 38 differ from the 35 used by the new kit and the drum lane, so lanes or
    // pitch ranges fitted to the wrong kit can be told apart.
    juce::File oldKit = writeJsonKit (folder.getChildFile ("Old"), "Old Kit", { 36, 38 });
    juce::File newKit = writeJsonKit (folder.getChildFile ("New"), "New Kit", { 35 });

    /** Two parts; the first is a Drum part with one lane for key 35 that plays the new kit. */
    juce::File nextTemplate()
    {
        GenerativeTemplate t;
        auto drums = partOnChannel ("Drums", 1);
        drums.kind = GenerativePart::Drum;
        drums.drumLanes = { DrumLane() };
        drums.drumLanes[0].key = 35;
        drums.instrument = newKit;
        // Only the drum part has an instrument. The Pad on channel 2 has none, so anything found
        // there was left by something else.
        t.parts = { drums, partOnChannel ("Pad", 2) };
        return writeTemplateFile (folder.getChildFile ("Next.otp"), t);
    }

    juce::File twoPlainParts (const juce::String& name)
    {
        GenerativeTemplate t;
        t.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };
        return writeTemplateFile (folder.getChildFile (name + ".otp"), t);
    }
};
} // namespace

//==============================================================================
TEST (StaleJobs, AnInstrumentLoadOrAutoMapStartedForTheOldPartsNeverLands)
{
    // Job is the work started for the first part, Then the change that overtakes it before its
    // result is delivered. The result must be dropped whole: no callback, and no effect on
    // channels, parts or the recent list.
    enum class Job { instrument, folder };
    enum class Then { loadTemplate, newTemplate, reorder, removal, restoreState };

    struct Case
    {
        // Added to every failure message, since all cases run through the same checks.
        const char* name;
        Job job;
        Then then;
    };

    // Seven of the ten combinations run. The auto-map is paired with one change that replaces the
    // template and one that keeps it.
    for (const auto& c : { Case { "load, then another template", Job::instrument, Then::loadTemplate },
                           Case { "auto-map, then another template", Job::folder, Then::loadTemplate },
                           Case { "load, then a new template", Job::instrument, Then::newTemplate },
                           Case { "load, then a saved state", Job::instrument, Then::restoreState },
                           Case { "load, then a reorder", Job::instrument, Then::reorder },
                           Case { "auto-map, then a reorder", Job::folder, Then::reorder },
                           Case { "load, then another part removed", Job::instrument, Then::removal } })
    {
        // Each case gets its own processor and files, so nothing from one case can satisfy or
        // spoil the checks of the next.
        ProcessorHarness h;
        Files files;
        const auto next = files.nextTemplate();
        juce::MemoryBlock savedState;

        // The state is taken while the next template is loaded. The plain template then replaces
        // it, so restoring the state later is a real change of template.
        if (c.then == Then::restoreState)
        {
            loadAsEditorDoes (h, next);
            h->getStateInformation (savedState);
        }

        // A reorder or a removal changes the parts of the template that is loaded; the others
        // replace it.
        const bool keepsTemplate = c.then == Then::reorder || c.then == Then::removal;
        loadAsEditorDoes (h, keepsTemplate ? next : files.twoPlainParts ("First"));
        // Neither load call below names a part, so the selection made here is what directs the job
        // at the first part.
        h->parameterMirror.selectGenerativePartAndLoad (0);

        const auto samples = files.folder.getChildFile ("Samples");
        // The tones match the notes in the file names, C2 at 65.41 Hz and D2 at 73.42 Hz. The
        // auto-map is told to go by the names.
        writeSineWav (samples.getChildFile ("Kick_C2.wav"), 65.41);
        writeSineWav (samples.getChildFile ("Snare_D2.wav"), 73.42);

        // Its callback records whether it was called. For a stale job even a call that reports
        // failure would be wrong.
        LoadResult stale;

        if (c.job == Job::instrument)
            h->templateJobs.loadInstrumentAsync (files.oldKit, stale.callback());
        else
            h->templateJobs.loadInstrumentFromFolderAsync (samples, AutoMapper::FileNames, AutoMapper::Melodic, stale.callback());

        // The test pumps no messages between starting the job and this change, so a result that
        // comes through the message loop can only arrive after it.
        switch (c.then)
        {
            case Then::loadTemplate: loadAsEditorDoes (h, next); break;
            case Then::newTemplate:  h->liveTemplate.newGenerativeTemplate(); h->liveTemplate.markTemplateSaved(); break;
            case Then::reorder:      h->templateEdits.moveGenerativePart (1, 2); break;
            // The second part goes; the load was asked for the first, which keeps its channel.
            case Then::removal:      h->partListEdits.removePart (1); break;
            case Then::restoreState: h->setStateInformation (savedState.getData(), (int) savedState.getSize()); break;
        }

        // A copy, taken after the change but before the job's result can arrive. Taken earlier it
        // would differ because of the change itself, and as a reference it would follow any damage
        // done by the job.
        const auto partsBefore = h->generativeEngine.getLiveTemplate().parts;
        letJobsFinish (h);

        EXPECT_FALSE (stale.called) << c.name;
        // Loading a template adds nothing to the recent instruments, so an entry here could only
        // come from the stale load.
        EXPECT_EQ (h->liveTemplate.getRecentInstruments().getNumFiles(), 0) << c.name;
        EXPECT_TRUE (h->samplerEngine.getLastAutoMappedInstrument() == nullptr) << c.name;

        // The channel of the new template's drum part plays the new kit; the other channel of
        // the pair holds nothing, whatever the stale job asked for.
        const int drumChannel = c.then == Then::reorder ? 2 : 1;
        // The pair is channels 1 and 2, so 3 minus one gives the other: after a reorder the drums
        // are on 2 and 3 - 2 = 1 must be empty, otherwise 3 - 1 = 2.
        const int otherChannel = 3 - drumChannel;
        // After a new template no part plays anything, so the drum channel is expected to be empty
        // as well.
        const bool hasParts = c.then != Then::newTemplate;

        EXPECT_EQ (h->channelInstruments.getInstrumentFile (drumChannel), hasParts ? files.newKit.getFullPathName() : juce::String()) << c.name;
        // The recorded file and the name held by the sampler are checked separately, so a result
        // that reached only one of them is seen too.
        EXPECT_EQ (h->samplerEngine.getChannel (drumChannel).instrumentNames, hasParts ? juce::String ("New Kit") : juce::String()) << c.name;
        EXPECT_TRUE (h->channelInstruments.getInstrumentFile (otherChannel).isEmpty()) << c.name;
        EXPECT_FALSE (h->samplerEngine.getChannel (otherChannel).instrumentLoaded) << c.name;

        const auto& parts = h->generativeEngine.getLiveTemplate().parts;
        // Stops the test on a mismatch, because the loop below uses the same index in both lists.
        ASSERT_EQ (parts.size(), partsBefore.size()) << c.name;

        for (size_t i = 0; i < parts.size(); ++i)
        {
            // Lanes and pitch range belong to the part and not to the channel, so they could be
            // changed even when the channel still plays the right kit.
            EXPECT_EQ (laneKeys (parts[i]), laneKeys (partsBefore[i])) << c.name << ", part " << (int) i + 1;
            EXPECT_EQ (parts[i].pitchRangeLow, partsBefore[i].pitchRangeLow) << c.name << ", part " << (int) i + 1;
            EXPECT_EQ (parts[i].pitchRangeHigh, partsBefore[i].pitchRangeHigh) << c.name << ", part " << (int) i + 1;
        }

        // A reorder or removal is itself an unsaved edit of the template, so a clean state can be
        // expected only where the template was replaced and then marked as saved.
        if (! keepsTemplate)
        {
            EXPECT_FALSE (h->liveTemplate.isTemplateDirty()) << c.name;

            if (hasParts)
            {
                EXPECT_EQ (h->liveTemplate.buildLiveTemplateSnapshot().parts[0].instrument, files.newKit) << c.name;
            }
        }
    }
}

TEST (StaleJobs, DiscardingAnAutoMapOfTheOldTemplateLeavesTheNewOneAlone)
{
    // Runs once with another template loaded and once with a new one, since the first should leave
    // the new kit on channel 1 and the second nothing.
    for (const bool newTemplate : { false, true })
    {
        ProcessorHarness h;
        Files files;

        // Part 1 plays an instrument, then gets a sample folder mapped over it.
        GenerativeTemplate first;
        first.parts = { partOnChannel ("Lead", 1) };
        // This gives the auto-map something to replace, and so gives the cancel an earlier
        // instrument it might wrongly bring back.
        first.parts[0].instrument = writeSineInstrument (files.folder.getChildFile ("Before"), "Before");
        loadAsEditorDoes (h, writeTemplateFile (files.folder.getChildFile ("First.otp"), first));

        const auto samples = files.folder.getChildFile ("Samples");
        writeSineWav (samples.getChildFile ("Pad_C4.wav"), 261.63);
        LoadResult mapped;
        h->templateJobs.loadInstrumentFromFolderAsync (samples, AutoMapper::FileNames, AutoMapper::Melodic, mapped.callback());
        // Unlike the test above, the job is allowed to land first. What is stale here is the way
        // back from it, not its result.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return mapped.called; }, 10000));
        ASSERT_TRUE (mapped.ok) << mapped.error;

        if (newTemplate)
        {
            h->liveTemplate.newGenerativeTemplate();
            h->liveTemplate.markTemplateSaved();
        }
        else
        {
            loadAsEditorDoes (h, files.nextTemplate());
        }

        const auto partsBefore = h->generativeEngine.getLiveTemplate().parts.size();
        // The cancel comes after the template that was mapped over has gone. It must not put
        // "Before" back on channel 1, nor change the number of parts.
        h->templateJobs.cancelAutoMapImport();
        letJobsFinish (h);

        EXPECT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), partsBefore) << newTemplate;
        EXPECT_EQ (h->channelInstruments.getInstrumentFile (1), newTemplate ? juce::String() : files.newKit.getFullPathName()) << newTemplate;
        EXPECT_EQ (h->samplerEngine.getChannel (1).instrumentLoaded, ! newTemplate) << newTemplate;
        // The auto-map did land, yet it leaves no entry in the recent list, and neither does
        // cancelling it.
        EXPECT_EQ (h->liveTemplate.getRecentInstruments().getNumFiles(), 0) << newTemplate;
        // Both branches marked the template as saved, so a dirty flag here would mean that the
        // late cancel edited it.
        EXPECT_FALSE (h->liveTemplate.isTemplateDirty()) << newTemplate;
    }
}

TEST (StaleJobs, AMidiImportStartedForTheOldPartsNeverLands)
{
    // An import adds a file the processor can read, while the failed replacement uses one it
    // cannot, so both the success and the error path are tried with a stale job.
    enum class Job { import, failedReplacement };
    enum class Then { loadTemplate, reorder };

    struct Case
    {
        const char* name;
        Job job;
        Then then;
    };

    for (const auto& c : { Case { "import, then another template", Job::import, Then::loadTemplate },
                           Case { "failed replacement, then another template", Job::failedReplacement, Then::loadTemplate },
                           Case { "import, then a reorder", Job::import, Then::reorder } })
    {
        ProcessorHarness h;
        TemporaryFolder folder;
        // The themes differ in length, 4 notes against 2, so the note count alone shows which of
        // them a part holds.
        const auto oldTheme = writeMidiTheme (folder.getChildFile ("Old Theme.mid"), 4);
        const auto nextTheme = writeMidiTheme (folder.getChildFile ("Next Theme.mid"), 2, 72);
        const auto broken = folder.getChildFile ("Broken.mid");
        writeText (broken, "not a MIDI file at all");

        // The first part of the first template already plays a theme when it is to be replaced.
        GenerativeTemplate first;
        first.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };

        if (c.job == Job::failedReplacement)
        {
            first.parts[0].kind = GenerativePart::MidiImport;
            first.parts[0].importedMidi = oldTheme;
        }

        // The next template's first part plays a theme of its own.
        GenerativeTemplate next;
        next.parts = { partOnChannel ("Melody", 1), partOnChannel ("Pad", 2) };
        next.parts[0].kind = GenerativePart::MidiImport;
        next.parts[0].importedMidi = nextTheme;

        loadAsEditorDoes (h, writeTemplateFile (folder.getChildFile ("First.otp"), first));
        const auto nextFile = writeTemplateFile (folder.getChildFile ("Next.otp"), next);

        h->parameterMirror.selectGenerativePartAndLoad (0);
        bool called = false;
        // Any call sets the flag, whatever its arguments, so an error reported for the broken file
        // counts as much as a success.
        auto callback = [&] (bool, const juce::String&, const juce::String&, int, bool) { called = true; };

        if (c.job == Job::import)
            h->templateJobs.loadImportedMidiAsync (oldTheme, callback);
        else
            h->templateJobs.replaceSelectedPartMidiAsync (broken, callback);

        if (c.then == Then::loadTemplate)
            loadAsEditorDoes (h, nextFile);
        else
            h->templateEdits.moveGenerativePart (1, 2);

        const auto partsBefore = h->generativeEngine.getLiveTemplate().parts;
        // Copied together with the parts and indexed in step with them: import i holds the notes
        // of part i.
        const auto importsBefore = h->generativeEngine.getMidiImports();
        letJobsFinish (h);

        EXPECT_FALSE (called) << c.name;

        const auto& parts = h->generativeEngine.getLiveTemplate().parts;
        ASSERT_EQ (parts.size(), partsBefore.size()) << c.name;

        for (size_t i = 0; i < parts.size(); ++i)
        {
            EXPECT_EQ (parts[i].kind, partsBefore[i].kind) << c.name << ", part " << (int) i + 1;
            EXPECT_EQ (parts[i].importedMidi, partsBefore[i].importedMidi) << c.name << ", part " << (int) i + 1;
            // The part's file and the notes read from it are kept apart, so both are compared. A
            // stale import could replace the notes while the file name stays right.
            EXPECT_EQ (h->generativeEngine.getMidiImports()[i].notes.size(), importsBefore[i].notes.size()) << c.name << ", part " << (int) i + 1;
        }

        if (c.then == Then::loadTemplate)
        {
            EXPECT_EQ (parts[0].importedMidi, nextTheme) << c.name;
            // Two notes are those of the next theme; four would mean that the old one had landed.
            EXPECT_EQ (h->generativeEngine.getMidiImports()[0].notes.size(), 2u) << c.name;
            EXPECT_FALSE (h->liveTemplate.isTemplateDirty()) << c.name;
        }
    }
}

TEST (TemplateInstruments, APartWithoutAnInstrumentStartsOnACleanChannel)
{
    ProcessorHarness h;
    TemporaryFolder folder;
    const auto sine = writeSineInstrument (folder.getChildFile ("Instruments"), "Sine");
    const auto gone = folder.getChildFile ("Instruments/Gone.json");

    // The first template plays an instrument on channel 1 and misses one on channel 2.
    GenerativeTemplate first;
    first.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };
    first.parts[0].instrument = sine;
    first.parts[1].instrument = gone;
    loadAsEditorDoes (h, writeTemplateFile (folder.getChildFile ("First.otp"), first));
    // Checks the starting point: without a loaded channel 1 and a missing file on channel 2, the
    // second template would have nothing to clear and the checks below would prove nothing.
    ASSERT_TRUE (h->samplerEngine.getChannel (1).instrumentLoaded);
    ASSERT_EQ (h->channelInstruments.getMissingInstrumentFile (2), gone.getFullPathName());

    GenerativeTemplate second;
    // Same names and channels as before but no instruments, so the parts match the old ones in
    // everything except what must be cleared.
    second.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };
    loadAsEditorDoes (h, writeTemplateFile (folder.getChildFile ("Second.otp"), second));

    for (const int channel : { 1, 2 })
    {
        EXPECT_FALSE (h->samplerEngine.getChannel (channel).instrumentLoaded) << channel;
        // Asks the sampler for its zones as well as its loaded flag, then the channel records for
        // both the present and the missing file, since each could keep old data on its own.
        EXPECT_EQ (h->samplerEngine.getInstrumentFactsForChannel (channel).zoneCount, 0) << channel;
        EXPECT_TRUE (h->channelInstruments.getInstrumentFile (channel).isEmpty()) << channel;
        EXPECT_TRUE (h->channelInstruments.getMissingInstrumentFile (channel).isEmpty()) << channel;
    }

    EXPECT_TRUE (h->liveTemplate.getMissingInstrumentFiles().isEmpty());

    // A note on channel 1 finds nothing to play.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    h.renderBlock (512, midi);
    // The note goes in with the block above, and the next 0.1 seconds must be exactly silent. The
    // cast turns time into samples: at 44100 Hz, 0.1 seconds would be 4410.
    EXPECT_EQ (h.renderSeconds (0.1).getMagnitude (0, (int) (0.1 * h.rate)), 0.0f);

    // The saved template names no instrument.
    const auto saved = folder.getChildFile ("Saved/Saved.otp");
    juce::String error;
    ASSERT_TRUE (h->liveTemplate.saveGenerativeTemplateAs (saved, error)) << error;
    // Reads the file back instead of asking the live template, so an old path that slipped in
    // while saving would be found.
    const auto reread = GenerativeTemplate::loadFromJson (saved, error);
    ASSERT_TRUE (reread.has_value()) << error;

    for (const auto& part : reread->parts)
        EXPECT_EQ (part.instrument, juce::File()) << part.name;
}

TEST (TemplateInstruments, ARestoredStateClearsTheChannelOfAPartWithoutAnInstrument)
{
    TemporaryFolder folder;
    const auto sine = writeSineInstrument (folder.getChildFile ("Instruments"), "Sine");

    ProcessorHarness h;
    GenerativeTemplate withInstrument;
    withInstrument.parts = { partOnChannel ("Lead", 1) };
    withInstrument.parts[0].instrument = sine;
    loadAsEditorDoes (h, writeTemplateFile (folder.getChildFile ("With.otp"), withInstrument));
    // The restored state can only be seen to clear the channel if an instrument was playing there
    // first.
    ASSERT_TRUE (h->samplerEngine.getChannel (1).instrumentLoaded);

    // The state of a processor whose part 1 has no instrument.
    juce::MemoryBlock state;
    {
        // This second processor lives only inside the block. What leaves it is the saved bytes, so
        // the restore below cannot lean on any of its live objects.
        ProcessorHarness other;
        GenerativeTemplate without;
        without.parts = { partOnChannel ("Lead", 1) };
        loadAsEditorDoes (other, writeTemplateFile (folder.getChildFile ("Without.otp"), without));
        other->getStateInformation (state);
    }

    // The state replaces a template that uses the same channel. A part without an instrument has
    // to empty that channel, not merely skip it, or the sine would go on playing under the
    // restored part.
    h->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_FALSE (h->samplerEngine.getChannel (1).instrumentLoaded);
    EXPECT_TRUE (h->channelInstruments.getInstrumentFile (1).isEmpty());
    // The snapshot is checked too, so the old path is not carried into the template as it now
    // stands.
    EXPECT_EQ (h->liveTemplate.buildLiveTemplateSnapshot().parts[0].instrument, juce::File());
}
