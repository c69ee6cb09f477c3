// The effects section: the delay time range that follows the delay kind, the sync switches that
// swap a knob for a note-value knob, the Master FX view and the knobs' bindings.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

using namespace orvo::test;

/** The effect controls, for these tests only. */
struct EffectsAccess
{
    static EffectBlock& delay (Editor& e)                        { return e.effectBlock (EffectBlock::Kind::delay); }
    static EffectBlock& modulation (Editor& e)                   { return e.effectBlock (EffectBlock::Kind::modulation); }
    static EffectBlock& reverb (Editor& e)                       { return e.effectBlock (EffectBlock::Kind::reverb); }

    static juce::ComboBox& delayType (Editor& e)                 { return delay (e).typeBox(); }
    static Editor::KnobControl& delayTime (Editor& e)            { return delay (e).rightKnob(); }
    // noteValueKnob returns a pointer, and it is dereferenced here without a check. The list in
    // knobs has such a knob for the delay and the modulation but none for the reverb, so there is
    // no matching accessor for that block.
    static Editor::KnobControl& delayDivision (Editor& e)        { return *delay (e).noteValueKnob(); }
    static Editor::KnobControl& modulationRate (Editor& e)       { return modulation (e).rightKnob(); }
    static Editor::KnobControl& modulationDivision (Editor& e)   { return *modulation (e).noteValueKnob(); }
    static juce::TextButton& delaySync (Editor& e)               { return delay (e).toggleUnderRightKnob(); }
    static juce::TextButton& modulationSync (Editor& e)          { return modulation (e).toggleUnderRightKnob(); }
    static juce::TextButton& masterFx (Editor& e)                { return e.headerBar().masterFxButton(); }
    static juce::TextButton& reverbSwitch (Editor& e)            { return reverb (e).switchButton(); }
    // Reverb has its freeze button in the place where the other two blocks have their sync switch.
    static juce::TextButton& freeze (Editor& e)                  { return reverb (e).toggleUnderRightKnob(); }

    /** Every effect knob with the parameter it should move. */
    static std::vector<std::pair<Editor::KnobControl*, juce::String>> knobs (Editor& e)
    {
        // Four knobs each for modulation and delay and three for reverb. The pointers lead into
        // the given editor, so the list is of no use once that editor is closed.
        return { { &modulation (e).rightKnob(), ParamIDs::generativeChorusRate },
                 { &modulation (e).lowerKnob(), ParamIDs::generativeChorusDepth },
                 { &modulation (e).mixKnob(), ParamIDs::generativeChorusMix },
                 { modulation (e).noteValueKnob(), ParamIDs::generativeChorusSyncDivision },
                 { &delay (e).rightKnob(), ParamIDs::generativeDelayTime },
                 { &delay (e).lowerKnob(), ParamIDs::generativeDelayFeedback },
                 { &delay (e).mixKnob(), ParamIDs::generativeDelayMix },
                 { delay (e).noteValueKnob(), ParamIDs::generativeDelaySyncDivision },
                 { &reverb (e).rightKnob(), ParamIDs::generativeReverbRoomSize },
                 { &reverb (e).lowerKnob(), ParamIDs::generativeReverbDamping },
                 { &reverb (e).mixKnob(), ParamIDs::generativeReverbMix } };
    }
};

namespace
{
void pressButton (juce::Button& button)
{
    // triggerClick only posts the click as a message. The loop has to run before the button's
    // handler has done its work, so a check right after triggerClick would still see the old
    // state.
    button.triggerClick();
    runMessageLoopFor (30);
}

juce::Colour fillOf (Editor::KnobControl& knob) { return knob.slider.findColour (juce::Slider::rotarySliderFillColourId); }
// The colour for the switched-on state, which can be read while the button is off.
juce::Colour onColourOf (juce::Button& button)  { return button.findColour (juce::TextButton::buttonOnColourId); }
} // namespace

class EffectsControlsTest : public EditorTest
{
protected:
    // Runs after the fixture's constructor, so the part arrives while the editor is already open,
    // unlike in openWithParts, which opens a new editor on its parts.
    void SetUp() override { installParts (harness, { GenerativePart::Generative }); }

    // Ids start at 1 because a juce::ComboBox uses 0 for "nothing selected": type 0 is id 1. The
    // synchronous notification makes the box's listeners run before the call returns.
    void chooseDelayType (int type) { EffectsAccess::delayType (*editor).setSelectedId (type + 1, juce::sendNotificationSync); }

    juce::NormalisableRange<float> timeParameterRange()
    {
        // The range of the parameter as the host sees it, separate from the range set on the
        // slider.
        return processor().parameters.getParameter (ParamIDs::generativeDelayTime)->getNormalisableRange();
    }
};

