// The selected part mirrored into the part-view parameters and written back every block, and the
// parameters carried into the template, the sampler channels and the effects chains.
#include "ProcessorHarness.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

using namespace orvo::test;

namespace
{
// Gives each test its own offline processor at 48 kHz, stereo, with blocks of up to 512 samples.
// Tests change parameters or part fields, then run the mirror either directly with
// updateEngineParameters or through a rendered block, and look at the side that should have
// followed.
class ProcessorParameters : public ::testing::Test
{
protected:
    // Suspends processing because the live template's part list grows here. References from part()
    // should be taken after this call, since growing the list may move the parts.
    void addParts (int count)
    {
        const ScopedProcessingSuspend suspend (p);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE (p.generativeEngine.addPart());
    }

    // The index counts from 0 and must be below the number of parts, while the selected-part
    // parameter counts from 1.
    GenerativePart& part (int index)             { return p.generativeEngine.getLiveTemplate().parts[(size_t) index]; }
    GenerativeTemplate& templ()                  { return p.generativeEngine.getLiveTemplate(); }
    float value (const juce::String& id)         { return p.parameterMirror.parameterValue (id); }
    // Takes the value in the parameter's own units, such as decibels or a choice index, and not as
    // a 0 to 1 proportion.
    void set (const juce::String& id, float v)   { p.parameterMirror.writeParameter (id, v); }

    // Stores a value the parameter's own range would never let through, as a host or a stale
    // listener might leave behind.
    void setRaw (const juce::String& id, float v) { p.parameters.getRawParameterValue (id)->store (v); }

    // Must stay declared before p, which is bound to the harness's processor while the fixture is
    // being built.
    ProcessorHarness h;
    OrvoSamplerAudioProcessor& p = *h;
};

/** Samples from an impulse into the chain's delay stage to the loudest echo, after the delay time
    has settled. */
int echoDelayInSamples (EffectsChain& chain, int length)
{
    chain.allocateLines (false, false);   // the message thread's part for a delay just switched on
    juce::AudioBuffer<float> block (2, 512);
    // 200 blocks of 512 samples are 102400 samples, a little over two seconds at 48 kHz, which
    // gives a smoothed delay time the chance to reach its target and leaves the line filled with
    // silence.
    for (int i = 0; i < 200; ++i)
    {
        block.clear();
        chain.processDelay (block);
    }

    juce::AudioBuffer<float> signal (2, length);
    signal.clear();
    signal.setSample (0, 0, 1.0f);
    signal.setSample (1, 0, 1.0f);
    // The signal goes through in pieces of at most 512 samples, so the last piece may be shorter.
    for (int start = 0; start < length; start += 512)
    {
        const int n = juce::jmin (512, length - start);
        // The view points into signal's own memory, so the processed samples replace the input and
        // can be searched afterwards without copying.
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, n);
        chain.processDelay (view);
    }

    // The search begins at sample 1 to leave out the impulse itself. Equal peaks keep the earlier
    // one, and a silent result returns 1, so length has to be greater than the delay a test
    // expects.
    int loudest = 1;
    for (int i = 1; i < length; ++i)
        if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, loudest)))
            loudest = i;
    return loudest;
}

/** Cycles per second of a full-depth tremolo on a steady signal, counted where its gain rises
    through one half (the steepest point, so rounding cannot add crossings). */
double tremoloCyclesPerSecond (EffectsChain& chain, double sampleRate)
{
    // Two seconds are rendered, which is why the count of rises is halved at the end.
    const int length = (int) (2.0 * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (signal.getWritePointer (c), 1.0f, length);

    for (int start = 0; start < length; start += 512)
    {
        juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, start, juce::jmin (512, length - start));
        chain.process (view);
    }

    int rises = 0;
    // Only upward crossings count, so each tremolo cycle adds one and not two.
    for (int i = 1; i < length; ++i)
        if (signal.getSample (0, i - 1) < 0.5f && signal.getSample (0, i) >= 0.5f)
            ++rises;
    // Eight rises in two seconds give 4 cycles per second. A cycle cut off at either end can shift
    // the count by one, which moves the result by 0.5.
    return rises / 2.0;
}
} // namespace

//==============================================================================
TEST_F (ProcessorParameters, selectedPartIndexFollowsTheParameterWithinTheParts)
{
    // A stored selection can outlive the parts it referred to; with none left the index falls back
    // to 0, so callers must still check that a part exists.
    setRaw (ParamIDs::generativeSelectedPart, 5.0f);
    EXPECT_EQ (p.parameterMirror.getSelectedPartIndex(), 0) << "no parts";

    addParts (3);

    // The raw value is cut to a whole number, lowered by one and limited to the three parts: 2.9
    // becomes 2 and so index 1, 20 ends at index 2, and 0 or -4 end at index 0.
    const struct { float raw; int expected; } cases[] { { 0.0f, 0 }, { -4.0f, 0 }, { 1.0f, 0 }, { 2.9f, 1 }, { 3.0f, 2 }, { 20.0f, 2 } };
    for (const auto& c : cases)
    {
        setRaw (ParamIDs::generativeSelectedPart, c.raw);
        EXPECT_EQ (p.parameterMirror.getSelectedPartIndex(), c.expected) << c.raw;
    }

    // The argument counts from 0, but the parameter shows the part's number counted from 1, so
    // index 2 appears as 3.
    p.parameterMirror.selectGenerativePartAndLoad (2);
    EXPECT_EQ (value (ParamIDs::generativeSelectedPart), 3.0f);
    EXPECT_EQ (p.parameterMirror.getSelectedPartIndex(), 2);
    // The loading flag has to be down again after a load, otherwise later blocks would go on
    // skipping the write-back.
    EXPECT_FALSE (p.parameterMirror.isLoadingPartParameters());
}

