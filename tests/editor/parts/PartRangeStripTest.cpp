// The part range strip above the keyboard: edge, move and octave drags with their limits and undo
// steps, selecting parts by pressing rows, scrolling, and how the bars show audibility and
// instrument coverage.
#include "editor/EditorFixture.h"

#include "processor/PartTestFixtures.h"
#include "ui/PaintProbe.h"

using namespace orvo::test;

namespace partrangestriptest
{
using DragMode = PartRangeStrip::DragMode;

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

/** A strip over a keyboard of the editor's width whose keys all fit (7-pixel keys from note 0),
    so that a drag can reach either end of the MIDI notes. */
class PartRangeStripTest : public ::testing::Test
{
protected:
    // The 128 MIDI notes have 75 white keys, which at 7 pixels take 525 of the 930 pixels. The
    // space to their right lets a drag go past the highest note. A strip height of 70 shows five
    // rows of 14 pixels.
    PartRangeStripTest()
    {
        keyboard.setBounds (0, 0, 930, 80);
        keyboard.setKeyWidth (7.0f);
        keyboard.setLowestVisibleKey (0);
        strip.setBounds (0, 0, 930, 70);
        // Only the number of calls is kept, which is enough to show that a press selects once or
        // not at all.
        strip.onPartSelected = [this] { ++selections; };
        strip.onPartMenuRequested = [this] { ++menus; };
    }

    void useParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        installParts (harness, kinds);
        // Emptied after installing the parts, so the undo steps a test reads come from its own
        // drags.
        harness->undoHistory.clear();
    }

    /** Stores a range into a part and shows it in the parameters when the part is selected. */
    void setRange (int part, int low, int high)
    {
        // Writes straight into the template, which adds no undo step and leaves the parameters
        // untouched. Reselecting the current part below then loads its values into the parameters.
        partAt (harness, part).pitchRangeLow = low;
        partAt (harness, part).pitchRangeHigh = high;
        harness->parameterMirror.selectGenerativePartAndLoad (harness->parameterMirror.getSelectedPartIndex());
    }

    int plain (const juce::String& id) { return (int) harness->parameterMirror.parameterValue (id); }
    int low()   { return plain (ParamIDs::generativePitchRangeLow); }
    int high()  { return plain (ParamIDs::generativePitchRangeHigh); }
    int shift() { return plain (ParamIDs::generativeMidiOctaveShift); }
    juce::StringArray undoSteps() { return harness->undoHistory.getUndoManager().getUndoDescriptions(); }

    /** The middle of the stretch of x that the strip reads as a note (a black key's stretch is
        narrow: the white key before it reaches under it). */
    float xOf (int note) const
    {
        // Scans the strip in quarter pixels, remembers the first and last x that read as the note
        // and returns their midpoint. A first of -1 means not found yet; a note that is never
        // found fails the test, and the returned -1 is no usable position.
        float first = -1.0f, last = -1.0f;
        for (float x = 0.0f; x < (float) strip.getWidth(); x += 0.25f)
        {
            if (strip.noteAtX (x) == note)
            {
                first = first < 0.0f ? x : first;
                last = x;
            }
        }
        if (first < 0.0f)
            ADD_FAILURE() << "note " << note << " is not on the keyboard";
        return (first + last) / 2.0f;
    }

    // Gives y 6, 20 and 34 for the first three rows. It ignores scrolling, so it fits only while
    // the view is at the top.
    static float rowY (int row) { return (float) (row * PartRangeStrip::rowPitch + 6); }

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        // The last argument is the was-dragged flag: it is set whenever the point differs from the
        // press. The click count stays 1, so no event counts as a double click.
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &strip, &strip, now, pressedAt, now, 1, at != pressedAt };
    }
    void press (float x, float y, juce::ModifierKeys mods = leftButton)
    {
        // Stored before the event is built, because event() compares against it; the press itself
        // must not count as dragged.
        pressedAt = { x, y };
        strip.mouseDown (event (pressedAt, mods));
    }
    // Keeps the y of the press, so a drag moves along its row only.
    void dragTo (float x) { strip.mouseDrag (event ({ x, pressedAt.y }, leftButton)); }
    // Lets go at the press point, not where the drag ended. The results checked afterwards must
    // therefore come from the drag events, not from the position of the release.
    void release() { strip.mouseUp (event (pressedAt, {})); }

    // Declared before the keyboard and the strip because both are built from its members; in
    // reverse order of destruction it also outlives them. The keyboard comes before the strip for
    // the same reason.
    ProcessorHarness harness { false };
    OrvoKeyboardComponent keyboard { harness->keyboardState, harness->templateEdits, harness->partColours, harness->parameterMirror };
    PartRangeStrip strip { { harness->templateEdits, harness->partColours, harness->parameterMirror, harness->parameters, harness->undoHistory, harness->generativeEngine, harness->samplerEngine }, keyboard };
    juce::Point<float> pressedAt;
    int selections = 0, menus = 0;
};

