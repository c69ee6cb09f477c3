// How the drum pattern panel draws the selected drum part: plates behind the two bar sliders on a
// light accent, one row per visible lane (level bar, solo outline, name, Euclidean switch, step
// cells with their chance and ratchet marks), the playhead and the scroll hint.
#include "editor/parts/DrumPatternPanel.h"

#include "model/EuclideanPattern.h"
#include "ui/OrvoLookAndFeel.h"

#include <array>
#include <cmath>

namespace
{
// One radius for plates, outline and cells, so that shapes laid over each other share their
// corners.
constexpr float drumCellCorner = 3.0f;

/** How far a lane's level bar is filled: velocity level over 127, or the volume on a scale from
    -12 dB (empty) to +6 dB (full). */
float drumLevelBarFill (const DrumLane& lane, bool showsVelocity)
{
    if (showsVelocity)
        return (float) lane.velocityLevel / 127.0f;

    // The logarithm of zero or less has no finite value, so a silent lane is answered before it is
    // taken.
    if (lane.volume <= 0.0f)
        return 0.0f;

    // The scale spans 18 dB: volume 1.0 is 0 dB and fills 12 / 18, two thirds. Volume 2.0 is just
    // over +6 dB and is cut to full, and 0.25 is just under -12 dB and shows empty.
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (lane.volume), -12.0f) + 12.0f) / 18.0f);
}
} // namespace

// Paints from back to front: slider plates, lane rows, the playhead over the rows, then the scroll
// hint. Without a drum part nothing is drawn, and without lanes only the plates and a help text
// are.
void DrumPatternPanel::paint (juce::Graphics& g)
{
    const auto part = selectedDrumPart();

    if (! part)
        return;

    if (accentIsLight)
    {
        // The unfilled part of the two bar sliders shows this plate, so their black text stays
        // readable on it.
        g.setColour (accent.interpolatedWith (juce::Colours::white, 0.7f));
        g.fillRect (stepsSlider.getBounds());
        g.fillRect (swingSlider.getBounds());
    }

    const auto& lanes = part->drumLanes;
    const int width = getWidth(), height = getHeight();

    if (lanes.empty())
    {
        g.setColour (OrvoLookAndFeel::textDim);
        g.setFont (juce::Font (13.0f));
        g.drawFittedText ("Load a drum kit from the Instrument menu to fill the drums in, or tap + to add one yourself.",
                          { 12, 30, juce::jmax (width - 24, 0), juce::jmax (height - 34, 0) }, juce::Justification::centred, 4);
        return;
    }

    // Looks at all lanes, not just the visible ones, because a soloed lane scrolled out of view
    // still affects how the others are shown.
    bool anySolo = false;
    for (const auto& lane : lanes)
        anySolo = anySolo || lane.solo;

    const int laneCount = (int) lanes.size();
    const int visibleRows = getVisibleRows();

    // Ends at the last row that fits or the last lane, whichever comes first.
    for (int row = 0; row < visibleRows && firstVisibleLane + row < laneCount; ++row)
        paintLaneRow (g, *part, firstVisibleLane + row, row, anySolo);

    const int firstStep = stepsPerPage * page;

    // The bar is drawn only when its step is on the shown page. A negative step fails the first
    // test on page 0 as well.
    if (playheadStep >= firstStep && playheadStep < firstStep + stepsPerPage)
    {
        // Limits the bar to rows that hold a lane, so it does not run down into empty space when
        // there are few lanes.
        const int rows = juce::jmin (visibleRows, laneCount - firstVisibleLane);
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillRect (cellX (playheadStep), controlRowHeight, juce::roundToInt (cellWidth()), rowPitch * rows - 1);
    }

    if (laneCount > visibleRows)
    {
        // With 12 lanes, 8 visible rows and 2 lanes scrolled away, last is 10 and the hint reads
        // "3-10 of 12 (scroll)". The first number is raised by one because lanes count from 0.
        const int last = juce::jmin (firstVisibleLane + visibleRows, laneCount);
        g.setColour (OrvoLookAndFeel::textDim.withAlpha (0.7f));
        g.setFont (juce::Font (9.0f));
        g.drawText (juce::String (firstVisibleLane + 1) + "-" + juce::String (last) + " of " + juce::String (laneCount) + " (scroll)",
                    juce::Rectangle<int> (0, height - 11, juce::jmax (width - rightMargin, 0), juce::jmin (height, 11)),
                    juce::Justification::centredRight);
    }
}

