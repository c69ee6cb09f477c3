#include "sampler/ReverbEngine.h"

#include "sampler/AtomicSwap.h"

#include "sampler/FastEffectMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

#if defined (__GNUC__) && defined (__x86_64__)
 #include <immintrin.h>
#endif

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

// Reads a line `delay` samples behind `index` (delay within 1 .. length - 2), interpolating
// linearly between neighbours. The position is formed as a float exactly as it always was, so the
// values read do not change; only the wrapping is by comparison.
inline float readBehind (const float* buffer, int length, int index, float delay) noexcept
{
    float position = (float) index - delay;

    if (position < 0.0f)
        position += (float) length;

    if (position >= (float) length)
        position -= (float) length;

    int first = (int) position;
    if (first > length - 1)
        first = length - 1;

    const float fraction = position - (float) first;
    const int second = first + 1 < length ? first + 1 : 0;
    return buffer[first] + fraction * (buffer[second] - buffer[first]);
}

/** What every comb line of a stretch shares: the size's glide, both sides' scaled input and LFO
    (one value more than the stretch: the frozen lines read it a step later), and the freeze. */
struct CombStretch
{
    const float* sizes;
    const float* inputs[2];
    const float* lfos[2];
    const float* freezeAmounts;
    const float* zeros;
    int count;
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

// One comb line over a stretch: read behind the write position (a live line follows the size's
// glide sample by sample, a frozen one keeps its length), damp, scale by the feedback (gliding
// towards 0.995 as a frozen line's freeze amount rises), limit and write back with the input,
// which a frozen line does not get.
void runCombLane (const CombLane& lane, const CombStretch& stretch) noexcept
{
    auto& comb = *lane.comb;
    const bool live = ! lane.frozen;
    const float* input = live ? stretch.inputs[lane.side] : stretch.zeros;
    const float* lfo = stretch.lfos[lane.side] + (live ? 0 : 1);
    const float* freezeAmounts = live ? stretch.zeros : stretch.freezeAmounts;
    const int length = comb.length;
    const float longest = (float) length - 2.0f;
    float* buffer = comb.buffer;
    int writeIndex = comb.writeIndex;
    float filterState = comb.filterState;
    float limiterGain = comb.limiterGain;
    const float damping = comb.damping;
    const float feedbackBase = comb.feedback;
    const float towardsHold = 0.995f - comb.feedback;

    for (int i = 0; i < stretch.count; ++i)
    {
        const float length0 = live ? lane.delayBase * (stretch.sizes[i] + 0.5f) * lane.sideScale : comb.delay;
        const float delay = juce::jmax (1.0f, juce::jmin (length0 + lfo[i], longest));
        const float s = readBehind (buffer, length, writeIndex, delay);
        const float feedback = feedbackBase + towardsHold * freezeAmounts[i];

        filterState = (1.0f - damping) * s + damping * filterState;
        const float y = filterState * feedback;

        // Each line limits itself: fast to pull down a runaway, slow to let go again.
        const float magnitude = std::abs (y);
        const float target = magnitude > 1.0f ? 1.0f / magnitude : 1.0f;
        const float c = limiterGain > target ? 0.9f : 0.9995f;
        limiterGain = c * limiterGain + (1.0f - c) * target;

        buffer[writeIndex] = y * limiterGain + input[i];

        if (++writeIndex == length)
            writeIndex = 0;

        lane.reads[4 * i] = s;
    }

    comb.writeIndex = writeIndex;
    comb.filterState = filterState;
    comb.limiterGain = limiterGain;
}

#if defined (__SSE2__)
/** Lines of one length in the four lanes of a register: readBehind and the step of the write
    position for all four at once, with the same operations as the scalar readBehind. */
struct FourLaneRing
{
    explicit FourLaneRing (int length) noexcept
        : lengthAsFloat (_mm_set1_ps ((float) length)), lengthAsInt (_mm_set1_epi32 (length)),
          lastIndex (_mm_set1_epi32 (length - 1))
    {
    }

    __m128 readBehind (float* const* buffers, __m128i index, __m128 delay) const noexcept
    {
        __m128 position = _mm_sub_ps (_mm_cvtepi32_ps (index), delay);
        position = _mm_add_ps (position, _mm_and_ps (_mm_cmplt_ps (position, _mm_setzero_ps()), lengthAsFloat));
        position = _mm_sub_ps (position, _mm_and_ps (_mm_cmpge_ps (position, lengthAsFloat), lengthAsFloat));
        __m128i first = _mm_cvttps_epi32 (position);
        const __m128i beyond = _mm_cmpgt_epi32 (first, lastIndex);
        first = _mm_or_si128 (_mm_and_si128 (beyond, lastIndex), _mm_andnot_si128 (beyond, first));
        const __m128 fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (first));