// The knob takes the narrower range of the chosen delay kind, while the parameter keeps 12 to 2000
// ms. Hosts store automation as a 0 to 1 share of the parameter's range, so a range that moved
// with the kind would give recorded automation other times.
TEST_F (EffectsControlsTest, DelayTypeLimitsTheTimeKnobButNeverTheParametersRange)
{
    // In the first row Digital allows 1500 ms, but Analog ends at 800, so the time drops to 800.
    // In the last one Tape's 1000 ms is cut to the same 800.
    const struct
    {
        int fromType;
        float timeMs;
        int toType;
        float expectedMs;
        double knobMin, knobMax;
    } cases[] {
        { 1, 1500.0f, 0, 800.0f, 20.0, 800.0 },   // Digital to Analog: down to Analog's longest
        { 0, 800.0f, 1, 800.0f, 12.0, 2000.0 },   // back to Digital: the time stays
        { 1, 20.0f, 2, 50.0f, 50.0, 1200.0 },     // Tape at 20 ms: up to Tape's shortest
        { 2, 1000.0f, 0, 800.0f, 20.0, 800.0 },
    };

    auto& knob = EffectsAccess::delayTime (*editor).slider;
    for (const auto& c : cases)
    {
        // The starting kind is chosen before the time is written. The other way round, changing to
        // that kind could already limit the time and the row would start from a wrong value.
        chooseDelayType (c.fromType);
        processor().parameterMirror.writeParameter (ParamIDs::generativeDelayTime, c.timeMs);
        chooseDelayType (c.toType);

        EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeDelayType), (float) c.toType);
        EXPECT_NEAR (plainValue (ParamIDs::generativeDelayTime), c.expectedMs, 0.01f) << c.fromType << " to " << c.toType;
        EXPECT_NEAR (knob.getValue(), c.expectedMs, 0.01);
        EXPECT_EQ (knob.getMinimum(), c.knobMin);
        EXPECT_EQ (knob.getMaximum(), c.knobMax);
        // The skew stays the same for each kind and gives short times more of the knob's travel.
        // For Digital, the middle of the travel is 12 + 1988 × 0.5^(1 / 0.3), about 209 ms,
        // instead of 1006.
        EXPECT_NEAR (knob.getSkewFactor(), 0.3, 1.0e-9);

        const auto range = timeParameterRange();
        EXPECT_EQ (range.start, 12.0f);
        EXPECT_EQ (range.end, 2000.0f);
        EXPECT_NEAR (range.skew, 0.3f, 1.0e-6f);
    }

    // Typed text keeps its whole milliseconds within the kind's range.
    chooseDelayType (1);
    // The fraction is dropped, not rounded: "250.7" gives 250, where rounding would give 251.
    knob.setValue (knob.getValueFromText ("250.7"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeDelayTime), 250.0f);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "250 ms");
    chooseDelayType (0);
    // 250 ms is valid for Analog too, so the change of kind leaves it alone. The typed 1900 is
    // then beyond the knob's end and stops at 800.
    knob.setValue (knob.getValueFromText ("1900"), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (ParamIDs::generativeDelayTime), 800.0f);
}

