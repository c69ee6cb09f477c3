// The rule tables drawn as bars: presses and drags on the chart, erasing, resets, the undo steps
// they leave, the poll that follows changes made elsewhere, and the panel's place in the editor.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/parts/RuleTablePanel.h"
#include "engine/RulePresets.h"
#include "ui/OrvoLookAndFeel.h"

// Sends hand-made mouse events to a RuleTablePanel and checks the rules left in the live template,
// the undo steps and the panel's own texts. The fixture turns a column into an x on the chart, and
// press, drag and release hand the points straight to the panel's mouse handlers, so no window or
// real mouse takes part. A table must be shown before a column is turned into an x, because the
// column count depends on it. The struct here opens the panel's cached copy, for tests that must
// tell what is shown from what is stored. The last test checks when the panel appears in the
// editor.
struct RuleTablePanelAccess
{
    // Gives the rules the panel last took over, which may lag behind the part's live rules while
    // the panel is hidden or in the middle of a drag.
    static PartRules shownRules (const RuleTablePanel& p) { return p.cachedRules; }
    static int shownPart (const RuleTablePanel& p) { return p.cachedPartIndex; }
};

namespace ruletablepaneltest
{
using Table = RuleTablePanel::Table;
using orvo::test::flatRules;
using orvo::test::partAt;

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

/** Two Generative parts and a Drum part, the first selected, with a panel of the editor's size. */
class RuleTablePanelTest : public ::testing::Test
{
protected:
    RuleTablePanelTest()
    {
        // Tests address these parts by index: 0 and 1 are the Generative ones and 2 is the Drum
        // part, so a new part belongs at the end.
        orvo::test::installParts (harness, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Drum });
        // Drops whatever steps the setup may have recorded, so that a test can compare the whole
        // list of undo steps with what it did itself.
        harness->undoHistory.clear();
        panel.setBounds (0, 0, 360, 204);
        panel.setVisible (true);
        // Loads the selected part now; otherwise the first test action would depend on whether the
        // poll had already ticked.
        panel.refresh();
    }

    OrvoSamplerAudioProcessor& processor() { return *harness; }
    juce::StringArray undoSteps() { return processor().undoHistory.getUndoManager().getUndoDescriptions(); }

    /** The x in the middle of a column of the shown table. */
    int columnX (int column) const
    {
        const auto chart = panel.getChartBounds();
        const int n = panel.getShownTable() == Table::rhythm ? 9 : 12;
        // Counting in half columns keeps the arithmetic in integers. With 12 columns, column 1
        // lies at 3/24 of the width, an eighth of the way across; with the 9 of the rhythm table
        // it lies at 3/18.
        return chart.getX() + (2 * column + 1) * chart.getWidth() / (2 * n);
    }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods)
    {
        // A JUCE event carries both the present position and the one where the button went down.
        // The last field reports a drag as soon as the two differ, so a click at one point never
        // counts as moved.
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &panel, &panel, now, pressedAt.toFloat(), now, 1, at != pressedAt };
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods = leftButton)
    {
        // Must be set before the event is built, since event() reads it as the mouse-down
        // position; a point left over from an earlier press would make this one look like a drag.
        pressedAt = at;
        panel.mouseDown (event (at, mods));
    }
    void drag (juce::Point<int> at, juce::ModifierKeys mods = leftButton) { panel.mouseDrag (event (at, mods)); }
    // Lets go at the press point without modifiers, wherever the last drag went, so the tests
    // expect the release itself to draw nothing.
    void release() { panel.mouseUp (event (pressedAt, {})); }
    void click (juce::Point<int> at, juce::ModifierKeys mods = leftButton)
    {
        press (at, mods);
        release();
    }

    orvo::test::ProcessorHarness harness { false };
    ScriptedPrompts prompts;
    // Declared after the harness and the prompts because it is built from them: members are
    // created in this order and destroyed in reverse, so the panel goes first.
    RuleTablePanel panel { harness->templateEdits, harness->parameterMirror, harness->undoHistory, prompts };
    juce::Point<int> pressedAt;
};

