#include "processor/ParameterHolder.h"
#include "processor/ParamIDs.h"

#include "ui/AutomatableKnob.h"
#include "ui/ParameterControls.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
void setParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float parameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue (id)->load();
}
} // namespace

TEST (ParameterControls, EachControlFollowsItsParameterBothWays)
{
    orvo::test::ParameterHolder holder;
    auto& tree = holder.tree;
    ControlRegistry registry;

    CaptionedComboBox keyBox;
    keyBox.addItemList ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1);
    keyBox.bind (tree, ParamIDs::generativeKeyRoot, registry);
    ParameterToggle<juce::TextButton> metronome;
    metronome.bind (tree, ParamIDs::metronomeEnabled, registry);
    RotaryKnob gain;
    gain.bind (tree, ParamIDs::masterGain, registry);

    // The parameter moves the controls.
    setParameter (tree, ParamIDs::generativeKeyRoot, 4.0f);
    setParameter (tree, ParamIDs::metronomeEnabled, 1.0f);
    setParameter (tree, ParamIDs::masterGain, -12.0f);
    EXPECT_EQ (keyBox.getText(), "E");
    EXPECT_TRUE (metronome.getToggleState());
    EXPECT_NEAR (gain.slider.getValue(), -12.0, 1.0e-3);

    // The controls move the parameter.
    keyBox.setSelectedId (8, juce::sendNotificationSync);
    metronome.setToggleState (false, juce::sendNotificationSync);
    gain.slider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (tree, ParamIDs::generativeKeyRoot), 7.0f);
    EXPECT_EQ (parameterValue (tree, ParamIDs::metronomeEnabled), 0.0f);
    EXPECT_NEAR (parameterValue (tree, ParamIDs::masterGain), 3.0f, 1.0e-3f);

    // Each is the registered control of its parameter, named by it.
    EXPECT_EQ (registry.entries().size(), 3u);
    for (const auto& [control, id] : std::initializer_list<std::pair<juce::Component*, juce::String>> {
             { &keyBox, ParamIDs::generativeKeyRoot }, { &metronome, ParamIDs::metronomeEnabled }, { &gain.slider, ParamIDs::masterGain } })
    {
        ASSERT_NE (registry.parameterOf (control), nullptr) << id;
        EXPECT_EQ (*registry.parameterOf (control), id);
        EXPECT_EQ (control->getComponentID(), id);
    }
}

TEST (ParameterControls, RegistryHoldsOnlyLivingControlsWhicheverGoesFirst)
{
    orvo::test::ParameterHolder holder;
    juce::StringArray touched;

    {
        ControlRegistry registry;
        registry.onControlTouched = [&touched] (const juce::String& id) { touched.add (id); };
        auto knob = std::make_unique<RotaryKnob>();
        knob->bind (holder.tree, ParamIDs::masterGain, registry);
        // Binding again moves the entry rather than adding one.
        knob->bind (holder.tree, ParamIDs::generativeTempo, registry);
        ASSERT_EQ (registry.entries().size(), 1u);
        EXPECT_EQ (*registry.parameterOf (&knob->slider), ParamIDs::generativeTempo);

        // A drag on the knob names its parameter for MIDI learn.
        knob->slider.onDragStart();
        EXPECT_EQ (touched, juce::StringArray { ParamIDs::generativeTempo });

        knob.reset();
        EXPECT_TRUE (registry.entries().empty());
    }

    // The registry going first leaves the control bound, still working and safe to destroy.
    auto toggle = std::make_unique<ParameterToggle<juce::TextButton>>();
    {
        ControlRegistry registry;
        toggle->bind (holder.tree, ParamIDs::metronomeEnabled, registry);
    }
    toggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (parameterValue (holder.tree, ParamIDs::metronomeEnabled), 1.0f);
    toggle.reset();
}

TEST (AutomatableKnob, RingLendsTheTextBoxUntilAMomentAfterItsLastDrag)
{
    orvo::test::ParameterHolder holder;
    ControlRegistry registry;
    auto knob = std::make_unique<AutomatableKnob>();
    knob->bind (holder.tree, ParamIDs::masterGain, registry);
    knob->bindRing (holder.tree, ParamIDs::generativeVolumeAutomationChance);
    knob->slider.textFromValueFunction = [] (double) { return juce::String ("own"); };
    knob->slider.updateText();

    // The ring follows its parameter but is not the registered control of anything.
    setParameter (holder.tree, ParamIDs::generativeVolumeAutomationChance, 0.25f);
    EXPECT_NEAR (knob->ring.getValue(), 0.25, 1.0e-6);
    EXPECT_FALSE (registry.contains (&knob->ring));
    EXPECT_TRUE (registry.contains (&knob->slider));

    auto text = [&knob] { return knob->slider.getTextFromValue (knob->slider.getValue()); };

    knob->ring.onDragStart();
    EXPECT_EQ (text(), "25 %");
    knob->ring.setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (text(), "50 %");
    EXPECT_NEAR (parameterValue (holder.tree, ParamIDs::generativeVolumeAutomationChance), 0.5f, 1.0e-6f);
    knob->ring.onDragEnd();
    const auto firstRelease = juce::Time::getMillisecondCounter();

    // A second drag before the restore keeps the chance; only its own end brings the text back.
    knob->ring.onDragStart();
    knob->restoreTextIfDue (firstRelease + 5000);
    EXPECT_EQ (text(), "50 %");
    // Read before the release, so that however long the release takes, half the delay after this
    // is before the restore is due.
    const auto secondRelease = juce::Time::getMillisecondCounter();
    knob->ring.onDragEnd();
    knob->restoreTextIfDue (secondRelease + AutomatableKnob::textRestoreDelayMs / 2);
    EXPECT_EQ (text(), "50 %");
    knob->restoreTextIfDue (juce::Time::getMillisecondCounter() + AutomatableKnob::textRestoreDelayMs);
    EXPECT_EQ (text(), "own");

    // A knob that goes while a restore is pending takes its timer along.
    knob->ring.onDragStart();
    knob->ring.onDragEnd();
    knob.reset();
    EXPECT_TRUE (registry.entries().empty());
}
