#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/**
    The parameter each bound control edits, kept in one place for the help texts, MIDI learn and
    the control menus. A control enters itself when it binds and leaves when it goes (through its
    Entry), so the registry never holds a control that no longer exists, whichever of the two is
    destroyed first.

    Message thread only.
*/
class ControlRegistry
{
public:
    ControlRegistry() = default;
    ~ControlRegistry();

    /** One control's place in a registry. Entering again moves it; destroying it leaves. */
    class Entry
    {
    public:
        Entry() = default;
        ~Entry();

        void enter (ControlRegistry& registry, juce::Component& control, const juce::String& parameterId);
        void leave();
        /** Hands the parameter to the registry's onControlTouched, when it is still there. */
        void touched() const;
        const juce::String& getParameterId() const noexcept { return parameterId; }

    private:
        juce::WeakReference<ControlRegistry> registry;
        juce::Component* control = nullptr;
        juce::String parameterId;

        JUCE_DECLARE_NON_COPYABLE (Entry)
    };

    /** Records the control as the one of the parameter; a control entered before is moved. */
    void add (juce::Component& control, const juce::String& parameterId);
    void remove (juce::Component& control);
    /** The parameter of a bound control, or nullptr. */
    const juce::String* parameterOf (const juce::Component* control) const;
    bool contains (const juce::Component* control) const { return parameterOf (control) != nullptr; }
    const std::map<juce::Component*, juce::String>& entries() const noexcept { return bindings; }

    /** Called with the parameter of a control whose drag begins, so that MIDI learn can pick it. */
    std::function<void (const juce::String& parameterId)> onControlTouched;

private:
    std::map<juce::Component*, juce::String> bindings;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControlRegistry)
    JUCE_DECLARE_NON_COPYABLE (ControlRegistry)
};
