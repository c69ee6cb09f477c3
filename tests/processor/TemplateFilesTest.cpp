/*
 * Exercises loading, creating and saving template files through the processor's liveTemplate, with
 * real files in a temporary folder. A typical test writes a GenerativeTemplate as JSON, loads it,
 * changes something, and then compares the engine, parameters, channel instruments, recent list
 * and files on disk with what the operation should leave behind. Several tests loop over a table
 * of cases on one processor, so a case starts from the state the one before left, and the shared
 * error text is cleared where an old message could mislead. The last tests cover the saved
 * baseline, which decides whether the template counts as changed.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"
#include "base/FileModificationTime.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// Stores the path without opening it, so a test can pass a file that is missing or holds no MIDI.
GenerativePart midiPart (const juce::String& name, int channel, const juce::File& midi)
{
    auto part = partOnChannel (name, channel);
    part.kind = GenerativePart::MidiImport;
    part.importedMidi = midi;
    return part;
}

// Creates the parent folders first, so a name such as "In/Song" works without preparation. A
// failed write is recorded but does not stop the test: the file is returned either way.
juce::File writeTemplate (const juce::File& file, const GenerativeTemplate& t)
{
    juce::String error;
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (t.writeToJsonFile (file, error)) << error;
    return file;
}

// A file that cannot be read makes the result false, so a missing copy counts as different, and so
// do two missing files.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData (x) && b.loadFileAsData (y) && x == y;
}

// The highest absolute sample over all channels of the block, so one sounding channel is enough to
// lift it above zero.
float peak (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples());
}
} // namespace

/** A prepared offline processor and a folder for the files of one test. */
class TemplateFiles : public ::testing::Test
{
protected:
    /** Writes the template as <name>.otp in the folder and loads it. */
    juce::File load (const GenerativeTemplate& t, const juce::String& name = "Song")
    {
        // The last argument decides whether the load enters the file in the recent list; with
        // true, one call of this helper leaves one recent entry.
        const auto file = writeTemplate (folder.getChildFile (name + ".otp"), t);
        EXPECT_TRUE (processor.liveTemplate.loadGenerativeTemplate (file, error, true)) << error;
        return file;
    }

    // Members are destroyed in reverse order, so the processor goes before the folder whose files
    // it uses. The reference to the processor must stay below the harness it is taken from.
    TemporaryFolder folder;
    ProcessorHarness harness;
    OrvoSamplerAudioProcessor& processor = *harness;
    juce::String error;
};

//==============================================================================
TEST_F (TemplateFiles, aMissingFileFailsAndThePreviousTemplatePlaysOn)
{
    GenerativeTemplate t;
    t.name = "Playing";
    t.parts = { partOnChannel ("Lead", 1) };
    const auto file = load (t, "Playing");

    // Playback has to be running before the failed load. An engine reset by that load would have
    // rendered just one block again at the end, no more than the position taken here, and the
    // strict comparison would catch it.
    processor.transport.requestStart();
    harness.renderBlock (512);
    const auto position = processor.generativeEngine.getRenderPosition();

    const auto missing = folder.getChildFile ("Gone.otp");
    EXPECT_FALSE (processor.liveTemplate.loadGenerativeTemplate (missing, error, true));
    EXPECT_EQ (error, "Template file not found: " + missing.getFullPathName());

    EXPECT_EQ (processor.generativeEngine.getLiveTemplate().name, "Playing");
    EXPECT_EQ (processor.liveTemplate.getCurrentTemplateFile(), file.getFullPathName());
    EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getNumFiles(), 1);
    // A load that suspends the processor and then returns early must resume it on the failure path
    // too, or the plugin stays silent.
    EXPECT_FALSE (processor.isSuspended());

    harness.renderBlock (512);
    EXPECT_TRUE (processor.transport.isPlaying());
    EXPECT_GT (processor.generativeEngine.getRenderPosition(), position);
}

TEST_F (TemplateFiles, recentTemplatesKeepOneEntryPerFileNewestFirst)
{
    GenerativeTemplate t;
    const auto a = writeTemplate (folder.getChildFile ("A.otp"), t);
    const auto b = writeTemplate (folder.getChildFile ("B.otp"), t);

    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (a, error, true));
    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (a, error, true));
    EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getNumFiles(), 1);

    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (b, error, true));
    // With false the load makes A the current template but leaves the list alone. A's entry from
    // its first load is still there, so the count stays 2 and B remains on top.
    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (a, error, false));
    EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getNumFiles(), 2);
    EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getFile (0), b);
    EXPECT_EQ (processor.liveTemplate.getCurrentTemplateFile(), a.getFullPathName());
}

