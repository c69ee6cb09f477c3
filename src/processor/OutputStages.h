#pragma once

#include "processor/FileAuditioner.h"
#include "processor/MetronomeState.h"
#include "processor/PreviewTone.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

class GenerativeEngine;
class ParameterValueTable;

/**
    The stages the processor runs on the mix after the sampler and the master chain, and its own
    small sound sources: the output fade that hides a change of template, the loudness trim of the
    live template, the metronome's click, the safety limiter, and after the limiter the file
    auditioner and the preview tones of the import review.

    The stages run in the processor's order: the fade follows the master chain (so a recording of
    the final mix fades with it), the click and the limiter follow the recording feed, and the two
    previews come last so that the limiter never colours a reference tone or an auditioned file.
    A block holding an infinite or not-a-number sample is silenced before the recording feed and
    again after the previews, so that none reaches a recording or the device.
    The trim is the one gain not applied here: the sampler multiplies it into its master gain,
    before the master chain, in the same pass.

    Threads: the stage methods and the preview-tone table belong to the audio thread. The message
    thread talks to them through atomics (fade target and time, trim, keys-play mode) and through
    the auditioner's own try-locked sound; the metronome is re-based by the transport on the audio
    thread, and by a template load or prepareToPlay while no block runs. The beat display reads the
    count through atomic copies that every block and every re-base publish.
*/
class OutputStages
{
public:
    /** Stages at unity: no fade, no trim, no tone sounding, metronome at position 0. The metronome
        reads the engine's live template and the metronome parameters. */
    OutputStages (const GenerativeEngine& generativeEngine, const ParameterValueTable& parameterValues);

    /** Takes the device's sample rate for the fade and both previews (44100 when it is not above 0)
        and reserves the preview capture's event storage. prepareToPlay only. */
    void prepare (double sampleRate);

    //==============================================================================
    // Audio block stages, in the order the block runs them. Audio thread.

