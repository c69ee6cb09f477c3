#pragma once

#include "model/DrumLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DrumPatternPanel;

/**
    The content of the call-out that edits one drum lane's Euclidean rhythm: sliders for its steps,
    pulses, rotation and velocity, which change the lane live while the music plays, and the buttons
    "Apply to grid" (copies the rhythm into the step grid and switches the rhythm off) and "Turn off".

    The editor knows neither the panel nor the part: it reads the lane once when it is built and
    sends every change through the edit function its opener hands it. open() builds that function
    around the lane's part and drum key, so a change that arrives after the part was switched or the
    lane removed is dropped. A slider drag is one "Euclidean" undo step; the buttons record
    "Drum Pattern" through the panel.

    The call-out box owns the editor. Message thread only.
*/
class EuclideanLaneEditor : public juce::Component
{
public:
    using LaneEdit = std::function<void (DrumLane&)>;
    using EditFunction = std::function<void (const LaneEdit&)>;

    /** Builds the controls from the lane's rhythm; the drag functions go to every slider. */
    EuclideanLaneEditor (const DrumLane& lane, EditFunction edit, std::function<void()> dragStart, std::function<void()> dragEnd);
    ~EuclideanLaneEditor() override;

    void resized() override;

    /** Opens the editor of a lane of the panel's selected drum part in a call-out pointing at the
        lane's Euclidean button (at the whole grid when the lane is scrolled out of view); nothing
        without such a lane. */
    static void open (DrumPatternPanel& panel, int lane);

    static constexpr int width = 230;
    static constexpr int height = 178;

private:
    friend struct EuclideanLaneEditorAccess; // the editor's tests press its controls

    void writeRhythm();
    void applyToGrid();
    void turnOff();
    void dismissCallOut();

    EditFunction edit;
    juce::Slider stepsSlider, pulsesSlider, rotationSlider, velocitySlider;
    juce::Label stepsLabel, pulsesLabel, rotationLabel, velocityLabel;
    juce::TextButton applyButton { "Apply to grid" };
    juce::TextButton turnOffButton { "Turn off" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EuclideanLaneEditor)
};
