#pragma once

#include "engine/ChordBuilder.h"
#include "engine/MidiImportParser.h"
#include "engine/NoteQueue.h"
#include "model/GenerativePart.h"
#include "model/GenerativeTemplate.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/**
    The real-time composer: it owns a copy of the template that plays and, once per audio block,
    advances every part along a 64-bit sample clock and writes that block's note-on and note-off
    events on each part's MIDI channel.

    The processor owns one engine and drives it: it loads or edits the template (with audio
    processing suspended), sets the sample rate, seeks, writes the mute and solo switches and reads
    the plan's end flag and the automation outputs after each block. The engine never calls back.

    Decisions of the parts are delegated to small helpers that work on the engine's state:
    GenerativeNoteDecider for composed notes and chords, DrumStepPlayer for drum patterns and
    MidiImportReplayer for imported MIDI files. Arrangement windows and the key/scale plan in time
    are pure calculations kept in ArrangementWindow and KeyScalePlanClock.

    Every random decision comes from the one `random` generator, in a fixed order, so that one seed
    reproduces a performance exactly.
*/
class GenerativeEngine
{
public:
    static constexpr int maxParts = 15;
    static constexpr int numFlags = 16;

    /** Records each note queue holds; the queues are sized once and never grow while rendering.
        One drum part at every limit (64 lanes, four strokes a step, 1/16 triplets at 300 BPM on a
        clock four times the tempo: 240 steps within the two seconds a drum note lasts) keeps
        61,440 notes pending; the rest is room for the other parts. A note that finds a queue
        full is dropped whole: it is not queued, or, when its note-off has no room, its note-on
        is not written, so no note is ever left without its note-off. */
    static constexpr size_t noteQueueCapacity = 64 * 4 * 240 + 4096;

    /** One evaluated automation lane, read by the processor after each block. */
    struct AutomationOutput
    {
        float value = 0.0f;
        // Read by the message thread when a knob move takes a playing lane over.
        std::atomic<bool> active { false };
        int64_t cycle = -1;
        bool cycleOn = true;
        std::atomic<bool> held { false };

        AutomationOutput() = default;
        AutomationOutput (const AutomationOutput& other) noexcept { *this = other; }

