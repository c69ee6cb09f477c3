/*
 * Lets the user set the template gain by hand or have it fitted by a background measurement. Both
 * ways write through setTemplateGain, read the stored value back and record the change with
 * pushUndo, so the slider, the template and the undo history hold the same rounded number. The
 * flag "measuring" decides what the button, the timer and the undo keys do: while idle the timer
 * makes the slider follow the template, and during a measurement it polls the fitter until
 * takeResult applies or rejects the outcome. The lower part paints the loudness table and lays out
 * the controls.
 */
#include "editor/templates/LoudnessDialogContent.h"

#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/UndoHistory.h"
#include "ui/LabelStyle.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"

#include <cmath>

namespace
{
constexpr int loudnessPollIntervalMs = 100;
// The slider and roundedGain share these two limits, so a dragged, typed or fitted gain ends up in
// the same range.
constexpr float lowestGainDb = -24.0f;
constexpr float highestGainDb = 24.0f;
// Both gains are rounded to 0.1 dB, so any real change is at least twice this.
constexpr float smallestUndoableChangeDb = 0.05f;

const juce::Colour targetHighlightColour { 0xff4c8dff };
const juce::Colour progressTrackColour { 0xff12161a };

const juce::String measureButtonText ("Set gain for -21 LUFS");
// Begins with the percent sign because it is appended directly to the number: "Measuring... 42"
// becomes "Measuring... 42%  The template is...".
const juce::String stillPlayingText ("%  The template is being played silently in the background; the music you hear is not interrupted.");

/** A number with exactly one decimal, never "-0.0". */
juce::String oneDecimal (double value)
{
    // Rounding -0.04 gives negative zero, which compares equal to 0.0 and is replaced by it, so
    // the text reads "0.0".
    const auto rounded = std::round (value * 10.0) / 10.0;
    return juce::String (rounded == 0.0 ? 0.0 : rounded, 1);
}

juce::String gainText (double gainDb)
{
    // The sign is chosen from the rounded value, so it agrees with the digits: 0.04 reads "0.0 dB"
    // and 0.06 reads "+0.1 dB". Negative values bring their own minus sign.
    return (std::round (gainDb * 10.0) > 0.0 ? "+" : "") + oneDecimal (gainDb) + " dB";
}

struct TargetRow
{
    const char* label;
    const char* value;
    bool highlighted;
};

const TargetRow targetRows[] {
    { "Spotify, YouTube (streamed songs)", "about -14 LUFS", false },
    { "Apple Music", "about -16 LUFS", false },
    { "TV and radio broadcast", "about -23 LUFS", false },
    { "Film and streamed drama (dialogue)", "about -27 LUFS", false },
    { "ORVO templates: background music", "-21 LUFS", true },
};
} // namespace

