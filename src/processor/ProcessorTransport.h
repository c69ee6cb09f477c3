#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class GenerativeEngine;
class OutputStages;
class ParameterValueTable;
class SamplerEngine;

/**
    The processor's own transport (play, stop, play from a measure) and its following of a host
    that reports tempo, meter and position through the play head.

    The message thread asks for a start, a stop or a restart; the audio thread serves those requests
    at the opening of its next block, reads the play head, decides whether the generative engine
    composes the block (running free, or in step with the host from the host's next bar line) and
    keeps the engine's sample positions in musical place across a sample-rate change. The host
    readings are written by the audio thread and read by the parameter update, the saved state and
    the editor, hence atomic. Only the audio thread runs the stop countdown (the editor reads it,
    so it is atomic too); the message thread reaches it only through a command the next block
    takes, so that a Start right after a Stop is never cut when the Stop's countdown would have run
    out.
*/
class ProcessorTransport
{
public:
    /** Stopped, following nothing. The audio processor gives the sample rate and the host's play
        head; the engine is what the transport starts, stops and seeks, the sampler's voices are
        silenced on a stop, and the output stages' metronome is re-based with the engine. */
    ProcessorTransport (juce::AudioProcessor& audioProcessor, const ParameterValueTable& parameterValues,
                        GenerativeEngine& generativeEngine, SamplerEngine& samplerEngine, OutputStages& output)
        : audioProcessor (audioProcessor), parameterValues (parameterValues), generativeEngine (generativeEngine),
          samplerEngine (samplerEngine), output (output)
    {
    }

    //==============================================================================
    // Requests (message thread). The audio thread serves them at its next block.

    /** Play button on: restart at restartMeasure and cancel a running stop countdown. */
    void requestStart();
    /** Play button off: release every note now and hard-stop channels 1..15 three seconds later. */
    void requestStop();
    /** Plays from a 1-based measure, restarting at once when already playing. */
    void playFromMeasure (int measure);
    /** Restarts at a measure when playing; does nothing when stopped. */
    void restartWhilePlaying (int measure);
    /** The user chose between the host's tempo (false) and the template's (true). */
    void chooseTemplateTempo (bool useTemplate);
    /** Stops at once for a template that replaces the playing one: no release, no countdown, and
        no pending Start, Stop or restart left to revive playback. Only while processing is suspended. */
    void stopForNewTemplate();

    /** The processor's own play state (the play button); stays on while a synced host is stopped. */
    bool isPlaying() const noexcept { return playing.load(); }
    /** True while a restart waits for the next block. */
    bool isRestartPending() const noexcept { return restartRequested.load(); }
    /** The 1-based measure the next restart begins at. */
    int getRestartMeasure() const noexcept { return restartMeasure.load(); }
    /** True while a release of every note waits for the next block. */
    bool isReleasePending() const noexcept { return allNotesOffRequested.load(); }

    //==============================================================================
    // What the last block read from the host.

    /** True when the host reported a tempo above 0. */
    bool isHostTempoValid() const noexcept { return hostTempoValid.load(); }
    /** True when the host reported a time signature; it then replaces the template's meter. */
    bool isHostMeterValid() const noexcept { return hostMeterValid.load(); }
    /** True when the host reported a position in quarter notes, so host sync can follow it. */
    bool isHostPositionValid() const noexcept { return hostPositionValid.load(); }
    /** True when the host's tempo drives the engine: the host reports one and the user has not
        chosen the template's instead. */
    bool isFollowingHostTempo() const noexcept { return followHostTempo.load(); }
    /** The last tempo the host reported, limited to 20..300 BPM; 120 until it reports one. */
    double getHostTempo() const noexcept { return hostTempo.load(); }
    /** The last time signature the host reported; 4/4 until it reports one. */
    int getHostNumerator() const noexcept { return hostNumerator.load(); }
    int getHostDenominator() const noexcept { return hostDenominator.load(); }
    /** True while the engine runs in step with the host's transport. */
    bool isHostSyncActive() const noexcept { return hostSyncActive.load(); }
    /** The host's position of the last block while the host plays; -1 when it does not. */
    double getLastHostPosition() const noexcept { return lastHostPpq.load(); }
    /** Takes a host's tempo and meter as if the last block had read them: the tempo drives the
        engine when followTempo is set, the meter when meterValid is. The values are taken as given. */
    void setHostReadings (bool followTempo, double tempo, bool meterValid, int numerator, int denominator) noexcept;
    /** Seconds until channels 1..15 are cut after a stop; -1 when no stop is counting down.
        Written by the audio thread, so exact only between blocks. */
    double getStopCountdownSeconds() const noexcept { return stopCountdownSeconds; }

    //==============================================================================
    // Settings kept in the saved state.

    /** True while the template's tempo is kept although the host reports one. */
    bool isUsingTemplateTempo() const noexcept { return useTemplateTempo.load(); }
    /** The host's tempo when the user made the tempo choice; a host tempo half a BPM away from it
        takes the host's tempo back. */
    double getTempoAtChoice() const noexcept { return tempoAtChoice.load(); }
    /** Restores the tempo choice of a saved state. */
    void restoreTempoChoice (bool useTemplate, double hostTempoAtChoice) noexcept;
    /** True while the tempo indicator blinks with the beat. */
    bool isTempoBlinkOn() const noexcept { return tempoBlink.load(); }
    /** Switches the tempo indicator's blinking on or off. */
    void setTempoBlink (bool shouldBlink) noexcept { tempoBlink.store (shouldBlink); }

    //==============================================================================
    // Audio block stages.

    /** Opens every block: serves the pending requests and the stop countdown, reads the play head
        and lets the engine compose the block when the transport runs. True when it composed. */
    bool runTransport (juce::MidiBuffer& midi, int numSamples) noexcept;
    /** Moves the engine and the metronome to a new sample rate: rewound when stopped, kept at the
        same musical place while playing. */
    void changeEngineSampleRate (double newRate) noexcept;

private:
    /** The transport's requests from the message thread that only the audio thread may act on,
        so that a Start right after a Stop is never overwritten by the Stop's countdown. */
    enum TransportCommand { noCommand, startCommand, stopCommand };

    void readPlayHead (int numSamples, bool& render) noexcept;
    void seekEngineToMeasure (int measure) noexcept;

    juce::AudioProcessor& audioProcessor;
    const ParameterValueTable& parameterValues;
    GenerativeEngine& generativeEngine;
    SamplerEngine& samplerEngine;
    OutputStages& output;

    std::atomic<bool> playing { false };
    std::atomic<bool> followHostTempo { false };
    std::atomic<bool> hostMeterValid { false };
    std::atomic<bool> hostPositionValid { false };
    std::atomic<bool> hostTempoValid { false };
    std::atomic<bool> useTemplateTempo { false };
    std::atomic<double> tempoAtChoice { 0.0 };
    std::atomic<double> hostTempo { 120.0 };
    std::atomic<int> hostNumerator { 4 };
    std::atomic<int> hostDenominator { 4 };
    std::atomic<bool> hostSyncActive { false };
    std::atomic<double> lastHostPpq { -1.0 };
    std::atomic<bool> restartRequested { false };
    std::atomic<int> restartMeasure { 1 };
    std::atomic<bool> allNotesOffRequested { false };
    std::atomic<double> stopCountdownSeconds { -1.0 };
    std::atomic<int> transportCommand { noCommand };
    std::atomic<bool> tempoBlink { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorTransport)
};
