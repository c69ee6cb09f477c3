// The knob kits: bindings to parameters, MIDI learn by dragging, the arc knobs' value bubble and
// the master gain's step buttons.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

using namespace orvo::test;

TEST_F (EditorTest, EveryBoundControlCarriesItsParameterId)
{
    const auto& ids = editor->getControlParameterIds();
    // Without this, an empty map would skip the loop and pass unnoticed.
    ASSERT_FALSE (ids.empty());

    for (const auto& [control, id] : ids)
    {
        EXPECT_EQ (control->getComponentID(), id);
        EXPECT_NE (processor().parameters.getParameter (id), nullptr) << id;
    }

    // The part-setting knobs are bound to the parameter the part-setting table names.
    juce::String restId;
    // The row is found by its member pointer and not by a name typed here. If no row were visited,
    // restId would stay empty and the comparison below would fail.
    PartSettingsTable::visitRowOf (&GenerativePart::restProbability, [&restId] (const auto& row) { restId = row.parameterId; });
    EXPECT_EQ (ids.at (&EditorAccess::restKnob (*editor).slider), restId);
}

TEST_F (EditorTest, DraggingAPartSettingKnobMovesItsParameterAsOneStep)
{
    installParts (harness, { GenerativePart::Generative });
    editor = openEditor();
    // The reference is taken only after the editor has been replaced, since one into the old
    // editor would dangle.
    auto& knob = EditorAccess::restKnob (*editor).slider;
    ASSERT_TRUE (knob.isVisible());

    // Starts from an empty history, so that canUndo() being false after a single undo proves the
    // whole drag was one step.
    processor().undoHistory.clear();
    const float before = plainValue (ParamIDs::generativeRest);
    SyntheticMouse (knob).dragUp (60.0f);

    EXPECT_GT (plainValue (ParamIDs::generativeRest), before + 0.1f);
    EXPECT_NEAR (knob.getValue(), plainValue (ParamIDs::generativeRest), 1.0e-4);

    auto& undo = processor().undoHistory.getUndoManager();
    ASSERT_TRUE (undo.canUndo());
    processor().undoHistory.undo();
    EXPECT_NEAR (plainValue (ParamIDs::generativeRest), before, 1.0e-4f);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (EditorTest, MidiLearnPicksTheDraggedControl)
{
    struct Case { const char* name; juce::Slider& slider; juce::String parameterId; };
    // The velocity knob appears twice because its ring and its disc are separate sliders, each
    // with its own parameter.
    const Case cases[] = {
        { "knob", EditorAccess::restKnob (*editor).slider, ParamIDs::generativeRest },
        { "tick knob", EditorAccess::volumeKnob (*editor).slider, ParamIDs::generativePartGain },
        { "master gain", EditorAccess::masterGainKnob (*editor).slider, ParamIDs::masterGain },
        { "arc knob", EditorAccess::attackKnob (*editor).slider, ParamIDs::attack },
        { "velocity ring", EditorAccess::velocityRangeKnob (*editor).ringSlider, ParamIDs::generativeVelocityMin },
        { "velocity disc", EditorAccess::velocityRangeKnob (*editor).innerSlider, ParamIDs::generativeVelocityMax },
    };
    auto& map = processor().externalControlMap;

    for (const auto& c : cases)
    {
        // From the second case on, this also shows that the ID picked in the case before does not
        // linger once learning is off.
        map.setLearning (false);
        SyntheticMouse (c.slider).dragUp (5.0f);
        EXPECT_EQ (map.getPendingLearnParamID(), juce::String()) << c.name << ": learn is off";

        map.setLearning (true);
        SyntheticMouse (c.slider).dragUp (5.0f);
        EXPECT_EQ (map.getPendingLearnParamID(), c.parameterId) << c.name;
    }
    map.setLearning (false);
}

TEST_F (EditorTest, ArcKnobShowsItsValueInTheBubbleWhileHoveredOrDragged)
{
    auto& arc = EditorAccess::attackKnob (*editor).slider;
    auto& bubble = EditorAccess::arcValueBubble (*editor);
    SyntheticMouse mouse (arc);
    // The pointer goes on the ring itself, level with the centre and one radius to its left.
    const auto onRing = arc.getLocalBounds().toFloat().getCentre().translated (-arc.arcRadius, 0.0f);

    arc.mouseEnter (mouse.event (onRing, {}, false));
    ASSERT_TRUE (bubble.isVisible());
    EXPECT_EQ (EditorAccess::arcValueBubbleText (*editor), arc.getTextFromValue (arc.getValue()));
    // The attack arc lies left of the gain knob with its bubble outside the ring.
    EXPECT_LT (bubble.getRight(), editor->getLocalArea (&arc, arc.getLocalBounds()).getCentreX() - (int) arc.arcRadius);

    // 0.5 is half of the slider's travel, which here reads 5.0. The synchronous notification lets
    // the bubble be checked on the next line.
    arc.setValue (arc.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    EXPECT_EQ (EditorAccess::arcValueBubbleText (*editor), "5.0");

    arc.mouseExit (mouse.event (onRing, {}, false));
    EXPECT_FALSE (bubble.isVisible());
}

TEST_F (EditorTest, GainStepsClampAtTheEndsAndStillRecordAStep)
{
    auto* gain = processor().parameters.getParameter (ParamIDs::masterGain);
    const auto& range = gain->getNormalisableRange();

    struct Case { float start; float step; float expected; };
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -6.0f, -1.0f, -7.0f },
        { range.start, -1.0f, range.start },
        { range.end, 1.0f, range.end },
    };

    for (const auto& c : cases)
    {
        // The host's side of a parameter runs from 0 to 1, so the dB value is converted first. The
        // history is cleared after this, so setting the start value can't count as the step.
        gain->setValueNotifyingHost (gain->convertTo0to1 (c.start));
        processor().undoHistory.clear();

        editor->masterDial().nudgeGain (c.step);

        EXPECT_NEAR (plainValue (ParamIDs::masterGain), c.expected, 1.0e-3f) << c.start << " + " << c.step;
        // Closes a gesture that may still be open, so that canUndo() gives the final answer. Only
        // a value that moved leaves a step: -6 to -7 does, while a step down from range.start
        // stays put and leaves nothing to undo.
        processor().undoHistory.commitOpenGestures();
        EXPECT_EQ (processor().undoHistory.getUndoManager().canUndo(), c.expected != c.start) << c.start << " + " << c.step;
    }
}

TEST_F (EditorTest, ComboBoxAndToggleMoveTheirPartSettings)
{
    installParts (harness, { GenerativePart::Generative });
    editor = openEditor();
    auto& box = EditorAccess::runNoteLengthBox (*editor);
    auto& toggle = EditorAccess::randomLengthToggle (*editor);

    // Item IDs count from 1: the third item is the parameter's third choice.
    box.setSelectedId (3, juce::sendNotificationSync);
    // The parameter counts its choices from 0, so item ID 3 is value 2.
    EXPECT_EQ (plainValue (ParamIDs::generativeRunNoteLength), 2.0f);
    EXPECT_EQ (box.getText(), "16th");

    ASSERT_TRUE (box.isEnabled());
    toggle.triggerClick();
    // triggerClick() works through the message loop, so the box is polled until it locks, for at
    // most a second.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! box.isEnabled(); }, 1000)) << "random lengths lock the chosen length";
    EXPECT_EQ (plainValue (ParamIDs::generativeRandomizeRunNoteLength), 1.0f);
    EXPECT_EQ (editor->getControlParameterIds().at (&toggle), ParamIDs::generativeRandomizeRunNoteLength);
}
