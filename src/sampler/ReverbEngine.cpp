#include "sampler/ReverbEngine.h"

#include "sampler/EffectLanes.h"
#include "sampler/FastEffectMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr ReverbEngine::Preset room {
    { 29.3f, 34.1f, 37.9f, 41.3f, 0.0f, 0.0f }, 4, 0.55f, { 6.5f, 3.8f, 1.7f }, 3, 0.5f, 0.0f, 0.0f, 0.0f
};

constexpr ReverbEngine::Preset hall {
    { 45.3f, 52.7f, 60.5f, 67.9f, 74.1f, 81.3f }, 6, 0.84f, { 12.0f, 8.9f, 6.3f }, 3, 0.5f, 0.0f, 0.0f, 0.0f
};

constexpr ReverbEngine::Preset cathedral {
    { 69.7f, 82.9f, 95.3f, 107.1f, 118.5f, 130.9f }, 6, 0.6f, { 21.0f, 16.0f, 11.5f }, 3, 0.5f, 0.15f, 0.35f, 0.83f
};

/** What every comb line of a stretch shares: the size's glide, both sides' scaled input and LFO
    (one value more than the stretch: the frozen lines read it a step later), and the freeze. */
struct CombStretch
{
    const float* sizes;
    const float* inputs[2];
    const float* lfos[2];
    const float* freezeAmounts;
    int count;
    int clockLength;   // the longest line any space needs, on which the reads are worked out
};

/** One comb line as a stretch sees it: live or frozen, left or right. */
struct CombLane
{
    ReverbEngine::CombLine* comb;
    int side;
    bool frozen;
    float delayBase;      // a live line: its length in samples per unit of scale, before the side's factor
    float sideScale;
    float* reads;         // out: what the line read, every fourth value from here on
};

// The kernels once as the build compiles them, and once for processors with AVX2 (see
// ReverbLaneKernels.h).
namespace base
{
#include "sampler/ReverbLaneKernels.h"
}

#if ORVO_EIGHT_LANES
ORVO_BEGIN_AVX2
namespace wide
{
#include "sampler/ReverbLaneKernels.h"
}
ORVO_END_AVX2

const bool hasEightLanes = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();
#endif
} // namespace

const ReverbEngine::Preset& ReverbEngine::presetFor (int presetType) noexcept
{
    switch (presetType)
    {
        case Hall:      return hall;
        case Cathedral: return cathedral;
        default:        return room;
    }
}

void ReverbEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    prepared = true;

    longestCombLength = juce::jmax (4, juce::roundToInt (0.25 * sampleRate));
    allPassLength = juce::jmax (4, juce::roundToInt (0.035 * sampleRate));

    // Lines that were there, or asked for, come back sized for the space set now; longer ones
    // too go back to that size.
    const bool linesWanted = enabled || memory.isRequested() || longerMemory.isRequested();
    const bool frozenWanted = frozenMemory.get() != nullptr || frozenMemory.isRequested()
                           || longerFrozenMemory.get() != nullptr || longerFrozenMemory.isRequested();
    const int firstLength = combLengthFor (type);
    spaceForLines.store ((int) type, std::memory_order_relaxed);

    longerMemory.release();
    longerFrozenMemory.release();
    memory.resize (combBankSize (firstLength) + allPassesSize());
    frozenMemory.resize (combBankSize (firstLength));

    if (linesWanted)
        provideLines (type);

    if (frozenWanted && memory.get() != nullptr)
        frozenMemory.allocate (combBankSize (firstCombLength()));

    attached = attachedFrozen = nullptr;
    grown = false;
    attachLines();

    for (auto& state : states)
        for (auto& allPass : state.allPasses)
            allPass.delay = juce::jmin (allPass.delay, (float) allPassLength - 2.0f);

    frozenTailValid = false;

    roomSizeSmoother.reset ((int) std::floor (0.15 * sampleRate));
    roomSizeSmoother.setCurrentAndTargetValue (0.5f);
    freezeSmoother.reset ((int) std::floor (0.06 * sampleRate));
    freezeSmoother.setCurrentAndTargetValue (0.0f);

    configureCoefficients();
    updateDelayLengths (0.5f);
    reset();

    // The lines' memory is all zero now, so nothing is pending.
    for (auto& state : states)
    {
        for (auto& comb : state.combs)
            comb.clear.pending = false;

        for (auto& allPass : state.allPasses)
            allPass.clear.pending = false;
    }
}

