// Where a press in the window goes: the right-click menus of tabs, controls and captions, the part
// list of the part readout and the naming of the selected part.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "ui/OrvoAlert.h"
#include "ui/PopupClick.h"

#include <functional>

namespace
{
using Route = OrvoSamplerAudioProcessorEditor::MouseRoute;

Route routeTo (Route::Menu menu)
{
    Route route;
    route.menu = menu;
    return route;
}

Route tabSettingsRoute (const juce::String& tabId, const juce::String& title)
{
    auto route = routeTo (Route::Menu::tabSettings);
    route.tabId = tabId;
    route.title = title;
    return route;
}

Route controlValuesRoute (juce::Component& control, std::optional<AutomationTarget> target)
{
    auto route = routeTo (Route::Menu::controlValues);
    route.control = &control;
    route.automationTarget = target;
    return route;
}

/** True for a control whose own popup already answers a right-click: a combo box's list, or a
    button's own menu. A control menu on top of it would open two menus for one click. */
bool answersPopupClicksItself (const juce::Component& control)
{
    if (dynamic_cast<const juce::ComboBox*> (&control) != nullptr)
        return true;

    const auto* button = dynamic_cast<const RightClickTextButton*> (&control);
    return button != nullptr && button->onRightClick != nullptr;
}

juce::String partListItemText (int index, const GenerativePart& part, bool muted, bool soloed)
{
    static const char* const kindWords[] { "Generative", "MIDI", "Drums" };
    const int kind = part.kind == GenerativePart::MidiImport ? 1 : part.kind == GenerativePart::Drum ? 2 : 0;

    auto text = juce::String (index + 1) + "   " + kindWords[kind];
    if (! GenerativeEngine::isDefaultPartName (part.name))
        text << " - " << part.name;
    if (index < 16 && muted)
        text << "  (muted)";
    else if (index < 16 && soloed)
        text << "  (solo)";
    return text;
}
} // namespace

//==============================================================================
void OrvoSamplerAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto route = routeMouseDown (e);

    if (route.menu == MouseRoute::Menu::tabSettings)
        controlAndTabMenus.showTabMenu (route.tabId, route.title);
    else if (route.menu == MouseRoute::Menu::controlValues && route.control != nullptr)
        controlAndTabMenus.showControlMenu (*route.control, route.automationTarget);
    else if (route.menu == MouseRoute::Menu::partList)
        showPartListMenu();
    else if (route.menu == MouseRoute::Menu::replaceMidiFile)
        showReplaceMidiFileMenu();
}

void OrvoSamplerAudioProcessorEditor::showReplaceMidiFileMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Replace MIDI File...");

    auto chosen = [safeThis = juce::Component::SafePointer (this)] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->replaceSelectedPartMidiFile();
    };

    showMenuAtComponent (std::move (menu), midiFileLabel, std::move (chosen));
}

void OrvoSamplerAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &partReadout)
        renameSelectedPart();
}

OrvoSamplerAudioProcessorEditor::MouseRoute OrvoSamplerAudioProcessorEditor::routeMouseDown (const juce::MouseEvent& e)
{
    auto* clicked = e.eventComponent;
    if (clicked == nullptr)
        return {};

    if (clicked == this)
    {
        const int source = e.source.getIndex();
        if (e.eventTime == lastOwnPressTime && source == lastOwnPressSource)
            return {};
        lastOwnPressTime = e.eventTime;
        lastOwnPressSource = source;
    }

    if (! isPopupClick (e))
    {
        if (clicked == &partReadout && ! partList().parts.empty())
            return routeTo (MouseRoute::Menu::partList);
        return {};
    }

    if (const auto tab = pages.tabSettingsOf (clicked))
        return tabSettingsRoute (tab->first, tab->second);

    if (clicked == &midiFileLabel)
    {
        const int index = selectedPartIndex();
        if (index >= 0 && partList().parts[(size_t) index].kind == GenerativePart::MidiImport)
            return routeTo (MouseRoute::Menu::replaceMidiFile);
    }

    // The control behind the press: the pressed component or its nearest bound parent, or, for a
    // press on the background, the control of the caption under it (captions let presses through).
    juce::Component* control = nullptr;
    if (clicked != this)
    {
        for (auto* c = clicked; c != nullptr && c != this && control == nullptr; c = c->getParentComponent())
            if (controlRegistry.contains (c))
                control = c;

        if (control == nullptr || answersPopupClicksItself (*control))
            return {};
    }
    else
    {
        // Where captions overlap the smaller one is the one in front of the eye. A caption is a
        // child of the editor or of one of its visible child components, so a visible one shows
        // wherever the editor does.
        int smallestArea = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
        {
            for (auto* child : parent.getChildren())
            {
                if (! child->isVisible())
                    continue;
                visit (*child);

                const auto* caption = dynamic_cast<juce::Label*> (child);
                auto* attached = caption != nullptr ? caption->getAttachedComponent() : nullptr;
                if (attached == nullptr || ! controlRegistry.contains (attached)
                    || ! getLocalArea (&parent, caption->getBounds()).expanded (2).contains (e.getPosition()))
                    continue;

                const int area = caption->getWidth() * caption->getHeight();
                if (control == nullptr || area < smallestArea)
                {
                    control = attached;
                    smallestArea = area;
                }
            }
        };
        visit (*this);
        if (control == nullptr)
            return {};
    }

    if (control == &reverbBlock.switchButton())     return tabSettingsRoute ("fx.reverb", "Reverb");
    if (control == &delayBlock.switchButton())      return tabSettingsRoute ("fx.delay", "Delay");
    if (control == &modulationBlock.switchButton()) return tabSettingsRoute ("fx.chorus", "Modulation");

    std::vector<std::pair<juce::Component*, AutomationTarget>> automatable {
        { &keyBand.cutoffKnob().slider, AutomationCutoff }, { &keyBand.resonanceKnob().slider, AutomationResonance },
    };
    for (auto [knob, target] : pages.automatableKnobs())
        automatable.push_back ({ &knob->slider, target });
    for (auto [knob, target] : automatable)
    {
        if (control == knob)
        {
            // A press on the knob itself reaches the knob's own automation menu instead.
            if (clicked == knob)
                return {};
            return controlValuesRoute (*control, target);
        }
    }

    return controlValuesRoute (*control, std::nullopt);
}

