// Auto-mapping a folder of samples from the instrument menu: the folder chooser with its options,
// the request, and what its result opens (the review window or the confirmation banner).

#include "editor/instruments/InstrumentsController.h"

#include "base/AppFolders.h"
#include "editor/instruments/ImportResultsDialogContent.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "ui/ImportConfirmationBanner.h"

// Takes a sample folder from the chooser to an auto-mapped instrument that is ready to be kept.
// Control runs in three steps, each continuing in a callback that holds the controller weakly: the
// chooser hands folder and options to autoMapFolderChosen, that starts the mapping job, and
// autoMapFinished sorts the answer. A failure ends in an alert, a melodic map with something to
// check opens the review window, and the rest get the banner. Both successful endings reset
// autoMapPitchShift, the running count behind the banner's text. Every ending calls
// instrumentChanged, which replaces the progress text set before the job.
void InstrumentsController::chooseInstrumentFolder()
{
    // Remembered for the run only: the next chooser opens beside the folder used last.
    static juce::File lastAutoMapFolderChosen;

    // Falls back to the music folder on the first run, when nothing is remembered yet, and also
    // when the remembered folder has been deleted or its drive unplugged since.
    const auto start = lastAutoMapFolderChosen != juce::File() && lastAutoMapFolderChosen.isDirectory()
                           ? lastAutoMapFolderChosen
                           : AppFolders::nearestExistingFolder (juce::File::userMusicDirectory);

    // Kept in a member because the request below carries only a raw pointer to it, and the answer
    // reads it after this function has returned. Assigning here destroys the options of the
    // previous chooser.
    mappingOptions = std::make_unique<AutoMapPitchSourceOptionsComponent>();

    auto chosen = [safeThis = juce::WeakReference<InstrumentsController> (this)] (const juce::File& folder)
    {
        if (safeThis == nullptr)
            return;

        // Read even from a switched-off menu; both are sent with every request.
        auto pitchSource = AutoMapper::FileNames;
        auto mappingMode = AutoMapper::Melodic;
        if (auto* options = safeThis->mappingOptions.get())
        {
            pitchSource = options->getPitchSource();
            mappingMode = options->getMappingMode();
        }

        // A cancelled choice ends here, before the remembered folder is touched, so cancelling
        // does not change where the next chooser opens.
        if (folder == juce::File() || ! folder.isDirectory())
            return;

        // Remembers the parent, so the next chooser lists the neighbours of the chosen folder:
        // after Samples/Piano it opens at Samples.
        lastAutoMapFolderChosen = folder.getParentDirectory();
        safeThis->autoMapFolderChosen (folder, pitchSource, mappingMode);
    };

    FileRequest request;
    request.kind = FileRequest::Kind::sampleFolder;
    request.title = "Select a folder of samples to auto-map";
    request.startFolder = start;
    request.options = mappingOptions.get();
    prompts.chooseFile (request, std::move (chosen));
}

void InstrumentsController::autoMapFolderChosen (const juce::File& folder, AutoMapper::PitchSource pitchSource,
                                                 AutoMapper::MappingMode mappingMode)
{
    // Checked again because this method is public and can be called without going through the
    // chooser.
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    window.showInstrumentActivity ("Auto-Mapping " + folder.getFileName() + "...");

    templateJobs.loadInstrumentFromFolderAsync (folder, pitchSource, mappingMode,
        [safeThis = juce::WeakReference<InstrumentsController> (this), folder, mappingMode]
        (bool ok, const juce::StringArray& unplaced, const juce::StringArray& notes, const juce::String& error)
        {
            if (safeThis != nullptr)
                safeThis->autoMapFinished (folder, mappingMode, ok, unplaced, notes, error);
        });
}

