// The States window: saving, recalling and deleting named states, the rows and their marks, and
// the poll that follows states changed elsewhere.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/templates/StatesDialogContent.h"
#include "ui/TextProbe.h"

using namespace orvo::test;

struct StatesDialogAccess
{
    static juce::String status (const StatesDialogContent& c)       { return c.statusLabel.getText(); }
    static juce::TextEditor& nameField (StatesDialogContent& c)     { return c.nameField; }
    static juce::TextEditor& fadeField (StatesDialogContent& c)     { return c.fadeField; }
    static juce::ListBox& list (StatesDialogContent& c)             { return c.listBox; }
    static juce::ListBoxModel& model (StatesDialogContent& c)       { return c; }
    /** The poll's interval while it runs, 0 when it does not. */
    static int pollIntervalMs (const StatesDialogContent& c)        { return c.isTimerRunning() ? c.getTimerInterval() : 0; }
    /** One tick of the poll, run by the test so that a busy machine that delays the timer cannot
        make the test look too early. */
    static void poll (StatesDialogContent& c)                       { c.timerCallback(); }
    static juce::StringArray rowNames (const StatesDialogContent& c)
    {
        juce::StringArray names;
        for (const auto& state : c.rows)
            names.add (state.name);
        return names;
    }
};

namespace states_dialog_test
{
using Access = StatesDialogAccess;
using TemplateState = GenerativeTemplate::TemplateState;

/** Two parts, the second at -20 dB, with a States window content of its own size. */
class StatesDialogTest : public EditorTest
{
protected:
    StatesDialogTest()
    {
        installParts (harness, { GenerativePart::Generative, GenerativePart::Generative });
        processor().namedStates.setPartVolumeDb (1, -20.0f);
        content = std::make_unique<StatesDialogContent> (processor().templateEdits, processor().namedStates);
    }

    void save (const juce::String& typed)
    {
        Access::nameField (*content).setText (typed, false);
        content->saveCurrent();
    }

    void select (int row) { Access::list (*content).selectRow (row); }

    int selectedRow() { return Access::list (*content).getSelectedRow(); }

    juce::String status() { return Access::status (*content); }

    std::vector<TemplateState>& states() { return processor().generativeEngine.getLiveTemplate().states; }

