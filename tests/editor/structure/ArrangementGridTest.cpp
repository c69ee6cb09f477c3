// The arrangement grid: its window, its play button, dragging a bar's edge as one undo step, a
// click on a bar, and the marks of drum hits and imported notes.
#include "editor/EditorFixture.h"
#include "editor/structure/ArrangementGridContent.h"
#include "processor/ParamIDs.h"

namespace arrangement_grid_test
{
// Opens the grid as the editor does, works it with synthetic mouse and key events, and reads the
// outcome from the parameters, the engine flags and the undo history. The arrangement parameters
// stand for the selected part, so a test sets them for the part selected at that moment, while
// other parts are edited in the template. The history is cleared after such setup wherever steps
// are checked. The tests at the end need no editor: they compute the marks for hand-built parts
// and check the cache that saves repeated computing.
class ArrangementGridTest : public EditorTest
{
protected:
    void addParts (int count)
    {
        for (int i = 0; i < count; ++i)
            processor().templateEdits.addGenerativePart();
    }

    // Reads the selected part's value, so the result changes meaning when a press on the grid
    // selects another row.
    int arrangeValue (const juce::String& id) { return juce::roundToInt (plainValue (id)); }

    void setSelectedArrangement (int enter, int length, int rest)
    {
        const std::pair<juce::String, int> values[] { { ParamIDs::generativeArrangeEnter, enter },
                                                      { ParamIDs::generativeArrangeLength, length },
                                                      { ParamIDs::generativeArrangeRest, rest } };
        for (auto [id, value] : values)
        {
            auto* param = processor().parameters.getParameter (id);
            // The host-facing setter takes a value from 0 to 1, so the measure count is first
            // mapped through the parameter's own range.
            param->setValueNotifyingHost (param->convertTo0to1 ((float) value));
        }
    }

    /** A grid the way the editor opens it for a template of a few parts. */
    std::unique_ptr<ArrangementGridContent> openGrid()
    {
        auto& p = processor();
        auto grid = std::make_unique<ArrangementGridContent> (ArrangementGridContent::Topics { p.templateEdits, p.partColours, p.generativeEngine, p.transport,
                                                                                               p.parameterMirror, p.parameters, p.undoHistory });
        // Takes the place of real playback: a request to play from a measure is noted in the list
        // and starts nothing.
        grid->onPlayFrom = [this] (int m) { playedFrom.push_back (m); };
        grid->setSize (980, 300);
        return grid;
    }

