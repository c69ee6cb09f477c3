// The question asked before an automation lane is switched off: the levels it offers in words,
// when it is not asked at all, and the one undo step its answer makes.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/structure/AutomationTurnOffPrompt.h"
#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace automationturnoffprompttest
{
/** Stands in for the popup menu: keeps what it showed and the way to answer it. */
struct MenuCapture
{
    // Counts showings over the whole test, unlike the texts, which hold the latest menu only. It
    // stays 0 when no question was asked.
    int shown = 0;
    juce::StringArray texts; // items and section headers, in order
    juce::Component* target = nullptr;
    // Takes the item's id as the menu would report it. A new showing replaces it, so answer one
    // menu before asking for the next.
    std::function<void (int)> answer;

    // The returned function keeps a pointer to this object, which must therefore outlive it. It
    // returns without choosing, so nothing is decided until the test calls answer.
    AutomationMenuShower shower()
    {
        return [this] (juce::PopupMenu menu, juce::Component* t, std::function<void (int)> chosen)
        {
            ++shown;
            texts.clear();
            // Separators are skipped but the header is kept, which fixes the positions: 0 is the
            // question, 1 Highest, 2 Lowest, 3 Present and 4 Cancel.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (! it.getItem().isSeparator)
                    texts.add (it.getItem().text);
            target = t;
            answer = std::move (chosen);
        };
    }
};

// The chance is not set here and keeps the lane's default. Levels are normalised, from 0 to 1.
AutomationLane laneOf (AutomationLane::Mode mode, std::vector<AutomationPoint> points)
{
    AutomationLane lane;
    lane.mode = mode;
    lane.length = 1.0f;
    lane.points = std::move (points);
    return lane;
}

class TurnOffPromptTest : public ::testing::Test
{
protected:
    ProcessorHarness h { false };
    MenuCapture menu;
    // One of the two goes up for each question that is settled; both stand still while a menu
    // waits for its answer.
    int done = 0, cancelled = 0;

    void SetUp() override { installParts (h, { GenerativePart::Generative, GenerativePart::Generative }); }

    AutomationTurnOffTopics topics() { return { h->automation, h->generativeEngine, h->undoHistory, h->parameters }; }

    // The callbacks only count. A test that needs the lane really switched off must pass its own
    // callback that clears it.
    void ask (int part, AutomationTarget target, juce::Component* parent = nullptr)
    {
        askWhereToLeaveKnobThenTurnOff (
            topics(), part, target, [this] { ++done; }, [this] { ++cancelled; }, parent, menu.shower());
    }

    // Reads and writes are normalised, not in dB or percent, so they compare directly with a
    // lane's levels.
    float knob (const juce::String& id) { return h->parameters.getParameter (id)->getValue(); }
    void setKnob (const juce::String& id, float normalised) { h->parameters.getParameter (id)->setValueNotifyingHost (normalised); }
};
} // namespace automationturnoffprompttest

using namespace automationturnoffprompttest;

TEST_F (TurnOffPromptTest, OffersTheLanesHighestLowestAndPresentLevelInTheTargetsWords)
{
    struct Case
    {
        AutomationTarget target;
        std::vector<AutomationPoint> points;
        // The expected wording follows from the levels. For pan, 0.5 is the middle, so 0.25 is 50%
        // left and 0.675 is 35% right; for cutoff, 0 and 1 are the ends, 20 Hz and 20000 Hz.
        juce::StringArray expected;
    };
    // The transport stands at the start and no lane plays: Present is the shape's value at 0.
    const Case cases[] = {
        { AutomationVolume, { { 0.0f, 0.5f }, { 0.5f, 0.0f } },
          { "Where should the Volume stay?", "Highest (-44.0 dB)", "Lowest (-inf dB)", "Present (-44.0 dB)", "Cancel" } },
        { AutomationPan, { { 0.0f, 0.25f }, { 0.5f, 0.5f }, { 0.75f, 0.675f } },
          { "Where should the Pan stay?", "Highest (35% right)", "Lowest (50% left)", "Present (50% left)", "Cancel" } },
        { AutomationCutoff, { { 0.0f, 1.0f }, { 1.0f, 0.0f } },
          { "Where should the Cutoff stay?", "Highest (20000 Hz)", "Lowest (20 Hz)", "Present (20000 Hz)", "Cancel" } },
        { AutomationResonance, { { 0.0f, 0.0f }, { 1.0f, 1.0f } },
          { "Where should the Resonance stay?", "Highest (10.0)", "Lowest (0.1)", "Present (0.1)", "Cancel" } },
    };

    for (const auto& c : cases)
    {
        // Each case uses a different target of the same part, so the lanes of earlier cases stay
        // in place and must not affect the wording.
        h->automation.setAutomationLane (1, c.target, laneOf (AutomationLane::Loop, c.points));
        ask (1, c.target);
        EXPECT_EQ (menu.texts.joinIntoString (" | "), c.expected.joinIntoString (" | "));
    }
    EXPECT_EQ (done + cancelled, 0) << "nothing is decided before the answer";
}

