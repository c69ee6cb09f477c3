#include "processor/LiveTemplate.h"

#include "engine/GenerativeEngine.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"

// Template-wide edits of the live template. Each is one step with the audio block held off, so a
// block never composes with half of a change.

void LiveTemplate::setGenerativeTemplateGameAudio (bool isGameAudio)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.getLiveTemplate().gameAudio = isGameAudio;

    // Either answer settles the kind, so save-as no longer needs to ask.
    templateKindKnown = true;
}

void LiveTemplate::setGenerativeTemplateMoods (const std::vector<juce::String>& moods)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.getLiveTemplate().moods = GenerativeTemplate::normalisedMoods (moods);
}

void LiveTemplate::setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.setKeyScaleChanges (std::move (plan));
}

juce::String LiveTemplate::setPartName (int partIndex, const juce::String& name)
{
    juce::String named;
    editLiveTemplate ([&] (GenerativeTemplate& t)
    {
        siblings.generativeEngine.setPartName (partIndex, name);
        if (juce::isPositiveAndBelow (partIndex, t.parts.size()))
            named = t.parts[(size_t) partIndex].name;
    });
    return named;
}

void LiveTemplate::setKeyAndScaleTogether (int keyRoot, int modeIndex)
{
    if (siblings.parameters.getParameter (ParamIDs::generativeKeyRoot) == nullptr
        || siblings.parameters.getParameter (ParamIDs::generativeKeyMode) == nullptr)
        return;

    // The block takes both values over at its start; held off meanwhile, it never composes with
    // the new root in the old mode or the old root in the new mode.
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, (float) keyRoot);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeKeyMode, (float) modeIndex);
}