        alignas (16) int firsts[4], seconds[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (firsts), first);
        _mm_store_si128 (reinterpret_cast<__m128i*> (seconds), next (first));
        const __m128 a = _mm_setr_ps (buffers[0][firsts[0]], buffers[1][firsts[1]], buffers[2][firsts[2]], buffers[3][firsts[3]]);
        const __m128 b = _mm_setr_ps (buffers[0][seconds[0]], buffers[1][seconds[1]], buffers[2][seconds[2]], buffers[3][seconds[3]]);
        return _mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a)));
    }

    /** The positions one on, wrapping at the length. */
    __m128i next (__m128i index) const noexcept
    {
        const __m128i stepped = _mm_add_epi32 (index, _mm_set1_epi32 (1));
        return _mm_andnot_si128 (_mm_cmpeq_epi32 (stepped, lengthAsInt), stepped);
    }

    /** Writes each lane's value at its position. */
    static void write (float* const* buffers, __m128i index, __m128 values) noexcept
    {
        alignas (16) int positions[4];
        alignas (16) float toWrite[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (positions), index);
        _mm_store_ps (toWrite, values);

        for (int lane = 0; lane < 4; ++lane)
            buffers[lane][positions[lane]] = toWrite[lane];
    }

    __m128 lengthAsFloat;
    __m128i lengthAsInt, lastIndex;
};

