// The part actions around the selected part: duplicating it, moving it through the list and
// naming it, offered at the end of the part list and on their own in the part actions menu.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

namespace
{
enum PartAction
{
    duplicatePartAction = 1,
    moveUpAction,
    moveDownAction,
    moveToTopAction,
    moveToBottomAction,
    namePartAction,
    replaceMidiFileAction
};
} // namespace

void OrvoSamplerAudioProcessorEditor::addPartActionItems (juce::PopupMenu& menu) const
{
    const int count = (int) partList().parts.size();
    const int selected = selectedPartIndex();
    const bool first = selected <= 0;
    const bool last = selected >= count - 1;

    menu.addItem (duplicatePartAction, "Duplicate Part");
    menu.addSeparator();
    menu.addItem (moveUpAction, "Move Part Up", ! first);
    menu.addItem (moveDownAction, "Move Part Down", ! last);
    menu.addItem (moveToTopAction, "Move Part to Top", ! first);
    menu.addItem (moveToBottomAction, "Move Part to Bottom", ! last);
    menu.addSeparator();
    menu.addItem (namePartAction, "Name Part...");

    if (selected >= 0 && partList().parts[(size_t) selected].kind == GenerativePart::MidiImport)
    {
        menu.addSeparator();
        menu.addItem (replaceMidiFileAction, "Replace MIDI File...");
    }
}

void OrvoSamplerAudioProcessorEditor::showPartActionsMenu()
{
    if (partList().parts.empty())
        return;

    juce::PopupMenu menu;
    addPartActionItems (menu);

    // The actions were offered for the part selected now: an answer that comes after the parts
    // moved, another template came or another part was selected would act on some other part.
    auto chosen = [safeThis = juce::Component::SafePointer (this), generation = audioProcessor.partListEdits.getPartListGeneration(),
                   offeredFor = selectedPartIndex()] (int actionId)
    {
        if (safeThis != nullptr && actionId > 0 && safeThis->audioProcessor.partListEdits.getPartListGeneration() == generation
            && safeThis->selectedPartIndex() == offeredFor)
            safeThis->doPartAction (actionId);
    };

    showMenuAtComponent (std::move (menu), *this, std::move (chosen), juce::PopupMenu::Options().withMousePosition());
}

void OrvoSamplerAudioProcessorEditor::doPartAction (int actionId)
{
    const int count = (int) partList().parts.size();
    const int selected = selectedPartIndex();

    switch (actionId)
    {
        case duplicatePartAction:
            if (count >= GenerativeEngine::maxParts)
            {
                openPartDialog (PartDialog::alert ("Can't duplicate", "A template holds up to 15 parts.", juce::MessageBoxIconType::InfoIcon),
                                nullptr);
                return;
            }
            audioProcessor.partListEdits.duplicatePart (selected);
            break;

        case moveUpAction:       audioProcessor.partListEdits.movePart (selected, selected - 1); break;
        case moveDownAction:     audioProcessor.partListEdits.movePart (selected, selected + 1); break;
        case moveToTopAction:    audioProcessor.partListEdits.movePart (selected, 0); break;
        case moveToBottomAction: audioProcessor.partListEdits.movePart (selected, count - 1); break;

        case namePartAction:         renameSelectedPart(); return;
        case replaceMidiFileAction:  replaceSelectedPartMidiFile(); return;
        default:                     return;
    }

    updateInstrumentLabel();
    header.updateGenerativeTemplateLabel();
    updateGenerativePartLabel();
    updateGenerativePanel();
}
