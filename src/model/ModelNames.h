#pragma once

#include <juce_core/juce_core.h>

/*
    The written names of the template model's enumerations, and the lenient parsers that turn a
    name read from a template file back into its value.

    Every table is indexed by the enumeration value; the enumerations themselves live with the
    records that hold them (GenerativeTemplate, GenerativePart, AutomationLane) and with the effect
    classes (ReverbEngine, EffectsChain, ModulationEffect), which take their names from here. Parsers return -1 for a text that names
    nothing, so a reader can leave its field as it was; writers clamp first, because a named state
    may have stored any number in a field that is normally an enumeration.
*/

constexpr int numPitchClasses = 12;
constexpr int numModes = 32;
constexpr int numSongSections = 7;
constexpr int numPartKinds = 3;
constexpr int numMidiQuantizes = 5;
constexpr int numRunNoteLengths = 3;
constexpr int numDrumResolutions = 6;
constexpr int numLookAheadModes = 2;
constexpr int numChordTypes = 15;
constexpr int numArpStyles = 2;
constexpr int numVoicings = 4;
constexpr int numReverbTypes = 3;
constexpr int numDelayTypes = 3;
constexpr int numModulationTypes = 4;
constexpr int numSyncDivisions = 13;

inline constexpr const char* reverbTypeNames[numReverbTypes] { "Room", "Hall", "Cathedral" };
inline constexpr const char* delayTypeNames[numDelayTypes] { "Analog", "Digital", "Tape" };
inline constexpr const char* modulationTypeNames[numModulationTypes] { "Chorus", "Flanger", "Vibrato", "Tremolo (Bowing)" };

/** "T" is a triplet, "." a dotted value. */
inline constexpr const char* syncDivisionNames[numSyncDivisions] {
    "1/32", "1/16T", "1/16", "1/8T", "1/16.", "1/8", "1/4T", "1/8.", "1/4", "1/2T", "1/4.", "1/2", "1/1"
};

/** Only sharps are ever written. */
inline constexpr const char* pitchClassNames[numPitchClasses] {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"
};

inline constexpr const char* modeNames[numModes] {
    "Major", "Minor", "Dorian", "Phrygian", "Lydian", "Mixolydian", "Locrian", "Harmonic Minor",
    "Melodic Minor", "Dorian b2", "Lydian Dominant", "Altered Scale", "Phrygian Dominant",
    "Double Harmonic", "Lydian Augmented", "Mixolydian b6", "Half-Diminished", "Locrian Natural 6",
    "Ionian Augmented", "Ukrainian Dorian", "Lydian Sharp 2", "Ultra Locrian", "Harmonic Major",
    "Hungarian Minor", "Whole Tone", "Whole-Half Diminished", "Half-Whole Diminished",
    "Major Pentatonic", "Minor Pentatonic", "Blues Scale", "Hirajoshi", "In Sen"
};

inline constexpr const char* songSectionNames[numSongSections] {
    "None", "Intro", "Verse", "Chorus", "Bridge", "Outro", "Coda"
};

inline constexpr const char* partKindNames[numPartKinds] { "Generative", "MidiImport", "Drum" };

inline constexpr const char* midiQuantizeNames[numMidiQuantizes] { "Off", "Quarter", "8th", "16th", "32nd" };

/** Grid of each MIDI quantise value in beats; 0 means no quantising. */
inline constexpr double midiQuantizeBeats[numMidiQuantizes] { 0.0, 1.0, 0.5, 0.25, 0.125 };

/** Shares three names with midiQuantizeNames, but with other values: the tables stay separate. */
inline constexpr const char* runNoteLengthNames[numRunNoteLengths] { "Quarter", "8th", "16th" };

inline constexpr double runNoteLengthBeats[numRunNoteLengths] { 1.0, 0.5, 0.25 };

inline constexpr const char* drumResolutionNames[numDrumResolutions] {
    "1/4", "1/8", "1/16", "1/32", "1/8 Triplet", "1/16 Triplet"
};

inline constexpr double drumResolutionBeats[numDrumResolutions] {
    1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0
};

inline constexpr const char* lookAheadModeNames[numLookAheadModes] { "Harmonize", "Unison" };

inline constexpr const char* chordTypeNames[numChordTypes] {
    "Triad", "Root+5th", "7th", "Root+Octave Up", "Root+Octave Down", "Sus2", "Sus4", "6th",
    "Add9", "9th", "Power", "Stacked 4ths", "Stacked 5ths", "11th", "13th"
};

inline constexpr const char* arpStyleNames[numArpStyles] { "Strum", "Spread" };

inline constexpr const char* voicingNames[numVoicings] { "Close", "Drop 2", "Drop 3", "Open" };

/** The value whose name equals the text ignoring case (not trimmed), the first in table order;
    -1 when none does. */
int matchName (const juce::String& text, const char* const* names, int numNames);

/** The name at the value clamped into the table, so that any stored number writes a valid name. */
const char* clampedName (int value, const char* const* names, int numNames);

/** Reads a key root leniently: the letter, then a sharp ("#" or "s") or flat ("b") in second
    place; anything after that is ignored, so "Eb major" is 3. Returns 0..11, or -1. */
int parsePitchClassName (const juce::String& text);

/** Semitones above C of a note letter "A" to "G" (either case), or -1 for any other character. */
int pitchClassOfNoteLetter (juce::juce_wchar letter) noexcept;

int parseModeName (const juce::String& text);
int parseSongSectionName (const juce::String& text);
int parseReverbTypeName (const juce::String& text);
int parseDelayTypeName (const juce::String& text);
int parseSyncDivisionName (const juce::String& text);
/** The modulation kind a text names, ignoring case but not surrounding spaces; the current names
    are tried before older ones that files may still hold (never written). */
int parseModulationTypeName (const juce::String& text);

/** "loop" gives 1 and "end" 2, ignoring case; anything else is hold (0). */
int parseKeyScaleScheduleEndName (const juce::String& text);
const char* keyScaleScheduleEndName (int value);

/** Matched exactly: "loop" gives 1, "timeline" 2, anything else off (0). */
int parseAutomationModeName (const juce::String& text);
const char* automationModeName (int value);

/** The key of a target's lane in a part's "automation" object; unknown values name the cutoff. */
const char* automationTargetName (int target);

/** The written forms of the effect enumerations, clamped into their tables. */
const char* reverbTypeName (int value);
const char* delayTypeName (int value);
const char* modulationTypeName (int value);
const char* syncDivisionName (int value);
