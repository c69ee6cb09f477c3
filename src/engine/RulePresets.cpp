/*
 * Supplies fixed weight tables for a part's four rules and builds new PartRules values from them.
 * The list functions hand out the presets, and a chosen preset goes to an apply function, which
 * copies a set of rules, overwrites the tables concerned and returns the copy, so the caller's
 * rules stay untouched and the caller has to store the result. Single-table presets start from the
 * part's current rules, while a voice starts from the defaults. Whenever a preset's scale is
 * written, scaleIsDefault is cleared with it.
 */
#include "engine/RulePresets.h"
#include "model/PartRules.h"

namespace RulePresets
{
namespace
{
constexpr std::array<int, 12> allTwelve { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100 };
} // namespace

const std::vector<IntervalPreset>& scalePresets()
{
    // Slots count semitones above the key note, so slot 0 is the key note, slot 5 the fourth and
    // slot 7 the fifth. The weights need not add up to 100: "Root and fifth" totals 165.
    static const std::vector<IntervalPreset> presets {
        { "Key note only", "a pad or pedal that stays on the key note (the 1s let chords form around it)", Flavour::anyKey,
          { 100, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 } },
        { "Key note, hint of fifth", "an organ drone: almost only the root", Flavour::anyKey,
          { 100, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0 } },
        { "Root and fifth", "bare and bell-like", Flavour::anyKey,
          { 100, 0, 0, 0, 0, 0, 0, 65, 0, 0, 0, 0 } },
        { "Root, fourth and fifth", "solid and open, for drums and low hits", Flavour::minorKeys,
          { 100, 0, 0, 0, 0, 40, 0, 90, 20, 0, 0, 0 } },
        { "Hollow fourths and fifths", "an empty, medieval sound for horns and organ", Flavour::minorKeys,
          { 100, 0, 2, 2, 0, 70, 0, 70, 60, 0, 0, 2 } },
        { "Major pentatonic", "five friendly notes, nothing that clashes", Flavour::majorKeys,
          { 100, 0, 60, 0, 75, 0, 0, 90, 0, 60, 0, 0 } },
        { "Major pentatonic, bell-like", "the root and fifth stand out: celesta and glockenspiel", Flavour::majorKeys,
          { 100, 0, 40, 0, 85, 0, 0, 100, 0, 40, 0, 0 } },
        { "Minor pentatonic", "five dark, open notes", Flavour::minorKeys,
          { 100, 0, 0, 70, 0, 55, 0, 90, 0, 0, 60, 0 } },
        { "Every note", "all twelve notes equally: unsettled and tense", Flavour::anyKey, allTwelve },
    };

    // The reference stays valid until the program ends, because the list is a function-local
    // static.
    return presets;
}

const std::vector<IntervalPreset>& nextNotePresets()
{
    // Slots here are steps from one note to the next, wrapped at the octave: a semitone up is slot
    // 1 and a semitone down is slot 11. That is why "Close neighbours" has 85 at both ends of its
    // table.
    static const std::vector<IntervalPreset> presets {
        { "Anything goes", "no preference between steps", Flavour::anyKey, allTwelve },
        { "Close neighbours", "moves by small steps, up or down: choirs and pads", Flavour::anyKey,
          { 45, 85, 75, 15, 8, 8, 10, 8, 8, 15, 75, 85 } },
        { "Barely moves", "stays near where it is: drones", Flavour::anyKey,
          { 70, 50, 30, 8, 5, 5, 5, 5, 5, 8, 30, 50 } },
        { "Bass line", "repeats, fourths and fifths", Flavour::anyKey,
          { 40, 0, 20, 0, 0, 45, 0, 60, 0, 0, 0, 0 } },
        { "Fifth and fourth leaps", "jumps between the strong notes: timpani", Flavour::anyKey,
          { 30, 0, 0, 0, 0, 40, 0, 60, 0, 0, 0, 0 } },
    };

    return presets;
}

const std::vector<IntervalPreset>& harmonyPresets()
{
    // Slots are intervals against other parts, wrapped at the octave. In "Dark" the seconds are
    // slots 1 and 2, the tritone slot 6 and the sevenths slots 10 and 11, which carry its highest
    // weights.
    static const std::vector<IntervalPreset> presets {
        { "Sweet", "thirds, fifths and sixths: warm and consonant (the default)", Flavour::anyKey, defaultHarmonyRule },
        { "Dark", "seconds, sevenths and the tritone: crunchy, unsettled", Flavour::anyKey,
          { 25, 100, 90, 30, 10, 10, 50, 5, 10, 20, 90, 100 } },
        { "Ignore other parts", "plays whatever it likes against the others", Flavour::anyKey, allTwelve },
    };

    return presets;
}

const std::vector<DurationPreset>& rhythmPresets()
{
    // Slots are note lengths, not pitches: slot 0 is the whole note, 1 the dotted half, 2 the
    // half, 4 the quarter and 6 the eighth. A new row must keep this order, as nothing checks it
    // against the description.
    static const std::vector<DurationPreset> presets {
        { "Whole notes only", "one long note at a time: drones and bells", Flavour::anyKey, { 100, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Slow bells", "mostly whole notes, some halves", Flavour::anyKey, { 70, 0, 30, 0, 0, 0, 0, 0, 0 } },
        { "Long and slow", "whole, dotted-half and half notes: choirs and pads", Flavour::anyKey, { 55, 25, 20, 0, 0, 0, 0, 0, 0 } },
        { "Slow bass", "long low notes with the odd half note", Flavour::anyKey, { 60, 30, 45, 10, 5, 0, 0, 0, 0 } },
        { "Timpani hits", "mostly half notes, with a quarter or a whole now and then", Flavour::anyKey, { 25, 10, 55, 0, 35, 0, 0, 0, 0 } },
        { "Light quarters and eighths", "a gentle, music-box pulse", Flavour::anyKey, { 0, 0, 15, 0, 55, 0, 40, 0, 0 } },
        { "Harp", "steady quarter notes with a few halves and eighths", Flavour::anyKey, { 0, 0, 25, 0, 60, 0, 25, 0, 0 } },
        { "Sparkle", "quarters and eighths with the odd half note", Flavour::anyKey, { 0, 0, 20, 0, 60, 0, 30, 0, 0 } },
        { "Restless eighths", "eighths and triplets: nervous, ghostly", Flavour::anyKey, { 0, 0, 0, 10, 40, 0, 50, 30, 0 } },
    };

    return presets;
}

const std::vector<StylePreset>& styles()
{
    using Twelve = std::array<int, 12>;
    using Nine = std::array<int, 9>;
    // An empty optional makes applyStyle keep the default table. That differs from allTwelve,
    // which replaces the table with equal weights: "Bells" levels out next note and harmony, while
    // "Harp" leaves both at their defaults.
    const std::nullopt_t none = std::nullopt;

    // The numbers are written out here, not linked to the single-table lists. "Dark choir" repeats
    // the weights of "Close neighbours", "Dark" and "Long and slow", so a change to one of those
    // presets does not reach the voice unless it is made here too.
    static const std::vector<StylePreset> presets {
        { "Dark choir", "slow notes that move by step, in close, crunchy harmony", Flavour::anyKey,
          none, Twelve { 45, 85, 75, 15, 8, 8, 10, 8, 8, 15, 75, 85 }, Twelve { 25, 100, 90, 30, 10, 10, 50, 5, 10, 20, 90, 100 },
          Nine { 55, 25, 20, 0, 0, 0, 0, 0, 0 } },
        { "Timpani", "slow, strong hits on the root, fourth and fifth", Flavour::minorKeys,
          Twelve { 100, 0, 0, 0, 0, 40, 0, 90, 20, 0, 0, 0 }, Twelve { 30, 0, 0, 0, 0, 40, 0, 60, 0, 0, 0, 0 }, none,
          Nine { 25, 10, 55, 0, 35, 0, 0, 0, 0 } },
        { "Bass pedal", "a slow bass that repeats and leans on fourths and fifths", Flavour::anyKey,
          none, Twelve { 40, 0, 20, 0, 0, 45, 0, 60, 0, 0, 0, 0 }, none, Nine { 60, 30, 45, 10, 5, 0, 0, 0, 0 } },
        { "Bells", "rare, ringing notes on the root and fifth", Flavour::anyKey,
          Twelve { 100, 0, 0, 0, 0, 0, 0, 65, 0, 0, 0, 0 }, allTwelve, allTwelve, Nine { 70, 0, 30, 0, 0, 0, 0, 0, 0 } },
        { "Harp", "steady pentatonic notes, a few longer and shorter", Flavour::majorKeys,
          Twelve { 100, 0, 55, 0, 80, 0, 0, 90, 0, 55, 0, 0 }, none, none, Nine { 0, 0, 25, 0, 60, 0, 25, 0, 0 } },
        { "Celesta", "high, sparkling notes on the root and fifth", Flavour::majorKeys,
          Twelve { 100, 0, 40, 0, 85, 0, 0, 100, 0, 40, 0, 0 }, none, none, Nine { 0, 0, 20, 0, 60, 0, 30, 0, 0 } },
        { "Music box", "a light, waltz-like pulse of pentatonic notes", Flavour::majorKeys,
          Twelve { 100, 0, 70, 0, 80, 0, 0, 90, 0, 60, 0, 0 }, none, none, Nine { 0, 0, 15, 0, 55, 0, 40, 0, 0 } },
        { "Ghost voices", "restless minor-pentatonic notes", Flavour::minorKeys,
          Twelve { 100, 0, 0, 70, 0, 55, 0, 90, 0, 0, 60, 0 }, none, none, Nine { 0, 0, 0, 10, 40, 0, 50, 30, 0 } },
        { "Hollow horns", "empty fourths and fifths for chords", Flavour::minorKeys,
          Twelve { 100, 0, 2, 2, 0, 70, 0, 70, 60, 0, 0, 2 }, allTwelve, allTwelve, none },
        { "Key pad", "chords that always sit on the key note", Flavour::anyKey,
          Twelve { 100, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0 }, allTwelve, allTwelve, none },
    };

    return presets;
}

juce::String menuText (const char* name, const char* description, Flavour flavour)
{
    // The literals are read as UTF-8, so names and descriptions may contain characters beyond
    // ASCII.
    auto text = juce::String::fromUTF8 (name);

    // Keys of any kind add nothing: "Bells" is followed directly by " - ", while "Harp" as a voice
    // becomes "Harp (major keys) - " and its description.
    if (flavour == Flavour::majorKeys)
        text << " (major keys)";
    else if (flavour == Flavour::minorKeys)
        text << " (minor keys)";

    return text + " - " + juce::String::fromUTF8 (description);
}

juce::String tableName (Table table)
{
    switch (table)
    {
        case Table::scale:    return "Scale";
        case Table::nextNote: return "Next Note";
        case Table::harmony:  return "Harmony";
        case Table::rhythm:   return "Rhythm";
    }

    // Reached only by a number outside 0..3 that was cast to Table.
    return {};
}

PartRules defaultPartRules (GenerativeTemplate::Mode mode)
{
    PartRules rules;
    rules.scale = GenerativeTemplate::defaultScaleRule (mode);
    rules.nextNote = defaultNextNoteRule;
    rules.harmony = defaultHarmonyRule;
    rules.rhythm = defaultRhythmRule;
    // The flag describes the table set above, so the two must change together; a scale taken from
    // a preset would otherwise still be marked as the mode's own.
    rules.scaleIsDefault = true;
    return rules;
}

PartRules applyIntervalPreset (Table table, const IntervalPreset& preset, const PartRules& current)
{
    auto rules = current;

    switch (table)
    {
        case Table::scale:
            rules.scale = preset.weights;
            rules.scaleIsDefault = false;
            break;
        case Table::nextNote: rules.nextNote = preset.weights; break;
        case Table::harmony:  rules.harmony = preset.weights; break;
        // An interval preset has twelve weights and the rhythm table nine, so there is nothing to
        // copy; rhythm presets go through applyRhythmPreset.
        case Table::rhythm:   break;
    }

    return rules;
}

PartRules applyRhythmPreset (const DurationPreset& preset, const PartRules& current)
{
    auto rules = current;
    rules.rhythm = preset.weights;
    return rules;
}

PartRules applyStyle (const StylePreset& style, const PartRules& defaults)
{
    // Starting from the defaults keeps voices from piling up: choosing "Timpani" and then "Dark
    // choir" leaves no trace of the Timpani scale, because "Dark choir" brings none and gets the
    // default one.
    auto rules = defaults;

    // This tests whether a table is present, not what it holds, so a table of zeros would still
    // replace the default. Without a scale, the flag keeps the value it has in defaults.
    if (style.scale)
    {
        rules.scale = *style.scale;
        rules.scaleIsDefault = false;
    }

    // For "Bass pedal" only the next-note and rhythm lines take effect; harmony stays as defaults
    // has it.
    if (style.nextNote) rules.nextNote = *style.nextNote;
    if (style.harmony)  rules.harmony = *style.harmony;
    if (style.rhythm)   rules.rhythm = *style.rhythm;

    return rules;
}
} // namespace RulePresets
