#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/**
    Integrated loudness and sample peak of a stereo signal, as broadcast loudness meters measure
    them: each channel runs through the K-weighting curve (a high shelf of about +4 dB above
    1.5 kHz for the head, then a high pass at 38 Hz), the weighted power is averaged over 100 ms
    sub-blocks, and 400 ms gating blocks that overlap by three quarters decide which stretches count.
    Silence and stretches more than 10 LU below the programme's level are left out, so a piece with
    long quiet passages is judged by how loud it plays, not by how much of it is quiet.

    The loudness fitter feeds it the offline render of a template block by block; the meter keeps
    one filter state per channel across blocks, and a sub-block may straddle two of them. A final
    sub-block shorter than 100 ms is not counted.

    Every sample is scaled by the input gain before it is weighted and before its peak is taken,
    so a measurement can stand for a listener who plays the signal at a lower volume.

    Not thread-safe: one thread feeds and reads a meter. process() appends one value per 100 ms of
    audio, so it may allocate; reserve() sizes the list ahead for a known length.
*/
class LoudnessMeter
{
public:
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double relativeGateLu = 10.0;
    /** Makes a full-scale 1 kHz sine on both channels read 0 LUFS after the weighting's gain. */
    static constexpr double loudnessOffsetDb = -0.691;
    static constexpr int subBlocksPerGatingBlock = 4;

    /** A meter for signals at the sample rate, with every sample scaled by inputGain. */
    explicit LoudnessMeter (double sampleRate, double inputGain = 1.0);

    /** Forgets everything measured: filter states, the open sub-block, the sub-block powers and
        the peak. The coefficients stay. */
    void reset() noexcept;

    /** Makes room for the sub-block powers of a signal of the given length. */
    void reserve (double seconds);

    /** Measures the next samples of the signal; both channels hold numSamples samples. */
    void process (const float* left, const float* right, int numSamples);

    /** The gated loudness of everything measured since the last reset, in LUFS; none when less
        than one gating block was measured or no block rose above the absolute gate. */
    std::optional<double> getIntegratedLoudness() const;

    /** The largest sample magnitude of either channel so far, scaled by the input gain in single
        precision; linear, 0 for silence. */
    float getSamplePeak() const noexcept   { return rawPeak * peakGain; }

    /** The length of a sub-block in samples (4410 at 44.1 kHz). */
    int getSubBlockLength() const noexcept { return subBlockLength; }

    /** The number of complete sub-blocks measured since the last reset. */
    int getNumSubBlocks() const noexcept   { return (int) subBlockPowers.size(); }

private:
    /** One second-order section in direct form I; the coefficients are normalised by a0. */
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** The state of both weighting stages of one channel. */
    struct ChannelState
    {
        double x1 = 0.0, x2 = 0.0;    // stage 1 inputs
        double y1 = 0.0, y2 = 0.0;    // stage 1 outputs, the inputs of stage 2
        double z1 = 0.0, z2 = 0.0;    // stage 2 outputs

        double weigh (double x, const Section& shelf, const Section& highPass) noexcept;
    };

    Section shelf, highPass;
    ChannelState leftState, rightState;

    double inputGain = 1.0;
    float peakGain = 1.0f;
    int subBlockLength = 4410;

    double accumulator = 0.0;
    int accumulated = 0;
    std::vector<double> subBlockPowers;
    float rawPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};
