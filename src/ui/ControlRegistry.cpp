/*
 * Maps control addresses to parameter IDs, with Entry objects adding and removing their own
 * control. An entry refers to the registry weakly, so leave() and touched() do nothing once it is
 * gone.
 */
#include "ui/ControlRegistry.h"

ControlRegistry::~ControlRegistry()
{
    // Clears the weak references before the map is destroyed, so an entry that leaves later does
    // not reach it.
    masterReference.clear();
}

void ControlRegistry::add (juce::Component& control, const juce::String& parameterId)
{
    bindings[&control] = parameterId;
}

void ControlRegistry::remove (juce::Component& control)
{
    bindings.erase (&control);
}

const juce::String* ControlRegistry::parameterOf (const juce::Component* control) const
{
    const auto found = bindings.find (const_cast<juce::Component*> (control));
    return found != bindings.end() ? &found->second : nullptr;
}

//==============================================================================
ControlRegistry::Entry::~Entry()
{
    leave();
}

void ControlRegistry::Entry::enter (ControlRegistry& newRegistry, juce::Component& newControl, const juce::String& newParameterId)
{
    // Leaving first takes the old control out of the old registry, which would otherwise keep its
    // address.
    leave();
    registry = &newRegistry;
    control = &newControl;
    parameterId = newParameterId;
    newRegistry.add (newControl, newParameterId);
}

void ControlRegistry::Entry::leave()
{
    if (auto* r = registry.get(); r != nullptr && control != nullptr)
        r->remove (*control);

    // Resetting both makes a second leave(), such as the destructor's, harmless; parameterId keeps
    // its last value.
    registry = nullptr;
    control = nullptr;
}

void ControlRegistry::Entry::touched() const
{
    if (auto* r = registry.get(); r != nullptr && r->onControlTouched != nullptr)
        r->onControlTouched (parameterId);
}
