#pragma once

#include "model/GenerativeTemplate.h"
#include "processor/PlayerPackage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/**
    One export of a template for the companion player, behind a modal progress window with a
    "Cancel" button.

    The package writer (PlayerPackage::write) runs on a thread of its own; the job's thread only
    passes the writer's progress to the window every 100 ms and waits for it. Cancel asks the
    writer to stop, through the flag it polls, and the job then waits for it to return, without a
    time limit: the writer works on the job's template, names, target and error text, so neither
    thread may end, let alone be killed, while it runs. A writer that stops early leaves the old
    target as it was; one that was already past its last check finishes the package, and the job
    then reports that as a success.

    The job owns a copy of the template, taken before it starts, and deletes itself once the
    completion function, called on the message thread, has seen its outcome. Its hooks let a test
    hold the writer at a known point of the write and learn when a Cancel has reached it, so the
    order of the two threads is the test's, not the machine's.
*/
class PlayerExportJob : public juce::ThreadWithProgressWindow
{
public:
    /** Called on the message thread once the writer has returned; cancelled tells whether the
        user pressed Cancel. The job is deleted right after it returns. */
    using Completion = std::function<void (const PlayerExportJob& job, bool cancelled)>;

    /** Where a test watches or holds the export; both are empty in normal use. They are set
        before the threads start and never change, so each thread may call its own. */
    struct Hooks
    {
        /** Called on the writer's thread at each point of the package's write. */
        PlayerPackage::WriteHook writerReached;
        /** Called on the job's thread once it has handed the user's Cancel to the writer. */
        std::function<void()> cancelHandedToWriter;
    };

    PlayerExportJob (GenerativeTemplate templateToExport, juce::StringArray starterInstrumentNames, juce::File target,
                     Completion completion, juce::Component* componentToCentreAround = nullptr, Hooks hooks = {});
    ~PlayerExportJob() override;

    /** The file names of the starter instruments in the starter content's "Instruments" folder,
        which the player ships with; empty when there is no such folder. */
    static juce::StringArray findStarterInstrumentNames (const juce::File& starterContentFolder);

    /** True once the writer has completed the package at the target. */
    bool succeeded() const noexcept { return result; }
    /** The writer's sentence when it failed; empty otherwise. */
    const juce::String& getError() const noexcept { return error; }
    const juce::File& getTarget() const noexcept { return target; }
    const GenerativeTemplate& getTemplate() const noexcept { return exportedTemplate; }

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    const GenerativeTemplate exportedTemplate;
    const juce::StringArray starterNames;
    const juce::File target;
    Completion completion;
    const Hooks hooks;

    // Written by the writer thread, read by the job's thread while the writer runs.
    std::atomic<double> progress { 0.0 };
    std::atomic<bool> cancelRequested { false };
    std::atomic<bool> writerDone { false };
    // Written by the writer thread only, read after it has been joined.
    bool result = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerExportJob)
};
