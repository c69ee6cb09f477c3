// The grid's state, what it reads, its layout, scrolling and zoom, and its timer.
#include "editor/structure/ArrangementGridContent.h"

#include "engine/KeyScalePlanClock.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessorTransport.h"
#include "processor/ParamIDs.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"

#include <cmath>

int ArrangementGridContent::rememberedLabelW = 196;

double ArrangementGridContent::View::playHead() const noexcept
{
    if (! playing)
        return 0.0;
    // Sample 0 is the start of measure 1. With 96000 samples per measure, position 144000 gives
    // 2.5, the middle of measure 2.
    const double p = (double) renderPosition / (double) samplesPerMeasure + 1.0;
    // A render position a whole measure or more before the start gives 0, which callers treat like
    // a stopped transport.
    return p > 0.0 ? p : 0.0;
}

ArrangementGridContent::ArrangementGridContent (Topics topicsToUse) : topics (topicsToUse)
{
    zoomOutButton.setTooltip ("Show more measures");
    zoomInButton.setTooltip ("Show fewer measures, wider");
    playButton.setTooltip ("Start or stop the music (Space)");
    scrollModeBox.addItem ("Scroll: Off", 1);
    scrollModeBox.addItem ("Scroll: Page", 2);
    scrollModeBox.addItem ("Scroll: Follow", 3);
    // Item IDs are the scroll mode plus one, because a combo box uses ID 0 for no selection. ID 3
    // therefore matches the initial scrollMode of 2.
    scrollModeBox.setSelectedId (3, juce::dontSendNotification);
    scrollModeBox.setTooltip ("Off: the view stays put. Page: when the cursor runs off the edge, the view jumps so it is "
                              "in the middle. Follow: the cursor stays in the middle while the parts scroll under it.");

    // Space and Return belong to the grid, so none of its controls keeps the keyboard.
    for (juce::Component* c : { (juce::Component*) &zoomOutButton, (juce::Component*) &zoomInButton,
                                (juce::Component*) &playButton, (juce::Component*) &scrollModeBox })
    {
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*c);
    }
    setWantsKeyboardFocus (true);

    // The exact inverse of the zoom-in factor, so one click on each button returns to the same
    // zoom unless a limit cut one of them short.
    zoomOutButton.onClick = [this] { zoomBy (1.0f / 1.3f); };
    zoomInButton.onClick = [this] { zoomBy (1.3f); };
    playButton.onClick = [this]
    {
        // Asks the transport, not the button's text, which changes only at the next timer tick.
        if (topics.transport.isPlaying())
        {
            if (onStop)
                onStop();
        }
        else if (onPlayFrom)
        {
            onPlayFrom (cueMeasure);
        }
    };
    scrollModeBox.onChange = [this]
    {
        scrollMode = scrollModeBox.getSelectedId() - 1;
        // Page and Follow bring the cursor into view at once; Off leaves the view where it is.
        if (scrollMode >= 1)
            centreOnCursor();
    };
}

ArrangementGridContent::~ArrangementGridContent()
{
    stopTimer();
    // A window closed in the middle of a drag still leaves one whole undo step behind.
    if (dragging)
        endBarDrag();
}

