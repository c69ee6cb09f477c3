// The part readout, its neighbours, Solo and Mute, the part-link choices, the instrument readout and
// the pages that follow the selected part.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace partreadout
{
// Drives an editor with real parts and checks the text, enabled state and page it shows for the
// selected one. Tests build the parts with openWithParts, change the engine, the mirror or a
// button, let the message loop run and then read the controls back. State set directly in the
// engine is brought to the screen with letTheRefreshRun or an explicit label update. Clicks are
// delivered by the message loop, so each is followed by a short run of it.
class PartReadoutTest : public EditorTest
{
protected:
    /** What the editor's periodic refresh picks up on its next tick: the tick runs here, so a
        busy machine that delays the timer cannot make the test look too early. */
    void letTheRefreshRun()
    {
        EditorAccess::refreshTick (*editor);
        // Gives anything the tick posts to the message loop time to arrive before the caller reads
        // the controls.
        runMessageLoopFor (30);
    }

    juce::String readout() { return EditorAccess::readoutText (*editor); }
};

TEST_F (PartReadoutTest, TheReadoutNamesTheSelectedPartAndListsMutedAndSoloedParts)
{
    openWithParts (std::vector<GenerativePart::PartKind> (5, GenerativePart::Generative));
    auto& engine = processor().generativeEngine;
    partAt (harness, 1).name = "Lead";
    // The engine counts parts from 0 and the readout from 1, so muting 0 and 3 reads as "muted:
    // 1,4" and soloing 1 as "solo: 2".
    engine.setPartMuted (0, true);
    engine.setPartMuted (3, true);
    engine.setPartSoloed (1, true);
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    letTheRefreshRun();

    EXPECT_EQ (readout(), "Generative Part 2 / 5 - Lead  (muted: 1,4)  (solo: 2)");
    // Mute is disabled here because the selected part is soloed.
    EXPECT_FALSE (EditorAccess::muteButton (*editor).isEnabled());
    EXPECT_TRUE (EditorAccess::soloButton (*editor).getToggleState());

    // Solo on a muted part unmutes it, and the tails follow.
    engine.setPartSoloed (1, false);
    // Muted through the engine, after its solo is taken off, so that the click below starts from a
    // part that is muted and not soloed.
    engine.setPartMuted (1, true);
    EditorAccess::soloButton (*editor).triggerClick();
    runMessageLoopFor (30);
    // Part 2 is missing from the muted list while 1 and 4 remain, so the click unmuted the soloed
    // part and left the others alone.
    EXPECT_EQ (readout(), "Generative Part 2 / 5 - Lead  (muted: 1,4)  (solo: 2)");
    EXPECT_FALSE (engine.isPartMuted (1));
}

TEST_F (PartReadoutTest, OnePartOrNoneDisablesTheNeighbours)
{
    editor = openEditor();
    EXPECT_EQ (readout(), "No parts");
    EXPECT_FALSE (EditorAccess::partReadout (*editor).showsDropdown);
    for (auto* button : { &EditorAccess::previousPartButton (*editor), &EditorAccess::nextPartButton (*editor),
                          &EditorAccess::soloButton (*editor), &EditorAccess::muteButton (*editor) })
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();

    // A single part can be listed in the dropdown, but stepping from it would only lead back to
    // itself, so both neighbours stay disabled.
    openWithParts ({ GenerativePart::Drum });
    EXPECT_EQ (readout(), "Drum Part 1 / 1");
    EXPECT_TRUE (EditorAccess::partReadout (*editor).showsDropdown);
    EXPECT_FALSE (EditorAccess::previousPartButton (*editor).isEnabled());
    EXPECT_FALSE (EditorAccess::nextPartButton (*editor).isEnabled());
}

TEST_F (PartReadoutTest, PreviousAndNextWrapAroundAndShowThePageOfThePartsKind)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::MidiImport });
    auto& mirror = processor().parameterMirror;
    auto& previous = EditorAccess::previousPartButton (*editor);
    auto& next = EditorAccess::nextPartButton (*editor);

    // Selection starts at index 0, so one step back wraps to 2, the MIDI import, and the page has
    // to change with it.
    previous.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (mirror.getSelectedPartIndex(), 2);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    EXPECT_EQ (readout(), "MIDI Part 3 / 3");

    next.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (mirror.getSelectedPartIndex(), 0);
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Generative);

    // The arrangement view shows every part, so it stays while the selection moves.
    EditorAccess::showArrange (*editor);
    previous.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (mirror.getSelectedPartIndex(), 2);
    EXPECT_TRUE (editor->isArrangeViewShown());
}