    std::unique_ptr<StatesDialogContent> content;
};

TEST_F (StatesDialogTest, SavesUnderTheTrimmedNameReplacingAStateThatDiffersOnlyInCase)
{
    save ("Calm");
    save ("Danger");
    EXPECT_EQ (status(), "Saved \"Danger\". Save the template to keep it.");
    EXPECT_EQ (Access::nameField (*content).getText(), "");
    EXPECT_EQ (Access::rowNames (*content), juce::StringArray ({ "Calm", "Danger" }));
    EXPECT_EQ (selectedRow(), 1);
    // The saved state is the current one at once: the mark is on its row.
    EXPECT_EQ (content->makeSignature(), "Calm|Danger|Danger");

    // Surrounding spaces and another case: the processor replaces "Calm", which keeps its name;
    // the status shows the name as typed, trimmed.
    save ("  calm ");
    EXPECT_EQ (status(), "Saved \"calm\". Save the template to keep it.");
    EXPECT_EQ (Access::rowNames (*content), juce::StringArray ({ "Calm", "Danger" }));
    EXPECT_EQ (selectedRow(), 0);
    EXPECT_EQ (content->makeSignature(), "Calm|Danger|Calm");

    // Refusals keep the typed text and the rows.
    save ("   ");
    EXPECT_EQ (status(), "A state needs a name.");
    EXPECT_EQ (Access::nameField (*content).getText(), "   ");

    for (int i = 2; i < GenerativeTemplate::maxStates; ++i)
        save ("State " + juce::String (i));
    ASSERT_EQ (states().size(), (size_t) GenerativeTemplate::maxStates);
    save ("One Too Many");
    EXPECT_EQ (status(), "A template can have 16 states. Delete one first.");
    EXPECT_EQ (Access::rowNames (*content).size(), GenerativeTemplate::maxStates);
}

TEST_F (StatesDialogTest, RecallsTheSelectedStateWithTheFadeTypedBesideIt)
{
    save ("Quiet");
    processor().namedStates.setPartVolumeDb (1, 0.0f);

    content->recallSelected();
    EXPECT_EQ (status(), "Playing \"Quiet\".");

    struct Case
    {
        const char* typed;
        double glideMs; // 0: no glide, the levels change at once
    };
    const Case cases[] = { { "2.5", 2500.0 }, { "800", 600000.0 }, { "", 0.0 }, { "1.5.3", 1500.0 } };

    for (const auto& c : cases)
    {
        processor().namedStates.stopRamps();
        processor().namedStates.setPartVolumeDb (1, 0.0f);
        Access::fadeField (*content).setText (c.typed, false);
        content->recallSelected();

        const auto& ramps = processor().namedStates.getRamps();
        if (c.glideMs == 0.0)
        {
            EXPECT_TRUE (ramps.empty()) << c.typed;
            EXPECT_EQ (processor().generativeEngine.getLiveTemplate().parts[1].gainDb, -20.0f) << c.typed;
        }
        else
        {
            ASSERT_EQ (ramps.size(), 1u) << c.typed;
            EXPECT_EQ (ramps.front().durationMs, c.glideMs) << c.typed;
        }
    }
    processor().namedStates.stopRamps();

    // A double-click selects the row and recalls it.
    save ("Loud");
    Access::list (*content).deselectAllRows();
    Access::fadeField (*content).setText ("0", false);
    SyntheticMouse mouse (Access::list (*content));
    Access::model (*content).listBoxItemDoubleClicked (0, mouse.event ({ 5.0f, 5.0f }, {}, false, 2));
    EXPECT_EQ (selectedRow(), 0);
    EXPECT_EQ (status(), "Playing \"Quiet\".");

    Access::list (*content).deselectAllRows();
    content->recallSelected();
    EXPECT_EQ (status(), "Pick a state first.");

    // A row that outlived its state: the processor's reason.
    select (1);
    processor().namedStates.deleteTemplateState ("Loud");
    content->recallSelected();
    EXPECT_EQ (status(), "\"Loud\": no state named \"Loud\" in this template");
}

TEST_F (StatesDialogTest, DeletesTheSelectedStateOrSaysThatItIsGoneAlready)
{
    save ("Calm");
    save ("Danger");
    save ("Chase");

    // Nothing selected: nothing happens, not even a status.
    Access::list (*content).deselectAllRows();
    content->deleteSelected();
    EXPECT_EQ (status(), "Saved \"Chase\". Save the template to keep it.");
    EXPECT_EQ (states().size(), 3u);

    // Deleting the current state takes the mark off every row.
    select (2);
    content->deleteSelected();
    EXPECT_EQ (status(), "Deleted \"Chase\".");
    EXPECT_EQ (Access::rowNames (*content), juce::StringArray ({ "Calm", "Danger" }));
    EXPECT_EQ (processor().namedStates.getCurrentTemplateStateName(), "");
    EXPECT_EQ (content->makeSignature(), "Calm|Danger|");

    // "Danger" goes elsewhere before the poll renews the rows: deleting its row erases nothing,
    // says that there is no such state, and shows the rows as they are.
    select (1);
    ASSERT_TRUE (processor().namedStates.deleteTemplateState ("DANGER"));
    content->deleteSelected();
    EXPECT_EQ (status(), "There is no state named \"Danger\" any more.");
    ASSERT_EQ (states().size(), 1u);
    EXPECT_EQ (states().front().name, "Calm");
    EXPECT_EQ (Access::rowNames (*content), juce::StringArray ({ "Calm" }));
}

TEST_F (StatesDialogTest, FollowsStatesSavedAndRecalledElsewhereWithinAQuarterSecond)
{
    // The poll looks every quarter second at most; what one look finds is shown.
    const int interval = Access::pollIntervalMs (*content);
    EXPECT_GT (interval, 0);
    EXPECT_LE (interval, 250);

    juce::String error;
    ASSERT_TRUE (processor().namedStates.captureTemplateState ("Calm", error));
    ASSERT_TRUE (processor().namedStates.captureTemplateState ("Danger", error));
    Access::poll (*content);
    ASSERT_EQ (Access::rowNames (*content).size(), 2);

    // Over OSC a recall changes only the current state; the rows keep their selection.
    select (0);
    EXPECT_TRUE (processor().namedStates.recallTemplateState ("calm", 0.0).isEmpty());
    Access::poll (*content);
    EXPECT_EQ (content->makeSignature(), "Calm|Danger|Calm");
    EXPECT_EQ (selectedRow(), 0);
}

TEST (StatesDialogContent, RowDetailsNameKeyModeTempoMutesAndTheRestart)
{
    TemplateState state;
    state.key = 14;
    state.mode = GenerativeTemplate::Minor;
    state.tempoBpm = 99.6f;
    state.parts.resize (3);
    state.parts[1].muted = true;
    EXPECT_EQ (StatesDialogContent::detailsText (state), "B Minor   100 BPM   1 of 3 parts muted");

    state.key = 1;
    state.restartAtMeasure = 5;
    EXPECT_EQ (StatesDialogContent::detailsText (state), "C# Minor   100 BPM   1 of 3 parts muted   restarts at m.5");
}

TEST_F (StatesDialogTest, RowsGrowUntilTheLongestNameAndDetailsReadWhole)
{
    // Short rows stay one line tall with their details whole beside the name.
    save ("Calm");
    EXPECT_EQ (Access::list (*content).getRowHeight(), 28);
    const auto calm = states()[0];
    EXPECT_EQ (textprobe::faultOf (textprobe::glyphsOf (*content), StatesDialogContent::detailsText (calm)), juce::String());

    // The longest name a state can have, beside the longest details.
    TemplateState longest;
    longest.name = "The Last Stand On The Bridge Of The Moor";
    longest.key = 8;
    longest.mode = GenerativeTemplate::WholeHalfDiminished;
    longest.tempoBpm = 300.0f;
    longest.parts.resize (15, { true, 0.0f, {} });
    longest.restartAtMeasure = 999;
    processor().templateEdits.editLiveTemplate ([&] (GenerativeTemplate& t) { t.states.push_back (longest); });
    Access::poll (*content);
    ASSERT_EQ (Access::rowNames (*content).size(), 2);

    EXPECT_GT (Access::list (*content).getRowHeight(), 28);
    const auto glyphs = textprobe::glyphsOf (*content);
    for (const auto& text : { longest.name, StatesDialogContent::detailsText (longest), StatesDialogContent::detailsText (calm) })
        EXPECT_EQ (textprobe::faultOf (glyphs, text), juce::String()) << text;
}

TEST_F (StatesDialogTest, OneWindowThatKeepsWhatWasTypedWhenAskedForAgain)
{
    auto& window = editor->toolWindows().window (ToolWindowTracker::Kind::states);
    editor->headerMenus().showStatesWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "States");
    auto* shown = dynamic_cast<StatesDialogContent*> (window->getContentComponent());
    ASSERT_NE (shown, nullptr);

    Access::nameField (*shown).setText ("Half typed", false);
    editor->headerMenus().showStatesWindow();
    EXPECT_EQ (window->getContentComponent(), shown);
    EXPECT_EQ (Access::nameField (*shown).getText(), "Half typed");

    window->closeButtonPressed();
    runMessageLoopFor (50);
    EXPECT_EQ (window, nullptr);
}
TEST_F (StatesDialogTest, EscapeClosesTheWindowFromTheNameField)
{
    auto& window = editor->toolWindows().window (ToolWindowTracker::Kind::states);
    editor->headerMenus().showStatesWindow();
    ASSERT_NE (window, nullptr);
    auto* shown = dynamic_cast<StatesDialogContent*> (window->getContentComponent());
    ASSERT_NE (shown, nullptr);

    auto& field = Access::nameField (*shown);
    field.setText ("Half typed", false);
    field.grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&field] { return field.hasKeyboardFocus (false); }, 2000));

    ASSERT_NE (window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessageLoopFor (50);
    EXPECT_EQ (window, nullptr) << "closed and gone, so the next States... builds a new window";
}
} // namespace states_dialog_test
