/*
 * These tests pin the built-in rule presets and the functions that apply them to a part's
 * PartRules. An apply function takes the current rules and returns changed ones, so each test
 * compares the result with its unchanged input. The scaleIsDefault flag travels along with the
 * tables: it stays set while the scale is still the mode's own and is cleared once a preset brings
 * a scale. Presets are found by name through the helpers or, in a few places, by menu position.
 */
#include "engine/RulePresets.h"

#include <gtest/gtest.h>

using namespace RulePresets;

namespace
{
// Returns a reference into the list, so the list must outlive it. An unknown name throws, which
// makes a renamed preset fail its test at once instead of being compared with the wrong entry.
const IntervalPreset& named (const std::vector<IntervalPreset>& presets, const char* name)
{
    for (const auto& preset : presets)
        if (juce::String (preset.name) == name)
            return preset;

    throw std::runtime_error (name);
}

const StylePreset& style (const char* name)
{
    for (const auto& preset : styles())
        if (juce::String (preset.name) == name)
            return preset;

    throw std::runtime_error (name);
}

// Each table gets a constant of its own, so a weight copied into the wrong table shows up. The
// flag starts as true to make its clearing visible.
PartRules someRules()
{
    PartRules rules;
    rules.scale.fill (7);
    rules.nextNote.fill (8);
    rules.harmony.fill (9);
    rules.rhythm.fill (10);
    rules.scaleIsDefault = true;
    return rules;
}
} // namespace

TEST (RulePresets, ListsHoldEveryPresetInMenuOrderWithinRange)
{
    // Adding or removing a preset means changing these counts, and reordering can break the tests
    // below that use fixed positions such as scalePresets()[5].
    EXPECT_EQ (scalePresets().size(), 9u);
    EXPECT_EQ (nextNotePresets().size(), 5u);
    EXPECT_EQ (harmonyPresets().size(), 3u);
    EXPECT_EQ (rhythmPresets().size(), 9u);
    EXPECT_EQ (styles().size(), 10u);

    EXPECT_STREQ (scalePresets().front().name, "Key note only");
    EXPECT_STREQ (rhythmPresets().back().name, "Restless eighths");
    EXPECT_STREQ (styles().back().name, "Key pad");

    const std::array<int, 12> all100 { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100 };
    EXPECT_EQ (named (scalePresets(), "Every note").weights, all100);
    EXPECT_EQ (named (nextNotePresets(), "Anything goes").weights, all100);
    EXPECT_EQ (named (harmonyPresets(), "Ignore other parts").weights, all100);

    // The three lists can share one loop because they have the same type, with twelve weights per
    // preset; rhythm presets hold nine.
    for (const auto* list : { &scalePresets(), &nextNotePresets(), &harmonyPresets() })
        for (const auto& preset : *list)
            for (const auto weight : preset.weights)
                EXPECT_TRUE (weight >= 0 && weight <= 100) << preset.name;
}

TEST (RulePresets, MenuTextShowsTheFlavourOnlyForMajorOrMinorKeys)
{
    // The flavour goes in brackets between name and description, and a preset without one gets no
    // brackets at all, as the key note preset shows.
    EXPECT_EQ (menuText (scalePresets()[5].name, scalePresets()[5].description, scalePresets()[5].flavour),
               "Major pentatonic (major keys) - five friendly notes, nothing that clashes");
    EXPECT_EQ (menuText (scalePresets()[0].name, scalePresets()[0].description, scalePresets()[0].flavour),
               "Key note only - a pad or pedal that stays on the key note (the 1s let chords form around it)");
    EXPECT_EQ (menuText ("Ghost voices", "restless minor-pentatonic notes", Flavour::minorKeys),
               "Ghost voices (minor keys) - restless minor-pentatonic notes");
}

TEST (RulePresets, TableNames)
{
    EXPECT_EQ (tableName (Table::scale), "Scale");
    EXPECT_EQ (tableName (Table::nextNote), "Next Note");
    EXPECT_EQ (tableName (Table::harmony), "Harmony");
    EXPECT_EQ (tableName (Table::rhythm), "Rhythm");
    // Values outside the enum, on either side, must give an empty name rather than index past a
    // list of names.
    EXPECT_EQ (tableName ((Table) 4), "");
    EXPECT_EQ (tableName ((Table) -1), "");
}