TEST_F (PartReadoutTest, PartLinkItemsNameEachPartByKindAndOrdinalAndNeverOfferTheSelectedPart)
{
    // Ordinals count within a kind: the third part is the second Generative one, hence "Gen 2",
    // while its number in the list stays 3.
    openWithParts ({ GenerativePart::Generative, GenerativePart::Drum, GenerativePart::Generative, GenerativePart::MidiImport });
    partAt (harness, 2).name = "Melody";
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    letTheRefreshRun();

    auto& watch = EditorAccess::watchPartBox (*editor);
    auto& pause = EditorAccess::generativePauseBox (*editor);
    const juce::StringArray expected { "Part 1 (Gen 1)", "Part 2 (Drum 1)", "Part 3 (Gen 2): Melody", "Part 4 (MIDI 1)", "Part 5", "Part 15" };
    const int numbers[] { 1, 2, 3, 4, 5, 15 };
    const bool watchable[] { false, false, true, true, false, false }; // the selected part, a Drum part, parts that do not exist
    // Unlike watching, pausing accepts a Drum part, so entry 2 differs between the two tables.
    const bool pausable[] { false, true, true, true, false, false };

    for (size_t i = 0; i < 6; ++i)
    {
        const int n = numbers[i];
        EXPECT_EQ (watch.getItemText (watch.indexOfItemId (n)), expected[(int) i]);
        // The pause box begins with "None", which shifts its ids by one: part 3 has id 3 in the
        // watch box and id 4 here.
        EXPECT_EQ (pause.getItemText (pause.indexOfItemId (n + 1)), expected[(int) i]);
        EXPECT_EQ (watch.isItemEnabled (n), watchable[i]) << n;
        EXPECT_EQ (pause.isItemEnabled (n + 1), pausable[i]) << n;
    }
    EXPECT_EQ (pause.getItemText (0), "None");
}

TEST_F (PartReadoutTest, TheInstrumentReadoutShowsMissingFilesAndTheRangeAMidiPartPlays)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::MidiImport });
    processor().channelInstruments.setMissingInstrumentFile (1, "/gone/Strings.oin");
    // With middle C, note 60, named C4, the limits 48 and 72 read as C3 and C5.
    processor().parameterMirror.writeParameter (ParamIDs::generativePitchRangeLow, 48.0f);
    processor().parameterMirror.writeParameter (ParamIDs::generativePitchRangeHigh, 72.0f);
    editor->partStrip().updateInstrumentLabel();

    auto& label = EditorAccess::instrumentLabel (*editor);
    EXPECT_EQ (label.getText(), "Instrument not found: Strings.oin, Range: C3-C5");
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
    EXPECT_FALSE (EditorAccess::midiFileLabel (*editor).isVisible());

    // An import's notes are moved into the template's key the shorter way round.
    struct Case { int templateKey, importKey, expectedShift; };
    // From key 9 to key 0 is 3 up or 9 down, so +3; from 8 it is 4 up; from 0 to 7 it is 7 up or 5
    // down, so -5. With +3 the notes 60 and 64 are shown as 63 and 67.
    for (const auto& c : { Case { 0, 9, 3 }, Case { 0, 8, 4 }, Case { 7, 0, -5 } })
    {
        processor().generativeEngine.getLiveTemplate().key = c.templateKey;
        ParsedMidiImport import;
        import.keyRoot = c.importKey;
        import.notes.push_back ({ 0.0, 1.0, 60, 100 });
        import.notes.push_back ({ 1.0, 1.0, 64, 100 });
        // The import is put straight into the slot with the part's index, without a file, which is
        // why the file label still says that none is loaded.
        processor().generativeEngine.getMidiImports()[1] = import;
        processor().parameterMirror.selectGenerativePartAndLoad (1);
        editor->partStrip().updateInstrumentLabel();

        EXPECT_EQ (label.getText(), "No instrument loaded, Range: " + juce::MidiMessage::getMidiNoteName (60 + c.expectedShift, true, true, 4)
                                        + "-" + juce::MidiMessage::getMidiNoteName (64 + c.expectedShift, true, true, 4))
            << c.templateKey << " " << c.importKey;
    }
    EXPECT_EQ (EditorAccess::midiFileLabel (*editor).getText(), "No MIDI file loaded");
}

TEST_F (PartReadoutTest, AnotherTabThanTheSelectedPartsSaysWhereToEditIt)
{
    openWithParts ({ GenerativePart::Generative });
    // Changes the page but not the selection, so the Drum page is shown while a Generative part is
    // selected.
    EditorAccess::showTab (*editor, Editor::TopLevelTab::Drum);

    auto& notice = EditorAccess::drumNoticeLabel (*editor);
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getText(), "You have a Generative part selected\nSwitch to the Generative tab to edit it");
    EXPECT_FALSE (EditorAccess::removePartButton (*editor).isEnabled()); // no Drum part to remove
}
} // namespace partreadout