int ReverbEngine::combLengthFor (int space) const noexcept
{
    // The furthest a comb of the space reads: its longest line at the largest size (scale 1.5) on
    // the right side (1.0075), swung further by the widest LFO of any space, since a frozen tail
    // keeps its lengths while the space that plays beside it swings its reads. The kernels keep
    // every read two samples short of the line's end, for the interpolation's neighbour; two more
    // cover the rounding of the read position in float arithmetic. So no read is ever held back
    // by the line.
    const auto& preset = presetFor (space);
    const float longestMs = *std::max_element (preset.combMs, preset.combMs + preset.numCombs);
    float widestSwingMs = 0.0f;

    for (int other = 0; other < numTypes; ++other)
        widestSwingMs = juce::jmax (widestSwingMs, presetFor (other).modulationDepthMs);

    const double reach = ((double) longestMs * 1.5 * 1.0075 + (double) widestSwingMs) * 0.001 * sampleRate;
    return juce::jlimit (4, longestCombLength, (int) std::ceil (reach) + 4);
}

int ReverbEngine::firstCombLength() const noexcept
{
    // The first block holds both sides' live comb lines and then every all-pass line.
    return (int) ((memory.size() - allPassesSize()) / combBankSize (1));
}

void ReverbEngine::allocateLines (bool evenIfNotRequested)
{
    if (! prepared)
        return;

    if (evenIfNotRequested || memory.isRequested())
        provideLines (spaceForLines.load (std::memory_order_relaxed));

    serveLongerLines();
}

void ReverbEngine::allocateLinesFor (int space)
{
    if (! prepared)
        return;

    provideLines (space);

    // Lines kept from before (a prepare keeps them) that the space outgrows get their longer ones
    // now, so that its first blocks do not wait for them.
    if (firstCombLength() < combLengthFor (space))
    {
        longerMemory.allocate (combBankSize (longestCombLength));

        if (frozenMemory.get() != nullptr)
            longerFrozenMemory.allocate (combBankSize (longestCombLength));
    }

    serveLongerLines();
}

void ReverbEngine::serveLongerLines()
{
    if (frozenMemory.isRequested() && memory.get() != nullptr)
        frozenMemory.allocate (combBankSize (firstCombLength()));

    if (longerMemory.isRequested())
        longerMemory.allocate (combBankSize (longestCombLength));

    if (longerFrozenMemory.isRequested())
        longerFrozenMemory.allocate (combBankSize (longestCombLength));
}

void ReverbEngine::provideLines (int space)
{
    // A reverb without lines runs nothing, so the audio thread cannot be using the scratch yet:
    // it is touched here, before the lines are published, and the audio thread never meets its
    // fresh pages, not even those that only a frozen tail uses, at the first freeze.
    if (memory.get() == nullptr)
        scratch = {};

    memory.allocate (combBankSize (combLengthFor (space)) + allPassesSize());
}

void ReverbEngine::placeCombs (ChannelState& state, float*& from) const noexcept
{
    // A fresh block is zeroed: the lines start empty at their first sample.
    for (auto& comb : state.combs)
    {
        comb.buffer = from;
        comb.length = combLength;
        comb.writeIndex = comb.clockIndex = 0;
        comb.filterState = 0.0f;
        comb.limiterGain = 1.0f;
        comb.clear = {};

        if (from != nullptr)
            from += combLength;
    }
}

void ReverbEngine::attachLines() noexcept
{
    // The first block comes once after each prepare, which forgets the one it had.
    if (float* base = memory.get(); base != attached)
    {
        attached = base;
        attachedFrozen = nullptr;
        grown = false;
        combLength = base != nullptr ? firstCombLength() : 4;
        liveLinesQuiet = true;

        for (auto set : { liveLeft, liveRight })
            placeCombs (states[(size_t) set], base);

        for (auto set : { frozenLeft, frozenRight })
        {
            float* none = nullptr;
            placeCombs (states[(size_t) set], none);
        }

        for (auto& state : states)
        {
            for (auto& allPass : state.allPasses)
            {
                allPass.buffer = base;
                allPass.length = allPassLength;
                allPass.index = 0;
                allPass.clear = {};

                if (base != nullptr)
                    base += allPassLength;
            }
        }
    }

    if (attached == nullptr)
        return;

    if (! grown && longerMemory.get() != nullptr && (attachedFrozen == nullptr || longerFrozenMemory.get() != nullptr))
        growLines();

    // The frozen comb lines come before the first freeze, which waits for them, so they have
    // never played.
    const auto& frozenBlock = grown ? longerFrozenMemory : frozenMemory;

    if (float* frozenBase = frozenBlock.get(); attachedFrozen == nullptr && frozenBase != nullptr)
    {
        attachedFrozen = frozenBase;

        for (auto set : { frozenLeft, frozenRight })
            placeCombs (states[(size_t) set], frozenBase);
    }
}

