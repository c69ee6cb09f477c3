// The editor's 250 ms refresh and 33 ms animation, driven tick by tick against real audio blocks.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"
#include "ui/PaintProbe.h"

#include <algorithm>

using namespace orvo::test;

// Fixture that calls the editor's two periodic updates directly, so a test decides exactly when
// the editor looks at the processor. The usual order is to change the processor's state, run one
// tick and compare what the controls show. The tests near the end that count paints use the real
// timers.
class RefreshTest : public EditorTest
{
protected:
    void refreshTick() { EditorAccess::refreshTick (*editor); }
    void animationTick() { EditorAccess::animationTick (*editor); }

    /** Plays from the start until the engine has rendered exactly `position` samples. */
    void playTo (int64_t position)
    {
        auto& engine = processor().generativeEngine;
        if (! processor().transport.isPlaying())
        {
            // Starting is only a request. A one-sample block lets it take effect while moving the
            // position as little as possible.
            processor().transport.requestStart();
            harness.renderBlock (1);
        }
        // The last block is cut to the samples still missing. Going from 95999 to 96000, for
        // example, renders a single sample.
        while (engine.getPublishedRenderPosition() < position)
            harness.renderBlock ((int) juce::jmin ((int64_t) harness.maxBlock, position - engine.getPublishedRenderPosition()));
        // The loop also ends when the position is already past the target, so this catches a call
        // that tries to go backwards.
        ASSERT_EQ (engine.getPublishedRenderPosition(), position);
    }

    int shownMeasure() { return EditorAccess::measureCounter (*editor).measure; }
    int shownLoops() { return EditorAccess::measureCounter (*editor).loopCount; }
};

TEST_F (RefreshTest, MeasureCounterCountsWholeMeasuresOfTheEngine)
{
    // 120 BPM in 4/4 at 48 kHz: a measure is 96000 samples.
    animationTick();
    // Measures count from 1 while playing, which leaves 0 free to mean stopped.
    EXPECT_EQ (shownMeasure(), 0) << "stopped";

    // A beat is 48000 * 60 / 120 = 24000 samples and a measure four of them. Sample 95999 is the
    // last that still belongs to measure 1.
    playTo (95999);
    animationTick();
    EXPECT_EQ (shownMeasure(), 1);
    playTo (96000);
    animationTick();
    EXPECT_EQ (shownMeasure(), 2);
    EXPECT_EQ (shownLoops(), 0) << "no key/scale plan loops";

    // No block is rendered after the stop, so the counter has to go by the transport and not by
    // the engine's position, which still stands at 96000.
    processor().transport.requestStop();
    animationTick();
    EXPECT_EQ (shownMeasure(), 0);
}

TEST_F (RefreshTest, LoopCounterCountsCompletePassesOfALoopingKeyScalePlan)
{
    // One default change is enough to make a plan. With an outer duration of four measures it
    // loops every 4 * 96000 = 384000 samples.
    GenerativeTemplate::KeyScalePlan plan;
    plan.keyScaleChanges.push_back ({});
    plan.keyScaleScheduleEnabled = true;
    plan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleLoop;
    plan.keyScaleOuterDurationMeasures = 4.0;
    processor().templateEdits.setKeyScaleChanges (plan);

    // One sample short of the loop point, so the first pass is not complete yet and the loop count
    // stays at 0.
    playTo (4 * 96000 - 1);
    animationTick();
    EXPECT_EQ (shownMeasure(), 4);
    EXPECT_EQ (shownLoops(), 0);
    playTo (4 * 96000);
    animationTick();
    // The measure count runs on through the loop to 5 and does not start again at 1. Only the loop
    // count tells the passes apart.
    EXPECT_EQ (shownMeasure(), 5);
    EXPECT_EQ (shownLoops(), 1);
}