// Each case starts from the range 40 to 60, drags in two steps, and is then undone to show that
// the whole drag was one step.
TEST_F (PartRangeStripTest, DragsStopAtTheirLimitsAndEachIsOneNamedUndoStep)
{
    useParts ({ GenerativePart::Generative });
    const float right = (float) strip.getWidth() - 20.0f; // past the highest key, clear of the scroll zone

    struct Case { const char* name; float pressX; float dragX; DragMode mode; const char* step; int low, high; };
    // The two edges keep at least one note between them, so the low edge stops at 59 and the high
    // edge at 41. Moving keeps the span of 20: at the right end 127 - 20 gives 107, at the left
    // end 0 + 20 gives 20. The high edge is grabbed at the start of key 61, where the bar of note
    // 60 ends.
    const Case cases[] {
        { "low edge past the high edge", strip.keyStart (40), xOf (80), DragMode::rangeLow, "Range Low", 59, 60 },
        { "high edge below the low edge", strip.keyStart (61), xOf (20), DragMode::rangeHigh, "Range High", 40, 41 },
        { "whole range far right", xOf (50), right, DragMode::moveRange, "Move Range", 107, 127 },
        { "whole range far left", xOf (50), 0.0f, DragMode::moveRange, "Move Range", 0, 20 },
        { "whole range by three notes", xOf (50), xOf (53), DragMode::moveRange, "Move Range", 43, 63 },
    };
    for (const auto& c : cases)
    {
        setRange (0, 40, 60);
        // Leaves the drag as the only possible step, which lets the check below compare the whole
        // list.
        harness->undoHistory.clear();

        press (c.pressX, rowY (0));
        // The mode is settled by the press alone, before anything has moved.
        EXPECT_EQ (strip.getDragMode(), c.mode) << c.name;
        // Several steps on the way make one undo step all the same.
        dragTo ((c.pressX + c.dragX) / 2.0f);
        dragTo (c.dragX);
        release();

        EXPECT_EQ (low(), c.low) << c.name;
        EXPECT_EQ (high(), c.high) << c.name;
        EXPECT_EQ (undoSteps(), juce::StringArray { c.step }) << c.name;

        // One undo gives back both ends.
        ASSERT_TRUE (harness->undoHistory.undo()) << c.name;
        // A range move writes two parameters, so undoing must bring back both and not just the
        // last one written.
        EXPECT_EQ (low(), 40) << c.name;
        EXPECT_EQ (high(), 60) << c.name;
    }
}

// Covers a press inside the bar that is let go at once, and a press at note 80, well beyond the
// range's end at 60.
TEST_F (PartRangeStripTest, APressWithoutMovementOrBesideTheBarLeavesNothingToUndo)
{
    useParts ({ GenerativePart::Generative });
    setRange (0, 40, 60);

    press (xOf (50), rowY (0));
    release();
    press (xOf (80), rowY (0));
    EXPECT_EQ (strip.getDragMode(), DragMode::none) << "a press beside the bar drags nothing";
    // Moves although the press found nothing, to show that the mode is not picked up later during
    // the drag.
    dragTo (xOf (90));
    release();

    EXPECT_EQ (low(), 40);
    EXPECT_EQ (high(), 60);
    EXPECT_FALSE (harness->undoHistory.getUndoManager().canUndo());
}

