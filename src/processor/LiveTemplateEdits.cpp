#include "processor/LiveTemplateEdits.h"

#include "engine/GenerativeEngine.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"

LiveTemplateEdits::LiveTemplateEdits (const Siblings& s) : siblings (s)
{
}

//==============================================================================
GenerativeTemplate LiveTemplateEdits::copyLiveTemplate() const
{
    // The audio callback runs each block under this lock.
    const juce::ScopedLock sl (siblings.audioProcessor.getCallbackLock());
    return siblings.generativeEngine.getLiveTemplate();
}

void LiveTemplateEdits::readLiveTemplate (const std::function<void (const GenerativeTemplate&)>& read) const
{
    if (! read)
        return;

    const juce::ScopedLock sl (siblings.audioProcessor.getCallbackLock());
    read (siblings.generativeEngine.getLiveTemplate());
}

const std::vector<ParsedMidiImport>& LiveTemplateEdits::getMidiImports() const noexcept
{
    return siblings.generativeEngine.getMidiImports();
}

void LiveTemplateEdits::editLiveTemplate (const std::function<void (GenerativeTemplate&)>& edit)
{
    if (! edit)
        return;

    const juce::ScopedLock sl (siblings.audioProcessor.getCallbackLock());
    edit (siblings.generativeEngine.getLiveTemplate());
}

//==============================================================================
// Template-wide edits. Each is one step with the audio block held off, so a block never composes
// with half of a change.

void LiveTemplateEdits::setGenerativeTemplateGameAudio (bool isGameAudio)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.getLiveTemplate().gameAudio = isGameAudio;

    // Either answer settles the kind, so save-as no longer needs to ask.
    templateKindKnown = true;
}

void LiveTemplateEdits::setGenerativeTemplateMoods (const std::vector<juce::String>& moods)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.getLiveTemplate().moods = GenerativeTemplate::normalisedMoods (moods);
}

void LiveTemplateEdits::setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);
    siblings.generativeEngine.setKeyScaleChanges (std::move (plan));
}

juce::String LiveTemplateEdits::setPartName (int partIndex, const juce::String& name)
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

void LiveTemplateEdits::setKeyAndScaleTogether (int keyRoot, int modeIndex)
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
