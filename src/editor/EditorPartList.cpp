#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/PartParameterId.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoAlert.h"

// The part strip and what follows the selected part: the readout with its neighbours, Solo and
// Mute, the instrument readout, the part-link choices, the colours of the part controls, the
// top-level tabs and the pages, and adding and removing parts. Nothing here keeps an index of
// "its" part: every operation looks the selected part up again.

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

juce::String readoutLabelOf (TopLevelTab tab)
{
    return nounOf (tab) + " Part ";
}

/** "1,4" for the parts (of the first count, at most 16) whose switch is on; empty when none is. */
juce::String numbersOfPartsWith (int count, const std::function<bool (int)>& isOn)
{
    juce::StringArray numbers;
    for (int i = 0; i < juce::jmin (count, GenerativeEngine::numFlags); ++i)
        if (isOn (i))
            numbers.add (juce::String (i + 1));
    return numbers.joinIntoString (",");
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
    auto& engine = audioProcessor.generativeEngine;

    // While the import review plays tones on channel 16, the keys play there and show it too.
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    const bool auditioning = audioProcessor.output.getKeysPlayMode() != 0;
    const int keyboardChannel = juce::jlimit (1, 16, auditioning ? 16 : channel);
    keyBand.keyboard().setMidiChannel (keyboardChannel); // releases the keys it holds when the channel changes
    keyBand.keyboard().setMidiChannelsToDisplay ((1 << (juce::jlimit (1, 16, channel) - 1)) | (auditioning ? 1 << 15 : 0));

    addPartButton.setEnabled (count < GenerativeEngine::maxParts);
    bool anyOfTab = false;
    for (const auto& part : live.parts)
        anyOfTab = anyOfTab || tabOfKind (part.kind) == pages.currentTab();
    removePartButton.setEnabled (anyOfTab);

    pages.updatePartLinkChoices (count, selected);

    const auto setIndicator = [this] (bool on)
    {
        if (partReadout.showsDropdown != on)
        {
            partReadout.showsDropdown = on;
            partReadout.repaint();
        }
    };

    if (count == 0)
    {
        partReadout.setText ("No parts", juce::dontSendNotification);
        previousPartButton.setEnabled (false);
        nextPartButton.setEnabled (false);
        setIndicator (false);
        soloButton.setEnabled (false);
        muteButton.setEnabled (false);
        soloButton.setToggleState (false, juce::dontSendNotification);
        muteButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    const auto& part = live.parts[(size_t) selected];
    auto text = readoutLabelOf (tabOfKind (part.kind)) + juce::String (selected + 1) + " / " + juce::String (count);
    if (! GenerativeEngine::isDefaultPartName (part.name))
        text << " - " << part.name;
    if (const auto muted = numbersOfPartsWith (count, [&engine] (int i) { return engine.isPartMuted (i); }); muted.isNotEmpty())
        text << "  (muted: " << muted << ")";
    if (const auto soloed = numbersOfPartsWith (count, [&engine] (int i) { return engine.isPartSoloed (i); }); soloed.isNotEmpty())
        text << "  (solo: " << soloed << ")";
    partReadout.setText (text, juce::dontSendNotification);

    previousPartButton.setEnabled (count != 1);
    nextPartButton.setEnabled (count != 1);
    setIndicator (true);

    soloButton.setEnabled (true);
    muteButton.setEnabled (! engine.isPartSoloed (selected));
    updateSoloMuteButtons();
}

void OrvoSamplerAudioProcessorEditor::updateSoloMuteButtons()
{
    const int part = selectedPartIndex();
    const auto& engine = audioProcessor.generativeEngine;
    soloButton.setToggleState (part >= 0 && engine.isPartSoloed (part), juce::dontSendNotification);
    muteButton.setToggleState (part >= 0 && engine.isPartMuted (part), juce::dontSendNotification);
}

void OrvoSamplerAudioProcessorEditor::updateGenerativePartColours()
{
    const int selected = selectedPartIndex();
    const auto colour = selected >= 0 ? audioProcessor.liveTemplate.colourForPart (selected) : OrvoLookAndFeel::textDim;

    pages.showPartColour (colour);
    for (auto* knob : std::initializer_list<juce::Slider*> { &keyBand.glideKnob().slider, &keyBand.cutoffKnob().ring, &keyBand.resonanceKnob().ring })
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);
    centreDial.setArcColour (colour);

    instrumentButton.setColour (juce::TextButton::buttonColourId, colour);
    updateEffectColours();
}