// Four comb lines side by side in the lanes of one register: the same operations in the same
// order as runCombLane, so the same values, but four lines' feedback loops in the time of one.
// The lines share a length; only the reads and writes go one lane at a time.
void runFourCombLanes (const CombLane* lanes, const CombStretch& stretch) noexcept
{
    const float* sizes = stretch.sizes;
    const float* const* lfos = stretch.lfos;
    const float* const* inputs = stretch.inputs;
    const int count = stretch.count;
    const __m128 rightLanes = _mm_castsi128_ps (_mm_setr_epi32 (-lanes[0].side, -lanes[1].side, -lanes[2].side, -lanes[3].side));
    const __m128 frozenLanes = _mm_castsi128_ps (_mm_setr_epi32 (-(int) lanes[0].frozen, -(int) lanes[1].frozen,
                                                                 -(int) lanes[2].frozen, -(int) lanes[3].frozen));
    ReverbEngine::CombLine* combs[4] { lanes[0].comb, lanes[1].comb, lanes[2].comb, lanes[3].comb };
    float* buffers[4] { combs[0]->buffer, combs[1]->buffer, combs[2]->buffer, combs[3]->buffer };
    auto lanesOf = [&combs] (auto member) { return _mm_setr_ps (combs[0]->*member, combs[1]->*member, combs[2]->*member, combs[3]->*member); };

    const int length = combs[0]->length;
    const FourLaneRing ring (length);
    const __m128 one = _mm_set1_ps (1.0f), longest = _mm_set1_ps ((float) length - 2.0f);
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 fast = _mm_set1_ps (0.9f), slow = _mm_set1_ps (0.9995f);
    const __m128 fastRest = _mm_set1_ps (1.0f - 0.9f), slowRest = _mm_set1_ps (1.0f - 0.9995f);

    const __m128 damping = lanesOf (&ReverbEngine::CombLine::damping);
    const __m128 undamped = _mm_sub_ps (one, damping);
    const __m128 feedbackBase = lanesOf (&ReverbEngine::CombLine::feedback);
    const __m128 towardsHold = _mm_sub_ps (_mm_set1_ps (0.995f), feedbackBase);
    const __m128 frozenLength = lanesOf (&ReverbEngine::CombLine::delay);
    const __m128 delayBase = _mm_setr_ps (lanes[0].delayBase, lanes[1].delayBase, lanes[2].delayBase, lanes[3].delayBase);
    const __m128 sideScale = _mm_setr_ps (lanes[0].sideScale, lanes[1].sideScale, lanes[2].sideScale, lanes[3].sideScale);

    __m128 filterState = lanesOf (&ReverbEngine::CombLine::filterState);
    __m128 limiterGain = lanesOf (&ReverbEngine::CombLine::limiterGain);
    __m128i writeIndex = _mm_setr_epi32 (combs[0]->writeIndex, combs[1]->writeIndex, combs[2]->writeIndex, combs[3]->writeIndex);

    auto select = [] (__m128 mask, __m128 ifSet, __m128 ifClear) { return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear)); };

    alignas (16) int writes[4];

    for (int i = 0; i < count; ++i)
    {
        const __m128 liveLength = _mm_mul_ps (_mm_mul_ps (delayBase, _mm_set1_ps (sizes[i] + 0.5f)), sideScale);
        const __m128 length0 = select (frozenLanes, frozenLength, liveLength);
        const __m128 lfo = select (frozenLanes, select (rightLanes, _mm_set1_ps (lfos[1][i + 1]), _mm_set1_ps (lfos[0][i + 1])),
                                   select (rightLanes, _mm_set1_ps (lfos[1][i]), _mm_set1_ps (lfos[0][i])));
        const __m128 delay = _mm_max_ps (one, _mm_min_ps (_mm_add_ps (length0, lfo), longest));

        const __m128 s = ring.readBehind (buffers, writeIndex, delay);

        const __m128 freezeAmount = _mm_and_ps (frozenLanes, _mm_set1_ps (stretch.freezeAmounts[i]));
        const __m128 feedback = _mm_add_ps (feedbackBase, _mm_mul_ps (towardsHold, freezeAmount));
        filterState = _mm_add_ps (_mm_mul_ps (undamped, s), _mm_mul_ps (damping, filterState));
        const __m128 y = _mm_mul_ps (filterState, feedback);

        const __m128 magnitude = _mm_and_ps (y, absMask);
        const __m128 target = select (_mm_cmpgt_ps (magnitude, one), _mm_div_ps (one, magnitude), one);
        const __m128 falling = _mm_cmpgt_ps (limiterGain, target);
        limiterGain = _mm_add_ps (_mm_mul_ps (select (falling, fast, slow), limiterGain),
                                  _mm_mul_ps (select (falling, fastRest, slowRest), target));

        const __m128 input = _mm_andnot_ps (frozenLanes, select (rightLanes, _mm_set1_ps (inputs[1][i]), _mm_set1_ps (inputs[0][i])));
        FourLaneRing::write (buffers, writeIndex, _mm_add_ps (_mm_mul_ps (y, limiterGain), input));
        _mm_store_ps (lanes[0].reads + 4 * i, s);
        writeIndex = ring.next (writeIndex);
    }

    alignas (16) float states[4];
    _mm_store_ps (states, filterState);
    for (int lane = 0; lane < 4; ++lane)
        combs[lane]->filterState = states[lane];

    _mm_store_ps (states, limiterGain);
    for (int lane = 0; lane < 4; ++lane)
        combs[lane]->limiterGain = states[lane];

    _mm_store_si128 (reinterpret_cast<__m128i*> (writes), writeIndex);
    for (int lane = 0; lane < 4; ++lane)
        combs[lane]->writeIndex = writes[lane];
}
#endif

#if defined (__SSE2__)
// The k-th diffuser of all four line sets at once, one set per lane: the same operations in the
// same order as the scalar loop of ReverbEngine::runAllPasses. `signal` holds the four sets'
// samples interleaved, four per sample; the live lanes (0 and 1) follow `liveDelays`.
void runFourAllPassLanes (ReverbEngine::AllPassLine* const* lines, const float* liveDelays, float* signal, int count) noexcept
{
    float* buffers[4] { lines[0]->buffer, lines[1]->buffer, lines[2]->buffer, lines[3]->buffer };
    const FourLaneRing ring (lines[0]->length);
    const __m128 gain = _mm_setr_ps (lines[0]->gain, lines[1]->gain, lines[2]->gain, lines[3]->gain);
    const __m128 liveMask = _mm_castsi128_ps (_mm_setr_epi32 (-1, -1, 0, 0));
    const __m128 frozenDelays = _mm_setr_ps (0.0f, 0.0f, lines[2]->delay, lines[3]->delay);
    __m128i index = _mm_setr_epi32 (lines[0]->index, lines[1]->index, lines[2]->index, lines[3]->index);

    for (int i = 0; i < count; ++i)
    {
        const __m128 delay = _mm_or_ps (_mm_and_ps (liveMask, _mm_set1_ps (liveDelays[i])), frozenDelays);
        const __m128 d = ring.readBehind (buffers, index, delay);
        const __m128 in = _mm_load_ps (signal + 4 * i);
        FourLaneRing::write (buffers, index, _mm_add_ps (in, _mm_mul_ps (gain, d)));
        _mm_store_ps (signal + 4 * i, _mm_sub_ps (d, in));
        index = ring.next (index);
    }

    alignas (16) int positions[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (positions), index);

    for (int lane = 0; lane < 4; ++lane)
        lines[lane]->index = positions[lane];
}
#endif