TEST_F (ProcessorParameters, selectingAPartShowsItsFieldsAndEachBlockWritesTheParametersBack)
{
    // This reference stays usable through the test because no part is added after it.
    addParts (2);
    auto& second = part (1);
    second.pitchRangeLow = 40;
    second.restProbability = 0.25;
    second.attack = 0.5f;
    second.gainDb = -6.0f;
    second.glideAmount = 30.0f;
    second.chordType = GenerativePart::Seventh;
    second.midiSnapToScale = true;
    second.effects.delayEnabled = true;
    second.effects.delayTimeMs = 450.0f;
    second.effects.chorusSyncDivision = 3;
    // The freeze switch is held by the engine for each part and not in the part's effect settings,
    // so it is set and checked separately.
    p.generativeEngine.setPartReverbFreeze (1, true);

    p.parameterMirror.selectGenerativePartAndLoad (1);

    EXPECT_EQ (value (ParamIDs::generativePitchRangeLow), 40.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeRest), 0.25f);
    EXPECT_FLOAT_EQ (value (ParamIDs::attack), 0.5f);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativePartGain), -6.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::glideTimeMs), 30.0f);
    EXPECT_EQ (value (ParamIDs::generativeChordType), (float) GenerativePart::Seventh);
    EXPECT_EQ (value (ParamIDs::generativeMidiSnapToScale), 1.0f);
    EXPECT_EQ (value (ParamIDs::generativeDelayEnabled), 1.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeDelayTime), 450.0f);
    EXPECT_EQ (value (ParamIDs::generativeChorusSyncDivision), 3.0f);
    EXPECT_EQ (value (ParamIDs::generativeReverbFreeze), 1.0f);
    // The ids are those the load put on show. Clock division belongs to a part and is among them,
    // while tempo belongs to the whole template and is not.
    EXPECT_EQ (p.parameterMirror.getPartParameterIds().size(), 73u);
    EXPECT_EQ (p.parameterMirror.getPartParameterIds().count (ParamIDs::generativeClockDiv), 1u);
    EXPECT_EQ (p.parameterMirror.getPartParameterIds().count (ParamIDs::generativeTempo), 0u);

    // A copy, so that the first part can be compared with its state from before the block.
    const auto firstBefore = part (0);

    set (ParamIDs::generativePitchRangeLow, 55.0f);
    set (ParamIDs::sustain, 0.4f);
    // These three parameters hold choice indices and not the values themselves: clock division 3
    // stores x2, chord rate 0 stores 0.25 and look-ahead measures 3 stores 8.
    set (ParamIDs::generativeClockDiv, 3.0f);
    set (ParamIDs::generativeChordRate, 0.0f);
    set (ParamIDs::generativeLookAheadMeasures, 3.0f);
    set (ParamIDs::generativeMidiSnapTriplets, 1.0f);
    set (ParamIDs::generativeReverbType, 2.0f);
    set (ParamIDs::generativeReverbFreeze, 0.0f);
    set (ParamIDs::generativeVolumeAutomationChance, 0.6f);
    // Rendering a block is enough to carry the parameters into the selected part; no explicit
    // update call is needed.
    h.renderBlock (256);

    EXPECT_EQ (second.pitchRangeLow, 55);
    EXPECT_FLOAT_EQ (second.sustain, 0.4f);
    EXPECT_EQ (second.tempoMultiplier, 2.0f);
    EXPECT_EQ (second.chordRate, 0.25f);
    EXPECT_EQ (second.lookAheadMeasures, 8.0f);
    EXPECT_TRUE (second.midiSnapTriplets);
    EXPECT_EQ (second.effects.reverbType, 2);
    EXPECT_FALSE (p.generativeEngine.isPartReverbFreeze (1));
    EXPECT_FLOAT_EQ (second.automation[AutomationVolume].chance, 0.6f);
    EXPECT_FLOAT_EQ (second.gainDb, -6.0f) << "a field whose parameter did not change keeps its value";

    // Only the selected part is written.
    EXPECT_EQ (part (0).pitchRangeLow, firstBefore.pitchRangeLow);
    EXPECT_EQ (part (0).sustain, firstBefore.sustain);
    EXPECT_EQ (part (0).tempoMultiplier, firstBefore.tempoMultiplier);
}

