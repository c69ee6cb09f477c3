// The reverb's comb and all-pass kernels, written once against a lane type (EffectLanes.h).
//
// No include guard, on purpose: ReverbEngine.cpp includes this file twice, each time into a
// namespace of its own, once as the build compiles it and once inside a region compiled for AVX2,
// because a function's instruction set is fixed where it is defined, not where a template is
// instantiated. It expects ReverbEngine, CombLane and CombStretch to be declared before it.

/** Lines of one length, one per lane: reads behind the write position and steps of it. */
template <typename Lane>
struct LaneRing
{
    using Float = typename Lane::Float;
    using Int = typename Lane::Int;

    explicit LaneRing (int length) noexcept
        : lengthAsFloat (Lane::broadcast ((float) length)), lengthAsInt (Lane::broadcastInt (length)),
          lastIndex (Lane::broadcastInt (length - 1))
    {
    }

    /** Each lane's line read `delay` samples behind `index` (delay within 1 .. length - 2),
        interpolating linearly between neighbours; the position is formed as a float and wrapped
        by comparison. */
    Float readBehind (float* const* buffers, Int index, Float delay) const noexcept
    {
        Int first;
        Float fraction;
        locate (index, delay, first, fraction);
        return interpolate (buffers, first, fraction);
    }

    /** Where a read `delay` samples behind `index` falls: the sample before it and the fraction
        towards the next. */
    void locate (Int index, Float delay, Int& first, Float& fraction) const noexcept
    {
        Float position = Lane::sub (Lane::toFloat (index), delay);
        position = Lane::addWhere (Lane::less (position, Lane::broadcast (0.0f)), position, lengthAsFloat);
        position = Lane::subWhere (Lane::notLess (position, lengthAsFloat), position, lengthAsFloat);
        first = Lane::minInt (Lane::truncate (position), lastIndex);
        fraction = Lane::sub (position, Lane::toFloat (first));
    }

    /** The samples at `first` blended with the ones after them by `fraction`. */
    Float interpolate (float* const* buffers, Int first, Float fraction) const noexcept
    {
        const Float a = Lane::gather (buffers, first);
        const Float b = Lane::gather (buffers, step (first, 1));
        return Lane::add (a, Lane::mul (fraction, Lane::sub (b, a)));
    }

    /** How many samples `position` lies behind `index` (0 .. length - 1). */
    Int distance (Int position, Int index) const noexcept
    {
        return Lane::subIntAbove (Lane::subInt (Lane::addInt (index, lengthAsInt), position), lastIndex, lengthAsInt);
    }

    /** The position `back` samples behind `index` (back within 0 .. length). */
    Int behind (Int index, Int back) const noexcept
    {
        return Lane::subIntAbove (Lane::subInt (Lane::addInt (index, lengthAsInt), back), lastIndex, lengthAsInt);
    }

    /** The positions `by` on (at most the length), wrapping at the length. */
    Int step (Int index, int by) const noexcept
    {
        return Lane::subIntAbove (Lane::addInt (index, Lane::broadcastInt (by)), lastIndex, lengthAsInt);
    }

    Float lengthAsFloat;
    Int lengthAsInt, lastIndex;
};