#if defined (__GNUC__) && defined (__x86_64__)
 #define ORVO_REVERB_EIGHT_LANES 1

__attribute__ ((target ("avx2"), always_inline)) inline __m256 selectLanes (__m256 mask, __m256 ifSet, __m256 ifClear) noexcept
{
    return _mm256_or_ps (_mm256_and_ps (mask, ifSet), _mm256_andnot_ps (mask, ifClear));
}

/** FourLaneRing for eight lanes in a 256-bit register. */
struct EightLaneRing
{
    __attribute__ ((target ("avx2"))) explicit EightLaneRing (int length) noexcept
        : lengthAsFloat (_mm256_set1_ps ((float) length)), lengthAsInt (_mm256_set1_epi32 (length)),
          lastIndex (_mm256_set1_epi32 (length - 1))
    {
    }

    __attribute__ ((target ("avx2"), always_inline)) inline __m256 readBehind (float* const* buffers, __m256i index, __m256 delay) const noexcept
    {
        __m256 position = _mm256_sub_ps (_mm256_cvtepi32_ps (index), delay);
        position = _mm256_add_ps (position, _mm256_and_ps (_mm256_cmp_ps (position, _mm256_setzero_ps(), _CMP_LT_OQ), lengthAsFloat));
        position = _mm256_sub_ps (position, _mm256_and_ps (_mm256_cmp_ps (position, lengthAsFloat, _CMP_GE_OQ), lengthAsFloat));
        const __m256i first = _mm256_min_epi32 (_mm256_cvttps_epi32 (position), lastIndex);
        const __m256 fraction = _mm256_sub_ps (position, _mm256_cvtepi32_ps (first));

        alignas (32) int firsts[8], seconds[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (firsts), first);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (seconds), next (first));
        const __m256 a = _mm256_setr_ps (buffers[0][firsts[0]], buffers[1][firsts[1]], buffers[2][firsts[2]], buffers[3][firsts[3]],
                                         buffers[4][firsts[4]], buffers[5][firsts[5]], buffers[6][firsts[6]], buffers[7][firsts[7]]);
        const __m256 b = _mm256_setr_ps (buffers[0][seconds[0]], buffers[1][seconds[1]], buffers[2][seconds[2]], buffers[3][seconds[3]],
                                         buffers[4][seconds[4]], buffers[5][seconds[5]], buffers[6][seconds[6]], buffers[7][seconds[7]]);
        return _mm256_add_ps (a, _mm256_mul_ps (fraction, _mm256_sub_ps (b, a)));
    }

    __attribute__ ((target ("avx2"), always_inline)) inline __m256i next (__m256i index) const noexcept
    {
        const __m256i stepped = _mm256_add_epi32 (index, _mm256_set1_epi32 (1));
        return _mm256_andnot_si256 (_mm256_cmpeq_epi32 (stepped, lengthAsInt), stepped);
    }

    __attribute__ ((target ("avx2"), always_inline)) static inline void write (float* const* buffers, __m256i index, __m256 values) noexcept
    {
        alignas (32) int positions[8];
        alignas (32) float toWrite[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (positions), index);
        _mm256_store_ps (toWrite, values);

        for (int lane = 0; lane < 8; ++lane)
            buffers[lane][positions[lane]] = toWrite[lane];
    }

    __m256 lengthAsFloat;
    __m256i lengthAsInt, lastIndex;
};

