#pragma once

#include "editor/EditorPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OrvoSamplerAudioProcessor;

/**
    Recording the window's output to a file from the record button.

    A click starts the processor's recorder into a new file of the temporary folder, in the format
    of the format box and before or after the master effects as the "Pre FX" box says; the next
    click stops it, takes the finished file from the recorder and asks through the Save dialog
    where it goes. The recording waits in the temporary folder (pendingRecording) until the
    dialog answers: a chosen file takes its place whole or stays as it was, a cancelled dialog
    deletes it.

    The recorder lives as long as the processor, so a recording outlives the window that started
    it: a window opened meanwhile shows it running (refreshRecordControls) and its click stops and
    saves it.

    The controller drives the three controls it is given but neither owns nor lays them out. It
    takes the whole processor because recording spans it: the recorder topic, and the processor's
    own dry-recording switch, device state, sample rate and output channels. Its alerts open over
    the given window.

    Message thread only.
*/
class RecordingController
{
public:
    /** The controls the controller drives, wherever they are laid out. */
    struct Controls
    {
        juce::Button& recordButton;
        juce::ComboBox& formatBox; // "WAV", "AIFF", "FLAC", "OGG" as item IDs 1 to 4
        juce::Button& preFxBox;
    };

    /** The controls, the prompts and the window must outlive the controller. */
    RecordingController (OrvoSamplerAudioProcessor& processor, EditorPrompts& prompts, Controls controls, juce::Component& window);

    /** The record button's action: starts a recording into the temporary folder, or stops the
        running one (whichever window started it) and asks where to save it. */
    void recordButtonClicked();
    /** The record button shows whether the recorder runs; the format and "Pre FX" boxes are
        enabled only while it does not, and then show what the running recording was started with. */
    void refreshRecordControls();

    /** The finished recording that waits for the Save dialog's answer; empty when none waits. */
    juce::File pendingRecording() const { return pendingRecordingFile; }

private:
    void startRecording();
    void stopRecording();
    /** The Save dialog's answer: moves the pending recording there, or deletes it when target is
        empty. A failed move keeps the recording pending and says where it still is. */
    void saveRecordingTo (const juce::File& target);
    void warn (const juce::String& title, const juce::String& message);

    OrvoSamplerAudioProcessor& processor;
    EditorPrompts& prompts;
    Controls controls;
    juce::Component& window;
    juce::File pendingRecordingFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecordingController)
    JUCE_DECLARE_NON_COPYABLE (RecordingController)
};
