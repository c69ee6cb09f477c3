#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/**
    Records what the system plays into a WAV, AIFF or FLAC file at 24 bits, or an Ogg Vorbis file.

    The audio thread hands it one block at a time through pushBlock, which only copies into the FIFO
    of a threaded writer; the processor's "ORVO Recording" time-slice thread drains that FIFO to disk.
    The audio thread never waits: the writer is swapped under a spin lock that pushBlock only tries,
    and a block that finds the lock busy or the FIFO full is dropped and counted.

    The recording goes to a hidden sibling of the chosen file. When it stops, the finished recording
    is rewritten with a 50 ms fade at both ends (again through a sibling, renamed over only once the
    faded copy reads back whole) and then renamed to the chosen file, so a full disk or a failed
    rewrite never costs the recording itself.

    A finished recording stays the recorder's until someone takes it (takeFinishedRecording): the
    recorder lives as long as the processor, so the file survives the editor that started it, and an
    editor opened later can still stop the recording and save it.

    The processor owns exactly one recorder and the thread it writes with; the editor's record button
    starts and stops it on the message thread.
*/
class PerformanceRecorder
{
public:
    // Fixed to int: a number from a file or a parameter outside the list is still a value,
    // which the code plays or refuses as its fallback says.
    enum Format : int
    {
        WAV = 0,
        AIFF,
        FLAC,
        OggVorbis
    };

    static constexpr int numFormats = 4;

    /** File extensions used with each format, indexed by Format. */
    static constexpr const char* formatExtensions[numFormats] { "wav", "aiff", "flac", "ogg" };

    /** The most channels a recording can have. */
    static constexpr int maxChannels = 64;

    /** The recorder writes with the given thread, which its owner starts and keeps running for the
        recorder's whole life. */
    explicit PerformanceRecorder (juce::TimeSliceThread& writerThread);

    /** Stops a running recording, with its fades. */
    ~PerformanceRecorder();

    /** Starts recording into file after stopping any running recording. Returns an empty text on
        success, else one sentence naming what went wrong; a failed start leaves the recorder idle and
        the file untouched. What stopping the earlier recording had to report goes to the system log. */
    juce::String start (const juce::File& file, Format format, double sampleRate, int numChannels);

    /** Ends the running recording, if any: writes out what is queued, fades both ends and puts the
        file in place. Returns an empty text when all went well, else sentences about blocks the
        disk thread could not take in time or a fade or move that failed (the recording is then
        kept unfaded, or where it was written). */
    juce::String stop();

    /** The file of the last recording that stop finished, handed over once: the recorder forgets it,
        and the taker saves or deletes it. Empty when no finished recording is waiting. A recording
        finished while an earlier one was still waiting replaces it here; the earlier file stays
        on disk. Message thread. */
    juce::File takeFinishedRecording();

    /** The format of the running recording, or of the last one started. */
    Format getRecordingFormat() const noexcept { return currentFormat; }

    /** True between a successful start and the next stop. */
    bool isRecording() const noexcept { return recording.load(); }

    /** Audio thread: queues one block while recording; never waits or allocates. Channels beyond
        the block's own repeat its last channel. */
    void pushBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    /** A new writer of the format on stream, which it then owns; nothing (and the caller keeps the
        stream) when the format cannot write this rate or channel count. */
    juce::AudioFormatWriter* createWriterForFormat (Format format, juce::OutputStream* stream,
                                                    double sampleRate, int numChannels) const;

    /** Rewrites a finished file with a fade-in and fade-out of 50 ms, or of half its length when it is
        shorter than 100 ms. The faded copy goes to a sibling and replaces the file only once it reads
        back whole. Returns an empty text when the file was faded or had nothing to fade, else a
        sentence naming the file; the file then stays as it was. */
    juce::String applyFadeInOut (const juce::File& file, Format format, double sampleRate, int numChannels);

    /** Blocks dropped so far in the running or last recording because the FIFO was full. */
    int getDroppedBlockCount() const noexcept { return droppedBlocks.load(); }

private:
    static juce::File hiddenSibling (const juce::File& file, const juce::String& purpose);
    bool readsBackWhole (const juce::File& file, juce::int64 expectedLength, int expectedChannels);

    juce::TimeSliceThread& writerThread;
    juce::AudioFormatManager formats;

    juce::SpinLock writerLock;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    int writerChannels = 0;

    std::atomic<bool> recording { false };
    std::atomic<int> droppedBlocks { 0 };

    juce::File currentFile, partialFile, finishedFile;
    Format currentFormat = WAV;
    double currentSampleRate = 44100.0;
    int currentChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceRecorder)
};
