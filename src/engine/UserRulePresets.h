#pragma once

#include "model/PartRules.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

/**
    The rule presets the user saved: one table or a whole voice each, kept in one JSON file,
    "my_rule_presets.json", that every template shares.

    The rule-table editor reads the file whenever it offers or changes the presets, applies an
    entry to a part's rules with apply(), and writes its whole list back after each change. The
    file lives in the library's "Rule Presets" folder once a library is configured, else in the
    settings folder.

    A file that is there but cannot be read or parsed is never overwritten: saving refuses with a
    sentence naming it, so a hand-edited or damaged file is not lost. Elements the reader skips
    (unknown kinds, broken tables, more than 100 presets) are written back unchanged, except those
    skipped only for repeating the name of a preset read before them.
*/
namespace UserRulePresets
{
enum class Kind : int
{
    scale = 0,
    nextNote = 1,
    harmony = 2,
    rhythm = 3,
    voice = 4
};

/** One saved preset. Tables that its kind does not carry, and the scale of a voice without
    one, carry no meaning. */
struct Entry
{
    int kind = (int) Kind::scale;
    juce::String name;
    juce::String description;
    std::array<int, 12> scale {};
    bool hasScale = false;
    std::array<int, 12> nextNote {};
    std::array<int, 12> harmony {};
    std::array<int, 9> rhythm {};
};

constexpr int maximumPresets = 100;
constexpr int maximumNameLength = 40;

/** The rules after applying a preset: a scale, next-note, harmony or rhythm preset replaces its
    table in current; a voice replaces its tables in defaults (the default rules of the mode).
    A preset scale stops the scale following the mode; a scale preset without a scale table, or
    an unknown kind, changes nothing. */
PartRules apply (const Entry& preset, const PartRules& current, const PartRules& defaults);

/** The name without carriage returns, line feeds and tabs, trimmed, at most 40 characters. */
juce::String cleanName (const juce::String& name);

/** Where the presets file is now: worked out afresh on every call, so configuring a library
    moves later reads and writes there. */
juce::File userPresetsFile();

/** The presets of the file, in file order. A missing, unreadable or damaged file gives an empty
    list; elements that break a rule are skipped. Never reports an error. */
std::vector<Entry> load (const juce::File& file);

/** The presets of userPresetsFile(). */
std::vector<Entry> loadUserPresets();

/** Writes the list, followed by the file's elements that the reader skipped for anything but a
    repeated name, through a temporary sibling that replaces the file only once it is complete.
    Refuses (false, with a sentence naming the file in error) when the file exists but cannot be
    read or parsed, when its folder cannot be created, or when the write fails; the old file is
    then left as it was. */
bool save (const juce::File& file, const std::vector<Entry>& entries, juce::String& error);

namespace detail
{
/** A table of exactly N weights from a member of a JSON object, each converted as a juce::var
    converts to int and clamped to 0..100; nothing when the member is missing, not an array or
    of another length. */
template <size_t N>
std::optional<std::array<int, N>> weightsFrom (const juce::var& object, const juce::Identifier& key);

/** A table as a JSON array of integers. */
template <size_t N>
juce::var toVar (const std::array<int, N>& weights);
} // namespace detail
} // namespace UserRulePresets