// laneIndex picks the data and row only the height on screen; they differ by firstVisibleLane.
// anySolo is worked out once by paint(), which spares a scan of all lanes for each row.
void DrumPatternPanel::paintLaneRow (juce::Graphics& g, const GenerativePart& part, int laneIndex, int row, bool anySolo) const
{
    const auto& lane = part.drumLanes[(size_t) laneIndex];
    const bool silenced = isLaneSilenced (lane, anySolo);
    const bool showsVelocity = laneShowsVelocity (laneIndex);
    const int y = controlRowHeight + rowPitch * row;
    const auto nameArea = juce::Rectangle<int> (0, y, nameAreaWidth, rowHeight);

    g.setColour (OrvoLookAndFeel::panelShadow);
    g.fillRoundedRectangle (nameArea.toFloat(), drumCellCorner);

    {
        // The saved state is restored at the end of this block. Without that, the clip to the name
        // area would also cut off the switch and the cells drawn later.
        juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (nameArea);
        g.setColour (accent.withAlpha (silenced ? 0.18f : 0.35f));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) y, (float) nameAreaWidth * drumLevelBarFill (lane, showsVelocity), (float) rowHeight));
    }

    if (lane.solo)
    {
        // Drawn after the level bar so the fill does not cover it. The half-pixel inset keeps most
        // of the 1.5 wide line inside the plate.
        g.setColour (OrvoLookAndFeel::accentAmber);
        g.drawRoundedRectangle (0.5f, (float) y + 0.5f, 65.0f, 19.0f, drumCellCorner, 1.5f);
    }

    g.setColour (silenced ? OrvoLookAndFeel::textDim.withAlpha (0.45f) : OrvoLookAndFeel::textLight);
    g.setFont (juce::Font (11.0f, silenced ? juce::Font::plain : juce::Font::bold));
    g.drawFittedText (nameForKey (lane.key), { 4, y, 58, rowHeight }, juce::Justification::centredLeft, 1);

    // Volume is the unmarked case; the small mark tells that the same bar now shows velocity.
    if (showsVelocity)
    {
        g.setColour (OrvoLookAndFeel::textDim.withAlpha (silenced ? 0.45f : 0.9f));
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.drawText ("VEL", juce::Rectangle<int> (3, y, 60, rowHeight), juce::Justification::centredRight);
    }

    const auto button = juce::Rectangle<int> (euclideanButtonX, y, euclideanButtonWidth, rowHeight);
    g.setColour (lane.euclidean ? accent.withAlpha (0.9f) : OrvoLookAndFeel::panelShadow);
    g.fillRoundedRectangle (button.toFloat(), drumCellCorner);
    g.setColour (lane.euclidean ? juce::Colours::black : OrvoLookAndFeel::textDim);
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText ("E", button, juce::Justification::centred);

    // An Euclidean lane repeats its own cycle across the grid, whatever the grid's length.
    const int cycle = juce::jlimit (1, EuclideanRhythm::maxSteps, lane.euclideanSteps);
    // A lane that is not Euclidean gets an all-false array, which is not read below. The cycle
    // above is at least 1, so the remainder taken with it cannot divide by zero.
    const auto hits = lane.euclidean ? euclideanPattern (lane.euclideanSteps, lane.euclideanPulses, lane.euclideanRotation)
                                     : std::array<bool, EuclideanRhythm::maxSteps> {};
    const int cellWidthRounded = juce::roundToInt (cellWidth());
    const int firstStep = stepsPerPage * page;

    for (int step = firstStep; step < firstStep + stepsPerPage; ++step)
    {
        // One pixel is left free on each side, which makes the gaps between cells. The width stops
        // at 0 when the panel is very narrow.
        const juce::Rectangle<float> cell ((float) cellX (step) + 1.0f, (float) y + 1.0f,
                                           (float) juce::jmax (cellWidthRounded - 2, 0), 18.0f);

        // Steps past the pattern's length get a faint plate only, even if the lane still stores
        // hits there.
        if (step >= part.drumSteps)
        {
            g.setColour (OrvoLookAndFeel::panelShadow.withAlpha (0.35f));
            g.fillRoundedRectangle (cell, drumCellCorner);
            continue;
        }

        // The shade changes every four steps: 0 to 3 stronger, 4 to 7 weaker. It uses the step's
        // number in the pattern, so the grouping carries on across pages.
        g.setColour (OrvoLookAndFeel::trackColour.withAlpha ((step / 4) % 2 == 0 ? 0.55f : 0.3f));
        g.fillRoundedRectangle (cell, drumCellCorner);

        // With a cycle of 5, step 7 reads hit 7 % 5 = 2. Euclidean hits share one velocity, while
        // painted steps each have their own.
        const int velocity = lane.euclidean ? (hits[(size_t) (step % cycle)] ? (int) lane.euclideanVelocity : 0)
                                            : (int) lane.velocities[(size_t) step];

        if (velocity <= 0)
            continue;

        // The base of 0.35 keeps very soft hits visible: velocity 45 gives about 0.58 and 127
        // gives 1.0. Euclidean hits are scaled to 0.85 of that, which sets them apart from painted
        // ones.
        const float strength = (0.35f + 0.65f * (float) velocity / 127.0f) * (lane.euclidean ? 0.85f : 1.0f);
        // Silenced lanes use one flat alpha, so their velocities can no longer be told apart.
        g.setColour (accent.withAlpha (silenced ? 0.25f : strength));
        g.fillRoundedRectangle (cell, drumCellCorner);

        // Chance and ratchet marks belong to painted steps, so a Euclidean lane shows neither,
        // though its steps may still store them.
        if (lane.euclidean)
            continue;

        g.setColour (juce::Colours::black.withAlpha (0.75f));

        // A folded corner marks a step that may be skipped; a chance of 100 stays unmarked.
        if (lane.probabilities[(size_t) step] < 100)
        {
            juce::Path corner;
            corner.addTriangle (cell.getRight() - 7.0f, cell.getY(), cell.getRight(), cell.getY(), cell.getRight(), cell.getY() + 7.0f);
            g.fillPath (corner);
        }

        // At most four strokes play, so at most four bars are drawn.
        if (const int strokes = juce::jmin ((int) lane.ratchets[(size_t) step], 4); strokes >= 2)
        {
            // A cell 24 wide with 3 strokes gives shares of 8, so the bars are 6 wide and start at
            // 1, 9 and 17. At 14 down and 3 high they end within the cell's 18.
            const float share = cell.getWidth() / (float) strokes;
            for (int k = 0; k < strokes; ++k)
                g.fillRect (cell.getX() + (float) k * share + 1.0f, cell.getY() + 14.0f, share - 2.0f, 3.0f);
        }
    }
}