// Some fields have no parameter holding the same value, so loading has to pick the nearest choice,
// shift an index or combine several fields into one number.
TEST_F (ProcessorParameters, derivedFieldsShowTheirChoice)
{
    addParts (2);

    struct Case
    {
        const char* what;
        std::function<void (GenerativePart&)> edit;
        const juce::String& id;
        float shown;
    };

    // The nearest choice wins and a tie goes to the lower one: 0.375 lies 0.125 from both 0.25 and
    // 0.5, so choice 0 is shown. The watch list has no "None" entry, so -1 and 0 both show as 0,
    // whereas the pause list starts with "None" and shows part 0 as 1. A lane's chance appears
    // only if the lane is switched on and has points.
    const Case cases[] {
        { "chord rate 0.3 is nearest 0.25", [] (auto& x) { x.chordRate = 0.3f; }, ParamIDs::generativeChordRate, 0.0f },
        { "chord rate 0.375 ties, lower wins", [] (auto& x) { x.chordRate = 0.375f; }, ParamIDs::generativeChordRate, 0.0f },
        { "chord rate 3 ties, lower wins", [] (auto& x) { x.chordRate = 3.0f; }, ParamIDs::generativeChordRate, 3.0f },
        { "tempo multiplier 3 shows x2", [] (auto& x) { x.tempoMultiplier = 3.0f; }, ParamIDs::generativeClockDiv, 3.0f },
        { "tempo multiplier 0.1 shows /4", [] (auto& x) { x.tempoMultiplier = 0.1f; }, ParamIDs::generativeClockDiv, 0.0f },
        { "look-ahead measures 3 shows 2", [] (auto& x) { x.lookAheadMeasures = 3.0f; }, ParamIDs::generativeLookAheadMeasures, 1.0f },
        { "look-ahead measures 6 shows 4", [] (auto& x) { x.lookAheadMeasures = 6.0f; }, ParamIDs::generativeLookAheadMeasures, 2.0f },
        { "watching none shows Part 1", [] (auto& x) { x.lookAheadWatchPart = -1; }, ParamIDs::generativeLookAheadWatchPart, 0.0f },
        { "watching part 0 shows Part 1", [] (auto& x) { x.lookAheadWatchPart = 0; }, ParamIDs::generativeLookAheadWatchPart, 0.0f },
        { "no pause target shows None", [] (auto& x) { x.pauseTargetPart = -1; }, ParamIDs::generativePauseTargetPart, 0.0f },
        { "pause target 0 shows Part 1", [] (auto& x) { x.pauseTargetPart = 0; }, ParamIDs::generativePauseTargetPart, 1.0f },
        { "arpeggio off hides its chance", [] (auto& x) { x.chordArpeggiate = false; x.chordArpeggiateProbability = 0.7f; },
          ParamIDs::generativeChordArpProbability, 0.0f },
        { "arpeggio on shows its chance", [] (auto& x) { x.chordArpeggiate = true; x.chordArpeggiateProbability = 0.7f; },
          ParamIDs::generativeChordArpProbability, 0.7f },
        { "cutoff lane off shows 0", [] (auto& x) { x.automation[AutomationCutoff] = { AutomationLane::Off, 1.0f, 0.4f, false, { { 0.0f, 0.5f } } }; },
          ParamIDs::generativeFilterCutoffAutomationChance, 0.0f },
        { "cutoff lane without points shows 0", [] (auto& x) { x.automation[AutomationCutoff] = { AutomationLane::Loop, 1.0f, 0.4f, false, {} }; },
          ParamIDs::generativeFilterCutoffAutomationChance, 0.0f },
        { "playing pan lane shows its chance", [] (auto& x) { x.automation[AutomationPan] = { AutomationLane::Timeline, 1.0f, 0.4f, false, { { 1.0f, 0.5f } } }; },
          ParamIDs::generativePanAutomationChance, 0.4f },
    };

    // The edits pile up on the same part, so each case sets every field that its own result
    // depends on.
    for (const auto& c : cases)
    {
        c.edit (part (1));
        // Selecting the part again reloads its fields even though it is already the selected one.
        p.parameterMirror.selectGenerativePartAndLoad (1);
        EXPECT_FLOAT_EQ (value (c.id), c.shown) << c.what;
    }
}

