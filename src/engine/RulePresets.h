#pragma once

#include "model/GenerativeTemplate.h"
#include "model/PartRules.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/**
    The built-in rule presets that the rule-table editor offers, and the default rules of a part.

    Single-table presets replace one of a part's four rule tables; voices set several tables at
    once on top of the default part rules of the template's mode. User presets saved to a file
    (UserRulePresets) follow the same rules when applied. All lists are built once, never change
    and may be read from any thread.
*/
namespace RulePresets
{
/** The rule table an editor shows; RuleTablePanel::Table names the same values. */
enum class Table : int
{
    scale = 0,
    nextNote = 1,
    harmony = 2,
    rhythm = 3
};

/** Which keys a built-in preset suits; only the menu text shows it. */
enum class Flavour : int
{
    anyKey = 0,
    majorKeys = 1,
    minorKeys = 2
};

/** A built-in scale, next-note or harmony preset. */
struct IntervalPreset
{
    const char* name;
    const char* description;
    Flavour flavour;
    std::array<int, 12> weights;
};

/** A built-in rhythm preset. */
struct DurationPreset
{
    const char* name;
    const char* description;
    Flavour flavour;
    std::array<int, 9> weights;
};

/** A built-in voice: the tables it leaves out keep the default part rules. */
struct StylePreset
{
    const char* name;
    const char* description;
    Flavour flavour;
    std::optional<std::array<int, 12>> scale;
    std::optional<std::array<int, 12>> nextNote;
    std::optional<std::array<int, 12>> harmony;
    std::optional<std::array<int, 9>> rhythm;
};

/** The presets of each kind, in menu order. */
const std::vector<IntervalPreset>& scalePresets();
const std::vector<IntervalPreset>& nextNotePresets();
const std::vector<IntervalPreset>& harmonyPresets();
const std::vector<DurationPreset>& rhythmPresets();
const std::vector<StylePreset>& styles();

/** "Name (major keys) - description"; the parenthesis only for major or minor presets. */
juce::String menuText (const char* name, const char* description, Flavour flavour);

/** "Scale", "Next Note", "Harmony" or "Rhythm"; empty for any other value. */
juce::String tableName (Table table);

/** The rules of a new part in the given mode: the mode's scale (still marked as the default)
    and the default next-note, harmony and rhythm tables. */
PartRules defaultPartRules (GenerativeTemplate::Mode mode);

/** The rules with one table replaced by a scale, next-note or harmony preset; a scale preset
    also stops the scale following the mode. A rhythm table value changes nothing. */
PartRules applyIntervalPreset (Table table, const IntervalPreset& preset, const PartRules& current);

/** The rules with the rhythm table replaced. */
PartRules applyRhythmPreset (const DurationPreset& preset, const PartRules& current);

/** The default rules with every table the voice defines replaced; a voice with a scale stops
    the scale following the mode. What the part had before does not matter. */
PartRules applyStyle (const StylePreset& style, const PartRules& defaults);
} // namespace RulePresets