    /** Takes channel-16 notes out of the block's MIDI into the preview tones while the keys play
        tones; once they play the instrument again, releases any tone still held. */
    void capturePreviewNotes (juce::MidiBuffer& midi) noexcept;
    /** Ramps the block linearly from the last block's fade gain toward the target; leaves the block
        alone while both ends are 1. */
    void applyOutputFade (juce::AudioBuffer<float>& buffer) noexcept;
    /** Adds the metronome's clicks (or only advances its count while it is switched off), reading
        its switch and volume parameters and the live template's tempo and meter. */
    void renderMetronome (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    /** Silences the whole block when it holds an infinite or not-a-number sample, so that none
        reaches a recording, the limiter or the device; the first output channel caught is kept
        for the warning line. Runs after the master chain and again after the previews. */
    void silenceNonFinite (juce::AudioBuffer<float>& buffer) noexcept;
    /** The output channel of the first non-finite sample silenced, or -1. Any thread. */
    int getNonFiniteOutputChannel() const noexcept      { return nonFiniteOutputChannel.load (std::memory_order_relaxed); }
    /** Limits the first two output channels, each with its own gain carried from block to block. */
    void applySafetyLimiter (juce::AudioBuffer<float>& buffer) noexcept;
    /** The limiter's gain on output channel 0 or 1 as the last block left it. Any thread. */
    float getPublishedLimiterGain (int channel) const noexcept { return publishedLimiterGains[channel == 1 ? 1 : 0].load (std::memory_order_relaxed); }
    /** Adds the auditioned file, skipping the block while the loader holds its sound. */
    void renderFilePreview (juce::AudioBuffer<float>& buffer) noexcept;
    /** Adds every sounding preview tone with its attack or release. */
    void renderPreviewTones (juce::AudioBuffer<float>& buffer) noexcept;

    /** The safety limiter on one output channel: pulls the gain down fast wherever the signal
        passes 0.6 and lets it recover slowly; gain carries over from one block to the next. */
    static void limitChannel (float* samples, int numSamples, float& gain) noexcept;

    //==============================================================================
    // Output fade and trim.

    /** Moves the output gain toward targetGain (limited to 0..1) from the next block on, at the
        pace of a full-scale change in `seconds` (at least 10 ms). Any thread. */
    void startFade (float targetGain, float seconds) noexcept;
    /** The fade gain the last block ended on; a fade out is complete once this reaches 0. */
    float getPublishedFadeGain() const noexcept         { return publishedFadeGain.load(); }
    /** Puts the fade at gain at once, with no ramp, and keeps it there. Before the first block or
        while processing is suspended. */
    void setFadeGainImmediately (float gain) noexcept;

    /** Sets the live template's loudness trim as a linear gain on the whole mix. */
    void setTrimGainLinear (float gain) noexcept        { trimGainLinear.store (gain); }
    /** The linear trim the sampler multiplies into its master gain. */
    float getTrimGainLinear() const noexcept            { return trimGainLinear.load(); }

    /** The fade in seconds that a change of template runs, out and in again; kept in the saved state. */
    float getTemplateFade() const noexcept              { return templateFade.load(); }
    void setTemplateFade (float seconds) noexcept       { templateFade.store (seconds); }

    //==============================================================================
    // Metronome.

    /** The metronome's count and the values of its last block. The audio thread owns it, so read
        it between blocks; the editor reads getPublishedBeat() instead. */
    const MetronomeState& getMetronome() const noexcept { return metronome; }

    /** Where the click count stood after the last block, for the beat display. */
    struct PublishedBeat
    {
        int64_t position = 0;
        int64_t samplesPerBeat = 1;
        int beatsPerBar = 4;
    };

    /** The count as the last block (or the last re-base) left it. Any thread; the three values
        may come from two neighbouring blocks, which a display never shows. */
    PublishedBeat getPublishedBeat() const noexcept;

    /** Re-bases the click count on the engine's render position after a restart, seek or template
        load; a click that sounds plays on. */
    void moveMetronomeTo (int64_t position) noexcept;
    /** Takes a new sample rate and re-bases the count on position, cutting a sounding click. */
    void changeMetronomeSampleRate (double newRate, int64_t position) noexcept;

    //==============================================================================
    // Import review: preview tones and the file auditioner.

    /** What the on-screen keys play: 0 the instrument, 1 a sine, 2 a square, 3 a saw tone. While
        it is not 0 the channel-16 notes sound tones instead of the instrument. Any thread. */
    void setKeysPlayMode (int mode) noexcept            { keysPlayMode.store (mode); }
    int getKeysPlayMode() const noexcept                { return keysPlayMode.load(); }

    /** The tone of a MIDI note (0..127); the audio thread owns it, so read it between blocks. */
    const PreviewTone& getPreviewTone (int note) const noexcept { return previewTones[(size_t) juce::jlimit (0, 127, note)]; }
    /** False once every tone has died away; between blocks. */
    bool isAnyPreviewToneActive() const noexcept        { return anyPreviewToneActive; }

    /** The one-file player of the import review; it guards its own sound. */
    FileAuditioner& getFileAuditioner() noexcept        { return fileAuditioner; }

private:
    const GenerativeEngine& generativeEngine;
    const ParameterValueTable& parameterValues;

    FileAuditioner fileAuditioner;
    std::array<PreviewTone, 128> previewTones {};
    juce::MidiBuffer previewMidiScratch;
    double previewSampleRate = 44100.0;
    std::atomic<int> keysPlayMode { 0 };
    bool anyPreviewToneActive = false;
    float limiterGains[2] { 1.0f, 1.0f };
    std::atomic<int> nonFiniteOutputChannel { -1 };
    std::atomic<float> publishedLimiterGains[2] { 1.0f, 1.0f };

    std::atomic<float> fadeTargetGain { 1.0f };
    std::atomic<float> fadeSeconds { 1.0f };
    std::atomic<float> publishedFadeGain { 1.0f };
    float fadeGain = 1.0f;
    double fadeSampleRate = 44100.0;
    std::atomic<float> trimGainLinear { 1.0f };

    std::atomic<float> templateFade { 1.0f };
    MetronomeState metronome;
    std::atomic<int64_t> publishedBeatPosition { 0 };
    std::atomic<int64_t> publishedSamplesPerBeat { 1 };
    std::atomic<int> publishedBeatsPerBar { 4 };

    void publishBeat() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStages)
};