TEST_F (ProcessorParameters, writeBackLimitsAndLinksTheSelectedPart)
{
    addParts (3);
    // The middle of three parts is selected, which leaves a valid part on either side for the
    // watch and pause cases.
    p.parameterMirror.selectGenerativePartAndLoad (1);

    struct Case
    {
        const char* what;
        const juce::String& id;
        float raw;
        std::function<bool (const GenerativePart&)> holds;
    };

    // The watch parameter counts parts from 0 and the pause parameter from 1, with 0 for none.
    // Part 1 therefore means itself at watch value 1 but at pause value 2, and pause value 4 names
    // a fourth part that does not exist. Both kinds of bad link are stored as -1. NaN needs its
    // own rule because converting it to an integer is undefined in C++.
    const Case cases[] {
        { "enter 0 becomes 1", ParamIDs::generativeArrangeEnter, 0.0f, [] (auto& x) { return x.arrangeEnterMeasure == 1; } },
        { "negative rest becomes 0", ParamIDs::generativeArrangeRest, -3.0f, [] (auto& x) { return x.arrangeRestMeasures == 0; } },
        { "articulation 5 becomes 4", ParamIDs::generativeMidiArticulation, 5.0f, [] (auto& x) { return x.midiArticulation == 4.0f; } },
        { "articulation 0.05 becomes 0.1", ParamIDs::generativeMidiArticulation, 0.05f, [] (auto& x) { return x.midiArticulation == 0.1f; } },
        { "play share 1.5 becomes 1", ParamIDs::generativeMidiPlayPercent, 1.5f, [] (auto& x) { return x.midiPlayPercent == 1.0f; } },
        { "velocity truncates", ParamIDs::generativeVelocityMin, 70.9f, [] (auto& x) { return x.velocityMin == 70; } },
        { "a NaN velocity stores 0", ParamIDs::generativeVelocityMax, std::numeric_limits<float>::quiet_NaN(),
          [] (auto& x) { return x.velocityMax == 0; } },
        { "watching itself stores none", ParamIDs::generativeLookAheadWatchPart, 1.0f, [] (auto& x) { return x.lookAheadWatchPart == -1; } },
        { "watching a missing part stores none", ParamIDs::generativeLookAheadWatchPart, 7.0f, [] (auto& x) { return x.lookAheadWatchPart == -1; } },
        { "watching part 2 stores 2", ParamIDs::generativeLookAheadWatchPart, 2.0f, [] (auto& x) { return x.lookAheadWatchPart == 2; } },
        { "pause None stores none", ParamIDs::generativePauseTargetPart, 0.0f, [] (auto& x) { return x.pauseTargetPart == -1; } },
        { "pausing itself stores none", ParamIDs::generativePauseTargetPart, 2.0f, [] (auto& x) { return x.pauseTargetPart == -1; } },
        { "pausing a missing part stores none", ParamIDs::generativePauseTargetPart, 4.0f, [] (auto& x) { return x.pauseTargetPart == -1; } },
        { "pause Part 1 stores 0", ParamIDs::generativePauseTargetPart, 1.0f, [] (auto& x) { return x.pauseTargetPart == 0; } },
        { "chance 0 disables look-ahead", ParamIDs::generativeLookAheadProbability, 0.0f,
          [] (auto& x) { return ! x.lookAheadEnabled && x.lookAheadProbability == 0.0f; } },
        { "chance 0.3 enables look-ahead", ParamIDs::generativeLookAheadProbability, 0.3f,
          [] (auto& x) { return x.lookAheadEnabled && x.lookAheadProbability == 0.3f; } },
        { "arpeggio chance 0 switches arpeggio off", ParamIDs::generativeChordArpProbability, 0.0f, [] (auto& x) { return ! x.chordArpeggiate; } },
        { "arpeggio chance 0.2 switches arpeggio on", ParamIDs::generativeChordArpProbability, 0.2f,
          [] (auto& x) { return x.chordArpeggiate && x.chordArpeggiateProbability == 0.2f; } },
        { "chord rate choice 9 is the last", ParamIDs::generativeChordRate, 9.0f, [] (auto& x) { return x.chordRate == 4.0f; } },
        { "automation chance 2 becomes 1", ParamIDs::generativePanAutomationChance, 2.0f, [] (auto& x) { return x.automation[AutomationPan].chance == 1.0f; } },
    };

    for (const auto& c : cases)
    {
        // Written raw so that the out-of-range value reaches the update, whose own limits are what
        // is being tested.
        setRaw (c.id, c.raw);
        p.parameterMirror.updateEngineParameters();
        EXPECT_TRUE (c.holds (part (1))) << c.what;
    }
}

// Synced look-ahead makes a part wait for the one it watches. If every link round a circle did so,
// each part would be waiting for another, so the update clears the flag on the selected part when
// its chain comes back to it.
TEST_F (ProcessorParameters, syncIsSwitchedOffWhereTheWatchChainLeadsBackToThePart)
{
    addParts (3);
    part (0).lookAheadEnabled = true;
    part (0).lookAheadSyncEnabled = true;
    part (0).lookAheadWatchPart = 1;
    p.parameterMirror.selectGenerativePartAndLoad (1);

    // The parameter stays on for the whole test, so a flag that ends up false was cleared by the
    // update.
    set (ParamIDs::generativeLookAheadSync, 1.0f);

    struct Case
    {
        const char* what;
        float watch, chance;
        bool firstSyncs, expectedSync;
    };

    // The first two rows differ only in whether part 0 syncs, which shows that a link without sync
    // breaks the circle. In the last row a chance of 0 turns look-ahead off, so part 1 waits for
    // nobody and its switch is stored as it stands.
    const Case cases[] {
        { "part 0 waits on part 1: a loop", 0.0f, 0.5f, true, false },
        { "part 0 does not sync: no loop", 0.0f, 0.5f, false, true },
        { "part 2 watches nobody: no loop", 2.0f, 0.5f, true, true },
        { "look-ahead off: stored as switched", 0.0f, 0.0f, true, true },
    };

    for (const auto& c : cases)
    {
        part (0).lookAheadSyncEnabled = c.firstSyncs;
        part (2).lookAheadWatchPart = -1;
        set (ParamIDs::generativeLookAheadWatchPart, c.watch);
        set (ParamIDs::generativeLookAheadProbability, c.chance);
        p.parameterMirror.updateEngineParameters();
        EXPECT_EQ (part (1).lookAheadSyncEnabled, c.expectedSync) << c.what;
    }

    // A longer loop: 1 watches 2, 2 watches 0, 0 watches 1.
    part (0).lookAheadSyncEnabled = true;
    // All three parts now sync, so the walk has to follow more than one link before it arrives
    // back at part 1.
    part (2).lookAheadEnabled = true;
    part (2).lookAheadSyncEnabled = true;
    part (2).lookAheadWatchPart = 0;
    set (ParamIDs::generativeLookAheadWatchPart, 2.0f);
    set (ParamIDs::generativeLookAheadProbability, 0.5f);
    p.parameterMirror.updateEngineParameters();
    EXPECT_FALSE (part (1).lookAheadSyncEnabled);
}

