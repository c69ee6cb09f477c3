/*
 * Turns a parameter ID into the plain-language help for the control bound to it. The whole job is
 * one lookup in a constant table local to the function: the ID goes in and a copy of the matching
 * text comes out, while an ID the table lacks yields an empty string instead of an error. Part
 * settings get their keys through partParameterId and a pointer to a GenerativePart member; the
 * master gain, tempo and effect settings use the ParamIDs constants directly. No other call has to
 * come first, and nothing but the table is kept between calls.
 */
#include "editor/ControlHelp.h"

#include "editor/PartParameterId.h"
#include "processor/ParamIDs.h"

#include <map>

// List each ID once when adding a text: the map holds a single entry per key, so a second text for
// the same ID is dropped without a compile error. The heading inside a text is no key, since
// headings repeat. For example, generativeDelayTime and generativeDelaySyncDivision both begin
// with "Dly Time", but the first text speaks of milliseconds and the second of note values,
// because the free time and the synced one are separate parameters. A control that switches
// between two such parameters needs a new lookup with the other ID.
juce::String ControlHelp::forParameter (const juce::String& parameterID)
{
    using P = GenerativePart;

    // A function-local static: built once, thread-safely, on the first lookup. A part setting's
    // text is keyed by its member, whose parameter the part settings table names.
    static const std::map<juce::String, juce::String> texts {
        { partParameterId (&P::attack), "Attack: how long a note takes to reach full volume. Short is punchy; long fades in." },
        { partParameterId (&P::decay), "Decay: how long the note takes to fall from its peak down to the Sustain level." },
        { partParameterId (&P::sustain), "Sustain: the level a held note settles at after the decay. Turned down, held notes fade away." },
        { partParameterId (&P::release), "Release: how long a note keeps sounding after the key is let go." },
        { partParameterId (&P::filterCutoff), "Cutoff Freq: the filter dims the sound above this frequency. Lower is darker and more muffled." },
        { partParameterId (&P::filterResonance), "Resonance: boosts the sound right at the cutoff for a sharper, more vocal filter." },
        { ParamIDs::masterGain, "Gain: the overall output level in dB. 0 dB is unity." },
        { partParameterId (&P::glideAmount), "Glide: each note slides in from the previous note's pitch instead of starting fresh. 0 is off; higher glides for longer." },
        { ParamIDs::generativeTempo, "BPM: the tempo in beats per minute. It sets the speed of the generative engine and the metronome." },
        { partParameterId (&P::restProbability), "Rest %: the chance a note is replaced by silence. 0% plays every note; higher leaves more gaps." },
        { partParameterId (&P::articulation), "Articulation: how much of each note's length it sounds. 0 is short and staccato; higher is long and connected." },
        { partParameterId (&P::microDelayMs), "Micro Delay: adds a small random delay (up to this many milliseconds) to each note's start for a looser, more human feel." },
        { partParameterId (&P::gainDb), "Volume: this part's level in dB. Turn it all the way down for silence." },
        { partParameterId (&P::pan), "Pan: this part's position in the stereo field, from left to right." },
        { partParameterId (&P::velocityMin), "Vel Range (outer ring): the softest velocity this part plays. Each note gets a random velocity between the two ends." },
        { partParameterId (&P::velocityMax), "Vel Range (inner knob): the loudest velocity this part plays. Each note gets a random velocity between the two ends." },
        { partParameterId (&P::midiVelocityMin), "Vel Range (outer ring): the softest velocity. The imported melody's own dynamics are squeezed between the two ends." },
        { partParameterId (&P::midiVelocityMax), "Vel Range (inner knob): the loudest velocity. The imported melody's own dynamics are squeezed between the two ends." },
        { partParameterId (&P::phraseLength), "Phrase Len: the fewest notes in a run, a quick burst of stepwise notes." },
        { partParameterId (&P::phraseLengthRange), "Len Range: extra notes that can be added to a run at random, so runs vary in length." },
        { partParameterId (&P::runProbability), "Run Chance %: how often the part starts a run instead of picking notes normally. 0% never runs." },
        { partParameterId (&P::runRoundRobinCount), "Repeat Gap: during a run, how many recent notes to avoid repeating. Higher is more varied, but on a narrow scale too high can cut a run short." },
        { partParameterId (&P::chordArpeggiateProbability), "Arp %: how often a chord is played as an arpeggio (one note at a time) instead of all at once." },
        { partParameterId (&P::lookAheadProbability), "Watch %: how often this part follows the watched part's notes instead of playing on its own. Re-rolled every few measures." },
        { partParameterId (&P::midiPlayPercent), "Play %: the chance the imported melody plays on each pass through it. 100% always plays." },
        { partParameterId (&P::arrangeEnterMeasure), "Enter At Measure: the measure where this part first starts playing. 1 means from the very beginning." },
        { partParameterId (&P::arrangeLengthMeasures), "Play For (measures): how many measures the part plays each time it comes in. The infinity symbol means it plays forever." },
        { partParameterId (&P::arrangeRestMeasures), "Rest For (measures): how many measures the part stays silent before coming back. OFF means it never rests." },
        { ParamIDs::generativeReverbRoomSize, "Rvb Size: the size of the space. Bigger means a longer reverb tail." },
        { ParamIDs::generativeReverbDamping, "Rvb Damp %: how quickly the high frequencies fade in the reverb. Higher is darker and softer." },
        { ParamIDs::generativeReverbMix, "Rvb Mix %: how much reverb is blended with the dry sound." },
        { ParamIDs::generativeDelayTime, "Dly Time: the time between echoes, in milliseconds." },
        { ParamIDs::generativeDelaySyncDivision, "Dly Time: the spacing between echoes as a note value, locked to the tempo." },
        { ParamIDs::generativeDelayFeedback, "Dly Fdbk: how much of each echo is fed back in. Higher gives more repeats." },
        { ParamIDs::generativeDelayMix, "Dly Mix %: how much delay is blended with the dry sound." },
        { ParamIDs::generativeChorusRate, "Mod Rate Freq: how fast the modulation effect moves, in Hz." },
        { ParamIDs::generativeChorusSyncDivision, "Mod Rate Freq: the modulation speed as a note value, locked to the tempo." },
        { ParamIDs::generativeChorusDepth, "Mod Depth: how strongly the effect shifts the sound. More is a lusher, stronger effect." },
        { ParamIDs::generativeChorusMix, "Mod Mix %: how much of the modulation effect is blended with the dry sound." },
    };

    // The search uses find because the table is const and a miss must not add anything: operator[]
    // would insert an empty entry for each unknown ID, and lookups on several threads would then
    // be writing to a shared map.
    const auto found = texts.find (parameterID);
    // The end iterator has to be ruled out before the text is read, as it refers to no entry. The
    // text is returned by value, so the caller may keep it or change it without touching the
    // table, and can tell a missing text by testing for an empty string.
    return found != texts.end() ? found->second : juce::String();
}
