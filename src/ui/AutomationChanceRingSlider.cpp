/*
 * Sorts mouse presses by place and state before the slider sees them. hitTest admits only the
 * band, then mouseDown tries the popup click, the resume dot and last the ordinary drag. A menu
 * choice arrives later through menuItemChosen, which runs the matching owner callback.
 */
#include "ui/AutomationChanceRingSlider.h"

#include "ui/PopupClick.h"

namespace
{
constexpr float stateDotHitRadius = 10.0f;
}

AutomationChanceRingSlider::AutomationChanceRingSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
}

AutomationChanceRingSlider::~AutomationChanceRingSlider() = default;

bool AutomationChanceRingSlider::hitTest (int x, int y)
{
    const auto distance = juce::Point<float> ((float) x, (float) y)
                              .getDistanceFrom ({ (float) getWidth() * 0.5f, (float) getHeight() * 0.5f });
    return distance >= innerRadius && distance <= outerRadius;
}

// Mouse events pass hitTest first, so only the part of the dot inside the band responds. With the
// default sizes the dot reaches from 45 to 65 pixels straight below the centre, but presses beyond
// 60 do not arrive.
bool AutomationChanceRingSlider::isOnStateDot (juce::Point<float> position) const noexcept
{
    const juce::Point<float> dot ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f + dotOffset);
    return position.getDistanceFrom (dot) <= stateDotHitRadius;
}

void AutomationChanceRingSlider::mouseMove (const juce::MouseEvent& e)
{
    // These are the conditions mouseDown uses for resuming, so the hand cursor appears just where
    // a click would resume; keep the two in step.
    const bool offersResume = state == takenOver && onResume != nullptr && isOnStateDot (e.position);
    setMouseCursor (offersResume ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    juce::Slider::mouseMove (e);
}

void AutomationChanceRingSlider::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        if (onClear == nullptr)
        {
            juce::Slider::mouseDown (e);
            return;
        }

        // The menu is answered asynchronously and the ring may be gone by then; the safe pointer
        // is null in that case and the choice is dropped.
        juce::Component::SafePointer<AutomationChanceRingSlider> safeThis (this);
        auto chosen = [safeThis] (int itemId)
        {
            if (safeThis != nullptr)
                safeThis->menuItemChosen (itemId);
        };

        if (menuShower != nullptr)
            menuShower->showRingMenu (*this, buildMenu(), std::move (chosen));
        else
            buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), std::move (chosen));
        return;
    }

    // Resuming returns before the slider's own mouseDown, so this press is not handed on as the
    // start of a drag.
    if (onResume != nullptr && state == takenOver && isOnStateDot (e.position))
    {
        onResume();
        return;
    }

    juce::Slider::mouseDown (e);
}

juce::PopupMenu AutomationChanceRingSlider::buildMenu() const
{
    juce::PopupMenu menu;

    if (state == takenOver && onResume != nullptr)
    {
        menu.addItem (resumeItem, "Resume Automation");
        menu.addSeparator();
    }

    menu.addItem (editItem, "Edit Automation...", onEdit != nullptr);
    // Clear needs no enabled flag here because mouseDown opens the menu only when onClear is set.
    menu.addItem (clearItem, "Clear Recorded Automation");
    return menu;
}

void AutomationChanceRingSlider::menuItemChosen (int itemId)
{
    const std::function<void()>* callback = nullptr;

    switch (itemId)
    {
        case clearItem:  callback = &onClear; break;
        case editItem:   callback = &onEdit; break;
        case resumeItem: callback = &onResume; break;
        default:         break;
    }

    // The pointer is null for an unknown ID, and the function it points to is empty when the owner
    // installed none; both must be checked before the call.
    if (callback != nullptr && *callback != nullptr)
        (*callback)();
}
