/*
 * Builds the audio and MIDI settings page and opens it in a window. The constructor sizes JUCE's
 * device selector from the processor's first input and output bus, ties the metronome slider to
 * its parameter and then replaces the slider's texts with its own. showAudioMidiSettingsDialog
 * searches for JUCE's standalone window above the editor, and only with that window and its plugin
 * holder at hand does it create the page, on the holder's device manager.
 */
#include "editor/AudioMidiSettingsContent.h"

#include "editor/menus/HeaderMenus.h"
#include "processor/ParamIDs.h"
#include "ui/ModelessToolWindow.h"

// JUCE's standalone window, only to recognise it above the editor and reach its device manager.
// The header's one inline function that depends on these switches is given the application's
// values, so it reads alike in every file that includes it.
#ifndef JucePlugin_Build_Standalone
 #define JucePlugin_Build_Standalone 1
 // Marks that the standalone switch was set here; the switches are undone after the include only
 // in that case.
 #define ORVO_UNDEFINE_STANDALONE_SWITCHES 1
#endif
#ifndef JucePlugin_Enable_IAA
 #define JucePlugin_Enable_IAA 0
#endif
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#ifdef ORVO_UNDEFINE_STANDALONE_SWITCHES
 #undef JucePlugin_Build_Standalone
 #undef JucePlugin_Enable_IAA
 #undef ORVO_UNDEFINE_STANDALONE_SWITCHES
#endif

#include <cmath>

namespace
{
// Gives 0 when the processor has no such bus. It asks for the default layout, so the count does
// not depend on the layout in use at the moment.
int defaultChannelCount (juce::AudioProcessor& processor, bool isInput)
{
    const auto* bus = processor.getBus (isInput, 0);
    return bus == nullptr ? 0 : juce::jmax (0, bus->getDefaultLayout().size());
}
} // namespace

AudioMidiSettingsContent::AudioMidiSettingsContent (juce::AudioProcessorValueTreeState& parameters, juce::AudioDeviceManager& deviceManager)
    : deviceSelector (deviceManager, 0, defaultChannelCount (parameters.processor, true), 0, defaultChannelCount (parameters.processor, false),
                      true, parameters.processor.producesMidi(), true, false)
{
    addAndMakeVisible (deviceSelector);

    volumeLabel.setText ("Metronome Volume", juce::dontSendNotification);
    volumeLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (volumeLabel);

    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 22);
    addAndMakeVisible (volumeSlider);

    volumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters,
                                                                                               ParamIDs::metronomeGain, volumeSlider);
    // After the attachment, which installs the parameter's own texts.
    volumeSlider.textFromValueFunction = [] (double value) { return volumeText (value); };
    volumeSlider.valueFromTextFunction = [] (const juce::String& text) { return volumeFromText (text); };
    // Setting the two functions does not refresh the text box, which would keep the attachment's
    // wording until the next change.
    volumeSlider.updateText();

    // Calls resized, so it comes after the children are set up.
    setSize (500, 620);
}

AudioMidiSettingsContent::~AudioMidiSettingsContent()
{
    // The attachment listens to the slider, so it has to go first.
    volumeAttachment.reset();
}

juce::String AudioMidiSettingsContent::volumeText (double decibels)
{
    if (decibels <= -100.0)
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));
    // -99.6 reads "-100 dB", not infinity. -0.4 rounds to minus zero, and the int cast drops the
    // sign.
    return juce::String ((int) std::nearbyint (decibels)) + " dB";
}

double AudioMidiSettingsContent::volumeFromText (const juce::String& text)
{
    return text.getDoubleValue();
}

void AudioMidiSettingsContent::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto row = area.removeFromBottom (30);
    volumeLabel.setBounds (row.removeFromLeft (130));
    volumeSlider.setBounds (row);
    area.removeFromBottom (10);
    deviceSelector.setBounds (area);
}

//==============================================================================
void HeaderMenus::showAudioMidiSettingsDialog()
{
    // Inside a host the host owns the devices: there is nothing of ours to set up.
    auto* standalone = dynamic_cast<juce::StandaloneFilterWindow*> (windowComponent.getTopLevelComponent());
    if (standalone == nullptr || standalone->getPluginHolder() == nullptr)
        return;

    auto content = std::make_unique<AudioMidiSettingsContent> (topics.parameters, standalone->getPluginHolder()->deviceManager);
    // Read before the content is moved into the options, which leaves this pointer null.
    const auto background = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "Audio/MIDI Settings", background, std::move (content), nullptr, false);
    options.launchAsync();
}
