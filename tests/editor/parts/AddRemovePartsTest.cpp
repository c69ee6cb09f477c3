// "+ Part" and "- Part": adding parts by kind and removing a part by its number on the current tab.
#include "editor/EditorFixture.h"

#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace addremoveparts
{
// Tests the part-list dialogs without showing them: the editor's requests land in the scripted
// prompts, and a test plays the user by calling the recorded answer. Every test calls useParts
// first, because the editor and processor it works on come from there. A refused or impossible
// removal shows up as one more recorded dialog, so the number of entries in asked tells an alert
// from a silent success.
class AddRemovePartsTest : public EditorTest
{
protected:
    // A reference to the prompts' own list, not a copy: dialogs appear here as they are opened,
    // and clearing it in a test empties the prompts' record too.
    std::vector<ScriptedPrompts::AskedPartDialog>& asked = prompts.partDialogs;

    void useParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        openWithParts (kinds);
    }

    // Reads the live template anew on each call, so the result reflects the parts after the latest
    // edit, in part order.
    std::vector<juce::String> names()
    {
        std::vector<juce::String> result;
        for (const auto& part : processor().generativeEngine.getLiveTemplate().parts)
            result.push_back (part.name);
        return result;
    }

    /** "- Part", then the given answer to the remove dialog. */
    void removeByNumber (const juce::String& typed, int result = 1)
    {
        editor->parts().chooseRemoveGenerativePart();
        ASSERT_FALSE (asked.empty());
        // Copied out of the list because the answer may open an alert, which is appended to the
        // same vector and could move its elements while the answer is still running.
        auto question = asked.back();
        ASSERT_EQ (question.dialog.title, "Remove Part");
        // A result of 1 confirms the dialog and 0 cancels it; the typed text counts only when
        // confirmed.
        question.answer (result, typed);
    }
};

TEST_F (AddRemovePartsTest, ADrumPartIsAddedSelectedAndShownOnTheDrumTab)
{
    useParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    EditorAccess::showArrange (*editor);

    // Choice 3 yields a Drum part here. With three parts present the new one goes last, at index
    // 3, and so takes MIDI channel 4.
    EditorAccess::addPartChosen (*editor, 3);

    ASSERT_EQ (names().size(), 4u);
    EXPECT_EQ (partAt (harness, 3).kind, GenerativePart::Drum);
    EXPECT_EQ (partAt (harness, 3).midiChannel, 4);
    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 3);
    // Adding the part selects it, and the selection moves the editor from the arrange view to the
    // tab of the part's kind.
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);
    EXPECT_FALSE (editor->isArrangeViewShown());
    EXPECT_EQ (EditorAccess::readoutText (*editor), "Drum Part 4 / 4");
    EXPECT_TRUE (EditorAccess::removePartButton (*editor).isEnabled());
}

TEST_F (AddRemovePartsTest, RemovingAMiddlePartKeepsTheSelectedNumberAndMovesInstrumentsWithTheirParts)
{
    useParts (std::vector<GenerativePart::PartKind> (5, GenerativePart::Generative));
    TemporaryFolder folder;
    // One part gets a name of its own, to tell names that stay from default names that follow the
    // part's place.
    partAt (harness, 2).name = "Bass";
    for (int i = 0; i < 5; ++i)
    {
        juce::String error;
        const auto file = writeSineInstrument (folder.getFolder(), "Sine" + juce::String (i), 60 + i);
        ASSERT_TRUE (processor().samplerEngine.loadInstrumentForChannel (i + 1, file, error)) << error;
        // The sampler channel and the stored file are set as a pair, so a removal has both to
        // move. Part i + 1 plays channel i + 1 with the instrument named Sine plus i.
        processor().channelInstruments.setInstrumentFile (i + 1, file.getFullPathName());
    }
    processor().parameterMirror.selectGenerativePartAndLoad (3);
    // Puts something in the undo history, so that the empty history at the end shows the removal
    // cleared it rather than that it was empty all along.
    processor().undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});
    // The selection was made through the parameter mirror, so the tab is brought up to date by
    // hand before the dialog reads it.
    editor->partPages().updateTopLevelTab();

    removeByNumber ("2");

    EXPECT_EQ (asked.front().dialog.message, "Which Generative part number would you like to remove? (1-5)");
    EXPECT_EQ (asked.front().dialog.fieldName, "partNumber");
    EXPECT_EQ (asked.front().dialog.fieldText, "4");
    EXPECT_EQ (asked.size(), 1u) << "no alert after a removal";

    // Part 2 went. Bass keeps its name, while the former Part 4 and Part 5 are renamed to Part 3
    // and Part 4 after their new places.
    EXPECT_EQ (names(), (std::vector<juce::String> { "Part 1", "Bass", "Part 3", "Part 4" }));
    // Sine1 left with its part, and the later instruments each moved down a channel: Sine2 from
    // channel 3 to 2, Sine4 from 5 to 4.
    const juce::String instruments[] { "Sine0", "Sine2", "Sine3", "Sine4" };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (partAt (harness, k).midiChannel, k + 1);
        EXPECT_EQ (processor().samplerEngine.getChannel (k + 1).instrumentNames, instruments[k]);
    }
    EXPECT_FALSE (processor().samplerEngine.getChannel (5).instrumentLoaded);
    // The index stays 3 although its part changed: it now holds the former fifth part, which is
    // why the label below reads Sine4.
    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 3);
    EXPECT_EQ (EditorAccess::readoutText (*editor), "Generative Part 4 / 4");
    EXPECT_EQ (EditorAccess::instrumentLabel (*editor).getText().upToFirstOccurrenceOf (",", false, false), "Instrument: Sine4");
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());
}

