// What follows the selected part, and what the components and controllers ask of the window:
// each of them reaches the window only through the small interface it declares. Nothing here keeps
// an index of "its" part: every operation looks the selected part up again.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/OrvoLibrary.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"

#include <limits>

using TopLevelTab = OrvoSamplerAudioProcessorEditor::TopLevelTab;

//==============================================================================
// The parts as the window shows them.

const GenerativeTemplate& OrvoSamplerAudioProcessorEditor::partList() const
{
    // Parts are added, removed and reordered only here on the message thread (with processing
    // suspended); the audio block writes knob values into them, never their number or kind.
    // Reading those two needs neither the callback lock nor a copy.
    return audioProcessor.generativeEngine.getLiveTemplate();
}

int OrvoSamplerAudioProcessorEditor::selectedPartIndex() const
{
    const int count = (int) partList().parts.size();
    return count == 0 ? -1 : juce::jlimit (0, count - 1, audioProcessor.parameterMirror.getSelectedPartIndex());
}

void OrvoSamplerAudioProcessorEditor::updateEffectColours()
{
    const bool master = audioProcessor.parameterMirror.isMasterFxMode();
    const auto partColour = audioProcessor.liveTemplate.colourForPart (juce::jmax (0, selectedPartIndex()));
    for (auto* block : { &modulationBlock, &delayBlock, &reverbBlock })
        block->showColours (master, partColour);
}

void OrvoSamplerAudioProcessorEditor::pickForMidiLearn (const juce::String& parameterId)
{
    auto& map = audioProcessor.externalControlMap;
    if (map.isLearning())
        map.setPendingLearnParamID (parameterId);
}

//==============================================================================
// The readout and the selected part's state.

void OrvoSamplerAudioProcessorEditor::updateGenerativePartLabel()
{
    updateGenerativePartColours();

    const auto& live = partList();
    const int count = (int) live.parts.size();
    const int selected = selectedPartIndex();

    // While the import review plays tones on channel 16, the keys play there and show it too.
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    const bool auditioning = audioProcessor.output.getKeysPlayMode() != 0;
    const int keyboardChannel = juce::jlimit (1, 16, auditioning ? 16 : channel);
    keyBand.keyboard().setMidiChannel (keyboardChannel); // releases the keys it holds when the channel changes
    keyBand.keyboard().setMidiChannelsToDisplay ((1 << (juce::jlimit (1, 16, channel) - 1)) | (auditioning ? 1 << 15 : 0));

    pages.updatePartLinkChoices (count, selected);
    strip.updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::updateGenerativePartColours()
{
    const int selected = selectedPartIndex();
    const auto colour = selected >= 0 ? audioProcessor.liveTemplate.colourForPart (selected) : OrvoLookAndFeel::textDim;

    pages.showPartColour (colour);
    for (auto* knob : std::initializer_list<juce::Slider*> { &keyBand.glideKnob().slider, &keyBand.cutoffKnob().ring, &keyBand.resonanceKnob().ring })
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    centreDial.setArcColour (colour);

    header.instrumentButton().setColour (juce::TextButton::buttonColourId, colour);
    updateEffectColours();
}

//==============================================================================
// The pages.

void OrvoSamplerAudioProcessorEditor::updateGenerativePanel()
{
    pages.updateGenerativePanel();
}

//==============================================================================
// Choosing the part.

void OrvoSamplerAudioProcessorEditor::selectPartAndShowIt (int index)
{
    // The Arrange view stays: it shows every part's arrangement, whichever is selected.
    pages.followPage (PartPages::tabOfPartKind (partList().parts[(size_t) index].kind));
    audioProcessor.parameterMirror.selectGenerativePartAndLoad (index);
    strip.updateInstrumentLabel();
    pages.updateTopLevelTab();
}

GenerativePart::PartKind OrvoSamplerAudioProcessorEditor::shownPartKind() const
{
    switch (pages.currentTab())
    {
        case TopLevelTab::MIDI: return GenerativePart::MidiImport;
        case TopLevelTab::Drum: return GenerativePart::Drum;
        case TopLevelTab::Generative: break;
    }
    return GenerativePart::Generative;
}

void OrvoSamplerAudioProcessorEditor::showAddedPart (GenerativePart::PartKind kind)
{
    pages.choosePage (PartPages::tabOfPartKind (kind));
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::showChangedParts()
{
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    updateGenerativePartLabel();
    updateGenerativePanel();
}

void OrvoSamplerAudioProcessorEditor::stripSelectedPart()
{
    strip.updateInstrumentLabel();
    const int index = selectedPartIndex();
    pages.followPage (index >= 0 ? PartPages::tabOfPartKind (partList().parts[(size_t) index].kind) : TopLevelTab::Generative);
    pages.updateTopLevelTab();
}

//==============================================================================
// Following a change made outside the window.

void OrvoSamplerAudioProcessorEditor::refreshStructure()
{
    if (const int index = selectedPartIndex(); index >= 0)
    {
        pages.followPage (PartPages::tabOfPartKind (partList().parts[(size_t) index].kind));
    }

    pages.updateTopLevelTab();
    strip.updateInstrumentLabel();
    header.refreshMasterFxSwitch();
    updateEffectColours();
    repaint();
}

void OrvoSamplerAudioProcessorEditor::showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor)
{
    automatable.showLaneEditor (target, anchor);
}

//==============================================================================
// What the template workflow needs of the window.

void OrvoSamplerAudioProcessorEditor::templateSwitchEnded()
{
    header.updateGenerativeTemplateLabel();
    header.templateNameLabel().setAlpha (1.0f);
}

void OrvoSamplerAudioProcessorEditor::showLoadedTemplate()
{
    header.keyModeBox().setSelectedId ((int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode) + 1,
                                       juce::dontSendNotification);
    refreshStructure();
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    // The page of the template's first part; the Generative page for a template without parts.
    const auto& parts = partList().parts;
    pages.followPage (parts.empty() ? TopLevelTab::Generative : PartPages::tabOfPartKind (parts.front().kind));
    pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::showNewTemplate()
{
    header.playStopButton().setToggleState (audioProcessor.transport.isPlaying(), juce::dontSendNotification);
    pages.chooseFirstPage();
    refreshStructure();
    pages.updateTopLevelTab();
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
}

//==============================================================================
// What the library set-up and the header menus tell the window.

void OrvoSamplerAudioProcessorEditor::libraryMoved()
{
    header.productButton().setTooltip (OrvoLibrary::getRootFolder().getFullPathName());
}

void OrvoSamplerAudioProcessorEditor::controlHelpSwitched (bool shown)
{
    if (tooltipWindow)
        tooltipWindow->setMillisecondsBeforeTipAppears (shown ? 500 : std::numeric_limits<int>::max());
}