TEST_F (RuleTablePanelTest, APressOnTheTopRowSetsOneHundredAsOneNamedStep)
{
    const auto stockScale = partAt (harness, 0).scaleRule;
    ASSERT_EQ (stockScale[1], 0) << "a minor second is outside the major scale";

    click ({ columnX (1), panel.getChartBounds().getY() });
    EXPECT_EQ (partAt (harness, 0).scaleRule[1], 100);
    EXPECT_FALSE (partAt (harness, 0).scaleRuleIsDefault);
    EXPECT_EQ (undoSteps(), juce::StringArray { "Scale Rule" });
    EXPECT_EQ (panel.getStatusText(), "Custom");

    // Undo has to bring back the flag as well as the twelve values, or the restored scale would no
    // longer count as the stock one.
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 0).scaleRule, stockScale);
    EXPECT_TRUE (partAt (harness, 0).scaleRuleIsDefault);
    ASSERT_TRUE (processor().undoHistory.redo());
    EXPECT_EQ (partAt (harness, 0).scaleRule[1], 100);
}

TEST_F (RuleTablePanelTest, WherePressesLandAndWhatTheySet)
{
    // Comes before columnX, which asks the panel for the table it shows to learn the number of
    // columns.
    panel.showTable (Table::nextNote);
    const auto chart = panel.getChartBounds();
    // Stops here if the layout left no usable chart; a height of zero would also make the division
    // below meaningless.
    ASSERT_GT (chart.getHeight(), 20);
    const int x = columnX (3);
    // The value is the share of the height below the pointer. A chart 21 rows high has its centre
    // at row 10, leaving 11 of 21 below, which rounds to 52; an even height gives exactly 50.
    const int middle = (int) std::lround (100.0 * (chart.getBottom() - chart.getCentreY()) / chart.getHeight());

    // Presses count in a margin of six rows above and below. getBottom() is already one past the
    // last row, so bottom + 5 is the sixth row outside, matching getY() - 6 at the top. Sideways
    // there is no margin.
    struct Case { const char* name; juce::Point<int> at; int expected; };
    const Case cases[] {
        { "top row", { x, chart.getY() }, 100 },
        { "first row below the chart", { x, chart.getBottom() }, 0 },
        { "six rows above", { x, chart.getY() - 6 }, 100 },
        { "five rows below", { x, chart.getBottom() + 5 }, 0 },
        { "middle", { x, chart.getCentreY() }, middle },
        { "seven rows above", { x, chart.getY() - 7 }, 50 },
        { "six rows below", { x, chart.getBottom() + 6 }, 50 },
        { "left of the chart", { chart.getX() - 1, chart.getCentreY() }, 50 },
        { "right of the chart", { chart.getRight(), chart.getCentreY() }, 50 },
    };
    for (const auto& c : cases)
    {
        // Every case starts from a flat table, and the history is cleared after the table is set
        // so that the click alone can add a step.
        processor().templateEdits.setPartRules (0, flatRules (50));
        processor().undoHistory.clear();
        click (c.at);
        EXPECT_EQ (partAt (harness, 0).nextNoteRule[3], c.expected) << c.name;
        // An expected 50 means the table stays as it was, either because the press missed or
        // because the middle works out at the value already there; both must leave the history
        // empty.
        EXPECT_EQ (undoSteps().size(), c.expected == 50 ? 0 : 1) << c.name;
        for (int other : { 2, 4 })
            EXPECT_EQ (partAt (harness, 0).nextNoteRule[(size_t) other], 50) << c.name;
    }
}

