#include "processor/OrvoSamplerAudioProcessor.h"

#include "processor/ParamIDs.h"

#include <cmath>

namespace
{
// Above this linear amplitude (about -4.4 dBFS) the safety limiter pulls the gain down.
constexpr float limiterCeiling = 0.6f;
constexpr float limiterAttack = 0.9f;
constexpr float limiterRecovery = 0.9995f;

// Far below anything audible; absorbs the rounding of many equal fade steps so that a fade of
// n blocks ends on its target after exactly n blocks.
constexpr float fadeRoundingTolerance = 1.0e-5f;

constexpr int previewChannel = 16;
constexpr float previewToneLevel = 0.3f;

/** The polynomial band-limited step that takes the aliasing out of a jump at phase 0. */
inline float polyBlep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}

inline float previewWaveform (int mode, float t, float dt) noexcept
{
    switch (mode)
    {
        case 2:
        {
            float shifted = t + 0.5f;
            if (shifted >= 1.0f)
                shifted -= 1.0f;
            return (t < 0.5f ? 1.0f : -1.0f) + polyBlep (t, dt) - polyBlep (shifted, dt);
        }
        case 3:
            return 2.0f * t - 1.0f - polyBlep (t, dt);
        default:
            return std::sin (juce::MathConstants<float>::twoPi * t);
    }
}
} // namespace

void OrvoSamplerAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const int numChannels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), (juce::uint32) juce::jmax (1, numChannels) };

    samplerEngine.synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        samplerEngine.channels[(size_t) channel].effects.prepare (spec);
        auto& channelBuffer = samplerEngine.synth.channels[(size_t) channel].channelBuffers;
        if (channelBuffer.getNumChannels() != numChannels || channelBuffer.getNumSamples() != blockSize)
            channelBuffer.setSize (numChannels, blockSize, false, true, false);
    }

    output.prepare (sampleRate);

    transport.changeEngineSampleRate (sampleRate);

    if (dryRecordBuffer.getNumChannels() != numChannels || dryRecordBuffer.getNumSamples() != blockSize)
        dryRecordBuffer.setSize (numChannels, blockSize, false, true, false);

    masterEffects.prepare (spec);
    parameterMirror.updateEngineParameters();
    effectLines.allocateFor (generativeEngine.getLiveTemplate(), parameterMirror.getSelectedPartIndex());
    audioRunning.store (true);
}

void OrvoSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    buffer.clear();

    transport.runTransport (midi, numSamples);

    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    output.capturePreviewNotes (midi);

    externalControlMap.handleControllerMessages (midi);

    parameterMirror.updateEngineParameters();

    // Rendering offline nothing waits for the message thread to allocate an effect's lines.
    if (offline)
        effectLines.serveRequests();

    // While the key/scale plan runs it owns the key, so the update above does not pass the knobs'
    // key on. The engine still gets its call once per block, with the key already in force: that
    // changes nothing but counts down the few blocks after a named state in which a plan change
    // cuts the notes that clash with it. Without it a plan change minutes later would still cut.
    if (auto& live = generativeEngine.getLiveTemplate(); live.keyScalePlan.keyScaleScheduleEnabled)
        generativeEngine.setKey (live.key, live.mode);

    const bool recording = recorder.isRecording();
    const bool takeDry = recording && recordDry.load();

    if (takeDry)
    {
        // A block longer than the device announced grows the dry buffer here, as it grows the
        // channel buffers, so that the recording still holds the dry parts it was asked for.
        if (dryRecordBuffer.getNumSamples() < numSamples || dryRecordBuffer.getNumChannels() != buffer.getNumChannels())
            dryRecordBuffer.setSize (buffer.getNumChannels(), juce::jmax (numSamples, dryRecordBuffer.getNumSamples()),
                                     false, true, true);

        juce::AudioBuffer<float> dryView (dryRecordBuffer.getArrayOfWritePointers(), dryRecordBuffer.getNumChannels(), numSamples);
        samplerEngine.renderNextBlock (buffer, midi, 0, numSamples, &dryView, output.getTrimGainLinear());
        recorder.pushBlock (dryView);
    }
    else
    {
        samplerEngine.renderNextBlock (buffer, midi, 0, numSamples, nullptr, output.getTrimGainLinear());
    }

    masterEffects.process (buffer);
    output.silenceNonFinite (buffer);

    output.applyOutputFade (buffer);

    if (recording && ! takeDry)
        recorder.pushBlock (buffer);

    output.renderMetronome (buffer, numSamples);

    output.applySafetyLimiter (buffer);
    output.renderFilePreview (buffer);
    output.renderPreviewTones (buffer);
    output.silenceNonFinite (buffer);
}