void OrvoSamplerAudioProcessorEditor::updateInstrumentLabel()
{
    const auto& live = partList();
    const int selected = selectedPartIndex();
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    const auto missing = audioProcessor.liveTemplate.getChannelMissingInstrumentFile (channel);
    const bool loaded = SamplerEngine::isValidChannel (channel) && audioProcessor.samplerEngine.channels[(size_t) channel].instrumentLoaded;

    juce::String text = loaded                ? "Instrument: " + audioProcessor.samplerEngine.channels[(size_t) channel].instrumentNames
                      : missing.isNotEmpty()  ? "Instrument not found: " + juce::File (missing).getFileName()
                                              : juce::String ("No instrument loaded");
    instrumentLabel.setColour (juce::Label::textColourId, missing.isNotEmpty() && ! loaded ? juce::Colours::red : OrvoLookAndFeel::textDim);

    const GenerativePart* part = selected >= 0 ? &live.parts[(size_t) selected] : nullptr;
    int low = 0, high = 0;
    if (part != nullptr && part->kind == GenerativePart::MidiImport)
    {
        // The notes play transposed into the template's key, by the shorter way round.
        // The few values needed are copied out between two audio blocks.
        int keyRoot = 0, lowest = 127, highest = 0;
        bool anyNote = false;
        audioProcessor.liveTemplate.readLiveTemplateWithImports ([&] (const GenerativeTemplate&, const std::vector<ParsedMidiImport>& imports)
        {
            if (selected >= (int) imports.size())
                return;
            const auto& import = imports[(size_t) selected];
            keyRoot = import.keyRoot;
            for (const auto& note : import.notes)
            {
                lowest = juce::jmin (lowest, note.note);
                highest = juce::jmax (highest, note.note);
                anyNote = true;
            }
        });
        if (anyNote)
        {
            int d = ((live.key - keyRoot) % 12 + 12) % 12;
            if (d >= 7)
                d -= 12;
            const int shift = d + 12 * part->midiOctaveShift;
            low = juce::jlimit (0, 127, lowest + shift);
            high = juce::jlimit (0, 127, highest + shift);
        }
    }
    else
    {
        low = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativePitchRangeLow);
        high = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativePitchRangeHigh);
    }

    if (! (low < 1 && high == 0))
        text << ", Range: " << juce::MidiMessage::getMidiNoteName (low, true, true, 4) << "-"
             << juce::MidiMessage::getMidiNoteName (high, true, true, 4);

    instrumentLabel.setText (text, juce::dontSendNotification);
    layoutInstrumentInfoButton();

    juce::String midiText;
    if (part != nullptr && part->kind == GenerativePart::MidiImport)
        midiText = part->importedMidi.getFullPathName().isEmpty() ? juce::String ("No MIDI file loaded")
                                                                  : "MIDI File: " + part->importedMidi.getFileName();
    midiFileLabel.setText (midiText, juce::dontSendNotification);
    midiFileLabel.setVisible (midiText.isNotEmpty());
}

//==============================================================================
// The pages.

void OrvoSamplerAudioProcessorEditor::updateGenerativePanel()
{
    pages.updateGenerativePanel();
}

//==============================================================================
// Choosing the part.

void OrvoSamplerAudioProcessorEditor::selectNeighbourPart (int step)
{
    const int count = (int) partList().parts.size();
    if (count < 2)
        return;

    const int selected = selectedPartIndex();
    const int index = ((selected + step) % count + count) % count;
    if (index != selected)
        selectPartAndShowIt (index);
}

void OrvoSamplerAudioProcessorEditor::selectPartAndShowIt (int index)
{
    // The Arrange view stays: it shows every part's arrangement, whichever is selected.
    pages.followPage (tabOfKind (partList().parts[(size_t) index].kind));
    audioProcessor.parameterMirror.selectGenerativePartAndLoad (index);
    updateInstrumentLabel();
    pages.updateTopLevelTab();
}

//==============================================================================
// Solo and mute: the engine's switches, set directly; no undo step, no parameter.

void OrvoSamplerAudioProcessorEditor::soloClicked()
{
    const int part = selectedPartIndex();
    if (part < 0)
        return;

    auto& engine = audioProcessor.generativeEngine;
    const bool solo = ! engine.isPartSoloed (part);
    if (solo)
        engine.setPartMuted (part, false);
    engine.setPartSoloed (part, solo);
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::muteClicked()
{
    const int part = selectedPartIndex();
    auto& engine = audioProcessor.generativeEngine;

    // A soloed part plays whatever its mute says; muting it would only be a hidden surprise later.
    if (part < 0 || engine.isPartSoloed (part))
        return;

    engine.setPartMuted (part, ! engine.isPartMuted (part));
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::clearPartSwitches (bool mutes)
{
    auto& engine = audioProcessor.generativeEngine;
    const int count = juce::jmin ((int) partList().parts.size(), GenerativeEngine::numFlags);
    for (int part = 0; part < count; ++part)
    {
        if (mutes)
            engine.setPartMuted (part, false);
        else
            engine.setPartSoloed (part, false);
    }
    updateGenerativePartLabel();
}

void OrvoSamplerAudioProcessorEditor::showClearSwitchesMenu (bool mutes)
{
    const auto& engine = audioProcessor.generativeEngine;
    bool anyOn = false;
    const int limit = mutes ? juce::jmin ((int) partList().parts.size(), GenerativeEngine::numFlags) : GenerativeEngine::numFlags;
    for (int part = 0; part < limit; ++part)
        anyOn = anyOn || (mutes ? engine.isPartMuted (part) : engine.isPartSoloed (part));

    juce::PopupMenu menu;
    menu.addItem (1, mutes ? "Clear All Mutes" : "Clear All Solos", anyOn);

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (mutes ? &muteButton : &soloButton),
                        [safeThis, mutes] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->clearPartSwitches (mutes);
    });
}