TEST_F (RuleTablePanelTest, AClickThatChangesNothingRecordsNothing)
{
    // The root of the stock scale is already 100, and a popup click on an empty column erases nothing.
    click ({ columnX (0), panel.getChartBounds().getY() });
    click ({ columnX (1), panel.getChartBounds().getCentreY() }, rightButton);
    EXPECT_TRUE (partAt (harness, 0).scaleRuleIsDefault);
    EXPECT_EQ (undoSteps().size(), 0);

    // On a Drum part the chart stays empty and takes nothing.
    processor().parameterMirror.selectGenerativePartAndLoad (2);
    const auto before = rulesOfPart (partAt (harness, 2));
    // The test calls neither refresh nor timerCallback after selecting the Drum part, so a click
    // that follows a selection at once must already be refused.
    click ({ columnX (1), panel.getChartBounds().getY() });
    EXPECT_EQ (rulesOfPart (partAt (harness, 2)).scale, before.scale);
    EXPECT_EQ (undoSteps().size(), 0);
}

TEST_F (RuleTablePanelTest, UndoAfterSelectingAnotherPartRestoresTheEditedPart)
{
    const auto firstBefore = rulesOfPart (partAt (harness, 0));
    // Column 4 is the major third, which the stock scale contains, so pressing at the bottom
    // really changes the table and gives undo something to restore.
    click ({ columnX (4), panel.getChartBounds().getBottom() });
    ASSERT_EQ (partAt (harness, 0).scaleRule[4], 0);

    processor().parameterMirror.selectGenerativePartAndLoad (1);
    const auto secondBefore = rulesOfPart (partAt (harness, 1));
    // The second part is selected by now. The step has to know which part it was made on; writing
    // to the selected part instead would show up in the comparison of the second part below.
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (rulesOfPart (partAt (harness, 0)).scale, firstBefore.scale);
    EXPECT_TRUE (partAt (harness, 0).scaleRuleIsDefault);
    EXPECT_EQ (rulesOfPart (partAt (harness, 1)).scale, secondBefore.scale);

    ASSERT_TRUE (processor().undoHistory.redo());
    EXPECT_EQ (partAt (harness, 0).scaleRule[4], 0);
    EXPECT_EQ (rulesOfPart (partAt (harness, 1)).scale, secondBefore.scale);
}

TEST_F (RuleTablePanelTest, ADragAcrossColumnsIsOneStepAndSetsOnlyTheColumnsUnderThePointer)
{
    processor().templateEdits.setPartRules (0, flatRules (50));
    panel.showTable (Table::rhythm);
    const auto chart = panel.getChartBounds();
    const int top = chart.getY();

    // Columns 2 and 3 are skipped by a fast move; beyond the right edge the last column is drawn,
    // and above the chart it keeps drawing 100.
    press ({ columnX (1), top });
    // A press this far above the chart would be refused, but a drag that began inside is held to
    // the nearest edge.
    drag ({ columnX (4), top - 40 });
    drag ({ chart.getRight() + 50, top });
    drag ({ chart.getX() - 50, chart.getBottom() + 30 });
    release();

    // The press sets column 1 to 100 and the drags set column 4 to 100, column 8 to 100 and column
    // 0 to 0. The skipped columns 2 and 3 and the untouched 5 to 7 keep their 50.
    EXPECT_EQ (partAt (harness, 0).rhythmRule, (std::array<int, 9> { 0, 100, 50, 50, 100, 50, 50, 50, 100 }));
    EXPECT_EQ (undoSteps(), juce::StringArray { "Rhythm Rule" });
    EXPECT_EQ (panel.getStatusText(), "Edited");

    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 0).rhythmRule, flatRules (50).rhythm);
}