TEST_F (TurnOffPromptTest, PresentIsWhatTheLaneGivesTheKnobNow)
{
    // A timeline of a part entering at bar 3, read at measure 3 of the song (bar 2 of the part).
    partAt (h, 1).arrangeEnterMeasure = 3;
    h->automation.setAutomationLane (1, AutomationVolume, laneOf (AutomationLane::Timeline, { { 1.0f, 0.0f }, { 3.0f, 1.0f } }));
    // At two seconds a bar, this is the point where three bars have passed. The part entered with
    // the third bar, so it is at its own bar 2, halfway between the points at 1 and 3: level 0.5,
    // shown as -44.0 dB.
    h->generativeEngine.setRenderPosition ((int64_t) (3 * 2.0 * h->generativeEngine.getSampleRate()));
    ask (1, AutomationVolume);
    EXPECT_EQ (menu.texts[3], "Present (-44.0 dB)");

    // While the lane drives the knob, its output is what the knob shows.
    auto& output = h->generativeEngine.getPartState (1).automation[AutomationVolume];
    // The output is in dB, not normalised. The lane's shape still gives -44.0 dB at this position,
    // so reading -6.0 proves that the live output comes first.
    output.value = -6.0f;
    output.active = true;
    ask (1, AutomationVolume);
    EXPECT_EQ (menu.texts[3], "Present (-6.0 dB)");
}

TEST_F (TurnOffPromptTest, ALaneWithNothingToLeaveBehindIsTurnedOffWithoutAQuestion)
{
    h->automation.setAutomationLane (0, AutomationPan, laneOf (AutomationLane::Off, { { 0.0f, 0.2f } }));
    h->automation.setAutomationLane (0, AutomationVolume, laneOf (AutomationLane::Loop, {}));
    // This lane would raise the question if it were asked about. It shows that index 7, which has
    // no part, is not taken for the last part.
    h->automation.setAutomationLane (1, AutomationPan, laneOf (AutomationLane::Loop, { { 0.0f, 0.2f } }));

    ask (0, AutomationPan);
    ask (0, AutomationVolume);
    ask (7, AutomationPan);
    // The done callback must run even without a question, also for the part that does not exist,
    // or the caller's command would stop halfway.
    EXPECT_EQ (done, 3);
    EXPECT_EQ (menu.shown, 0);
}

TEST_F (TurnOffPromptTest, TheChosenLevelIsOneUndoStepAndTheLaneStaysOff)
{
    auto& undo = h->undoHistory.getUndoManager();
    const auto lane = laneOf (AutomationLane::Loop, { { 0.0f, 0.25f }, { 0.5f, 0.75f } });
    h->automation.setAutomationLane (0, AutomationVolume, lane);
    // 0.6 equals neither of the lane's levels, so both the change to 0.25 and the way back can be
    // seen.
    setKnob (ParamIDs::generativePartGain, 0.6f);
    // Clearing after the setup means that any step found later comes from the answer.
    h->undoHistory.clear();

    juce::Label parent;
    // Unlike in ask, the done callback clears the lane here, which is what the checks on its mode
    // depend on.
    askWhereToLeaveKnobThenTurnOff (
        topics(), 0, AutomationVolume, [this] { ++done; h->automation.clearAutomationLane (AutomationVolume); },
        [this] { ++cancelled; }, &parent, menu.shower());
    EXPECT_EQ (menu.target, &parent);
    menu.answer (2); // Lowest

    EXPECT_EQ (done, 1);
    EXPECT_FLOAT_EQ (knob (ParamIDs::generativePartGain), 0.25f);
    EXPECT_EQ (partAt (h, 0).automation[AutomationVolume].mode, AutomationLane::Off);
    ASSERT_TRUE (undo.canUndo());
    EXPECT_EQ (undo.getUndoDescription(), "Turn off automation");

    ASSERT_TRUE (h->undoHistory.undo());
    EXPECT_NEAR (knob (ParamIDs::generativePartGain), 0.6f, 1.0e-6f) << "the knob's earlier level comes back";
    EXPECT_EQ (partAt (h, 0).automation[AutomationVolume].mode, AutomationLane::Off) << "the lane is not switched on again";
    // Nothing is left after a single undo, so the knob's move and the turning off did not make two
    // steps.
    EXPECT_FALSE (undo.canUndo());

    // Leaving the knob where it is already records nothing.
    h->automation.setAutomationLane (0, AutomationVolume, lane);
    // The knob already stands at the lane's highest level, so the answer Highest moves nothing and
    // must leave the history empty.
    setKnob (ParamIDs::generativePartGain, 0.75f);
    h->undoHistory.clear();
    ask (0, AutomationVolume);
    menu.answer (1); // Highest
    EXPECT_EQ (done, 2);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (TurnOffPromptTest, CancelAndADismissedMenuChangeNothing)
{
    // With one point every offered level is 0.1, while the knob is at 0.5: applying any of them by
    // mistake would show.
    h->automation.setAutomationLane (0, AutomationPan, laneOf (AutomationLane::Loop, { { 0.0f, 0.1f } }));
    setKnob (ParamIDs::generativePartPan, 0.5f);
    h->undoHistory.clear();

    // 4 is the Cancel item; 0 is what a popup menu reports when it is dismissed without a choice.
    // Both must count as cancelled.
    for (int answer : { 4, 0 })
    {
        ask (0, AutomationPan);
        menu.answer (answer);
    }
    EXPECT_EQ (cancelled, 2);
    EXPECT_EQ (done, 0);
    EXPECT_FLOAT_EQ (knob (ParamIDs::generativePartPan), 0.5f);
    EXPECT_EQ (partAt (h, 0).automation[AutomationPan].mode, AutomationLane::Loop);
    EXPECT_FALSE (h->undoHistory.getUndoManager().canUndo());
}