void ReverbEngine::growLines() noexcept
{
    // Every line moves across with all it holds. Mostly the live lines were just cleared by the
    // change of space that outgrew them and only a frozen tail has anything to move; but longer
    // lines that came early (given ahead for loaded settings, or asked for by a space that was
    // left again before they came) take over lines that are playing.
    combLength = longestCombLength;
    grown = true;
    float* liveBase = longerMemory.get();

    for (auto set : { liveLeft, liveRight })
    {
        for (auto& comb : states[(size_t) set].combs)
        {
            moveComb (comb, liveBase);
            liveBase += combLength;
        }
    }

    if (attachedFrozen == nullptr)
        return;

    attachedFrozen = longerFrozenMemory.get();
    float* frozenBase = attachedFrozen;

    for (auto set : { frozenLeft, frozenRight })
    {
        for (auto& comb : states[(size_t) set].combs)
        {
            moveComb (comb, frozenBase);
            frozenBase += combLength;
        }
    }
}

void ReverbEngine::moveComb (CombLine& comb, float* to) const noexcept
{
    // Oldest sample first, so that every delay the line could read reads the same sample; the
    // rest of the longer line is silence. A clear under way moves only what was written since.
    // The clock goes on as it was: the reads keep rounding as they did.
    int moved = 0;

    if (! comb.clear.pending)
        moved = (int) (std::copy (comb.buffer + comb.writeIndex, comb.buffer + comb.length, to) - to);

    moved = (int) (std::copy (comb.buffer, comb.buffer + comb.writeIndex, to + moved) - to);
    comb.buffer = to;
    comb.length = combLength;
    comb.writeIndex = moved == combLength ? 0 : moved;
    comb.clear = {};
}

bool ReverbEngine::linesFit() const noexcept
{
    return grown || combLength >= combLengthFor (type);
}

void ReverbEngine::requestLongerLines() noexcept
{
    if (longerMemory.get() == nullptr)
        longerMemory.request();

    if (attachedFrozen != nullptr && longerFrozenMemory.get() == nullptr)
        longerFrozenMemory.request();
}

void ReverbEngine::setParameters (bool shouldBeEnabled, Type newType, float roomSize, float newDamping, float newMix,
                                  bool sharp, bool shouldFreeze) noexcept
{
    if (! prepared)
    {
        enabled = shouldBeEnabled;
        type = newType;
        damping = juce::jlimit (0.0f, 1.0f, newDamping);
        mix = juce::jlimit (0.0f, 1.0f, newMix);
        diffuseSharp = sharp;
        freeze = freezeAsked = shouldFreeze;
        spaceForLines.store ((int) newType, std::memory_order_relaxed);
        return;
    }

    attachLines();

    if (shouldBeEnabled && attached == nullptr)
        memory.request();

    if (shouldBeEnabled != enabled)
        reset();

    enabled = shouldBeEnabled;

    if (newType != type)
    {
        type = newType;
        spaceForLines.store ((int) newType, std::memory_order_relaxed);
        reset();
    }

    if (enabled && attached != nullptr && ! linesFit())
        requestLongerLines();

    roomSizeSmoother.setTargetValue (juce::jlimit (0.0f, 1.0f, roomSize));
    damping = juce::jlimit (0.0f, 1.0f, newDamping);
    mix = juce::jlimit (0.0f, 1.0f, newMix);

    if (sharp != diffuseSharp)
        reset();

    diffuseSharp = sharp;
    freezeAsked = shouldFreeze;
    takeFreeze();
}

