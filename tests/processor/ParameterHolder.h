// The smallest processor that owns ORVO's parameter tree, for tests of the parts that move parameters.
#pragma once

#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvo::test
{
// The overrides satisfy AudioProcessor's pure virtual functions with inert answers. No audio is
// processed and no state is saved, so what a test observes comes from the parameters alone.
class ParameterHolder : public juce::AudioProcessor
{
public:
    // The tree's constructor hands the layout's parameters to this processor, which then owns them
    // and lists them in layout order through getParameters(). The null argument means that changes
    // have no undo manager.
    ParameterHolder() : tree (*this, nullptr, "PARAMETERS", ParameterLayout::create()) {}

    const juce::String getName() const override { return "ParameterHolder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** The parameter's normalised value. */
    float normalised (const juce::String& id) { return tree.getParameter (id)->getValue(); }

    // Public so that tests can look parameters up by ID; an unknown ID gives a null pointer.
    juce::AudioProcessorValueTreeState tree;
};
} // namespace orvo::test