TEST (RulePresets, DefaultPartRulesFollowTheMode)
{
    const auto dorian = defaultPartRules (GenerativeTemplate::Dorian);
    // The scale is compared with the template's own function, while the other three tables are
    // spelled out, so a changed default there has to be changed here as well.
    EXPECT_EQ (dorian.scale, GenerativeTemplate::defaultScaleRule (GenerativeTemplate::Dorian));
    EXPECT_TRUE (dorian.scaleIsDefault);
    EXPECT_EQ (dorian.nextNote, (std::array<int, 12> { 50, 80, 90, 75, 65, 55, 20, 55, 35, 35, 25, 25 }));
    EXPECT_EQ (dorian.harmony, (std::array<int, 12> { 30, 0, 20, 85, 85, 60, 0, 75, 70, 70, 35, 0 }));
    EXPECT_EQ (dorian.rhythm, (std::array<int, 9> { 10, 15, 30, 25, 70, 20, 60, 15, 25 }));
}

TEST (RulePresets, ApplyingSingleTablePresetsReplacesOnlyThatTable)
{
    const auto current = someRules();

    // The Table argument decides which twelve weights are replaced; the preset itself does not say
    // which table it belongs to.
    const auto scaled = applyIntervalPreset (Table::scale, named (scalePresets(), "Root and fifth"), current);
    EXPECT_EQ (scaled.scale, named (scalePresets(), "Root and fifth").weights);
    // Once a preset has set the scale, it no longer counts as the mode's default.
    EXPECT_FALSE (scaled.scaleIsDefault);
    EXPECT_EQ (scaled.nextNote, current.nextNote);

    const auto stepped = applyIntervalPreset (Table::nextNote, named (nextNotePresets(), "Bass line"), current);
    EXPECT_EQ (stepped.nextNote, named (nextNotePresets(), "Bass line").weights);
    EXPECT_EQ (stepped.scale, current.scale);
    // A preset for another table must leave the flag alone, or the scale would stop counting as
    // the mode's default although nobody changed it.
    EXPECT_TRUE (stepped.scaleIsDefault);

    const auto dark = applyIntervalPreset (Table::harmony, named (harmonyPresets(), "Dark"), current);
    EXPECT_EQ (dark.harmony, named (harmonyPresets(), "Dark").weights);
    EXPECT_EQ (dark.rhythm, current.rhythm);

    // Taken by position: this must stay the seventh rhythm preset, the one with weights only at
    // indexes 2, 4 and 6.
    const auto harp = applyRhythmPreset (rhythmPresets()[6], current);
    EXPECT_EQ (harp.rhythm, (std::array<int, 9> { 0, 0, 25, 0, 60, 0, 25, 0, 0 }));
    EXPECT_EQ (harp.harmony, current.harmony);
}

TEST (RulePresets, VoicesStartFromTheDefaultRulesOfTheMode)
{
    const auto defaults = defaultPartRules (GenerativeTemplate::Dorian);

    // "Dark choir" has no scale: the Dorian default stays, still following the mode.
    const auto choir = applyStyle (style ("Dark choir"), defaults);
    EXPECT_EQ (choir.scale, defaults.scale);
    EXPECT_TRUE (choir.scaleIsDefault);
    // A style's tables may be absent, so the dereference is valid only for a style that brings
    // this one.
    EXPECT_EQ (choir.nextNote, *style ("Dark choir").nextNote);
    EXPECT_EQ (choir.harmony, *style ("Dark choir").harmony);
    EXPECT_EQ (choir.rhythm, (std::array<int, 9> { 55, 25, 20, 0, 0, 0, 0, 0, 0 }));

    // "Harp" brings scale and rhythm; next note and harmony are the defaults.
    const auto harp = applyStyle (style ("Harp"), defaults);
    EXPECT_EQ (harp.scale, (std::array<int, 12> { 100, 0, 55, 0, 80, 0, 0, 90, 0, 55, 0, 0 }));
    // The flag follows from the style bringing a scale; the defaults passed in had it set.
    EXPECT_FALSE (harp.scaleIsDefault);
    EXPECT_EQ (harp.nextNote, defaults.nextNote);
    EXPECT_EQ (harp.harmony, defaults.harmony);
    EXPECT_EQ (harp.rhythm, (std::array<int, 9> { 0, 0, 25, 0, 60, 0, 25, 0, 0 }));

    // "Hollow horns" leaves out the rhythm.
    EXPECT_EQ (applyStyle (style ("Hollow horns"), defaults).rhythm, defaults.rhythm);
}