// While a load is filling the parameters they may be a mix of two parts, so writing them back
// could damage the selected part. Tempo, meter and key belong to the template and need not wait.
TEST_F (ProcessorParameters, aBusyLoadSkipsOnlyThePartWriteBack)
{
    addParts (1);
    p.parameterMirror.selectGenerativePartAndLoad (0);

    // The part fields must stay while tempo, meter and key still follow their parameters.
    auto checkSkipped = [this] (const char* what)
    {
        const int lowBefore = part (0).pitchRangeLow;
        // Moved away from the part's value, so that a write-back taking place by mistake would be
        // seen.
        set (ParamIDs::generativePitchRangeLow, (float) lowBefore + 5.0f);
        set (ParamIDs::generativeTempo, 90.0f);
        // Meter choice 4 is 6/8.
        set (ParamIDs::generativeMeter, 4.0f);
        set (ParamIDs::generativeKeyRoot, 2.0f);
        set (ParamIDs::glideTimeMs, 50.0f);
        p.parameterMirror.updateEngineParameters();

        EXPECT_EQ (part (0).pitchRangeLow, lowBefore) << what;
        EXPECT_EQ (part (0).glideAmount, 0.0f) << what;
        EXPECT_EQ (templ().tempoBpm, 90.0) << what;
        EXPECT_EQ (templ().meterNumerator, 6) << what;
        EXPECT_EQ (templ().meterDenominator, 8) << what;
        EXPECT_EQ (templ().key, 2) << what;

        // Puts the parameters back, so the second call starts from the same settings and again has
        // real changes to carry.
        set (ParamIDs::generativeTempo, 120.0f);
        set (ParamIDs::generativeMeter, 2.0f);
        set (ParamIDs::generativeKeyRoot, 0.0f);
        set (ParamIDs::generativePitchRangeLow, (float) lowBefore);
        set (ParamIDs::glideTimeMs, 0.0f);
    };

    {
        // The flag is raised for this block only and falls when it closes.
        const PartParameterMirror::ScopedLoadingFlag loading (p.parameterMirror);
        checkSkipped ("loading flag set");
    }

    {
        // The lock is taken on a second thread, so the update meets a lock that somebody else
        // owns, as the audio thread would during a load.
        std::atomic<bool> held { false }, release { false };
        std::thread loader ([&] {
            const PartParameterMirror::ScopedLoadLock sl (p.parameterMirror);
            held = true;
            while (! release)
                std::this_thread::yield();
        });
        // Without this wait the check could run before the loader has the lock.
        while (! held)
            std::this_thread::yield();
        // The update must give up at once if the lock is taken. Were it to wait, the test would
        // hang here, because release is only set after this call returns.
        checkSkipped ("lock held by the message thread");
        // The loader has to be joined before held and release go out of scope, since it refers to
        // both.
        release = true;
        loader.join();
    }

    set (ParamIDs::generativePitchRangeLow, 66.0f);
    p.parameterMirror.updateEngineParameters();
    EXPECT_EQ (part (0).pitchRangeLow, 66) << "written back once the load is over";
}

// Host tempo and host meter are decided separately: the first needs the follow switch, the second
// only a valid meter from the host.
TEST_F (ProcessorParameters, hostTempoAndMeterOverrideTheParameters)
{
    // The fallback values are 90 BPM and meter choice 2, which is 4/4.
    set (ParamIDs::generativeTempo, 90.0f);
    set (ParamIDs::generativeMeter, 2.0f);

    struct Case
    {
        bool follow;
        double hostTempo;
        bool meterValid;
        int numerator, denominator;
        double tempo;
        int expectedNumerator, expectedDenominator;
    };

    // Host tempo is limited to 20 to 300 BPM, so 10 becomes 20 and 500 becomes 300. A numerator
    // below 1 is raised to 1 and the denominator is kept, so -3/16 becomes 1/16. An invalid 7/8 is
    // ignored even while the tempo is being followed.
    const Case cases[] {
        { false, 140.0, false, 7, 8, 90.0, 4, 4 },
        { true, 140.0, false, 7, 8, 140.0, 4, 4 },
        { true, 10.0, true, 7, 8, 20.0, 7, 8 },
        { true, 500.0, true, 12, 8, 300.0, 12, 8 },
        { false, 140.0, true, 0, 1, 90.0, 1, 1 },
        { false, 140.0, true, -3, 16, 90.0, 1, 16 },
    };

    for (const auto& c : cases)
    {
        // The readings are placed in the transport directly, so no play head or rendered block is
        // needed.
        p.transport.setHostReadings (c.follow, c.hostTempo, c.meterValid, c.numerator, c.denominator);
        p.parameterMirror.updateEngineParameters();

        EXPECT_EQ (templ().tempoBpm, c.tempo) << c.hostTempo;
        EXPECT_EQ (templ().meterNumerator, c.expectedNumerator) << c.numerator;
        EXPECT_EQ (templ().meterDenominator, c.expectedDenominator) << c.denominator;
    }
}

TEST_F (ProcessorParameters, templateWideValuesAreShown)
{
    // The parameter offers seven meters. 12/8 and 3/8 are not among them and show as choice 2, the
    // entry for 4/4.
    const struct { int numerator, denominator; float shown; } meters[] {
        { 2, 4, 0.0f }, { 3, 4, 1.0f }, { 4, 4, 2.0f }, { 5, 8, 3.0f }, { 6, 8, 4.0f }, { 7, 8, 5.0f }, { 9, 8, 6.0f }, { 12, 8, 2.0f }, { 3, 8, 2.0f }
    };

    for (const auto& m : meters)
    {
        templ().key = 9;
        templ().mode = GenerativeTemplate::Dorian;
        templ().tempoBpm = 133.0;
        templ().meterNumerator = m.numerator;
        templ().meterDenominator = m.denominator;
        p.parameterMirror.loadTemplateWideParameters();

        EXPECT_EQ (value (ParamIDs::generativeMeter), m.shown) << m.numerator << "/" << m.denominator;
        EXPECT_EQ (value (ParamIDs::generativeKeyRoot), 9.0f);
        EXPECT_EQ (value (ParamIDs::generativeKeyMode), (float) GenerativeTemplate::Dorian);
        EXPECT_FLOAT_EQ (value (ParamIDs::generativeTempo), 133.0f);
    }

    // Loading the template-wide values puts no part on show, so the set of part ids stays empty.
    EXPECT_TRUE (p.parameterMirror.getPartParameterIds().empty());
}

