#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/PartParameterId.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoAlert.h"

// What follows the selected part: the part strip, the keyboard's channel, the part-link choices,
// the colours of the part controls, the top-level tabs and the pages. Nothing here keeps an index
// of "its" part: every operation looks the selected part up again.

namespace
{
using TopLevelTab = OrvoSamplerAudioProcessorEditor::TopLevelTab;

TopLevelTab tabOfKind (GenerativePart::PartKind kind)
{
    switch (kind)
    {
        case GenerativePart::MidiImport: return TopLevelTab::MIDI;
        case GenerativePart::Drum:       return TopLevelTab::Drum;
        default:                         return TopLevelTab::Generative;
    }
}

/** The word a tab's texts use for its kind of part. */
juce::String nounOf (TopLevelTab tab)
{
    switch (tab)
    {
        case TopLevelTab::MIDI: return "MIDI";
        case TopLevelTab::Drum: return "Drum";
        case TopLevelTab::Generative: break;
    }
    return "Generative";
}

juce::String shortTagOf (TopLevelTab tab)
{
    return tab == TopLevelTab::Generative ? "Gen" : nounOf (tab);
}

juce::String changesCount (int n)
{
    return juce::String (n) + (n == 1 ? " change" : " changes");
}
} // namespace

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

    updatePartLinkChoices (count, selected);
    strip.updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::updatePartLinkChoices (int count, int selected)
{
    const auto& parts = partList().parts;

    // Only a part that plays pitched notes can be watched; any other part can be paused on.
    for (int k = 1; k <= GenerativeEngine::maxParts; ++k)
    {
        const bool exists = k <= count;
        const bool other = exists && k - 1 != selected;
        watchPartBox.setItemEnabled (k, other && parts[(size_t) k - 1].kind != GenerativePart::Drum);
        for (auto* box : { &generativePauseBox, &midiPauseBox, &drumPauseBox })
            box->setItemEnabled (k + 1, other);
    }

    juce::ComboBox* const boxes[] { &watchPartBox, &generativePauseBox, &midiPauseBox, &drumPauseBox };
    int shownIds[4] {};
    for (size_t b = 0; b < 4; ++b)
        shownIds[b] = boxes[b]->getSelectedId();

    std::map<TopLevelTab, int> ordinals;
    for (int n = 1; n <= GenerativeEngine::maxParts; ++n)
    {
        auto text = "Part " + juce::String (n);
        if (n <= count)
        {
            const auto& part = parts[(size_t) n - 1];
            const auto tab = tabOfKind (part.kind);
            text << " (" << shortTagOf (tab) << " " << ++ordinals[tab] << ")";
            if (! GenerativeEngine::isDefaultPartName (part.name))
                text << ": " << part.name;
        }

        watchPartBox.changeItemText (n, text);
        for (auto* box : { &generativePauseBox, &midiPauseBox, &drumPauseBox })
            box->changeItemText (n + 1, text);
    }

    // A box shows its item's text as it was when selected; selecting again shows the new one.
    for (size_t b = 0; b < 4; ++b)
        if (shownIds[b] != 0)
            boxes[b]->setSelectedId (shownIds[b], juce::dontSendNotification);
}

void OrvoSamplerAudioProcessorEditor::updateGenerativePartColours()
{
    const int selected = selectedPartIndex();
    const auto colour = selected >= 0 ? audioProcessor.liveTemplate.colourForPart (selected) : OrvoLookAndFeel::textDim;

    juce::Slider* const knobs[] {
        &restKnob.slider, &articulationKnob.slider, &microDelayKnob.slider, &phraseLengthKnob.slider, &lengthRangeKnob.slider,
        &runChanceKnob.slider, &repeatGapKnob.slider, &arpChanceKnob.slider, &watchChanceKnob.slider,
        &midiPlayKnob.slider, &midiMicroDelayKnob.slider, &midiArticulationKnob.slider,
        &arrangeEnterKnob.slider, &playLengthKnob.slider, &restLengthKnob.slider, &keyBand.glideKnob().slider,
        &velocityRangeKnob.ringSlider, &velocityRangeKnob.innerSlider, &midiVelocityRangeKnob.ringSlider, &midiVelocityRangeKnob.innerSlider,
        &volumeKnob.slider, &panKnob.slider, &midiVolumeKnob.slider, &midiPanKnob.slider,
        &volumeKnob.ring, &panKnob.ring, &midiVolumeKnob.ring, &midiPanKnob.ring, &keyBand.cutoffKnob().ring, &keyBand.resonanceKnob().ring,
    };
    for (auto* knob : knobs)
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    centreDial.setArcColour (colour);

    std::vector<juce::Button*> buttons { &randomLengthToggle, &chordsToggle, &lookAheadSyncToggle,
                                         &midiMelodyOnlyToggle, &midiSnapToScaleToggle, &midiTripletsToggle };
    for (auto& tab : generativeSubTabs) buttons.push_back (&tab);
    for (auto& tab : midiSubTabs)       buttons.push_back (&tab);
    for (auto& tab : drumSubTabs)       buttons.push_back (&tab);
    for (auto* button : buttons)
        button->setColour (juce::TextButton::buttonOnColourId, colour);

    drumPatternPanel.setAccentColour (colour);
    ruleTablePanel.setAccentColour (colour);
    header.instrumentButton().setColour (juce::TextButton::buttonColourId, colour);
    updateEffectColours();
}

//==============================================================================
// Tabs and pages.

