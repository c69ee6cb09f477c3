#pragma once

#include "engine/GenerativePerformance.h"
#include "engine/MidiImportParser.h"
#include "model/GenerativePart.h"
#include "model/GenerativeTemplate.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

/**
    The real-time composer: it owns a copy of the template that plays and, once per audio block,
    advances every part along a 64-bit sample clock and writes that block's note-on and note-off
    events on each part's MIDI channel.

    The processor owns one engine and drives it: it loads or edits the template (with audio
    processing suspended), sets the sample rate, seeks, writes the mute and solo switches and reads
    the plan's end flag and the automation outputs after each block. The engine never calls back.

    The performance itself (template, clock, part states, note queues, generator) is a private
    GenerativePerformance record. Decisions of the parts are delegated to small helpers that work
    on that record alone: GenerativeNoteDecider for composed notes and chords, DrumStepPlayer for
    drum patterns and MidiImportReplayer for imported MIDI files. Arrangement windows and the
    key/scale plan in time are pure calculations kept in ArrangementWindow and KeyScalePlanClock.

    Every random decision comes from the performance's one generator, in a fixed order, so that
    one seed reproduces a performance exactly.
*/
class GenerativeEngine
{
public:
    static constexpr int maxParts = GenerativePerformance::maxParts;
    static constexpr int numFlags = GenerativePerformance::numFlags;
    static constexpr size_t noteQueueCapacity = GenerativePerformance::noteQueueCapacity;

    using PartState = GenerativePerformance::PartState;
    using PendingNoteOff = GenerativePerformance::PendingNoteOff;
    using PendingNoteOffs = GenerativePerformance::PendingNoteOffs;
    using PendingNoteOns = GenerativePerformance::PendingNoteOns;

    GenerativeEngine() = default;

    //==============================================================================
    /** Reads a template file and installs it; on failure returns false with the reader's message
        and leaves the engine as it was. */
    bool loadTemplate (const juce::File& file, juce::String& error);

    /** Installs an already read template exactly as loadTemplate does after a successful read. */
    void installTemplate (GenerativeTemplate newTemplate);

    /** Replaces the live template by a blank one without parts and rewinds. */
    void newBlankTemplate();

    /** Rewinds the performance to sample 0: empties both queues without sending note-offs, forgets
        the plan's progress and gives every part a fresh state. Does not reseed the generator. */
    void reset();

    /** Appends a part with the engine's defaults; false when the template is full. A part added
        while the engine plays starts at the current render position. */
    bool addPart();

    /** Renames a part, cleaning the text; an empty result falls back to "Part <channel>". */
    void setPartName (int partIndex, const juce::String& name);

    /** True for names the engine generates itself ("Part 3") and for an empty name. */
    static bool isDefaultPartName (const juce::String& name);