//==============================================================================
const EffectsChain& OrvoSamplerAudioProcessor::getEffectsChainInView() const
{
    if (parameterMirror.isMasterFxMode())
        return masterEffects;

    const auto& parts = generativeEngine.getLiveTemplate().parts;
    int channel = 1;

    if (! parts.empty())
    {
        const auto index = (size_t) juce::jlimit (0, (int) parts.size() - 1, parameterMirror.getSelectedPartIndex());
        channel = juce::jlimit (1, SamplerEngine::numChannels, parts[index].midiChannel);
    }

    return samplerEngine.channels[(size_t) channel].effects;
}

juce::String OrvoSamplerAudioProcessor::getNonFiniteDiagnostic() const
{
    const auto synthesis = samplerEngine.getNonFiniteDiagnostic();

    if (synthesis.isNotEmpty())
        return synthesis;

    const auto& chain = getEffectsChainInView();
    const int stage = chain.getFirstNonFiniteStage();

    if (stage >= 0)
        return juce::String ("NaN/Inf: ") + EffectsChain::nonFiniteStageNames[juce::jmin (stage, 2)] + " "
               + SamplerEngine::sideLetter (chain.getFirstNonFiniteChannel());

    // Caught on its way out, from a chain out of view or a stage after the chains.
    const int outputChannel = output.getNonFiniteOutputChannel();

    if (outputChannel >= 0)
        return "NaN/Inf: Output " + SamplerEngine::sideLetter (outputChannel);

    return {};
}

//==============================================================================
void OutputStages::applyOutputFade (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    const float target = juce::jlimit (0.0f, 1.0f, fadeTargetGain.load());
    const float seconds = fadeSeconds.load();
    const double rate = fadeSampleRate > 8000.0 ? fadeSampleRate : 8000.0;
    const auto step = (float) (numSamples / (rate * (seconds > 0.01f ? (double) seconds : 0.01)));

    const float start = fadeGain;
    float end = start;

    if (start > target)
        end = juce::jmax (start - step, target);
    else if (start < target)
        end = juce::jmin (start + step, target);

    if (std::abs (end - target) <= fadeRoundingTolerance)
        end = target;

    if (numSamples > 0 && (start != 1.0f || end != 1.0f))
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.applyGainRamp (c, 0, numSamples, start, end);

    fadeGain = end;
    publishedFadeGain = end;
}

void OutputStages::renderMetronome (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto& live = processor.generativeEngine.getLiveTemplate();
    const auto& values = processor.parameterMirror.getValueTable();
    metronome.render (buffer, numSamples, values.metronomeEnabled.get() >= 0.5f,
                      values.metronomeGain.get(), live.tempoBpm, live.meterNumerator, live.meterDenominator);
    publishBeat();
}

void OutputStages::silenceNonFinite (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channel = SamplerEngine::firstNonFiniteSide (buffer, 0, buffer.getNumSamples());

    if (channel < 0)
        return;

    int expected = -1;
    nonFiniteOutputChannel.compare_exchange_strong (expected, channel, std::memory_order_relaxed);
    buffer.clear();
}