void ReverbEngine::takeFreeze() noexcept
{
    if (freezeAsked && ! freeze)
    {
        // Lines that play: not while they wait to grow for a new space, which cleared them.
        const bool linesPlay = attached != nullptr && linesFit();

        // The first freeze waits for the frozen comb lines (see allocateLines); the live lines
        // play on meanwhile.
        if (linesPlay && attachedFrozen == nullptr)
        {
            (grown ? longerFrozenMemory : frozenMemory).request();
            return;
        }

        // Without frozen lines (the live ones wait to grow) there is nothing to exchange, and
        // the live lines must keep theirs. Lines that never sounded, or whose tail died away,
        // would freeze silence and keep the chain busy for nothing.
        if (attachedFrozen != nullptr)
        {
            moveLines (states[liveLeft], states[frozenLeft]);
            moveLines (states[liveRight], states[frozenRight]);
        }

        frozenTailValid = linesPlay && ! liveLinesQuiet;
        reset();
    }

    freezeSmoother.setTargetValue (freezeAsked ? 1.0f : 0.0f);
    freeze = freezeAsked;
}

void ReverbEngine::moveLines (ChannelState& source, ChannelState& target) noexcept
{
    // The target takes the source's samples by exchanging buffers, which copies nothing; the
    // source is left with the target's old samples, for the caller to clear.
    for (size_t k = 0; k < source.combs.size(); ++k)
    {
        auto& from = source.combs[k];
        auto& to = target.combs[k];
        std::swap (from.buffer, to.buffer);
        to.writeIndex = from.writeIndex;
        to.clockIndex = from.clockIndex;
        to.delay = from.delay;
        to.feedback = from.feedback;
        to.damping = from.damping;
        to.filterState = from.filterState;
        to.limiterGain = from.limiterGain;
        to.clear = from.clear;
    }

    for (size_t k = 0; k < source.allPasses.size(); ++k)
    {
        auto& from = source.allPasses[k];
        auto& to = target.allPasses[k];
        std::swap (from.buffer, to.buffer);
        to.index = from.index;
        to.delay = from.delay;
        to.gain = from.gain;
        to.clear = from.clear;
    }
}

void ReverbEngine::clearLines (ChannelState& state) noexcept
{
    // The lines start again from index 0 and read behind it; the samples they reach before
    // writing them are zeroed stretch by stretch (zeroPendingReads), so that a freeze or a change
    // of space, which clear the live lines of fifteen chains at once, cost no block a sweep
    // through megabytes of lines.
    for (auto& comb : state.combs)
    {
        comb.writeIndex = comb.clockIndex = 0;
        comb.filterState = 0.0f;
        comb.limiterGain = 1.0f;
        comb.clear.start();
    }

    for (auto& allPass : state.allPasses)
    {
        allPass.index = 0;
        allPass.clear.start();
    }
}

void ReverbEngine::reset() noexcept
{
    clearLines (states[liveLeft]);
    clearLines (states[liveRight]);
    liveLinesQuiet = true;
}

void ReverbEngine::silence() noexcept
{
    enabled = false;
    freeze = freezeAsked = false;
    frozenTailValid = false;
    freezeSmoother.setCurrentAndTargetValue (0.0f);

    reset();
    clearLines (states[frozenLeft]);
    clearLines (states[frozenRight]);
}

void ReverbEngine::configureCoefficients() noexcept
{
    const auto& preset = presetFor (type);
    const float diffuserGain = diffuseSharp ? 0.2f : preset.allPassGainDiffuse;
    const float size = roomSizeSmoother.getCurrentValue();
    const float feedback = juce::jlimit (0.0f, 0.995f, (size - 0.5f) * 0.12f + preset.baseFeedback);

    // Small Cathedral settings get darker, so a tiny stone room does not ring metallically.
    const float dampingFloor = 0.05f + preset.smallRoomDamping * (1.0f - juce::jlimit (0.0f, 1.0f, size / 0.3f));

    for (auto side : { liveLeft, liveRight })
    {
        auto& state = states[(size_t) side];

        for (int k = 0; k < maxCombs; ++k)
        {
            auto& comb = state.combs[(size_t) k];

            if (k < preset.numCombs)
            {
                comb.feedback = feedback;
                comb.damping = juce::jmax (damping, dampingFloor);
            }
            else
            {
                comb.feedback = 0.0f;
            }
        }

        for (int k = 0; k < maxAllPasses; ++k)
            state.allPasses[(size_t) k].gain = k < preset.numAllPasses ? diffuserGain : 0.0f;
    }

    modulationRate = preset.modulationRateHz;
    modulationDepth = preset.modulationDepthMs * 0.001f * (float) sampleRate;

    // Longer tails get less input and short ones more, so the spaces sound about equally loud.
    inputGain = juce::jlimit (0.1f, 1.0f, 3.0f * (1.0f - feedback));
    const float m = 3.0f * (1.0f - preset.baseFeedback);
    makeupGain = m < 0.1f ? 3.1622777f : 1.0f / std::sqrt (juce::jmin (1.0f, m));

    publishedFeedback.store (feedback, std::memory_order_relaxed);
    publishedInputGain.store (inputGain, std::memory_order_relaxed);
    publishedMakeupGain.store (makeupGain, std::memory_order_relaxed);
    publishedRoomSize.store (size, std::memory_order_relaxed);
}

