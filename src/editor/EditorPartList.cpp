#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/PartParameterId.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoAlert.h"

// What follows the selected part: the part strip, the keyboard's channel, the part-link choices,
// the colours of the part controls, the top-level tabs and the pages. Nothing here keeps an index
// of "its" part: every operation looks the selected part up again.

using TopLevelTab = OrvoSamplerAudioProcessorEditor::TopLevelTab;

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