void InstrumentsController::autoMapFinished (const juce::File& folder, AutoMapper::MappingMode mappingMode, bool ok,
                                             const juce::StringArray& unplaced, const juce::StringArray& notes,
                                             const juce::String& error)
{
    // Returns before anything is closed or reset, so a failed attempt leaves an open review or
    // banner as it was.
    if (! ok)
    {
        instrumentAlert (juce::MessageBoxIconType::WarningIcon, "Couldn't auto-map folder", error);
        window.instrumentChanged();
        return;
    }

    // An open review belongs to the previous mapping. It has to go here as well as in
    // showImportResultsWindow, since the banner path does not pass through there.
    closeImportResultsWindow();

    bool needsReview = false;
    // Only melodic maps can lead to a review; a drum kit goes straight to the banner. One result
    // that needs checking is enough.
    if (mappingMode == AutoMapper::Melodic)
        for (const auto& result : sampler.getLastAutoMapResults())
            needsReview = needsReview || ImportResultsDialogContent::isToCheck (result);

    if (needsReview)
    {
        // A banner left from an earlier auto-map would still offer to save under that folder's
        // name, so it is hidden while the review takes over.
        window.autoMapBanner().setVisible (false);
        autoMapPitchShift = 0;
        showImportResultsWindow (folder);
        window.instrumentChanged();
        return;
    }

    showAutoMapBanner (folder, mappingMode, unplaced, notes);
}

void InstrumentsController::showAutoMapBanner (const juce::File& folder, AutoMapper::MappingMode mappingMode,
                                               const juce::StringArray& unplaced, const juce::StringArray& notes)
{
    window.reportSkippedSamples (unplaced);

    juce::String message = "Imported \"" + folder.getFileName() + "\" - test the keyboard, then Confirm to save it "
                           "to your ORVO Library, or Discard to skip saving.";

    if (mappingMode == AutoMapper::Melodic)
    {
        // Read from the selected channel at the time of the answer. A single layer is not worth a
        // sentence; three layers add "3 velocity layers found".
        const int layers = sampler.getInstrumentFactsForChannel (templateEdits.getSelectedChannel()).velocityLayers;
        if (layers >= 2)
            message += " " + juce::String (layers) + " velocity layers found (from the dynamics in the file names).";
    }

    // The same list means different things by mode: files placed by what they are called for a
    // drum kit, pitch corrections for a melodic map.
    if (! notes.isEmpty())
        message += mappingMode == AutoMapper::DrumKit
                       ? " " + juce::String (notes.size()) + " file(s) had no key in their name and were placed by what they are called."
                       : " Pitch-corrected " + juce::String (notes.size()) + " file(s) whose filename disagreed with their actual pitch.";

    autoMapPitchShift = 0;

    // Captures the base message by value and rebuilds the whole text each time, so repeated steps
    // don't pile up sentences. Two steps up show "+2"; two steps down after that bring the shift
    // to 0 and the sentence disappears.
    auto refreshMessage = [safeThis = juce::WeakReference<InstrumentsController> (this), message]
    {
        if (safeThis == nullptr)
            return;
        auto text = message;
        // Only a positive shift needs its sign added, as a negative number already prints its
        // minus.
        if (const int shift = safeThis->autoMapPitchShift; shift != 0)
            text += " Shifted " + juce::String (shift > 0 ? "+" : "") + juce::String (shift) + " semitone(s) from Auto-Map's own result.";
        safeThis->window.autoMapBanner().messageLabel.setText (text, juce::dontSendNotification);
    };
    refreshMessage();

    auto shiftBy = [safeThis = juce::WeakReference<InstrumentsController> (this), refreshMessage] (int semitones)
    {
        if (safeThis == nullptr)
            return;
        juce::String error;
        // The count moves only when the transpose succeeded, so the text stays in step with the
        // instrument; a refused step shows an alert and leaves the number alone.
        if (SamplerEngineAutoMap::transposeLastAutoMappedInstrument (safeThis->sampler, semitones, error))
            safeThis->autoMapPitchShift += semitones;
        else
            safeThis->showAutoMapTransposeErrorAlert (error);
        refreshMessage();
    };

    auto& banner = window.autoMapBanner();
    // These assignments replace the handlers of the previous auto-map, so the buttons act for this
    // folder. The null target lets the save menu find its own place to open.
    banner.onConfirm = [safeThis = juce::WeakReference<InstrumentsController> (this), folder]
    {
        if (safeThis != nullptr)
            safeThis->showAutoMapSaveOrOverwriteMenu (folder, nullptr);
    };
    banner.onPitchUp = [shiftBy] { shiftBy (1); };
    banner.onPitchDown = [shiftBy] { shiftBy (-1); };
    banner.onDiscard = nullptr;

    banner.setVisible (true);
    // Raised without taking the keyboard focus.
    banner.toFront (false);
    window.instrumentChanged();
}