    /** Installs a key/scale plan; the changes are sorted by position, the repeat count, the end
        markers and the outer duration are raised to at least 0, and the next block applies the
        change in force afresh. */
    void setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan);

    //==============================================================================
    /** Composes one block: appends the block's note events to the buffer, evaluates automation and
        follows the key/scale plan, then advances the clock by numSamples. Allocates nothing once
        the queues have been reserved. */
    void renderNextBlock (juce::MidiBuffer& midi, int numSamples) noexcept;

    //==============================================================================
    /** Start sample of the first window opening of a part after the measure holding `after`; -1
        for parts that always play, unknown parts, or no opening within 4096 measures. */
    int64_t nextWindowOpenSample (int partIndex, int64_t after, int unused = 0) const noexcept;

    /** The key/scale plan position in measures at a sample, loops applied; the plan's cycle length
        is stored in cycleLength. The plan must hold at least one change. */
    double effectiveKeyScaleMeasuresSinceStart (int64_t sample, double& cycleLength) const noexcept;

    /** Applies the plan's change in force at the sample and notes the plan's end. */
    void updateKeyScaleSchedule (int64_t sample) noexcept;

    /** Index of the change in force at the start of a 1-based measure, or -1. */
    int keyScaleChangeIndexAtMeasure (int measure) const noexcept;

    //==============================================================================
    /** Changes key root and mode, moving queued notes with the key and re-snapping them to a new
        scale; also counts down or uses the cut that follows a named state. */
    void setKey (int keyRoot, GenerativeTemplate::Mode mode) noexcept;

    //==============================================================================
    /** On a sample-rate change while playing: rescales every stored sample time to the new rate
        (grid-aligned times stay on the grid) and stores the rate. */
    void rescaleSampleRate (double newSampleRate) noexcept;


    //==============================================================================
    // The performance as the processor and the tests see it.

    /** The template that plays. The message thread changes it only between two blocks or with
        processing suspended. */
    const GenerativeTemplate& getLiveTemplate() const noexcept { return performance.liveTemplate; }
    GenerativeTemplate& getLiveTemplate() noexcept             { return performance.liveTemplate; }
    bool isTemplateLoaded() const noexcept                     { return performance.templateLoaded; }

    double getSampleRate() const noexcept                      { return performance.sampleRate; }
    /** The sample rate as the last prepare left it. Any thread. */
    double getPublishedSampleRate() const noexcept             { return publishedSampleRate.load (std::memory_order_relaxed); }
    /** Sets the rate without rescaling stored times: follow it with reset(). */
    void setSampleRate (double newSampleRate) noexcept         { storeSampleRate (newSampleRate); }

    /** The sample the next block starts at. The audio thread's own clock: read it on that thread
        or with processing suspended. */
    int64_t getRenderPosition() const noexcept                 { return performance.renderPosition; }
    /** The render position as the last block, seek or rewind left it. Any thread. */
    int64_t getPublishedRenderPosition() const noexcept        { return publishedRenderPosition.load (std::memory_order_relaxed); }
    /** The length of a measure in samples (tempo, meter and rate) published with the position. Any thread. */
    double getPublishedSamplesPerMeasure() const noexcept      { return publishedSamplesPerMeasure.load (std::memory_order_relaxed); }
    /** Places the next block at a sample, as a seek does. */
    void setRenderPosition (int64_t sample) noexcept
    {
        performance.renderPosition = sample;
        performance.lastBlockStart = sample;
        publishRenderPosition();
    }

    int getNumPartStates() const noexcept                      { return (int) performance.partStates.size(); }
    const PartState& getPartState (int partIndex) const        { return performance.partStates[(size_t) partIndex]; }
    PartState& getPartState (int partIndex)                    { return performance.partStates[(size_t) partIndex]; }

    /** The parsed file of every MIDI-import part, by part index (empty for other parts). */
    const std::vector<ParsedMidiImport>& getMidiImports() const noexcept { return performance.midiImports; }
    std::vector<ParsedMidiImport>& getMidiImports() noexcept             { return performance.midiImports; }

    // Mute, solo and reverb-freeze switches of parts 0..15, written by the message thread and
    // read by the audio block.
    bool isPartMuted (int partIndex) const noexcept            { return flagIn (performance.partMuted, partIndex); }
    bool isPartSoloed (int partIndex) const noexcept           { return flagIn (performance.partSoloed, partIndex); }
    bool isPartReverbFreeze (int partIndex) const noexcept     { return flagIn (performance.partReverbFreeze, partIndex); }
    void setPartMuted (int partIndex, bool on) noexcept        { setFlagIn (performance.partMuted, partIndex, on); }
    void setPartSoloed (int partIndex, bool on) noexcept       { setFlagIn (performance.partSoloed, partIndex, on); }
    void setPartReverbFreeze (int partIndex, bool on) noexcept { setFlagIn (performance.partReverbFreeze, partIndex, on); }

    /** Reorders the per-part state (runtime state, imported files, switches) of a part list
        being reordered; entry k of the order is the old index of the part that goes to place k. */
    void reorderPartStates (const std::vector<int>& order);

    /** Removes the part at an index with everything the engine keeps for it: its runtime state,
        imported file, switches, pending notes and its entry in every named state. Later parts move
        down one place, take the channel of their new place and, with a default name, the name of
        their new number; they restart at the template tempo. Links to the removed part are cut
        (a look-ahead that watched it is switched off) and links to later parts follow them. False,
        changing nothing, for an index outside the parts. Processing must be suspended. */
    bool removePart (int partIndex);

    /** Blocks left in which a key change cuts notes out of the new scale (set by a named state). */
    int getStateKeyCutCountdown() const noexcept               { return performance.stateKeyCutCountdown; }
    void setStateKeyCutCountdown (int blocks) noexcept         { performance.stateKeyCutCountdown = blocks; }

    /** True once the key/scale plan has played to its end. */
    bool hasKeyScalePlanEnded() const noexcept                 { return performance.keyScalePlanEnded; }

    void setRandomSeed (int64_t seed) noexcept                 { performance.random.setSeed (seed); }

    /** The notes waiting to start and to stop, in the order they fall due. */
    const PendingNoteOns& getPendingNoteOns() const noexcept   { return performance.pendingNoteOns; }
    PendingNoteOns& getPendingNoteOns() noexcept               { return performance.pendingNoteOns; }
    const PendingNoteOffs& getPendingNoteOffs() const noexcept { return performance.pendingNoteOffs; }
    PendingNoteOffs& getPendingNoteOffs() noexcept             { return performance.pendingNoteOffs; }

    /** The sample the last rendered block started at (or the last seek placed it). */
    int64_t getLastBlockStart() const noexcept                 { return performance.lastBlockStart; }

    /** Index of the key/scale change applied last, or -1 before the plan applied one. */
    int getCurrentKeyScaleIndex() const noexcept               { return performance.currentKeyScaleIndex; }

    //==============================================================================
    // Lengths on the engine's clock, for seeking and for showing the arrangement.
    double samplesPerMeasure() const noexcept                  { return performance.samplesPerMeasure(); }
    double beatsPerMeasure() const noexcept                    { return performance.beatsPerMeasure(); }
    int64_t integerBeatLength() const noexcept                 { return performance.integerBeatLength(); }
    int64_t windowMeasureLength() const noexcept               { return performance.windowMeasureLength(); }
    double partBeatsToSamples (const GenerativePart& part, double beats) const noexcept { return performance.partBeatsToSamples (part, beats); }


