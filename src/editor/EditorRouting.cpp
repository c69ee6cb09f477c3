// Where a key or a press in the window goes: the shortcuts, the right-click menus of tabs, controls
// and captions, the part list of the part readout, the MIDI file label's menu and the naming of
// the selected part.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "processor/OrvoSamplerAudioProcessor.h"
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
} // namespace

//==============================================================================
// Keys.

bool OrvoSamplerAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The modifier flags are compared as a whole, so Ctrl+Alt+Z or Ctrl+Shift+Y are left alone.
    const auto flags = key.getModifiers().getRawFlags()
                       & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                          | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    const int command = juce::ModifierKeys::commandModifier;
    const int code = key.getKeyCode();
    const int letter = code <= 255 ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : 0;

    if (code == juce::KeyPress::spaceKey && flags == 0)
    {
        header.playStopButton().triggerClick();
        return true;
    }
    if (letter == 'Z' && (flags == command || flags == (command | juce::ModifierKeys::shiftModifier)))
    {
        audioProcessor.undoHistory.undoOrRedo (flags != command);
        return true;
    }
    if (letter == 'Y' && flags == command)
    {
        audioProcessor.undoHistory.undoOrRedo (true);
        return true;
    }
    if (letter == 'S' && flags == command)
    {
        templatesController.saveTemplateShortcut();
        return true;
    }
    return false;
}

void OrvoSamplerAudioProcessorEditor::reclaimKeyboardFocus()
{
    // Only the application's own window: a host decides the focus of a plug-in's editor.
    if (juce::JUCEApplicationBase::getInstance() == nullptr || ! isShowing())
        return;

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused == getTopLevelComponent())
        grabKeyboardFocus();
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto route = routeMouseDown (e);

    if (route.menu == MouseRoute::Menu::tabSettings)
        controlAndTabMenus.showTabMenu (route.tabId, route.title);
    else if (route.menu == MouseRoute::Menu::controlValues && route.control != nullptr)
        controlAndTabMenus.showControlMenu (*route.control, route.automationTarget);
    else if (route.menu == MouseRoute::Menu::partList)
        partsController.showPartListMenu();
    else if (route.menu == MouseRoute::Menu::replaceMidiFile)
        partsController.showReplaceMidiFileMenu();
}

void OrvoSamplerAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &strip.readout())
        partsController.renameSelectedPart();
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
        if (clicked == &strip.readout() && ! partList().parts.empty())
            return routeTo (MouseRoute::Menu::partList);
        return {};
    }

    if (const auto tab = pages.tabSettingsOf (clicked))
        return tabSettingsRoute (tab->first, tab->second);

    if (clicked == &strip.midiFileLabel())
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

    for (auto [knob, target] : automatable.knobs())
    {
        if (control == &knob->slider)
        {
            // A press on the knob itself reaches the knob's own automation menu instead.
            if (clicked == control)
                return {};
            return controlValuesRoute (*control, target);
        }
    }

    return controlValuesRoute (*control, std::nullopt);
}
