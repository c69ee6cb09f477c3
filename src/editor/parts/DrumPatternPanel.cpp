// The drum pattern panel's controls, its lane edits and what it reads of the part: names, hit
// testing, tooltips and the polling timer. The painting and the mouse handling of the grid live
// in DrumPatternPainting.cpp and DrumGridEditing.cpp.
#include "editor/parts/DrumPatternPanel.h"

#include "editor/EditorPrompts.h"
#include "editor/parts/DrumChooser.h"
#include "editor/parts/DrumLaneMenus.h"
#include "editor/parts/EuclideanLaneEditor.h"

#include "engine/GenerativeEngine.h"
#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartListEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessorTransport.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerSound.h"
#include "ui/HiddenFromView.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/TextWidths.h"

#include <cmath>

namespace
{
/** The four step settings of a drum part as the controls show them. */
struct DrumStepSettings
{
    int steps = 16;
    // This is a zero-based index; the combo box item for it has the id one higher, because JUCE
    // keeps id 0 for "nothing selected".
    int resolution = GenerativePart::Drum1_16;
    // This is a fraction from 0 to 1, while the slider works in percent: 0.25 here is 25 on the
    // bar.
    float swing = 0.0f;
    // 1 swings sixteenths and 2 swings eighths, the same numbers as the item ids of swingUnitBox.
    int swingUnit = 1;
};

/** Writes step settings into a part; nothing when the part is gone. The undo and redo of "Drum
    Settings" use it too, so they hold only the live template and the index, never the panel. */
void writeDrumStepSettings (LiveTemplateEdits& templateEdits, int partIndex, DrumStepSettings settings)
{
    templateEdits.setDrumStepSettings (partIndex, settings.steps, settings.resolution, settings.swing,
                                       settings.swingUnit);
}

/** The General MIDI percussion names of keys 35 to 84. */
constexpr const char* generalMidiDrumNames[] {
    "Kick 2", "Kick", "Side Stick", "Snare", "Clap", "Snare 2", "Low Tom", "Closed Hat", "Low Tom 2", "Pedal Hat",
    "Mid Tom", "Open Hat", "Mid Tom 2", "Hi Tom", "Crash", "Hi Tom 2", "Ride", "China", "Ride Bell", "Tambourine",
    "Splash", "Cowbell", "Crash 2", "Vibraslap", "Ride 2", "Bongo Hi", "Bongo Lo", "Conga Mute", "Conga Open", "Conga Lo",
    "Timbale Hi", "Timbale Lo", "Agogo Hi", "Agogo Lo", "Cabasa", "Maracas", "Whistle", "Whistle Long", "Guiro", "Guiro Long",
    "Claves", "Wood Block", "Wood Block 2", "Cuica", "Cuica Open", "Triangle", "Triangle Open", "Shaker", "Jingle Bell", "Bell Tree",
};
// The table is indexed by key minus this number, so key 38 reads entry 3, "Snare", and key 84
// reads the last of the 50 entries. The two must change together.
constexpr int firstGeneralMidiDrumKey = 35;
// This gives about 30 ticks a second, for the playhead as well as for noticing changes made
// elsewhere.
constexpr int timerIntervalMs = 33;

/** The relative luminance of a colour, its sRGB channels linearised. */
double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const double c = channel / 255.0;
        // The sRGB curve is a straight line close to black and a power curve above it, so the two
        // ranges need separate formulas.
        return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1, with green counting most
    // because the eye is most sensitive to it.
    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}
} // namespace