void ReverbEngine::updateDelayLengths (float size) noexcept
{
    if (size == lastSize && (int) type == lastType && sampleRate == lastSampleRate)
        return;

    lastSize = size;
    lastType = (int) type;
    lastSampleRate = sampleRate;

    const auto& preset = presetFor (type);
    const float scale = size + 0.5f;
    const float samplesPerMs = 0.001f * (float) sampleRate;

    // The two sides differ slightly in length so that their echoes never line up.
    for (int k = 0; k < preset.numCombs; ++k)
    {
        const float delay = preset.combMs[k] * samplesPerMs * scale;
        states[liveLeft].combs[(size_t) k].delay = delay * 0.9925f;
        states[liveRight].combs[(size_t) k].delay = delay * 1.0075f;
    }

    for (int k = 0; k < preset.numAllPasses; ++k)
    {
        for (auto side : { liveLeft, liveRight })
        {
            auto& allPass = states[(size_t) side].allPasses[(size_t) k];
            const float limit = (float) allPassLength - 2.0f;
            allPass.delay = juce::jlimit (1.0f, juce::jmax (1.0f, limit), preset.allPassMs[k] * samplesPerMs * scale);
        }
    }
}

void ReverbEngine::runCombs (bool withFrozen, const float* const* inputs, float* const* liveOuts, float* const* frozenOuts,
                             int count) noexcept
{
    const auto& preset = presetFor (type);
    const float samplesPerMs = 0.001f * (float) sampleRate;
    CombLane lanes[4 * maxCombs];
    int linesOf[4] { 0, 0, 0, 0 };   // live left, live right, frozen left, frozen right
    int numLanes = 0;

    // Every line in one list, set by set and each set in order, so that each set's sum adds its
    // lines' reads in the order it always did; live and frozen lines share the registers.
    for (int set = 0; set < (withFrozen ? 4 : 2); ++set)
    {
        for (int k = 0; k < maxCombs; ++k)
        {
            auto& comb = states[(size_t) set].combs[(size_t) k];

            if (comb.feedback <= 0.0f)
                continue;

            const int side = set % 2;
            lanes[numLanes] = { &comb, side, set >= 2, preset.combMs[k] * samplesPerMs, side == 0 ? 0.9925f : 1.0075f,
                                scratch.combReads[numLanes / 4] + numLanes % 4 };
            ++numLanes;
            ++linesOf[set];
        }
    }

    const CombStretch stretch { scratch.sizes, { inputs[0], inputs[1] }, { scratch.lfo[0], scratch.lfo[1] },
                                scratch.freezeAmounts, count, longestCombLength };
    int done = 0;

   #if ORVO_EIGHT_LANES
    if (hasEightLanes)
        for (; done + 8 <= numLanes; done += 8)
            wide::runCombLanes<EightLanes> (lanes + done, stretch);
   #endif

   #if ORVO_FOUR_LANES
    for (; done + 4 <= numLanes; done += 4)
        base::runCombLanes<FourLanes> (lanes + done, stretch);
   #endif

    for (; done < numLanes; ++done)
        base::runCombLanes<OneLane> (lanes + done, stretch);

    float* const outs[4] { liveOuts[0], liveOuts[1], frozenOuts[0], frozenOuts[1] };

    for (int set = 0, lane = 0; set < (withFrozen ? 4 : 2); ++set)
    {
        float* out = outs[set];
        const int lines = linesOf[set];
        std::fill (out, out + count, 0.0f);

        if (lines == 0)
            continue;

        for (int k = 0; k < lines; ++k, ++lane)
        {
            const float* reads = scratch.combReads[lane / 4] + lane % 4;

            for (int i = 0; i < count; ++i)
                out[i] += reads[4 * i];
        }

        for (int i = 0; i < count; ++i)
            out[i] = out[i] * makeupGain / (float) lines;
    }
}