// Eight comb lines at once where the processor has 256-bit registers: runFourCombLanes widened,
// with the same operations in the same order (and no fused multiply-add, which would round
// differently), so the values do not depend on which one ran.
__attribute__ ((target ("avx2")))
void runEightCombLanes (const CombLane* lanes, const CombStretch& stretch) noexcept
{
    const float* sizes = stretch.sizes;
    const float* const* lfos = stretch.lfos;
    const float* const* inputs = stretch.inputs;
    const int count = stretch.count;
    int frozenFlags[8];
    ReverbEngine::CombLine* combs[8];
    float* buffers[8];
    float damping[8], feedback[8], frozen[8], filter[8], limiter[8], bases[8], scales[8];
    int writeIndices[8], right[8];

    for (int lane = 0; lane < 8; ++lane)
    {
        combs[lane] = lanes[lane].comb;
        buffers[lane] = combs[lane]->buffer;
        damping[lane] = combs[lane]->damping;
        feedback[lane] = combs[lane]->feedback;
        frozen[lane] = combs[lane]->delay;
        filter[lane] = combs[lane]->filterState;
        limiter[lane] = combs[lane]->limiterGain;
        bases[lane] = lanes[lane].delayBase;
        scales[lane] = lanes[lane].sideScale;
        writeIndices[lane] = combs[lane]->writeIndex;
        right[lane] = -lanes[lane].side;
        frozenFlags[lane] = -(int) lanes[lane].frozen;
    }

    const int length = combs[0]->length;
    const EightLaneRing ring (length);
    const __m256 one = _mm256_set1_ps (1.0f), longest = _mm256_set1_ps ((float) length - 2.0f);
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 fast = _mm256_set1_ps (0.9f), slow = _mm256_set1_ps (0.9995f);
    const __m256 fastRest = _mm256_set1_ps (1.0f - 0.9f), slowRest = _mm256_set1_ps (1.0f - 0.9995f);
    const __m256 rightLanes = _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (right)));
    const __m256 frozenLanes = _mm256_castsi256_ps (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (frozenFlags)));

    const __m256 dampingLanes = _mm256_loadu_ps (damping);
    const __m256 undamped = _mm256_sub_ps (one, dampingLanes);
    const __m256 feedbackBase = _mm256_loadu_ps (feedback);
    const __m256 towardsHold = _mm256_sub_ps (_mm256_set1_ps (0.995f), feedbackBase);
    const __m256 frozenLength = _mm256_loadu_ps (frozen);
    const __m256 delayBase = _mm256_loadu_ps (bases);
    const __m256 sideScale = _mm256_loadu_ps (scales);

    __m256 filterState = _mm256_loadu_ps (filter);
    __m256 limiterGain = _mm256_loadu_ps (limiter);
    __m256i writeIndex = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (writeIndices));

    for (int i = 0; i < count; ++i)
    {
        const __m256 liveLength = _mm256_mul_ps (_mm256_mul_ps (delayBase, _mm256_set1_ps (sizes[i] + 0.5f)), sideScale);
        const __m256 length0 = selectLanes (frozenLanes, frozenLength, liveLength);
        const __m256 lfo = selectLanes (frozenLanes, selectLanes (rightLanes, _mm256_set1_ps (lfos[1][i + 1]), _mm256_set1_ps (lfos[0][i + 1])),
                                        selectLanes (rightLanes, _mm256_set1_ps (lfos[1][i]), _mm256_set1_ps (lfos[0][i])));
        const __m256 delay = _mm256_max_ps (one, _mm256_min_ps (_mm256_add_ps (length0, lfo), longest));

        const __m256 s = ring.readBehind (buffers, writeIndex, delay);

        const __m256 freezeAmount = _mm256_and_ps (frozenLanes, _mm256_set1_ps (stretch.freezeAmounts[i]));
        const __m256 fb = _mm256_add_ps (feedbackBase, _mm256_mul_ps (towardsHold, freezeAmount));
        filterState = _mm256_add_ps (_mm256_mul_ps (undamped, s), _mm256_mul_ps (dampingLanes, filterState));
        const __m256 y = _mm256_mul_ps (filterState, fb);

        const __m256 magnitude = _mm256_and_ps (y, absMask);
        const __m256 target = selectLanes (_mm256_cmp_ps (magnitude, one, _CMP_GT_OQ), _mm256_div_ps (one, magnitude), one);
        const __m256 falling = _mm256_cmp_ps (limiterGain, target, _CMP_GT_OQ);
        limiterGain = _mm256_add_ps (_mm256_mul_ps (selectLanes (falling, fast, slow), limiterGain),
                                     _mm256_mul_ps (selectLanes (falling, fastRest, slowRest), target));

        const __m256 input = _mm256_andnot_ps (frozenLanes, selectLanes (rightLanes, _mm256_set1_ps (inputs[1][i]), _mm256_set1_ps (inputs[0][i])));
        EightLaneRing::write (buffers, writeIndex, _mm256_add_ps (_mm256_mul_ps (y, limiterGain), input));
        _mm_store_ps (lanes[0].reads + 4 * i, _mm256_castps256_ps128 (s));
        _mm_store_ps (lanes[4].reads + 4 * i, _mm256_extractf128_ps (s, 1));
        writeIndex = ring.next (writeIndex);
    }

    _mm256_storeu_ps (filter, filterState);
    _mm256_storeu_ps (limiter, limiterGain);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (writeIndices), writeIndex);

    for (int lane = 0; lane < 8; ++lane)
    {
        combs[lane]->filterState = filter[lane];
        combs[lane]->limiterGain = limiter[lane];
        combs[lane]->writeIndex = writeIndices[lane];
    }
}

