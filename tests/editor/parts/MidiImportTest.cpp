// New MIDI parts from a chosen file, the key question, and replacing a MIDI part's file.
#include "editor/EditorFixture.h"

#include "engine/MidiImportParser.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace midiimport
{
/** Holds every MIDI file the import jobs parse from now on at the start of its parse, until
    released, and counts the parses. */
class HeldParses
{
public:
    explicit HeldParses (LiveTemplateJobs& jobs)
    {
        jobs.setBeforeMidiParse ([state = state] (const juce::File&)
        {
            ++state->started;
            state->released.wait();
        });
    }

    ~HeldParses() { release(); }

    void release() { state->released.signal(); }
    int started() const { return state->started.load(); }

private:
    struct State
    {
        std::atomic<int> started { 0 };
        juce::WaitableEvent released { true };
    };

    // Shared with the hook, which a job still queued may run after the test has let go of it.
    std::shared_ptr<State> state = std::make_shared<State>();
};

class MidiImportTest : public EditorTest
{
protected:
    std::vector<ScriptedPrompts::AskedPartDialog>& asked = prompts.partDialogs;
    const juce::File scale = testdataFolder().getChildFile ("midi-corpus/test-c-major-scale.mid");

    void useParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        openWithParts (kinds);
    }

    int partCount() { return (int) processor().generativeEngine.getLiveTemplate().parts.size(); }

    /** Chooses the file (one with notes) for a new MIDI part and waits until its notes are in. */
    void importNewPart (const juce::File& file, int grid = 0, bool melodyOnly = false)
    {
        const int index = partCount();
        EditorAccess::newMidiPartFileChosen (*editor, file, grid, melodyOnly);
        ASSERT_EQ (partCount(), index + 1);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! processor().generativeEngine.getMidiImports()[(size_t) index].notes.empty(); }, 10000));
        runMessageLoopFor (20);
    }

    const ScriptedPrompts::AskedPartDialog* findAsked (const juce::String& title) const
    {
        for (const auto& a : asked)
            if (a.dialog.title == title)
                return &a;
        return nullptr;
    }

    static juce::String keyName (int root, bool minor) { return juce::String (pitchClassNames[root]) + (minor ? " Minor" : " Major"); }

    /** Waits until every import has been parsed and has answered: each job posts its answer
        before it ends, so a message posted after the last one ends arrives after every answer. */
    void settleImports()
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return processor().templateJobs.getNumImportJobs() == 0; }, 10000));
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (runMessageLoopUntil ([delivered] { return *delivered; }, 10000));
    }
};

TEST_F (MidiImportTest, AChosenFileBecomesASelectedMidiPartAndGivesAFreshTemplateItsKey)
{
    ASSERT_TRUE (scale.existsAsFile()) << scale.getFullPathName();
    useParts ({ GenerativePart::Generative });
    processor().parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, 5.0f);

    importNewPart (scale, 4, true);

    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 1);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    EXPECT_EQ (plainValue (ParamIDs::generativeMidiNoteLengthQuantize), 4.0f);
    EXPECT_EQ (plainValue (ParamIDs::generativeMidiMelodyOnly), 1.0f);
    EXPECT_EQ (partAt (harness, 1).importedMidi, scale);
    EXPECT_FALSE (processor().generativeEngine.getMidiImports()[1].notes.empty());

    // The first file's key is taken without a question.
    const auto& import = processor().generativeEngine.getMidiImports()[1];
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyRoot), import.keyRoot);
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyMode), import.isMinor ? 1 : 0);
    EXPECT_TRUE (EditorAccess::keyTakenFromMidiFile (*editor));
    EXPECT_EQ (findAsked ("Different key"), nullptr);

    EXPECT_EQ (EditorAccess::midiFileLabel (*editor).getText(), "MIDI File: test-c-major-scale.mid");
    EXPECT_TRUE (EditorAccess::readoutText (*editor).startsWith ("MIDI Part 2 / 2"));
    // The banner is the auto-mapped instrument's review; a MIDI import reports through its notes.
    EXPECT_FALSE (EditorAccess::importBanner (*editor).isVisible());
    if (const auto* notes = findAsked ("About this MIDI file"); notes != nullptr)
    {
        EXPECT_EQ (notes->dialog.icon, juce::MessageBoxIconType::InfoIcon);
    }
}

TEST_F (MidiImportTest, TheNewPartIsAMidiPartOfItsFileBeforeItsNotesAreIn)
{
    useParts ({ GenerativePart::Generative });

    // The refresh may run before the file is read: it finds a MIDI part and keeps its page.
    EditorAccess::newMidiPartFileChosen (*editor, scale, 0, false);
    ASSERT_EQ (partCount(), 2);
    EXPECT_EQ (partAt (harness, 1).kind, GenerativePart::MidiImport);
    EXPECT_EQ (partAt (harness, 1).importedMidi, scale);
    EXPECT_TRUE (processor().generativeEngine.getMidiImports()[1].notes.empty());
    EditorAccess::refreshTick (*editor);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    EXPECT_TRUE (EditorAccess::readoutText (*editor).startsWith ("MIDI Part 2 / 2"));
    EXPECT_FALSE (EditorAccess::generativeNoticeLabel (*editor).isVisible());

    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! processor().generativeEngine.getMidiImports()[1].notes.empty(); }, 10000));
    EditorAccess::refreshTick (*editor);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
}