TEST_F (PartRangeStripTest, AMidiPartShiftsByWholeOctavesWithHalvesRoundingToEven)
{
    useParts ({ GenerativePart::MidiImport });

    struct Case { int semitones; int expected; };
    // Semitones are divided by 12 and rounded: 6 gives 0.5 and goes to the even 0, 18 gives 1.5
    // and goes to the even 2, while 7 gives 0.58 and goes to 1. Sixty semitones would be 5 octaves
    // but stop at the limit of 4, in both directions.
    const Case cases[] { { 6, 0 }, { 7, 1 }, { 18, 2 }, { 19, 2 }, { -7, -1 }, { 60, 4 }, { -60, -4 } };
    for (const auto& c : cases)
    {
        press (xOf (60), rowY (0));
        ASSERT_EQ (strip.getDragMode(), DragMode::shiftOctave);
        dragTo (xOf (60 + c.semitones));
        release();

        EXPECT_EQ (shift(), c.expected) << c.semitones << " semitones";
        // Indexing an empty juce::StringArray gives an empty string, so the case that shifts
        // nothing is checked as having no step without reading out of bounds.
        EXPECT_EQ (undoSteps()[0], c.expected == 0 ? juce::String() : juce::String ("Shift Octave")) << c.semitones;
        // For the case without a step this undo has nothing to do. Clearing afterwards also drops
        // the redo entry, so the next case starts from shift 0 with an empty history.
        harness->undoHistory.undo();
        harness->undoHistory.clear();
        ASSERT_EQ (shift(), 0);
    }
}

TEST_F (PartRangeStripTest, APressOnAnotherRowSelectsThatPartFirst)
{
    useParts ({ GenerativePart::Generative, GenerativePart::Generative });
    setRange (0, 40, 60);
    // Written directly, as this part is not selected and the parameters do not show it yet. The
    // press on its row has to load these values before the drag starts.
    partAt (harness, 1).pitchRangeLow = 30;
    partAt (harness, 1).pitchRangeHigh = 50;

    // A press on the other part's low edge selects it and drags that edge at once.
    press (strip.keyStart (30), rowY (1));
    EXPECT_EQ (harness->parameterMirror.getSelectedPartIndex(), 1);
    EXPECT_EQ (selections, 1);
    EXPECT_EQ (strip.getDragMode(), DragMode::rangeLow);
    dragTo (xOf (35));
    release();
    // low() reads the parameter of the selected part, so 35 here belongs to the second part.
    EXPECT_EQ (low(), 35);
    // The list holds the drag alone: selecting the part added no undo step of its own.
    EXPECT_EQ (undoSteps(), juce::StringArray { "Range Low" });

    // A right-click selects the row's part, then asks for the part menu; nothing is dragged.
    press (xOf (50), rowY (0), rightButton);
    EXPECT_EQ (harness->parameterMirror.getSelectedPartIndex(), 0);
    EXPECT_EQ (selections, 2);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (strip.getDragMode(), DragMode::none);
    release();

    // Below the last row still counts as the last row.
    press (xOf (90), 60.0f);
    // A y of 60 would be row 4 at 14 pixels each, but with two parts it is held at row 1.
    EXPECT_EQ (harness->parameterMirror.getSelectedPartIndex(), 1);
    release();
}

// useParts is not called here, so the press, the drag and the release have to cope with an empty
// part list.
TEST_F (PartRangeStripTest, WithoutPartsAPressDoesNothing)
{
    press (xOf (50), rowY (0));
    dragTo (xOf (60));
    release();
    EXPECT_EQ (selections, 0);
    EXPECT_EQ (strip.getDragMode(), DragMode::none);
    EXPECT_FALSE (harness->undoHistory.getUndoManager().canUndo());
}