// Comb lines of one length side by side, one per lane, over a stretch: read behind the write
// position (a live line follows the size's glide sample by sample, a frozen one keeps its length
// and reads the LFO a step later), damp, scale by the feedback (gliding towards 0.995 as a frozen
// line's freeze amount rises), limit and write back with the input, which a frozen line does not
// get. What each line read goes to its lane's `reads`, every fourth value.
template <typename Lane>
void runCombLanes (const CombLane* lanes, const CombStretch& stretch) noexcept
{
    using Float = typename Lane::Float;
    constexpr int width = Lane::width;

    ReverbEngine::CombLine* combs[width];
    float* buffers[width];
    float* reads[(width + 3) / 4];

    for (int lane = 0; lane < width; ++lane)
    {
        combs[lane] = lanes[lane].comb;
        buffers[lane] = combs[lane]->buffer;
    }

    for (int group = 0; group < (width + 3) / 4; ++group)
        reads[group] = lanes[4 * group].reads;

    auto ofCombs = [&combs] (float ReverbEngine::CombLine::*member) { return Lane::fromLanes ([&] (int l) { return combs[l]->*member; }); };
    auto ofLanes = [lanes] (float CombLane::*member) { return Lane::fromLanes ([&] (int l) { return lanes[l].*member; }); };

    const float* sizes = stretch.sizes;
    const float* const* lfos = stretch.lfos;
    const float* const* inputs = stretch.inputs;
    // The lines may be shorter than the longest a space needs, but their reads are worked out on
    // a clock of that length, as if the lines were that long, and found as far behind the line's
    // own write position: so every read rounds exactly alike whatever the lines' length.
    const int length = combs[0]->length;
    const LaneRing<Lane> ring (length), clock (stretch.clockLength);

    const auto rightLanes = Lane::maskFromLanes ([lanes] (int l) { return lanes[l].side != 0; });
    const auto frozenLanes = Lane::maskFromLanes ([lanes] (int l) { return lanes[l].frozen; });
    const Float one = Lane::broadcast (1.0f), longest = Lane::broadcast ((float) length - 2.0f);
    const Float fast = Lane::broadcast (0.9f), slow = Lane::broadcast (0.9995f);
    const Float fastRest = Lane::broadcast (1.0f - 0.9f), slowRest = Lane::broadcast (1.0f - 0.9995f);

    const Float damping = ofCombs (&ReverbEngine::CombLine::damping);
    const Float undamped = Lane::sub (one, damping);
    const Float feedbackBase = ofCombs (&ReverbEngine::CombLine::feedback);
    const Float towardsHold = Lane::sub (Lane::broadcast (0.995f), feedbackBase);
    const Float frozenLength = ofCombs (&ReverbEngine::CombLine::delay);
    const Float delayBase = ofLanes (&CombLane::delayBase);
    const Float sideScale = ofLanes (&CombLane::sideScale);

    Float filterState = ofCombs (&ReverbEngine::CombLine::filterState);
    Float limiterGain = ofCombs (&ReverbEngine::CombLine::limiterGain);
    auto writeIndex = Lane::intFromLanes ([&combs] (int l) { return combs[l]->writeIndex; });
    auto clockIndex = Lane::intFromLanes ([&combs] (int l) { return combs[l]->clockIndex; });

    for (int i = 0; i < stretch.count; ++i)
    {
        const Float liveLength = Lane::mul (Lane::mul (delayBase, Lane::broadcast (sizes[i] + 0.5f)), sideScale);
        const Float length0 = Lane::select (frozenLanes, frozenLength, liveLength);
        const Float lfo = Lane::select (frozenLanes,
                                        Lane::select (rightLanes, Lane::broadcast (lfos[1][i + 1]), Lane::broadcast (lfos[0][i + 1])),
                                        Lane::select (rightLanes, Lane::broadcast (lfos[1][i]), Lane::broadcast (lfos[0][i])));
        const Float delay = Lane::max (one, Lane::min (Lane::add (length0, lfo), longest));

        typename Lane::Int first;
        Float fraction;
        clock.locate (clockIndex, delay, first, fraction);
        const Float s = ring.interpolate (buffers, ring.behind (writeIndex, clock.distance (first, clockIndex)), fraction);

        const Float freezeAmount = Lane::keepWhere (frozenLanes, Lane::broadcast (stretch.freezeAmounts[i]));
        const Float feedback = Lane::add (feedbackBase, Lane::mul (towardsHold, freezeAmount));
        filterState = Lane::add (Lane::mul (undamped, s), Lane::mul (damping, filterState));
        const Float y = Lane::mul (filterState, feedback);

        // Each line limits itself: fast to pull down a runaway, slow to let go again.
        const Float magnitude = Lane::abs (y);
        const Float target = Lane::select (Lane::greater (magnitude, one), Lane::div (one, magnitude), one);
        const auto falling = Lane::greater (limiterGain, target);
        limiterGain = Lane::add (Lane::mul (Lane::select (falling, fast, slow), limiterGain),
                                 Lane::mul (Lane::select (falling, fastRest, slowRest), target));

        const Float input = Lane::zeroWhere (frozenLanes, Lane::select (rightLanes, Lane::broadcast (inputs[1][i]),
                                                                         Lane::broadcast (inputs[0][i])));
        Lane::scatter (buffers, writeIndex, Lane::add (Lane::mul (y, limiterGain), input));
        Lane::storeByFour (reads, 4 * i, s);
        writeIndex = ring.step (writeIndex, 1);
        clockIndex = clock.step (clockIndex, 1);
    }

    float filters[width], limiters[width];
    int writes[width], clocks[width];
    Lane::toLanes (filterState, filters);
    Lane::toLanes (limiterGain, limiters);
    Lane::intToLanes (writeIndex, writes);
    Lane::intToLanes (clockIndex, clocks);

    for (int lane = 0; lane < width; ++lane)
    {
        combs[lane]->filterState = filters[lane];
        combs[lane]->limiterGain = limiters[lane];
        combs[lane]->writeIndex = writes[lane];
        combs[lane]->clockIndex = clocks[lane];
    }
}

