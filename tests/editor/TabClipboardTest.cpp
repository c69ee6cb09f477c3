// Copying a settings tab from one part and pasting it onto another: the tab menu, what a copy
// holds, the one undo step of a paste, and what a paste must leave alone.
#include "EditorFixture.h"

#include "editor/TabContents.h"
#include "processor/PartTestFixtures.h"

#include <set>

using namespace orvo::test;

namespace tabclipboardtest
{
/** A menu the editor opened, with its items as "id text" lines, disabled ones marked "(off)". */
struct OpenedMenu
{
    // Stays false when no menu opened, in which case chosen is empty and must not be called.
    bool shown = false;
    juce::StringArray items;
    std::function<void (int)> chosen;
};

// Drives the tab menus through the scripted prompts. Part indexes here start at 0, while the menu
// texts count from 1, so index 0 reads as "Part 1".
class TabClipboardTest : public EditorTest
{
protected:
    // Clears the history after the parts are made, so that undoSteps lists only what the test
    // itself does.
    void openWithParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        EditorTest::openWithParts (kinds);
        processor().undoHistory.clear();
    }

    // Clearing the kept menus first means that a tab which opens none is seen as not shown,
    // instead of returning the menu of an earlier call. The reference is to one shared member,
    // which the next call overwrites.
    OpenedMenu& tabMenu (const juce::String& tabId, const juce::String& title)
    {
        prompts.menus.clear();
        editor->controlMenus().showTabMenu (tabId, title);
        return opened();
    }

    // Items are 1 to copy, 2 to paste and 3 to clear the copy. The assertion leaves only this
    // helper, so after a failure the test carries on, but an empty callback is not called.
    void choose (const juce::String& tabId, const juce::String& title, int item)
    {
        auto& menu = tabMenu (tabId, title);
        ASSERT_TRUE (menu.shown) << tabId;
        menu.chosen (item);
    }

    // Also loads the part into the parameters, so the setPlain and plainValue calls that follow
    // work on this part.
    void select (int index) { processor().parameterMirror.selectGenerativePartAndLoad (index); }
    void setPlain (const juce::String& id, float value) { processor().parameterMirror.writeParameter (id, value); }
    // Tests compare the whole list, which checks the name of a step and that no other step was
    // recorded with it.
    juce::StringArray undoSteps() { return processor().undoHistory.getUndoManager().getUndoDescriptions(); }

    /** The menu shown since the prompts' menus were last cleared, if any. */
    OpenedMenu& opened()
    {
        // Starts from an empty menu, so nothing of the last one remains when no menu is kept.
        openedMenu = {};
        if (! prompts.menus.empty())
            openedMenu = { true, menuItemLines (prompts.menus.back().menu), prompts.menus.back().chosen };
        return openedMenu;
    }

    OpenedMenu openedMenu;
};

// A lane with a single hit of velocity 100, at a step counted from 0. The key tells lanes apart in
// the checks.
DrumLane laneOn (int key, int step)
{
    DrumLane lane;
    lane.key = key;
    lane.velocities[(size_t) step] = 100;
    return lane;
}
} // namespace tabclipboardtest

using namespace tabclipboardtest;

TEST (TabContentsTable, ViewTabsUniteTheirSectionTabs)
{
    const auto& table = tabContentsTable();
    EXPECT_EQ (table.size(), 16u);

    struct Case { const char* tabId; size_t ids; bool rules; bool pattern; };
    // The totals follow from the sections: gen.all has 7 performance, 6 run, 6 chord and 6
    // look-ahead settings, making 25, and midi.all has 7 and 5, making 12. Rules and drum patterns
    // are flags and add no parameter ids.
    const Case cases[] {
        { "gen.all", 25, true, false }, { "midi.all", 12, false, false }, { "drum.all", 7, false, true },
        { "gen.rules", 0, true, false }, { "drum.pattern", 0, false, true }, { "fx.reverb", 8, false, false },
    };
    for (const auto& c : cases)
    {
        const auto& row = table.at (c.tabId);
        EXPECT_EQ (row.parameterIds.size(), c.ids) << c.tabId;
        EXPECT_EQ (row.ruleTables, c.rules) << c.tabId;
        EXPECT_EQ (row.drumPattern, c.pattern) << c.tabId;
    }

    // A union lists its sections in order.
    const auto& generative = table.at ("gen.all").parameterIds;
    // The first id comes from the performance section and the last from look-ahead, so sorting the
    // union or joining it in another order fails here.
    EXPECT_EQ (generative.front(), ParamIDs::generativeRest);
    EXPECT_EQ (generative.back(), ParamIDs::generativePauseTargetPart);

    EXPECT_TRUE (isEffectParameterId (ParamIDs::generativeChorusSyncDivision));
    // The micro delay is a note setting that the performance tabs copy, in spite of the "Delay" in
    // its name.
    EXPECT_FALSE (isEffectParameterId (ParamIDs::generativeMicroDelay));
}

