/*
 * Records audio blocks to disk and finishes the file with short fades. start opens a hidden
 * partial file beside the target and installs a threaded writer; pushBlock queues samples that the
 * writer thread stores; stop removes the writer, closes the file, fades it through a second hidden
 * file and renames the result to its target. A spin lock guards the writer pointer and its channel
 * count, and is held only for swaps and queueing, never for file work. The finished path then
 * waits for takeFinishedRecording.
 */
#include "sampler/PerformanceRecorder.h"

#include "base/OrvoLog.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

namespace
{
constexpr int streamBufferSize = 32768;
constexpr int fifoSamplesPerChannel = 32768;
constexpr int fadeChunkSamples = 32768;

bool renameOver (const juce::File& source, const juce::File& target)
{
    // rename(2) replaces the target in one step, so no moment exists without a whole file.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

// Six significant digits, as a stream prints a double: whole rates show no decimal point.
juce::String rateText (double sampleRate)
{
    std::ostringstream text;
    text << sampleRate;
    return text.str();
}
} // namespace

PerformanceRecorder::PerformanceRecorder (juce::TimeSliceThread& thread)
    : writerThread (thread)
{
    formats.registerBasicFormats();

    // Added only if the basic formats lack it, since which ones those include depends on how JUCE
    // is built. The manager is needed for reading recordings back.
    if (formats.findFormatForFileExtension ("flac") == nullptr)
        formats.registerFormat (new juce::FlacAudioFormat(), false);

    if (formats.findFormatForFileExtension ("ogg") == nullptr)
        formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}

PerformanceRecorder::~PerformanceRecorder()
{
    // Finishes a running recording, so the writer thread passed to the constructor must outlive
    // this object.
    stop();
}

// "take.wav" becomes ".take.wav.recording", with a number added if that name is taken. Staying in
// the target's folder keeps both on one file system, which rename needs.
juce::File PerformanceRecorder::hiddenSibling (const juce::File& file, const juce::String& purpose)
{
    return file.getSiblingFile ("." + file.getFileName() + "." + purpose).getNonexistentSibling (false);
}

// The returned writer owns the stream. On nullptr the stream still belongs to the caller, so
// callers release their pointer only after success.
juce::AudioFormatWriter* PerformanceRecorder::createWriterForFormat (Format format, juce::OutputStream* stream,
                                                                     double sampleRate, int numChannels) const
{
    // Written as a negated comparison so that NaN is refused too. The channel limit also protects
    // the fixed pointer array in pushBlock.
    if (stream == nullptr || numChannels < 1 || numChannels > maxChannels || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return nullptr;

    const auto channels = (unsigned int) numChannels;

    switch (format)
    {
        case WAV:
        {
            juce::WavAudioFormat wav;
            return wav.createWriterFor (stream, sampleRate, channels, 24, {}, 0);
        }
        case AIFF:
        {
            juce::AiffAudioFormat aiff;
            return aiff.createWriterFor (stream, sampleRate, channels, 24, {}, 0);
        }
        case FLAC:
        {
            juce::FlacAudioFormat flac;
            return flac.createWriterFor (stream, sampleRate, channels, 24, {}, 0);
        }
        case OggVorbis:
        {
            // The second-best quality option: 320 kbps with the usual eleven options.
            juce::OggVorbisAudioFormat ogg;
            const int numOptions = ogg.getQualityOptions().size();
            return ogg.createWriterFor (stream, sampleRate, channels, 0, {}, numOptions < 3 ? 0 : numOptions - 2);
        }
        default:
            return nullptr;
    }
}

juce::String PerformanceRecorder::start (const juce::File& file, Format format, double sampleRate, int numChannels)
{
    // Finishes the previous recording first, while the fields still describe it. Its problems are
    // logged by stop, not returned from here.
    stop();

    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return "Couldn't start recording to " + file.getFullPathName() + ": no audio device is running (the sample rate is "
               + juce::String (sampleRate) + " Hz).";

    const auto partial = hiddenSibling (file, "recording");
    auto stream = std::make_unique<juce::FileOutputStream> (partial, streamBufferSize);

    if (stream->failedToOpen())
    {
        stream.reset();
        partial.deleteFile();
        return "Couldn't create " + file.getFullPathName();
    }

    std::unique_ptr<juce::AudioFormatWriter> fileWriter (createWriterForFormat (format, stream.get(), sampleRate, numChannels));

    if (fileWriter == nullptr)
    {
        // Closes the file before it is deleted.
        stream.reset();
        partial.deleteFile();
        return "This format couldn't write " + juce::String (numChannels) + " channels at " + rateText (sampleRate) + "Hz.";
    }

    stream.release();

    currentFile = file;
    partialFile = partial;
    currentFormat = format;
    currentSampleRate = sampleRate;
    currentChannels = numChannels;
    droppedBlocks.store (0);

    // Takes over the writer and with it the stream. The queue of 32768 samples per channel gives
    // the disk about 0.68 seconds of slack at 48 kHz.
    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (fileWriter.release(), writerThread, fifoSamplesPerChannel);

    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        // The pointer and channel count change together under the lock, so pushBlock can't see one
        // without the other.
        std::swap (writer, threaded);
        writerChannels = numChannels;
    }

    threaded.reset();
    // Set last, once the writer is in place and the drop count is back at zero.
    recording.store (true);
    return {};
}

void PerformanceRecorder::pushBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (! recording.load())
        return;

