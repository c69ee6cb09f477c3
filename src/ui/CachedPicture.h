#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A picture of something that seldom changes, such as a window's background, drawn once and
    then copied on every paint.

    Painting through the toolkit's software renderer makes a gradient or a large shape cost the
    same each time, and the background under a control is painted again whenever the control in
    front of it repaints. The picture is kept at the physical pixel size of the context it is
    drawn into, so the copy is pixel for pixel what drawing it directly would give at that scale;
    it is drawn again when the size or the pixel scale changes, or after clear(), which the owner
    calls when anything else the picture is drawn from changes.

    Message thread only.
*/
class CachedPicture
{
public:
    CachedPicture() = default;

    /** Paints the picture of the area's size at the area's top left, drawing it first with draw
        (in coordinates of the area's size, from 0, 0) when the kept one does not fit. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& draw);

    /** Forgets the picture, so that the next paint draws it again. */
    void clear();

private:
    juce::Image picture;
    juce::Point<int> size;
    float scale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedPicture)
};