    std::vector<int> playedFrom;
};

TEST_F (ArrangementGridTest, WindowHeightFollowsThePartCountAndOneWindowIsOpenAtATime)
{
    editor->partPages().showArrangementGrid();
    EXPECT_EQ (editor->toolWindows().window (ToolWindowTracker::Kind::arrangementGrid), nullptr) << "a template without parts opens no grid";

    // A row is 30 pixels high and 172 go to everything else, with 300 as the least height. Four
    // parts would need 292 and get 300, five need 322 and fifteen need 622.
    const std::pair<int, int> heightForParts[] { { 1, 300 }, { 4, 300 }, { 5, 322 }, { 15, 622 } };
    int parts = 0;
    for (auto [wanted, height] : heightForParts)
    {
        // Adds the difference only, since parts from earlier rounds are still in the template: 1,
        // then 3, 1 and 10 more.
        addParts (wanted - parts);
        parts = wanted;
        editor->partPages().showArrangementGrid();
        auto window = editor->toolWindows().window (ToolWindowTracker::Kind::arrangementGrid);
        ASSERT_NE (window, nullptr);
        auto* content = window->getContentComponent();
        EXPECT_EQ (content->getWidth(), 980) << parts << " parts";
        EXPECT_EQ (content->getHeight(), height) << parts << " parts";
        EXPECT_EQ (window->getName(), "Arrangement Grid");

        editor->partPages().showArrangementGrid();
        // Compares the component itself, because a new window with the same name and size would
        // pass the other checks.
        EXPECT_EQ (editor->toolWindows().window (ToolWindowTracker::Kind::arrangementGrid).getComponent(), window.getComponent())
            << "a second click brings the open grid forward";

        window->closeButtonPressed();
        // The tracker may let go of the window only once messages have run. Waiting for that keeps
        // the next round from finding the old window, still sized for fewer parts.
        orvo::test::runMessageLoopUntil ([this] { return editor->toolWindows().window (ToolWindowTracker::Kind::arrangementGrid) == nullptr; }, 2000);
        ASSERT_EQ (editor->toolWindows().window (ToolWindowTracker::Kind::arrangementGrid), nullptr);
    }
}

TEST_F (ArrangementGridTest, PlayButtonNamesWhatSpaceWouldDo)
{
    addParts (1);
    auto grid = openGrid();
    // Ticks the grid by hand before reading, so that the text reflects the cue and the transport
    // at this moment and not at the last timer tick.
    const auto text = [&] { grid->timerCallback(); return grid->getPlayButton().getButtonText(); };

    EXPECT_EQ (text(), "Play  (Space)");
    grid->cursorClick (7);
    EXPECT_EQ (text(), "Play from 7  (Space)");
    processor().transport.requestStart();
    EXPECT_EQ (text(), "Stop  (Space)");

    // While playing, a click restarts playback there instead of moving the cue.
    grid->cursorClick (3);
    // Exactly one entry: the earlier click on measure 7 came while stopped and moved the cue
    // without asking for playback.
    EXPECT_EQ (playedFrom, std::vector<int> { 3 });
    EXPECT_EQ (grid->getCueMeasure(), 7);
}

TEST_F (ArrangementGridTest, DraggingTheRightEdgeIsOneStepThatCtrlZUndoes)
{
    addParts (2);
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    // Gives the first part values unlike the second's, so a drag that worked on the wrong part
    // would end in different numbers.
    setSelectedArrangement (1, 4, 0);
    processor().undoHistory.clear();

    auto grid = openGrid();
    // Row 1 (the second part) gets selected by the press.
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        t.parts[1].arrangeEnterMeasure = 2;
        t.parts[1].arrangeLengthMeasures = 3;
    });

    // Half of the 30 pixel row, which keeps the pointer clear of the borders between rows.
    const float rowCentre = (float) grid->rowTop (1) + 15.0f;
    const float rightEdge = grid->xOfMeasure (5); // measures 2..4 end where measure 5 begins
    ASSERT_EQ (grid->hitInGrid ({ (int) rightEdge, (int) rowCentre }).zone, ArrangementGridContent::HitZone::lengthEdge);

    SyntheticMouse mouse (*grid);
    mouse.press ({ rightEdge, rowCentre });
    // A move in between, so the drag writes more than one length before the last; the undo below
    // must still go back past all of them.
    mouse.dragTo ({ rightEdge + 26.0f, rowCentre });
    mouse.dragTo ({ grid->xOfMeasure (9), rowCentre });
    mouse.release();

    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 1) << "the press selects the row's part";
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeEnter), 2);
    // The bar still enters at measure 2 and now ends where measure 9 begins, so it plays for 9 - 2
    // = 7 measures.
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), 7);
    auto& undo = processor().undoHistory.getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), "Arrange: Play For");

    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), 3) << "the whole drag undoes at once";
    // Nothing is left after one undo, so neither the selection made by the press nor the move in
    // between recorded a step of its own.
    EXPECT_FALSE (undo.canUndo());

    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), 7);
}

TEST_F (ArrangementGridTest, ACommandZDuringADragIsSwallowed)
{
    addParts (1);
    setSelectedArrangement (1, 4, 0);
    processor().undoHistory.clear();
    auto grid = openGrid();
    const float y = (float) grid->rowTop (0) + 15.0f;

    SyntheticMouse mouse (*grid);
    mouse.press ({ grid->xOfMeasure (5), y });
    mouse.dragTo ({ grid->xOfMeasure (7), y });
    // Returning true keeps the key from travelling on to a parent that might undo in the middle of
    // the gesture.
    EXPECT_TRUE (grid->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // The edge stays where the drag put it, at the start of measure 7: 7 - 1 = 6 measures.
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), 6);
    mouse.release();
    EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), "Arrange: Play For");
}