//==============================================================================
DrumPatternPanel::DrumPatternPanel (Topics t, EditorPrompts& editorPrompts)
    : topics (std::move (t)), prompts (editorPrompts), framePacing (*this, *this, timerIntervalMs)
{
    // Both bars go through this one helper. The range has an interval of 1, so they move in whole
    // steps and whole percents.
    const auto setUpBar = [this] (juce::Slider& slider, double minimum, double maximum, double value, const char* suffix, const char* tip)
    {
        slider.setSliderStyle (juce::Slider::LinearBar);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 22);
        slider.setRange (minimum, maximum, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setTextValueSuffix (suffix);
        slider.setTooltip (tip);
        // Scrolling over the panel moves the lanes; it must never change a setting on the way.
        slider.setScrollWheelEnabled (false);
        OrvoLookAndFeel::makeCompact (slider);
        addAndMakeVisible (slider);
    };
    setUpBar (stepsSlider, 1.0, 32.0, 16.0, " steps", "Steps: how long the pattern is before it loops, from 1 to 32.");
    setUpBar (swingSlider, 0.0, 100.0, 0.0, "% swing", "Swing: pushes every second step later for a shuffled feel. 0 is straight.");

    for (int i = 0; i < numDrumResolutions; ++i)
        resolutionBox.addItem (drumResolutionNames[i], i + 1);
    resolutionBox.setSelectedId (GenerativePart::Drum1_16 + 1, juce::dontSendNotification);
    resolutionBox.setTooltip ("Step size: how long each step is. 1/16 is the usual sixteenth-note grid.");
    addAndMakeVisible (resolutionBox);

    swingUnitBox.addItem ("16ths", 1);
    swingUnitBox.addItem ("8ths", 2);
    swingUnitBox.setSelectedId (1, juce::dontSendNotification);
    swingUnitBox.setTooltip ("Which notes swing. 16ths: every second step, the off 16th notes on a 1/16 grid. 8ths: every "
                             "second pair of steps, the off-beat eighth notes - use this when the pattern is straight eighths "
                             "(hits on the even steps).");
    addAndMakeVisible (swingUnitBox);

    for (auto* control : std::initializer_list<juce::Component*> { &resolutionBox, &swingUnitBox, &pageButton, &addButton })
        OrvoLookAndFeel::makeCompact (*control);

    pageButton.setTooltip ("Show steps 1-16 or 17-32 (only when the pattern is longer than 16 steps).");
    // The button is added hidden; refresh and applySettings show it once the pattern is longer
    // than one page.
    addChildComponent (pageButton);
    addButton.setTooltip ("Add a drum to the pattern.");
    addAndMakeVisible (addButton);

    // Callbacks last, so that setting the controls up writes nothing into a part.
    stepsSlider.onValueChange = [this] { applySettings(); };
    // A drag changes the value many times and applySettings records an action for each change; the
    // open gesture gathers them into one undo step. Each begin needs its end, or later actions
    // would join it too.
    stepsSlider.onDragStart = [this] { topics.undoHistory.beginNamedGesture ("Drum Steps"); };
    stepsSlider.onDragEnd = [this] { topics.undoHistory.endNamedGesture(); };
    resolutionBox.onChange = [this] { applySettings(); };
    swingSlider.onValueChange = [this] { applySettings(); };
    swingSlider.onDragStart = [this] { topics.undoHistory.beginNamedGesture ("Swing"); };
    swingSlider.onDragEnd = [this] { topics.undoHistory.endNamedGesture(); };
    swingUnitBox.onChange = [this] { applySettings(); };
    pageButton.onClick = [this]
    {
        page = 1 - page;
        pageButton.setButtonText (page == 1 ? "17-32" : "1-16");
        repaint();
    };
    addButton.onClick = [this] { showDrumChooser (-1, addButton.getScreenBounds()); };

    openEuclideanEditor = [this] (int lane) { EuclideanLaneEditor::open (*this, lane); };
    openDrumChooser = [this] (int lane, juce::Rectangle<int> screenArea) { DrumChooser::open (*this, lane, screenArea); };
    openCellMenu = [this] (int lane, int step) { DrumLaneMenus::showCellMenu (*this, lane, step); };
    openLaneMenu = [this] (int lane) { DrumLaneMenus::showLaneMenu (*this, lane); };

    // The member already holds this colour. The call is made for its effects: it colours the two
    // sliders and works out accentIsLight, which starts out false.
    setAccentColour (accent);
    startTimer (timerIntervalMs);
}