TEST_F (RuleTablePanelTest, APanelThatGoesInTheMiddleOfADragStillRecordsItsStep)
{
    // The window may close while the mouse is still down: the bars already drawn stay, and undo
    // must still take them back.
    const auto stockScale = partAt (harness, 0).scaleRule;
    // A panel of its own, because this test has to destroy it halfway while the fixture's panel
    // lives until the test ends.
    auto going = std::make_unique<RuleTablePanel> (harness->templateEdits, harness->parameterMirror, harness->undoHistory, prompts);
    going->setBounds (0, 0, 360, 204);
    going->refresh();
    const auto chart = going->getChartBounds();
    const juce::Point<float> at ((float) columnX (1), (float) chart.getY());
    const auto now = juce::Time::getCurrentTime();
    going->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at, leftButton, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        going.get(), going.get(), now, at, now, 1, false });
    // The bar reaches the live part on the press itself, before any release, so there is already a
    // change that needs a step.
    ASSERT_EQ (partAt (harness, 0).scaleRule[1], 100);
    // No mouseUp comes first, which leaves the destructor as the last chance to record the open
    // gesture.
    going.reset();

    EXPECT_EQ (undoSteps(), juce::StringArray { "Scale Rule" });
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 0).scaleRule, stockScale);
}

TEST_F (RuleTablePanelTest, PopupClicksEraseUntilControlIsLetGo)
{
    processor().templateEdits.setPartRules (0, flatRules (50));
    panel.showTable (Table::harmony);
    const int y = panel.getChartBounds().getY();

    // The press is on the top row, where a plain left click would set 100; a popup click sets 0 at
    // any height.
    click ({ columnX (0), y }, rightButton);
    EXPECT_EQ (partAt (harness, 0).harmonyRule[0], 0);

    press ({ columnX (1), y }, ctrlLeftButton);
    drag ({ columnX (2), y }, ctrlLeftButton);
    // Same height and same gesture, but without control. The modifiers are looked at on each move
    // and not fixed by the press, so column 3 is drawn to 100 instead of erased.
    drag ({ columnX (3), y }, leftButton);
    release();
    EXPECT_EQ (partAt (harness, 0).harmonyRule, (std::array<int, 12> { 0, 0, 0, 100, 50, 50, 50, 50, 50, 50, 50, 50 }));
    // Two steps for four changed columns: one for the single click and one for the whole drag,
    // even though it both erased and drew.
    EXPECT_EQ (undoSteps(), (juce::StringArray { "Harmony Rule", "Harmony Rule" }));
}

TEST_F (RuleTablePanelTest, ResetsPutTheStockTablesBackAsNamedSteps)
{
    // The stock tables depend on the template's mode, so they are asked for with the live mode
    // instead of being written out here.
    const auto stock = RulePresets::defaultPartRules (processor().generativeEngine.getLiveTemplate().mode);

    // A scale that already follows the key has nothing to reset.
    panel.resetShownTable();
    EXPECT_EQ (undoSteps().size(), 0);

    click ({ columnX (1), panel.getChartBounds().getY() });
    ASSERT_EQ (panel.getStatusText(), "Custom");
    panel.resetShownTable();
    EXPECT_EQ (partAt (harness, 0).scaleRule, stock.scale);
    EXPECT_EQ (panel.getStatusText(), "Follows the key");
    EXPECT_EQ (undoSteps(), (juce::StringArray { "Reset Scale Rule", "Scale Rule" })) << "newest first";
    // Undoing the reset returns the drawn scale, not the stock one, so the minor second stands at
    // 100 again and the text changes back with it.
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 0).scaleRule[1], 100);
    EXPECT_EQ (panel.getStatusText(), "Custom");

    // The reset button names the table shown; it resets that table only.
    processor().templateEdits.setPartRules (0, flatRules (50));
    panel.showTable (Table::nextNote);
    EXPECT_EQ (panel.getButton (5).getButtonText(), "Reset Next Note");
    panel.resetShownTable();
    EXPECT_EQ (partAt (harness, 0).nextNoteRule, stock.nextNote);
    EXPECT_EQ (partAt (harness, 0).harmonyRule, flatRules (50).harmony);
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "Reset Next Note Rule");

    // The scale, harmony and rhythm tables still hold the flat 50 here, while next note was
    // already reset above; one step has to cover them together.
    panel.resetAllRules();
    const auto after = rulesOfPart (partAt (harness, 0));
    EXPECT_EQ (after.scale, stock.scale);
    EXPECT_EQ (after.harmony, stock.harmony);
    EXPECT_EQ (after.rhythm, stock.rhythm);
    EXPECT_TRUE (after.scaleIsDefault);
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "Reset All Rules");
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 0).harmonyRule, flatRules (50).harmony);
}