TEST_F (MidiImportTest, KeepCurrentKeySnapsThePartTheImportMadeEvenAfterTheSelectionMoved)
{
    useParts ({ GenerativePart::Generative });
    importNewPart (scale);
    const int fileKey = processor().generativeEngine.getMidiImports()[1].keyRoot;
    const bool fileMinor = processor().generativeEngine.getMidiImports()[1].isMinor;
    const int templateKey = (fileKey + 2) % 12;
    processor().parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, (float) templateKey);
    processor().parameterMirror.writeParameter (ParamIDs::generativeKeyMode, 3.0f); // not Minor: counts as major

    importNewPart (scale);
    const auto* question = findAsked ("Different key");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->dialog.message, "This file is in " + keyName (fileKey, fileMinor) + ", but the template is currently in "
                                             + keyName (templateKey, false) + ". Change the template's key to match this file?");
    EXPECT_EQ (question->dialog.buttons, juce::StringArray ({ "Change Key", "Keep Current Key" }));

    // The user looks at another part before answering.
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    question->answer (0, {});

    EXPECT_TRUE (partAt (harness, 2).midiSnapToScale);
    EXPECT_FALSE (partAt (harness, 1).midiSnapToScale);
    EXPECT_EQ (plainValue (ParamIDs::generativeMidiSnapToScale), 0.0f);
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyRoot), templateKey);

    // After the parts moved, the answer has no part left to act on.
    asked.clear();
    importNewPart (scale);
    ASSERT_NE (findAsked ("Different key"), nullptr);
    processor().templateEdits.moveGenerativePart (4, 1);
    findAsked ("Different key")->answer (0, {});
    for (int i = 0; i < partCount(); ++i)
        EXPECT_EQ (partAt (harness, i).midiSnapToScale, i == 3) << i; // only the earlier answer's part, now at 4
}

TEST_F (MidiImportTest, NoFileAddsNoPartAndAnUnreadableFileLeavesThePartAndSaysWhy)
{
    useParts ({ GenerativePart::Generative });
    TemporaryFolder folder;

    EditorAccess::newMidiPartFileChosen (*editor, juce::File(), 0, false);
    EditorAccess::newMidiPartFileChosen (*editor, folder.getFolder(), 0, false);
    EXPECT_EQ (partCount(), 1);
    EXPECT_TRUE (asked.empty());

    const auto junk = folder.getChildFile ("junk.mid");
    writeText (junk, "not a MIDI file");
    EditorAccess::newMidiPartFileChosen (*editor, junk, 0, false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return findAsked ("Couldn't import MIDI file") != nullptr; }, 10000));
    EXPECT_EQ (findAsked ("Couldn't import MIDI file")->dialog.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (findAsked ("Couldn't import MIDI file")->dialog.message, "Not a valid MIDI file: " + junk.getFullPathName());
    EXPECT_EQ (partCount(), 2);
    // The part stays what it was made: a MIDI part of that file, without notes.
    EXPECT_EQ (partAt (harness, 1).kind, GenerativePart::MidiImport);
    EXPECT_EQ (partAt (harness, 1).importedMidi, junk);
    EXPECT_TRUE (processor().generativeEngine.getMidiImports()[1].notes.empty());
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);

    while (partCount() < 15)
        EditorAccess::addPartChosen (*editor, 1);
    EditorAccess::newMidiPartFileChosen (*editor, scale, 0, false);
    ASSERT_NE (findAsked ("Couldn't add a MIDI part"), nullptr);
    EXPECT_EQ (findAsked ("Couldn't add a MIDI part")->dialog.message, "Already at the 15-part limit.");
}

TEST_F (MidiImportTest, AReplacementActsOnlyOnThePartSelectedWhenItWasAskedForAndKeepsTheOldFileOnFailure)
{
    useParts ({ GenerativePart::Generative });
    importNewPart (scale);
    TemporaryFolder folder;
    const auto junk = folder.getChildFile ("junk.mid");
    writeText (junk, "not a MIDI file");

    // The chooser was opened for part 1; the selection has moved on since.
    asked.clear();
    EditorAccess::replacementMidiFileChosen (*editor, junk, 0);
    runMessageLoopFor (200);
    EXPECT_TRUE (asked.empty());

    EditorAccess::replacementMidiFileChosen (*editor, junk, 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return findAsked ("Couldn't replace the MIDI file") != nullptr; }, 10000));
    EXPECT_TRUE (findAsked ("Couldn't replace the MIDI file")->dialog.message.endsWith ("\n\nThe part keeps its old file."));
    EXPECT_EQ (partAt (harness, 1).importedMidi, scale);
    EXPECT_EQ (partAt (harness, 1).kind, GenerativePart::MidiImport);
}