    // Only tries the lock, so the caller never waits for start or stop. A block that arrives
    // during a swap is left out and not counted as dropped.
    const juce::SpinLock::ScopedTryLockType lock (writerLock);

    if (! lock.isLocked())
        return;

    const int numSamples = buffer.getNumSamples();
    const int available = buffer.getNumChannels();

    if (writer == nullptr || numSamples <= 0 || available <= 0)
        return;

    const float* channels[maxChannels] {};

    // A buffer with fewer channels than the file repeats its last one: a mono block fills both
    // sides of a stereo recording.
    for (int c = 0; c < writerChannels; ++c)
        channels[c] = buffer.getReadPointer (juce::jmin (c, available - 1));

    // The write fails when the queue has too little room; the block is lost, and stop reports the
    // total.
    if (! writer->write (channels, numSamples))
        droppedBlocks.fetch_add (1);
}

juce::String PerformanceRecorder::stop()
{
    // Turns new blocks away early. One already past that check is covered by the lock, which the
    // swap below waits for.
    recording.store (false);

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> finished;

    {
        const juce::SpinLock::ScopedLockType lock (writerLock);
        std::swap (finished, writer);
        writerChannels = 0;
    }

    // Nothing was being recorded, so calling stop again is harmless and leaves the finished file
    // as it was.
    if (finished == nullptr)
        return {};

    // Deleting the threaded writer writes out what is still queued and closes the file.
    finished.reset();

    juce::StringArray problems;

    if (const int dropped = droppedBlocks.load(); dropped > 0)
        problems.add (juce::String (dropped) + (dropped == 1 ? " block was" : " blocks were") + " dropped while recording "
                      + currentFile.getFullPathName() + " because the disk could not keep up.");

    // Needs the closed file. Problems from here on are collected instead of ending the method, so
    // the recording is kept even without its fades.
    const auto fadeProblem = applyFadeInOut (partialFile, currentFormat, currentSampleRate, currentChannels);

    // The hidden file's path is replaced by the one the caller asked for.
    if (fadeProblem.isNotEmpty())
        problems.add (fadeProblem.replace (partialFile.getFullPathName(), currentFile.getFullPathName()));

    if (renameOver (partialFile, currentFile))
    {
        finishedFile = currentFile;
    }
    else
    {
        // The partial file is still a complete recording, so it is offered under its hidden name.
        finishedFile = partialFile;
        problems.add ("Couldn't move the recording to " + currentFile.getFullPathName() + "; it was kept as "
                      + partialFile.getFullPathName() + ".");
    }

    for (const auto& problem : problems)
        OrvoLog::write (problem);

    return problems.joinIntoString (" ");
}