TEST_F (RefreshTest, FollowingTheHostTempoDisablesTheTempoKnobAndShowsTheHostsTempo)
{
    auto& tempo = EditorAccess::tempoKnob (*editor).slider;
    // Taken before the host is followed, to prove later that the knob's own text comes back.
    const auto ownTooltip = tempo.getTooltip();
    auto& transport = processor().transport;

    // The first flag switches following of the tempo, the third argument that of the meter. The
    // meter's is off here, so only the tempo knob may react.
    transport.setHostReadings (true, 96.0, false, 4, 4);
    refreshTick();
    EXPECT_FALSE (tempo.isEnabled());
    EXPECT_EQ (tempo.getTooltip(), "Following the DAW's tempo");
    EXPECT_DOUBLE_EQ (tempo.getValue(), 96.0);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeTempo), 120.0f) << "the template keeps its own tempo";

    // The host still reports 96 BPM, but with the flag off that value has to be ignored, and the
    // knob returns to the template's 120.
    transport.setHostReadings (false, 96.0, false, 4, 4);
    refreshTick();
    EXPECT_TRUE (tempo.isEnabled());
    EXPECT_EQ (tempo.getTooltip(), ownTooltip);
    EXPECT_DOUBLE_EQ (tempo.getValue(), 120.0);
}

TEST_F (RefreshTest, FollowingTheHostMeterShowsOnlyMetersTheBoxLists)
{
    auto& meter = EditorAccess::meterBox (*editor);
    const auto ownTooltip = meter.getTooltip();
    auto& transport = processor().transport;

    struct Case { int numerator, denominator, shownId; };
    // The order matters: 12/8 is not in the box, so it has to leave the 5 that 6/8 selected just
    // before it. The cases after it show that the box still follows meters it does list.
    const Case cases[] { { 6, 8, 5 }, { 12, 8, 5 }, { 2, 4, 1 }, { 9, 8, 7 } };
    for (const auto& c : cases)
    {
        transport.setHostReadings (false, 120.0, true, c.numerator, c.denominator);
        refreshTick();
        EXPECT_EQ (meter.getSelectedId(), c.shownId) << c.numerator << "/" << c.denominator;
        EXPECT_FALSE (meter.isEnabled());
        EXPECT_EQ (meter.getTooltip(), "Following the DAW's time signature");
    }
    // The parameter counts from 0 and the box's IDs from 1, so 4/4 is 2 here and ID 3 in the box
    // below.
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeMeter), 2) << "the template keeps 4/4";

    transport.setHostReadings (false, 120.0, false, 4, 4);
    refreshTick();
    EXPECT_EQ (meter.getSelectedId(), 3);
    EXPECT_TRUE (meter.isEnabled());
    EXPECT_EQ (meter.getTooltip(), ownTooltip);
}

TEST_F (RefreshTest, PageFollowsASelectionMadeElsewhereExceptInTheArrangeView)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Drum, GenerativePart::MidiImport });
    // Lets the editor take note of the installed parts first, so that the next tick sees the
    // selection as a change.
    refreshTick();
    auto& mirror = processor().parameterMirror;

    mirror.selectGenerativePartAndLoad (1);
    refreshTick();
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);

    // The page follows a new selection once: a page chosen by hand afterwards stays.
    EditorAccess::generativeTab (*editor).onClick();
    // Part 1 is still the selected one. A refresh that compared the page with the selected part,
    // and not the selection with the one it last saw, would jump back to Drum here.
    refreshTick();
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Generative);

    // The selected part changes its kind (a MIDI import that ends elsewhere): the page follows it.
    const auto makeKind = [this] (int index, GenerativePart::PartKind kind)
    {
        processor().templateEdits.editLiveTemplate ([=] (GenerativeTemplate& t) { t.parts[(size_t) index].kind = kind; });
    };
    // The page was set to Generative by hand, but part 1 is still selected, so its change of kind
    // moves the page again.
    makeKind (1, GenerativePart::MidiImport);
    refreshTick();
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    // Indices count from 0 and the readout from 1: part 1 of three is shown as 2 / 3.
    EXPECT_TRUE (EditorAccess::readoutText (*editor).startsWith ("MIDI Part 2 / 3"));
    EditorAccess::drumsTab (*editor).onClick();
    makeKind (0, GenerativePart::Drum);
    refreshTick();
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum) << "another part's kind leaves the page alone";
    // Undoes the kind change and puts the page on Generative, so that the final check has a known
    // page to find unchanged.
    makeKind (0, GenerativePart::Generative);
    EditorAccess::generativeTab (*editor).onClick();

    EditorAccess::arrangeTab (*editor).onClick();
    // Part 2 is a MIDI import, so a page that followed it would end on the MIDI tab and close the
    // Arrange view.
    mirror.selectGenerativePartAndLoad (2);
    refreshTick();
    EXPECT_TRUE (editor->isArrangeViewShown());
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Generative);
}