void ReverbEngine::runAllPasses (ChannelState& state, bool live, float* out, int count) noexcept
{
    for (int k = 0; k < maxAllPasses; ++k)
    {
        AllPassLine* line = &state.allPasses[(size_t) k];

        if (line->gain <= 0.0f)
            continue;

        // A frozen line keeps its delay.
        if (live)
            allPassDelays (k, count);

        base::runAllPassLanes<OneLane, 1> (&line, live ? 1 : 0, scratch.delays, out, count);
    }
}

void ReverbEngine::allPassDelays (int k, int count) noexcept
{
    // The live lines follow the size's glide.
    const float samplesPerMs = 0.001f * (float) sampleRate;
    const float base = presetFor (type).allPassMs[k] * samplesPerMs;
    const float limit = juce::jmax (1.0f, (float) allPassLength - 2.0f);

    for (int i = 0; i < count; ++i)
        scratch.delays[i] = juce::jlimit (1.0f, limit, base * (scratch.sizes[i] + 0.5f));
}

void ReverbEngine::runDiffusers (float* const* wet, float* const* frozenWet, int count) noexcept
{
   #if ORVO_FOUR_LANES
    // The four line sets side by side; without a frozen tail its lanes run on silence, which
    // changes nothing that sounds: the next freeze copies every frozen line anew.
    bool allDiffusing = true;

    for (const auto& state : states)
        for (const auto& allPass : state.allPasses)
            allDiffusing = allDiffusing && allPass.gain > 0.0f;

    if (allDiffusing)
    {
        auto& s = scratch;

        for (int i = 0; i < count; ++i)
        {
            s.lanes[4 * i] = wet[0][i];
            s.lanes[4 * i + 1] = wet[1][i];
            s.lanes[4 * i + 2] = frozenTailValid ? frozenWet[0][i] : 0.0f;
            s.lanes[4 * i + 3] = frozenTailValid ? frozenWet[1][i] : 0.0f;
        }

        for (int k = 0; k < maxAllPasses; ++k)
        {
            allPassDelays (k, count);
            AllPassLine* lines[4] { &states[liveLeft].allPasses[(size_t) k], &states[liveRight].allPasses[(size_t) k],
                                    &states[frozenLeft].allPasses[(size_t) k], &states[frozenRight].allPasses[(size_t) k] };

           #if ORVO_EIGHT_LANES
            // Two samples a step where every read lies more than two samples back, so that the
            // second sample's read comes before the first one's write. Without a frozen tail its
            // lanes only run on silence, whatever they read.
            float shortest = frozenTailValid ? juce::jmin (lines[2]->delay, lines[3]->delay) : 3.0f;

            for (int i = 0; i < count; ++i)
                shortest = juce::jmin (shortest, s.delays[i]);

            if (hasEightLanes && shortest > 2.0f)
            {
                const int paired = count - count % 2;
                wide::runAllPassLanes<EightLanes, 4> (lines, 2, s.delays, s.lanes, paired);

                if (paired < count)
                    base::runAllPassLanes<FourLanes, 4> (lines, 2, s.delays + paired, s.lanes + 4 * paired, count - paired);

                continue;
            }
           #endif

            base::runAllPassLanes<FourLanes, 4> (lines, 2, s.delays, s.lanes, count);
        }

        for (int i = 0; i < count; ++i)
        {
            wet[0][i] = s.lanes[4 * i];
            wet[1][i] = s.lanes[4 * i + 1];
            frozenWet[0][i] = s.lanes[4 * i + 2];
            frozenWet[1][i] = s.lanes[4 * i + 3];
        }

        return;
    }
   #endif

    runAllPasses (states[liveLeft], true, wet[0], count);
    runAllPasses (states[liveRight], true, wet[1], count);

    if (frozenTailValid)
    {
        runAllPasses (states[frozenLeft], false, frozenWet[0], count);
        runAllPasses (states[frozenRight], false, frozenWet[1], count);
    }
}