TEST_F (ArrangementGridTest, AClickOnABarWithoutMovementOnlyMovesTheCue)
{
    addParts (1);
    setSelectedArrangement (1, 8, 0);
    processor().undoHistory.clear();
    auto grid = openGrid();
    const float y = (float) grid->rowTop (0) + 15.0f;
    // Halfway through measure 3, well away from the bar's edges. The cue drops the fraction, so
    // the click lands on 3.
    const float insideMeasure3 = grid->xOfMeasure (3.5);
    ASSERT_EQ (grid->hitInGrid ({ (int) insideMeasure3, (int) y }).zone, ArrangementGridContent::HitZone::body);

    SyntheticMouse mouse (*grid);
    mouse.press ({ insideMeasure3, y });
    mouse.dragTo ({ insideMeasure3 + 2.0f, y }); // under the 4 px that make a drag
    mouse.release();

    EXPECT_EQ (grid->getCueMeasure(), 3);
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeEnter), 1);
    EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), 8);
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());
    EXPECT_TRUE (playedFrom.empty());
}

TEST_F (ArrangementGridTest, EdgesFollowTheirRules)
{
    addParts (1);
    auto grid = openGrid();
    const float y = (float) grid->rowTop (0) + 15.0f;

    struct Case
    {
        int enter, length, rest;
        double pressAt, dragTo;
        int wantEnter, wantLength, wantRest;
        const char* undoName;
    };
    // In the first case the bar covers measures 3 to 6; entering at 1 with the same end gives 6
    // measures, and dragging to 12 leaves just measure 6. With 2 measures of play and 2 of rest
    // the second bar starts at 5, and moving it to 7 makes the rest 4. The last case moves 3.3
    // measures left from 4, which would be 0.7, and ends at 1.
    const Case cases[] {
        // The enter edge keeps the end in place and stops at the bar's last measure.
        { 3, 4, 0, 3.0, 1.0, 1, 6, 0, "Arrange: Come In" },
        { 3, 4, 0, 3.0, 12.0, 6, 1, 0, "Arrange: Come In" },
        // The second bar's left edge sets the rest.
        { 1, 2, 2, 5.0, 7.0, 1, 2, 4, "Arrange: Rest For" },
        // The body moves by whole measures and stops at 1.
        { 4, 2, 0, 4.5, 6.5, 6, 2, 0, "Arrange: Move Part" },
        { 4, 2, 0, 4.5, 1.2, 1, 2, 0, "Arrange: Move Part" },
    };
    for (const auto& c : cases)
    {
        // Set before the history is cleared, so the name checked below can come only from the
        // drag.
        setSelectedArrangement (c.enter, c.length, c.rest);
        processor().undoHistory.clear();
        SyntheticMouse mouse (*grid);
        mouse.press ({ grid->xOfMeasure (c.pressAt), y });
        mouse.dragTo ({ grid->xOfMeasure (c.dragTo), y });
        mouse.release();
        SCOPED_TRACE (c.undoName);
        EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeEnter), c.wantEnter);
        EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeLength), c.wantLength);
        EXPECT_EQ (arrangeValue (ParamIDs::generativeArrangeRest), c.wantRest);
        EXPECT_EQ (processor().undoHistory.getUndoManager().getUndoDescription(), c.undoName);
    }
}

TEST_F (ArrangementGridTest, RowNamesFallBackToThePartKind)
{
    addParts (2);
    processor().templateEdits.setPartName (1, "Strings");
    auto grid = openGrid();
    // No name was given to this part, so its kind is shown instead.
    EXPECT_EQ (grid->nameForRow (0), "Generative");
    EXPECT_EQ (grid->nameForRow (1), "Strings");
}

TEST_F (ArrangementGridTest, SoloAndMuteBoxesWriteTheEngineFlags)
{
    addParts (2);
    auto grid = openGrid();
    int labelChanges = 0;
    grid->onPartLabelChanged = [&] { ++labelChanges; };
    auto& engine = processor().generativeEngine;
    const float y = (float) grid->rowTop (1) + 15.0f;
    // Both boxes are placed from the right end of the label column, 26 pixels apart, so the points
    // still hit when the column's width changes.
    const juce::Point<float> solo { (float) grid->getLabelWidth() - 41.0f, y }, mute { (float) grid->getLabelWidth() - 15.0f, y };

    SyntheticMouse mouse (*grid);
    mouse.press (mute);
    mouse.release (false);
    EXPECT_TRUE (engine.isPartMuted (1));

    mouse.press (solo);
    mouse.release (false);
    EXPECT_TRUE (engine.isPartSoloed (1));
    EXPECT_FALSE (engine.isPartMuted (1)) << "soloing a muted part unmutes it";

    mouse.press (mute);
    mouse.release (false);
    // The click is refused while solo is on; were it accepted, the part would be soloed and muted
    // at once.
    EXPECT_FALSE (engine.isPartMuted (1)) << "a soloed part cannot be muted";
    // The callback runs for each of the three clicks, even the refused one, so a listener must not
    // take it as proof that a flag changed.
    EXPECT_EQ (labelChanges, 3);
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());
}