// Each part page copies exactly the settings of its controls.
TEST (TabContentsTable, PartPagesCopyTheSettingsOfTheirControls)
{
    using namespace ParamIDs;
    // Some settings belong to several pages: the pause target is in gen.lookahead, midi.melody and
    // drum.mix. A control moved between pages needs its id moved here and in the table.
    const std::pair<const char*, std::set<juce::String>> cases[] {
        { "gen.performance", { generativeRest, generativeArticulation, generativeMicroDelay, generativePartGain, generativePartPan,
                               generativeVelocityMin, generativeVelocityMax } },
        { "gen.runs", { generativePhraseLength, generativePhraseLengthRange, generativeRunProbability, generativeRunRoundRobinCount,
                        generativeRunNoteLength, generativeRandomizeRunNoteLength } },
        { "gen.chords", { generativeChordMode, generativeChordType, generativeArpStyle, generativeChordRate, generativeVoicing,
                          generativeChordArpProbability } },
        { "gen.lookahead", { generativeLookAheadWatchPart, generativeLookAheadMode, generativeLookAheadSync, generativeLookAheadMeasures,
                             generativeLookAheadProbability, generativePauseTargetPart } },
        { "midi.performance", { generativeMidiPlayPercent, generativeMicroDelay, generativeMidiArticulation, generativePartGain,
                                generativePartPan, generativeMidiVelocityMin, generativeMidiVelocityMax } },
        { "midi.melody", { generativeMidiMelodyOnly, generativeMidiNoteLengthQuantize, generativeMidiSnapTriplets,
                           generativeMidiSnapToScale, generativePauseTargetPart } },
        { "drum.mix", { generativeRest, generativeMicroDelay, generativePartGain, generativePartPan, generativeVelocityMin,
                        generativeVelocityMax, generativePauseTargetPart } },
        { "arrange", { generativeArrangeEnter, generativeArrangeLength, generativeArrangeRest } },
    };

    for (const auto& [tabId, ids] : cases)
    {
        const auto& listed = tabContentsTable().at (tabId).parameterIds;
        EXPECT_EQ (std::set<juce::String> (listed.begin(), listed.end()), ids) << tabId;
        // The sets above hide duplicates. An id listed twice would give the same set but a longer
        // list, which this catches.
        EXPECT_EQ (listed.size(), ids.size()) << tabId;
    }
}

TEST_F (TabClipboardTest, APasteIsOneNamedStepThatRestoresTheTabsParametersAndNothingElse)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative });
    setPlain (ParamIDs::generativeRest, 0.25f);
    setPlain (ParamIDs::generativeMicroDelay, 12.0f);
    choose ("gen.performance", "Performance", 1);

    select (1);
    const float restBefore = plainValue (ParamIDs::generativeRest);
    const float delayBefore = plainValue (ParamIDs::generativeMicroDelay);
    // Makes sure the second part starts with another value, or the check after the paste would
    // pass without a paste.
    ASSERT_NE (restBefore, 0.25f);
    setPlain (ParamIDs::generativePhraseLength, 9.0f); // a setting of another tab
    // Forgets the steps of the setup, so the paste is the only one left to count and undo.
    processor().undoHistory.clear();

    auto& menu = tabMenu ("gen.performance", "Performance");
    // Part 2 is selected here, but paste and clear name the part the copy came from.
    EXPECT_EQ (menu.items, (juce::StringArray { "1 Copy Performance Settings", "2 Paste Performance Settings (from Part 1)",
                                                "3 Clear Copied Settings (from Part 1)" }));
    menu.chosen (2);

    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeRest), 0.25f);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeMicroDelay), 12.0f);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativePhraseLength), 9.0f);
    EXPECT_EQ (undoSteps(), juce::StringArray { "Paste Performance Settings" });

    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeRest), restBefore);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeMicroDelay), delayBefore);
    // One undo brought both values back and leaves nothing more to undo, so the paste was not
    // split into a step per parameter.
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());

    // The clipboard stays after a paste; another tab's paste stays off, even the view tab's.
    EXPECT_EQ (tabMenu ("gen.runs", "Runs").items[1], "2 Paste Runs Settings (off)");
    EXPECT_EQ (tabMenu ("gen.all", "Generative").items[1], "2 Paste Generative Settings (off)");
    // Clearing works from the menu of a tab other than the one copied, and it turns the paste off
    // for the copied tab too.
    choose ("gen.runs", "Runs", 3);
    EXPECT_EQ (tabMenu ("gen.performance", "Performance").items[1], "2 Paste Performance Settings (off)");
}

