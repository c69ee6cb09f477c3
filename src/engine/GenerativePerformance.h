#pragma once

#include "engine/NoteQueue.h"
#include "engine/ParsedMidiImport.h"
#include "engine/SpanRing.h"
#include "model/GenerativePart.h"
#include "model/GenerativeTemplate.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/**
    Everything a performance of the generative engine is made of while it plays: the template
    that plays, the sample clock, the runtime state of every part, the queues of notes waiting to
    start and to stop, the imported MIDI files, the mute and solo switches, the key/scale plan's
    progress and the one random generator; plus the lengths and tests the deciding helpers share.

    GenerativeEngine owns one performance and keeps it private; the helpers that make its
    decisions (NoteChooser, ChordBuilder, DrumStepPlayer, LookAheadLinks, GenerativeNoteDecider,
    MidiImportReplayer, KeyChanger) read and write it directly, so they work on this record alone
    and never on the engine.

    Threads: the audio thread renders with it; the message thread changes it only between two
    blocks or with processing suspended, except for the mute, solo and freeze switches, which are
    atomics it may write at any time. Every random decision comes from `random`, in a fixed order,
    so that one seed reproduces a performance exactly.
*/
struct GenerativePerformance
{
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
        // The lane's value of the last block; the knob animation reads it on the message thread.
        std::atomic<float> value { 0.0f };
        // Read by the message thread when a knob move takes a playing lane over.
        std::atomic<bool> active { false };
        int64_t cycle = -1;
        bool cycleOn = true;
        std::atomic<bool> held { false };

        AutomationOutput() = default;
        AutomationOutput (const AutomationOutput& other) noexcept { *this = other; }

        AutomationOutput& operator= (const AutomationOutput& other) noexcept
        {
            value.store (other.value.load (std::memory_order_relaxed), std::memory_order_relaxed);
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
        // The spans of the part's decisions over the last eight seconds, for the parts it pauses;
        // at most the latest 1024 (four seconds of a part deciding 256 times a second).
        SpanRing noteSpans;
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

    /** A blank performance with a randomly seeded generator and its storage reserved. */
    GenerativePerformance();

    /** Installs a template: the parts' saved mute switches, one empty import per part, rewound. */
    void install (GenerativeTemplate newTemplate);

    /** Rewinds to sample 0: empties both queues without sending note-offs, forgets the plan's
        progress and gives every part a fresh state, keeping the storage already reserved. Does
        not reseed the generator. */
    void rewind();

    /** Appends a fresh state for a part added to the template, first deciding at sample `start`. */
    void addPartState (int64_t start);

    /** Clears the mute, solo and freeze switches of every part. */
    void clearFlags() noexcept;

    //==============================================================================
    // Lengths on the sample clock.
    double beatsPerMeasure() const noexcept;
    double samplesPerMeasure() const noexcept;
    double samplesPerBeat() const noexcept;
    int64_t integerMeasureLength() const noexcept;
    int64_t integerBeatLength() const noexcept;
    int64_t windowMeasureLength() const noexcept;
    double partBeatsToSamples (const GenerativePart& part, double beats) const noexcept;

    /** x moved up to the next multiple of length (x itself when it is one). */
    static int64_t roundUpToMultiple (int64_t x, int64_t length) noexcept;

    //==============================================================================
    // Tests on the parts and their links.
    bool isValidPart (int partIndex) const noexcept;

    /** False only for drum parts of a template whose drums do not inform harmony; unknown parts
        count as harmonic. */
    bool isHarmonicPart (int partIndex) const noexcept;

    /** True when the part has look-ahead on and watches another existing, harmonic part. */
    bool hasValidWatch (int partIndex) const noexcept;

    /** True when another part validly watches this one. */
    bool isLeader (int partIndex) const noexcept;

    /** True when the part pauses another existing part. */
    bool holdsPauseTarget (int partIndex) const noexcept;

    /** True when the part follows in sync and its current stretch is active: it then decides
        only when its leader does. */
    bool isSyncedFollower (int partIndex) const noexcept;

    /** True when the part takes its rhythm from its leader's decisions whenever its stretch is
        active: sync is on and the leader can start a cascade. Otherwise it follows unsynced. */
    bool followsInSync (int partIndex) const noexcept;

    /** True for unknown parts and for parts without an arrangement window test. */
    bool partAlwaysPlays (int partIndex) const noexcept;

    /** True when the part may sound at the sample by its arrangement windows (unknown parts may). */
    bool partWindowHolds (int partIndex, int64_t sample) const noexcept;

    /** Start sample of the first window opening of a part after the measure holding `after`; -1
        for parts that always play, unknown parts, or no opening within 4096 measures. */
    int64_t nextWindowOpenSample (int partIndex, int64_t after) const noexcept;

    /** How far ahead of the audio a linked part decides: four measures, or 0 without links. */
    int64_t lookaheadHorizonSamples (int partIndex) const noexcept;

    /** 1 for parts whose decisions others wait on (leaders, pause controllers): they decide first
        when several parts are due at one sample. */
    int rankOf (int partIndex) const noexcept;

    /** The sample before which a part's decisions are made while rendering a block ending there. */
    int64_t decisionLimit (int partIndex, int64_t blockEnd) const noexcept;
    bool anySoloed() const noexcept;

    /** True when a chord queued for the part now would be silent (muted, or another part soloed). */
    bool chordSilentFor (int partIndex) const noexcept;

    /** The share of its slot a note sounds: 0.3 for a negative articulation, up to 0.98. */
    float articulationFactor (const GenerativePart& part) const noexcept;

    //==============================================================================
    // Draws from the generator and the queueing of notes.

    /** A velocity drawn evenly between the two bounds (each clamped to 1..127, in either order). */
    int drawVelocity (int low, int high) noexcept;
    double drawUnit() noexcept { return random.nextDouble(); }
    float drawUnitFloat() noexcept { return random.nextFloat(); }
    int drawBelow (int k) noexcept { return random.nextInt (juce::jmax (k, 1)); }
    bool drawCoin() noexcept { return random.nextBool(); }

    /** Queues a note-on with its pitch folded into MIDI's range; dropped when the queue is full. */
    void queueNoteOn (const PendingNoteOn& noteOn) noexcept;

    //==============================================================================
    // The decision span in progress (slotStart..slotEnd), offered to the part's pause links.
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
    using PendingNoteOffs = NoteQueue<PendingNoteOff, &PendingNoteOff::offSample>;
    using PendingNoteOns = NoteQueue<PendingNoteOn, &PendingNoteOn::onSample>;
    PendingNoteOffs pendingNoteOffs { noteQueueCapacity };
    PendingNoteOns pendingNoteOns { noteQueueCapacity };
    std::vector<ParsedMidiImport> midiImports;
    std::atomic<bool> partMuted[numFlags] {};
    std::atomic<bool> partSoloed[numFlags] {};
    int stateKeyCutCountdown = 0;
    std::atomic<bool> partReverbFreeze[numFlags] {};
    juce::Random random;

private:
    bool leaderCanStartCascade (int followerIndex) const noexcept;
    void reserveRenderStorage();
    static void prepareStateStorage (PartState& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerativePerformance)
};
