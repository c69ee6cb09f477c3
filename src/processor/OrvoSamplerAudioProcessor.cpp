#include "processor/OrvoSamplerAudioProcessor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "processor/ParamIDs.h"
#include "processor/ParameterLayout.h"

OrvoSamplerAudioProcessor::OrvoSamplerAudioProcessor (bool isOffline)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      offline (isOffline)
{
    generativeEngine.newBlankTemplate();

    if (! offline)
    {
        liveTemplate.startTemplateDiffLog();
        effectLines.startServing();
    }

    // An offline render has no message loop that would serve the lines between its blocks.
    effectLines.serveInAudioBlock (offline);

    // Once per process: a second processor while the copy runs starts nothing.
    if (! offline)
        OrvoLibrary::installBundledInstrumentsInBackground();

    parameterMirror.loadSelectedPartIntoParameters();
    // The blank template is where a fresh processor starts, not a change of the user's.
    liveTemplate.markTemplateSaved();

    remoteControl.startFromSettings (! offline);

    installUndoHooks();
    if (! offline)
        undoHistory.attach();

    loadSavedControllerMappings();
    externalControlMap.attachParameters (&parameters);

    if (! offline)
        recordingThread.startThread (juce::Thread::Priority::normal);

    automation.startListening();
}

OrvoSamplerAudioProcessor::~OrvoSamplerAudioProcessor()
{
    lifetimeToken.reset();

    automation.stopListening();

    // A recording's writer is waited for, never killed halfway through a write of its file.
    recordingThread.stopThread (-1);

    // Jobs on these pools work on the sampler, the engine and the template; they must be finished
    // while all of those still exist. The live template and its jobs are declared first, so their
    // timer and pools, stopped and drained here, are destroyed after everything the jobs touch.
    templateJobs.drainJobs();
    liveTemplate.stopTemplateDiffLog();
    samplerEngine.pool.removeAllJobs (true, -1);

    namedStates.stopRamps();
    externalControlMap.attachParameters (nullptr);
}

juce::AudioProcessorValueTreeState::ParameterLayout OrvoSamplerAudioProcessor::createParameterLayout()
{
    return ParameterLayout::create();
}

void OrvoSamplerAudioProcessor::loadSavedControllerMappings()
{
    // An unusable saved list falls back to the defaults; the reason is of no use to anybody here.
    juce::String ignoredError;
    externalControlMap.load (ignoredError);
}

void OrvoSamplerAudioProcessor::installUndoHooks()
{
    UndoHistory::Hooks hooks;

    hooks.getEditContext = [this]
    {
        return UndoHistory::EditContext { parameterMirror.getSelectedPartIndex(), parameterMirror.isMasterFxMode() };
    };

    // A step of a part-view parameter is only meaningful in the view it was made in: bring back
    // the master-effects mode and the part before the value is written.
    hooks.applyEditContext = [this] (const UndoHistory::EditContext& context)
    {
        if (context.masterFxMode != parameterMirror.isMasterFxMode())
        {
            parameterMirror.setMasterFxMode (context.masterFxMode);
            parameterMirror.loadSelectedPartIntoParameters();
        }

        const int partCount = (int) generativeEngine.getLiveTemplate().parts.size();
        if (partCount > 0 && context.selectedPart != parameterMirror.getSelectedPartIndex())
            parameterMirror.selectGenerativePartAndLoad (juce::jlimit (0, partCount - 1, context.selectedPart));
    };

    hooks.isPartParameter = [this] (const juce::String& id) { return parameterMirror.getPartParameterIds().count (id) > 0; };

    // While the key/scale plan runs it owns the key and scale: the engine takes neither from the
    // parameters and the window puts them back to the plan's, so a step for a key or scale chosen
    // meanwhile would undo nothing.
    hooks.isIgnoredParameter = [this] (const juce::String& id)
    {
        if (id == ParamIDs::generativeKeyRoot || id == ParamIDs::generativeKeyMode)
        {
            bool planRuns = false;
            templateEdits.readLiveTemplate ([&planRuns] (const GenerativeTemplate& live) { planRuns = live.keyScalePlan.keyScaleScheduleEnabled; });
            return planRuns;
        }

        return id == ParamIDs::generativeSelectedPart || id == ParamIDs::metronomeEnabled
               || id == ParamIDs::syncToHostTransport;
    };

    hooks.onChange = [this]
    {
        if (onHistoryChanged)
            onHistoryChanged();
    };

    undoHistory.setHooks (std::move (hooks));
}

juce::AudioProcessorEditor* OrvoSamplerAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OrvoSamplerAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}

//==============================================================================
void OrvoSamplerAudioProcessor::beginProcessingSuspend()
{
    const juce::ScopedLock sl (getCallbackLock());

    if (suspendDepth++ == 0)
        suspendProcessing (true);
}

void OrvoSamplerAudioProcessor::endProcessingSuspend()
{
    const juce::ScopedLock sl (getCallbackLock());

    if (suspendDepth > 0 && --suspendDepth == 0)
        suspendProcessing (false);
}