TEST_F (ArrangementGridTest, ZoomStopsAtItsLimitsAndReturnGoesBackToTheStart)
{
    addParts (1);
    auto grid = openGrid();
    // The buttons are found by their order among the children. The text checks below fail if
    // another child is put in front of them.
    auto* zoomOut = dynamic_cast<juce::Button*> (grid->getChildComponent (0));
    auto* zoomIn = dynamic_cast<juce::Button*> (grid->getChildComponent (1));
    ASSERT_EQ (zoomOut->getButtonText(), "-");
    ASSERT_EQ (zoomIn->getButtonText(), "+");

    for (int i = 0; i < 30; ++i)
        zoomIn->triggerClick();
    // triggerClick only posts a message, so the clicks take effect while the loop runs; reading
    // the zoom sooner would show the old value.
    orvo::test::runMessageLoopFor (50);
    EXPECT_EQ (grid->getPixelsPerMeasure(), 400.0f);
    for (int i = 0; i < 30; ++i)
        zoomOut->triggerClick();
    orvo::test::runMessageLoopFor (50);
    EXPECT_EQ (grid->getPixelsPerMeasure(), 6.0f);
    // Zooming out brings more measures into view, and that must not push the left edge in front of
    // the first measure.
    EXPECT_GE (grid->getScrollMeasures(), 0.0f);

    // Moves the cue away from 1, so the Return key below has something to take back.
    grid->cursorClick (40);
    // A plain wheel turn, with vertical movement and no modifiers, is enough to scroll along the
    // measures; the negative amount goes towards later ones.
    grid->mouseWheelMove (SyntheticMouse (*grid).event ({ 500.0f, 100.0f }, {}, false), { 0.0f, -1.0f, false, false, false });
    EXPECT_GT (grid->getScrollMeasures(), 0.0f);
    EXPECT_EQ (grid->getScrollMode(), 0) << "a sideways scroll switches following off";

    EXPECT_TRUE (grid->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (grid->getCueMeasure(), 1);
    EXPECT_EQ (grid->getScrollMeasures(), 0.0f);
}

//==============================================================================
// Marks inside the bars.

std::vector<ArrangementGridMarks::Mark> marksOf (const GenerativePart& part, const ParsedMidiImport* import,
                                                 double from, double to)
{
    // 120 BPM in 4/4 at 48 kHz: a measure is 96000 samples, a beat 24000.
    std::vector<ArrangementGridMarks::Mark> marks;
    // The range and the marks count measures from 0, while a part's enter measure counts from 1: a
    // part that enters at 5 has its first mark at 4.0.
    ArrangementGridMarks::forPart (part, import, { 120.0, 4, 4, 48000.0 }, from, to, marks, 4000);
    return marks;
}

// Leaves the other fields at their defaults, under which no step sounds; a test switches on just
// the hits it wants to see.
DrumLane lane (int key)
{
    DrumLane l;
    l.key = key;
    return l;
}

TEST (ArrangementGridMarksTest, DrumLanesMarkTheirHitsAtTheirKeysHeight)
{
    GenerativePart drums;
    drums.kind = GenerativePart::Drum;
    // Eight steps of an eighth note fill one 4/4 measure, so a step is 1/8 in the marks' unit and
    // the pattern runs once in the range asked for.
    drums.drumSteps = 8;
    drums.drumResolution = GenerativePart::Drum1_8;

    auto euclid = lane (36);
    // No velocities are set on this lane, so its hits must come from the pulse pattern alone.
    euclid.euclidean = true;
    euclid.euclideanSteps = 8;
    euclid.euclideanPulses = 3;
    auto hat = lane (42);
    hat.velocities[0] = 100;
    auto muted = lane (38);
    muted.velocities[0] = 100;
    muted.muted = true;
    // This key and the muted one lie between the other two. A mark from either would land between
    // bottom and top and fail the height check, or add a second start to the hat's list.
    auto silent = lane (40);
    silent.velocities[0] = 100;
    silent.volume = 0.0f;
    drums.drumLanes = { hat, euclid, muted, silent };

    const auto marks = marksOf (drums, nullptr, 0.0, 1.0);
    std::vector<double> kickStarts, hatStarts;
    for (const auto& m : marks)
    {
        // A mark covers 80 percent of its step, here 0.1 of a measure, which leaves a gap between
        // neighbouring hits.
        EXPECT_NEAR (m.length, 0.8 / 8.0, 1e-9) << "an eighth note is an eighth of a 4/4 measure";
        (m.height == 0.0f ? kickStarts : hatStarts).push_back (m.start);
        EXPECT_TRUE (m.height == 0.0f || m.height == 1.0f) << "lowest key at the bottom, highest at the top";
    }
    // Comparing exactly is fine here, because eighths have an exact binary form.
    EXPECT_EQ (kickStarts, (std::vector<double> { 0.0, 3.0 / 8.0, 6.0 / 8.0 })) << "3 pulses in 8 sound on steps 0, 3 and 6";
    EXPECT_EQ (hatStarts, (std::vector<double> { 0.0 }));

    // With one key the lowest and the highest are the same, so there is no span to place it in and
    // the middle is used.
    drums.drumLanes = { hat };
    EXPECT_EQ (marksOf (drums, nullptr, 0.0, 1.0).front().height, 0.5f) << "a single lane sits in the middle";
}

TEST (ArrangementGridMarksTest, ImportedNotesRestartAtEachBar)
{
    GenerativePart midi;
    midi.kind = GenerativePart::MidiImport;
    ParsedMidiImport import;
    import.notes = { { 0.0, 1.0, 60, 100 }, { 2.0, 1.0, 60, 100 } };
    import.lengthBeats = 8.0; // two measures

    struct Case
    {
        int enter, length, rest;
        std::vector<double> starts;
    };
    // The import lasts two measures with notes at 0 and half a measure. A length of 0 plays on
    // without end, so the first case repeats at 0, 2 and 4. In the third the bar runs from 1.0 to
    // 4.0: the repeat at 3 still fits, and the one at 5 would be too late.
    const Case cases[] {
        { 1, 0, 0, { 0.0, 0.5, 2.0, 2.5, 4.0, 4.5 } },
        { 5, 0, 0, { 4.0, 4.5 } },
        // Each bar plays the import from its own first measure: measures 2-4 (the next bar, from
        // measure 7, lies past the range asked for).
        { 2, 3, 2, { 1.0, 1.5, 3.0, 3.5 } },
    };
    for (const auto& c : cases)
    {
        midi.arrangeEnterMeasure = c.enter;
        midi.arrangeLengthMeasures = c.length;
        midi.arrangeRestMeasures = c.rest;
        std::vector<double> starts;
        for (const auto& m : marksOf (midi, &import, 0.0, 6.0))
        {
            starts.push_back (m.start);
            EXPECT_EQ (m.height, 0.5f) << "notes of one pitch sit in the middle";
        }
        EXPECT_EQ (starts, c.starts) << "enter " << c.enter << ", length " << c.length << ", rest " << c.rest;
    }

    // A part of the default kind gives no marks even when an import is passed along with it, so
    // the kind decides and not the data.
    GenerativePart generative;
    EXPECT_TRUE (marksOf (generative, &import, 0.0, 6.0).empty());
}

TEST (ArrangementGridMarksTest, TheCacheIsReusedFortyTimesForTheSameView)
{
    ArrangementGridMarks::Cache cache;
    // A new cache holds no view, so the first call refuses and makes room for one entry per part.
    // False tells the caller to compute the marks again.
    EXPECT_FALSE (cache.reuse (0.0, 40.0, 26.0f, 2));
    EXPECT_EQ (cache.perPart.size(), 2u);
    // The limit makes sure that a change the arguments do not show, such as an edited note,
    // reaches the picture after a while.
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE (cache.reuse (0.0, 40.0, 26.0f, 2));
    EXPECT_FALSE (cache.reuse (0.0, 40.0, 26.0f, 2)) << "the 41st paint computes again";
    // Follows directly on a refusal, when the count has just started again, so it is the changed
    // range and not the limit that forces the new computing.
    EXPECT_FALSE (cache.reuse (1.0, 41.0, 26.0f, 2)) << "a scroll computes again";
}
} // namespace arrangement_grid_test
