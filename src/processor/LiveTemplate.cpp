/*
 * Holds the parts of the live template that need no engine: the handler for requested template
 * files, the saved baseline text, and the timer and files of the difference log. Setting a new
 * baseline also rearms the log, which the timer drives through checkTemplateDifferences once it
 * has been started.
 */
#include "processor/LiveTemplate.h"

#include "base/AppFolders.h"

LiveTemplate::LiveTemplate (const Siblings& s)
    : siblings (s),
      templateDiffMarkerFile (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvo-log-dirty")),
      templateDiffLogFile (AppFolders::stateFolder().getChildFile ("dirty-diff.txt"))
{
    recentTemplates.setMaxNumberOfItems (10);
    recentInstruments.setMaxNumberOfItems (10);
}

//==============================================================================
void LiveTemplate::setTemplateFileRequestHandler (std::function<void (const juce::File&)> handler)
{
    onTemplateFileRequested = std::move (handler);
}

void LiveTemplate::requestTemplateFile (const juce::File& file)
{
    // Calling an empty std::function throws, so a request without a handler is dropped here.
    if (onTemplateFileRequested)
        onTemplateFileRequested (file);
}

void LiveTemplate::setSavedTemplateJson (const juce::String& json)
{
    savedTemplateJson = json;
    templateDiffLogged = false;
}

//==============================================================================
void LiveTemplate::startTemplateDiffLog()
{
    templateDiffLogTimer.startTimer (30000);
}

void LiveTemplate::stopTemplateDiffLog()
{
    templateDiffLogTimer.stopTimer();
}

void LiveTemplate::setTemplateDiffLogFiles (const juce::File& markerFile, const juce::File& logFile)
{
    templateDiffMarkerFile = markerFile;
    templateDiffLogFile = logFile;
}
