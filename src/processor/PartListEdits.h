#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

class GenerativeEngine;
class ChannelInstruments;
class LiveTemplateEdits;
class LiveTemplateJobs;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class SamplerEngine;
class UndoHistory;

/**
    The structural edits of the part list beside appending and reordering (which the live template
    edits do): appending a drum part, duplicating, moving and removing a part.

    A part's place in the list is its identity everywhere else: part i plays on MIDI channel i + 1,
    owns sampler channel i + 1 and switch i, named states keep its settings at entry i and other
    parts link to it by index. Removing a part therefore moves everything behind it down one place
    together: the engine's per-part state and imported notes, the switches, the named states'
    entries, the glides of a recall, the sampler channels with their instruments and the two
    per-channel records (the instrument path and the missing-instrument path); the channel left
    over at the end falls silent, its effects chain emptied of every tail and the removed part's
    fading notes taken off it (see SamplerEngine::vacateChannel). Jobs still running
    for the old places are superseded, so that an instrument load or a MIDI import asked for one
    part never lands on the part that moved into its place. Both edits clear the undo history: its
    steps hold part indices that no longer mean the same parts.

    Removing, duplicating and moving first write the selected part's knobs back into it: between
    two audio blocks the latest values live only in the parameters, and the reload that follows
    the edit would bring back older ones (or, for a copy, copy older ones).

    Threads: the message thread; each edit runs inside one ScopedProcessingSuspend.
*/
class PartListEdits
{
public:
    /** Edits the engine's parts, the sampler's channels and their records, with the audio block
        held off; a removal reaches every keeper of per-part state through partOrder (the jobs of
        the live template among them). Touches nothing until asked. */
    PartListEdits (ProcessingSuspender& suspender, PartOrderFollowers& partOrder, GenerativeEngine& generativeEngine,
                   SamplerEngine& samplerEngine, ChannelInstruments& channelInstruments, LiveTemplateEdits& templateEdits,
                   const LiveTemplateJobs& templateJobs, PartParameterMirror& parameterMirror, UndoHistory& undoHistory);

    /** Appends a Drum part (16 steps of 1/16, no swing, no lanes, velocities 1..127) on a cleared
        channel and selects it; false, changing nothing, when the template already holds 15 parts. */
    bool addDrumPart();

    /** Appends a MIDI part of the file, without notes until its import installs them, on a cleared
        channel and selects it; false, changing nothing, when the template already holds 15 parts.
        A failed import leaves it so: a MIDI part of that file that plays nothing. */
    bool addMidiPart (const juce::File& midiFile);

    /** Removes the part at a 0-based index and keeps the selected number where it was (clamped to
        the parts left), so that the part moving into that number is selected next. False, changing
        nothing, for an index outside the parts. */
    bool removePart (int partIndex);

    /** Appends a copy of the part at a 0-based index, moves it directly behind its source and
        selects it. The copy is named after the source with " copy" (cleaned and cut like every
        part name), starts unmuted at the bottom of the volume range with its own pitch range,
        imports the same MIDI notes and plays the source's instrument, loaded afresh into its own
        channel. False, changing nothing, for an index outside the parts or a full template. */
    bool duplicatePart (int partIndex);

    /** Moves the part at a 0-based index to another 0-based place, the parts between shifting
        over, and keeps it selected; its channel, instrument and states go with it. False,
        changing nothing, when either place is outside the parts or they are the same. */
    bool movePart (int partIndex, int newIndex);

    /** Moves on whenever parts may have changed places (a removal, a reorder, a template load): a
        part index taken under one number may name another part under the next. */
    uint64_t getPartListGeneration() const noexcept;

private:
    ProcessingSuspender& suspender;
    PartOrderFollowers& partOrder;
    GenerativeEngine& generativeEngine;
    SamplerEngine& samplerEngine;
    ChannelInstruments& channelInstruments;
    LiveTemplateEdits& templateEdits;
    const LiveTemplateJobs& templateJobs;
    PartParameterMirror& parameterMirror;
    UndoHistory& undoHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartListEdits)
};
