/*
 * Turns enumeration values into their written names and back. Parsing is mostly a linear,
 * case-insensitive search of a name table whose index is the value, with -1 for no match; the
 * schedule end and automation mode have no table and fall back to 0 instead. Writing indexes the
 * same tables after clamping. Pitch classes are computed from letter and accidental, so flats can
 * be read although no table lists them.
 */
#include "model/ModelNames.h"


int matchName (const juce::String& text, const char* const* names, int numNames)
{
    for (int i = 0; i < numNames; ++i)
        if (text.equalsIgnoreCase (names[i]))
            return i;

    return -1;
}

const char* clampedName (int value, const char* const* names, int numNames)
{
    // A value of -3 gives the first name and 99 the last. The table must have at least one entry.
    return names[juce::jlimit (0, numNames - 1, value)];
}

int pitchClassOfNoteLetter (juce::juce_wchar letter) noexcept
{
    static constexpr int letterSemitones[] { 9, 11, 0, 2, 4, 5, 7 }; // A to G
    letter = juce::CharacterFunctions::toUpperCase (letter);
    // The range check runs after the upper-casing and also guards the index, so any other
    // character gives -1 without touching the table.
    return letter >= 'A' && letter <= 'G' ? letterSemitones[letter - 'A'] : -1;
}

int parsePitchClassName (const juce::String& text)
{
    // Trimmed first because the letter and the accidental are taken by position.
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return -1;

    int value = pitchClassOfNoteLetter (trimmed[0]);

    if (value < 0)
        return -1;

    // Only the second character counts, and only in these spellings: "CB" and "CS" are plain C.
    if (trimmed.length() >= 2)
    {
        const auto accidental = trimmed[1];

        if (accidental == '#' || accidental == 's')
            ++value;
        else if (accidental == 'b')
            --value;
    }

    // Adding 12 before the remainder keeps it from going negative: "Cb" is 0 - 1 = -1 and wraps to
    // 11, and "B#" is 11 + 1 = 12 and wraps to 0.
    return (value + numPitchClasses) % numPitchClasses;
}

int parseModeName (const juce::String& text)        { return matchName (text, modeNames, numModes); }
int parseSongSectionName (const juce::String& text) { return matchName (text, songSectionNames, numSongSections); }
int parseReverbTypeName (const juce::String& text)  { return matchName (text, reverbTypeNames, numReverbTypes); }
int parseDelayTypeName (const juce::String& text)   { return matchName (text, delayTypeNames, numDelayTypes); }

int parseSyncDivisionName (const juce::String& text)
{
    return matchName (text, syncDivisionNames, numSyncDivisions);
}

int parseModulationTypeName (const juce::String& text)
{
    struct LegacyName
    {
        const char* name;
        int value;
    };

    // Names of the modulation kinds in older files: two chorus and two flanger models.
    static constexpr LegacyName legacyNames[] {
        { "Chorus (CE-1)", 0 },
        { "Flanger (Electric Mistress)", 1 },
        { "Chorus (Silver Cone Split)", 0 },
        { "Flanger (Power Paramour)", 1 }
    };

    if (const int current = matchName (text, modulationTypeNames, numModulationTypes); current >= 0)
        return current;

    // Names are compared whole, so a longer old spelling misses "Chorus" in the current table,
    // gets 0 here and is written back as plain "Chorus".
    for (const auto& legacy : legacyNames)
        if (text.equalsIgnoreCase (legacy.name))
            return legacy.value;

    return -1;
}

int parseKeyScaleScheduleEndName (const juce::String& text)
{
    if (text.equalsIgnoreCase ("loop"))
        return 1;

    if (text.equalsIgnoreCase ("end"))
        return 2;

    return 0;
}

const char* keyScaleScheduleEndName (int value)
{
    // Any value but 1 and 2 writes "hold", which parses back to 0.
    return value == 1 ? "loop" : value == 2 ? "end" : "hold";
}

int parseAutomationModeName (const juce::String& text)
{
    if (text == "loop")
        return 1;

    if (text == "timeline")
        return 2;

    return 0;
}

const char* automationModeName (int value)
{
    return value == 1 ? "loop" : value == 2 ? "timeline" : "off";
}

const char* automationTargetName (int target)
{
    // These names serve as JSON keys, so changing one would leave the lanes in existing files
    // unfound.
    switch (target)
    {
        case 1:  return "resonance";
        case 2:  return "volume";
        case 3:  return "pan";
        default: return "cutoff";
    }
}

const char* reverbTypeName (int value)     { return clampedName (value, reverbTypeNames, numReverbTypes); }
const char* delayTypeName (int value)      { return clampedName (value, delayTypeNames, numDelayTypes); }
const char* modulationTypeName (int value) { return clampedName (value, modulationTypeNames, numModulationTypes); }
const char* syncDivisionName (int value)   { return clampedName (value, syncDivisionNames, numSyncDivisions); }