TEST_F (TabClipboardTest, TheGenerativeViewTabCarriesTheRulesInTheSameUndoStep)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative });
    processor().templateEdits.setPartRules (0, flatRules (30));
    setPlain (ParamIDs::generativePhraseLength, 9.0f);
    choose ("gen.all", "Generative", 1);

    select (1);
    // A copy, not a reference, so it still holds the old rules after the paste has changed the
    // part.
    const auto rulesBefore = partAt (harness, 1).nextNoteRule;
    const float phraseBefore = plainValue (ParamIDs::generativePhraseLength);
    choose ("gen.all", "Generative", 2);

    EXPECT_EQ (partAt (harness, 1).nextNoteRule, flatRules (30).nextNote);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativePhraseLength), 9.0f);
    // The rules and the parameters have to share this step. Two steps would let one undo restore
    // only half of the tab.
    EXPECT_EQ (undoSteps(), juce::StringArray { "Paste Generative Settings" });

    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ (partAt (harness, 1).nextNoteRule, rulesBefore);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativePhraseLength), phraseBefore);

    // Pasting rules equal to the part's own records nothing.
    processor().undoHistory.clear();
    // Copies and pastes on the same part, so the pasted rules are the ones it already has.
    choose ("gen.rules", "Rules", 1);
    choose ("gen.rules", "Rules", 2);
    EXPECT_TRUE (undoSteps().isEmpty());
}

TEST_F (TabClipboardTest, ADrumPatternTravelsOnlyBetweenDrumPartsWithItsSettingsClamped)
{
    openWithParts ({ GenerativePart::Drum, GenerativePart::Drum, GenerativePart::Generative });
    // The target gets a lane with a key the source doesn't use, which shows below whether the
    // paste replaced its lanes and whether undo brought them back.
    processor().templateEdits.setDrumLanes (1, { laneOn (38, 3) });

    struct Case { int swingUnit; int steps; float swing; int expectedUnit; int expectedSteps; float expectedSwing; };
    // The first case is out of range throughout: unit 0 rises to 1, 40 steps fall to 32 and a
    // swing of -0.5 becomes 0. In the second only unit 3 is lowered, to 2; 12 steps and 0.25 pass
    // unchanged.
    const Case cases[] { { 0, 40, -0.5f, 1, 32, 0.0f }, { 3, 12, 0.25f, 2, 12, 0.25f } };
    for (const auto& c : cases)
    {
        select (0);
        processor().templateEdits.setDrumLanes (0, { laneOn (36, 0), laneOn (42, 2) });
        auto& source = partAt (harness, 0);
        // Written straight into the part, so the out-of-range values are there when the pattern is
        // copied.
        source.drumSwingUnit = c.swingUnit;
        source.drumSteps = c.steps;
        source.drumSwing = c.swing;
        choose ("drum.pattern", "Drum Pattern", 1);

        select (1);
        processor().undoHistory.clear();
        choose ("drum.pattern", "Drum Pattern", 2);
        const auto& target = partAt (harness, 1);
        // The source's two lanes replace the target's one. A merge would leave three.
        ASSERT_EQ (target.drumLanes.size(), 2u);
        EXPECT_EQ (target.drumLanes[1].key, 42);
        EXPECT_EQ (target.drumSwingUnit, c.expectedUnit);
        EXPECT_EQ (target.drumSteps, c.expectedSteps);
        EXPECT_FLOAT_EQ (target.drumSwing, c.expectedSwing);
        EXPECT_EQ (undoSteps(), juce::StringArray { "Paste Drum Pattern Settings" });

        // The undo is also the setup of the next round, which again needs a target with the one
        // lane of key 38.
        ASSERT_TRUE (processor().undoHistory.undo());
        ASSERT_EQ (partAt (harness, 1).drumLanes.size(), 1u);
        EXPECT_EQ (partAt (harness, 1).drumLanes[0].key, 38);
        EXPECT_EQ (partAt (harness, 1).drumSteps, 16);
    }

    // From a Generative part the Drums view tab copies the mix values but no pattern.
    select (2);
    setPlain (ParamIDs::generativeRest, 0.75f);
    choose ("drum.all", "Drums", 1);
    select (1);
    // One lane, the state left by the last undo. Pasting an empty pattern from the Generative part
    // would bring this to 0.
    const auto lanesBefore = partAt (harness, 1).drumLanes.size();
    choose ("drum.all", "Drums", 2);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeRest), 0.75f);
    EXPECT_EQ (partAt (harness, 1).drumLanes.size(), lanesBefore);
}