TEST_F (AddRemovePartsTest, TheDrumTabOffersOnlyDrumPartsByTheirPlaceAmongThem)
{
    // The drums sit at indexes 1 and 3, so their numbers on the Drum tab, 1 and 2, differ from
    // their places in the whole list.
    useParts ({ GenerativePart::Generative, GenerativePart::Drum, GenerativePart::Generative, GenerativePart::Drum });
    partAt (harness, 2).name = "Keep";
    processor().parameterMirror.selectGenerativePartAndLoad (3);
    EditorAccess::showTab (*editor, Editor::TopLevelTab::Drum);

    removeByNumber ("2");

    EXPECT_EQ (asked.front().dialog.message, "Which Drum part number would you like to remove? (1-2)");
    // The suggested number is the selected part's place among the drums: index 3 is the second
    // drum.
    EXPECT_EQ (asked.front().dialog.fieldText, "2");
    // The second drum, index 3, is gone. Had "2" counted all parts, index 1 would have been
    // removed and Keep would stand second.
    EXPECT_EQ (names(), (std::vector<juce::String> { "Part 1", "Part 2", "Keep" }));
    EXPECT_EQ (partAt (harness, 1).kind, GenerativePart::Drum);
}

TEST_F (AddRemovePartsTest, TheTypedNumberIsReadUpToItsFirstNonDigit)
{
    struct Case { const char* typed; int number; };
    // Leading spaces and a sign are accepted, text without digits gives 0, and a number too long
    // to hold is capped at 1000000 instead of overflowing.
    for (const auto& c : { Case { "2abc", 2 }, Case { "  3", 3 }, Case { "+1", 1 }, Case { "0", 0 }, Case { "-1", -1 },
                           Case { "", 0 }, Case { "abc", 0 }, Case { "99999999999999", 1000000 } })
        EXPECT_EQ (PartsController::parsePartNumber (c.typed), c.number) << c.typed;

    useParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    // With three parts, valid numbers are 1 to 3: these are zero, a negative, two texts without
    // digits and one past the end.
    for (const auto* typed : { "0", "-1", "", "abc", "4" })
    {
        asked.clear();
        removeByNumber (typed);
        // The question and the alert make two; the list was cleared at the start of this round.
        ASSERT_EQ (asked.size(), 2u) << typed;
        EXPECT_EQ (asked.back().dialog.title, "Couldn't remove part");
        EXPECT_EQ (asked.back().dialog.message, "Enter a valid Generative part number.");
        EXPECT_EQ (asked.back().dialog.icon, juce::MessageBoxIconType::WarningIcon);
    }
    asked.clear();
    // The number is valid, so it is the cancelled result alone that keeps the part, and no alert
    // follows.
    removeByNumber ("2", 0); // Cancel
    EXPECT_EQ (asked.size(), 1u);
    EXPECT_EQ (names().size(), 3u);

    removeByNumber ("2abc");
    EXPECT_EQ (names(), (std::vector<juce::String> { "Part 1", "Part 2" }));
}

TEST_F (AddRemovePartsTest, AnAnswerToADialogOpenedBeforeThePartsMovedRemovesNothingAndSaysSo)
{
    useParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    partAt (harness, 0).name = "First";

    // The user asks to remove part 1, but before the answer arrives the parts are reordered.
    editor->parts().chooseRemoveGenerativePart();
    ASSERT_EQ (asked.size(), 1u);
    // The positions count from 1 here: First goes from the front to the end, and the two default
    // names are renumbered.
    processor().templateEdits.moveGenerativePart (1, 3);
    // 1 is still a valid number but now means a different part, so a range check alone would
    // remove the wrong one.
    asked.front().answer (1, "1");

    EXPECT_EQ (names(), (std::vector<juce::String> { "Part 1", "Part 2", "First" }));
    ASSERT_EQ (asked.size(), 2u);
    EXPECT_EQ (asked.back().dialog.title, "Couldn't remove part");
    EXPECT_TRUE (asked.back().dialog.message.contains ("Nothing was removed")) << asked.back().dialog.message;

    // Two dialogs open at once: the second answer comes after the first removal.
    editor->parts().chooseRemoveGenerativePart();
    editor->parts().chooseRemoveGenerativePart();
    // Entries 0 and 1 are the question and alert from above, so the two new questions are 2 and 3.
    asked[2].answer (1, "3");
    asked[3].answer (1, "3");
    EXPECT_EQ (names(), (std::vector<juce::String> { "Part 1", "Part 2" }));
    // With two parts left, 3 is out of range as well, yet the message is the one for a changed
    // list, not the one asking for a valid number.
    EXPECT_TRUE (asked.back().dialog.message.contains ("Nothing was removed"));
}

TEST_F (AddRemovePartsTest, ATabWithoutPartsOfItsKindHasNothingToRemove)
{
    useParts ({ GenerativePart::Generative });
    EditorAccess::showTab (*editor, Editor::TopLevelTab::MIDI);

    editor->parts().chooseRemoveGenerativePart();

    // The single entry is the alert itself: without a MIDI part to choose, the number is not asked
    // for.
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked.front().dialog.title, "Couldn't remove part");
    EXPECT_EQ (asked.front().dialog.message, "There are no MIDI parts to remove.");
    EXPECT_EQ (names().size(), 1u);
}
} // namespace addremoveparts
