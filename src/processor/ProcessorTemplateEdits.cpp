#include "processor/OrvoSamplerAudioProcessor.h"

#include "processor/ParamIDs.h"

// Template-wide edits of the live template. Each is one step with the audio block held off, so a
// block never composes with half of a change.

void OrvoSamplerAudioProcessor::setGenerativeTemplateGameAudio (bool isGameAudio)
{
    const ScopedProcessingSuspend suspend (*this);
    generativeEngine.getLiveTemplate().gameAudio = isGameAudio;

    // Either answer settles the kind, so save-as no longer needs to ask.
    templateKindKnown = true;
}

void OrvoSamplerAudioProcessor::setGenerativeTemplateMoods (const std::vector<juce::String>& moods)
{
    const ScopedProcessingSuspend suspend (*this);
    generativeEngine.getLiveTemplate().moods = GenerativeTemplate::normalisedMoods (moods);
}

void OrvoSamplerAudioProcessor::setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan)
{
    const ScopedProcessingSuspend suspend (*this);
    generativeEngine.setKeyScaleChanges (std::move (plan));
}

void OrvoSamplerAudioProcessor::setKeyAndScaleTogether (int keyRoot, int modeIndex)
{
    if (parameters.getParameter (ParamIDs::generativeKeyRoot) == nullptr
        || parameters.getParameter (ParamIDs::generativeKeyMode) == nullptr)
        return;

    // The block takes both values over at its start; held off meanwhile, it never composes with
    // the new root in the old mode or the old root in the new mode.
    const ScopedProcessingSuspend suspend (*this);
    parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, (float) keyRoot);
    parameterMirror.writeParameter (ParamIDs::generativeKeyMode, (float) modeIndex);
}
