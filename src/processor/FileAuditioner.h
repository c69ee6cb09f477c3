#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

/**
    The processor's one-file preview player: the import review decodes a whole sample file into it
    and the audio block plays it once, after the safety limiter, at the file's own pitch.

    The loader replaces the sound only under `lock`; the audio thread only tries that lock and
    skips a block rather than wait.
*/
struct FileAuditioner
{
    FileAuditioner() { formatManager.registerBasicFormats(); }

    /** Decodes a whole file and starts it from its beginning; when the file is the one playing
        (same path, exactly), stops it instead. A file that cannot be decoded leaves the auditioner
        as it was. Message thread. Returns an error sentence naming the file, or empty. */
    juce::String playOrStop (const juce::File& file);

    /** Stops playback and forgets the path. Message thread. */
    void stop();

    /** Adds the sound to every output channel (a mono file feeds all of them) and advances; stops
        itself one frame before the end. Audio thread. */
    void render (juce::AudioBuffer<float>& output) noexcept;

    juce::AudioFormatManager formatManager;
    juce::SpinLock lock;
    juce::AudioBuffer<float> buffer;
    juce::String filePath;
    double fileSampleRate = 44100.0;
    double position = 0.0;
    std::atomic<double> outputSampleRate { 44100.0 };
    std::atomic<bool> isPlaying { false };

    JUCE_DECLARE_NON_COPYABLE (FileAuditioner)
};
