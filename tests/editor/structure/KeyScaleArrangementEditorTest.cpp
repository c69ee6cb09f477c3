// The key/scale plan's editor: the starting change it writes without an undo step, one undo step
// per real edit, what a row edit keeps of the values its widgets cannot show, and the outer duration
// it shows.
#include "editor/EditorFixture.h"
#include "editor/structure/KeyScaleArrangementEditor.h"
#include "model/ModelNames.h"

#include <algorithm>
#include <functional>
#include <tuple>

// Gives the tests the panel's own widgets by reference, so they can operate them as a user would
// and read what is shown.
struct KeyScaleArrangementEditorAccess
{
    using Panel = KeyScaleArrangementEditor;
    // Runs one refresh at once, so an open panel takes in a plan changed from outside without the
    // test waiting for the timer.
    static void tick (Panel& p)                              { p.timerCallback(); }
    static size_t rowCount (const Panel& p)                  { return p.rows.size(); }
    // The index is not checked: the row must exist, so tests compare rowCount first where the
    // number of rows is in question.
    static Panel::ChangeRow& row (Panel& p, size_t i)        { return *p.rows[i]; }
    static Panel::CommitField& durationField (Panel& p)      { return p.durationField; }
    static juce::TextButton& repeatSwitch (Panel& p)         { return p.repeatSwitch; }
    static juce::TextButton& scheduleSwitch (Panel& p)       { return p.scheduleSwitch; }
    static juce::TextButton& clearAllButton (Panel& p)       { return p.clearAllButton; }
    static juce::Label& footer (Panel& p)                    { return p.footer; }
    static juce::ComboBox& loopBackBox (Panel& p)            { return p.loopBackBox; }
    static juce::ComboBox& loopEndsBox (Panel& p)            { return p.loopEndsBox; }
    static juce::ComboBox& firstEndingBox (Panel& p)         { return p.firstEndingBox; }
};

namespace key_scale_arrangement_editor_test
{
using Access = KeyScaleArrangementEditorAccess;
using Change = GenerativeTemplate::KeyScaleChange;

class KeyScaleArrangementEditorTest : public EditorTest
{
protected:
    // Returns a copy, so a plan kept from before an edit stays as it was and can be compared with
    // the later one.
    GenerativeTemplate::KeyScalePlan livePlan() { return processor().templateEdits.copyLiveTemplate().keyScalePlan; }

    // Replaces the whole plan, leaving the fields not given at their defaults, then empties the
    // history so that a step found later belongs to the edit under test. A panel already open
    // shows the new plan only after a tick.
    void setPlan (std::vector<Change> changes)
    {
        GenerativeTemplate::KeyScalePlan plan;
        plan.keyScaleChanges = std::move (changes);
        processor().templateEdits.setKeyScaleChanges (plan);
        processor().undoHistory.clear();
    }

    /** Lets the refresh the panel posted after a write arrive. */
    static void settle() { orvo::test::runMessageLoopFor (30); }

    juce::UndoManager& undo() { return processor().undoHistory.getUndoManager(); }

    /** A panel on the fixture's processor, as the editor opens it. */
    KeyScaleArrangementEditor newPanel()
    {
        // The braced return builds the panel directly in the caller's variable, without a copy or
        // a move.
        auto& p = processor();
        return { p.templateEdits, p.namedStates, p.undoHistory, p.generativeEngine };
    }

    /** A change's fields side by side, for comparing and printing. */
    static auto fields (const Change& c)
    {
        // The mode becomes a number and the section its name, so that a failed comparison prints
        // something readable.
        return std::make_tuple (c.measure, c.beat, c.root, (int) c.mode, juce::String (songSectionNames[c.section]), c.sectionNumber);
    }

