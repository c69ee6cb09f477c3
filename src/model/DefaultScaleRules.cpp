#include "model/GenerativeTemplate.h"

std::array<int, 12> GenerativeTemplate::defaultScaleRule (Mode mode) noexcept
{
    // Weights by semitone above the root. The root always weighs 100 and, where the mode has a
    // perfect fifth, the fifth 85; notes outside the mode weigh 0.
    static constexpr int rules[32][12] {
        { 100, 0, 55, 0, 65, 55, 0, 85, 0, 55, 0, 45 },   // Major
        { 100, 0, 50, 65, 0, 55, 0, 85, 50, 0, 45, 0 },   // Minor
        { 100, 0, 50, 65, 0, 55, 0, 85, 0, 55, 45, 0 },   // Dorian
        { 100, 60, 0, 65, 0, 55, 0, 85, 50, 0, 45, 0 },   // Phrygian
        { 100, 0, 55, 0, 65, 0, 55, 85, 0, 55, 0, 45 },   // Lydian
        { 100, 0, 55, 0, 65, 55, 0, 85, 0, 55, 60, 0 },   // Mixolydian
        { 100, 55, 0, 65, 0, 55, 70, 0, 50, 0, 45, 0 },   // Locrian
        { 100, 0, 50, 65, 0, 55, 0, 85, 50, 0, 0, 65 },   // Harmonic Minor
        { 100, 0, 50, 65, 0, 55, 0, 85, 0, 55, 0, 60 },   // Melodic Minor
        { 100, 65, 0, 65, 0, 55, 0, 85, 0, 55, 45, 0 },   // Dorian b2
        { 100, 0, 55, 0, 65, 0, 65, 85, 0, 55, 50, 0 },   // Lydian Dominant
        { 100, 55, 0, 55, 65, 0, 65, 0, 55, 0, 70, 0 },   // Altered Scale
        { 100, 65, 0, 0, 65, 55, 0, 85, 50, 0, 50, 0 },   // Phrygian Dominant
        { 100, 65, 0, 0, 65, 55, 0, 85, 55, 0, 0, 65 },   // Double Harmonic
        { 100, 0, 55, 0, 65, 0, 70, 0, 70, 55, 0, 45 },   // Lydian Augmented
        { 100, 0, 55, 0, 65, 55, 0, 85, 65, 0, 55, 0 },   // Mixolydian b6
        { 100, 0, 60, 65, 0, 55, 70, 0, 50, 0, 45, 0 },   // Half-Diminished
        { 100, 55, 0, 65, 0, 55, 65, 0, 0, 65, 45, 0 },   // Locrian Natural 6
        { 100, 0, 55, 0, 65, 55, 0, 0, 70, 55, 0, 45 },   // Ionian Augmented
        { 100, 0, 50, 65, 0, 0, 65, 85, 0, 55, 45, 0 },   // Ukrainian Dorian
        { 100, 0, 0, 65, 55, 0, 60, 85, 0, 55, 0, 45 },   // Lydian Sharp 2
        { 100, 55, 0, 60, 55, 0, 65, 0, 55, 65, 0, 0 },   // Ultra Locrian
        { 100, 0, 55, 0, 65, 55, 0, 85, 65, 0, 0, 45 },   // Harmonic Major
        { 100, 0, 50, 65, 0, 0, 65, 85, 55, 0, 0, 65 },   // Hungarian Minor
        { 100, 0, 60, 0, 60, 0, 60, 0, 60, 0, 60, 0 },    // Whole Tone
        { 100, 0, 55, 60, 0, 55, 55, 0, 55, 55, 0, 50 },  // Whole-Half Diminished
        { 100, 55, 0, 55, 55, 0, 55, 85, 0, 55, 55, 0 },  // Half-Whole Diminished
        { 100, 0, 60, 0, 70, 0, 0, 85, 0, 60, 0, 0 },     // Major Pentatonic
        { 100, 0, 0, 70, 0, 60, 0, 85, 0, 0, 60, 0 },     // Minor Pentatonic
        { 100, 0, 0, 65, 0, 55, 60, 85, 0, 0, 55, 0 },    // Blues Scale
        { 100, 0, 55, 65, 0, 0, 0, 85, 60, 0, 0, 0 },     // Hirajoshi
        { 100, 60, 0, 0, 0, 60, 0, 85, 0, 0, 55, 0 },     // In Sen
    };

    const auto index = (mode >= 0 && mode < 32) ? (int) mode : 0;
    std::array<int, 12> rule {};

    for (int i = 0; i < 12; ++i)
        rule[(size_t) i] = rules[index][i];

    return rule;
}