//==============================================================================
ArrangementGridContent::View ArrangementGridContent::readView (int lastMeasure) const
{
    View view;
    const auto& engine = topics.engine;
    view.renderPosition = engine.getPublishedRenderPosition();
    view.sampleRate = engine.getPublishedSampleRate();
    view.playing = topics.transport.isPlaying();

    double clockBeatsPerMeasure = 4.0, clockSamplesPerMeasure = 1.0;
    // Only copies are made inside this read, and the arithmetic follows after it, to keep the read
    // short. The engine's clock values are fetched in the same read so that they belong to the
    // same template.
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        view.parts.reserve (t.parts.size());
        for (const auto& part : t.parts)
            view.parts.push_back ({ part.name, part.kind,
                                    { part.arrangeEnterMeasure, part.arrangeLengthMeasures, part.arrangeRestMeasures } });
        view.plan = t.keyScalePlan;
        view.tempo = t.tempoBpm;
        view.numerator = t.meterNumerator;
        view.denominator = t.meterDenominator;
        clockBeatsPerMeasure = engine.beatsPerMeasure();
        clockSamplesPerMeasure = engine.samplesPerMeasure();
    });

    // Quarter notes per measure times seconds per quarter note times sample rate: 6/8 at 90 bpm
    // and 48000 Hz is 3 * 60 / 90 * 48000 = 96000. The lower limits prevent a division by zero.
    view.samplesPerMeasureExact = (4.0 / juce::jmax (view.denominator, 1)) * view.numerator * 60.0
                                  / juce::jmax (view.tempo, 1.0) * view.sampleRate;
    // At least 1, because playHead divides by it. The exact value is kept beside it since the lost
    // fraction adds up: 81415.38 cut to 81415 would be 38 samples off after 100 measures.
    view.samplesPerMeasure = (juce::int64) juce::jmax (1.0, view.samplesPerMeasureExact);

    if (view.planShown())
    {
        // Where the plan stands at a sample on the engine's clock, from the copies.
        const auto planPosition = [&] (juce::int64 sample, double& cycle)
        {
            return KeyScalePlanClock::effectivePosition (view.plan, sample, clockSamplesPerMeasure, clockBeatsPerMeasure, cycle);
        };

        view.planCycleMeasures = 0.0;
        // Called for the cycle value it writes; the returned position is not used.
        planPosition (0, view.planCycleMeasures);

        // Callers that need no per-measure data pass 0 and skip this work; both tables then stay
        // empty, as they do when no plan is shown.
        if (lastMeasure > 0)
        {
            // A plan that starts again shows as a new pass: its position falls back from one
            // measure to the next.
            view.passOfMeasure.assign ((size_t) lastMeasure + 1, 0);
            view.changeAtMeasure.assign ((size_t) lastMeasure + 1, -1);
            double cycle = 0.0;
            double before = planPosition (0, cycle);
            // Counts from the song's start even when the view is scrolled far along, because each
            // pass number builds on the one before.
            for (int m = 2; m <= lastMeasure; ++m)
            {
                const double now = planPosition ((juce::int64) ((m - 1) * view.samplesPerMeasureExact), cycle);
                // Positions 0, 4, 8, 0, 4 in measures 1 to 5 give passes 0, 0, 0, 1, 1. The small
                // tolerance keeps rounding noise from counting as a restart.
                view.passOfMeasure[(size_t) m] = view.passOfMeasure[(size_t) m - 1] + (now < before - 1.0e-6 ? 1 : 0);
                before = now;
            }
            // Starts at the first visible measure: a scroll of 10.4 starts at 11. Measures further
            // left keep -1.
            for (int m = juce::jmax (1, (int) std::floor (scrollMeasures) + 1); m <= lastMeasure; ++m)
                view.changeAtMeasure[(size_t) m] = KeyScalePlanClock::changeIndexAtPosition (
                    view.plan, clockBeatsPerMeasure, planPosition ((juce::int64) ((double) (m - 1) * clockSamplesPerMeasure), cycle));
        }
    }

    const int n = (int) view.parts.size();
    // The selected index may not fit the list just copied, so it is limited to an existing row, or
    // to 0 when there are no parts.
    view.selectedRow = n == 0 ? 0 : juce::jlimit (0, n - 1, topics.parameterMirror.getSelectedPartIndex());

    // The selected part's arrangement lives in its three parameters until the next audio block
    // copies it into the part; reading them shows an edit at once, also when no device runs.
    if (n > 0)
    {
        auto& s = view.parts[(size_t) view.selectedRow].settings;
        const auto read = [this] (const juce::String& id, int fallback)
        {
            // Parameters hold values from 0 to 1, so they are converted to their real range and
            // rounded to whole measures. When an ID is not found, the part's own value stays.
            if (auto* param = topics.parameters.getParameter (id))
                return juce::roundToInt (param->convertFrom0to1 (param->getValue()));
            return fallback;
        };
        s = { read (ParamIDs::generativeArrangeEnter, s.enterMeasure),
              read (ParamIDs::generativeArrangeLength, s.lengthMeasures),
              read (ParamIDs::generativeArrangeRest, s.restMeasures) };
    }
    return view;
}

ArrangementModel::Settings ArrangementGridContent::settingsOfRow (const View& view, int row) const
{
    // During a drag the row shows the settings under the mouse, whatever the template or the
    // parameters hold at that moment.
    if (dragging && row == dragRow)
        return dragSettings;
    if (juce::isPositiveAndBelow (row, view.parts.size()))
        return view.parts[(size_t) row].settings;
    return {};
}

float ArrangementGridContent::xOfMeasure (double measure) const noexcept
{
    // Measures count from 1 but the scroll counts from 0. With a label width of 196, 26 pixels per
    // measure and no scroll, measure 3 starts at 196 + 2 * 26 = 248.
    return (float) labelW + (float) (measure - 1.0 - scrollMeasures) * pxPerMeasure;
}

int ArrangementGridContent::examinedMeasures() const noexcept
{
    // Rounds both parts up and adds 2, so partly visible measures at both edges are covered: a
    // scroll of 10.4 with 800 pixels at 26 each gives 11 + 31 + 2 = 44, while the last visible
    // measure is 42.
    return (int) std::ceil (scrollMeasures) + (int) std::ceil ((float) gridWidth() / pxPerMeasure) + 2;
}

