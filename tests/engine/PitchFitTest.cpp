/*
 * Tables of inputs and results pin how notes are moved by whole octaves into a range and how they
 * are snapped to a scale, extremes included.
 */
#include "engine/PitchFit.h"

#include <gtest/gtest.h>

TEST (PitchFit, FitsNotesByOctaves)
{
    // Notes move in steps of 12: 30 goes to 42, then 54; 100 to 88, then 76. From 70 one step down
    // gives 58, and it stays there although 60 is the lower limit.
    const struct { int note, low, high, expected; } cases[] {
        { 70, 60, 64, 58 },   // narrower than an octave: can end below the range
        { 30, 48, 84, 54 },
        { 100, 48, 84, 76 },
        { 60, 48, 84, 60 },
        { 5, -2000000000, 2000000000, 5 },
        { -2000000000, 0, 11, 4 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PitchFit::fitIntoRange (c.note, c.low, c.high), c.expected) << c.note << " into " << c.low << ".." << c.high;

    EXPECT_EQ (PitchFit::foldIntoMidiRange (130), 118);
    EXPECT_EQ (PitchFit::foldIntoMidiRange (-5), 7);
    EXPECT_EQ (PitchFit::foldIntoMidiRange (127), 127);
    // The first argument is measured from the second: 55 - 60 is -5, which wraps to 7.
    EXPECT_EQ (PitchFit::pitchClass (55, 60), 7);
}

TEST (PitchFit, SnapsToTheNearestToneOfTheModesScale)
{
    // For 66, both 65 and 67 are in the scale, and the upper one wins.
    const struct { int note, root; GenerativeTemplate::Mode mode; int expected; } cases[] {
        { 60, 0, GenerativeTemplate::Major, 60 },
        { 61, 0, GenerativeTemplate::Major, 62 },     // upper neighbour first at equal distance
        { 127, 1, GenerativeTemplate::Major, 126 },   // 128 is skipped
        { 66, 0, GenerativeTemplate::MinorPentatonic, 67 },
        { 0, 2, GenerativeTemplate::Major, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (snapToNearestScaleTone (c.note, c.root, c.mode), c.expected) << c.note;
}
