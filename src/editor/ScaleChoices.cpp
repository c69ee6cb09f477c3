/*
 * Fills a combo box from one static table of groups, each a heading with its pairs of mode number
 * and name. It only appends and selects nothing, so the box should not hold these items yet, and
 * the caller sets the selection afterwards.
 */
#include "editor/ScaleChoices.h"

#include <utility>
#include <vector>

void addScaleChoices (juce::ComboBox& box)
{
    struct Group
    {
        const char* heading;
        std::vector<std::pair<int, const char*>> modes;
    };

    // The order here is the menu's order, not the numbering: each number from 0 to 31 occurs once,
    // but scattered over the groups. An entry can move to another group as long as it keeps its
    // number, from which its item id is made.
    static const std::vector<Group> groups {
        { "Standard Western Keys", { { 0, "Major (Ionian)" }, { 1, "Natural Minor (Aeolian)" }, { 7, "Harmonic Minor" }, { 8, "Melodic Minor" } } },
        { "Seven Diatonic Modes", { { 2, "Dorian (Minor w/ #6)" }, { 3, "Phrygian (Minor w/ b2)" }, { 4, "Lydian (Major w/ #4)" },
                                    { 5, "Mixolydian (Major w/ b7)" }, { 6, "Locrian (Dim. w/ b2 & b5)" } } },
        { "Common Advanced Modes", { { 9, "Dorian b2 (Melodic Minor)" }, { 10, "Lydian Dominant (Melodic Minor)" },
                                     { 11, "Altered Scale (Super Locrian)" }, { 12, "Phrygian Dominant (Harmonic Minor)" },
                                     { 13, "Double Harmonic (Byzantine)" } } },
        { "Melodic Minor Modes", { { 14, "Lydian Augmented (Melodic Minor)" }, { 15, "Mixolydian b6 (Melodic Minor)" },
                                   { 16, "Half-Diminished (Melodic Minor)" } } },
        { "Harmonic Minor Modes", { { 17, "Locrian Natural 6 (Harmonic Minor)" }, { 18, "Ionian Augmented (Harmonic Minor)" },
                                    { 19, "Ukrainian Dorian (Harmonic Minor)" }, { 20, "Lydian Sharp 2 (Harmonic Minor)" },
                                    { 21, "Ultra Locrian (Harmonic Minor)" } } },
        { "Pentatonic & Blues", { { 27, "Major Pentatonic" }, { 28, "Minor Pentatonic" }, { 29, "Blues Scale" } } },
        { "Symmetric Scales", { { 24, "Whole Tone" }, { 25, "Whole-Half Diminished" }, { 26, "Half-Whole Diminished" } } },
        { "World & Exotic Scales", { { 22, "Harmonic Major" }, { 23, "Hungarian Minor (Gypsy)" }, { 30, "Hirajoshi (Japanese)" },
                                     { 31, "In Sen (Japanese)" } } },
    };

    for (const auto& group : groups)
    {
        box.addSectionHeading (group.heading);
        // The added 1 keeps mode 0 off id 0, which a ComboBox reserves for no selection: mode 0
        // gets id 1 and mode 31 gets id 32.
        for (const auto& [mode, name] : group.modes)
            box.addItem (name, mode + 1);
    }
}
