/*
 * Sets up, lays out and runs the controls that shape one drum lane's Euclidean rhythm. open()
 * remembers which lane was asked for, wraps the panel in functions that edit that lane and bracket
 * drags, and hands these to the editor it shows in a call-out. From then on each slider change or
 * button press travels as a small function on a DrumLane through the stored edit function, which
 * finds the lane again before running it. The lane itself is read only while the controls are
 * built, so later changes from elsewhere do not move the sliders.
 */
#include "editor/parts/EuclideanLaneEditor.h"

#include "editor/parts/DrumPatternPanel.h"
#include "model/EuclideanPattern.h"
#include "processor/UndoHistory.h"
#include "ui/NoScrollWheel.h"

EuclideanLaneEditor::EuclideanLaneEditor (const DrumLane& lane, EditFunction editFunction,
                                          std::function<void()> dragStart, std::function<void()> dragEnd)
    : edit (std::move (editFunction))
{
    // Ties each slider and label to its limits and the lane's present value, so one loop can set
    // up all four rows alike.
    const struct
    {
        juce::Slider& slider;
        juce::Label& label;
        const char* name;
        double minimum, maximum;
        int value;
        const char* tip;
    } rows[] {
        { stepsSlider, stepsLabel, "Steps", 1, 32, lane.euclideanSteps,
          "How many steps the Euclidean pattern spreads its hits over. It loops on its own length, so it can run against the grid." },
        { pulsesSlider, pulsesLabel, "Pulses", 0, 32, lane.euclideanPulses,
          "How many hits, spread as evenly as possible. 3 in 8 is the tresillo; 5 in 8 is the cinquillo." },
        { rotationSlider, rotationLabel, "Rotation", 0, 31, lane.euclideanRotation, "Turns the whole pattern later by this many steps." },
        { velocitySlider, velocityLabel, "Velocity", 1, 127, (int) lane.euclideanVelocity, "How hard every hit plays." },
    };

    for (const auto& row : rows)
    {
        row.slider.setSliderStyle (juce::Slider::LinearBar);
        row.slider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, 60, 20);
        row.slider.setRange (row.minimum, row.maximum, 1.0);
        // The range has to be set before this, because a slider clips its value to the range it
        // has. Setting the value silently, before onValueChange exists, keeps the opening of the
        // editor from writing to the lane.
        row.slider.setValue (row.value, juce::dontSendNotification);
        row.slider.setTooltip (row.tip);
        row.slider.onValueChange = [this] { writeRhythm(); };
        // Copied rather than moved, because all four sliders need both functions.
        row.slider.onDragStart = dragStart;
        row.slider.onDragEnd = dragEnd;
        row.label.setText (row.name, juce::dontSendNotification);
        row.label.setFont (juce::Font (12.0f));
        addAndMakeVisible (row.slider);
        addAndMakeVisible (row.label);
    }

    applyButton.setTooltip ("Copies this pattern into the step grid so you can edit the steps by hand, and turns Euclidean off.");
    applyButton.onClick = [this] { applyToGrid(); };
    addAndMakeVisible (applyButton);
    turnOffButton.setTooltip ("Goes back to the hand-drawn step grid for this drum.");
    turnOffButton.onClick = [this] { turnOff(); };
    addAndMakeVisible (turnOffButton);

    // The call-out may open over the grid the user was scrolling: a wheel must not retune the rhythm.
    NoScrollWheel::apply (*this);
}

EuclideanLaneEditor::~EuclideanLaneEditor() = default;

void EuclideanLaneEditor::resized()
{
    auto area = getLocalBounds().reduced (10);
    // Takes no more than is left, so a short component squeezes the last rows instead of
    // overrunning. At the default height, 158 pixels remain inside the margin and the rows, gaps
    // and buttons use 142 of them.
    const auto takeRow = [&area] (int rowHeight) { return area.removeFromTop (juce::jmin (rowHeight, area.getHeight())); };

    const std::pair<juce::Label*, juce::Slider*> rows[] {
        { &stepsLabel, &stepsSlider }, { &pulsesLabel, &pulsesSlider }, { &rotationLabel, &rotationSlider }, { &velocityLabel, &velocitySlider },
    };

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        if (i > 0)
            takeRow (4);
        auto row = takeRow (24);
        rows[i].first->setBounds (row.removeFromLeft (64));
        rows[i].second->setBounds (row);
    }

    takeRow (8);
    auto buttons = takeRow (26);
    // Slightly more than half goes to the longer caption: of 210 pixels, 210 / 2 + 20 = 125 here,
    // then a gap of 6 and 79 for the other button.
    applyButton.setBounds (buttons.removeFromLeft (juce::jmin (buttons.getWidth() / 2 + 20, buttons.getWidth())));
    buttons.removeFromLeft (6);
    turnOffButton.setBounds (buttons);
}