    // Beat and section keep the defaults of a new change; a test that cares about them sets them
    // itself.
    static Change at (int measure, int root = 0, GenerativeTemplate::Mode mode = GenerativeTemplate::Major)
    {
        Change c;
        c.measure = measure;
        c.root = root;
        c.mode = mode;
        return c;
    }
};

TEST_F (KeyScaleArrangementEditorTest, APlanLessTemplateGetsItsStartingChangeWithoutAnUndoStep)
{
    // Key 2 and Dorian differ from what a test change gets by default, so the checks below show
    // that the starting change takes its key and scale from the template.
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        t.key = 2;
        t.mode = GenerativeTemplate::Dorian;
    });
    setPlan ({});

    // Opening the panel is itself what writes the missing change; no widget is touched.
    auto panel = newPanel();
    settle();

    const auto plan = livePlan();
    ASSERT_EQ (plan.keyScaleChanges.size(), 1u);
    EXPECT_EQ (plan.keyScaleChanges[0].measure, 1);
    EXPECT_EQ (plan.keyScaleChanges[0].beat, 1.0);
    EXPECT_EQ (plan.keyScaleChanges[0].root, 2);
    EXPECT_EQ (plan.keyScaleChanges[0].mode, GenerativeTemplate::Dorian);
    // The write must not be undoable, or merely opening the panel would give the user a step they
    // never made.
    EXPECT_FALSE (undo().canUndo());

    EXPECT_EQ (Access::rowCount (panel), 1u);
    // A repeat needs at least two changes. With one, the switch is disabled, says why, and its
    // boxes are hidden.
    EXPECT_EQ (Access::repeatSwitch (panel).getButtonText(), "Repeat a section: OFF (needs 2+ changes)");
    EXPECT_FALSE (Access::repeatSwitch (panel).isEnabled());
    EXPECT_FALSE (Access::loopBackBox (panel).isVisible());
    EXPECT_TRUE (Access::footer (panel).getText().contains ("can't be moved or removed"));

    // A plan that starts later gets the starting change in front of it.
    setPlan ({ at (2, 7) });
    // The panel is already open, so the check for a missing start has to happen on a refresh too,
    // not just when it is built.
    Access::tick (panel);
    settle();
    ASSERT_EQ (livePlan().keyScaleChanges.size(), 2u);
    EXPECT_EQ (livePlan().keyScaleChanges[0].measure, 1);
    // The plan's own change has moved to second place with its root 7 intact: the start was
    // inserted, not written over it.
    EXPECT_EQ (livePlan().keyScaleChanges[1].root, 7);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (KeyScaleArrangementEditorTest, TheLoopEndBoxesEachMarkTheirChangeOrNone)
{
    // Three changes at separate measures, since the boxes store the measure of the chosen change
    // and not its position in the list.
    setPlan ({ at (1), at (3), at (5) });
    auto panel = newPanel();
    settle();

    // Item 1 is the box's "not set"; items 2, 3, 4 are the changes in order.
    const auto choose = [&] (juce::ComboBox& box, int id)
    {
        // The synchronous notification runs the box's handler inside this call; settle then lets
        // the posted refresh finish before the plan is read.
        box.setSelectedId (id, juce::sendNotificationSync);
        settle();
        const auto plan = livePlan();
        return std::pair { plan.keyScaleLoopBodyEndMeasure, plan.keyScaleLoopFirstPassEndMeasure };
    };

    // Item 3 is the second change, at measure 3, and 0 means that no ending is set. The next line
    // picks item 4, the change at measure 5, and must keep the 3.
    EXPECT_EQ (choose (Access::loopEndsBox (panel), 3), std::pair (3, 0));
    EXPECT_EQ (choose (Access::firstEndingBox (panel), 4), std::pair (3, 5));
    // Unsetting one box must leave the other's measure alone, so 5 stays until its own box is set
    // back.
    EXPECT_EQ (choose (Access::loopEndsBox (panel), 1), std::pair (0, 5));
    EXPECT_EQ (choose (Access::firstEndingBox (panel), 1), std::pair (0, 0));
}

