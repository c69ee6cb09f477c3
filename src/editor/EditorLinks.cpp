/*
 * Spreads a change of part, template or effect mode over the header, pages, strip, keyboard band
 * and effect blocks. The refreshes nest: updateGenerativePartLabel calls
 * updateGenerativePartColours, which ends in updateEffectColours, so a caller picks the widest one
 * it needs. The operations that turn to a part's page derive the page from the part's kind, then
 * refresh the tabs and labels. Since the refreshes read the selection and the part list at the
 * moment they run, an edit has to be in place before the refresh that should show it.
 */
#include "editor/EditorLinks.h"

#include "base/OrvoLibrary.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"

#include <limits>

using TopLevelTab = OrvoSamplerAudioProcessorEditor::TopLevelTab;

//==============================================================================
// The colours and readouts that follow the selected part.

void OrvoSamplerAudioProcessorEditor::Links::updateEffectColours()
{
    const bool master = w.audioProcessor.parameterMirror.isMasterFxMode();
    // A selection below zero is raised to 0, so with no part selected the blocks are still handed
    // a valid colour, the one for index 0.
    const auto partColour = w.audioProcessor.partColours.colourForPart (juce::jmax (0, w.selectedPartIndex()));
    for (auto* block : { &w.modulationBlock, &w.delayBlock, &w.reverbBlock })
        block->showColours (master, partColour);
}


void OrvoSamplerAudioProcessorEditor::Links::updateGenerativePartLabel()
{
    updateGenerativePartColours();

    const auto& live = w.partList();
    const int count = (int) live.parts.size();
    const int selected = w.selectedPartIndex();

    // While the import review plays tones on channel 16, the keys play there and show it too.
    const int channel = w.audioProcessor.templateEdits.getSelectedChannel();
    const bool auditioning = w.audioProcessor.output.getKeysPlayMode() != 0;
    // The audition channel wins over the part's own for what the keys play. The clamp keeps the
    // result within the MIDI channels 1 to 16.
    const int keyboardChannel = juce::jlimit (1, 16, auditioning ? 16 : channel);
    w.keyBand.keyboard().setMidiChannel (keyboardChannel); // releases the keys it holds when the channel changes
    // The display mask has one bit per channel, with channel 1 in bit 0. A part on channel 3 gives
    // 1 << 2 = 4; while auditioning, bit 15 for channel 16 is added, giving 32772, so the part's
    // own notes stay visible next to the auditioned ones.
    w.keyBand.keyboard().setMidiChannelsToDisplay ((1 << (juce::jlimit (1, 16, channel) - 1)) | (auditioning ? 1 << 15 : 0));

    w.pages.updatePartLinkChoices (count, selected);
    w.strip.updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::Links::updateGenerativePartColours()
{
    const int selected = w.selectedPartIndex();
    // With no part selected the controls go dim, and colourForPart is not asked about a negative
    // index.
    const auto colour = selected >= 0 ? w.audioProcessor.partColours.colourForPart (selected) : OrvoLookAndFeel::textDim;

    w.pages.showPartColour (colour);
    for (auto* knob : std::initializer_list<juce::Slider*> { &w.keyBand.glideKnob().slider, &w.keyBand.cutoffKnob().ring, &w.keyBand.resonanceKnob().ring })
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    w.centreDial.setArcColour (colour);

    w.header.instrumentButton().setColour (juce::TextButton::buttonColourId, colour);
    updateEffectColours();
}


//==============================================================================
// Choosing the part.

void OrvoSamplerAudioProcessorEditor::Links::selectPartAndShowIt (int index)
{
    // The Arrange view stays: it shows every part's arrangement, whichever is selected.
    w.pages.followPage (PartPages::tabOfPartKind (w.partList().parts[(size_t) index].kind));
    // The index must name an existing part, because the line above has already read that part's
    // kind from the list.
    w.audioProcessor.parameterMirror.selectGenerativePartAndLoad (index);
    w.strip.updateInstrumentLabel();
    w.pages.updateTopLevelTab();
}

GenerativePart::PartKind OrvoSamplerAudioProcessorEditor::Links::shownPartKind() const
{
    // Answers from the page on show, not from the selected part, so it also works while no part is
    // selected.
    return PartPages::partKindOfTab (w.pages.currentTab());
}

void OrvoSamplerAudioProcessorEditor::Links::showAddedPart (GenerativePart::PartKind kind)
{
    w.pages.choosePage (PartPages::tabOfPartKind (kind));
    w.strip.updateInstrumentLabel();
    w.header.updateGenerativeTemplateLabel();
    w.pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::Links::showChangedParts()
{
    w.strip.updateInstrumentLabel();
    w.header.updateGenerativeTemplateLabel();
    updateGenerativePartLabel();
    w.updateGenerativePanel();
}

void OrvoSamplerAudioProcessorEditor::Links::stripSelectedPart()
{
    w.strip.updateInstrumentLabel();
    const int index = w.selectedPartIndex();
    // The strip has already made the selection, so only the window has to follow. The index is
    // tested before the list is read; without a selection the Generative page is shown.
    w.pages.followPage (index >= 0 ? PartPages::tabOfPartKind (w.partList().parts[(size_t) index].kind) : TopLevelTab::Generative);
    w.pages.updateTopLevelTab();
}

//==============================================================================
// The control menus' lane editor.


void OrvoSamplerAudioProcessorEditor::Links::showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor)
{
    w.automatable.showLaneEditor (target, anchor);
}

//==============================================================================
// What the template workflow needs of the window.

void OrvoSamplerAudioProcessorEditor::Links::templateSwitchEnded()
{
    w.header.updateGenerativeTemplateLabel();
    w.header.templateNameLabel().setAlpha (1.0f);
}

void OrvoSamplerAudioProcessorEditor::Links::showLoadedTemplate()
{
    // Combo box item ids start at 1, since JUCE keeps 0 for no selection, so key mode 0 is item 1.
    // The box only mirrors the loaded value here, hence no notification to its listeners.
    w.header.keyModeBox().setSelectedId ((int) w.audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode) + 1,
                                       juce::dontSendNotification);
    w.refreshStructure();
    w.strip.updateInstrumentLabel();
    w.header.updateGenerativeTemplateLabel();
    // The page of the template's first part; the Generative page for a template without parts.
    const auto& parts = w.partList().parts;
    w.pages.followPage (parts.empty() ? TopLevelTab::Generative : PartPages::tabOfPartKind (parts.front().kind));
    w.pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::Links::showNewTemplate()
{
    // Without a notification the button takes on the transport's state without acting as if it had
    // been pressed.
    w.header.playStopButton().setToggleState (w.audioProcessor.transport.isPlaying(), juce::dontSendNotification);
    w.pages.chooseFirstPage();
    w.refreshStructure();
    w.pages.updateTopLevelTab();
    w.strip.updateInstrumentLabel();
    w.header.updateGenerativeTemplateLabel();
}

//==============================================================================
// What the library set-up and the header menus tell the window.

void OrvoSamplerAudioProcessorEditor::Links::libraryMoved()
{
    w.header.productButton().setTooltip (OrvoLibrary::getRootFolder().getFullPathName());
}

void OrvoSamplerAudioProcessorEditor::Links::controlHelpSwitched (bool shown)
{
    if (w.tooltipWindow)
        w.tooltipWindow->setMillisecondsBeforeTipAppears (shown ? 500 : std::numeric_limits<int>::max());
}
