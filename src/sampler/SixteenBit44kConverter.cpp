#include "sampler/SixteenBit44kConverter.h"

#include "sampler/SamplerSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double targetSampleRate = 44100.0;

/** Rates closer than this to 44.1 kHz count as 44.1 kHz: headers store whole hertz, and some
    writers round 44100 to a neighbouring value. */
constexpr double sameRateTolerance = 0.5;

/** The source rates the converter takes. Its filter table grows with the rate (about 5 MB at the
    top) and its output with 44.1 kHz over the rate (44 times the input at the bottom); below
    1 kHz a sample holds nothing audible worth keeping and above 768 kHz no audio file goes. */
constexpr double lowestSourceRate = 1000.0;
constexpr double highestSourceRate = 768000.0;

/** The filter is tabulated at this many fractional positions between two input samples; an output
    sample interpolates between the two nearest. */
constexpr int filterPhases = 1024;

/** The dither generator starts here for every sample, so that a sample always converts alike. */
constexpr juce::int64 ditherSeed = 0x4F52564F;

/** A rate as a header gives it: whole hertz where it has no fraction. */
juce::String rateText (double rate)
{
    if (std::isfinite (rate) && rate == std::floor (rate) && std::abs (rate) < 1.0e15)
        return juce::String ((juce::int64) rate);

    return juce::String (rate);
}

bool isTargetRate (double rate)
{
    return std::abs (rate - targetSampleRate) < sameRateTolerance;
}

/** The modified Bessel function of order 0 by its power series, for the Kaiser window. */
double besselI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;

    for (int j = 2; j <= 118; j += 2)
    {
        const double step = x / j;
        term *= step * step;
        sum += term;

        if (term < sum * 1.0e-14)
            break;
    }

    return sum;
}

/**
    A windowed-sinc low-pass filter for one source rate, tabulated at filterPhases + 1 fractional
    positions. The cutoff sits 3 % below the lower Nyquist frequency, so that a 48 kHz source does
    not fold its top octave back into the audible band; the Kaiser window (beta 9) keeps the
    stop band about 90 dB down, below the 16-bit noise floor.
*/
class SincFilterTable
{
public:
    explicit SincFilterTable (double sourceRate)
    {
        const double cutoff = juce::jmin (targetSampleRate / sourceRate, 1.0) * 0.97;
        halfWidth = (int) std::ceil (32.0 / cutoff);
        taps = 2 * halfWidth;
        coefficients.resize ((size_t) (filterPhases + 1) * (size_t) taps);

        const double windowNorm = besselI0 (9.0);
        std::vector<double> phase ((size_t) taps);

        for (int u = 0; u <= filterPhases; ++u)
        {
            const double fraction = (double) u / filterPhases;
            double sum = 0.0;

            for (int k = 0; k < taps; ++k)
            {
                const double t = k - halfWidth + 1 - fraction;
                const double x = juce::MathConstants<double>::pi * cutoff * t;
                const double sinc = std::abs (x) < 1.0e-12 ? 1.0 : std::sin (x) / x;
                const double relative = t / halfWidth;
                const double window = std::abs (t) < halfWidth ? besselI0 (9.0 * std::sqrt (1.0 - relative * relative)) / windowNorm : 0.0;
                phase[(size_t) k] = cutoff * sinc * window;
                sum += phase[(size_t) k];
            }

            // Each phase sums to 1, so a constant signal keeps its level at every fraction.
            auto* row = coefficients.data() + (size_t) u * (size_t) taps;

            for (int k = 0; k < taps; ++k)
                row[k] = (float) (phase[(size_t) k] / sum);
        }
    }

    int getHalfWidth() const noexcept                { return halfWidth; }
    int getNumTaps() const noexcept                  { return taps; }
    const float* phaseRow (int u) const noexcept     { return coefficients.data() + (size_t) u * (size_t) taps; }

private:
    int halfWidth = 0;
    int taps = 0;
    std::vector<float> coefficients;
};

/** The number of 44.1 kHz frames that a source of the given length and rate becomes. */
int64_t resampledLength (int64_t inputLength, double sourceRate)
{
    if (sourceRate <= 0.0 || inputLength <= 0)
        return 0;

    const double step = sourceRate / targetSampleRate;
    return (int64_t) std::floor ((double) inputLength / step);
}

/** One channel at 44.1 kHz: each output sample is the filter, interpolated between its two
    nearest phases, laid over the input around the output's position. Input beyond either end
    counts as silence. */
std::vector<float> resampleChannel (const std::vector<float>& input, double sourceRate, const SincFilterTable& table)
{
    const auto inputLength = (int64_t) input.size();
    const auto outputLength = resampledLength (inputLength, sourceRate);
    std::vector<float> output ((size_t) outputLength);

    const double step = sourceRate / targetSampleRate;
    const int taps = table.getNumTaps();
    const int halfWidth = table.getHalfWidth();

    for (int64_t j = 0; j < outputLength; ++j)
    {
        const double position = (double) j * step;
        const double whole = std::floor (position);
        const double fraction = (position - whole) * filterPhases;
        const int p = juce::jmin ((int) fraction, filterPhases - 1);
        const double d = fraction - p;

        const float* lower = table.phaseRow (p);
        const float* upper = table.phaseRow (p + 1);
        const int64_t first = (int64_t) whole - halfWidth + 1;

        // Only the taps whose input index lies inside the input.
        const int kStart = (int) juce::jlimit<int64_t> (0, taps, -first);
        const int kEnd = (int) juce::jlimit<int64_t> (0, taps, inputLength - first);

        double sum = 0.0;

        for (int k = kStart; k < kEnd; ++k)
        {
            const double coefficient = lower[k] + (upper[k] - lower[k]) * d;
            sum += coefficient * input[(size_t) (first + k)];
        }

        output[(size_t) j] = (float) sum;
    }

    return output;
}

