#include "processor/LiveTemplate.h"

#include "base/AppFolders.h"
#include "engine/GenerativeEngine.h"
#include "processor/EffectLinesKeeper.h"
#include "processor/NamedStates.h"
#include "processor/PartOrderFollowers.h"
#include "processor/PartParameterMirror.h"
#include "processor/TemplatePreload.h"
#include "processor/UndoHistory.h"
#include "sampler/EffectsChain.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

LiveTemplate::LiveTemplate (const Siblings& s)
    : siblings (s),
      templateDiffMarkerFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvo-log-dirty")),
      templateDiffLogFile (AppFolders::stateFolder().getChildFile ("dirty-diff.txt"))
{
    recentTemplates.setMaxNumberOfItems (10);
    recentInstruments.setMaxNumberOfItems (10);

    siblings.partOrder.add ([this] (const std::vector<int>& newIndexOf) { followPartOrder (newIndexOf); });
}

//==============================================================================
void LiveTemplate::setTemplateFileRequestHandler (std::function<void (const juce::File&)> handler)
{
    onTemplateFileRequested = std::move (handler);
}

void LiveTemplate::requestTemplateFile (const juce::File& file)
{
    if (onTemplateFileRequested)
        onTemplateFileRequested (file);
}

void LiveTemplate::setSavedTemplateJson (const juce::String& json)
{
    savedTemplateJson = json;
    templateDiffLogged = false;
}

//==============================================================================
juce::String LiveTemplate::getChannelInstrumentFile (int channel) const
{
    return SamplerEngine::isValidChannel (channel) ? channelInstrumentFiles[(size_t) channel] : juce::String();
}

void LiveTemplate::setChannelInstrumentFile (int channel, const juce::String& path)
{
    if (SamplerEngine::isValidChannel (channel))
        channelInstrumentFiles[(size_t) channel] = path;
}

juce::String LiveTemplate::getChannelMissingInstrumentFile (int channel) const
{
    return SamplerEngine::isValidChannel (channel) ? channelMissingInstrumentFiles[(size_t) channel] : juce::String();
}

void LiveTemplate::setChannelMissingInstrumentFile (int channel, const juce::String& path)
{
    if (SamplerEngine::isValidChannel (channel))
        channelMissingInstrumentFiles[(size_t) channel] = path;
}

//==============================================================================
void LiveTemplate::addImportJob (juce::ThreadPoolJob* job)
{
    midiImportPool.addJob (job, true);
}

void LiveTemplate::addInstrumentSaveJob (juce::ThreadPoolJob* job)
{
    instrumentSavePool.addJob (job, true);
}

void LiveTemplate::drainJobs()
{
    midiImportPool.removeAllJobs (true, -1);
    instrumentSavePool.removeAllJobs (true, -1);
    templateDiffLogTimer.stopTimer();
}

//==============================================================================
void LiveTemplate::startTemplateDiffLog()
{
    templateDiffLogTimer.startTimer (30000);
}

void LiveTemplate::setTemplateDiffLogFiles (const juce::File& markerFile, const juce::File& logFile)
{
    templateDiffMarkerFile = markerFile;
    templateDiffLogFile = logFile;
}