TEST_F (ProcessorParameters, keyParametersSetTheKeyUnlessThePlanRuns)
{
    set (ParamIDs::generativeKeyRoot, 2.0f);
    set (ParamIDs::generativeKeyMode, (float) GenerativeTemplate::Minor);
    p.parameterMirror.updateEngineParameters();
    EXPECT_EQ (templ().key, 2);
    EXPECT_EQ (templ().mode, GenerativeTemplate::Minor);

    // Once the key plan is switched on it owns the key. The parameter moves to 7, but the template
    // has to stay at 2.
    templ().keyScalePlan.keyScaleScheduleEnabled = true;
    set (ParamIDs::generativeKeyRoot, 7.0f);
    p.parameterMirror.updateEngineParameters();
    EXPECT_EQ (templ().key, 2);
}

// The part view and the master chain share one set of effect parameters. The mode decides which of
// the two they show and, just as important, which of the two the update writes them back to.
TEST_F (ProcessorParameters, masterEffectsModeShowsAndEditsTheMasterChain)
{
    templ().masterEffectSettings.reverbEnabled = true;
    templ().masterEffectSettings.reverbType = 2;
    templ().masterEffectSettings.reverbMix = 0.8f;
    templ().masterEffectSettings.delaySyncDivision = 5;
    // The master freeze switch is kept by the mirror, apart from the master effect settings.
    p.parameterMirror.setMasterReverbFreeze (true);
    set (ParamIDs::generativeReverbMix, 0.1f);

    p.parameterMirror.loadSelectedPartIntoParameters();
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeReverbMix), 0.1f) << "no parts and no master mode: nothing changes";

    p.parameterMirror.setMasterFxMode (true);
    p.parameterMirror.loadSelectedPartIntoParameters();
    EXPECT_EQ (value (ParamIDs::generativeReverbEnabled), 1.0f);
    EXPECT_EQ (value (ParamIDs::generativeReverbType), 2.0f);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeReverbMix), 0.8f);
    EXPECT_EQ (value (ParamIDs::generativeDelaySyncDivision), 5.0f);
    EXPECT_EQ (value (ParamIDs::generativeReverbFreeze), 1.0f);
    // Only the effect parameters are on show here, 22 of them compared with 73 for a whole part.
    EXPECT_EQ (p.parameterMirror.getPartParameterIds().size(), 22u);

    // Without parts the effect parameters still go back into the master chain.
    set (ParamIDs::generativeReverbMix, 0.45f);
    set (ParamIDs::generativeReverbFreeze, 0.0f);
    p.parameterMirror.updateEngineParameters();
    EXPECT_FLOAT_EQ (templ().masterEffectSettings.reverbMix, 0.45f);
    EXPECT_FALSE (p.parameterMirror.isMasterReverbFreeze());

    // The new part gets a reverb mix unlike the master's, so the next check can tell which side
    // the parameter shows.
    addParts (1);
    part (0).effects.reverbMix = 0.2f;
    p.parameterMirror.selectGenerativePartAndLoad (0);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeReverbMix), 0.45f) << "the master side wins";

    set (ParamIDs::generativeDelayTime, 777.0f);
    set (ParamIDs::generativeReverbFreeze, 1.0f);
    // The block must write the effect parameters to the master chain only. The part keeps its own
    // mix of 0.2, its delay time of 300 ms and its freeze switch.
    h.renderBlock (128);
    EXPECT_FLOAT_EQ (templ().masterEffectSettings.delayTimeMs, 777.0f);
    EXPECT_FLOAT_EQ (part (0).effects.reverbMix, 0.2f);
    EXPECT_FLOAT_EQ (part (0).effects.delayTimeMs, 300.0f);
    EXPECT_TRUE (p.parameterMirror.isMasterReverbFreeze());
    EXPECT_FALSE (p.generativeEngine.isPartReverbFreeze (0));

    // Leaving the mode is followed by a fresh load, so that the parameters show the part's effects
    // before a later update writes them back to it.
    p.parameterMirror.setMasterFxMode (false);
    p.parameterMirror.selectGenerativePartAndLoad (0);
    EXPECT_FLOAT_EQ (value (ParamIDs::generativeReverbMix), 0.2f);
}

//==============================================================================
TEST_F (ProcessorParameters, glideDialBecomesAGlideTimeAtTheTempo)
{
    addParts (1);
    p.parameterMirror.selectGenerativePartAndLoad (0);
    set (ParamIDs::generativeTempo, 120.0f);
    set (ParamIDs::generativeMeter, 2.0f);

    // At 120 BPM in 4/4 a measure lasts 2 s. The dial gives one measure at 50 and two at 100,
    // while 0 switches glide off. Below 50 it is not proportional: 30 gives about 0.88 s and not
    // 1.2 s.
    const struct { float dial; bool on; float seconds; } cases[] {
        { 0.0f, false, 0.0f }, { 10.0f, true, 0.08f }, { 30.0f, true, 0.881081f }, { 50.0f, true, 2.0f }, { 100.0f, true, 4.0f }
    };

    const int channel = part (0).midiChannel;
    for (const auto& c : cases)
    {
        set (ParamIDs::glideTimeMs, c.dial);
        p.parameterMirror.updateEngineParameters();
        EXPECT_EQ (p.samplerEngine.synth.getChannelState (channel).channelGlideEnabled, c.on) << c.dial;
        EXPECT_NEAR (p.samplerEngine.synth.getChannelState (channel).channelGlideSeconds, c.seconds, 1.0e-4f) << c.dial;
    }

    // In 6/8 a measure is three beats: 50 on the dial is one measure, 1.5 s at 120 BPM.
    set (ParamIDs::generativeMeter, 4.0f);
    set (ParamIDs::glideTimeMs, 50.0f);
    p.parameterMirror.updateEngineParameters();
    EXPECT_NEAR (p.samplerEngine.synth.getChannelState (channel).channelGlideSeconds, 1.5f, 1.0e-4f);
}