TEST_F (EffectsControlsTest, SyncSwapsTheKnobForANoteValueKnobInTheSamePlace)
{
    editor->setVisible (true);
    // Holds references to the controls, so the loop works on the open editor itself. The caption
    // is the text expected on the note-value knob.
    const struct
    {
        const char* what;
        juce::TextButton& toggle;
        Editor::KnobControl& free;
        Editor::KnobControl& division;
        juce::String syncId, divisionId, freeId;
        const char* caption;
    } pairs[] {
        { "delay", EffectsAccess::delaySync (*editor), EffectsAccess::delayTime (*editor), EffectsAccess::delayDivision (*editor),
          ParamIDs::generativeDelaySyncEnabled, ParamIDs::generativeDelaySyncDivision, ParamIDs::generativeDelayTime, "Dly Time" },
        { "modulation", EffectsAccess::modulationSync (*editor), EffectsAccess::modulationRate (*editor),
          EffectsAccess::modulationDivision (*editor), ParamIDs::generativeChorusSyncEnabled, ParamIDs::generativeChorusSyncDivision,
          ParamIDs::generativeChorusRate, "Mod Rate Freq" },
    };

    for (auto& p : pairs)
    {
        SCOPED_TRACE (p.what);
        EXPECT_EQ (p.free.slider.getBounds(), p.division.slider.getBounds());
        EXPECT_TRUE (p.free.slider.isVisible());
        EXPECT_FALSE (p.division.slider.isVisible());
        // Remembered to show at the end that switching sync on, choosing a note value and
        // switching back leave the free setting as it was.
        const float freeValue = plainValue (p.freeId);

        pressButton (p.toggle);
        EXPECT_FLOAT_EQ (plainValue (p.syncId), 1.0f);
        EXPECT_FALSE (p.free.slider.isVisible());
        EXPECT_FALSE (p.free.caption.isVisible());
        EXPECT_TRUE (p.division.slider.isVisible());
        EXPECT_TRUE (p.division.caption.isVisible());
        EXPECT_EQ (p.division.caption.getText(), p.caption);
        // The division of a fresh part, read before the test moves the knob.
        EXPECT_EQ (p.division.slider.getTextFromValue (p.division.slider.getValue()), "1/4");

        // The parameter stores a position in the list of note values, not a length: 11 is shown as
        // "1/2".
        p.division.slider.setValue (11.0, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (plainValue (p.divisionId), 11.0f);
        EXPECT_EQ (p.division.slider.getTextFromValue (p.division.slider.getValue()), "1/2");

        // The switch follows the parameter too, as after an undo or a part change.
        processor().parameterMirror.writeParameter (p.syncId, 0.0f);
        // No message loop runs between the write and this check, so the swap has to happen within
        // writeParameter itself.
        EXPECT_TRUE (p.free.slider.isVisible());
        EXPECT_FALSE (p.division.slider.isVisible());
        EXPECT_FLOAT_EQ (plainValue (p.freeId), freeValue);
    }
}

TEST_F (EffectsControlsTest, MasterFxShowsTheMasterChainInTheBlocksColours)
{
    // Part and master chain get different delay kinds, times and reverb switches, so each value
    // read later tells which of the two is shown.
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        t.parts[0].effects.delayType = 1;
        t.parts[0].effects.delayTimeMs = 1500.0f;
        t.parts[0].effects.reverbEnabled = false;
        t.masterEffectSettings.delayType = 2;
        t.masterEffectSettings.delayTimeMs = 900.0f;
        t.masterEffectSettings.reverbEnabled = true;
    });
    // The edit changed only the template. The parameters are loaded from it before the new editor
    // opens, and the controls are fetched after that, since the old editor's are gone.
    processor().parameterMirror.loadSelectedPartIntoParameters();
    editor = openEditor();

    auto& time = EffectsAccess::delayTime (*editor);
    auto& reverb = EffectsAccess::reverbSwitch (*editor);
    const auto partColour = processor().partColours.colourForPart (0);
    EXPECT_NEAR (time.slider.getValue(), 1500.0, 0.01);
    EXPECT_FALSE (reverb.getToggleState());
    EXPECT_EQ (fillOf (time), partColour);
    EXPECT_EQ (onColourOf (EffectsAccess::freeze (*editor)), partColour);

    pressButton (EffectsAccess::masterFx (*editor));
    EXPECT_NEAR (time.slider.getValue(), 900.0, 0.01);
    // 1200 is Tape's longest time, so the knob's range has followed the master's kind as well as
    // its value.
    EXPECT_EQ (time.slider.getMaximum(), 1200.0) << "the master delay is a tape delay";
    EXPECT_TRUE (reverb.getToggleState());
    // In the part view the blocks share the part's colour; here each has its own, purple for
    // delay, pink for modulation and cyan for reverb.
    EXPECT_EQ (fillOf (time), OrvoLookAndFeel::accentPurple);
    EXPECT_EQ (fillOf (EffectsAccess::modulationRate (*editor)), OrvoLookAndFeel::accentPink);
    EXPECT_EQ (onColourOf (EffectsAccess::freeze (*editor)), OrvoLookAndFeel::accentCyan);

    // An edit in this view lands in the master chain, not in the part.
    time.slider.setValue (700.0, juce::sendNotificationSync);
    // Has to run before the template is copied, so that the slider's new value has been carried on
    // from the parameters.
    processor().parameterMirror.updateEngineParameters();
    const auto edited = processor().templateEdits.copyLiveTemplate();
    EXPECT_NEAR (edited.masterEffectSettings.delayTimeMs, 700.0f, 0.01f);
    EXPECT_NEAR (edited.parts[0].effects.delayTimeMs, 1500.0f, 0.01f);

    // The second press goes back to the part: its 1500 ms is untouched by the edit to 700, and the
    // range is Digital's again.
    pressButton (EffectsAccess::masterFx (*editor));
    EXPECT_NEAR (time.slider.getValue(), 1500.0, 0.01);
    EXPECT_EQ (time.slider.getMaximum(), 2000.0);
    EXPECT_FALSE (reverb.getToggleState());
    EXPECT_EQ (fillOf (time), partColour);
}

TEST_F (EffectsControlsTest, EachEffectKnobMovesItsParameter)
{
    for (auto [knob, parameterId] : EffectsAccess::knobs (*editor))
    {
        auto& slider = knob->slider;
        // Checks the binding by id first; the steps below then show that moving the slider really
        // reaches that parameter.
        EXPECT_EQ (editor->getControlParameterIds().at (&slider), parameterId);

        const float before = plainValue (parameterId);
        // Goes to the far side of the travel, so the knob moves by at least 0.3 of it wherever it
        // stands: from 0.25 to 0.8, from 0.5 to 0.2. That is a clear change for a knob with steps
        // too, such as the note values.
        const double proportion = slider.valueToProportionOfLength (slider.getValue()) < 0.5 ? 0.8 : 0.2;
        slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);

        EXPECT_NE (plainValue (parameterId), before) << parameterId;
        // The tolerance grows with the value, since the parameter is a float and the slider a
        // double: about 0.7 at 700, but 0.0015 at 0.5.
        EXPECT_NEAR (plainValue (parameterId), slider.getValue(), 1.0e-3 * (1.0 + std::abs (slider.getValue()))) << parameterId;
    }
}