void ReverbEngine::zeroPendingReads (int count) noexcept
{
    // The line sets that run; most of the time none of them has a clear under way.
    const int sets = frozenTailValid ? 4 : 2;
    bool anyPending = false;

    for (int set = 0; set < sets; ++set)
    {
        for (const auto& comb : states[(size_t) set].combs)
            anyPending = anyPending || comb.clear.pending;

        for (const auto& allPass : states[(size_t) set].allPasses)
            anyPending = anyPending || allPass.clear.pending;
    }

    if (! anyPending)
        return;

    auto& s = scratch;
    const auto sizes = std::minmax_element (s.sizes, s.sizes + count);
    float lfoLow[2], lfoHigh[2];

    // The live lines read the LFO from the stretch's first value, the frozen ones up to one after
    // its last.
    for (int side = 0; side < 2; ++side)
    {
        const auto swing = std::minmax_element (s.lfo[side], s.lfo[side] + count + 1);
        lfoLow[side] = *swing.first;
        lfoHigh[side] = *swing.second;
    }

    const auto& preset = presetFor (type);
    const float samplesPerMs = 0.001f * (float) sampleRate;
    const float allPassLimit = juce::jmax (1.0f, (float) allPassLength - 2.0f);

    // The same delays as the stretch plays: a live line follows the size's glide, a frozen one
    // keeps its length.
    for (int set = 0; set < sets; ++set)
    {
        auto& state = states[(size_t) set];
        const int side = set % 2;
        const bool live = set < 2;

        for (int k = 0; k < maxCombs; ++k)
        {
            auto& comb = state.combs[(size_t) k];

            if (! comb.clear.pending || comb.feedback <= 0.0f)
                continue;

            const float base = preset.combMs[k] * samplesPerMs * (side == 0 ? 0.9925f : 1.0075f);
            const float shortest = (live ? base * (*sizes.first + 0.5f) : comb.delay) + lfoLow[side];
            const float longest = (live ? base * (*sizes.second + 0.5f) : comb.delay) + lfoHigh[side];
            const float limit = (float) comb.length - 2.0f;
            comb.clear.zeroReads (comb.buffer, comb.length, comb.writeIndex, count, juce::jlimit (1.0f, limit, shortest),
                                  juce::jlimit (1.0f, limit, longest));
        }

        for (int k = 0; k < maxAllPasses; ++k)
        {
            auto& allPass = state.allPasses[(size_t) k];

            if (! allPass.clear.pending || allPass.gain <= 0.0f)
                continue;

            const float base = preset.allPassMs[k] * samplesPerMs;
            const float shortest = live ? juce::jlimit (1.0f, allPassLimit, base * (*sizes.first + 0.5f)) : allPass.delay;
            const float longest = live ? juce::jlimit (1.0f, allPassLimit, base * (*sizes.second + 0.5f)) : allPass.delay;
            allPass.clear.zeroReads (allPass.buffer, allPass.length, allPass.index, count, shortest, longest);
        }
    }
}