TEST_F (RefreshTest, PartReadoutIsRebuiltForChangesOfThePartListOnly)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Generative });
    refreshTick();
    auto& readout = EditorAccess::partReadout (*editor);
    auto& engine = processor().generativeEngine;
    const auto plan = [this] (const std::function<void (GenerativeTemplate::KeyScalePlan&)>& change)
    {
        // Starts from a copy of the live plan and changes one field, so what earlier cases added
        // to the plan is kept.
        auto p = processor().templateEdits.copyLiveTemplate().keyScalePlan;
        change (p);
        processor().templateEdits.setKeyScaleChanges (p);
    };

    struct Case { const char* name; std::function<void()> change; bool rebuilds; };
    // The cases run in order on one processor and their changes add up. The plan is switched on
    // only after a case has given it a key/scale change, and the inner loop is set on a plan
    // already running.
    const Case cases[] {
        { "a part's volume", [this] { processor().parameterMirror.writeParameter (ParamIDs::generativePartGain, -6.0f); }, false },
        { "the master gain", [this] { processor().parameterMirror.writeParameter (ParamIDs::masterGain, -3.0f); }, false },
        { "a rename", [this] { processor().templateEdits.setPartName (1, "Pad"); }, true },
        { "a mute", [&engine] { engine.setPartMuted (0, true); }, true },
        { "a solo", [&engine] { engine.setPartSoloed (1, true); }, true },
        { "a part's kind", [this] { processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.parts[1].kind = GenerativePart::Drum; }); }, true },
        { "a part added", [this] { processor().templateEdits.addGenerativePart(); }, true },
        { "a key/scale change added", [&] { plan ([] (auto& p) { p.keyScaleChanges.push_back ({}); }); }, true },
        { "the plan's end", [&] { plan ([] (auto& p) { p.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd; }); }, true },
        { "the plan switched on", [&] { plan ([] (auto& p) { p.keyScaleScheduleEnabled = true; }); }, true },
        { "the plan's inner loop", [&] { plan ([] (auto& p) { p.keyScaleInnerLoopEnabled = true; }); }, true },
    };
    for (const auto& c : cases)
    {
        // A marker the editor would not write itself shows whether the text was set at all.
        // Comparing old and new readouts would miss a rebuild that gives the same words.
        readout.setText ("stale", juce::dontSendNotification);
        c.change();
        refreshTick();
        EXPECT_EQ (readout.getText() != "stale", c.rebuilds) << c.name;
    }
}

TEST_F (RefreshTest, PlayButtonFollowsTheTransportWithoutRunningItsClickHandler)
{
    auto& button = EditorAccess::playStopButton (*editor);
    int clicks = 0;
    // Replaces the button's own handler with a counter. A refresh that set the toggle in a way
    // that fires a click would otherwise start or stop the transport it is meant to mirror.
    button.onClick = [&clicks] { ++clicks; };
    auto& transport = processor().transport;

    transport.requestStart();
    refreshTick();
    EXPECT_TRUE (button.getToggleState());
    transport.requestStop();
    refreshTick();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks, 0);
}

TEST_F (RefreshTest, KeyAndScaleFollowTheEngineOnlyWhileAKeyScalePlanRuns)
{
    auto& mirror = processor().parameterMirror;
    auto& engine = processor().generativeEngine;

    // Without a plan the engine takes the key at its next block: a key just chosen stays chosen.
    mirror.writeParameter (ParamIDs::generativeKeyRoot, 7.0f);
    // The engine has rendered no block since the key was written and still holds the old one. A
    // refresh that copied the engine's key without a plan would undo the user's choice.
    refreshTick();
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyRoot), 7);

    GenerativeTemplate::KeyScalePlan plan;
    plan.keyScaleChanges.push_back ({});
    plan.keyScaleScheduleEnabled = true;
    processor().templateEdits.setKeyScaleChanges (plan);
    // Moves the key in the engine alone, as a running plan does, so the parameters can learn of it
    // only through the refresh.
    engine.setKey (5, GenerativeTemplate::Dorian);
    refreshTick();
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyRoot), 5);
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyMode), (int) GenerativeTemplate::Dorian);
    // A ComboBox keeps ID 0 for nothing selected, so the IDs are the mode's value plus one.
    EXPECT_EQ (EditorAccess::keyModeBox (*editor).getSelectedId(), (int) GenerativeTemplate::Dorian + 1);
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo()) << "no undo step for the engine's own move";
}