LoudnessDialogContent::LoudnessDialogContent (const LiveTemplate& live, LiveTemplateEdits& edits, const LiveTemplateJobs& jobs,
                                              UndoHistory& undo)
    : liveTemplate (live), templateEdits (edits), templateJobs (jobs), undoHistory (undo)
{
    LabelStyle::explanation (explanationLabel,
                             "Gain is how loud this whole template plays. Loudness is measured in LUFS, the unit streaming "
                             "services use. Headroom is how far the loudest peak stays below the 0 dBFS ceiling: raising the "
                             "gain makes the music louder and uses up headroom. \"Set gain for -21 LUFS\" measures the "
                             "template by playing it silently in the background (the music you hear is not interrupted) and "
                             "sets the gain for you, keeping at least 3 dB of headroom.");
    addAndMakeVisible (explanationLabel);

    gainLabel.setText ("Gain", juce::dontSendNotification);
    gainLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    gainLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    addAndMakeVisible (gainLabel);

    gainSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    gainSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 86, 22);
    // The 0.1 step matches the rounding in roundedGain, so storing a slider position does not
    // shift it to another one.
    gainSlider.setRange (lowestGainDb, highestGainDb, 0.1);
    gainSlider.textFromValueFunction = [] (double value) { return gainText (value); };
    // The leading number of what was typed: "+3.5 dB", "3.5" and "3.5dB" all read 3.5.
    gainSlider.valueFromTextFunction = [] (const juce::String& text) { return text.trim().getDoubleValue(); };
    gainSlider.setDoubleClickReturnValue (true, 0.0);
    // Sent without notification, so that opening the window does not write the gain back to the
    // template.
    gainSlider.setValue (getTemplateGain (templateEdits), juce::dontSendNotification);
    // The box was filled before the text function was set, and a value that did not change
    // leaves it as it was.
    gainSlider.updateText();
    // A drag, a typed value and a double-click each arrive as one gesture.
    gainSlider.onDragStart = [this] { dragStartGain = getTemplateGain (templateEdits); };
    // Each step of a drag is written to the template straight away, but only the end of the
    // gesture records an undo step, which spans the whole drag from dragStartGain.
    gainSlider.onValueChange = [this] { setTemplateGain (templateEdits, gainSlider.getValue()); };
    gainSlider.onDragEnd = [this] { pushUndo (dragStartGain, getTemplateGain (templateEdits), "Template Gain"); };
    addAndMakeVisible (gainSlider);

    measureButton.setButtonText (measureButtonText);
    measureButton.onClick = [this] { measureClicked(); };
    addAndMakeVisible (measureButton);

    progressBar.setPercentageDisplay (false);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, targetHighlightColour);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, progressTrackColour);
    // Added without being made visible; the bar appears only during a measurement.
    addChildComponent (progressBar);

    statusLabel.setFont (juce::Font (13.0f));
    statusLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    statusLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (statusLabel);

    setWantsKeyboardFocus (true);
    // Setting the size calls resized(), which places the children and computes meterArea for
    // paint(), so it comes after the controls are set up.
    setSize (520, 470);
    startTimer (loudnessPollIntervalMs);
}

LoudnessDialogContent::~LoudnessDialogContent()
{
    // The fitted gain is written only by the poll, so closing the window during a measurement
    // leaves the template's gain as it was.
    stopTimer();
    fitter.cancel();
}

//==============================================================================
float LoudnessDialogContent::roundedGain (double gainDb)
{
    // NaN fails every comparison and would pass through the clamp below unchanged, so it is caught
    // first. Infinities also give 0 dB, not the nearest limit.
    if (! std::isfinite (gainDb))
        return 0.0f;

    // For example 3.27 becomes 32.7, rounds to 33 and gives 3.3, while -30 is clamped to -24.
    return juce::jlimit (lowestGainDb, highestGainDb, (float) (std::round (gainDb * 10.0) / 10.0));
}

void LoudnessDialogContent::setTemplateGain (LiveTemplateEdits& live, double gainDb)
{
    const auto gain = roundedGain (gainDb);
    live.editLiveTemplate ([gain] (GenerativeTemplate& t) { t.loudnessTrimDb = gain; });
}

float LoudnessDialogContent::getTemplateGain (const LiveTemplateEdits& live)
{
    float gain = 0.0f;
    live.readLiveTemplate ([&gain] (const GenerativeTemplate& t) { gain = t.loudnessTrimDb; });
    return gain;
}

void LoudnessDialogContent::pushUndo (float before, float after, const juce::String& name)
{
    // A click that does not move the slider, or a fit that lands on the gain already set, adds no
    // step. The smallest real change, such as 3.0 to 3.1, is well above the limit.
    if (std::abs (after - before) < smallestUndoableChangeDb)
        return;

    // The actions hold a pointer to the template edits and not to this window, because the history
    // can still run them after the window has closed. Each sets an absolute gain, not a
    // difference.
    auto* live = &templateEdits;
    undoHistory.pushCustomAction (name,
                                  [live, before] { setTemplateGain (*live, before); },
                                  [live, after] { setTemplateGain (*live, after); });
}

//==============================================================================
void LoudnessDialogContent::measureClicked()
{
    if (measuring)
        cancelMeasuring();
    else
        startMeasuring();
}

