#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The thin rotary ring around a knob that an automation lane can drive (cutoff, resonance,
    volume, pan): dragging it sets how often the selected part's lane plays, and its state says
    who drives the knob now, the lane or the user's hand.

    Only the band between innerRadius and outerRadius takes the mouse, so that a click in the
    middle reaches the knob the ring surrounds. A popup click opens the lane's menu (resume, edit,
    clear); while the user has taken the knob over, a click on the state dot below the centre
    hands the knob back to the lane. The ring only offers what its owner installed: a command
    without a callback is left out of the menu or disabled, and without a clear callback there is
    no menu at all. The menu opens at the ring, or through the menu shower the owner set. The
    owner's automation timer writes the state; the look and feel draws it.
*/
class AutomationChanceRingSlider : public juce::Slider
{
public:
    AutomationChanceRingSlider();
    ~AutomationChanceRingSlider() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    std::function<void()> onClear, onEdit, onResume;

    /** Who drives the knob: one of the LaneState values. */
    int state = 0;
    /** How far below the ring's centre the state dot sits, in pixels. */
    float dotOffset = 55.0f;
    /** The band of the ring that takes the mouse, both edges included. */
    float innerRadius = 44.0f, outerRadius = 60.0f;

    enum LaneState { noAutomation = 0, automationWaiting = 1, automationPlaying = 2, takenOver = 3 };

    /** The item IDs of the lane menu; 0 is a dismissed menu. */
    enum MenuItem { clearItem = 1, editItem = 2, resumeItem = 3 };

    /** The lane menu as the current state and the installed callbacks make it. */
    juce::PopupMenu buildMenu() const;

    /** Runs the callback of a chosen menu item, if one is installed; 0 and unknown IDs do nothing. */
    void menuItemChosen (int itemId);

    /** Shows a ring's lane menu for it, in place of the ring showing it itself. */
    struct MenuShower
    {
        virtual ~MenuShower() = default;
        /** Shows the menu at the ring and hands the chosen item ID (0 when dismissed) to chosen
            later, at most once. */
        virtual void showRingMenu (AutomationChanceRingSlider& ring, juce::PopupMenu menu, std::function<void (int)> chosen) = 0;
    };

    /** Shows the lane menu through the shower from now on, or at the ring itself for nullptr. The
        shower must outlive the ring or be taken away first. */
    void setMenuShower (MenuShower* shower) noexcept { menuShower = shower; }

    /** True when a point of the ring lies within 10 pixels of the state dot. */
    bool isOnStateDot (juce::Point<float> position) const noexcept;

private:
    MenuShower* menuShower = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationChanceRingSlider)
};