// The k-th diffuser of the four line sets for two samples at once (lanes 0..3 the sets at one
// sample, 4..7 at the next): the second sample's read lies more than two samples back, before
// the first sample's write, so the two do not meet. Same operations in the same order as
// runFourAllPassLanes.
__attribute__ ((target ("avx2")))
void runEightAllPassLanes (ReverbEngine::AllPassLine* const* lines, const float* liveDelays, float* signal, int count) noexcept
{
    float* buffers[8] { lines[0]->buffer, lines[1]->buffer, lines[2]->buffer, lines[3]->buffer,
                        lines[0]->buffer, lines[1]->buffer, lines[2]->buffer, lines[3]->buffer };
    const int length = lines[0]->length;
    const EightLaneRing ring (length);
    const __m256i lengthAsInt = _mm256_set1_epi32 (length), lastIndex = _mm256_set1_epi32 (length - 1);
    const __m256 gain = _mm256_setr_ps (lines[0]->gain, lines[1]->gain, lines[2]->gain, lines[3]->gain,
                                        lines[0]->gain, lines[1]->gain, lines[2]->gain, lines[3]->gain);
    const __m256 firstLive = _mm256_castsi256_ps (_mm256_setr_epi32 (-1, -1, 0, 0, 0, 0, 0, 0));
    const __m256 secondLive = _mm256_castsi256_ps (_mm256_setr_epi32 (0, 0, 0, 0, -1, -1, 0, 0));
    const __m256 frozenDelays = _mm256_setr_ps (0.0f, 0.0f, lines[2]->delay, lines[3]->delay, 0.0f, 0.0f, lines[2]->delay, lines[3]->delay);

    // Lanes 4..7 stand one sample on, and every lane moves two samples a step.
    __m256i index = ring.next (_mm256_setr_epi32 (lines[0]->index - 1, lines[1]->index - 1, lines[2]->index - 1, lines[3]->index - 1,
                                                  lines[0]->index, lines[1]->index, lines[2]->index, lines[3]->index));
    int i = 0;

    for (; i + 2 <= count; i += 2)
    {
        const __m256 delay = _mm256_or_ps (_mm256_or_ps (_mm256_and_ps (firstLive, _mm256_set1_ps (liveDelays[i])),
                                                         _mm256_and_ps (secondLive, _mm256_set1_ps (liveDelays[i + 1]))),
                                           frozenDelays);
        const __m256 d = ring.readBehind (buffers, index, delay);
        const __m256 in = _mm256_loadu_ps (signal + 4 * i);
        EightLaneRing::write (buffers, index, _mm256_add_ps (in, _mm256_mul_ps (gain, d)));
        _mm256_storeu_ps (signal + 4 * i, _mm256_sub_ps (d, in));

        index = _mm256_add_epi32 (index, _mm256_set1_epi32 (2));
        index = _mm256_sub_epi32 (index, _mm256_and_si256 (_mm256_cmpgt_epi32 (index, lastIndex), lengthAsInt));
    }

    alignas (32) int positions[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (positions), index);

    for (int lane = 0; lane < 4; ++lane)
        lines[lane]->index = positions[lane];

    // An odd sample left over goes the four-lane way.
    if (i < count)
        runFourAllPassLanes (lines, liveDelays + i, signal + 4 * i, count - i);
}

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

    combLength = juce::jmax (4, juce::roundToInt (0.25 * sampleRate));
    allPassLength = juce::jmax (4, juce::roundToInt (0.035 * sampleRate));

    memory.resize (memorySize());
    frozenMemory.resize (frozenMemorySize());

    if (enabled || memory.isRequested())
        provideLines();

    if (frozenMemory.isRequested())
        frozenMemory.allocate (frozenMemorySize());

    attached = attachedFrozen = nullptr;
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

size_t ReverbEngine::memorySize() const noexcept
{
    // The live comb lines and every all-pass line, the frozen ones' too: the diffusers run all
    // four sets side by side.
    return frozenMemorySize() + states.size() * (size_t) (maxAllPasses * allPassLength);
}

