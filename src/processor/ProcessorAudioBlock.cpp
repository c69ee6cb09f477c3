/*
 * Prepares the processor for a sample rate and block size, then renders each block as a chain over
 * one output buffer. The transport, keyboard and controller steps handle the MIDI first, because
 * the sampler plays from that same MIDI buffer; master effects, recorder and metronome follow.
 * processBlock relies on the buffers and rates set in prepareToPlay, so that must run first.
 */
#include "processor/OrvoSamplerAudioProcessor.h"

#include "processor/ParamIDs.h"

void OrvoSamplerAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const int numChannels = getTotalNumOutputChannels();
    // Both counts are raised to at least 1, so a block size of 0 or a layout without outputs still
    // gives the effects a usable spec.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), (juce::uint32) juce::jmax (1, numChannels) };

    samplerEngine.synth.setCurrentPlaybackSampleRate (sampleRate);
    samplerEngine.fadeSampleRate = sampleRate;

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        samplerEngine.effects[(size_t) channel].prepare (spec);
        auto& channelBuffer = samplerEngine.synth.channelBuffers[(size_t) channel];
        if (channelBuffer.getNumChannels() != numChannels || channelBuffer.getNumSamples() != blockSize)
            channelBuffer.setSize (numChannels, blockSize, false, true, false);
    }

    const double previewRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    previewSampleRate = previewRate;
    fileAuditioner.outputSampleRate = previewRate;
    previewMidiScratch.ensureSize (8192);

    changeEngineSampleRate (sampleRate);

    if (dryRecordBuffer.getNumChannels() != numChannels || dryRecordBuffer.getNumSamples() != blockSize)
        dryRecordBuffer.setSize (numChannels, blockSize, false, true, false);

    masterEffects.prepare (spec);
    updateEngineParameters();
}

void OrvoSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    buffer.clear();

    runTransport (midi, numSamples);

    // The last argument merges notes played on the on-screen keyboard into midi, so this must
    // precede the sampler's render.
    keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);

    if (keysPlayMode.load() != 0 || anyPreviewToneActive)
        capturePreviewNotes (midi);

    externalControlMap.handleControllerMessages (midi);

    updateEngineParameters();

    const bool recording = recorder.isRecording();
    // A dry take needs room for the whole block: with 512 samples prepared and 1024 arriving,
    // takeDry is false and the processed output is recorded instead.
    const bool takeDry = recording && recordDry.load() && dryRecordBuffer.getNumSamples() >= numSamples
                         && dryRecordBuffer.getNumChannels() == buffer.getNumChannels();

    if (takeDry)
    {
        // Borrows dryRecordBuffer's memory at this block's length, so a 200-sample block in a
        // 512-sample buffer pushes 200 samples and no stale tail.
        juce::AudioBuffer<float> dryView (dryRecordBuffer.getArrayOfWritePointers(), dryRecordBuffer.getNumChannels(), numSamples);
        samplerEngine.renderNextBlock (buffer, midi, 0, numSamples, &dryView);
        recorder.pushBlock (dryView);
    }
    else
    {
        samplerEngine.renderNextBlock (buffer, midi, 0, numSamples, nullptr);
    }

    masterEffects.process (buffer);

    applyOutputFade (buffer);

    // Pushed before the metronome renders, so the click stays out of the recording.
    if (recording && ! takeDry)
        recorder.pushBlock (buffer);

    const auto& live = generativeEngine.liveTemplate;
    metronome.render (buffer, numSamples, parameterValue (ParamIDs::metronomeEnabled) >= 0.5f,
                      parameterValue (ParamIDs::metronomeGain), live.tempoBpm, live.meterNumerator, live.meterDenominator);

    applySafetyLimiter (buffer);
    renderFilePreview (buffer);
    renderPreviewTones (buffer);
}

juce::String OrvoSamplerAudioProcessor::getNonFiniteDiagnostic() const { return {}; }
void OrvoSamplerAudioProcessor::capturePreviewNotes (juce::MidiBuffer&) noexcept {}
void OrvoSamplerAudioProcessor::renderPreviewTones (juce::AudioBuffer<float>&) noexcept {}
void OrvoSamplerAudioProcessor::renderFilePreview (juce::AudioBuffer<float>&) noexcept {}
void OrvoSamplerAudioProcessor::applyOutputFade (juce::AudioBuffer<float>&) noexcept {}
void OrvoSamplerAudioProcessor::applySafetyLimiter (juce::AudioBuffer<float>&) noexcept {}