// Hands the path out once; later calls get an empty File until another recording finishes.
juce::File PerformanceRecorder::takeFinishedRecording()
{
    return std::exchange (finishedFile, juce::File());
}

// Opens the copy afresh and compares its length and channel count, so a file cut short isn't
// accepted. The sample values are not compared.
bool PerformanceRecorder::readsBackWhole (const juce::File& file, juce::int64 expectedLength, int expectedChannels)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));
    return reader != nullptr && reader->lengthInSamples == expectedLength && (int) reader->numChannels == expectedChannels;
}

// Writes the fades to a copy and replaces the original only once that copy has been verified. Each
// failure leaves the original in place and returns a message.
juce::String PerformanceRecorder::applyFadeInOut (const juce::File& file, Format format, double sampleRate, int numChannels)
{
    if (! file.existsAsFile())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file.createInputStream()));

    if (reader == nullptr)
        return "The recording " + file.getFullPathName() + " couldn't be read back, so it was kept without fades.";

    const juce::int64 length = reader->lengthInSamples;
    // 50 ms is 2400 samples at 48 kHz. Limiting it to half the length keeps the two fades from
    // overlapping: a recording of 1000 samples gets two of 500.
    const juce::int64 fadeLength = juce::jmin ((juce::int64) (0.05 * sampleRate), length / 2);

    // Nothing to fade: a rewrite would only risk the file.
    if (length <= 0 || fadeLength <= 0)
        return {};

    const auto faded = hiddenSibling (file, "fading");
    bool written = false;

    {
        // The scope destroys the writer and its stream at its end, so the copy is complete on disk
        // before it is read back.
        auto stream = std::make_unique<juce::FileOutputStream> (faded, streamBufferSize);
        std::unique_ptr<juce::AudioFormatWriter> fadedWriter;

        if (! stream->failedToOpen())
            fadedWriter.reset (createWriterForFormat (format, stream.get(), sampleRate, numChannels));

        if (fadedWriter != nullptr)
        {
            stream.release();
            written = true;

            // Streamed in chunks, so that a long recording never has to fit in memory at once.
            juce::AudioBuffer<float> chunk (numChannels, fadeChunkSamples);
            const auto fadeSamples = (double) fadeLength;

            for (juce::int64 position = 0; written && position < length; position += fadeChunkSamples)
            {
                const int count = (int) juce::jmin ((juce::int64) fadeChunkSamples, length - position);
                written = reader->read (&chunk, 0, count, position, true, true);

                for (int i = 0; i < count; ++i)
                {
                    const juce::int64 fromStart = position + i;
                    // Zero at the last sample, just as fromStart is at the first, so the recording
                    // begins and ends at gain 0.
                    const juce::int64 fromEnd = length - 1 - fromStart;

                    if (fromStart >= fadeLength && fromEnd >= fadeLength)
                    {
                        // Skip to where the tail fade begins (or the chunk ends).
                        i = (int) juce::jmin ((juce::int64) count, length - fadeLength - position) - 1;
                        continue;
                    }

                    double gain = 1.0;

                    if (fromStart < fadeLength)
                        gain *= (double) fromStart / fadeSamples;

                    if (fromEnd < fadeLength)
                        gain *= (double) fromEnd / fadeSamples;

                    for (int c = 0; c < numChannels; ++c)
                        chunk.setSample (c, i, (float) (chunk.getSample (c, i) * gain));
                }

                // A failed read or write ends the loop and leads to the copy being deleted below.
                written = written && fadedWriter->writeFromAudioSampleBuffer (chunk, 0, count);
            }
        }
    }

    // Evaluated left to right, so the rename happens only after the copy has passed its check.
    if (written && readsBackWhole (faded, length, numChannels) && renameOver (faded, file))
        return {};

    faded.deleteFile();
    return "Couldn't write the faded copy of the recording " + file.getFullPathName()
           + " (is the disk full?), so it was kept without fades.";
}