DrumPatternPanel::~DrumPatternPanel()
{
    stopTimer();

    // A panel that goes in the middle of a stroke or a level drag must not leave the undo history
    // inside its gesture: every later step would join it.
    if (painting)
        topics.undoHistory.endNamedGesture();
    if (pressedNameLane >= 0 && levelDrag)
        topics.undoHistory.endNamedGesture();
}

//==============================================================================
int DrumPatternPanel::selectedPartIndex() const
{
    // The index comes back unchecked: it may name a part of another kind or none, which is why
    // selectedDrumPart tests it against the live template.
    return topics.parameterMirror.getSelectedPartIndex();
}

std::optional<GenerativePart> DrumPatternPanel::selectedDrumPart() const
{
    const int index = selectedPartIndex();
    // The part is copied out of the read, so callers work on a snapshot: changing it changes
    // nothing in the live template, and two calls may return different states.
    std::optional<GenerativePart> selected;

    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        // The range is tested before the element is touched, so an index of -1 or one past the end
        // of a shortened part list gives an empty result.
        if (index >= 0 && index < (int) t.parts.size() && t.parts[(size_t) index].kind == GenerativePart::Drum)
            selected = t.parts[(size_t) index];
    });
    return selected;
}

int DrumPatternPanel::getVisibleRows() const noexcept
{
    // Only whole rows count: a height of 120 leaves 94 pixels under the control row, and 94 / 21
    // gives 4. The inner limit covers a panel shorter than the control row, the outer one keeps
    // the result at 1 or more.
    return juce::jmax (1, juce::jmax (getHeight() - controlRowHeight, 0) / rowPitch);
}

float DrumPatternPanel::cellWidth() const noexcept
{
    // The width stays fractional so that 16 cells fill the space exactly. A panel 412 wide has 412
    // - 86 - 2 = 324 pixels for them, or 20.25 each.
    return (float) (getWidth() - cellsX - rightMargin) / (float) stepsPerPage;
}

int DrumPatternPanel::cellX (int step) const noexcept
{
    // Rounding comes last, on the full position, so the error never adds up from column to column.
    // With cells 20.25 wide, step 3 on the first page lies at 86 + 60.75, rounded to 147, and step
    // 19 takes the same place on the second page.
    return juce::roundToInt ((float) (step - stepsPerPage * page) * cellWidth() + (float) cellsX);
}

//==============================================================================
void DrumPatternPanel::resized()
{
    // Each control is as wide as its longest text needs in the row's compact type, so that every
    // box shows its texts whole with this platform's fonts; the Swing bar takes the rest.
    auto row = juce::Rectangle<int> (0, 2, juce::jmax (getWidth() - rightMargin, 0),
                                     juce::jmax (juce::jmin (getHeight(), controlRowHeight) - 4, 0));
    const int height = row.getHeight();
    // The texts at the two ends of the range stand for the longest a bar has to show, suffix
    // included.
    const auto endTexts = [] (juce::Slider& slider)
    {
        return juce::StringArray { slider.getTextFromValue (slider.getMinimum()), slider.getTextFromValue (slider.getMaximum()) };
    };
    constexpr int gap = 3;

    // Each control cuts its share off what is left of the row, so the order of these calls decides
    // the layout, and the swing bar must come last.
    addButton.setBounds (row.removeFromRight (24));
    row.removeFromRight (gap);

    // A hidden page button takes no room, so the row must be laid out again whenever its
    // visibility changes; refresh and applySettings call resized() for that reason.
    if (pageButton.isVisible())
    {
        // Both captions are measured, so the button keeps its width when a click switches between
        // them.
        pageButton.setBounds (row.removeFromRight (TextWidths::textButton (pageButton, height, { "1-16", "17-32" })));
        row.removeFromRight (gap);
    }

    stepsSlider.setBounds (row.removeFromLeft (TextWidths::barSlider (stepsSlider, endTexts (stepsSlider))));
    row.removeFromLeft (gap);
    resolutionBox.setBounds (row.removeFromLeft (TextWidths::comboBox (resolutionBox, height)));
    row.removeFromLeft (gap);
    swingUnitBox.setBounds (row.removeFromRight (TextWidths::comboBox (swingUnitBox, height)));
    row.removeFromRight (gap);
    swingSlider.setBounds (row);
}