TEST_F (TemplateFiles, loadingSelectsPartOneClearsHistoryAndReportsMissingInstruments)
{

    const auto sine = writeSineInstrument (folder.getChildFile ("Instruments"), "Sine");
    // Only the path exists; no file is written there, which makes Bass the part with a missing
    // instrument.
    const auto gone = folder.getChildFile ("Instruments/Gone.json");

    GenerativeTemplate t;
    auto lead = partOnChannel ("Lead", 1);
    lead.instrument = sine;
    auto bass = partOnChannel ("Bass", 2);
    bass.instrument = gone;
    t.parts = { lead, bass };
    const auto file = load (t);
    // Index 1 is the second part, while the parameter counts from 1. Moving away from part one
    // lets the later check for 1.0 show that the load moved the selection back.
    processor.parameterMirror.selectGenerativePartAndLoad (1);
    // The action does nothing when undone or redone; it is there so that the history has an entry
    // for the load to clear.
    processor.undoHistory.pushCustomAction ("Edit", [] {}, [] {});
    processor.transport.requestStart();
    harness.renderBlock (512);
    harness.renderBlock (512);
    // If the metronome still stood at 0, the comparison after the load would also hold for a load
    // that never touched it.
    ASSERT_GT (processor.output.getMetronome().position, 0);

    // Loads the same file a second time, now over a changed selection, a filled history and
    // running playback.
    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (file, error, true)) << error;

    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::generativeSelectedPart), 1.0f);
    EXPECT_FALSE (processor.undoHistory.getUndoManager().canUndo());
    EXPECT_TRUE (processor.templateEdits.isTemplateKindKnown());
    EXPECT_TRUE (processor.namedStates.getCurrentTemplateStateName().isEmpty());

    // Playback runs on, counted again from the reset engine.
    EXPECT_TRUE (processor.transport.isPlaying());
    EXPECT_EQ (processor.output.getMetronome().position, processor.generativeEngine.getRenderPosition());

    // The entry is made of the part's name, a colon and the full path. The channel-based lookup
    // below finds the same file under Bass's channel, 2.
    EXPECT_EQ (processor.liveTemplate.getMissingInstrumentFiles(), juce::StringArray ({ "Bass: " + gone.getFullPathName() }));
    EXPECT_EQ (processor.channelInstruments.getMissingInstrumentFile (2), gone.getFullPathName());
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (1), sine.getFullPathName());
    EXPECT_TRUE (processor.samplerEngine.getChannel (1).instrumentLoaded);
}

TEST_F (TemplateFiles, theFirstNamedStateIsAppliedOnLoad)
{
    GenerativeTemplate t;
    t.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };

    GenerativeTemplate::TemplateState quiet;
    quiet.name = "Quiet";
    quiet.tempoBpm = 90.0f;
    // A state's parts match the template's parts by index, so there must be as many of them here
    // as the template has.
    quiet.parts.resize (2);
    quiet.parts[1].muted = true;
    // Loud differs from Quiet in name and in the second part's mute. The mute flags after the load
    // therefore tell which of the two was applied.
    auto loud = quiet;
    loud.name = "Loud";
    loud.parts[1].muted = false;
    t.states = { quiet, loud };

    load (t);

    EXPECT_EQ (processor.namedStates.getCurrentTemplateStateName(), "Quiet");
    EXPECT_FALSE (processor.generativeEngine.isPartMuted (0));
    EXPECT_TRUE (processor.generativeEngine.isPartMuted (1));
    // The state is in force as soon as the load returns; nothing is left gliding towards it.
    EXPECT_TRUE (processor.namedStates.getRamps().empty());
}

