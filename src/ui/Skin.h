#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

/**
    One user skin: pictures that replace the built-in painting of the window background, the knobs
    and four kinds of controls ("button", "tab", "checkbox", "dropdown").

    A skin is a plain description, built once and never changed afterwards; a reload builds a new
    object. The look and feel and the skin manager share it through a std::shared_ptr, so a skin
    that is replaced while a repaint uses it lives on until its last holder lets go. Anything a skin
    lacks (a kind, a state, a picture at one resolution) is not an error: the drawing code paints
    its built-in look in its place.

    Message thread only.
*/
struct Skin
{
    /** One picture at two resolutions; either image may be null. The 2x image serves displays
        whose pixels are at least 1.5 times denser than the logical coordinates. */
    struct Art
    {
        juce::Image image1x;
        juce::Image image2x;

        /** True when at least one of the two images can be drawn. */
        bool isPresent() const noexcept { return image1x.isValid() || image2x.isValid(); }
    };

    /** The two pictures of a knob: the body drawn still, the pointer turned with the value. */
    struct KnobLayers
    {
        Art body;
        Art pointer;
    };

    /** The pictures of one control kind for its states, and the border width (in 1x pixels) that
        nine-slice drawing keeps unscaled when the picture is stretched over a control. */
    struct ControlLayers
    {
        Art normal;
        Art over;
        Art down;
        Art on;
        int slice = 0;
    };

    juce::String name;
    juce::String author;
    juce::StringArray warnings;
    Art background;
    std::map<juce::String, KnobLayers> knobs;
    std::map<juce::String, ControlLayers> controls;

    /** The layers of a control kind, looked up exactly (letter case counts); null when the skin
        has none for it. */
    const ControlLayers* findControl (const juce::String& kind) const
    {
        const auto found = controls.find (kind);
        return found != controls.end() ? &found->second : nullptr;
    }

    /** The knob layers stored under the name, or when the name is empty or absent those of the
        fallback; null when neither is in the skin. */
    const KnobLayers* getKnobLayers (const juce::String& knobName, const juce::String& fallback) const
    {
        if (knobName.isNotEmpty())
            if (const auto found = knobs.find (knobName); found != knobs.end())
                return &found->second;

        const auto found = knobs.find (fallback);
        return found != knobs.end() ? &found->second : nullptr;
    }
};