void ReverbEngine::processStretch (juce::AudioBuffer<float>& buffer, int start, int count, float& peak) noexcept
{
    const int numChannels = buffer.getNumChannels();
    auto& s = scratch;

    for (int i = 0; i < count; ++i)
    {
        s.sizes[i] = roomSizeSmoother.getNextValue();
        s.freezeAmounts[i] = freezeSmoother.getNextValue();
    }

    // The live lines read the LFO before it steps for the sample, the frozen lines after.
    for (int side = 0; side < 2; ++side)
    {
        float* lfo = s.lfo[side];
        float phase = lfoPhase[side];
        const float increment = modulationRate / (float) sampleRate;

        for (int i = 0; i <= count; ++i)
        {
            lfo[i] = phase;

            if (i < count && modulationRate > 0.0f)
            {
                phase += increment;

                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
        }

        lfoPhase[side] = phase;

        if (modulationDepth > 0.0f)
        {
            fastEffectMath::sinOfCycleInPlace (lfo, count + 1);

            for (int i = 0; i <= count; ++i)
                lfo[i] = lfo[i] * modulationDepth;
        }
        else
            std::fill (lfo, lfo + count + 1, 0.0f);
    }

    zeroPendingReads (count);

    const float* inputs[2] { buffer.getReadPointer (0, start), buffer.getReadPointer (numChannels > 1 ? 1 : 0, start) };
    const float* scaledInputs[2] { s.input[0], s.input[1] };
    float* wet[2] { s.wet[0], s.wet[1] };
    bool anyInput = false;

    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < count; ++i)
            s.input[side][i] = inputs[side][i] * inputGain;

        anyInput = anyInput || ! fastEffectMath::isSilent (inputs[side], count);
    }

    // The frozen lines take no input and read the LFO one step later than the live ones.
    float* frozenWet[2] { s.frozenWet[0], s.frozenWet[1] };
    runCombs (frozenTailValid, scaledInputs, wet, frozenWet, count);

    if (anyInput)
        liveLinesQuiet = false;

    runDiffusers (wet, frozenWet, count);

    if (frozenTailValid)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < count; ++i)
                s.wet[side][i] += s.frozenWet[side][i];

    updateDelayLengths (s.sizes[count - 1]);

    for (int i = 0; i < count; ++i)
        peak = juce::jmax (peak, std::abs (s.wet[0][i]), std::abs (s.wet[1][i]));

    // The wet sum is soft-clipped; the right output goes to every channel after the first, which
    // are written before channel 1, the right input, changes.
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < count; ++i)
            s.wet[side][i] = 0.5f * s.wet[side][i];

        fastEffectMath::tanhInPlace (s.wet[side], count);

        for (int i = 0; i < count; ++i)
            s.wet[side][i] = 2.0f * s.wet[side][i];
    }

    const float dry = 1.0f - mix;

    for (int c = numChannels - 1; c >= 0; --c)
    {
        const float* in = inputs[c == 0 ? 0 : 1];
        const float* wet = s.wet[c == 0 ? 0 : 1];
        float* out = buffer.getWritePointer (c, start);

        for (int i = 0; i < count; ++i)
            out[i] = dry * in[i] + mix * wet[i];
    }
}

bool ReverbEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();

    if (! enabled || ! prepared || numChannels == 0)
        return false;

    attachLines();

    if (attached == nullptr)
    {
        memory.request();
        return false;
    }

    // A space that reads beyond the lines waits for longer ones, as a reverb switched on waits
    // for its first.
    if (! linesFit())
    {
        requestLongerLines();
        return false;
    }

    // A freeze that waited for its lines takes them before the block.
    if (freezeAsked != freeze)
        takeFreeze();

    configureCoefficients();
    float peak = 0.0f;

    for (int start = 0; start < buffer.getNumSamples(); start += stretch)
        processStretch (buffer, start, juce::jmin (stretch, buffer.getNumSamples() - start), peak);

    publishedPeak.store (peak, std::memory_order_relaxed);
    return true;
}

bool ReverbEngine::holdsFrozenTail() const noexcept
{
    return isActive() && frozenTailValid && (freeze || freezeSmoother.isSmoothing());
}

double ReverbEngine::tailSamples (float level, float floor) const noexcept
{
    if (! isActive())
        return 0.0;

    if (holdsFrozenTail())
        return std::numeric_limits<double>::infinity();

    // Every comb keeps at most its feedback per round trip (the damping and the limiter only take
    // away), and a round trip is shorter than the longest line any space needs (whatever the lines
    // now attached, so that the estimate does not move with them); the diffusers then ring on for
    // a while.
    float feedback = 0.0f;

    for (const auto& state : states)
        for (const auto& comb : state.combs)
            feedback = juce::jmax (feedback, comb.feedback);

    const float combLevel = level * inputGain / (1.0f - juce::jmin (feedback, 0.995f));
    return (double) longestCombLength * fastEffectMath::roundTripsUntilQuiet (level * inputGain, feedback, floor)
         + (double) allPassLength * fastEffectMath::roundTripsUntilQuiet (combLevel * makeupGain, 0.5f, floor);
}

float ReverbEngine::outputLevel (float level) const noexcept
{
    // The wet sum is soft-clipped to 2.
    return isActive() ? level + mix * 2.0f : level;
}

void ReverbEngine::skip (int numSamples) noexcept
{
    if (! isActive())
        return;

    roomSizeSmoother.skip (numSamples);
    freezeSmoother.skip (numSamples);
    updateDelayLengths (roomSizeSmoother.getCurrentValue());

    // The LFO steps sample by sample as in process, so that it wakes up where it would have been.
    if (modulationRate > 0.0f)
    {
        const float increment = modulationRate / (float) sampleRate;

        for (auto& phase : lfoPhase)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                phase += increment;

                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
        }
    }
}