TEST_F (RefreshTest, MidiLearnLineSaysWhatLearningWaitsFor)
{
    auto& map = processor().externalControlMap;
    auto& line = EditorAccess::midiLearnStatusLabel (*editor);

    struct Case { bool learning; const char* pending; bool visible; const char* text; };
    // The cases run in order on one map. The third shows that an ID without a known name is
    // printed as it is, the fourth that clearing the pending ID brings the first prompt back, and
    // the last that ending the learning hides the line.
    const Case cases[] {
        { true, "", true, "MIDI Learn: click a control, then move it on your hardware" },
        { true, "masterGain", true, "MIDI Learn: move a control on your hardware now to bind Master Gain" },
        { true, "noSuchParameter", true, "MIDI Learn: move a control on your hardware now to bind noSuchParameter" },
        { true, "", true, "MIDI Learn: click a control, then move it on your hardware" },
        { false, "", false, "MIDI Learn: click a control, then move it on your hardware" },
    };
    for (const auto& c : cases)
    {
        map.setLearning (c.learning);
        // With learning off the pending ID is left alone, so the last case tests the switch by
        // itself.
        if (c.learning)
            map.setPendingLearnParamID (c.pending);
        refreshTick();
        EXPECT_EQ (line.isVisible(), c.visible) << c.pending;
        EXPECT_EQ (line.getText(), c.text) << c.pending;
    }
}

TEST_F (RefreshTest, AutomatedKnobsShowTheLaneWithoutWritingTheParameter)
{
    installParts (harness, { GenerativePart::Generative });
    auto& cutoff = EditorAccess::cutoffKnob (*editor).slider;
    auto& volume = EditorAccess::volumeKnob (*editor).slider;
    // Remembered before the lane plays, to show that the parameter does not move with the knob and
    // that the knob returns to it.
    const float cutoffParameter = plainValue (ParamIDs::generativeFilterCutoff);
    auto& lanes = processor().generativeEngine.getPartState (0).automation;

    // Writes the lane's playing state straight into the engine. No block is rendered in this test,
    // so nothing overwrites it before the tick reads it.
    lanes[AutomationCutoff].value = 1000.0f;
    lanes[AutomationCutoff].active = true;
    animationTick();
    EXPECT_DOUBLE_EQ (cutoff.getValue(), 1000.0);
    EXPECT_DOUBLE_EQ (volume.getValue(), plainValue (ParamIDs::generativePartGain)) << "a knob without a playing lane";
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeFilterCutoff), cutoffParameter);

    // The value of 1000 stays in the lane and only the active flag drops, so the knob has to go by
    // the flag.
    lanes[AutomationCutoff].active = false;
    animationTick();
    EXPECT_NEAR (cutoff.getValue(), cutoffParameter, 1.0e-3);
}

TEST_F (RefreshTest, TemplateNamePulsesWhileATemplateLoads)
{
    auto& label = EditorAccess::templateNameLabel (*editor);

    // The pulse's clock moves 50 ms between two ticks, however long this machine takes for them.
    double clockMs = 0.0;
    // The lambda reads the local variable by reference, so each step of the clock is seen by the
    // next tick without setting the clock again.
    editor->headerBar().setPulseClock ([&clockMs] { return clockMs; });

    EditorAccess::setLoadingTemplateName (*editor, "Next");
    float lowest = 1.0f;
    // 40 ticks of 50 ms cover two seconds of pulse. The lowest alpha is collected over all of
    // them, as the test does not fix the tick at which it occurs.
    for (int i = 0; i < 40; ++i)
    {
        animationTick();
        EXPECT_GE (label.getAlpha(), 0.29f);
        lowest = juce::jmin (lowest, label.getAlpha());
        clockMs += 50.0;
    }
    EXPECT_LT (lowest, 0.5f) << "two seconds take the pulse through its low point";

    // An empty name ends the loading state. The next tick has to restore full opacity exactly,
    // wherever in the pulse it stopped.
    EditorAccess::setLoadingTemplateName (*editor, {});
    animationTick();
    EXPECT_EQ (label.getAlpha(), 1.0f);
}

