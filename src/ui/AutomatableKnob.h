#pragma once

#include "base/MillisecondClock.h"
#include "ui/AutomationChanceRingSlider.h"
#include "ui/ParameterControls.h"

#include <functional>

/**
    A tick knob with the automation chance ring around it. It owns the ring and the ring's link
    to the chance parameter, and lends the ring the knob's text box: while the ring is dragged
    the box shows the chance, and the knob's own text comes back textRestoreDelayMs after the last
    release, so that a quick second drag does not make the box flicker between the two.

    The ring follows its parameter without being entered in the registry: help, MIDI learn and
    the control menus of the place belong to the knob. Message thread only.
*/
class AutomatableKnob : public TickKnob
{
public:
    AutomatableKnob() = default;
    ~AutomatableKnob();

    /** How long the knob keeps showing the chance after the ring's drag ended. */
    static constexpr juce::uint32 textRestoreDelayMs = 1000;

    /** Binds the ring to the chance parameter and lends it the knob's text box. */
    void bindRing (juce::AudioProcessorValueTreeState& tree, const juce::String& chanceParameterId);

    /** Gives the knob its own text back when the ring's last drag ended at least
        textRestoreDelayMs before nowMillis and no drag has begun since. */
    void restoreTextIfDue (juce::uint32 nowMillis);

    /** Centres the ring on the knob's dial (the knob less its text box) and sizes its band to the
        dial: the knob keeps the disc inside the band, the ring takes the band itself. Call it
        after the knob is placed; both must be children of the same component. */
    void placeRingAroundDial();

    AutomationChanceRingSlider ring;

private:
    friend struct AutomatableKnobAccess; // the tests set the clock and run the restore timer's tick

    void showChance();
    /** The time on the knob's clock in whole milliseconds, wrapping as the system's counter does. */
    juce::uint32 now() const { return (juce::uint32) (juce::int64) clock.now(); }

    struct RestoreTimer : juce::Timer
    {
        explicit RestoreTimer (AutomatableKnob& k) : knob (k) {}
        void timerCallback() override;
        AutomatableKnob& knob;
    };

    ParameterBinding<juce::AudioProcessorValueTreeState::SliderAttachment> ringBinding;
    // Counts drag starts and ends: a restore due for an older count is stale.
    int generation = 0;
    bool showingChance = false;
    std::function<juce::String (double)> savedTextFromValue;
    bool restorePending = false;
    int restoreGeneration = 0;
    juce::uint32 restoreDueMillis = 0;
    MillisecondClock clock;
    RestoreTimer restoreTimer { *this };
};