TEST_F (PartRangeStripTest, ScrollsToTheSelectedPartAndByFourRowsPerWheelStep)
{
    // Fifteen rows of 14 pixels are 210 high, of which 70 are visible, so the scroll position runs
    // from 0 to 140.
    useParts (std::vector<GenerativePart::PartKind> (15, GenerativePart::Generative));
    strip.timerCallback();
    ASSERT_EQ (strip.getScrollY(), 0);

    // Selecting alone does not scroll; the strip catches up on its next timer tick, called by hand
    // below. Row 11 ends at 12 * 14 = 168, and 168 - 70 gives 98.
    harness->parameterMirror.selectGenerativePartAndLoad (11);
    strip.timerCallback();
    EXPECT_EQ (strip.getScrollY(), 98) << "the twelfth row ends at the strip's bottom edge";

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    strip.mouseWheelMove (event ({ 10.0f, 10.0f }, {}), wheel);
    // One wheel step is 4 * 14 = 56 pixels: 98 becomes 42, and the next step would reach -14 but
    // stops at 0.
    EXPECT_EQ (strip.getScrollY(), 42);
    strip.mouseWheelMove (event ({ 10.0f, 10.0f }, {}), wheel);
    EXPECT_EQ (strip.getScrollY(), 0);
    wheel.deltaY = -1.0f;
    // Four steps down ask for 224 pixels, more than there is, which proves the stop at the lower
    // end.
    for (int i = 0; i < 4; ++i)
        strip.mouseWheelMove (event ({ 10.0f, 10.0f }, {}), wheel);
    EXPECT_EQ (strip.getScrollY(), 15 * 14 - 70);

    // Rows are found through the scroll: the top row now shows part 10.
    EXPECT_EQ (strip.rowAt (0.0f), 10);

    // A press in the scroll zone moves the view and selects nothing.
    press ((float) strip.getWidth() - 5.0f, 0.0f);
    // The press is 5 pixels from the right edge and at the very top, so the view jumps from 140
    // back to 0.
    EXPECT_EQ (strip.getScrollY(), 0);
    EXPECT_EQ (selections, 0);
    release();
}

//==============================================================================
class PartRangeStripPaintTest : public PartRangeStripTest
{
protected:
    /** Three Generative parts over the same notes, the first selected. */
    PartRangeStripPaintTest()
    {
        useParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
        // The three bars cover the same notes, so a single x can sample all of them and only the
        // row differs.
        for (int i = 0; i < 3; ++i)
        {
            partAt (harness, i).pitchRangeLow = 50;
            partAt (harness, i).pitchRangeHigh = 70;
        }
        // Repeats the first part's range through setRange because the loop wrote only the
        // template; this also loads it into the parameters of the selected part.
        setRange (0, 50, 70);
    }

    juce::Colour barColourOf (int row)
    {
        // Painted at scale 1, so component coordinates are pixel coordinates. Note 60 is the
        // middle of the range 50 to 70, away from both ends of the bar.
        const auto image = paintprobe::paint (strip.getWidth(), strip.getHeight(), 1.0f, [this] (juce::Graphics& g) { strip.paint (g); });
        return image.getPixelAt ((int) xOf (60), (int) rowY (row));
    }

    // The selected part's bar has the full part colour. The others have it at alpha 0x66, 102 of
    // 255 or 40 percent, which is blended over black here to get the colour a pixel really has.
    juce::Colour heard (int part, bool selected)
    {
        const auto colour = harness->partColours.colourForPart (part);
        return selected ? colour : juce::Colours::black.overlaidWith (colour.withAlpha ((juce::uint8) 0x66));
    }
    static juce::Colour dimmed() { return juce::Colours::black.overlaidWith (OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0x66)); }

    /** Gives channel 2 an instrument that declares the notes low..high and has no sounds. */
    void declareChannelTwoRange (int low, int high)
    {
        // Channel 2 plays the second part, so this affects row 1 of the strip.
        harness->samplerEngine.applySoundsForChannel (2, "Declared", {}, low, high, std::vector<juce::SynthesiserSound::Ptr>());
    }
};

