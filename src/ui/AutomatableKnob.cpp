/*
 * Switches the slider's text function between its own and one that reads the ring. A drag start
 * saves and replaces the function, value changes refresh the text, and a drag end sets a deadline
 * that the restore timer checks through restoreTextIfDue. The generation counter ties a scheduled
 * restore to the drag end that asked for it, so a drag begun later makes it stale.
 */
#include "ui/AutomatableKnob.h"

AutomatableKnob::~AutomatableKnob()
{
    restoreTimer.stopTimer();
}

void AutomatableKnob::placeRingAroundDial()
{
    auto& knob = slider;
    // The layout's bounds are relative to the slider; adding its position puts them in the
    // parent's coordinates, which ring.setBounds needs.
    const auto dial = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds + knob.getPosition();
    const float r = (float) juce::jmin (dial.getWidth(), dial.getHeight()) * 0.5f;
    const int mx = dial.getX() + dial.getWidth() / 2;
    const int my = dial.getY() + dial.getHeight() / 2;
    const int side = (int) (2.2f * r);

    // A dial 100 pixels across gives r = 50: the knob's radius is 30, the ring's band runs from 31
    // to 51, and the ring's square is 110 wide.
    knob.hitRadius = 0.6f * r;
    ring.setBounds (mx - side / 2, my - side / 2, side, side);
    ring.dotOffset = 0.88f * r;
    ring.innerRadius = 0.62f * r;
    ring.outerRadius = 1.02f * r;
}

void AutomatableKnob::bindRing (juce::AudioProcessorValueTreeState& tree, const juce::String& chanceParameterId)
{
    ringBinding.follow (tree, chanceParameterId, ring);

    ring.onDragStart = [this]
    {
        // A second drag before the restore finds the chance function still installed; saving that
        // one would lose the knob's own text.
        if (! showingChance)
            savedTextFromValue = slider.textFromValueFunction;

        showingChance = true;
        ++generation;
        showChance();
    };
    ring.onValueChange = [this]
    {
        if (showingChance)
            showChance();
    };
    ring.onDragEnd = [this]
    {
        restorePending = true;
        restoreGeneration = ++generation;
        restoreDueMillis = now() + textRestoreDelayMs;
        if (! restoreTimer.isTimerRunning())
            restoreTimer.startTimer ((int) textRestoreDelayMs);
    };
}

void AutomatableKnob::showChance()
{
    // The ring's own value rather than the one handed in: the knob asks for its own value's text.
    slider.textFromValueFunction = [this] (double) { return juce::String (juce::roundToInt (ring.getValue() * 100.0)) + " %"; };
    slider.updateText();
}

void AutomatableKnob::restoreTextIfDue (juce::uint32 nowMillis)
{
    // The signed difference survives the counter's wrap: due at 5 with now at 4294967290 gives
    // -11, so it still waits.
    if (! restorePending || (int) (nowMillis - restoreDueMillis) < 0)
        return;

    restorePending = false;
    // A drag started since this one ended owns the text now; its own end brings the restore.
    if (generation != restoreGeneration)
        return;

    showingChance = false;
    slider.textFromValueFunction = savedTextFromValue;
    slider.updateText();
}

void AutomatableKnob::RestoreTimer::timerCallback()
{
    const auto now = knob.now();
    knob.restoreTextIfDue (now);

    if (! knob.restorePending)
    {
        stopTimer();
        return;
    }

    // A later release moves the deadline while the timer runs: releases at 0 and 400 make the tick
    // at 1000 wait another 400.
    startTimer (juce::jmax (1, (int) juce::jmin (textRestoreDelayMs, knob.restoreDueMillis - now)));
}