TEST_F (KeyScaleArrangementEditorTest, EachRealEditIsOneStepAndUndoRestoresThePlan)
{
    setPlan ({ at (1), at (5, 9, GenerativeTemplate::Minor) });
    auto panel = newPanel();
    settle();
    ASSERT_EQ (Access::rowCount (panel), 2u);

    // "+" on the last row adds a change a measure later in the same key.
    Access::row (panel, 1).insertButton.triggerClick();
    // triggerClick only posts the click, so the message loop must run before the new change can be
    // found in the plan.
    settle();
    auto plan = livePlan();
    ASSERT_EQ (plan.keyScaleChanges.size(), 3u);
    // The row added after measure 5 lands on 6 and copies root 9 from the row whose button was
    // clicked.
    EXPECT_EQ (plan.keyScaleChanges[2].measure, 6);
    EXPECT_EQ (plan.keyScaleChanges[2].root, 9);
    EXPECT_EQ (undo().getUndoDescription(), "Key/Scale Arrangement");
    EXPECT_EQ (Access::rowCount (panel), 3u);

    // Choosing the key a row already shows writes the plan again but is no step.
    undo().clearUndoHistory();
    // The box's ids are the root plus one, so id 10 is root 9, the one this row already has.
    Access::row (panel, 1).keyBox.setSelectedId (10, juce::sendNotificationSync);
    EXPECT_FALSE (undo().canUndo());

    // A typed measure reads like a number from its start; below 2 it becomes 1.
    const std::pair<const char*, int> typedMeasures[] { { "12.9", 12 }, { "abc", 1 }, { "-3", 1 }, { "", 1 } };
    for (auto [typed, measure] : typedMeasures)
    {
        // Each typed text starts from the same two changes, so the result of one round cannot
        // carry over into the next.
        setPlan ({ at (1), at (5) });
        Access::tick (panel);
        auto& field = Access::row (panel, 1).measureField;
        field.setText (typed, true);
        settle(); // the field hears of its own change by a message
        // The field must have noticed the typing before Return is handled; without the wait above,
        // the text would not yet count as edited.
        ASSERT_TRUE (field.edited);
        // Calls the handler directly in place of a key press, so the field needs no keyboard
        // focus.
        field.onReturnKey();
        settle();
        std::vector<int> measures;
        for (const auto& change : livePlan().keyScaleChanges)
            measures.push_back (change.measure);
        // The plan stays sorted by measure. Typing "12.9" gives 1 and 12; typing "abc" gives 1 and
        // 1, so two changes may share a measure and neither is dropped.
        EXPECT_EQ (measures, (std::vector<int> { juce::jmin (1, measure), juce::jmax (1, measure) })) << "typed \"" << typed << "\"";
    }

    undo().clearUndoHistory();
    // The whole plan is kept, not just the switch, because undo has to restore every field of it.
    const auto beforeToggle = livePlan();
    Access::scheduleSwitch (panel).triggerClick();
    orvo::test::runMessageLoopFor (30);
    EXPECT_TRUE (livePlan().keyScaleScheduleEnabled);
    EXPECT_EQ (undo().getUndoDescription(), "Key/Scale Arrangement");

    processor().undoHistory.undo();
    EXPECT_TRUE (livePlan() == beforeToggle) << "undo puts back the whole plan";
    EXPECT_FALSE (undo().canUndo()) << "the switch was one step";
    // The undo changed the plan behind the panel's back, so the switch shows its old state again
    // only after a refresh.
    Access::tick (panel);
    EXPECT_EQ (Access::scheduleSwitch (panel).getButtonText(), "Off") << "an open panel follows the undo";
}

