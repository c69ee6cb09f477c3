#pragma once

#include "engine/ParsedMidiImport.h"
#include "model/GenerativeTemplate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>
#include <vector>

class GenerativeEngine;
class ChannelInstruments;
class LiveTemplateSettings;
class NamedStates;
class SamplerEngine;

/** One finding of the template check: a problem (the part is silent, or merely selecting it
    changes how it plays) or a note, what it is about ("Part 3 (Bass)" or "Whole template") and
    whole sentences that name the control that fixes it. */
struct TemplateCheckFinding
{
    bool isProblem = false;
    juce::String subject;
    juce::String text;
};

/**
    Explains why a part of the live template is silent or will not sound as its settings suggest:
    no instrument or one that could not be found, empty measures in an imported MIDI file, a
    setting beyond its knob's range, a pitch range or MIDI notes beyond the instrument's samples,
    MIDI notes outside the key, and an effect every part repeats that the master chain could run
    once.

    A template with named states sounds different in each of them, so every part is looked at in
    the live settings and in each state; a finding that holds in only some of them names those
    states at its end. A part muted everywhere cannot be heard whatever it lacks, so its missing
    instrument is only a note.

    The check is split in two: gather copies what it needs of the processor (the live template,
    mute flags, imported notes, what each sampler channel holds and the knobs' ranges) into an
    Inputs record, and run works on that record alone. It keeps nothing between calls and
    changes nothing. Message thread: the editor's check window runs it once a second.
*/
class TemplateCheck
{
public:
    /** What a sampler channel holds, as far as the check cares. */
    struct ChannelInstrument
    {
        /** The instrument the channel's part names but that could not be loaded; empty when none. */
        juce::String missingFile;
        bool loaded = false;
        /** The lowest and highest key with samples, when known: the range the instrument declares,
            else the span of the channel's sounds. */
        bool rangeKnown = false;
        int lowKey = 0;
        int highKey = 127;
    };

    /** The start and end of a knob's range. */
    struct KnobRange
    {
        double start = 0.0;
        double end = 0.0;
    };

    /** Everything the check reads, copied out of the processor. */
    struct Inputs
    {
        GenerativeTemplate live;
        /** The engine's mute switches by part index. */
        std::array<bool, 16> muted {};
        /** The parsed file of every MIDI-import part, by part index. */
        std::vector<ParsedMidiImport> imports;
        /** Indexed by MIDI channel; entry 0 is unused. */
        std::array<ChannelInstrument, 17> channels {};
        /** The current named state as last recalled, even when the template lost it since. */
        juce::String recordedStateName;
        /** The range of each knob's parameter by parameter ID; a knob whose parameter is missing
            here is not checked. */
        std::map<juce::String, KnobRange> knobRanges;
    };

    /** Copies what the check reads out of the live template, the channels' records, the named
        states, the sampler's channels, the engine's mutes and imports and the parameter tree.
        Message thread. */
    static Inputs gather (const LiveTemplateSettings& liveTemplate, const ChannelInstruments& channelInstruments,
                          const NamedStates& namedStates, const SamplerEngine& samplerEngine,
                          const GenerativeEngine& generativeEngine, const juce::AudioProcessorValueTreeState& parameters);

    /** Every finding, problems before notes, each group in the order it was found; empty for a
        template without parts. */
    static std::vector<TemplateCheckFinding> run (const Inputs& inputs);

    /** A knob value as the findings print it: three decimals at most, no trailing zeros. */
    static juce::String knobValueText (double value);
};
