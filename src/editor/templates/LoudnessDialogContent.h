#pragma once

#include "processor/LoudnessFitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class LiveTemplate;
class LiveTemplateEdits;
class LiveTemplateJobs;
class UndoHistory;

/**
    The content of the Loudness window: the template gain (the live template's loudness trim)
    on a slider, and "Set gain for -21 LUFS", which measures the template with its own
    LoudnessFitter on a worker thread, silently and while the music keeps playing, and then sets
    the fitted gain. A painted table puts -21 LUFS beside common loudness targets.

    Every change of the gain is rounded to 0.1 dB and becomes one undo step of the processor's
    history, unless it moved the gain by less than 0.05 dB. While the window has the keyboard
    focus it answers the undo keys itself, so undoing a fit works without going back to the main
    window; during a measurement they do nothing, since the result would land on a gain the user
    no longer sees.

    A measurement is for the template that was live when it started: when the template is
    replaced meanwhile (a load, a new template, a reorder of its parts), its result is not
    applied.

    Threads: the window lives on the message thread. The fitter shares only its progress, its
    finished flag and its result (under its own lock) with it; a 100 ms timer polls them. Closing
    the window or pressing Cancel asks the fitter to stop and waits for it to end.
*/
class LoudnessDialogContent : public juce::Component,
                              private juce::Timer
{
public:
    /** A window on the live template's gain whose steps go into the undo history; both must
        outlive it. */
    LoudnessDialogContent (const LiveTemplate& liveTemplate, LiveTemplateEdits& templateEdits, const LiveTemplateJobs& templateJobs,
                           UndoHistory& undoHistory);
    /** Stops the poll, then the measurement. */
    ~LoudnessDialogContent() override;

    /** Rounds to 0.1 dB (halves away from zero) and clamps to -24..+24 dB. */
    static float roundedGain (double gainDb);
    /** Writes the template gain, rounded and clamped, between two audio blocks. */
    static void setTemplateGain (LiveTemplateEdits& templateEdits, double gainDb);
    /** The template gain, read between two audio blocks. */
    static float getTemplateGain (const LiveTemplateEdits& templateEdits);

    /** Records a gain change already made as one undo step; nothing below 0.05 dB. */
    void pushUndo (float before, float after, const juce::String& name);

    /** Starts a measurement, or cancels the running one. */
    void measureClicked();
    bool isMeasuring() const noexcept { return measuring; }

    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    /** Cmd+Z undoes and Shift+Cmd+Z redoes one step, except while measuring; both are consumed. */
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void timerCallback() override;

    void startMeasuring();
    void cancelMeasuring();
    /** Back to idle after a measurement, whatever its outcome. */
    void showIdle();
    /** Applies the finished measurement's result and says what it found. */
    void takeResult (const LoudnessFitter::Result& result);

    const LiveTemplate& liveTemplate;
    LiveTemplateEdits& templateEdits;
    const LiveTemplateJobs& templateJobs;
    UndoHistory& undoHistory;
    LoudnessFitter fitter;
    double renderSeconds = 600.0;
    int passes = 3;

    bool measuring = false;
    float gainBeforeMeasuring = 0.0f;
    float dragStartGain = 0.0f;
    // The live template's job generation when the measurement started: it moves on whenever the
    // template is replaced.
    uint64_t templateAtStart = 0;
    double shownProgress = 0.0;
    juce::Rectangle<int> meterArea;

    juce::Label explanationLabel;
    juce::Label gainLabel;
    juce::Slider gainSlider;
    juce::TextButton measureButton;
    juce::ProgressBar progressBar { shownProgress };
    juce::Label statusLabel;

    friend struct LoudnessDialogAccess; // the window's tests shorten the render and read the controls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessDialogContent)
};