TEST_F (ProcessorParameters, partSoundSettingsReachTheirChannelAndAutomationOverridesThem)
{
    addParts (2);
    // This part is not the selected one, which shows that every part's sound settings go to its
    // channel and not only those on view.
    part (1).midiChannel = 5;
    part (1).attack = 0.2f;
    part (1).sustain = 0.6f;
    part (1).gainDb = -3.0f;
    part (1).pan = 0.25f;
    part (1).filterCutoff = 5000.0f;
    p.parameterMirror.selectGenerativePartAndLoad (0);

    auto& automation = p.generativeEngine.getPartState (1).automation;
    // Automation values are in the units of the channel setting, here decibels and further down
    // hertz. They replace the part's own value for as long as active is set.
    automation[AutomationVolume].value = -6.0f;
    automation[AutomationVolume].active = true;
    automation[AutomationCutoff].value = 800.0f;
    automation[AutomationCutoff].active = true;
    p.parameterMirror.updateEngineParameters();

    const auto& synth = p.samplerEngine.synth;
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelEnvelope.attack, 0.2f);
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelEnvelope.sustain, 0.6f);
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelGainDb, -6.0f);
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelPan, 0.25f);
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelCutoff, 800.0f);
    EXPECT_FLOAT_EQ (part (1).gainDb, -3.0f) << "automation does not change the part";
    EXPECT_FLOAT_EQ (part (1).filterCutoff, 5000.0f);

    // With the flag down the part's own -3 dB returns, although the old automation value is still
    // stored.
    automation[AutomationVolume].active = false;
    p.parameterMirror.updateEngineParameters();
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelGainDb, -3.0f);

    // A part on a channel the sampler does not have changes no channel and does not crash.
    part (1).midiChannel = 40;
    part (1).gainDb = -9.0f;
    p.parameterMirror.updateEngineParameters();
    EXPECT_FLOAT_EQ (synth.getChannelState (5).channelGainDb, -3.0f);
}

TEST_F (ProcessorParameters, syncedEffectTimesFollowThePartsClockDivision)
{
    addParts (2);
    p.parameterMirror.selectGenerativePartAndLoad (1);
    set (ParamIDs::generativeTempo, 120.0f);

    // Part 0 (channel 1), not selected: x2 at 120 BPM, a synced 1/8 delay is 125 ms.
    auto& first = part (0);
    // The part that is not selected keeps these direct edits; on the selected part the next update
    // would overwrite them from the parameters.
    first.tempoMultiplier = 2.0f;
    // Delay stays off while the tremolo is measured, because echoes would blur the gain crossings
    // being counted.
    first.effects.delayEnabled = false;
    first.effects.delayType = EffectsChain::Digital;
    first.effects.delayMix = 1.0f;
    first.effects.delayFeedback = 0.0f;
    first.effects.delaySyncEnabled = true;
    first.effects.delaySyncDivision = 5;
    // The free delay time, like the free tremolo rate further down, is far from the synced result,
    // so a chain that ignored sync would fail clearly.
    first.effects.delayTimeMs = 900.0f;
    first.effects.chorusEnabled = true;
    first.effects.chorusType = ModulationEffect::Tremolo;
    first.effects.chorusDepth = 1.0f;
    first.effects.chorusMix = 1.0f;
    first.effects.chorusSyncEnabled = true;
    first.effects.chorusSyncDivision = 8;
    first.effects.chorusRate = 1.0f;
    p.parameterMirror.updateEngineParameters();
    // A quarter note at 120 BPM lasts 0.5 s, and x2 halves it to 0.25 s, which makes 4 cycles per
    // second. The free rate would give about 1.
    EXPECT_NEAR (tremoloCyclesPerSecond (p.samplerEngine.getChannelEffects (1), h.rate), 4.0, 0.5) << "1/4 at x2 and 120 BPM";

    first.effects.delayEnabled = true;
    p.parameterMirror.updateEngineParameters();
    // An eighth note at 120 BPM is 250 ms, halved by x2 to 125 ms, which is 6000 samples at 48
    // kHz.
    EXPECT_NEAR (echoDelayInSamples (p.samplerEngine.getChannelEffects (1), 20000), 6000, 1);

    // The selected part (1, channel 2) also plays through channel 16's chain: x1, 1/4 delay = 500 ms.
    set (ParamIDs::generativeDelayEnabled, 1.0f);
    set (ParamIDs::generativeDelayMix, 1.0f);
    set (ParamIDs::generativeDelayFeedback, 0.0f);
    set (ParamIDs::generativeDelaySyncEnabled, 1.0f);
    set (ParamIDs::generativeDelaySyncDivision, 8.0f);
    p.parameterMirror.updateEngineParameters();

    // 500 ms at 48 kHz are 24000 samples, so the 30000 rendered leave room for the echo to appear.
    EXPECT_NEAR (echoDelayInSamples (p.samplerEngine.getChannelEffects (2), 30000), 24000, 1);
    EXPECT_NEAR (echoDelayInSamples (p.samplerEngine.getChannelEffects (16), 30000), 24000, 1);
    EXPECT_TRUE (p.samplerEngine.getChannelEffects (16).isReverbBeforeDelay() == part (1).effects.reverbBeforeDelay);
}