void LoudnessDialogContent::startMeasuring()
{
    // Remembered now so that the undo step recorded in takeResult leads back to the gain from
    // before the measurement.
    gainBeforeMeasuring = getTemplateGain (templateEdits);
    templateAtStart = templateJobs.getJobGeneration();
    // The result is polled rather than called back, so that the timer decides when it lands.
    fitter.start (liveTemplate.buildLiveTemplateSnapshot(), {}, renderSeconds, passes);

    measuring = true;
    // The progress bar reads this variable by reference, so without the reset it would start from
    // the value the last measurement left.
    shownProgress = 0.0;
    progressBar.setVisible (true);
    // The result will replace the gain, so the slider is locked until showIdle() unlocks it.
    gainSlider.setEnabled (false);
    measureButton.setButtonText ("Cancel");
    statusLabel.setText ("Measuring... 0" + stillPlayingText, juce::dontSendNotification);
}

void LoudnessDialogContent::cancelMeasuring()
{
    // The fitter's thread has ended when this returns, so the button can start a new measurement
    // right away.
    fitter.cancel();
    showIdle();
    statusLabel.setText ("Cancelled. The gain was not changed.", juce::dontSendNotification);
}

void LoudnessDialogContent::showIdle()
{
    // Leaves the status text alone; cancelMeasuring and takeResult each write their own after
    // calling this.
    measuring = false;
    progressBar.setVisible (false);
    gainSlider.setEnabled (true);
    measureButton.setButtonText (measureButtonText);
}

void LoudnessDialogContent::timerCallback()
{
    if (! measuring)
    {
        // Undo, redo and every other writer of the gain show up here.
        const auto gain = getTemplateGain (templateEdits);

        // The slider is left alone while the mouse holds it, so the poll does not work against a
        // drag. The tolerance absorbs the difference between the slider's double and the stored
        // float: 0.1f is not exactly 0.1.
        if (! gainSlider.isMouseButtonDown (true) && std::abs (gainSlider.getValue() - gain) > 0.001)
            gainSlider.setValue (gain, juce::dontSendNotification);

        return;
    }

    shownProgress = fitter.getProgress();

    // takeResult clears "measuring" first, so a finished result is taken once and the next tick is
    // back to following the gain.
    if (fitter.isFinished())
        takeResult (fitter.getResult());
    else
        statusLabel.setText ("Measuring... " + juce::String (juce::roundToInt (shownProgress * 100.0)) + stillPlayingText,
                             juce::dontSendNotification);
}

void LoudnessDialogContent::takeResult (const LoudnessFitter::Result& result)
{
    // Comes before the checks so that the controls are usable again on each of the early returns.
    showIdle();

    // Tested before the result itself, so a replaced template is reported as such even when the
    // measurement also failed.
    if (templateJobs.getJobGeneration() != templateAtStart)
    {
        statusLabel.setText ("The template was replaced while it was measured, so the gain was not changed.",
                             juce::dontSendNotification);
        return;
    }

    if (! result.ok)
    {
        statusLabel.setText (result.error.isNotEmpty() ? result.error : juce::String ("The measurement did not finish."),
                             juce::dontSendNotification);
        return;
    }

    setTemplateGain (templateEdits, result.suggestedTrimDb);
    // Read back because setTemplateGain rounds and clamps: the undo step and the slider must carry
    // the value that was stored.
    const auto gain = getTemplateGain (templateEdits);
    pushUndo (gainBeforeMeasuring, gain, "Set Gain for -21 LUFS");
    gainSlider.setValue (gain, juce::dontSendNotification);

    juce::String status;
    // Headroom is the peak with its sign turned: a loudest peak of -4.2 dBFS is reported as 4.2 dB
    // of headroom.
    status << "Measured " << oneDecimal (result.measuredLufs) << " LUFS, loudest peak " << oneDecimal (result.measuredPeakDb)
           << " dBFS (" << oneDecimal (-result.measuredPeakDb) << " dB of headroom) at the Player's default volume.\n"
           << "Gain set to " << oneDecimal (result.suggestedTrimDb) << " dB: about " << oneDecimal (result.predictedLufs)
           << " LUFS with " << oneDecimal (-result.predictedPeakDb) << " dB of headroom.";

    if (result.limitedByPeak)
        status << "\nA little under -21 LUFS, so that at least 3 dB of headroom stays.";

    status << "\nUndo (Ctrl+Z) puts the old gain back.";
    statusLabel.setText (status, juce::dontSendNotification);
}

