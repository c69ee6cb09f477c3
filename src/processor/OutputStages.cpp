#include "processor/OutputStages.h"

OutputStages::OutputStages (OrvoSamplerAudioProcessor& owner)
    : processor (owner)
{
}

void OutputStages::prepare (double sampleRate)
{
    fadeSampleRate = sampleRate;

    const double previewRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    previewSampleRate = previewRate;
    fileAuditioner.outputSampleRate = previewRate;
    previewMidiScratch.ensureSize (8192);
}

void OutputStages::startFade (float targetGain, float seconds) noexcept
{
    // The time first, so that a block seeing the new target never paces it with the old time.
    fadeSeconds.store (seconds);
    fadeTargetGain.store (targetGain);
}

void OutputStages::setFadeGainImmediately (float gain) noexcept
{
    fadeTargetGain.store (gain);
    fadeGain = gain;
    publishedFadeGain.store (gain);
}

void OutputStages::changeMetronomeSampleRate (double newRate, int64_t position) noexcept
{
    metronome.sampleRate = newRate;
    metronome.clickSamplesLeft = 0;
    metronome.position = position;
    publishBeat();
}

void OutputStages::moveMetronomeTo (int64_t position) noexcept
{
    metronome.position = position;
    publishBeat();
}

OutputStages::PublishedBeat OutputStages::getPublishedBeat() const noexcept
{
    return { publishedBeatPosition.load (std::memory_order_relaxed),
             publishedSamplesPerBeat.load (std::memory_order_relaxed),
             publishedBeatsPerBar.load (std::memory_order_relaxed) };
}

void OutputStages::publishBeat() noexcept
{
    publishedBeatPosition.store (metronome.position, std::memory_order_relaxed);
    publishedSamplesPerBeat.store (metronome.samplesPerBeat, std::memory_order_relaxed);
    publishedBeatsPerBar.store (metronome.beatsPerBar, std::memory_order_relaxed);
}