//==============================================================================
// Adding and removing parts.

void OrvoSamplerAudioProcessorEditor::addPartClicked()
{
    showAddPartMenu();
}

void OrvoSamplerAudioProcessorEditor::showAddPartMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Generative part");
    menu.addItem (2, "MIDI part from a file...");
    menu.addItem (3, "Drum part");

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addPartButton), [safeThis] (int result)
    {
        if (safeThis != nullptr && result > 0)
            safeThis->addPartChosen (result);
    });
}

void OrvoSamplerAudioProcessorEditor::addPartChosen (int itemId)
{
    if (itemId == 2)
    {
        // The switch as the user sees it now, not the default the new part will load.
        chooseImportedMidiFile (audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeMidiMelodyOnly) >= 0.5f);
        return;
    }

    if (itemId != 1 && itemId != 3)
        return;

    const bool drum = itemId == 3;
    if (! (drum ? audioProcessor.partListEdits.addDrumPart() : audioProcessor.liveTemplate.addGenerativePart()))
        return;

    pages.choosePage (drum ? TopLevelTab::Drum : TopLevelTab::Generative);
    updateInstrumentLabel();
    updateGenerativeTemplateLabel();
    pages.updateTopLevelTab();
}

int OrvoSamplerAudioProcessorEditor::parsePartNumber (const juce::String& text)
{
    // Digits beyond what a part number can be are not read on, so no typed length overflows.
    return ValueTextFormat::leadingInteger (text, 1000000);
}

void OrvoSamplerAudioProcessorEditor::chooseRemoveGenerativePart()
{
    const auto tab = pages.currentTab();
    const auto noun = nounOf (tab);
    const auto& parts = partList().parts;
    const int selected = selectedPartIndex();

    std::vector<int> positions;
    int proposed = 1;
    for (int i = 0; i < (int) parts.size(); ++i)
    {
        if (tabOfKind (parts[(size_t) i].kind) != tab)
            continue;
        positions.push_back (i);
        if (i == selected)
            proposed = (int) positions.size();
    }

    if (positions.empty())
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part", "There are no " + noun + " parts to remove.", juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        return;
    }

    auto dialog = PartDialog::question ("Remove Part",
                                        "Which " + noun + " part number would you like to remove? (1-" + juce::String ((int) positions.size()) + ")",
                                        "Remove", "Cancel");
    dialog.fieldName = "partNumber";
    dialog.fieldText = juce::String (proposed);

    // The answer comes later: the list and the part list's number are taken now, so that the
    // answer acts on the part that was offered, or on nothing when the parts moved meanwhile.
    const auto generation = audioProcessor.partListEdits.getPartListGeneration();
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    openPartDialog (dialog, [safeThis, positions, noun, generation] (int result, const juce::String& typed)
    {
        if (safeThis != nullptr)
            safeThis->removeDialogAnswered (result, typed, positions, noun, generation);
    });
}

void OrvoSamplerAudioProcessorEditor::removeDialogAnswered (int result, const juce::String& typed, const std::vector<int>& positions,
                                                             const juce::String& noun, uint64_t generation)
{
    if (result == 0)
        return;

    const int k = parsePartNumber (typed);
    if (k < 1 || k > (int) positions.size())
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part", "Enter a valid " + noun + " part number.", juce::MessageBoxIconType::WarningIcon), nullptr);
        return;
    }

    // A template load, a reorder or another removal since the dialog opened gives the offered
    // place to another part (or to none): removing by the old index would hit the wrong part.
    const int position = positions[(size_t) k - 1];
    if (audioProcessor.partListEdits.getPartListGeneration() != generation || ! audioProcessor.partListEdits.removePart (position))
    {
        openPartDialog (PartDialog::alert ("Couldn't remove part",
                                           "The parts changed while this question was open, so " + noun + " part " + juce::String (k)
                                               + " may no longer be the part you meant. Nothing was removed.",
                                           juce::MessageBoxIconType::WarningIcon),
                        nullptr);
        return;
    }

    updateInstrumentLabel();
    updateGenerativeTemplateLabel();
    updateGenerativePartLabel();
    updateGenerativePanel();
}

void OrvoSamplerAudioProcessorEditor::openPartDialog (const PartDialog& dialog, std::function<void (int, const juce::String&)> answer)
{
    prompts.askPartDialog (dialog, [answer] (int result, const juce::String& text)
    {
        if (answer != nullptr)
            answer (result, text);
    });
}