TEST_F (TemplateFiles, aFirstStateWithoutAPlanOfItsOwnTakesTheTemplatesPlan)
{
    // The two changes sit at different measures, 5 and 9, so the measure alone tells whose plan
    // the state ended up with.
    GenerativeTemplate::KeyScaleChange templateChange;
    templateChange.measure = 5;
    templateChange.root = 2;
    GenerativeTemplate::KeyScaleChange stateChange;
    stateChange.measure = 9;
    stateChange.root = 7;

    struct Case
    {
        const char* what;
        bool templateHasPlan;
        bool stateHasPlan;
        bool stateSwitchOn;
        int expectedMeasure;   // of the first state's only change, 0 = no changes
    };

    // The template's plan is taken over only if the state has no changes and its switch is off,
    // which gives 5 in the first case. A state with its own change keeps 9. A switch that is on
    // counts as a plan even without changes, so the last case stays empty and reads 0.
    const Case cases[] {
        { "state without plan, switch off", true, false, false, 5 },
        { "state with its own plan", true, true, false, 9 },
        { "template without plan", false, false, false, 0 },
        { "state switch on", true, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        GenerativeTemplate t;
        t.parts = { partOnChannel ("Lead", 1) };
        if (c.templateHasPlan)
        {
            t.keyScalePlan.keyScaleChanges = { templateChange };
            t.keyScalePlan.keyScaleInnerLoopEnabled = true;
            t.keyScalePlan.keyScaleLoopRepeatCount = 3;
        }

        GenerativeTemplate::TemplateState state;
        state.name = "Intro";
        state.parts.resize (1);
        state.keyScalePlan.keyScaleScheduleEnabled = c.stateSwitchOn;
        if (c.stateHasPlan)
            state.keyScalePlan.keyScaleChanges = { stateChange };
        t.states = { state };

        // Each case overwrites the same Song.otp and loads it over the template of the case
        // before.
        load (t);

        const auto& first = processor.generativeEngine.getLiveTemplate().states.front().keyScalePlan;
        EXPECT_EQ (first.keyScaleChanges.empty() ? 0 : first.keyScaleChanges.front().measure, c.expectedMeasure) << c.what;
        // The inner loop switch and the repeat count of 3 must come along with the changes;
        // copying the list of changes alone would fail here.
        if (c.expectedMeasure == 5)
        {
            EXPECT_TRUE (first.keyScaleInnerLoopEnabled) << c.what;
            EXPECT_EQ (first.keyScaleLoopRepeatCount, 3) << c.what;
        }
    }
}

TEST_F (TemplateFiles, aNewTemplateStopsEverythingAndStartsClean)
{
    GenerativeTemplate t;
    auto lead = partOnChannel ("Lead", 1);
    lead.instrument = writeSineInstrument (folder.getFolder(), "Sine");
    t.parts = { lead, partOnChannel ("Bass", 2) };
    load (t);

    processor.parameterMirror.selectGenerativePartAndLoad (1);
    // Gain and metronome are moved off the value 0 that both must have after the reset; left
    // alone, they would pass without any reset.
    processor.parameterMirror.writeParameter (ParamIDs::masterGain, -6.0f);
    processor.parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
    processor.transport.requestStart();

    juce::MidiBuffer note;
    // No note-off follows, so the note is still held when the new template arrives.
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    harness.renderBlock (512, note);
    harness.renderBlock (512);
    // Proves that there is sound to cut off; without it the silence checked below would mean
    // nothing.
    ASSERT_GT (peak (harness.output), 0.01f);

    processor.liveTemplate.newGenerativeTemplate();

    // No release tail, and the Start asked for before does not come back.
    harness.renderBlock (512);
    // Compared with exactly zero: even a short fade-out reaching into the next block would fail.
    EXPECT_EQ (peak (harness.output), 0.0f);
    EXPECT_FALSE (processor.transport.isPlaying());

    EXPECT_TRUE (processor.generativeEngine.getLiveTemplate().parts.empty());
    EXPECT_TRUE (processor.liveTemplate.getCurrentTemplateFile().isEmpty());
    // The opposite of a load, after which the kind is known. The blank template comes from no
    // file.
    EXPECT_FALSE (processor.templateEdits.isTemplateKindKnown());
    EXPECT_FALSE (processor.samplerEngine.getChannel (1).instrumentLoaded);
    EXPECT_TRUE (processor.channelInstruments.getInstrumentFile (1).isEmpty());
    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::generativeSelectedPart), 1.0f);
    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::masterGain), 0.0f);
    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::metronomeEnabled), 0.0f);
    // Starting anew forgets the current file but keeps the recent list, so the template left
    // behind can still be reopened from there.
    EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getNumFiles(), 1);
}