void OrvoSamplerAudioProcessorEditor::updateTopLevelTab()
{
    const std::pair<FolderTabButton*, bool> tabs[] {
        { &generativeTab, ! arrangeViewShown && currentTopLevelTab == TopLevelTab::Generative },
        { &midiTab, ! arrangeViewShown && currentTopLevelTab == TopLevelTab::MIDI },
        { &drumsTab, ! arrangeViewShown && currentTopLevelTab == TopLevelTab::Drum },
        { &arrangeTab, arrangeViewShown },
    };
    for (auto [tab, on] : tabs)
        tab->setToggleState (on, juce::dontSendNotification);

    // The folder tabs overlap: the one that is on lies over its neighbours.
    for (auto [tab, on] : tabs)
        if (on)
            tab->toFront (false);

    updateGenerativePartLabel();
    updateGenerativePanel();
}

void OrvoSamplerAudioProcessorEditor::updateGenerativePanel()
{
    const auto& live = partList();
    const int selected = selectedPartIndex();
    const auto selectedTab = selected >= 0 ? tabOfKind (live.parts[(size_t) selected].kind) : TopLevelTab::Generative;

    for (auto tab : { TopLevelTab::Generative, TopLevelTab::MIDI, TopLevelTab::Drum })
    {
        const bool shown = ! arrangeViewShown && currentTopLevelTab == tab;
        const bool hasContent = shown && selected >= 0 && selectedTab == tab;
        auto& notice = noticeLabelFor (tab);
        notice.setText (selected < 0 || selectedTab == tab
                            ? "No " + nounOf (tab) + " parts yet - use + Part to add one"
                            : "You have a " + nounOf (selectedTab) + " part selected\nSwitch to the " + nounOf (selectedTab) + " tab to edit it",
                        juce::dontSendNotification);
        notice.setVisible (shown && ! hasContent);
    }

    showPartSettingsControlsForSelection();

    if (arrangeViewShown)
        updateKeyScaleSummary();
}

void OrvoSamplerAudioProcessorEditor::showPartSettingsControlsForSelection()
{
    const auto& live = partList();
    const int selected = selectedPartIndex();
    const auto selectedTab = selected >= 0 ? tabOfKind (live.parts[(size_t) selected].kind) : TopLevelTab::Generative;
    const auto hasContent = [&] (TopLevelTab tab)
    {
        return ! arrangeViewShown && currentTopLevelTab == tab && selected >= 0 && selectedTab == tab;
    };
    const bool generativeContent = hasContent (TopLevelTab::Generative);
    const bool midiContent = hasContent (TopLevelTab::MIDI);
    const bool drumContent = hasContent (TopLevelTab::Drum);

    const auto showSections = [] (auto& tabs, int chosen, bool visible)
    {
        for (int i = 0; i < (int) tabs.size(); ++i)
        {
            tabs[(size_t) i].setVisible (visible);
            tabs[(size_t) i].setToggleState (i == chosen, juce::dontSendNotification);
        }
    };
    showSections (generativeSubTabs, generativeSubTab, generativeContent);
    showSections (midiSubTabs, midiSubTab, midiContent);
    showSections (drumSubTabs, drumSubTab, drumContent);

    showPartSettingsControls (generativeContent, midiContent, drumContent, selected >= 0);

    // The rule tables belong to the Rules section.
    const bool rulesShown = generativeContent && generativeSubTab == 4;
    if (rulesShown)
        ruleTablePanel.refresh();
    ruleTablePanel.setVisible (rulesShown);
}

void OrvoSamplerAudioProcessorEditor::updateKeyScaleSummary()
{
    GenerativeTemplate::KeyScalePlan plan;
    audioProcessor.liveTemplate.readLiveTemplate ([&plan] (const GenerativeTemplate& t) { plan = t.keyScalePlan; });

    const int n = (int) plan.keyScaleChanges.size();
    juce::String text;
    if (n == 0)
        text = "No changes - one Key/Scale for the whole song";
    else if (! plan.keyScaleScheduleEnabled)
        text = changesCount (n) + ", OFF";
    else
        text = changesCount (n) + ", " + (plan.keyScaleInnerLoopEnabled ? "repeats, then " : "")
             + (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop ? "loops"
                : plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd ? "ends" : "holds");
    keyScaleSummaryLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
// Choosing the part.

void OrvoSamplerAudioProcessorEditor::selectPartAndShowIt (int index)
{
    // The Arrange view stays: it shows every part's arrangement, whichever is selected.
    currentTopLevelTab = tabOfKind (partList().parts[(size_t) index].kind);
    audioProcessor.parameterMirror.selectGenerativePartAndLoad (index);
    strip.updateInstrumentLabel();
    updateTopLevelTab();
}

GenerativePart::PartKind OrvoSamplerAudioProcessorEditor::shownPartKind() const
{
    switch (currentTopLevelTab)
    {
        case TopLevelTab::MIDI: return GenerativePart::MidiImport;
        case TopLevelTab::Drum: return GenerativePart::Drum;
        case TopLevelTab::Generative: break;
    }
    return GenerativePart::Generative;
}

void OrvoSamplerAudioProcessorEditor::showAddedPart (GenerativePart::PartKind kind)
{
    arrangeViewShown = false;
    currentTopLevelTab = tabOfKind (kind);
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::showChangedParts()
{
    strip.updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    updateGenerativePartLabel();
    updateGenerativePanel();
}
