#pragma once

#include <array>

struct GenerativePart;

/**
    The four rule tables of a part as one value, as the rule editors and presets work on them.

    Every weight is 0..100. The scale table is indexed by semitones above the key root, the
    next-note table by the step from the previous note and the harmony table by the interval to
    another part's note, each modulo 12; the rhythm table weighs the lengths 4, 3, 2, 1.5, 1,
    0.75, 0.5, 1/3 and 0.25 beats. GenerativePart holds the same tables as separate members;
    moving rules between the two copies each table and the flag.
*/
struct PartRules
{
    std::array<int, 12> scale {};
    std::array<int, 12> nextNote {};
    std::array<int, 12> harmony {};
    std::array<int, 9> rhythm {};

    /** The scale table is still the mode's built-in one and follows every change of mode. */
    bool scaleIsDefault = true;
};

/** Every table and the scale flag alike. */
bool operator== (const PartRules& a, const PartRules& b) noexcept;
bool operator!= (const PartRules& a, const PartRules& b) noexcept;

/** The four rule tables of a part with its scale flag, as one value. */
PartRules rulesOfPart (const GenerativePart& part);

/** The next-note, harmony and rhythm tables every new part starts with, whatever the mode. */
inline constexpr std::array<int, 12> defaultNextNoteRule { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 };
inline constexpr std::array<int, 12> defaultHarmonyRule { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 };
inline constexpr std::array<int, 9> defaultRhythmRule { 10, 15, 30, 25, 70, 20, 60, 15, 25 };