TEST_F (RuleTablePanelTest, DrawingTheStockScaleBackFollowsTheKeyAgain)
{
    const int top = panel.getChartBounds().getY();
    click ({ columnX (1), top });
    ASSERT_EQ (panel.getStatusText(), "Custom");
    // Takes the minor second from 100 back to 0, its stock value. The flag depends on what the
    // table holds and not on whether it was edited, so no reset is needed.
    click ({ columnX (1), panel.getChartBounds().getBottom() });
    EXPECT_TRUE (partAt (harness, 0).scaleRuleIsDefault);
    EXPECT_EQ (panel.getStatusText(), "Follows the key");
}

TEST_F (RuleTablePanelTest, ThePresetCaptionLastsAsLongAsTheTableHoldsThePreset)
{
    const auto& preset = RulePresets::rhythmPresets().front();
    panel.showTable (Table::rhythm);
    panel.applyRules (RulePresets::applyRhythmPreset (preset, rulesOfPart (partAt (harness, 0))));
    EXPECT_EQ (panel.getPresetCaption(), preset.name);

    // One row below the top gives slightly less than 100 on a chart of this size: with 150 rows,
    // 149 of 150 rounds to 99. A bar that the preset holds at 0 or 100 therefore changes too.
    click ({ columnX (0), panel.getChartBounds().getY() + 1 });
    EXPECT_TRUE (panel.getPresetCaption().isEmpty()) << panel.getPresetCaption();

    // A remembered voice names every table of its own part, and only while the table holds it.
    panel.rememberApplied ("Mine", rulesOfPart (partAt (harness, 0)), true);
    EXPECT_EQ (panel.getPresetCaption(), "Mine");
    panel.showTable (Table::harmony);
    EXPECT_EQ (panel.getPresetCaption(), "Mine");
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    // Asks just that the name is gone, leaving open which caption, if any, the second part's own
    // tables get.
    EXPECT_NE (panel.getPresetCaption(), "Mine");
}

TEST_F (RuleTablePanelTest, ThePollFollowsChangesMadeElsewhereWhileShownAndIdle)
{
    // The poll runs on its own (the panel lies in no window), and its tick runs here, so that a
    // busy machine that delays the timer cannot make the test look too early.
    ASSERT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), RuleTablePanel::pollIntervalMs);
    const auto changed = flatRules (30);
    processor().templateEdits.setPartRules (0, changed);
    panel.timerCallback();
    EXPECT_EQ (RuleTablePanelAccess::shownRules (panel).nextNote, changed.nextNote);

    // Hidden, or in the middle of a drag, the panel leaves what it showed alone.
    panel.setVisible (false);
    processor().templateEdits.setPartRules (0, flatRules (70));
    panel.timerCallback();
    // The part holds 70 by now, so finding the old 30 proves that the hidden panel did not read
    // it.
    EXPECT_EQ (RuleTablePanelAccess::shownRules (panel).nextNote, changed.nextNote);

    panel.setVisible (true);
    // Takes in the 70 that was set while the panel was hidden, so the press below starts from the
    // table the part really holds.
    panel.refresh();
    press ({ columnX (1), panel.getChartBounds().getY() });
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    panel.timerCallback();
    // The tick must not switch parts under an open gesture, or the remaining drag would have a
    // different table beneath it.
    EXPECT_EQ (RuleTablePanelAccess::shownPart (panel), 0);

    // The drag ends with the selection change: its step belongs to the part it was drawn on, and
    // the rest of the gesture draws nothing on the part selected now.
    const auto secondBefore = rulesOfPart (partAt (harness, 1));
    drag ({ columnX (2), panel.getChartBounds().getY() });
    release();
    EXPECT_EQ (rulesOfPart (partAt (harness, 1)).scale, secondBefore.scale);
    panel.timerCallback();
    EXPECT_EQ (RuleTablePanelAccess::shownPart (panel), 1);
    ASSERT_TRUE (processor().undoHistory.undo());
    // Back to 70, the value just before the press, and not to the 30 the panel showed earlier:
    // undo restores the part's rules from the start of the gesture.
    EXPECT_EQ (partAt (harness, 0).scaleRule[1], 70);
    EXPECT_EQ (rulesOfPart (partAt (harness, 1)).scale, secondBefore.scale);
}