TEST_F (ProcessorParameters, delayTimesOutsideTheirKindsRangePlayAtItsLimit)
{
    // The time parameter keeps one range for every kind, so a host or a stored part can hold a
    // time that the chosen kind does not offer; the chain plays the kind's nearest limit.
    addParts (2);
    // Selecting part 1 keeps the update from writing the parameters over the times stored in part
    // 0.
    p.parameterMirror.selectGenerativePartAndLoad (1);

    // Analog stops at 800 ms and tape starts at 50 ms, while digital takes 1500 ms as it is. Kind
    // 7 is none of the named ones, yet its 1999 ms also plays unchanged. When synced, the note
    // length decides and the stored time has no say.
    const struct { int type; float timeMs; bool synced; double expectedMs; } cases[] {
        { EffectsChain::Analog, 1500.0f, false, 800.0 },
        { EffectsChain::Tape, 20.0f, false, 50.0 },
        { EffectsChain::Digital, 1500.0f, false, 1500.0 },
        { 7, 1999.0f, false, 1999.0 },
        { EffectsChain::Analog, 1500.0f, true, 250.0 }, // a synced 1/8 at 120 BPM is no set time
    };
    set (ParamIDs::generativeTempo, 120.0f);
    for (const auto& c : cases)
    {
        auto& e = part (0).effects;
        e.delayEnabled = true;
        e.delayType = c.type;
        e.delayTimeMs = c.timeMs;
        e.delayMix = 1.0f;
        e.delayFeedback = 0.0f;
        e.delaySyncEnabled = c.synced;
        e.delaySyncDivision = 5;
        p.parameterMirror.updateEngineParameters();

        // Analog and tape lines wander a little around their time.
        const double expected = c.expectedMs * h.rate / 1000.0;
        // The longest case, 1999 ms, is 95952 samples, so 110000 are enough for it. The tolerance
        // grows with the delay: at 800 ms, or 38400 samples, it allows 385.
        EXPECT_NEAR (echoDelayInSamples (p.samplerEngine.getChannelEffects (1), 110000), expected, 1.0 + expected * 0.01)
            << "kind " << c.type << ", " << c.timeMs << " ms";
    }
}

TEST_F (ProcessorParameters, masterChainSyncIgnoresClockDivisionAndGainsFollowTheirDecibels)
{
    addParts (1);
    // If the master chain wrongly used this x4, its 600 ms delay would come out as 150 ms.
    part (0).tempoMultiplier = 4.0f;
    p.parameterMirror.selectGenerativePartAndLoad (0);
    set (ParamIDs::generativeTempo, 100.0f);

    templ().masterEffectSettings.delayEnabled = true;
    templ().masterEffectSettings.delayMix = 1.0f;
    templ().masterEffectSettings.delayFeedback = 0.0f;
    templ().masterEffectSettings.delaySyncEnabled = true;
    templ().masterEffectSettings.delaySyncDivision = 8;
    templ().masterEffectSettings.reverbBeforeDelay = true;
    p.parameterMirror.updateEngineParameters();

    // 600 ms at 48 kHz are 28800 samples.
    EXPECT_NEAR (echoDelayInSamples (p.masterEffects, 40000), 28800, 1) << "1/4 at 100 BPM is 600 ms";
    EXPECT_TRUE (p.masterEffects.isReverbBeforeDelay());

    // -100 dB has to give exactly silence and not a very small gain, and 12 dB shows that boosts
    // are not cut off at 1.
    const struct { float db; float linear; } gains[] { { 0.0f, 1.0f }, { -6.0f, 0.501187f }, { -100.0f, 0.0f }, { 12.0f, 3.981072f } };
    for (const auto& g : gains)
    {
        // The same decibels go to two separate gains: the parameter sets the sampler's master gain
        // and the template's trim sets the output stage.
        set (ParamIDs::masterGain, g.db);
        templ().loudnessTrimDb = g.db;
        p.parameterMirror.updateEngineParameters();
        EXPECT_NEAR (p.samplerEngine.getMasterGain(), g.linear, 1.0e-5f) << g.db;
        EXPECT_NEAR (p.output.getTrimGainLinear(), g.linear, 1.0e-5f) << g.db;
    }
}

TEST_F (ProcessorParameters, aTemplateWithoutPartsKeepsTheParametersAndWritesNothingBack)
{
    set (ParamIDs::generativePitchRangeLow, 30.0f);
    p.parameterMirror.loadSelectedPartIntoParameters();
    // An index beyond the parts, here with no parts at all, must neither read a part nor disturb
    // the parameters.
    p.parameterMirror.selectGenerativePartAndLoad (4);
    EXPECT_EQ (value (ParamIDs::generativePitchRangeLow), 30.0f);
    EXPECT_TRUE (p.parameterMirror.getPartParameterIds().empty());

    // A block without parts has to render without creating one or writing to one, and must leave
    // the loading flag down.
    h.renderBlock (64);
    EXPECT_TRUE (templ().parts.empty());
    EXPECT_FALSE (p.parameterMirror.isLoadingPartParameters());
}