// The k-th diffuser of `sets` line sets side by side, Lane::width / sets samples per step: lane l
// runs set l % sets at sample l / sets of the step. `signal` holds the sets' samples interleaved,
// `sets` per sample; sets below `liveSets` follow `liveDelays`, the others keep their delay. With
// more than one sample per step every delay must exceed the step, so that no read of a step
// meets a write of the same step.
template <typename Lane, int sets>
void runAllPassLanes (ReverbEngine::AllPassLine* const* lines, int liveSets, const float* liveDelays, float* signal,
                      int count) noexcept
{
    using Float = typename Lane::Float;
    constexpr int width = Lane::width, steps = width / sets;
    static_assert (width % sets == 0);

    const int length = lines[0]->length;
    const LaneRing<Lane> ring (length);
    float* buffers[width];

    for (int lane = 0; lane < width; ++lane)
        buffers[lane] = lines[lane % sets]->buffer;

    const Float gain = Lane::fromLanes ([lines] (int l) { return lines[l % sets]->gain; });
    const Float frozenDelays = Lane::fromLanes ([lines, liveSets] (int l) { return l % sets < liveSets ? 0.0f : lines[l % sets]->delay; });
    typename Lane::Mask liveAt[steps];

    for (int k = 0; k < steps; ++k)
        liveAt[k] = Lane::maskFromLanes ([k, liveSets] (int l) { return l / sets == k && l % sets < liveSets; });

    // Each lane starts as many samples on as its place in the step.
    auto index = Lane::intFromLanes ([lines, length] (int l)
    {
        const int start = lines[l % sets]->index + l / sets;
        return start >= length ? start - length : start;
    });

    for (int i = 0; i + steps <= count; i += steps)
    {
        Float delay = frozenDelays;

        for (int k = 0; k < steps; ++k)
            delay = Lane::select (liveAt[k], Lane::broadcast (liveDelays[i + k]), delay);

        const Float d = ring.readBehind (buffers, index, delay);
        const Float in = Lane::load (signal + sets * i);
        Lane::scatter (buffers, index, Lane::add (in, Lane::mul (gain, d)));
        Lane::store (signal + sets * i, Lane::sub (d, in));
        index = ring.step (index, steps);
    }

    int positions[width];
    Lane::intToLanes (index, positions);

    for (int set = 0; set < sets; ++set)
        lines[set]->index = positions[set];
}
