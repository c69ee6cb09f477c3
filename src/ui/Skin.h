#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>

/**
    One user skin: pictures that replace the built-in painting of the window background, the knobs
    and four kinds of controls ("button", "tab", "checkbox", "dropdown").

    A skin is a folder "Skins"/name of the user's library holding a "skin.json" (SkinManifest)
    and the PNG pictures it lists. load() reads such a folder into a plain description that is
    never changed afterwards; a reload builds a new object. The look and feel and the skin manager share it through a std::shared_ptr, so a skin
    that is replaced while a repaint uses it lives on until its last holder lets go. Anything a skin
    lacks (a kind, a state, a picture at one resolution) is not an error: the drawing code paints
    its built-in look in its place.

    Loading is forgiving for the same reason: only a missing folder and a missing, oversized or
    unreadable manifest refuse a skin; any other problem drops the item and adds a one-line
    warning, shown when the user picks the skin. Files come from anywhere, so nothing is allocated
    from what a file merely claims: sizes are checked first, a picture's dimensions are read from
    its PNG header before it is decoded, and only regular files are opened (reading a FIFO named
    like a picture would block the message thread).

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

    static constexpr int64_t maxManifestBytes = 262144;
    static constexpr int64_t maxPictureBytes = 8388608;
    static constexpr int maxPictureSide = 4096;

    juce::String name;
    juce::String author;
    juce::StringArray warnings;
    Art background;
    std::map<juce::String, KnobLayers> knobs;
    std::map<juce::String, ControlLayers> controls;

    /** Reads a skin folder. Null, with the error set to one sentence, when the folder, its
        manifest or the manifest's text cannot be used at all; otherwise the skin with a warning for
        every item left out, and the error as it was. */
    static std::shared_ptr<Skin> load (const juce::File& folder, juce::String& error);

    /** A listed picture and its high-resolution companion (the name up to its last "." followed
        by "@2x.png"). A picture missing at both resolutions adds a warning; a missing companion
        alone never does. */
    static Art loadArt (const juce::File& folder, const juce::String& fileName, juce::StringArray& warnings);

    /** One picture, or a null image with a warning naming the file when it is too large, cannot
        be read, is no PNG or cannot be decoded. A missing file gives a null image silently. */
    static juce::Image loadPng (const juce::File& file, juce::StringArray& warnings);

    /** A number that changes when a picture or manifest file directly in the folder is added,
        removed, renamed, resized or touched; other files do not count. 0 for a missing folder,
        1 for a folder without such files. Reads directory entries and attributes only. */
    static uint64_t computeFolderSignature (const juce::File& folder);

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