// Reads all four sliders whichever one moved and sends them as one edit. With 8 steps and the
// Pulses slider at 12, the lane gets 8 pulses while the slider keeps showing 12.
void EuclideanLaneEditor::writeRhythm()
{
    if (edit == nullptr)
        return;

    const int steps = juce::roundToInt (stepsSlider.getValue());
    // The Pulses slider may show more than there are steps; the lane stores no more than fit.
    const int pulses = juce::jmin (juce::roundToInt (pulsesSlider.getValue()), steps);
    const int rotation = juce::roundToInt (rotationSlider.getValue());
    const auto velocity = (std::uint8_t) juce::jlimit (1, 127, juce::roundToInt (velocitySlider.getValue()));

    edit ([=] (DrumLane& lane)
    {
        lane.euclideanSteps = steps;
        lane.euclideanPulses = pulses;
        lane.euclideanRotation = rotation;
        lane.euclideanVelocity = velocity;
    });
}

void EuclideanLaneEditor::applyToGrid()
{
    if (edit != nullptr)
    {
        edit ([] (DrumLane& lane)
        {
            // The same rule the grid draws and the engine plays, repeated over all 32 steps.
            const auto hits = euclideanPattern (lane.euclideanSteps, lane.euclideanPulses, lane.euclideanRotation);
            // The pattern's own length, at least 1 so that the modulo below never divides by zero.
            // With 5 steps, grid step 7 takes hit 7 % 5 = 2.
            const int n = juce::jlimit (1, EuclideanRhythm::maxSteps, lane.euclideanSteps);

            for (int i = 0; i < DrumLane::numSteps; ++i)
            {
                lane.velocities[(size_t) i] = hits[(size_t) (i % n)] ? lane.euclideanVelocity : (std::uint8_t) 0;
                // Steps without a hit get 100 as well, so no probability drawn earlier in the grid
                // survives the copy.
                lane.probabilities[(size_t) i] = 100;
            }

            // Cleared in the same edit as the copy, so the lane changes over to the grid in one
            // go.
            lane.euclidean = false;
        });
    }

    dismissCallOut();
}

// Clears only the flag: the rhythm's settings and the step grid keep their values.
void EuclideanLaneEditor::turnOff()
{
    if (edit != nullptr)
        edit ([] (DrumLane& lane) { lane.euclidean = false; });

    dismissCallOut();
}

void EuclideanLaneEditor::dismissCallOut()
{
    // Without a call-out box around the editor this does nothing.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
void EuclideanLaneEditor::open (DrumPatternPanel& panel, int lane)
{
    const auto part = panel.getSelectedDrumPart();
    const auto kept = panel.keepLane (lane);

    if (! part || kept.lane < 0)
        return;

    // The call-out's functions may run after the panel is gone; the pointer then turns null and
    // they do nothing.
    juce::Component::SafePointer<DrumPatternPanel> safePanel (&panel);

    auto editFunction = [safePanel, kept] (const LaneEdit& laneEdit)
    {
        if (safePanel == nullptr)
            return;

        // Looked up again for every edit, because the lane's index may have changed since the
        // call-out opened.
        const int index = safePanel->findKeptLane (kept);

        if (index < 0)
            return;

        // laneEdit is borrowed by reference, so this relies on editLanes running the function
        // before it returns.
        safePanel->editLanes ([index, &laneEdit] (std::vector<DrumLane>& lanes)
        {
            if (index < (int) lanes.size())
                laneEdit (lanes[(size_t) index]);
        });
    };
    auto dragStart = [safePanel]
    {
        if (safePanel != nullptr)
            safePanel->getTopics().undoHistory.beginNamedGesture ("Euclidean");
    };
    auto dragEnd = [safePanel]
    {
        if (safePanel != nullptr)
            safePanel->getTopics().undoHistory.endNamedGesture();
    };

    auto editor = std::make_unique<EuclideanLaneEditor> (part->drumLanes[(size_t) kept.lane], std::move (editFunction),
                                                         std::move (dragStart), std::move (dragEnd));
    // The size must be set before the editor is handed over, since a call-out box fits itself
    // around its content.
    editor->setSize (width, height);

    // The lane's Euclidean button when its row shows; the whole grid when it is scrolled away.
    const int row = kept.lane - panel.getFirstVisibleLane();
    // Row 0 is the first visible lane: lane 6 with lane 4 on top is row 2, while lane 2 would be
    // row -2 and falls back to the whole grid.
    const auto area = row >= 0 && row < panel.getVisibleRows()
                        ? juce::Rectangle<int> (DrumPatternPanel::euclideanButtonX, DrumPatternPanel::controlRowHeight + DrumPatternPanel::rowPitch * row,
                                                DrumPatternPanel::euclideanButtonWidth, DrumPatternPanel::rowHeight)
                        : juce::Rectangle<int> (0, DrumPatternPanel::controlRowHeight, panel.getWidth(),
                                                juce::jmax (0, panel.getHeight() - DrumPatternPanel::controlRowHeight));

    panel.popUpCallOut (std::move (editor), panel.localAreaToGlobal (area));
}
