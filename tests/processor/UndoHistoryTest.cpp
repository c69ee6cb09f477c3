// The undo history over the real parameter tree: knob gestures, custom steps, transaction groups,
// the part view restored with each step, and the gestures that must record nothing.
#include "processor/ParameterHolder.h"
#include "processor/ParamIDs.h"
#include "processor/UndoHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
using orvo::test::ParameterHolder;
using EditContext = UndoHistory::EditContext;

// A processor with the hooks the real one installs: a selected part, a master-effects view, the
// IDs that mirror the selected part and the three IDs whose gestures are never steps.
struct Rig
{
    explicit Rig (bool attach = true)
    {
        UndoHistory::Hooks hooks;
        hooks.getEditContext = [this] { return view; };
        hooks.applyEditContext = [this] (const EditContext& context)
        {
            applied.push_back (context);
            valueWhenViewRestored = holder.normalised (ParamIDs::generativePartGain);
            view = context;
        };
        hooks.isPartParameter = [] (const juce::String& id) { return id.startsWith ("generative") || id == ParamIDs::attack; };
        hooks.isIgnoredParameter = [] (const juce::String& id)
        { return id == ParamIDs::generativeSelectedPart || id == ParamIDs::metronomeEnabled || id == ParamIDs::syncToHostTransport; };
        hooks.onChange = [this] { ++changes; };
        history.setHooks (std::move (hooks));

        if (attach)
            history.attach();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *holder.tree.getParameter (id); }

    // One press-drag-release of a knob through the given normalised values.
    void gesture (const juce::String& id, std::initializer_list<float> values)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();

        for (auto value : values)
            p.setValueNotifyingHost (value);

        p.endChangeGesture();
    }

    float value (const juce::String& id) { return holder.normalised (id); }
    juce::UndoManager& manager() { return history.getUndoManager(); }

    ParameterHolder holder;
    UndoHistory history { holder };
    EditContext view;
    std::vector<EditContext> applied;
    float valueWhenViewRestored = -1.0f;
    int changes = 0;
};