juce::String ArrangementGridContent::nameForRow (int row) const
{
    juce::String name;
    int kind = GenerativePart::Generative;
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        if (t.parts.empty())
            return;
        // A row outside the list borrows the nearest part's name, but its kind stays Generative.
        name = t.parts[(size_t) juce::jlimit (0, (int) t.parts.size() - 1, row)].name;
        if (juce::isPositiveAndBelow (row, t.parts.size()))
            kind = t.parts[(size_t) row].kind;
    });

    if (! GenerativeEngine::isDefaultPartName (name))
        return name;
    return kind == GenerativePart::Drum ? "Drums" : kind == GenerativePart::MidiImport ? "MIDI" : "Generative";
}

//==============================================================================
void ArrangementGridContent::clampScroll()
{
    const auto view = readView();
    const double head = view.playHead();
    const double end = head > 0.0 ? head : 0.0;
    const float visible = visibleMeasures();
    // Leaves room to centre a late cursor: at cue measure 400 with 30 measures visible, the total
    // is 15 + 400 + 8 = 423 and the largest scroll 393, while centring needs 384. Shorter songs
    // can still scroll over 260 measures.
    const double total = juce::jmax (260.0, 0.5 * visible + juce::jmax ((double) cueMeasure, end) + 8.0);
    const double maxScroll = juce::jmax (0.0, total - visible);
    scrollMeasures = scrollMeasures < 0.0f ? 0.0f : (float) juce::jmin ((double) scrollMeasures, maxScroll);

    // Rows start at 48 and end 116 above the band's bottom, so bandHeight() - 164 pixels show
    // them. 20 parts in a band of 500 need 600 and have 336, so scrollY may reach 264.
    const int maxY = juce::jmax (0, 30 * (int) view.parts.size() - (bandHeight() - 164));
    scrollY = juce::jmin (juce::jmax (scrollY, 0), maxY);
}

void ArrangementGridContent::centreOnCursor()
{
    const auto view = readView();
    const double head = view.playHead();
    const double target = head > 0.0 ? head : (double) cueMeasure;
    clampScroll();
    // Near the song's start this is negative and the clamp below makes it 0, so an early cursor
    // stays left of the middle.
    scrollMeasures = (float) (target - 1.0 - 0.5 * visibleMeasures());
    clampScroll();
    repaint();
}

void ArrangementGridContent::zoomBy (float factor)
{
    const float old = pxPerMeasure;
    pxPerMeasure = juce::jlimit (6.0f, 400.0f, old * factor);
    // The measure in the middle of the grid stays where it is.
    const float w = (float) gridWidth();
    // Adds the change in half the visible width, in measures: 780 pixels going from 26 to 33.8 per
    // measure shrink that half from 15 to 11.54, so the scroll grows by 3.46. At a zoom limit both
    // terms are equal and nothing moves.
    scrollMeasures += w / (2.0f * old) - w / (2.0f * pxPerMeasure);
    clampScroll();
    repaint();
}

void ArrangementGridContent::setScrollModeShown (int mode)
{
    scrollMode = mode;
    // Sent without notification, so the box's onChange does not run and the view is not centred.
    scrollModeBox.setSelectedId (mode + 1, juce::dontSendNotification);
}

void ArrangementGridContent::resized()
{
    // The scroll limits depend on the grid's width and height, so they are applied again after
    // each change of size.
    clampScroll();
    const int w = getWidth(), y = infoPanelTop() + 4;
    scrollModeBox.setBounds (w - 142, y, 132, 24);
    zoomInButton.setBounds (w - 184, y, 32, 24);
    zoomOutButton.setBounds (w - 220, y, 32, 24);
    playButton.setBounds (w - 394, y, 162, 24);
}

void ArrangementGridContent::parentHierarchyChanged()
{
    ModelessToolWindow::focusWhenShown (*this);
}

void ArrangementGridContent::timerCallback()
{
    const auto view = readView();
    const double head = view.playHead();

    juce::String text = view.playing ? "Stop  (Space)"
                      : cueMeasure < 2 ? "Play  (Space)"
                                       : "Play from " + juce::String (cueMeasure) + "  (Space)";
    if (playButton.getButtonText() != text)
    {
        playButton.setButtonText (text);
        playButton.repaint();
    }

    // The view must not scroll during a drag, because the mouse position is turned into a measure
    // through the current scroll.
    if (head > 0.0 && scrollMode != 0 && ! dragging)
    {
        const double headAt = head - 1.0;
        const double half = 0.5 * visibleMeasures();
        // With 30 measures visible and no scroll, Page waits until the head is past 30 and then
        // centres it. Follow already acts past 15: at 15.2 it scrolls to 0.2, and so holds the
        // head in the middle from there on.
        if (headAt < scrollMeasures || headAt > scrollMeasures + visibleMeasures()
            || (scrollMode == 2 && headAt - scrollMeasures > half))
            scrollMeasures = (float) (headAt - half);
        clampScroll();
    }

    // Repaints on every tick, also when stopped, since painting is what picks up edits made
    // elsewhere.
    repaint();
}