private:
    GenerativePerformance performance;
    // Copies of performance.renderPosition, of the measure it counts in and of
    // performance.sampleRate for the message thread, stored whenever they change: the audio block
    // writes tempo and meter into the template before every block, and the device may prepare
    // the processor on its own thread.
    std::atomic<int64_t> publishedRenderPosition { 0 };
    std::atomic<double> publishedSamplesPerMeasure { 1.0 };
    std::atomic<double> publishedSampleRate { performance.sampleRate };

    void publishRenderPosition() noexcept
    {
        publishedRenderPosition.store (performance.renderPosition, std::memory_order_relaxed);
        publishedSamplesPerMeasure.store (performance.samplesPerMeasure(), std::memory_order_relaxed);
    }
    void storeSampleRate (double newSampleRate) noexcept
    {
        performance.sampleRate = newSampleRate;
        publishedSampleRate.store (newSampleRate, std::memory_order_relaxed);
    }

    static bool flagIn (const std::atomic<bool>* flags, int i) noexcept { return i >= 0 && i < numFlags && flags[i].load(); }
    static void setFlagIn (std::atomic<bool>* flags, int i, bool on) noexcept { if (i >= 0 && i < numFlags) flags[i].store (on); }

    void processNoteOff (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept;
    void processNoteOn (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept;
    void decide (int partIndex, int64_t blockStart, int64_t blockEnd) noexcept;
    void evaluateAutomation (int64_t blockStart) noexcept;
    int chooseDecidingPart (int64_t blockEnd) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerativeEngine)
};