//==============================================================================
TEST_F (TemplateFiles, savingPutsTheTemplateInAFolderNamedAfterIt)
{
    struct Case
    {
        const char* folder;
        const char* chosen;
        const char* written;
    };

    // Folder names compare exactly: "calm sea" is another folder than "Calm Sea".
    const Case cases[] {
        { "Songs", "Calm Sea.otp", "Songs/Calm Sea/Calm Sea.otp" },
        { "Calm Sea", "Calm Sea.otp", "Calm Sea/Calm Sea.otp" },
        { "Theme", "Theme.txt", "Theme/Theme.otp" },
        { "calm sea", "Calm Sea.otp", "calm sea/Calm Sea/Calm Sea.otp" },
    };

    // In the first case the parent "Songs" differs from the name "Calm Sea", so a folder of that
    // name is put in between. In the second the parent already has the name and the file goes
    // straight into it. In the third the extension .txt is replaced by .otp before writing.
    for (const auto& c : cases)
    {
        const auto chosen = folder.getChildFile (c.folder).getChildFile (c.chosen);
        const auto written = folder.getChildFile (c.written);

        // Nothing is loaded beforehand: the first case saves the blank template of a fresh
        // processor, and the others save on from there under a new name.
        ASSERT_TRUE (processor.liveTemplate.saveGenerativeTemplateAs (chosen, error)) << c.written << ": " << error;
        EXPECT_TRUE (written.existsAsFile()) << c.written;
        EXPECT_EQ (processor.liveTemplate.getCurrentTemplateFile(), written.getFullPathName());
        EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getFile (0), written);

        // Saving renames the live template as well as the written one. The name is taken from the
        // chosen file without its extension, not from what the template was called before.
        const auto name = chosen.getFileNameWithoutExtension();
        EXPECT_EQ (processor.generativeEngine.getLiveTemplate().name, name);
        const auto reread = GenerativeTemplate::loadFromJson (written, error);
        ASSERT_TRUE (reread.has_value()) << error;
        EXPECT_EQ (reread->name, name);
    }
}

TEST_F (TemplateFiles, aFailedSaveChangesNothing)
{
    GenerativeTemplate t;
    t.name = "Before";
    t.parts = { partOnChannel ("Lead", 1) };
    const auto file = load (t, "Before");
    // Makes the loaded template the baseline, so a failed save that altered the template or the
    // baseline would show up in the checks below.
    processor.liveTemplate.markTemplateSaved();
    const auto baseline = processor.liveTemplate.getSavedTemplateJson();

    // A plain file stands where the save needs a parent folder, so creating "Blocker/Song" must
    // fail.
    writeText (folder.getChildFile ("Blocker"), "a file where a folder should go");
    // Here the folder can be used, as "Song" already matches the name, but the path of the file
    // itself is taken by a directory, so the write is what fails.
    folder.getChildFile ("Song/Song.otp").createDirectory();

    struct Case
    {
        juce::File chosen;
        juce::String error;
    };

    const Case cases[] {
        { folder.getChildFile ("Blocker/Song.otp"), "Couldn't create folder: " + folder.getChildFile ("Blocker/Song").getFullPathName() },
        { folder.getChildFile ("Song/Song.otp"), "Couldn't write template to: " + folder.getChildFile ("Song/Song.otp").getFullPathName() },
        { folder.getChildFile ("~Song.otp"), {} },
    };

    for (const auto& c : cases)
    {
        // Cleared so that the message of the previous case cannot pass for this one.
        error = {};
        EXPECT_FALSE (processor.liveTemplate.saveGenerativeTemplateAs (c.chosen, error)) << c.chosen.getFullPathName();
        // An empty expected text means that the exact wording is left open and the message only
        // has to name the chosen file.
        if (c.error.isNotEmpty())
        {
            EXPECT_EQ (error, c.error);
        }
        else
        {
            EXPECT_TRUE (error.contains (c.chosen.getFullPathName())) << error;
        }

        // The name, the current file, the recent list and the baseline normally change with a
        // successful save, so they may be updated only once the file has been written.
        EXPECT_EQ (processor.generativeEngine.getLiveTemplate().name, "Before");
        EXPECT_EQ (processor.liveTemplate.getCurrentTemplateFile(), file.getFullPathName());
        EXPECT_EQ (processor.liveTemplate.getRecentTemplates().getNumFiles(), 1);
        EXPECT_EQ (processor.liveTemplate.getSavedTemplateJson(), baseline);
        EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());
    }

    // The directory stood there before the save, so cleaning up after the failure must not remove
    // it.
    EXPECT_TRUE (folder.getChildFile ("Song/Song.otp").isDirectory());
}

