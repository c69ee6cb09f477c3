#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

/**
    The content of the "Audio/MIDI Settings" window: JUCE's device selector on the application's
    device manager, and below it the metronome volume bound to its parameter.

    Everything takes effect at once: the selector changes the device manager directly and the
    slider moves the parameter. The device setup is saved with the application settings, the
    volume with the processor's parameters, so the window has nothing to confirm.

    The selector offers only what the processor has: its input and output channels (as stereo
    pairs) and a MIDI output only when the processor produces MIDI. It reads them from the
    processor that owns the parameter tree, through the plain JUCE processor interface.

    Message thread only.
*/
class AudioMidiSettingsContent : public juce::Component
{
public:
    AudioMidiSettingsContent (juce::AudioProcessorValueTreeState& parameters, juce::AudioDeviceManager& deviceManager);
    ~AudioMidiSettingsContent() override;

    void resized() override;

    /** "-∞ dB" at -100 dB and below, else the value rounded to whole dB (halves to even). */
    static juce::String volumeText (double decibels);
    /** The number at the start of the text, whatever follows it; 0 for a text without one. */
    static double volumeFromText (const juce::String& text);

private:
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label volumeLabel;
    juce::Slider volumeSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> volumeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioMidiSettingsContent)
};