TEST (UndoHistory, KnobGestureBecomesOneStepNamedAfterItsParameter)
{
    struct Case
    {
        const juce::String& id;
        const char* stepName;
    };

    const Case cases[] = {
        { ParamIDs::generativePartGain, "Part Gain" }, // "Gen. Part Gain"
        { ParamIDs::masterGain, "Master Gain" },
        { ParamIDs::attack, "Attack" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        Rig rig;
        rig.parameter (c.id).setValueNotifyingHost (0.25f);

        rig.gesture (c.id, { 0.3f, 0.5f, 0.7f });

        EXPECT_EQ (rig.manager().getUndoDescription(), c.stepName);
        ASSERT_TRUE (rig.history.undo());
        EXPECT_NEAR (rig.value (c.id), 0.25f, 1.0e-5f);
        EXPECT_FALSE (rig.manager().canUndo()) << "the drag's several changes are one step";

        ASSERT_TRUE (rig.history.redo());
        EXPECT_NEAR (rig.value (c.id), 0.7f, 1.0e-5f);
        EXPECT_EQ (rig.changes, 2);
    }
}

TEST (UndoHistory, UndoAndRedoFirstRestoreThePartViewOfTheGesture)
{
    Rig rig;
    rig.parameter (ParamIDs::generativePartGain).setValueNotifyingHost (0.4f);
    rig.view = { 2, true };
    rig.gesture (ParamIDs::generativePartGain, { 0.9f });

    rig.view = { 4, false }; // another part shown when the user undoes
    ASSERT_TRUE (rig.history.undo());

    ASSERT_EQ (rig.applied.size(), 1u);
    EXPECT_EQ (rig.applied[0].selectedPart, 2);
    EXPECT_TRUE (rig.applied[0].masterFxMode);
    EXPECT_NEAR (rig.valueWhenViewRestored, 0.9f, 1.0e-5f) << "the view comes back before the value is written";
    EXPECT_NEAR (rig.value (ParamIDs::generativePartGain), 0.4f, 1.0e-5f);
    EXPECT_FALSE (rig.manager().canUndo()) << "the write of an undo is no step of its own";
    EXPECT_EQ (rig.manager().getRedoDescription(), "Part Gain");

    rig.view = { 0, false };
    ASSERT_TRUE (rig.history.redo());
    ASSERT_EQ (rig.applied.size(), 2u);
    EXPECT_EQ (rig.applied[1].selectedPart, 2);
    EXPECT_TRUE (rig.applied[1].masterFxMode);
    EXPECT_NEAR (rig.value (ParamIDs::generativePartGain), 0.9f, 1.0e-5f);

    // The processor's own parameters are no view of a part: their steps leave the view alone.
    rig.gesture (ParamIDs::masterGain, { 0.1f });
    ASSERT_TRUE (rig.history.undo());
    EXPECT_EQ (rig.applied.size(), 2u);
}

TEST (UndoHistory, CustomStepRunsNothingWhenRecordedThenUndoAndRedo)
{
    Rig rig;
    int undos = 0, redos = 0;
    rig.history.pushCustomAction ("Part Name", [&] { ++undos; }, [&] { ++redos; });

    EXPECT_EQ (undos + redos, 0);
    EXPECT_EQ (rig.manager().getUndoDescription(), "Part Name");

    ASSERT_TRUE (rig.history.undo());
    EXPECT_EQ (undos, 1);
    EXPECT_EQ (redos, 0);

    ASSERT_TRUE (rig.history.redo());
    EXPECT_EQ (undos, 1);
    EXPECT_EQ (redos, 1);

    // A caller that passes no function gets a step that does nothing rather than a crash.
    rig.history.pushCustomAction ("Empty", {}, {});
    EXPECT_TRUE (rig.history.undo());
    EXPECT_TRUE (rig.history.redo());
}

TEST (UndoHistory, UndoOrRedoTellsTheListenerOnlyWhenAStepWasTaken)
{
    Rig rig;
    int shown = 1;
    rig.history.pushCustomAction ("Part Name", [&] { shown = 0; }, [&] { shown = 1; });

    struct Case
    {
        bool redo;
        bool stepped;
        int shownAfter;
        int changesAfter;
    };

    // Nothing to redo at first, then one undo, nothing left to undo, and the redo.
    const Case steps[] = {
        { true, false, 1, 0 },
        { false, true, 0, 1 },
        { false, false, 0, 1 },
        { true, true, 1, 2 },
    };

    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rig.history.undoOrRedo (steps[i].redo), steps[i].stepped);
        EXPECT_EQ (shown, steps[i].shownAfter);
        EXPECT_EQ (rig.changes, steps[i].changesAfter);
    }
}

TEST (UndoHistory, TransactionGroupsEverythingUnderTheOutermostName)
{
    Rig rig;
    rig.parameter (ParamIDs::generativePartGain).setValueNotifyingHost (0.2f);
    rig.parameter (ParamIDs::attack).setValueNotifyingHost (0.3f);
    bool customUndone = false;

    rig.history.beginTransaction ("Paste Drum Mix Settings");
    rig.history.beginNamedGesture ("Inner");
    rig.gesture (ParamIDs::generativePartGain, { 0.6f });
    rig.history.endNamedGesture();
    rig.gesture (ParamIDs::attack, { 0.8f });
    rig.history.pushCustomAction ("Paste Rules", [&] { customUndone = true; }, [] {});
    rig.history.endTransaction();

    rig.history.endTransaction(); // one too many: no group is open afterwards
    rig.gesture (ParamIDs::masterGain, { 0.1f });
    EXPECT_EQ (rig.manager().getUndoDescription(), "Master Gain");
    ASSERT_TRUE (rig.history.undo());

    EXPECT_EQ (rig.manager().getUndoDescription(), "Paste Drum Mix Settings");
    ASSERT_TRUE (rig.history.undo());
    EXPECT_NEAR (rig.value (ParamIDs::generativePartGain), 0.2f, 1.0e-5f);
    EXPECT_NEAR (rig.value (ParamIDs::attack), 0.3f, 1.0e-5f);
    EXPECT_TRUE (customUndone);
    EXPECT_FALSE (rig.manager().canUndo());
}