//==============================================================================
bool LoudnessDialogContent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    // Command is Cmd on macOS and Ctrl elsewhere. Key codes above 255 are left out before the
    // conversion to a character, and both "z" and "Z" match. Returning false leaves the key to
    // other handlers.
    if (! mods.isCommandDown() || mods.isAltDown() || code > 255
        || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) != 'Z')
        return false;

    // The key is consumed although nothing is undone, so it does not travel on to another handler
    // during a measurement.
    if (measuring)
        return true;

    // Undoing a gain step changes only the template; the slider catches up at the next idle poll,
    // at most about 100 ms later.
    undoHistory.undoOrRedo (mods.isShiftDown());
    return true;
}

void LoudnessDialogContent::parentHierarchyChanged()
{
    ModelessToolWindow::focusWhenShown (*this);
}

//==============================================================================
void LoudnessDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);

    g.setColour (OrvoLookAndFeel::panelShadow);
    g.fillRoundedRectangle (meterArea.toFloat(), 5.0f);

    // A copy that is used up from the top as the title, the rows and the note are drawn; meterArea
    // itself stays as resized() set it.
    auto inner = meterArea;
    inner.removeFromLeft (12);
    inner.removeFromRight (12);
    inner.removeFromTop (8);
    inner.removeFromBottom (8);

    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("WHERE -21 LUFS SITS", inner.removeFromTop (16), juce::Justification::centredLeft, true);
    inner.removeFromTop (2);

    for (const auto& row : targetRows)
    {
        auto line = inner.removeFromTop (19);
        g.setColour (row.highlighted ? targetHighlightColour : OrvoLookAndFeel::textLight);
        g.setFont (juce::Font (13.0f, row.highlighted ? juce::Font::bold : juce::Font::plain));
        // The value takes its 120 pixels from the right first, and the label is then drawn in what
        // is left of the line.
        g.drawText (row.value, line.removeFromRight (120), juce::Justification::centredRight, true);
        g.drawText (row.label, line, juce::Justification::centredLeft, true);
    }

    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (juce::Font (11.5f));
    g.drawFittedText ("Quieter than a streamed song so it sits under game sound and dialogue, louder than a film mix so it "
                      "is easy to hear.",
                      inner.removeFromTop (30), juce::Justification::topLeft, 2, 1.0f);
}

void LoudnessDialogContent::resized()
{
    // The area is cut from the top down, so the order of these statements is the order on screen,
    // and a changed height moves everything below it.
    auto area = getLocalBounds();
    area.removeFromLeft (18);
    area.removeFromRight (18);
    area.removeFromTop (14);
    area.removeFromBottom (14);

    explanationLabel.setBounds (area.removeFromTop (86));
    area.removeFromTop (8);
    // The table's 158 pixels lose 16 to padding, 18 to the title and its gap and 95 to five rows
    // of 19, which leaves 29 for the note. Another row needs more height here.
    meterArea = area.removeFromTop (158);
    area.removeFromTop (14);

    auto gainRow = area.removeFromTop (30);
    gainLabel.setBounds (gainRow.removeFromLeft (46));
    gainSlider.setBounds (gainRow);
    area.removeFromTop (12);

    measureButton.setBounds (area.removeFromTop (32).withWidth (230));
    area.removeFromTop (10);
    // The bar keeps its place while hidden, so the status text does not jump when a measurement
    // starts or ends.
    progressBar.setBounds (area.removeFromTop (18));
    area.removeFromTop (8);
    // The status gets whatever remains, which is 66 pixels at the window's height of 470.
    statusLabel.setBounds (area);
}
