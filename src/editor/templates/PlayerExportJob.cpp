#include "editor/templates/PlayerExportJob.h"

#include <thread>

namespace
{
constexpr int exportPollIntervalMs = 100;
// Cancel waits for the job's thread for as long as it takes; JUCE would otherwise kill it.
constexpr int neverKill = -1;
} // namespace

PlayerExportJob::PlayerExportJob (GenerativeTemplate templateToExport, juce::StringArray starterInstrumentNames,
                                  juce::File targetFile, Completion onComplete, juce::Component* componentToCentreAround,
                                  Hooks testHooks)
    : juce::ThreadWithProgressWindow ("Exporting to ORVO Player...", true, true, neverKill, "Cancel", componentToCentreAround),
      exportedTemplate (std::move (templateToExport)),
      starterNames (std::move (starterInstrumentNames)),
      target (std::move (targetFile)),
      completion (std::move (onComplete)),
      hooks (std::move (testHooks))
{
}

PlayerExportJob::~PlayerExportJob() = default;

juce::StringArray PlayerExportJob::findStarterInstrumentNames (const juce::File& starterContentFolder)
{
    juce::StringArray names;

    for (const auto& file : starterContentFolder.getChildFile ("Instruments").findChildFiles (juce::File::findFiles, false, "*.oin"))
        names.add (file.getFileName());

    return names;
}

void PlayerExportJob::run()
{
    std::thread writer ([this]
    {
        result = PlayerPackage::write (exportedTemplate, starterNames, target, &progress, error, &cancelRequested,
                                       PlayerPackage::maxZipBytes, hooks.writerReached);
        writerDone.store (true);
        notify();
    });

    // A stop request (Cancel) wakes the wait early and is handed on to the writer, but the loop
    // ends only once the writer has returned.
    while (! writerDone.load())
    {
        setProgress (juce::jlimit (0.0, 1.0, progress.load()));

        if (threadShouldExit() && ! cancelRequested.load())
        {
            cancelRequested.store (true);

            if (hooks.cancelHandedToWriter != nullptr)
                hooks.cancelHandedToWriter();
        }

        wait (exportPollIntervalMs);
    }

    writer.join();
    setProgress (juce::jlimit (0.0, 1.0, progress.load()));
}

void PlayerExportJob::threadComplete (bool userPressedCancel)
{
    if (completion != nullptr)
        completion (*this, userPressedCancel);

    delete this;
}