TEST_F (TabClipboardTest, WhichTabsOpenAMenuAndWhereACopyComesFrom)
{
    // No parts: no tab opens a menu, until the master effects show, which their sections copy.
    openWithParts ({});
    EXPECT_FALSE (tabMenu ("gen.performance", "Performance").shown);
    EXPECT_FALSE (tabMenu ("fx.reverb", "Reverb").shown);

    processor().parameterMirror.setMasterFxMode (true);
    // Arrange settings belong to a part, so showing the master effects doesn't open this menu.
    EXPECT_FALSE (tabMenu ("arrange", "Arrange").shown);
    EXPECT_TRUE (tabMenu ("fx.reverb", "Reverb").shown);
    EXPECT_EQ (editor->controlMenus().describeSelectedPart(), "Master FX");

    // Parts 2 (default name) and 4 (named) describe themselves by number and name.
    processor().parameterMirror.setMasterFxMode (false);
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    // The number comes from the index, 3 + 1, and the name is added in brackets because it is no
    // longer the default.
    partAt (harness, 3).name = "Strings";
    select (1);
    EXPECT_EQ (editor->controlMenus().describeSelectedPart(), "Part 2");
    select (3);
    EXPECT_EQ (editor->controlMenus().describeSelectedPart(), "Part 4 (Strings)");
}

TEST_F (TabClipboardTest, MasterEffectsPasteOntoAPartsEffects)
{
    openWithParts ({ GenerativePart::Generative });
    auto& mirror = processor().parameterMirror;
    mirror.setMasterFxMode (true);
    // The load follows the mode switch so that the parameters hold the master's values before one
    // is changed. The way back to the part takes the same two steps.
    mirror.loadSelectedPartIntoParameters();
    setPlain (ParamIDs::generativeChorusRate, 3.5f);
    choose ("fx.chorus", "Modulation", 1);

    mirror.setMasterFxMode (false);
    mirror.loadSelectedPartIntoParameters();
    // The part must not already have the master's rate, or the last check would hold without a
    // paste.
    ASSERT_NE (plainValue (ParamIDs::generativeChorusRate), 3.5f);

    auto& menu = tabMenu ("fx.chorus", "Modulation");
    EXPECT_EQ (menu.items[1], "2 Paste Modulation Settings (from Master FX)");
    menu.chosen (2);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeChorusRate), 3.5f);
}

TEST_F (TabClipboardTest, RightClicksOnATabAndOnAControlOpenTheirMenus)
{
    openWithParts ({ GenerativePart::Generative });
    // Hands the editor a right click at the centre of the component, with that component as the
    // event's source. The editor has to find from it which tab or control was meant, as no id is
    // passed.
    const auto rightClickOn = [this] (juce::Component& c)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto at = c.getLocalBounds().getCentre().toFloat();
        prompts.menus.clear();
        editor->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::rightButtonModifier, 1.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false });
        return opened().items;
    };

    // A JUCE string array gives an empty string for an index it doesn't have, so a click that
    // opens no menu fails the comparison instead of crashing.
    EXPECT_EQ (rightClickOn (EditorAccess::generativeSubTab (*editor, 1))[0], "1 Copy Runs Settings");
    // The text from the bracket on is cut off, so the check doesn't depend on the knob's current
    // value.
    EXPECT_EQ (rightClickOn (EditorAccess::restKnob (*editor).slider)[0].upToFirstOccurrenceOf ("(", false, false), "2 Copy Value ");
}
