// Tapping in a tempo on the tempo knob.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"

using namespace orvo::test;

namespace
{
/** Taps at the given times in seconds from 1000 s on the tap clock. */
void tapAt (Editor& editor, std::initializer_list<double> seconds)
{
    // Both clocks come from one time, so tap gaps and the idle check agree: 0.5 becomes 1000.5 s
    // and 1000500 ms. The origin is fixed, so a later call with a larger time carries on the same
    // run.
    for (double s : seconds)
        editor.keyboardBand().tapTempo().tap (1000.0 + s, (juce::uint32) ((1000.0 + s) * 1000.0));
}
}

TEST_F (EditorTest, TapsHalfASecondApartGive120BpmAsOneUndoStep)
{
    auto* tempo = processor().parameters.getParameter (ParamIDs::generativeTempo);
    tempo->setValueNotifyingHost (tempo->convertTo0to1 (90.0f));
    // The setup change to 90 BPM must not stay as a step of its own, or the single undo below
    // could not prove that the taps made just one.
    processor().undoHistory.clear();

    tapAt (*editor, { 0.0, 0.5, 1.0, 1.5 });
    EXPECT_NEAR (plainValue (ParamIDs::generativeTempo), 120.0f, 1.0e-3f);
    EXPECT_TRUE (editor->keyboardBand().tapGestureOpen());

    // The gesture stays open until tapping has stopped for a while.
    const auto lastTap = editor->keyboardBand().lastTapMillis();
    // The limit is exact: 2600 ms after the last tap the gesture is still open, and one
    // millisecond later it ends.
    editor->keyboardBand().endTapGestureWhenIdle (lastTap + 2600);
    EXPECT_TRUE (editor->keyboardBand().tapGestureOpen());
    editor->keyboardBand().endTapGestureWhenIdle (lastTap + 2601);
    EXPECT_FALSE (editor->keyboardBand().tapGestureOpen());

    auto& history = processor().undoHistory;
    ASSERT_TRUE (history.getUndoManager().canUndo());
    history.undo();
    EXPECT_NEAR (plainValue (ParamIDs::generativeTempo), 90.0f, 1.0e-3f);
    EXPECT_FALSE (history.getUndoManager().canUndo());
}

TEST_F (EditorTest, TapRuns)
{
    struct Case { const char* name; std::vector<double> taps; float expected; };
    // The expected tempo is 60 divided by the mean gap of the taps that count: gaps of 0.4 s and
    // 0.6 s average 0.5 s, which is 120 BPM. In the nine-tap run the 2 s gap at the start has to
    // drop out, or the mean would be 5.5 / 8 s, about 87 BPM.
    const Case cases[] = {
        { "one tap sets nothing", { 0.0 }, 90.0f },
        { "a bounce faster than the top tempo is dropped", { 0.0, 0.1, 0.5 }, 120.0f },
        { "a pause over 2.5 s starts a new run", { 0.0, 1.0, 4.0, 4.25 }, 240.0f },
        { "only the last seven taps count", { 0.0, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5 }, 120.0f },
        { "slow taps still make a run", { 0.0, 2.4 }, 25.0f },
        { "uneven taps are averaged", { 0.0, 0.4, 1.0 }, 120.0f },
    };
    auto* tempo = processor().parameters.getParameter (ParamIDs::generativeTempo);
    const float bottom = tempo->getNormalisableRange().start;

    for (const auto& c : cases)
    {
        // Each case taps from 1000 s again, so it needs an editor with no stored taps. The tempo
        // lives in the processor and is put back to 90 separately.
        auto fresh = openEditor();
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (90.0f));
        for (double t : c.taps)
            tapAt (*fresh, { t });
        // An expected tempo below the parameter's range, as 60 / 2.4 = 25 BPM may be, is raised to
        // the lowest tempo it allows.
        EXPECT_NEAR (plainValue (ParamIDs::generativeTempo), juce::jmax (bottom, c.expected), 1.0e-3f) << c.name;
    }
}

TEST_F (EditorTest, OnlyPlainClicksOnTheTempoKnobAreTaps)
{
    auto& knob = editor->keyboardBand().tempoKnob().slider;
    auto& listener = editor->keyboardBand().tapTempo();
    SyntheticMouse mouse (knob);
    const juce::Point<float> at { 10.0f, 10.0f };
    mouse.downAt = at;

    listener.mouseUp (mouse.event (at, {}, false));
    EXPECT_EQ (editor->keyboardBand().storedTaps(), 1u);

    listener.mouseUp (mouse.event (at.translated (0.0f, -30.0f), {}, true));
    listener.mouseUp (mouse.event (at, juce::ModifierKeys::rightButtonModifier, false));
    listener.mouseUp (mouse.event (at, juce::ModifierKeys::ctrlModifier, false));
    EXPECT_EQ (editor->keyboardBand().storedTaps(), 1u) << "drags and popup clicks are not taps";

    processor().transport.setHostReadings (true, 100.0, false, 4, 4);
    // The same click that was stored at first is ignored while the host reports 100 BPM.
    listener.mouseUp (mouse.event (at, {}, false));
    EXPECT_EQ (editor->keyboardBand().storedTaps(), 1u) << "the host's tempo wins";
}

TEST_F (EditorTest, ClosingTheEditorMidRunEndsTheTapGesture)
{
    auto* tempo = processor().parameters.getParameter (ParamIDs::generativeTempo);
    tempo->setValueNotifyingHost (tempo->convertTo0to1 (90.0f));
    processor().undoHistory.clear();

    tapAt (*editor, { 0.0, 0.5 });
    // Two taps move the tempo to 120 and leave the gesture open; without that, closing the editor
    // would have nothing to end.
    ASSERT_TRUE (editor->keyboardBand().tapGestureOpen());
    editor.reset();

    // The run is one finished step: a host or the history never sees a gesture left hanging.
    auto& history = processor().undoHistory;
    ASSERT_TRUE (history.getUndoManager().canUndo());
    history.undo();
    EXPECT_NEAR (plainValue (ParamIDs::generativeTempo), 90.0f, 1.0e-3f);
}
