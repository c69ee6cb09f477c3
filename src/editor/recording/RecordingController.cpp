#include "editor/recording/RecordingController.h"

#include "base/AppFolders.h"
#include "base/AtomicFile.h"
#include "base/OrvoLibrary.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <cstdio>
#include <utility>

namespace
{
struct RecordFormatInfo
{
    PerformanceRecorder::Format format;
    const char* extension;
};

/** The recorder's format and the file extension of an index of the format box (0 "WAV" to
    3 "OGG"); an index outside the box, as from a box with nothing selected, is clamped. */
RecordFormatInfo recordFormatInfoFor (int index)
{
    const auto format = (PerformanceRecorder::Format) juce::jlimit (0, PerformanceRecorder::numFormats - 1, index);
    return { format, PerformanceRecorder::formatExtensions[format] };
}

/** Puts the recording in the target's place, replacing a file there only whole: on the same file
    system rename(2) swaps it in one step; across file systems the copy goes to a sibling of the
    target first and is renamed over it once complete. A failure leaves the target as it was. */
bool moveRecordingOver (const juce::File& recording, const juce::File& target)
{
    if (std::rename (recording.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    if (! copyFileAtomically (recording, target))
        return false;

    recording.deleteFile();
    return true;
}
} // namespace

RecordingController::RecordingController (OrvoSamplerAudioProcessor& p, EditorPrompts& pr, Controls c, juce::Component& w)
    : processor (p), prompts (pr), controls (c), window (w)
{
}

void RecordingController::recordButtonClicked()
{
    if (processor.recorder.isRecording())
        stopRecording();
    else
        startRecording();
}

void RecordingController::refreshRecordControls()
{
    const auto& recorder = processor.recorder;
    const bool recording = recorder.isRecording();

    controls.recordButton.setToggleState (recording, juce::dontSendNotification);
    controls.formatBox.setEnabled (! recording);
    controls.preFxBox.setEnabled (! recording);

    // An editor opened while a recording runs shows what that recording was started with, and the
    // Save dialog proposes its format's extension.
    if (recording)
    {
        controls.formatBox.setSelectedId ((int) recorder.getRecordingFormat() + 1, juce::dontSendNotification);
        controls.preFxBox.setToggleState (processor.isRecordingDry(), juce::dontSendNotification);
    }
}

void RecordingController::startRecording()
{
    // Without a running device no block reaches the recorder: the file would stay empty while the
    // button showed a recording.
    if (! processor.isAudioRunning())
    {
        warn ("Couldn't start recording", "No audio device is running, so there is nothing to record. "
                                          "Choose an output in Settings > Audio/MIDI Settings... and try again.");
        refreshRecordControls();
        return;
    }

    const auto info = recordFormatInfoFor (controls.formatBox.getSelectedId() - 1);
    pendingRecordingFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("ORVO Recording " + juce::Uuid().toString() + "." + info.extension);

    processor.setRecordDry (controls.preFxBox.getToggleState());
    const auto problem = processor.recorder.start (pendingRecordingFile, info.format, processor.getSampleRate(),
                                                   processor.getTotalNumOutputChannels());
    if (problem.isNotEmpty())
        warn ("Couldn't start recording", problem);

    refreshRecordControls();
}

void RecordingController::stopRecording()
{
    auto& recorder = processor.recorder;
    const juce::String extension = recordFormatInfoFor ((int) recorder.getRecordingFormat()).extension;

    // The recorder writes out the queue, fades both ends and logs what went wrong on the way; the
    // file it hands over is the recording this click stopped, whichever editor started it.
    const auto problems = recorder.stop();
    pendingRecordingFile = recorder.takeFinishedRecording();
    refreshRecordControls();

    if (! pendingRecordingFile.existsAsFile())
    {
        pendingRecordingFile = juce::File();
        warn ("Couldn't save recording", problems.isNotEmpty() ? problems : juce::String ("The recording couldn't be finished."));
        return;
    }

    auto folder = AppFolders::nearestExistingFolder (juce::File::userDocumentsDirectory);

    if (OrvoLibrary::isConfigured())
        if (const auto recordings = OrvoLibrary::getRootFolder().getChildFile ("Recordings"); recordings.createDirectory().wasOk())
            folder = recordings;

    const auto proposed = folder.getChildFile ("ORVO Recording " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S")
                                               + "." + extension);

    auto chosen = [weakThis = juce::WeakReference<RecordingController> (this)] (const juce::File& target)
    {
        if (weakThis != nullptr)
            weakThis->saveRecordingTo (target);
    };

    FileRequest request;
    request.kind = FileRequest::Kind::saveRecording;
    request.title = "Save recording as...";
    request.startFolder = proposed;
    request.patterns = "*." + extension;
    prompts.chooseFile (request, std::move (chosen));
}

void RecordingController::saveRecordingTo (const juce::File& target)
{
    const auto recording = std::exchange (pendingRecordingFile, juce::File());

    if (target == juce::File())
    {
        recording.deleteFile();
        return;
    }

    // Checked before the target is touched: the user's file there stays unless a whole recording
    // can take its place.
    if (! recording.existsAsFile())
    {
        warn ("Couldn't save recording", "The recording " + recording.getFullPathName() + " no longer exists, so "
                                             + target.getFullPathName() + " was left as it was.");
        return;
    }

    if (! moveRecordingOver (recording, target))
    {
        pendingRecordingFile = recording;
        warn ("Couldn't save recording", "Couldn't move the recording to " + target.getFullPathName()
                                             + " - it's still available at " + recording.getFullPathName());
    }
}

void RecordingController::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, &window });
}