        AutomationOutput& operator= (const AutomationOutput& other) noexcept
        {
            value = other.value;
            active.store (other.active.load (std::memory_order_relaxed), std::memory_order_relaxed);
            cycle = other.cycle;
            cycleOn = other.cycleOn;
            held.store (other.held.load (std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }

        /** Back to the state of a freshly stored lane. */
        void resetOutput() noexcept { *this = AutomationOutput(); }
    };

    /** The per-part runtime state of the performance. */
    struct PartState
    {
        std::vector<std::pair<int64_t, int64_t>> noteSpans;
        int64_t nextDecisionSample = 0;
        bool hasPreviousNote = false;
        int previousNote = 0;
        int sameNoteCount = 0;
        int runNotesLeft = 0;
        int runDirection = 0;
        bool runStarting = false;
        // The minimum size keeps removals from shrinking (reallocating) the storage while rendering.
        juce::Array<int, juce::DummyCriticalSection, 64> runUsedNotes;
        int64_t lookAheadWindowEnd = 0;
        bool lookAheadActive = false;
        AutomationOutput automation[4];
        int64_t midiNoteIndex = 0;
        int64_t midiPassStart = 0;
        int64_t midiWindowAnchor = 0;
        bool midiPassPlays = true;
        int64_t drumStep = 0;
        double drumStepFraction = 0.0;
    };

    struct PendingNoteOff
    {
        int64_t offSample = 0;
        int note = 0;
        int channel = 1;
        int part = 0;
        bool silent = false;
        int64_t onSample = 0;
    };

    struct PendingNoteOn
    {
        int64_t onSample = 0;
        int note = 0;
        int channel = 1;
        int part = 0;
        int64_t offSample = 0;
        bool silent = false;
        bool checkMute = true;
        int velocity = -1;
    };

    GenerativeEngine();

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
    /** Draws a pitch for a part from its weighted rules and what the other parts sound, or -1
        when no pitch is allowed (then the generator is not advanced). */
    int chooseNote (int partIndex, int64_t sample, int harmonyReference, int excludedNote) noexcept;

    /** Changes key root and mode, moving queued notes with the key and re-snapping them to a new
        scale; also counts down or uses the cut that follows a named state. */
    void setKey (int keyRoot, GenerativeTemplate::Mode mode) noexcept;

    //==============================================================================
    /** The notes of a chord on a root, built from the part's scale, voiced and fitted. */
    ChordBuilder::Notes buildChordNotes (const GenerativePart& part, int root) const noexcept;

    /** Queues a chord as a block, strum or spread; returns true when notes were queued. */
    bool pushChordNoteOns (int partIndex, const GenerativePart& part, int root, int64_t onSample, int64_t length) noexcept;

    //==============================================================================
    /** Lets every synced follower of a leader answer the leader's decision, depth first. */
    void cascadeLookAheadSync (int leader, int64_t sample, int64_t length, int leaderNote) noexcept;

    /** Remembers the decision span in progress (slotStart..slotEnd) for the part's pause links. */
    void recordPauseSlot (int partIndex) noexcept;

    /** The next queued note of a silent pause controller of the part, or -1. */
    int findPauseControllerUpcomingNote (int partIndex, int64_t sample) const noexcept;

    /** The note a part sounds at a sample (earliest start, then lowest note), or -1. */
    int watchedNoteSoundingAt (int partIndex, int64_t sample) const noexcept;

    /** How far ahead of the audio a linked part decides: four measures, or 0 without links. */
    int64_t lookaheadHorizonSamples (int partIndex) const noexcept;

    //==============================================================================
    /** On a sample-rate change while playing: rescales every stored sample time to the new rate
        (grid-aligned times stay on the grid) and stores the rate. */
    void rescaleSampleRate (double newSampleRate) noexcept;


    //==============================================================================
    // The performance as the processor and the tests see it.

    /** The template that plays. The message thread changes it only between two blocks or with
        processing suspended. */
    const GenerativeTemplate& getLiveTemplate() const noexcept { return liveTemplate; }
    GenerativeTemplate& getLiveTemplate() noexcept             { return liveTemplate; }
    bool isTemplateLoaded() const noexcept                     { return templateLoaded; }

    double getSampleRate() const noexcept                      { return sampleRate; }
    /** Sets the rate without rescaling stored times: follow it with reset(). */
    void setSampleRate (double newSampleRate) noexcept         { sampleRate = newSampleRate; }

    /** The sample the next block starts at. */
    int64_t getRenderPosition() const noexcept                 { return renderPosition; }
    /** Places the next block at a sample, as a seek does. */
    void setRenderPosition (int64_t sample) noexcept           { renderPosition = sample; lastBlockStart = sample; }

    int getNumPartStates() const noexcept                      { return (int) partStates.size(); }
    const PartState& getPartState (int partIndex) const        { return partStates[(size_t) partIndex]; }
    PartState& getPartState (int partIndex)                    { return partStates[(size_t) partIndex]; }

    /** The parsed file of every MIDI-import part, by part index (empty for other parts). */
    const std::vector<ParsedMidiImport>& getMidiImports() const noexcept { return midiImports; }
    std::vector<ParsedMidiImport>& getMidiImports() noexcept             { return midiImports; }

    // Mute, solo and reverb-freeze switches of parts 0..15, written by the message thread and
    // read by the audio block.
    bool isPartMuted (int partIndex) const noexcept            { return flagIn (partMuted, partIndex); }
    bool isPartSoloed (int partIndex) const noexcept           { return flagIn (partSoloed, partIndex); }
    bool isPartReverbFreeze (int partIndex) const noexcept     { return flagIn (partReverbFreeze, partIndex); }
    void setPartMuted (int partIndex, bool on) noexcept        { setFlagIn (partMuted, partIndex, on); }
    void setPartSoloed (int partIndex, bool on) noexcept       { setFlagIn (partSoloed, partIndex, on); }
    void setPartReverbFreeze (int partIndex, bool on) noexcept { setFlagIn (partReverbFreeze, partIndex, on); }

    /** Reorders the per-part state (runtime state, imported files, switches) of a part list
        being reordered; entry k of the order is the old index of the part that goes to place k. */
    void reorderPartStates (const std::vector<int>& order);

    /** Blocks left in which a key change cuts notes out of the new scale (set by a named state). */
    int getStateKeyCutCountdown() const noexcept               { return stateKeyCutCountdown; }
    void setStateKeyCutCountdown (int blocks) noexcept         { stateKeyCutCountdown = blocks; }

    /** True once the key/scale plan has played to its end. */
    bool hasKeyScalePlanEnded() const noexcept                 { return keyScalePlanEnded; }

    void setRandomSeed (int64_t seed) noexcept                 { random.setSeed (seed); }

    //==============================================================================
    // Lengths and tests shared by the engine's helpers.
    double beatsPerMeasure() const noexcept;
    double samplesPerMeasure() const noexcept;
    double samplesPerBeat() const noexcept;
    int64_t integerMeasureLength() const noexcept;
    int64_t integerBeatLength() const noexcept;
    int64_t windowMeasureLength() const noexcept;
    double partBeatsToSamples (const GenerativePart& part, double beats) const noexcept;
    bool isValidPart (int partIndex) const noexcept;
    bool isHarmonicPart (int partIndex) const noexcept;
    bool hasValidWatch (int partIndex) const noexcept;
    bool isLeader (int partIndex) const noexcept;
    bool holdsPauseTarget (int partIndex) const noexcept;
    bool isSyncedFollower (int partIndex) const noexcept;

    /** True when the part takes its rhythm from its leader's decisions whenever its stretch is
        active: sync is on and the leader can start a cascade. Otherwise it follows unsynced. */
    bool followsInSync (int partIndex) const noexcept;
    bool partAlwaysPlays (int partIndex) const noexcept;
    bool partWindowHolds (int partIndex, int64_t sample) const noexcept;
    int rankOf (int partIndex) const noexcept;
    int64_t decisionLimit (int partIndex, int64_t blockEnd) const noexcept;
    bool anySoloed() const noexcept;
    bool chordSilentFor (int partIndex) const noexcept;
    int drawVelocity (int low, int high) noexcept;
    float articulationFactor (const GenerativePart& part) const noexcept;
    void queueNoteOn (const PendingNoteOn& noteOn) noexcept;

    /** x moved up to the next multiple of length (x itself when it is one). */
    static int64_t roundUpToMultiple (int64_t x, int64_t length) noexcept;

    double drawUnit() noexcept { return random.nextDouble(); }
    float drawUnitFloat() noexcept { return random.nextFloat(); }
    int drawBelow (int k) noexcept { return random.nextInt (juce::jmax (k, 1)); }
    bool drawCoin() noexcept { return random.nextBool(); }

    //==============================================================================
    int64_t slotStart = -1;
    int64_t slotEnd = -1;
    GenerativeTemplate liveTemplate;
    bool templateLoaded = false;
    double sampleRate = 44100.0;
    int64_t renderPosition = 0;
    int64_t lastBlockStart = 0;
    int currentKeyScaleIndex = -1;
    bool keyScalePlanEnded = false;
    std::vector<PartState> partStates;
    NoteQueue<PendingNoteOff, &PendingNoteOff::offSample> pendingNoteOffs { noteQueueCapacity };
    NoteQueue<PendingNoteOn, &PendingNoteOn::onSample> pendingNoteOns { noteQueueCapacity };
    std::vector<ParsedMidiImport> midiImports;
    std::atomic<bool> partMuted[numFlags] {};
    std::atomic<bool> partSoloed[numFlags] {};
    int stateKeyCutCountdown = 0;
    std::atomic<bool> partReverbFreeze[numFlags] {};
    juce::Random random;

private:
    static bool flagIn (const std::atomic<bool>* flags, int i) noexcept { return i >= 0 && i < numFlags && flags[i].load(); }
    static void setFlagIn (std::atomic<bool>* flags, int i, bool on) noexcept { if (i >= 0 && i < numFlags) flags[i].store (on); }

    bool leaderCanStartCascade (int followerIndex) const noexcept;
    void clearFlags() noexcept;
    void reserveRenderStorage();
    void prepareStateStorage (PartState& state);
    void processNoteOff (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept;
    void processNoteOn (juce::MidiBuffer& midi, int64_t blockStart, int numSamples) noexcept;
    void decide (int partIndex, int64_t blockStart, int64_t blockEnd) noexcept;
    void evaluateAutomation (int64_t blockStart) noexcept;
    int chooseDecidingPart (int64_t blockEnd) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerativeEngine)
};