TEST (UndoHistory, ClearForgetsStepsOpenGesturesAndGroups)
{
    Rig rig;
    rig.gesture (ParamIDs::masterGain, { 0.1f });
    rig.history.beginTransaction ("Drum Pattern");
    auto& attack = rig.parameter (ParamIDs::attack);
    attack.beginChangeGesture();
    attack.setValueNotifyingHost (0.9f);

    rig.history.clear();
    attack.endChangeGesture();

    EXPECT_FALSE (rig.manager().canUndo());
    EXPECT_FALSE (rig.manager().canRedo());

    // With the group gone, the next step is a transaction of its own.
    rig.history.pushCustomAction ("Swing", [] {}, [] {});
    EXPECT_EQ (rig.manager().getUndoDescription(), "Swing");
    ASSERT_TRUE (rig.history.undo());
    EXPECT_FALSE (rig.manager().canUndo());
}

TEST (UndoHistory, GesturesThatRecordNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> act;
    };

    const std::vector<Case> cases = {
        { "selected part", [] (Rig& r) { r.gesture (ParamIDs::generativeSelectedPart, { 0.5f }); } },
        { "metronome switch", [] (Rig& r) { r.gesture (ParamIDs::metronomeEnabled, { 1.0f }); } },
        { "host transport switch", [] (Rig& r) { r.gesture (ParamIDs::syncToHostTransport, { 1.0f }); } },
        { "back where it began", [] (Rig& r) { r.gesture (ParamIDs::masterGain, { 0.1f, r.value (ParamIDs::masterGain) }); } },
        { "end without a start",
          [] (Rig& r)
          {
              r.parameter (ParamIDs::masterGain).setValueNotifyingHost (0.1f);
              r.parameter (ParamIDs::masterGain).endChangeGesture();
          } },
        { "index outside the list",
          [] (Rig& r)
          {
              r.history.parameterGestureChanged (-1, true);
              r.history.parameterGestureChanged (100000, true);
              r.history.parameterGestureChanged (100000, false);
              r.history.commitGesture (100000);
          } },
        { "gesture on another thread",
          [] (Rig& r) { std::thread ([&r] { r.gesture (ParamIDs::generativePartGain, { 0.95f }); }).join(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        c.act (rig);
        rig.history.commitOpenGestures();
        EXPECT_FALSE (rig.manager().canUndo());
    }
}

TEST (UndoHistory, OpenGesturesBecomeStepsBeforeUndoAndWhenRestarted)
{
    Rig rig;
    rig.parameter (ParamIDs::attack).setValueNotifyingHost (0.2f);
    auto& attack = rig.parameter (ParamIDs::attack);

    // A start without an end, then a new start: the first drag is closed as its own step.
    attack.beginChangeGesture();
    attack.setValueNotifyingHost (0.4f);
    attack.beginChangeGesture();
    attack.setValueNotifyingHost (0.6f);

    // Undo in the middle of the second drag commits it first, then undoes it.
    ASSERT_TRUE (rig.history.undo());
    EXPECT_NEAR (rig.value (ParamIDs::attack), 0.4f, 1.0e-5f);
    ASSERT_TRUE (rig.history.undo());
    EXPECT_NEAR (rig.value (ParamIDs::attack), 0.2f, 1.0e-5f);
    EXPECT_FALSE (rig.manager().canUndo());

    attack.endChangeGesture(); // the late release of the committed drag records nothing
    EXPECT_FALSE (rig.manager().canUndo());
}

TEST (UndoHistory, KeepsTheNewest200StepsOfTenUnits)
{
    Rig rig;

    for (int i = 0; i < 250; ++i)
        rig.history.pushCustomAction ("Step " + juce::String (i), [] {}, [] {});

    int undone = 0;
    while (rig.history.undo())
        ++undone;

    EXPECT_EQ (undone, 200);
    EXPECT_EQ (rig.manager().getRedoDescription(), "Step 50");
}

TEST (UndoHistory, HistoryThatNeverAttachedRecordsNoParameterSteps)
{
    Rig offline (false);
    offline.gesture (ParamIDs::masterGain, { 0.1f });
    EXPECT_FALSE (offline.manager().canUndo());

    // A history that goes away stops listening, so later gestures reach no dead listener.
    ParameterHolder holder;
    {
        UndoHistory history (holder);
        history.attach();
        history.attach();
    }
    auto& gain = *holder.tree.getParameter (ParamIDs::masterGain);
    gain.beginChangeGesture();
    gain.setValueNotifyingHost (0.3f);
    gain.endChangeGesture();
    EXPECT_NEAR (holder.normalised (ParamIDs::masterGain), 0.3f, 1.0e-5f);
}
} // namespace