void DrumPatternPanel::setAccentColour (juce::Colour colour)
{
    accent = colour;
    // Above this threshold the text on the bars turns black. The default accent comes to about
    // 0.40 and so counts as light.
    accentIsLight = relativeLuminance (colour) > 0.3;

    for (auto* slider : { &stepsSlider, &swingSlider })
    {
        slider->setColour (juce::Slider::trackColourId, colour);
        slider->setColour (juce::Slider::textBoxTextColourId, accentIsLight ? juce::Colours::black : OrvoLookAndFeel::textLight);
    }

    repaint();
}

void DrumPatternPanel::refresh()
{
    const auto part = selectedDrumPart();

    if (! part)
    {
        // Without a drum part the controls keep their last values; applySettings ignores them
        // until a drum part is selected again.
        repaint();
        return;
    }

    {
        // While this flag is set applySettings returns at once, so filling the controls can't
        // write back into the part. The setter restores the old value at the end of the block.
        const juce::ScopedValueSetter<bool> filling (updating, true);
        stepsSlider.setValue (part->drumSteps, juce::dontSendNotification);
        resolutionBox.setSelectedId (part->drumResolution + 1, juce::dontSendNotification);
        swingSlider.setValue (part->drumSwing * 100.0, juce::dontSendNotification);
        // Any unit other than 2 shows as sixteenths, so the box always has a selection.
        swingUnitBox.setSelectedId (part->drumSwingUnit == 2 ? 2 : 1, juce::dontSendNotification);
    }

    // Visibility has to be settled before resized(), which reserves room for the button only while
    // it is visible.
    pageButton.setVisible (part->drumSteps > stepsPerPage);
    resized();

    // A pattern of 16 steps or fewer has no second page. Staying on it after the pattern was
    // shortened would leave a grid without steps.
    if (part->drumSteps <= stepsPerPage)
    {
        page = 0;
        pageButton.setButtonText ("1-16");
    }

    const int laneCount = (int) part->drumLanes.size();
    // The scroll position stops where the last lane reaches the bottom row: 10 lanes in 4 rows
    // allow 0 to 6. When all lanes fit, the upper limit is 0.
    firstVisibleLane = juce::jlimit (0, juce::jmax (0, laneCount - getVisibleRows()), firstVisibleLane);

    // This runs after the limits above and overrides them with a fresh start for the new part.
    // lastPartIndex begins at -1, so the first drum part shown counts as new too.
    if (const int index = selectedPartIndex(); index != lastPartIndex)
    {
        lastPartIndex = index;
        page = 0;
        pageButton.setButtonText ("1-16");
        firstVisibleLane = 0;
    }

    repaint();
}