// A part counts as unheard when it is muted, when another is soloed or when its gain is at -100
// dB. The solo case also shows that the selected part loses its full colour.
TEST_F (PartRangeStripPaintTest, BarsOfPartsThatCannotBeHeardAreDimmed)
{
    auto& engine = harness->generativeEngine;
    struct Case { const char* name; std::function<void()> setUp; bool heard[3]; };
    const Case cases[] {
        { "all heard", [] {}, { true, true, true } },
        { "part 2 soloed", [&] { engine.setPartSoloed (1, true); }, { false, true, false } },
        { "part 3 muted", [&] { engine.setPartMuted (2, true); }, { true, true, false } },
        { "part 3 at -100 dB", [&] { partAt (harness, 2).gainDb = -100.0f; }, { true, true, false } },
    };
    for (const auto& c : cases)
    {
        // Undoes the switches and the gain of the previous case first, since each case describes a
        // change from all parts being heard.
        for (int i = 0; i < 3; ++i)
        {
            engine.setPartSoloed (i, false);
            engine.setPartMuted (i, false);
            partAt (harness, i).gainDb = 0.0f;
        }
        c.setUp();

        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (paintprobe::near (barColourOf (i), c.heard[i] ? heard (i, i == 0) : dimmed()))
                << c.name << ", part " << i + 1 << ": " << barColourOf (i).toDisplayString (true).toStdString();
    }
}

TEST_F (PartRangeStripPaintTest, ARangeOutsideTheInstrumentIsShadedWhole)
{
    // Channel 2's instrument declares notes 20..45: part 2's range 50..70 lies wholly above it.
    declareChannelTwoRange (20, 45);

    const auto shaded = barColourOf (1);
    // The shade is black at alpha 0x8c, about 55 percent, laid over the bar's usual unselected
    // colour.
    EXPECT_TRUE (paintprobe::near (shaded, heard (1, false).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x8c))))
        << shaded.toDisplayString (true).toStdString();
    EXPECT_TRUE (paintprobe::near (barColourOf (2), heard (2, false))) << "channel 3 has no instrument";

    // Only the notes above the instrument are shaded when the range reaches into it.
    declareChannelTwoRange (20, 60);
    // With the instrument ending at 60, the part of the range above it starts at 61. The sampled
    // note 60 is the last one that keeps its plain colour.
    EXPECT_TRUE (paintprobe::near (barColourOf (1), heard (1, false))) << "note 60 is covered";
}

TEST_F (PartRangeStripPaintTest, ATickRepaintsTheStripOnlyWhenWhatItShowsChanged)
{
    // JUCE drops repaint requests of an invisible component, so without this the counter would
    // never see one.
    strip.setVisible (true);
    auto& counter = paintprobe::PaintCounter::attachTo (strip);
    // Runs one tick and tells whether it asked for a repaint. Resetting first keeps requests made
    // by the change itself out of the answer.
    const auto tickRepaints = [&]
    {
        counter.reset();
        strip.timerCallback();
        return ! counter.requested.isEmpty();
    };
    // The first tick lets the strip take in its starting state; otherwise the "nothing" case would
    // see that as a change.
    tickRepaints();

    auto& engine = harness->generativeEngine;
    struct Case { const char* name; std::function<void()> change; };
    // The changes add up and are never taken back, so their order matters: the -100 dB case
    // silences the part that the case before it soloed.
    const Case cases[] {
        { "nothing", [] {} },
        { "a part muted", [&] { engine.setPartMuted (2, true); } },
        { "a part soloed", [&] { engine.setPartSoloed (1, true); } },
        { "the soloed part at -100 dB", [&] { partAt (harness, 1).gainDb = -100.0f; } },
        { "another part's range", [&] { partAt (harness, 1).pitchRangeLow = 40; } },
        { "the selected range", [&] { harness->parameterMirror.writeParameter (ParamIDs::generativePitchRangeHigh, 75.0f); } },
        { "another part selected", [&] { harness->parameterMirror.selectGenerativePartAndLoad (2); } },
        { "an instrument's notes", [&] { declareChannelTwoRange (20, 45); } },
        { "the keyboard's keys widened", [&] { keyboard.setKeyWidth (9.0f); } },
    };
    for (const auto& c : cases)
    {
        c.change();
        EXPECT_EQ (tickRepaints(), std::string (c.name) != "nothing") << c.name;
        // A second tick without a change must stay quiet, which shows that the strip remembered
        // the new state.
        EXPECT_FALSE (tickRepaints()) << c.name << ", the tick after";
    }
}
} // namespace partrangestriptest
