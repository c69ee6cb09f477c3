#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Synthetic mouse events for driving components directly in the ui tests.
namespace mouseevents
{
inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

/** An event at the position on the component, as if pressed there (a drag when the position
    differs from where it was pressed). */
inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                            juce::Point<float> pressedAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, pressedAt, now, 1, position != pressedAt);
}

inline juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods = left)
{
    return at (component, position, mods, position);
}

/** A press and release at the centre of the component. */
inline void click (juce::Component& component, juce::ModifierKeys mods)
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    component.mouseDown (at (component, centre, mods));
    component.mouseUp (at (component, centre, mods));
}
} // namespace mouseevents