TEST_F (KeyScaleArrangementEditorTest, EditingARowKeepsWhatItsOtherWidgetsCannotShow)
{
    // Sections a file may hold that the section box does not list: it shows "-" for each.
    const std::pair<GenerativeTemplate::SongSection, int> unlisted[] {
        { GenerativeTemplate::Bridge, 0 }, { GenerativeTemplate::Verse, 10 }, { GenerativeTemplate::Intro, 2 },
    };

    // One edit of the second row through one widget, and what it is meant to change.
    struct Edit
    {
        const char* name;
        // Works the widget of the row on screen, while the function below makes the same change to
        // a plain copy of the stored data. The two must end up equal.
        std::function<void (Access::Panel::ChangeRow&)> apply;
        std::function<void (Change&)> expected;
    };
    // Ids are not the stored values: key item 5 stands for root 4, and scale item 3 for Dorian.
    const Edit edits[] {
        { "key", [] (auto& row) { row.keyBox.setSelectedId (5, juce::sendNotificationSync); }, [] (Change& c) { c.root = 4; } },
        { "scale", [] (auto& row) { row.scaleBox.setSelectedId (3, juce::sendNotificationSync); },
          [] (Change& c) { c.mode = GenerativeTemplate::Dorian; } },
        { "beat", [] (auto& row) { row.beatBox.setSelectedId (2, juce::sendNotificationSync); }, [] (Change& c) { c.beat = 2.0; } },
        { "measure",
          [] (auto& row)
          {
              row.measureField.setText ("7", true);
              settle(); // the field hears of its own change by a message
              row.measureField.onReturnKey();
          },
          [] (Change& c) { c.measure = 7; } },
        { "section", [] (auto& row) { row.sectionBox.setSelectedId (23, juce::sendNotificationSync); }, // Bridge 3
          [] (Change& c)
          {
              c.section = GenerativeTemplate::Bridge;
              c.sectionNumber = 3;
          } },
    };

    // One panel serves all the combinations, so the test also covers a panel whose rows are loaded
    // again and again.
    auto panel = newPanel();
    for (auto [section, number] : unlisted)
    {
        // A beat between two choices is a value the beat box cannot show either.
        auto first = at (1);
        auto second = at (5, 9, GenerativeTemplate::Minor);
        second.beat = 2.5;
        // Both rows get the unlisted section, so a loss in the row that was not edited would show
        // as well.
        for (auto* change : { &first, &second })
        {
            change->section = section;
            change->sectionNumber = number;
        }

        for (const auto& edit : edits)
        {
            SCOPED_TRACE (juce::String (songSectionNames[section]) + " " + juce::String (number) + ", edited " + edit.name);
            setPlan ({ first, second });
            // Loads the plan just set into the rows. Without it the edit would act on the values
            // left from the round before.
            Access::tick (panel);
            ASSERT_EQ (Access::rowCount (panel), 2u);
            // Makes sure that the case is a real one: the box shows "-" although the stored change
            // has a section.
            ASSERT_EQ (Access::row (panel, 1).sectionBox.getText(), "-");

            edit.apply (Access::row (panel, 1));
            settle();

            // Starts from the stored change and alters just the edited field. After the key edit,
            // for instance, root is 4 while Minor, beat 2.5 and the unlisted section must all
            // remain.
            auto expected = second;
            edit.expected (expected);
            const auto plan = livePlan();
            ASSERT_EQ (plan.keyScaleChanges.size(), 2u);
            EXPECT_EQ (fields (plan.keyScaleChanges[0]), fields (first)) << "the row not edited stays as stored";
            EXPECT_EQ (fields (plan.keyScaleChanges[1]), fields (expected));
            EXPECT_EQ (undo().getUndoDescription(), "Key/Scale Arrangement");
        }
    }
}

// Choosing in the section box can only give listed sections, so the templates that come with the
// program should not contain others. This test reads their built files and needs no editor.
TEST (KeyScaleArrangementEditorStarterContent, EveryStarterSectionIsOneTheSectionBoxLists)
{
    const auto& entries = KeyScaleArrangementEditor::sectionEntries();
    const auto templates = orvo::test::builtResourcesFolder().getChildFile ("StarterContent/Templates")
                               .findChildFiles (juce::File::findFiles, true, "*.otp");
    // Guards against a wrong or empty folder, with which the loops below would check nothing and
    // pass.
    ASSERT_GE (templates.size(), 5);

    for (const auto& file : templates)
    {
        juce::String error;
        const auto loaded = GenerativeTemplate::loadFromJson (file, error);
        // Stops at the first file that does not load, because the plan is read through the result
        // right after.
        ASSERT_TRUE (loaded.has_value()) << file.getFullPathName() << ": " << error;

        // A template's states hold plans of their own besides the main one. The pointers refer
        // into the loaded template and are used only within this round.
        std::vector<const GenerativeTemplate::KeyScalePlan*> plans { &loaded->keyScalePlan };
        for (const auto& state : loaded->states)
            plans.push_back (&state.keyScalePlan);

        for (const auto* plan : plans)
            for (const auto& change : plan->keyScaleChanges)
                EXPECT_TRUE (std::find (entries.begin(), entries.end(), std::make_pair (change.section, change.sectionNumber)) != entries.end())
                    << loaded->name << ", measure " << change.measure << ": " << songSectionNames[change.section] << " "
                    << change.sectionNumber;
    }
}