void DrumPatternPanel::applySettings()
{
    const auto part = selectedDrumPart();

    if (updating || ! part)
        return;

    const int index = selectedPartIndex();
    const int unitId = swingUnitBox.getSelectedId();
    const int resolutionId = resolutionBox.getSelectedId();
    // A resolution id of 0, with nothing selected, and an id of 1 both give index 0; id 5 gives
    // index 4. The percentage becomes a fraction again, so 25 is stored as 0.25.
    const DrumStepSettings next { juce::roundToInt (stepsSlider.getValue()), resolutionId < 2 ? 0 : resolutionId - 1,
                                  (float) (swingSlider.getValue() / 100.0), unitId == 2 ? 2 : 1 };
    const DrumStepSettings old { part->drumSteps, part->drumResolution, part->drumSwing, part->drumSwingUnit };

    // Swing is compared with a tolerance because it has gone through percent and back, which can
    // alter the last bits of a float.
    if (next.steps == old.steps && next.resolution == old.resolution && next.swingUnit == old.swingUnit
        && std::abs (next.swing - old.swing) < 1.0e-6f)
        return;

    writeDrumStepSettings (topics.templateEdits, index, next);

    auto& owner = topics.templateEdits;
    // The first function undoes and the second redoes. Each writes all four settings, whichever
    // control was moved, to the index held at the time of the edit.
    topics.undoHistory.pushCustomAction ("Drum Settings",
                                            [&owner, index, old] { writeDrumStepSettings (owner, index, old); },
                                            [&owner, index, next] { writeDrumStepSettings (owner, index, next); });

    // The button follows at once rather than on the next tick. The page itself goes back to the
    // first one when that tick sees the new step count and calls refresh.
    pageButton.setVisible (stepsSlider.getValue() > stepsPerPage);
    resized();
    repaint();
}

void DrumPatternPanel::editLanes (const std::function<void (std::vector<DrumLane>&)>& edit)
{
    const auto part = selectedDrumPart();

    if (! part || edit == nullptr)
        return;

    // The index is read once and shared by the write, the undo and the redo, so all three address
    // the same part even if the selection changes later.
    const int index = selectedPartIndex();
    const auto before = part->drumLanes;
    auto edited = before;
    // The callback changes a private copy outside the live read, so it may take its time. The
    // untouched list in `before` serves both the comparison and the undo.
    edit (edited);

    // A stroke passing over cells already in its state, or a drag that lands on the same level,
    // must cost neither a swap of the lanes nor an undo step.
    if (edited == before)
        return;

    auto& live = topics.templateEdits;
    live.setDrumLanes (index, edited);
    repaint();
    topics.undoHistory.pushCustomAction ("Drum Pattern",
                                            [&live, index, before] { live.setDrumLanes (index, before); },
                                            [&live, index, edited] { live.setDrumLanes (index, edited); });
}

//==============================================================================
juce::String DrumPatternPanel::kitNameForKey (int key) const
{
    if (const auto part = selectedDrumPart())
    {
        const auto& synth = topics.sampler.synth;

        for (int i = 0; i < synth.getNumSounds(); ++i)
        {
            // The counted pointer is held in a local so that the sound stays alive while its zone
            // is read.
            const auto sound = synth.getSound (i);
            const auto* samplerSound = dynamic_cast<const SamplerSound*> (sound.get());

            // The first match in the synth's order wins. Both ends of the zone are included, and a
            // sound without a name is passed over, so a later named one can still supply it.
            if (samplerSound != nullptr && samplerSound->midiChannel == part->midiChannel
                && samplerSound->zone.loNote <= key && key <= samplerSound->zone.hiNote && samplerSound->zone.name.isNotEmpty())
                return samplerSound->zone.name;
        }
    }

    return {};
}

juce::String DrumPatternPanel::nameForKey (int key) const
{
    if (auto kitName = kitNameForKey (key); kitName.isNotEmpty())
        return kitName;

    // Key 38 gives 3, "Snare". Keys 34 and 85 give -1 and 50, both outside the table, and fall
    // through to "Drum 34" and "Drum 85".
    const int gm = key - firstGeneralMidiDrumKey;

    if (gm >= 0 && gm < (int) std::size (generalMidiDrumNames))
        return generalMidiDrumNames[gm];

    return "Drum " + juce::String (key);
}