/** A 16-bit value of a float sample with triangular dither (the difference of two uniform
    values), which turns the quantisation error of quiet passages into steady noise instead of
    distortion. Full scale is clamped, so +1.0 becomes 32767 whatever the dither. */
int16_t ditheredSixteenBit (float sample, juce::Random& dither)
{
    const float r1 = dither.nextFloat();
    const float r2 = dither.nextFloat();
    const float scaled = sample * 32768.0f + (r1 - r2);

    if (std::isnan (scaled))
        return 0;

    return (int16_t) std::lroundf (juce::jlimit (-32768.0f, 32767.0f, scaled));
}

void writeLittleEndian16 (char* destination, uint16_t value)
{
    destination[0] = (char) (value & 0xff);
    destination[1] = (char) ((value >> 8) & 0xff);
}

void writeLittleEndian32 (char* destination, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        destination[i] = (char) ((value >> (8 * i)) & 0xff);
}

/** A plain 16-bit PCM WAV file at 44.1 kHz of the channels, interleaved frame by frame, dithered
    in frame order so that the same audio always gives the same bytes. */
void writeDitheredWav (const std::vector<std::vector<float>>& channels, int64_t frames, juce::MemoryBlock& block)
{
    const auto numChannels = (uint32_t) channels.size();
    const auto dataSize = (uint32_t) ((uint64_t) numChannels * (uint64_t) frames * 2u);

    block.setSize (44 + (size_t) dataSize);
    auto* bytes = static_cast<char*> (block.getData());

    std::memcpy (bytes, "RIFF", 4);
    writeLittleEndian32 (bytes + 4, 36 + dataSize);
    std::memcpy (bytes + 8, "WAVEfmt ", 8);
    writeLittleEndian32 (bytes + 16, 16);
    writeLittleEndian16 (bytes + 20, 1);
    writeLittleEndian16 (bytes + 22, (uint16_t) numChannels);
    writeLittleEndian32 (bytes + 24, 44100);
    writeLittleEndian32 (bytes + 28, 88200 * numChannels);
    writeLittleEndian16 (bytes + 32, (uint16_t) (2 * numChannels));
    writeLittleEndian16 (bytes + 34, 16);
    std::memcpy (bytes + 36, "data", 4);
    writeLittleEndian32 (bytes + 40, dataSize);

    juce::Random dither (ditherSeed);
    auto* out = bytes + 44;

    for (int64_t frame = 0; frame < frames; ++frame)
    {
        for (const auto& channel : channels)
        {
            writeLittleEndian16 (out, (uint16_t) ditheredSixteenBit (channel[(size_t) frame], dither));
            out += 2;
        }
    }
}

bool convertZone (const Zone& zone, juce::MemoryBlock& block, double& ratio, juce::String& error)
{
    const auto& file = zone.sampleFile;
    auto unreadable = [&]
    {
        error = "Couldn't read sample: " + file.getFullPathName();
        return false;
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (file.getFullPathName().isNotEmpty() ? formats.createReaderFor (file) : nullptr);

    // A rate of zero or below would give no audio and an unbounded loop ratio; such a header is
    // as unusable as one without channels or frames.
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
        return unreadable();

    const double sourceRate = reader->sampleRate;

    if (! reader->usesFloatingPointData && reader->bitsPerSample <= 16 && isTargetRate (sourceRate))
    {
        reader.reset();
        ratio = 1.0;
        block.reset();
        return file.loadFileAsData (block) ? true : unreadable();
    }

    // Everything below is sized by the header's rate and length: both are checked before anything
    // is allocated, and the length is only what the file's bytes can hold.
    if (! (sourceRate >= lowestSourceRate && sourceRate <= highestSourceRate))
    {
        error = "Sample rate of " + rateText (sourceRate) + " Hz is outside the " + rateText (lowestSourceRate) + " to "
              + rateText (highestSourceRate) + " Hz that can be converted: " + file.getFullPathName();
        return false;
    }

    const auto frameCount = SamplerSound::framesTheSourceHolds (*reader, file.getSize());

    if (frameCount < 1 || frameCount > std::numeric_limits<int>::max())
        return unreadable();

    const int inputLength = (int) frameCount;
    const int keptChannels = juce::jmin ((int) reader->numChannels, 2);
    const int64_t frames = isTargetRate (sourceRate) ? inputLength : resampledLength (inputLength, sourceRate);

    if ((uint64_t) frames * (uint64_t) keptChannels * 2u > std::numeric_limits<uint32_t>::max() - 44u)
    {
        error = "Sample is too long to store as WAV data: " + file.getFullPathName();
        return false;
    }

    std::vector<std::vector<float>> channels ((size_t) keptChannels, std::vector<float> ((size_t) inputLength));
    float* destinations[2] {};

    for (int c = 0; c < keptChannels; ++c)
        destinations[c] = channels[(size_t) c].data();

    if (! reader->read (destinations, keptChannels, 0, inputLength))
        return unreadable();

    reader.reset();

    if (! isTargetRate (sourceRate))
    {
        const SincFilterTable table (sourceRate);

        for (auto& channel : channels)
            channel = resampleChannel (channel, sourceRate, table);
    }

    writeDitheredWav (channels, frames, block);

    // Also when only the bit depth changed: the rate then differs from 44100 by less than half a
    // hertz, and the loop points move by that much.
    ratio = targetSampleRate / sourceRate;
    return true;
}
} // namespace

InstrumentContainer::Converter makeSixteenBit44kConverter()
{
    return convertZone;
}
