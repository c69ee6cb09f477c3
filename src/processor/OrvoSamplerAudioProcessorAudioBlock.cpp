#include "processor/OrvoSamplerAudioProcessor.h"

#include "processor/ParamIDs.h"

#include <cmath>

void OrvoSamplerAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    const int numChannels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, blockSize), (juce::uint32) juce::jmax (1, numChannels) };

    samplerEngine.synth.setCurrentPlaybackSampleRate (sampleRate);

    samplerEngine.resetEffectsChainsState (spec);
    samplerEngine.synth.prepareChannelBuffers (numChannels, blockSize);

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

    // Rendering offline nothing waits for the message thread to allocate an effect's lines, unless
    // the render's owner serves them between blocks; a real-time processor leaves them to it.
    effectLines.serveFromAudioBlock();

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

    return samplerEngine.getChannel (channel).effects;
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