TEST_F (TemplateFiles, aFailedSaveRemovesTheFoldersAndCopiesItMadeAndNothingElse)
{
    // A folder name may be 252 letters long, but its file, with ".otp", not: the save makes the
    // folder and the MIDI copy, then its write fails, as on a full disk. 256 letters make even
    // the folder fail, after its parent was made.
    const auto longName = juce::String::repeatedString ("a", 252);
    // A single name may usually have up to 255 characters. The 252 letters fit as a folder, but
    // with the four of ".otp" they make 256, one too many, and so do 256 letters alone.
    const auto tooLong = juce::String::repeatedString ("b", 256);
    // The MIDI part makes the save copy a file before it writes the template, so the failure has
    // both folders and a copy to take back.
    const auto theme = writeMidiTheme (folder.getChildFile ("Themes/theme.mid"), 1);

    GenerativeTemplate t;
    t.parts = { midiPart ("Theme", 1, theme) };
    load (t, "Before");

    const auto songs = folder.getChildFile ("Songs");
    ASSERT_TRUE (songs.createDirectory());
    // This folder already bears the template's name, so the last case saves straight into it. Only
    // what the save adds may go again; the folder and its notes stay.
    const auto kept = folder.getChildFile ("Kept/" + longName);
    writeText (kept.getChildFile ("notes.txt"), "the user's own");

    // Builds the expected message from the path that would have been written, inside the folder
    // named after the template, not from the chosen path.
    auto writeFailed = [] (const juce::File& written) { return "Couldn't write template to: " + written.getFullPathName(); };

    const struct
    {
        const char* what;
        juce::File chosen;
        juce::String error;
    } cases[] {
        { "a new template folder", songs.getChildFile (longName + ".otp"), writeFailed (songs.getChildFile (longName + "/" + longName + ".otp")) },
        { "new folders above it", folder.getChildFile ("New/Deeper/" + longName + ".otp"),
          writeFailed (folder.getChildFile ("New/Deeper/" + longName + "/" + longName + ".otp")) },
        { "a folder that cannot be made", folder.getChildFile ("Other/" + tooLong + ".otp"),
          "Couldn't create folder: " + folder.getChildFile ("Other/" + tooLong).getFullPathName() },
        { "a template folder there before", kept.getChildFile (longName + ".otp"), writeFailed (kept.getChildFile (longName + ".otp")) },
    };

    for (const auto& c : cases)
    {
        error = {};
        EXPECT_FALSE (processor.liveTemplate.saveGenerativeTemplateAs (c.chosen, error)) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
    }

    // Lists the direct children, files and folders alike, sorted and joined into one text. A
    // single comparison then shows anything left over as well as anything missing.
    auto namesIn = [] (const juce::File& f)
    {
        juce::StringArray names;
        for (const auto& child : f.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (child.getFileName());
        names.sort (false);
        return names.joinIntoString (", ");
    };

    // "New" with "Deeper" inside it and "Other" are absent: parents created on the way are removed
    // again, not just the innermost folder. "Songs" was there before and stays, though empty.
    EXPECT_EQ (namesIn (folder.getFolder()), "Before.otp, Kept, Songs, Themes");
    EXPECT_EQ (namesIn (songs), "");
    // No MIDI folder is left beside the notes, although the failed save had put its copy there.
    EXPECT_EQ (namesIn (kept), "notes.txt");
    EXPECT_EQ (namesIn (theme.getParentDirectory()), "theme.mid");
    // The live part must still name the original; a path to the copy would point to a file that
    // has been removed.
    EXPECT_EQ (processor.generativeEngine.getLiveTemplate().parts[0].importedMidi, theme);
}

TEST_F (TemplateFiles, savingCopiesEachMidiFileOnceUnderADistinctName)
{

    // Two files of the same name in different folders: without a numbered name the copy of the
    // second would overwrite the first.
    const auto themeX = writeMidiTheme (folder.getChildFile ("x/theme.mid"), 1, 60);
    const auto themeY = writeMidiTheme (folder.getChildFile ("y/theme.mid"), 1, 67);
    // This file exists but cannot be read as MIDI, while the next path has no file at all. Both
    // are to keep their original path instead of being copied.
    const auto notMidi = folder.getChildFile ("x/notes.mid");
    writeText (notMidi, "this is no MIDI file");
    const auto gone = folder.getChildFile ("x/gone.mid");

    GenerativeTemplate t;
    // A and C share one source, which must lead to one copy that both of them name.
    t.parts = { midiPart ("A", 1, themeX), midiPart ("B", 2, themeY), midiPart ("C", 3, themeX),
                midiPart ("D", 4, gone), midiPart ("E", 5, notMidi) };
    load (t, "In/Song");

    const auto songFolder = folder.getChildFile ("Out/Song");
    const auto midiFolder = songFolder.getChildFile ("MIDI");
    const auto copyX = midiFolder.getChildFile ("theme.mid");
    const auto copyY = midiFolder.getChildFile ("theme (2).mid");

    // Compares by position, so the expected files are in the order of the parts A to E. It serves
    // the live template and the reread one, since a save must leave both naming the same files.
    auto expectPaths = [&] (const std::vector<GenerativePart>& parts, const char* where)
    {
        const juce::File expected[] { copyX, copyY, copyX, gone, notMidi };
        for (size_t i = 0; i < parts.size(); ++i)
            EXPECT_EQ (parts[i].importedMidi, expected[i]) << where << " part " << parts[i].name;
    };

    ASSERT_TRUE (processor.liveTemplate.saveGenerativeTemplateAs (folder.getChildFile ("Out/Song.otp"), error)) << error;
    EXPECT_TRUE (sameBytes (copyX, themeX));
    EXPECT_TRUE (sameBytes (copyY, themeY));
    // Five parts give two copies: one for A and C together and one for B. D and E add none.
    EXPECT_EQ (midiFolder.getNumberOfChildFiles (juce::File::findFiles), 2);
    expectPaths (processor.generativeEngine.getLiveTemplate().parts, "live");

    const auto saved = GenerativeTemplate::loadFromJson (songFolder.getChildFile ("Song.otp"), error);
    ASSERT_TRUE (saved.has_value()) << error;
    expectPaths (saved->parts, "file");

    // Saving again into the same folder copies nothing again, and a new file of the same name for
    // A never replaces the copies that B and C still read from.
    const auto themeZ = writeMidiTheme (folder.getChildFile ("z/theme.mid"), 1, 72);
    // Changes the source in the live template itself, without a load, so the next save meets two
    // parts that already use copies and one with a new source.
    processor.generativeEngine.getLiveTemplate().parts[0].importedMidi = themeZ;
    const auto copiedAt = fileModificationTimeMs (copyX);
    // Lets the clock move on, so that writing the copy again would give it a later time. Without
    // the pause both times could be equal and hide a second write.
    juce::Thread::sleep (20);
    // The chosen file already lies in the folder "Song", so this save returns to the same place
    // and finds its own copies there.
    ASSERT_TRUE (processor.liveTemplate.saveGenerativeTemplateAs (folder.getChildFile ("Out/Song/Song.otp"), error)) << error;

    const auto copyZ = midiFolder.getChildFile ("theme (3).mid");
    const auto& live = processor.generativeEngine.getLiveTemplate().parts;
    // "theme.mid" and "theme (2).mid" are taken, so A's new source gets the number 3. C still
    // names the first copy, which therefore must keep its bytes.
    EXPECT_EQ (live[0].importedMidi, copyZ);
    EXPECT_EQ (live[1].importedMidi, copyY);
    EXPECT_EQ (live[2].importedMidi, copyX);
    EXPECT_TRUE (sameBytes (copyX, themeX));
    EXPECT_TRUE (sameBytes (copyY, themeY));
    EXPECT_TRUE (sameBytes (copyZ, themeZ));
    EXPECT_EQ (midiFolder.getNumberOfChildFiles (juce::File::findFiles), 3);
    EXPECT_EQ (fileModificationTimeMs (copyX), copiedAt);
}

TEST_F (TemplateFiles, aSavedStarterTemplateNamesTheLibrarysInstrumentsInPlaceOfTheBundledOnes)
{
    // The bundled starter content of this test, as the build lays it out: its templates play the
    // instruments of a library-shaped folder beside them.
    TemporaryFolder resources, library;
    // From "ORVO Sample Libraries" on, this path equals that of the library's copy below, which is
    // how a bundled instrument finds its counterpart.
    const auto bundled = resources.getChildFile ("StarterContent/ORVO Sample Libraries/Instruments/Felt Keys.oin");
    const auto built = builtResourcesFolder().getChildFile ("StarterContent/Instruments/Felt Keys.oin");
    ASSERT_TRUE (bundled.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.copyFileTo (bundled)) << built.getFullPathName();
    // Has to come after the folder it refers to: it then goes out of scope first, before that
    // folder does.
    const ScopedResourcesFolder bundledResources (resources.getFolder());

    GenerativeTemplate t;
    t.parts = { partOnChannel ("Keys", 1), partOnChannel ("Bass", 2) };
    t.parts[0].instrument = bundled;
    load (t, "Starter/Starter");
    ASSERT_EQ (processor.channelInstruments.getInstrumentFile (1), bundled.getFullPathName());
    const auto elsewhere = folder.getChildFile ("Mine/Bass.oin");
    writeText (elsewhere, "not bundled");
    // Set on the channel after the load and not in the template, so the save has to collect the
    // instruments from the channels to write this path.
    processor.channelInstruments.setInstrumentFile (2, elsewhere.getFullPathName());

    // A library's copy may be missing because the first start's installation has not copied it
    // yet, or because the user deleted it: the save puts it there. Without a library there is no
    // place to name, and the save fails rather than name the build's file.
    const auto libraryKeys = library.getChildFile ("ORVO Sample Libraries/Instruments/Felt Keys.oin");
    // Only the folder is made in advance; whether the instrument is in it is decided anew by each
    // case.
    ASSERT_TRUE (libraryKeys.getParentDirectory().createDirectory());
    const struct { const char* name; bool libraryRoot; bool libraryHoldsKeys; bool saves; } cases[] {
        { "NoLibrary", false, false, false },
        { "LibraryWithoutTheInstrument", true, false, true },
        { "LibraryWithTheInstrument", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The second case's save puts a copy here. Deleting it first makes a case depend on its
        // own flags and not on the order of the table.
        libraryKeys.deleteFile();
        if (c.libraryHoldsKeys)
        {
            ASSERT_TRUE (bundled.copyFileTo (libraryKeys));
        }
        // An empty var stands for no library root, the state in which the save has no path to
        // offer.
        storeLibrarySetting ("orvoLibraryRoot", c.libraryRoot ? juce::var (library.getFolder().getFullPathName()) : juce::var());

        const auto target = folder.getChildFile (juce::String ("Out/") + c.name + ".otp");
        const auto written = folder.getChildFile (juce::String ("Out/") + c.name + "/" + c.name + ".otp");
        error = {};
        ASSERT_EQ (processor.liveTemplate.saveGenerativeTemplateAs (target, error), c.saves) << error;

        if (! c.saves)
        {
            // The message must name both the file that was to be saved and the bundled instrument
            // that prevented it, and no folder may be left behind.
            EXPECT_TRUE (error.contains (target.getFullPathName()) && error.contains (bundled.getFullPathName())) << error;
            EXPECT_FALSE (written.getParentDirectory().exists());
            continue;
        }

        const auto saved = GenerativeTemplate::loadFromJson (written, error);
        ASSERT_TRUE (saved.has_value()) << error;
        ASSERT_EQ (saved->parts.size(), 2u);
        EXPECT_EQ (saved->parts[0].instrument.getFullPathName(), libraryKeys.getFullPathName());
        EXPECT_TRUE (sameBytes (libraryKeys, bundled));
        // Only bundled instruments are exchanged; a file from anywhere else keeps the path the
        // user gave it.
        EXPECT_EQ (saved->parts[1].instrument.getFullPathName(), elsewhere.getFullPathName());
    }

    // The session itself still plays what it loaded.
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (1), bundled.getFullPathName());

    // The setting is stored apart from this processor, so it is emptied again and does not go on
    // naming a temporary folder.
    storeLibrarySetting ("orvoLibraryRoot", juce::var());
}

//==============================================================================
TEST_F (TemplateFiles, aFreshProcessorsBlankTemplateIsItsSavedBaseline)
{
    // Both construction modes must set the baseline themselves, as no load or explicit mark comes
    // first.
    for (const bool offline : { true, false })
    {
        OrvoSamplerAudioProcessor fresh (offline);
        EXPECT_FALSE (fresh.liveTemplate.isTemplateDirty()) << offline;

        // Writing the parameter alone is enough: the comparison has to take in parameter values,
        // not just a template edited directly.
        fresh.parameterMirror.writeParameter (ParamIDs::generativeTempo, 130.0f);
        EXPECT_TRUE (fresh.liveTemplate.isTemplateDirty()) << offline;
    }
}

TEST_F (TemplateFiles, theSavedBaselineToleratesTinyNumericChanges)
{
    GenerativeTemplate t;
    t.parts = { partOnChannel ("Lead", 1) };
    load (t);
    processor.liveTemplate.markTemplateSaved();
    EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());

    // 120 BPM may move by 120 x 0.0001 + 0.000001 before the file would read differently.
    const std::pair<double, bool> cases[] { { 120.01, false }, { 120.02, true }, { 119.99, false }, { 119.98, true } };

    // The allowance comes to 0.012001 BPM, so 0.01 in either direction stays inside it and 0.02
    // falls outside.
    for (const auto& [tempo, dirty] : cases)
    {
        // No restore is needed between the cases, since the comparison is with the marked baseline
        // and not with the previous tempo.
        processor.generativeEngine.getLiveTemplate().tempoBpm = tempo;
        EXPECT_EQ (processor.liveTemplate.isTemplateDirty(), dirty) << tempo;
    }
}