TEST_F (RefreshTest, AWindowWhereNothingChangesPaintsNothing)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Drum });
    // The counters are attached before the window is shown, so they also see the first paints,
    // which the wait below relies on.
    auto& keyboard = paintprobe::PaintCounter::attachTo (EditorAccess::keyboard (*editor));
    auto& knob = paintprobe::PaintCounter::attachTo (EditorAccess::cutoffKnob (*editor).slider);
    auto& strip = paintprobe::PaintCounter::attachTo (EditorAccess::partRangeStrip (*editor));
    auto& ring = paintprobe::PaintCounter::attachTo (EditorAccess::cutoffRing (*editor));
    auto& counter = paintprobe::PaintCounter::attachTo (EditorAccess::measureCounter (*editor));
    auto& metronome = paintprobe::PaintCounter::attachTo (EditorAccess::metronomeButton (*editor));
    const std::pair<const char*, paintprobe::PaintCounter*> shown[] {
        { "keyboard", &keyboard }, { "cutoff knob", &knob }, { "range strip", &strip },
        { "cutoff ring", &ring },  { "measure counter", &counter }, { "metronome", &metronome },
    };

    // A component is painted by the system only when it is visible and has a window on the
    // desktop.
    editor->setVisible (true);
    editor->addToDesktop (0);
    // The first paints of the window, and the timers' first look at what they show: over once
    // 300 ms pass without a paint, however late a loaded machine runs those first looks.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return std::all_of (std::begin (shown), std::end (shown), [] (auto& c) { return c.second->paints > 0; }); }, 5000));
    // The counts start again before every stretch, so each one is judged only by its own paints.
    const auto resetAll = [&] { for (auto& [name, c] : shown) c->reset(); };
    const auto anyPainted = [&] { return std::any_of (std::begin (shown), std::end (shown), [] (auto& c) { return c.second->paints > 0; }); };
    bool settled = false;
    // At most 20 stretches of 300 ms, six seconds in all, so a window that never comes to rest
    // fails the test and does not hang it.
    for (int stretch = 0; stretch < 20 && ! settled; ++stretch)
    {
        resetAll();
        runMessageLoopFor (300);
        settled = ! anyPainted();
    }
    ASSERT_TRUE (settled) << "the window keeps painting after its first looks";

    resetAll();
    // One second holds about thirty 33 ms animation ticks and four 250 ms refreshes, so an update
    // that repaints without a change would show up here.
    runMessageLoopFor (1000);
    for (auto& [name, c] : shown)
        EXPECT_EQ (c->paints, 0) << name << ": about thirty ticks of the keyboard, the knobs' animation and the strip";

    // From here on each change must bring a paint. This also proves that the zeros above came from
    // a quiet window and not from counters or timers that had stopped working.
    processor().keyboardState.noteOn (partAt (harness, 0).midiChannel, 60, 1.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return keyboard.paints > 0; }, 2000)) << "a part sounds a note";
    processor().parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, 500.0f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return knob.paints > 0; }, 2000)) << "the cutoff moves";
    processor().generativeEngine.setPartMuted (1, true);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return strip.paints > 0; }, 2000)) << "a part is muted";

    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.length = 1.0f;
    lane.points = { { 0.0f, 0.2f }, { 0.5f, 0.9f } };
    // The lane has two different values in a loop of length 1, set through the processor, so the
    // ring has to notice it through its own regular look.
    processor().automation.setAutomationLane (0, AutomationCutoff, lane);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ring.paints > 0; }, 2000)) << "the cutoff gets a lane";
}

TEST_F (RefreshTest, TooltipWindowExistsOnlyWhileTheWindowIsShown)
{
    // Counts only direct children of the editor, by type, and so tells a missing tooltip window
    // from a duplicate one.
    const auto tooltipWindows = [&]
    {
        int n = 0;
        for (auto* child : editor->getChildren())
            n += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
        return n;
    };

    // Outside any window it is painted into pictures only, and keeps its tooltips.
    refreshTick();
    EXPECT_EQ (tooltipWindows(), 1);

    editor->setVisible (true);
    editor->addToDesktop (0);
    refreshTick();
    EXPECT_EQ (tooltipWindows(), 1) << "a shown window";

    // Hidden, but still on the desktop, so visibility alone has to be enough to remove the tooltip
    // window.
    editor->setVisible (false);
    refreshTick();
    EXPECT_EQ (tooltipWindows(), 0) << "a hidden window runs no tooltip timer";

    editor->setVisible (true);
    // The second tick finds the tooltip window already there and must not add another.
    refreshTick();
    refreshTick();
    EXPECT_EQ (tooltipWindows(), 1) << "shown again, once and only once";

    // Takes back the addToDesktop() above, so the editor has no system window left when the
    // fixture is torn down.
    editor->removeFromDesktop();
}