//==============================================================================
// The part list and the part's name.

juce::PopupMenu OrvoSamplerAudioProcessorEditor::buildPartListMenu() const
{
    juce::PopupMenu menu;
    const auto& parts = partList().parts;
    const int selected = selectedPartIndex();
    const auto& engine = audioProcessor.generativeEngine;

    for (int i = 0; i < (int) parts.size(); ++i)
        menu.addItem (100 + i, partListItemText (i, parts[(size_t) i], engine.isPartMuted (i), engine.isPartSoloed (i)), true,
                      i == selected);

    menu.addSeparator();
    addPartActionItems (menu);
    return menu;
}

void OrvoSamplerAudioProcessorEditor::showPartListMenu()
{
    if (partList().parts.empty())
        return;

    // The list shows the parts as they are now: after the parts moved, another template came or
    // another part was selected, its items would name other parts, and its answer is dropped.
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    auto chosen = [safeThis, generation = audioProcessor.partListEdits.getPartListGeneration(), offeredFor = selectedPartIndex()] (int itemId)
    {
        if (safeThis == nullptr)
            return;
        if (itemId != 0 && (safeThis->audioProcessor.partListEdits.getPartListGeneration() != generation
                            || safeThis->selectedPartIndex() != offeredFor))
            return;

        // The list opens on the first press of a double-click on the readout, so the second press
        // lands on the open list, which only closes it and never reaches the readout. Such a
        // closing press still names the part, as a double-click on the readout does.
        const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
        if (itemId == 0 && mouse.getNumberOfMultipleClicks() >= 2 && mouse.getComponentUnderMouse() == &safeThis->partReadout)
            safeThis->renameSelectedPart();
        else
            safeThis->partListItemChosen (itemId);
    };

    showMenuAtComponent (buildPartListMenu(), partReadout, std::move (chosen),
                         juce::PopupMenu::Options().withTargetComponent (&partReadout).withMinimumWidth (partReadout.getWidth()));
}

void OrvoSamplerAudioProcessorEditor::partListItemChosen (int itemId)
{
    if (itemId > 0 && itemId < 100)
    {
        doPartAction (itemId);
        return;
    }

    const int index = itemId - 100;
    const auto& parts = partList().parts;
    if (index < 0 || index >= (int) parts.size() || index == selectedPartIndex())
        return;

    pages.followPage (PartPages::tabOfPartKind (parts[(size_t) index].kind));
    audioProcessor.parameterMirror.selectGenerativePartAndLoad (index);
    updateInstrumentLabel();
    pages.updateTopLevelTab();
}

void OrvoSamplerAudioProcessorEditor::renameSelectedPart()
{
    const int index = selectedPartIndex();
    if (index < 0)
        return;

    const auto oldName = partList().parts[(size_t) index].name;
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);

    // The answer names the part that was selected when the question was asked, even when the
    // selection has moved on meanwhile; when the parts moved or another template came meanwhile,
    // that index may name another part, and the answer is dropped.
    const auto generation = audioProcessor.partListEdits.getPartListGeneration();
    auto named = [safeThis, index, oldName, generation] (const juce::String& text)
    {
        if (safeThis == nullptr || safeThis->audioProcessor.partListEdits.getPartListGeneration() != generation)
            return;

        auto& live = safeThis->audioProcessor.liveTemplate;
        const auto newName = live.setPartName (index, text);
        if (newName.isEmpty() || newName == oldName)
            return;

        safeThis->audioProcessor.undoHistory.pushCustomAction ("Part Name",
                                                               [&live, index, oldName] { live.setPartName (index, oldName); },
                                                               [&live, index, newName] { live.setPartName (index, newName); });
        safeThis->updateGenerativePartLabel();
    };

    NameQuestion question;
    question.maxLength = 24;
    question.title = "Name this part";
    question.message = "Give part " + juce::String (index + 1) + " a name, up to " + juce::String (question.maxLength)
                     + " characters. Leave it empty to remove the name.";
    question.proposedName = GenerativeEngine::isDefaultPartName (oldName) ? juce::String() : oldName;
    question.parent = this;
    prompts.askForName (question, std::move (named));
}