TEST_F (TemplateFiles, aCurrentNamedStateCountsAsLeftBeyondItsTolerances)
{
    GenerativeTemplate t;
    t.tempoBpm = 120.0;
    t.parts = { partOnChannel ("Lead", 1), partOnChannel ("Bass", 2) };
    GenerativeTemplate::TemplateState verse;
    // Has the template's tempo and stores a pan for the second part, so that loading it gives a
    // state the live values match at first.
    verse.name = "Verse";
    verse.tempoBpm = 120.0f;
    verse.parts.resize (2);
    verse.parts[1].values["pan"] = 0.5;
    t.states = { verse };

    load (t);
    processor.liveTemplate.markTemplateSaved();
    ASSERT_EQ (processor.namedStates.getCurrentTemplateStateName(), "Verse");
    EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());

    auto& live = processor.generativeEngine.getLiveTemplate();

    // Tempo and the selected part's volume exist both in the template and as a parameter, so both
    // are written to keep them in agreement. Lead is the selected part after a load; Bass is not,
    // and its pan is set in the template alone.
    auto setTempo = [&] (double bpm)
    {
        live.tempoBpm = bpm;
        processor.parameterMirror.writeParameter (ParamIDs::generativeTempo, (float) bpm);
    };
    auto setLeadVolume = [&] (double db)
    {
        live.parts[0].gainDb = (float) db;
        processor.parameterMirror.writeParameter (ParamIDs::generativePartGain, (float) db);
    };
    auto setBassPan = [&] (double pan) { live.parts[1].pan = (float) pan; };

    struct Case
    {
        const char* what;
        std::function<void (double)> set;
        // The second number puts back what the state stores, so that the next case starts from a
        // match and its result comes from its own change.
        double value, restore;
        bool dirty;
    };

    // Tempo and volume: |live - stored| > |stored| x 0.005 + 0.06; other values: + 0.006.
    const Case cases[] {
        { "tempo 120.5", setTempo, 120.5, 120.0, false },
        { "tempo 121", setTempo, 121.0, 120.0, true },
        { "volume +0.05 dB", setLeadVolume, 0.05, 0.0, false },
        { "volume +0.1 dB", setLeadVolume, 0.1, 0.0, true },
        { "pan 0.505", setBassPan, 0.505, 0.5, false },
        { "pan 0.51", setBassPan, 0.51, 0.5, true },
    };

    // A stored tempo of 120 allows 0.6 + 0.06 = 0.66, so 0.5 passes and 1 does not. A stored
    // volume of 0 dB leaves just the fixed 0.06, between 0.05 and 0.1. A stored pan of 0.5 allows
    // 0.0025 + 0.006 = 0.0085, between 0.005 and 0.01.
    for (const auto& c : cases)
    {
        c.set (c.value);
        EXPECT_EQ (processor.liveTemplate.isTemplateDirty(), c.dirty) << c.what;
        c.set (c.restore);
        EXPECT_FALSE (processor.liveTemplate.isTemplateDirty()) << c.what << " restored";
    }

    // While a state's ramps run, and with no state current, only the file's text decides.
    setTempo (121.0);
    // The live tempo stays at 121, which the table above found to be dirty against the stored 120.
    // A clean result from here on therefore shows that the comparison with the state is not in
    // use.
    auto gliding = live.states.front();
    gliding.tempoBpm = 121.0f;
    gliding.parts[0].volumeDb = -10.0f;
    processor.namedStates.applyTemplateState (gliding, 10.0, false, false);
    // Makes sure the glide is still under way; once it had ended, the next check would test a
    // settled state instead.
    ASSERT_TRUE (processor.namedStates.hasRunningRamps());
    EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());
    processor.namedStates.forgetRampsAndCurrentState();
    EXPECT_FALSE (processor.liveTemplate.isTemplateDirty());
}