bool DrumPatternPanel::laneShowsVelocity (int lane) const
{
    const auto part = selectedDrumPart();

    if (! part || lane < 0 || lane >= (int) part->drumLanes.size())
        return false;

    // The mode is stored by drum key rather than by row, so it stays with its drum when lanes are
    // added or removed above it.
    return levelModeLanes.count ({ selectedPartIndex(), part->drumLanes[(size_t) lane].key }) > 0;
}

void DrumPatternPanel::toggleLaneLevelMode (int lane)
{
    const auto part = selectedDrumPart();

    if (! part || lane < 0 || lane >= (int) part->drumLanes.size())
        return;

    const std::pair<int, int> entry { selectedPartIndex(), part->drumLanes[(size_t) lane].key };

    // erase returns how many entries it removed: 0 means the lane was showing volume, so it is
    // added now; otherwise the removal was already the switch back.
    if (levelModeLanes.erase (entry) == 0)
        levelModeLanes.insert (entry);

    repaint();
}

void DrumPatternPanel::setLaneBarFromX (int lane, float x)
{
    // The position becomes a fraction of the name area, 33 of 66 pixels being 0.5. A drag beyond
    // either edge holds the end value.
    const float m = juce::jlimit (0.0f, 1.0f, x / (float) nameAreaWidth);
    const bool velocity = laneShowsVelocity (lane);

    editLanes ([lane, m, velocity] (std::vector<DrumLane>& lanes)
    {
        if (lane < 0 || lane >= (int) lanes.size())
            return;

        auto& edited = lanes[(size_t) lane];

        if (velocity)
        {
            // The lower limit is 1, so the left edge still gives a velocity; the middle of the bar
            // gives 64.
            edited.velocityLevel = juce::jlimit (1, 127, juce::roundToInt (m * 127.0f));
        }
        else
        {
            // The bar spans silence at its left edge, then -12 dB to +6 dB.
            const float dB = 18.0f * m - 12.0f;
            // Two thirds across, at x = 44, is 0 dB and a gain of 1; the right edge is +6 dB, a
            // gain of about 2. The left edge would be -12 dB and is stored as 0 instead.
            edited.volume = dB > -12.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
        }
    });
}

//==============================================================================
DrumPatternPanel::Hit DrumPatternPanel::hitTest (juce::Point<int> position) const
{
    const auto part = selectedDrumPart();

    if (! part || position.y < controlRowHeight)
        return {};

    // At y = 50 this is (50 - 26) / 21 = 1, the second visible row; adding the scroll position
    // turns the row into a lane.
    const int row = (position.y - controlRowHeight) / rowPitch;
    const int lane = firstVisibleLane + row;

    // A row cut off at the bottom does not count as visible and can't be hit, and neither can the
    // space below the last lane.
    if (row >= getVisibleRows() || lane >= (int) part->drumLanes.size())
        return {};

    const int top = controlRowHeight + rowPitch * row;

    // Rows are 20 pixels high but 21 apart. A point on the line between them, such as y = 46,
    // still reports its lane but no area.
    if (position.y >= top + rowHeight)
        return { Area::none, lane, -1 };

    if (position.x >= 0 && position.x < nameAreaWidth)
        return { Area::laneName, lane, -1 };

    if (position.x >= euclideanButtonX && position.x < euclideanButtonX + euclideanButtonWidth)
        return { Area::euclideanButton, lane, -1 };

    const int width = juce::roundToInt (cellWidth());
    const int firstStep = stepsPerPage * page;

    // The cells are compared one by one with the rounded edges from cellX, so a hit agrees with
    // that geometry. Steps beyond the pattern's length are never hit.
    for (int step = firstStep; step < firstStep + stepsPerPage && step < part->drumSteps; ++step)
        if (const int left = cellX (step); position.x >= left && position.x < left + width)
            return { Area::stepCell, lane, step };

    return { Area::none, lane, -1 };
}

juce::String DrumPatternPanel::getTooltip()
{
    if (! selectedDrumPart())
        return {};

    return tooltipAt (getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition()).roundToInt());
}

