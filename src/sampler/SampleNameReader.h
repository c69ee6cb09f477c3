#pragma once

#include <juce_core/juce_core.h>

/**
    Reads what the name of a sample file says about it: a note name ("C#4", "Eb2"), a bare MIDI
    note number ("Snare_038"), a velocity-layer word ("mf", "v3", "layer2"), a round-robin take
    ("rr2") and, for drum kits, a drum word ("kick", "hihat", "ride bell").

    The auto-mapper uses it before it listens to any audio: FolderAnalyzer for melodic folders,
    FolderInstrumentBuilder for drum kits. It works on texts only, never opens a file and keeps no
    state; its patterns are compiled once per process and only read afterwards, so analyses on
    several worker threads may use it at once.
*/
class SampleNameReader
{
public:
    /** How "rr" tokens set the take: melodic analysis keeps the first take of 1 or more (default
        0), drum kits take every "rr" token unchecked (default 1, so the last one wins). */
    enum class TakeRule { Melodic, DrumKit };

    /** What the tokens of one name say about its layer and take. */
    struct Tokens
    {
        int velocityRank = -1;
        juce::String velocityToken;   // the token that gave the rank, as written in the name
        int take = 0;
    };

    /** Which note names a reading counts. A drum's word may end in a note letter with a take
        number after it ("Snare-1", "ride2", "HiHatClosed-0"); NotAtWordEnd leaves out a note name
        whose letter is lower case and directly follows another letter. */
    enum class NoteNames { All, NotAtWordEnd };

    /** The note of the last note name in 0..127 (middle C = C4 = 60), or -1. */
    static int noteFromName (const juce::String& name, NoteNames which = NoteNames::All);

    /** The last stand-alone number of one to three digits within 0..127, or -1. */
    static int bareNumberFromName (const juce::String& name);

    /** True when the name holds anything shaped like a note name, in range or not. */
    static bool containsNoteName (const juce::String& name, NoteNames which = NoteNames::All);

    /** The velocity rank of one token: 0..8 for the dynamic words ppp..fff, number + 10 for
        numbered layers (v3, vl2, vel127, layer4), -1 for anything else. Case-insensitive. */
    static int dynamicRankForToken (const juce::String& token);

    /** Splits a name without extension at underscores, hyphens, spaces and full stops and reads
        the take and the velocity word from the pieces. */
    static Tokens readTokens (const juce::String& name, TakeRule rule);

    /** The General MIDI drum note named by a path relative to the kit folder ("Kit/Snare_Rim-01.wav"
        gives 37), or -1 when it names no known drum. */
    static int drumNoteForPath (const juce::String& relativePath);

    /** A note as users read it: sharps, octave number, middle C as C4 (61 is "C#4"). */
    static juce::String noteName (int note);
};
