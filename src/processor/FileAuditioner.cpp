#include "processor/FileAuditioner.h"

#include <cmath>
#include <utility>

namespace
{
// A sample file to be auditioned is seconds long; this ceiling (about six minutes of stereo at
// 96 kHz) keeps a header that claims an absurd length from taking the machine's memory.
constexpr juce::int64 maxDecodedSamples = 64 * 1024 * 1024;

constexpr float previewLevel = 0.8f;

bool storesPlainFrames (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}
} // namespace

juce::String FileAuditioner::playOrStop (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (isPlaying.load() && path == filePath)
    {
        stop();
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));

    if (reader == nullptr)
        return "The audio file " + path + " could not be read.";

    const auto frames = reader->lengthInSamples;
    const auto numChannels = (juce::int64) reader->numChannels;
    const double rate = reader->sampleRate;

    if (frames < 1 || numChannels < 1 || ! (rate > 0.0) || ! std::isfinite (rate))
        return "The audio file " + path + " holds no playable audio.";

    if (frames > maxDecodedSamples / numChannels)
        return "The audio file " + path + " is too long to preview.";

    // Uncompressed files cannot hold more frames than their bytes allow; a header that says
    // otherwise is damaged and would only make us allocate silence.
    if (storesPlainFrames (*reader) && reader->bitsPerSample > 0
        && frames * numChannels * (reader->bitsPerSample / 8) > file.getSize())
        return "The audio file " + path + " is damaged: it claims more audio than it holds.";

    juce::AudioBuffer<float> decoded ((int) numChannels, (int) frames);

    if (! reader->read (&decoded, 0, (int) frames, 0, true, true))
        return "The audio file " + path + " could not be decoded.";

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (buffer, decoded);
        fileSampleRate = rate;
        position = 0.0;
        filePath = path;
        isPlaying = true;
    }

    // `decoded` now holds the previous sound, which is freed here on the message thread.
    return {};
}

void FileAuditioner::stop()
{
    const juce::SpinLock::ScopedLockType sl (lock);
    isPlaying = false;
    filePath.clear();
}

void FileAuditioner::render (juce::AudioBuffer<float>& output) noexcept
{
    if (! isPlaying.load())
        return;

    const juce::SpinLock::ScopedTryLockType tl (lock);

    if (! tl.isLocked())
        return;

    const int frames = buffer.getNumSamples();
    const int fileChannels = buffer.getNumChannels();

    if (frames < 2 || fileChannels < 1)
        return;

    const double step = fileSampleRate / outputSampleRate.load();

    if (! (step > 0.0) || ! std::isfinite (step))
    {
        isPlaying = false;
        return;
    }

    const int numChannels = output.getNumChannels();
    const int numSamples = output.getNumSamples();
    auto* const* out = output.getArrayOfWritePointers();
    const double lastFrame = frames - 1;

    for (int s = 0; s < numSamples; ++s)
    {
        if (position >= lastFrame)
        {
            isPlaying = false;
            break;
        }

        const int i = (int) position;
        const auto f = (float) (position - i);

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* x = buffer.getReadPointer (juce::jmin (c, fileChannels - 1));
            out[c][s] += (x[i] + (x[i + 1] - x[i]) * f) * previewLevel;
        }

        position += step;
    }
}