juce::String DrumPatternPanel::tooltipAt (juce::Point<int> position) const
{
    const auto part = selectedDrumPart();
    const auto hit = hitTest (position);

    if (! part || hit.area != Area::laneName)
        return {};

    const auto& lane = part->drumLanes[(size_t) hit.lane];

    if (laneShowsVelocity (hit.lane))
        return "Velocity " + juce::String (lane.velocityLevel);

    // This reverses the formula in setLaneBarFromX: a volume of 0.5 reads about -6.0 dB. Zero has
    // no logarithm, so it gets a value far below the bar's range.
    const double dB = lane.volume > 0.0f ? 20.0 * std::log10 ((double) lane.volume) : -100.0;

    if (dB > -12.0)
    {
        // Rounded first, so that a level a hair below 0 dB reads 0.0 rather than -0.0.
        auto shown = std::round (dB * 10.0) / 10.0;
        // A level of -0.04 dB rounds to negative zero, which compares equal to 0.0 and is replaced
        // by the positive one.
        if (shown == 0.0)
            shown = 0.0;
        return (dB > 0.0 ? "+" : "") + juce::String (shown, 1) + " dB";
    }

    // The bytes are not ASCII, so the string has to be told that they are UTF-8.
    return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));
}

//==============================================================================
void DrumPatternPanel::timerCallback()
{
    // Nothing of it can be seen: the next tick that can catches up with the signature and the
    // playhead, which are compared with what was last shown.
    if (HiddenFromView::checkAndPace (*this, *this, timerIntervalMs))
        return;

    // What the tick needs of the selected drum part, in one short read between two audio blocks
    // (tempo and the part's multiplier are written by every block): a checksum of what the
    // controls and rows are built from, so that a change made elsewhere (an undo, a kit load,
    // remote control) reaches them within a tick, and what places the playhead. Swing is left out
    // of the checksum.
    const int index = selectedPartIndex();
    // These values stand when the read finds no drum part; hasPart then keeps the tick from
    // refreshing, and the playhead ends up at -1.
    bool hasPart = false;
    juce::uint32 sum = 0;
    int drumSteps = 16, drumResolution = 0;
    double tempo = 120.0, multiplier = 1.0;

    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        if (index < 0 || index >= (int) t.parts.size() || t.parts[(size_t) index].kind != GenerativePart::Drum)
            return;

        const auto& part = t.parts[(size_t) index];
        hasPart = true;
        drumSteps = part.drumSteps;
        drumResolution = part.drumResolution;
        tempo = t.tempoBpm;
        multiplier = part.tempoMultiplier;
        sum = (juce::uint32) (part.drumSteps * 10 + part.drumResolution + (int) part.drumLanes.size() * 1000 + index * 100000);

        // Multiplying before adding makes the order count: keys 36 and 38 give another sum than 38
        // and 36, so reordered lanes are noticed. The unsigned type lets the sum wrap around
        // without undefined behaviour.
        for (const auto& lane : part.drumLanes)
            sum = sum * 31u + (juce::uint32) lane.key;
    });

    // The signature is stored only when a refresh follows, so a change that arrives while the
    // panel is hidden is still pending when it shows again.
    if (hasPart && isVisible() && (int) sum != signature)
    {
        signature = (int) sum;
        refresh();
    }

    int step = -1;
    const double sampleRate = topics.engine.getPublishedSampleRate();

    if (hasPart && topics.transport.isPlaying() && sampleRate > 0.0)
    {
        // The index is limited to the table because it comes straight from the part.
        const double beats = drumResolutionBeats[juce::jlimit (0, numDrumResolutions - 1, drumResolution)];
        // At 48000 Hz and 120 bpm a step of a quarter beat lasts 48000 * 0.25 * 60 / 120 = 6000
        // samples. The lower limit on the tempo prevents a division by zero.
        const double samplesPerStep = sampleRate * beats * 60.0 / juce::jmax (tempo * multiplier, 0.01);

        if (samplesPerStep >= 1.0)
        {
            // With 6000 samples per step, position 50000 lies in step 8. Swing plays no part here,
            // so the playhead moves on an even grid.
            const auto stepsPlayed = (int64_t) std::floor ((double) topics.engine.getPublishedRenderPosition() / samplesPerStep);
            const int length = juce::jlimit (1, DrumLane::numSteps, drumSteps);
            // The remainder keeps the sign of its left side in C++. Adding the length and taking
            // it again turns -1 into 15 for a pattern of 16 steps.
            step = (int) (((stepsPlayed % length) + length) % length);
        }
    }

    if (step != playheadStep)
    {
        // Only the columns the playhead leaves and enters change; the rest of the grid stays.
        const int left = playheadStep;
        playheadStep = step;

        if (getWidth() > 0 && getHeight() > controlRowHeight)
            for (const int column : { left, step })
                if (column >= 0)
                    repaint (cellX (column), controlRowHeight, juce::roundToInt (cellWidth()), getHeight() - controlRowHeight);
    }
}

