/*
 * Recurses from root through its children, parent first, changing only sliders whose wheel is
 * enabled.
 */
#include "ui/NoScrollWheel.h"

void NoScrollWheel::apply (juce::Component& root)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&root))
        if (slider->isScrollWheelEnabled())
            slider->setScrollWheelEnabled (false);

    for (auto* child : root.getChildren())
        apply (*child);
}