size_t ReverbEngine::frozenMemorySize() const noexcept
{
    return 2 * (size_t) (maxCombs * combLength);
}

void ReverbEngine::allocateLines (bool evenIfNotRequested)
{
    if (! prepared)
        return;

    if (evenIfNotRequested || memory.isRequested())
        provideLines();

    if (frozenMemory.isRequested())
        frozenMemory.allocate (frozenMemorySize());
}

void ReverbEngine::provideLines()
{
    // A reverb without lines runs nothing, so the audio thread cannot be using the scratch yet:
    // it is touched here, before the lines are published, and the audio thread never meets its
    // fresh pages, not even those that only a frozen tail uses, at the first freeze.
    if (memory.get() == nullptr)
        scratch = {};

    memory.allocate (memorySize());
}

void ReverbEngine::attachLines() noexcept
{
    float* base = memory.get();
    float* frozenBase = frozenMemory.get();

    if (base == attached && frozenBase == attachedFrozen)
        return;

    // Only the frozen comb lines' block is new: it comes before the first freeze, which waits for
    // it, so those lines have never played.
    const bool frozenCombsOnly = base == attached;

    // A fresh block is zeroed: the lines start empty at their first sample.
    if (! frozenCombsOnly)
        liveLinesQuiet = true;

    attached = base;
    attachedFrozen = frozenBase;

    for (size_t set = 0; set < states.size(); ++set)
    {
        auto& state = states[set];
        const bool frozenSet = set == frozenLeft || set == frozenRight;

        if (frozenCombsOnly && ! frozenSet)
            continue;

        for (auto& comb : state.combs)
        {
            float*& from = frozenSet ? frozenBase : base;
            comb.buffer = from;
            comb.length = combLength;
            comb.writeIndex = 0;
            comb.filterState = 0.0f;
            comb.limiterGain = 1.0f;
            comb.clear = {};

            if (from != nullptr)
                from += combLength;
        }

        if (frozenCombsOnly)
            continue;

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

void ReverbEngine::swapWith (ReverbEngine& other) noexcept
{
    swapAtomicValues (publishedFeedback, other.publishedFeedback);
    swapAtomicValues (publishedInputGain, other.publishedInputGain);
    swapAtomicValues (publishedMakeupGain, other.publishedMakeupGain);
    swapAtomicValues (publishedRoomSize, other.publishedRoomSize);
    swapAtomicValues (publishedPeak, other.publishedPeak);

    std::swap (lastSize, other.lastSize);
    std::swap (lastType, other.lastType);
    std::swap (lastSampleRate, other.lastSampleRate);
    std::swap (type, other.type);
    std::swap (sampleRate, other.sampleRate);
    std::swap (damping, other.damping);
    std::swap (mix, other.mix);
    std::swap (enabled, other.enabled);
    std::swap (prepared, other.prepared);
    std::swap (diffuseSharp, other.diffuseSharp);
    std::swap (roomSizeSmoother, other.roomSizeSmoother);
    std::swap (freezeSmoother, other.freezeSmoother);

    // The lines' memory changes hands, and the lines keep pointing into it.
    std::swap (states, other.states);
    memory.swapWith (other.memory);
    frozenMemory.swapWith (other.frozenMemory);
    std::swap (attached, other.attached);
    std::swap (attachedFrozen, other.attachedFrozen);
    std::swap (combLength, other.combLength);
    std::swap (allPassLength, other.allPassLength);
    std::swap (liveLinesQuiet, other.liveLinesQuiet);

    std::swap (freeze, other.freeze);
    std::swap (freezeAsked, other.freezeAsked);
    std::swap (frozenTailValid, other.frozenTailValid);
    std::swap (inputGain, other.inputGain);
    std::swap (makeupGain, other.makeupGain);
    std::swap (lfoPhase, other.lfoPhase);
    std::swap (modulationRate, other.modulationRate);
    std::swap (modulationDepth, other.modulationDepth);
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
        reset();
    }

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
        // The first freeze waits for the frozen comb lines (see allocateLines); the live lines
        // play on meanwhile.
        if (attached != nullptr && attachedFrozen == nullptr)
        {
            frozenMemory.request();
            return;
        }

        // Lines that never sounded, or whose tail died away, would freeze silence and keep the
        // chain busy for nothing.
        moveLines (states[liveLeft], states[frozenLeft]);
        moveLines (states[liveRight], states[frozenRight]);
        frozenTailValid = attached != nullptr && ! liveLinesQuiet;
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
        comb.writeIndex = 0;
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
                                scratch.freezeAmounts, scratch.zeros, count };
    int done = 0;

   #if ORVO_REVERB_EIGHT_LANES
    if (hasEightLanes)
        for (; done + 8 <= numLanes; done += 8)
            runEightCombLanes (lanes + done, stretch);
   #endif

   #if defined (__SSE2__)
    for (; done + 4 <= numLanes; done += 4)
        runFourCombLanes (lanes + done, stretch);
   #endif

    for (; done < numLanes; ++done)
        runCombLane (lanes[done], stretch);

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
    const auto& preset = presetFor (type);
    const float samplesPerMs = 0.001f * (float) sampleRate;
    float* delays = scratch.delays;

    for (int k = 0; k < maxAllPasses; ++k)
    {
        auto& allPass = state.allPasses[(size_t) k];

        if (allPass.gain <= 0.0f)
            continue;

        if (live)
        {
            const float base = preset.allPassMs[k] * samplesPerMs;
            const float limit = juce::jmax (1.0f, (float) allPassLength - 2.0f);

            for (int i = 0; i < count; ++i)
                delays[i] = juce::jlimit (1.0f, limit, base * (scratch.sizes[i] + 0.5f));
        }
        else
        {
            std::fill (delays, delays + count, allPass.delay);
        }

        const int length = allPass.length;
        float* buffer = allPass.buffer;
        int index = allPass.index;
        const float gain = allPass.gain;

        for (int i = 0; i < count; ++i)
        {
            const float d = readBehind (buffer, length, index, delays[i]);
            buffer[index] = out[i] + gain * d;

            if (++index == length)
                index = 0;

            out[i] = d - out[i];
        }

        allPass.index = index;
    }
}