//==============================================================================
void DrumPatternPanel::showEuclideanEditor (int lane)
{
    if (openEuclideanEditor != nullptr)
        openEuclideanEditor (lane);
}

void DrumPatternPanel::showDrumChooser (int lane, juce::Rectangle<int> screenArea)
{
    if (openDrumChooser != nullptr)
        openDrumChooser (lane, screenArea);
}

void DrumPatternPanel::showCellMenu (int lane, int step)
{
    if (openCellMenu != nullptr)
        openCellMenu (lane, step);
}

void DrumPatternPanel::showLaneMenu (int lane)
{
    if (openLaneMenu != nullptr)
        openLaneMenu (lane);
}

void DrumPatternPanel::popUpMenu (juce::PopupMenu menu, std::function<void (int)> chosen)
{
    prompts.showMenu ({ std::move (menu), this, juce::PopupMenu::Options() }, std::move (chosen));
}

void DrumPatternPanel::popUpCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea)
{
    prompts.showCallOut (std::move (content), screenArea);
}

//==============================================================================
DrumPatternPanel::KeptLane DrumPatternPanel::keepLane (int lane) const
{
    const auto part = selectedDrumPart();

    if (! part)
        return {};

    const auto generation = topics.partListEdits.getPartListGeneration();

    // The part is still kept when the lane is out of range, so something opened for lane -1, to
    // add a drum, can check later that its part is still selected.
    if (lane < 0 || lane >= (int) part->drumLanes.size())
        return { selectedPartIndex(), -1, -1, generation };

    return { selectedPartIndex(), lane, part->drumLanes[(size_t) lane].key, generation };
}

bool DrumPatternPanel::isKeptPartSelected (const KeptLane& kept) const
{
    // The index alone is not enough, since another part can move into the same place; the
    // generation must match as well.
    return kept.part >= 0 && selectedDrumPart().has_value() && selectedPartIndex() == kept.part
        && topics.partListEdits.getPartListGeneration() == kept.partList;
}

int DrumPatternPanel::findKeptLane (const KeptLane& kept) const
{
    if (kept.lane < 0 || ! isKeptPartSelected (kept))
        return -1;

    // This has to be a copy: the optional is a temporary that is gone at the end of the statement,
    // and a reference into it would dangle.
    const auto lanes = selectedDrumPart()->drumLanes;

    // The lane stays where it was unless lanes were added or removed before it; then its key,
    // which no other lane of the part plays, finds it.
    if (kept.lane < (int) lanes.size() && lanes[(size_t) kept.lane].key == kept.key)
        return kept.lane;

    // A lane kept at place 2 with key 42 is found at place 3 after a lane was inserted above it.
    for (size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].key == kept.key)
            return (int) i;

    // The drum was removed or its lane now plays another key, so there is nothing left for the
    // caller to edit.
    return -1;
}