void OutputStages::applySafetyLimiter (juce::AudioBuffer<float>& buffer) noexcept
{
    const int limited = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < limited; ++c)
    {
        limitChannel (buffer.getWritePointer (c), buffer.getNumSamples(), limiterGains[c]);
        publishedLimiterGains[c].store (limiterGains[c], std::memory_order_relaxed);
    }
}

void OutputStages::limitChannel (float* samples, int numSamples, float& gain) noexcept
{
    float g = gain;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float level = std::abs (x);
        const float target = level > limiterCeiling ? limiterCeiling / level : 1.0f;
        const float coefficient = g > target ? limiterAttack : limiterRecovery;
        g = coefficient * g + (1.0f - coefficient) * target;
        samples[i] = x * g;
    }

    gain = g;
}

//==============================================================================
void OutputStages::capturePreviewNotes (juce::MidiBuffer& midi) noexcept
{
    if (keysPlayMode.load() == 0)
    {
        // The review window closed or switched back to the instrument: sounding tones fade out.
        if (anyPreviewToneActive)
            for (auto& tone : previewTones)
                tone.held = false;

        return;
    }

    previewMidiScratch.clear();

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int status = metadata.numBytes > 0 ? data[0] : 0;

        if (status >= 0xf0 || (status & 0xf0) < 0x80 || (status & 0x0f) + 1 != previewChannel)
        {
            previewMidiScratch.addEvent (data, metadata.numBytes, metadata.samplePosition);
            continue;
        }

        const int kind = status & 0xf0;
        const int data1 = metadata.numBytes > 1 ? juce::jlimit (0, 127, (int) data[1]) : 0;
        const int data2 = metadata.numBytes > 2 ? (int) data[2] : 0;

        if (kind == 0x90 && data2 > 0)
        {
            auto& tone = previewTones[(size_t) data1];

            if (! tone.active)
            {
                tone.phase = 0.0f;
                tone.level = 0.0f;
            }

            tone.active = true;
            tone.held = true;
            anyPreviewToneActive = true;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            previewTones[(size_t) data1].held = false;
        }
        else if (kind == 0xb0 && (data1 == 123 || data1 == 120))
        {
            for (auto& tone : previewTones)
                tone.held = false;
        }
        else
        {
            previewMidiScratch.addEvent (data, metadata.numBytes, metadata.samplePosition);
        }
    }

    midi.swapWith (previewMidiScratch);
}

void OutputStages::renderPreviewTones (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! anyPreviewToneActive)
        return;

    const auto sr = (float) previewSampleRate;
    const int mode = keysPlayMode.load();
    const float amplitude = previewToneLevel * (mode == 1 ? 1.0f : 0.6f);
    const float attackStep = 1.0f / (0.005f * sr);
    const float releaseStep = 1.0f / (0.06f * sr);

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    auto* const* out = buffer.getArrayOfWritePointers();
    bool stillActive = false;

    for (int note = 0; note < (int) previewTones.size(); ++note)
    {
        auto& tone = previewTones[(size_t) note];

        if (! tone.active)
            continue;

        const auto dt = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0) / sr);
        float phase = tone.phase;
        float level = tone.level;

        for (int s = 0; s < numSamples; ++s)
        {
            if (tone.held)
            {
                level = juce::jmin (1.0f, level + attackStep);
            }
            else
            {
                level -= releaseStep;

                if (level <= 0.0f)
                {
                    level = 0.0f;
                    tone.active = false;
                    break;
                }
            }

            const float value = level * previewWaveform (mode, phase, dt) * amplitude;

            phase += dt;
            if (phase >= 1.0f)
                phase -= std::floor (phase);

            for (int c = 0; c < numChannels; ++c)
                out[c][s] += value;
        }

        tone.phase = phase;
        tone.level = level;
        stillActive = stillActive || tone.active;
    }

    anyPreviewToneActive = stillActive;
}

void OutputStages::renderFilePreview (juce::AudioBuffer<float>& buffer) noexcept
{
    fileAuditioner.render (buffer);
}