TEST_F (KeyScaleArrangementEditorTest, ClearAllIsOneStepAndLeavesTheStartingChange)
{
    // The first change has a root of its own, 4, so the clear replaces more than just the two
    // later ones.
    setPlan ({ at (1, 4), at (3), at (9) });
    auto panel = newPanel();
    settle();

    Access::clearAllButton (panel).triggerClick();
    // The wait covers both the posted click and the refresh after it, which puts the starting
    // change into the emptied plan.
    orvo::test::runMessageLoopFor (60);
    ASSERT_EQ (livePlan().keyScaleChanges.size(), 1u);
    EXPECT_EQ (livePlan().keyScaleChanges[0].root, processor().templateEdits.copyLiveTemplate().key);

    // A single undo has to pass over the starting change too and bring back all three. Had that
    // been a step, this undo would have removed only it.
    processor().undoHistory.undo();
    EXPECT_EQ (livePlan().keyScaleChanges.size(), 3u);
    EXPECT_FALSE (undo().canUndo()) << "the starting change written after the clear was no step of its own";
}

TEST_F (KeyScaleArrangementEditorTest, TheOuterDurationShowsTheAutomaticOrTheTypedValue)
{
    struct Case
    {
        std::vector<Change> changes;
        // 0 stands for the automatic duration; any other value here is one that was typed.
        double outer;
        juce::String shown;
        bool typed;
    };
    // Changes at 1, 5 and 9 stand four measures apart, which gives the automatic 4. A single
    // change has no distance to measure and gives 1.
    const Case cases[] {
        { { at (1), at (5), at (9) }, 0.0, "4", false },
        { { at (1) }, 0.0, "1", false },
        { { at (1), at (5) }, 2.5, "2.5", true },
    };
    for (const auto& c : cases)
    {
        GenerativeTemplate::KeyScalePlan plan;
        plan.keyScaleChanges = c.changes;
        // The plan is set to loop at its end, and the duration field must be visible then.
        plan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleLoop;
        plan.keyScaleOuterDurationMeasures = c.outer;
        // Written before the panel is built, so the field's text comes from the construction and
        // no tick is needed.
        processor().templateEdits.setKeyScaleChanges (plan);

        auto panel = newPanel();
        auto& field = Access::durationField (panel);
        EXPECT_TRUE (field.isVisible());
        EXPECT_EQ (field.getText(), c.shown);
        // Filling in the shown value must not count as typing, or an automatic duration could be
        // taken for one the user entered.
        EXPECT_EQ (field.edited, false);
    }

    // The text has no trailing zeros and no point after a whole number: 4.0 reads "4" while 1.25
    // keeps both decimals.
    const std::pair<double, const char*> texts[] { { 4.0, "4" }, { 2.5, "2.5" }, { 1.25, "1.25" }, { 2.50, "2.5" } };
    for (auto [value, text] : texts)
        EXPECT_EQ (KeyScaleArrangementEditor::durationText (value), text);
}

TEST (KeyScaleArrangementEditorLabels, EntriesAndSections)
{
    Change c;
    c.measure = 5;
    c.beat = 1.0;
    // Roots count semitones up from C, so 9 is A.
    c.root = 9;
    c.mode = GenerativeTemplate::Minor;
    EXPECT_EQ (KeyScaleArrangementEditor::entryLabel (c), "M5 B1 - A Minor");
    // The label names whole beats only, so beat 2.5 reads as B2.
    c.beat = 2.5;
    EXPECT_EQ (KeyScaleArrangementEditor::entryLabel (c), "M5 B2 - A Minor");

    const auto& entries = KeyScaleArrangementEditor::sectionEntries();
    // The count and the two positions pin the list's order, which a row's section choice relies
    // on. An entry added or moved has to be matched here.
    ASSERT_EQ (entries.size(), 31u);
    EXPECT_EQ (entries[2], std::make_pair (GenerativeTemplate::Verse, 1));
    // The number 0 marks a section that is listed without a number.
    EXPECT_EQ (entries[30], std::make_pair (GenerativeTemplate::Coda, 0));
}
} // namespace key_scale_arrangement_editor_test