TEST_F (RuleTablePanelTest, PaintsBarsForAGenerativePartAndNothingForOthers)
{
    const auto chart = panel.getChartBounds();
    // Two rows below the top edge is inside a bar of 100 but far above a bar of 0, so the same
    // height tells a full column from an empty one.
    const juce::Point<int> rootTop { columnX (0), chart.getY() + 2 };
    const juce::Point<int> emptySlot { columnX (1), chart.getY() + 2 };

    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds(), false);
    const auto bar = shot.getPixelAt (rootTop.x, rootTop.y);
    const auto slot = shot.getPixelAt (emptySlot.x, emptySlot.y);
    // Adds up the differences of the three channels, from 0 for the same colour to 765 for black
    // against white. The gap between the limits 60 and 150 leaves room for shading and smoothing.
    const auto distanceToAccent = [accent = panel.getAccentColour()] (juce::Colour c)
    {
        return std::abs (c.getRed() - accent.getRed()) + std::abs (c.getGreen() - accent.getGreen())
               + std::abs (c.getBlue() - accent.getBlue());
    };
    EXPECT_GT (bar.getAlpha(), 0);
    EXPECT_LT (distanceToAccent (bar), 60) << "the root's full bar";
    EXPECT_GT (distanceToAccent (slot), 150) << "the empty slot of the minor second";

    processor().parameterMirror.selectGenerativePartAndLoad (2);
    const auto drumShot = panel.createComponentSnapshot (panel.getLocalBounds(), false);
    // Full transparency means that not even the background of an empty slot was painted, which a
    // colour comparison alone would not show.
    EXPECT_EQ (drumShot.getPixelAt (rootTop.x, rootTop.y).getAlpha(), 0);
    EXPECT_EQ (drumShot.getPixelAt (emptySlot.x, emptySlot.y).getAlpha(), 0);
}

//==============================================================================
class RuleTablePanelInEditorTest : public EditorTest
{
};

TEST_F (RuleTablePanelInEditorTest, ShowsOnTheRulesSectionOfAGenerativePartOnly)
{
    orvo::test::installParts (harness, { GenerativePart::Generative, GenerativePart::Drum });
    editor->refreshStructure();
    auto& panel = EditorAccess::ruleTablePanel (*editor);
    EXPECT_FALSE (panel.isVisible());

    // Calling the handler directly takes effect at once, whereas triggerClick would wait for the
    // message loop.
    EditorAccess::generativeSubTab (*editor, 4).onClick();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (865, 496, 360, 258));
    EXPECT_EQ (panel.getAccentColour(), processor().partColours.colourForPart (0));

    EditorAccess::generativeSubTab (*editor, 0).onClick();
    EXPECT_FALSE (panel.isVisible());

    // A Drum part shows its own page, even with the Rules section chosen.
    EditorAccess::generativeSubTab (*editor, 4).onClick();
    // The Rules section stays chosen while the part changes, so the panel has to be hidden because
    // of the part's kind and not because of the section.
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    editor->refreshStructure();
    EXPECT_FALSE (panel.isVisible());
}
} // namespace ruletablepaneltest