void ReverbEngine::runDiffusers (float* const* wet, float* const* frozenWet, int count) noexcept
{
   #if defined (__SSE2__)
    // The four line sets side by side; without a frozen tail its lanes run on silence, which
    // changes nothing that sounds: the next freeze copies every frozen line anew.
    bool allDiffusing = true;

    for (const auto& state : states)
        for (const auto& allPass : state.allPasses)
            allDiffusing = allDiffusing && allPass.gain > 0.0f;

    if (allDiffusing)
    {
        auto& s = scratch;
        const auto& preset = presetFor (type);
        const float samplesPerMs = 0.001f * (float) sampleRate;
        const float limit = juce::jmax (1.0f, (float) allPassLength - 2.0f);

        for (int i = 0; i < count; ++i)
        {
            s.lanes[4 * i] = wet[0][i];
            s.lanes[4 * i + 1] = wet[1][i];
            s.lanes[4 * i + 2] = frozenTailValid ? frozenWet[0][i] : 0.0f;
            s.lanes[4 * i + 3] = frozenTailValid ? frozenWet[1][i] : 0.0f;
        }

        for (int k = 0; k < maxAllPasses; ++k)
        {
            const float base = preset.allPassMs[k] * samplesPerMs;

            for (int i = 0; i < count; ++i)
                s.delays[i] = juce::jlimit (1.0f, limit, base * (s.sizes[i] + 0.5f));

            AllPassLine* lines[4] { &states[liveLeft].allPasses[(size_t) k], &states[liveRight].allPasses[(size_t) k],
                                    &states[frozenLeft].allPasses[(size_t) k], &states[frozenRight].allPasses[(size_t) k] };

           #if ORVO_REVERB_EIGHT_LANES
            // Without a frozen tail its lanes only run on silence, whatever they read.
            float shortest = frozenTailValid ? juce::jmin (lines[2]->delay, lines[3]->delay) : 3.0f;

            for (int i = 0; i < count; ++i)
                shortest = juce::jmin (shortest, s.delays[i]);

            if (hasEightLanes && shortest > 2.0f)
            {
                runEightAllPassLanes (lines, s.delays, s.lanes, count);
                continue;
            }
           #endif

            runFourAllPassLanes (lines, s.delays, s.lanes, count);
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
    // away), and a round trip is shorter than the line; the diffusers then ring on for a while.
    float feedback = 0.0f;

    for (const auto& state : states)
        for (const auto& comb : state.combs)
            feedback = juce::jmax (feedback, comb.feedback);

    const float combLevel = level * inputGain / (1.0f - juce::jmin (feedback, 0.995f));
    return (double) combLength * fastEffectMath::roundTripsUntilQuiet (level * inputGain, feedback, floor)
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