TEST_F (MidiImportTest, AnOptionChangeReadsThePartsFileAgainOnlyWhileTheEditorIsOpen)
{
    useParts ({ GenerativePart::Generative });
    importNewPart (scale);
    const auto notesOfPart = [this] { return processor().generativeEngine.getMidiImports()[1].notes.size(); };
    const auto scaleNotes = notesOfPart();

    // The part now names another file: a new reading of it shows in the part's notes.
    const auto other = testdataFolder().getChildFile ("midi-corpus/test-2-tracks-type-1.mid");
    const auto otherNotes = MidiImportParser::parseFile (other, GenerativePart::MidiQuantize (0), false, true).notes.size();
    ASSERT_NE (otherNotes, scaleNotes);
    partAt (harness, 1).importedMidi = other;

    EditorAccess::midiSnapToScaleToggle (*editor).triggerClick(); // works on the notes as they play: no new reading
    runMessageLoopFor (800);
    EXPECT_EQ (notesOfPart(), scaleNotes);

    // Clicked and closed with no message run between, so the reading cannot come due before the
    // close however slowly this machine runs.
    auto& triplets = EditorAccess::midiTripletsToggle (*editor);
    triplets.setToggleState (! triplets.getToggleState(), juce::sendNotificationSync);
    ASSERT_TRUE (EditorAccess::midiReimportPending (*editor));
    editor.reset(); // closed before the reading was due
    runMessageLoopFor (800);
    EXPECT_EQ (notesOfPart(), scaleNotes);

    editor = openEditor();
    EditorAccess::midiTripletsToggle (*editor).triggerClick();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return notesOfPart() != scaleNotes; }, 10000));
}

// The options the chooser's panel and the add menu gave the new part are set by the workflow, not
// changed by hand: the file is read once, with them.
TEST_F (MidiImportTest, ANewPartsOwnOptionsReadItsFileOnce)
{
    useParts ({ GenerativePart::Generative });
    HeldParses held (processor().templateJobs);

    EditorAccess::newMidiPartFileChosen (*editor, scale, 4, true);
    EXPECT_FALSE (EditorAccess::midiReimportPending (*editor));

    held.release();
    settleImports();
    EXPECT_EQ (held.started(), 1);
    EXPECT_TRUE (EditorAccess::keyTakenFromMidiFile (*editor));
}

// An option changed while a new part's file is still being read reads it again, and only the
// latest reading answers: that answer is still the new part's, the template's key from the file
// or the alert that the file could not be read.
TEST_F (MidiImportTest, AnOptionChangedDuringANewPartsImportKeepsItsAnswer)
{
    TemporaryFolder folder;
    const auto junk = folder.getChildFile ("junk.mid");
    writeText (junk, "not a MIDI file");

    for (const auto& file : { scale, junk })
    {
        SCOPED_TRACE (file.getFileName());
        useParts ({ GenerativePart::Generative });
        asked.clear();
        processor().parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, 5.0f);
        HeldParses held (processor().templateJobs);

        EditorAccess::newMidiPartFileChosen (*editor, file, 0, false);
        EditorAccess::midiTripletsToggle (*editor).triggerClick();
        // The second reading is asked for a moment after the change, while the first is held.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return processor().templateJobs.getNumImportJobs() == 2; }, 10000));

        held.release();
        settleImports();
        EXPECT_EQ (held.started(), 2);

        if (file == scale)
        {
            EXPECT_TRUE (EditorAccess::keyTakenFromMidiFile (*editor));
            EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyRoot), processor().generativeEngine.getMidiImports()[1].keyRoot);
            EXPECT_FALSE (processor().generativeEngine.getMidiImports()[1].notes.empty());
        }
        else
        {
            EXPECT_NE (findAsked ("Couldn't import MIDI file"), nullptr);
        }
    }
}

TEST_F (MidiImportTest, TheOptionsPanelGivesTheGridOfItsChoiceAndLaysOutItsTwoRows)
{
    MidiImportOptionsComponent options;
    EXPECT_EQ (options.getGrid(), 0);
    for (int id = 1; id <= 5; ++id)
    {
        options.gridBox.setSelectedId (id, juce::dontSendNotification);
        EXPECT_EQ (options.getGrid(), id - 1);
        EXPECT_EQ (options.gridBox.getText(), midiQuantizeNames[id - 1]);
    }
    options.resized();
    EXPECT_EQ (options.caption.getBounds(), juce::Rectangle<int> (8, 8, 244, 20));
    EXPECT_EQ (options.gridBox.getBounds(), juce::Rectangle<int> (8, 28, 244, 20));
}
} // namespace midiimport
