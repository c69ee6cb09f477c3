#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/**
    The parsed "skin.json" of a skin folder: the skin's name and author and which PNG file gives
    which picture. It names files only; the loader (Skin::load) reads the pictures.

    The reader is forgiving: anything it does not understand is left out with a one-line warning
    ending in " - ignored", and only a file that is not one JSON object, or that claims a format
    newer than this reader's (or no sensible format at all), is refused. Every file name it keeps
    is one plain .png name in the skin folder, so a manifest can never point a skin at a file
    elsewhere on the disk.

    A plain value: copyable, no state beyond its fields.
*/
struct SkinManifest
{
    /** File names of a knob's two pictures; either may be empty. */
    struct KnobArt
    {
        juce::String body;
        juce::String pointer;
    };

    /** File names of a control kind's state pictures, and the border (in 1x pixels) that keeps
        its size when the picture is stretched. */
    struct ControlArt
    {
        juce::String normal;
        juce::String over;
        juce::String down;
        juce::String on;
        int slice = 0;
    };

    static constexpr int currentFormatVersion = 1;
    static constexpr int maxTextLength = 80;
    static constexpr int maxKnobEntries = 128;
    static constexpr int maxKnobNameLength = 64;
    static constexpr int maxFileNameLength = 96;
    static constexpr int maxSlice = 64;

    int formatVersion = currentFormatVersion;
    juce::String name;
    juce::String author;
    juce::String background;
    std::map<juce::String, KnobArt> knobs;
    std::map<juce::String, ControlArt> controls;
    juce::StringArray warnings;

    /** Reads the text of a skin.json. Empty, with the error set to one sentence, when the file is
        refused; otherwise the manifest with a warning for each item left out. */
    static std::optional<SkinManifest> parse (const juce::String& text, juce::String& error);

    /** True for a name that the manifest accepts as a picture: 1 to 96 letters, digits, spaces,
        "-", "." and "_", ending in ".png" in any letter case, not starting with "." and without
        "..", so it always names a file directly in the skin folder. */
    static bool isPlainPngFileName (const juce::String& fileName);

    /** True for a knob name of 1 to 64 letters or digits. */
    static bool isValidKnobName (const juce::String& knobName);

    /** The four control kinds a skin can draw. */
    static const juce::StringArray& controlKinds();
};
