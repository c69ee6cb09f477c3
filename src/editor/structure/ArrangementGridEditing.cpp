// What the mouse and the keyboard do in the arrangement grid.
#include "editor/structure/ArrangementGridContent.h"

#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessorTransport.h"
#include "processor/UndoHistory.h"
#include "processor/ParamIDs.h"
#include "ui/PopupClick.h"

#include <cmath>

namespace
{
// The order here is a contract: writeSettings pairs these ids by index with enter, length and
// rest, so reordering one without the other would write values into the wrong parameters.
const juce::StringArray& arrangeParamIds()
{
    static const juce::StringArray ids { ParamIDs::generativeArrangeEnter, ParamIDs::generativeArrangeLength,
                                         ParamIDs::generativeArrangeRest };
    return ids;
}

juce::String undoNameOfZone (ArrangementGridContent::HitZone zone)
{
    switch (zone)
    {
        case ArrangementGridContent::HitZone::enterEdge:  return "Arrange: Come In";
        case ArrangementGridContent::HitZone::lengthEdge: return "Arrange: Play For";
        case ArrangementGridContent::HitZone::restEdge:   return "Arrange: Rest For";
        // A body drag shifts the whole bar, so it takes the general name after the switch; none
        // shares it.
        case ArrangementGridContent::HitZone::body:
        case ArrangementGridContent::HitZone::none:       break;
    }
    return "Arrange: Move Part";
}

bool sameSettings (const ArrangementModel::Settings& a, const ArrangementModel::Settings& b)
{
    return a.enterMeasure == b.enterMeasure && a.lengthMeasures == b.lengthMeasures && a.restMeasures == b.restMeasures;
}
} // namespace

//==============================================================================
ArrangementGridContent::Hit ArrangementGridContent::hitInGrid (juce::Point<int> point) const
{
    // The top 48 pixels are not a row. Integer division truncates toward zero, so without this
    // test y = 40 unscrolled would give -8 / 30 = 0 and hit the first row.
    if (point.y < 48)
        return {};

    const auto view = readView();
    Hit hit;
    // Rows are 30 pixels high and counted from 0: y = 110 with no scroll gives 62 / 30 = 2, the
    // third row.
    hit.row = (point.y + scrollY - 48) / 30;
    if (hit.row >= (int) view.parts.size())
        hit.row = -1;

    const float x = (float) point.x;
    // Over the label column the row is still reported, but no zone is set, so mouseDown can select
    // the part without starting a drag.
    if (hit.row < 0 || point.x < labelW || point.x >= labelW + gridWidth() || point.y >= rowsBottom())
        return hit;

    const auto s = settingsOfRow (view, hit.row);
    const auto runs = ArrangementModel::runs (s, examinedMeasures());
    const auto near = [x] (float edge) { return std::abs (x - edge) <= 5.0f; };
    // Runs count measures inclusively, so a bar's right edge lies where the measure after its last
    // one starts: a run of measures 3 to 6 ends at the x of measure 7.
    const auto left = [this, &runs] (size_t k) { return xOfMeasure (runs[k].first); };
    const auto right = [this, &runs] (size_t k) { return xOfMeasure (runs[k].last + 1); };
    const auto inside = [&] (size_t k) { return left (k) < x && x < right (k); };
    const auto zoneIs = [&hit] (HitZone z) { hit.zone = z; return hit; };

    // The tests below read runs[0], so a part with no run in the examined measures has to leave
    // here.
    if (runs.empty())
        return hit;

    // A first bar that reaches past the measures examined has no right end to grab.
    const bool firstEnds = ! runs[0].continuesToEnd;

    // Length 0 means the part plays on without an end, so there is an enter edge and a body but no
    // length or rest to drag.
    if (s.lengthMeasures == 0)
    {
        if (near (left (0)))
            return zoneIs (HitZone::enterEdge);
        for (size_t k = 0; k < runs.size(); ++k)
            if (inside (k))
                return zoneIs (HitZone::body);
        return hit;
    }

    // Edges are tested before the body, so the grab strip wins inside the bar too. Only the first
    // bar offers enter and length, and only the second bar's left edge offers the rest; later
    // repeats can just be moved. With a gap of 6 pixels, a point 3 pixels from both edges counts
    // as the length edge, because the first bar is tested first.
    if (s.restMeasures > 0)
    {
        for (size_t k = 0; k < runs.size(); ++k)
        {
            if (k == 0 && near (left (0)))
                return zoneIs (HitZone::enterEdge);
            if (k == 0 && firstEnds && near (right (0)))
                return zoneIs (HitZone::lengthEdge);
            if (k == 1 && near (left (1)))
                return zoneIs (HitZone::restEdge);
            if (inside (k))
                return zoneIs (HitZone::body);
        }
        return hit;
    }

    if (near (left (0)))
        return zoneIs (HitZone::enterEdge);
    if (firstEnds && near (right (0)))
        return zoneIs (HitZone::lengthEdge);
    for (size_t k = 0; k < runs.size(); ++k)
        if (inside (k))
            return zoneIs (HitZone::body);
    return hit;
}

// While playing, the jump is left to the onPlayFrom callback and cueMeasure stays as it is; while
// stopped, only cueMeasure changes.
void ArrangementGridContent::cursorClick (int measure)
{
    if (topics.transport.isPlaying())
    {
        if (onPlayFrom)
            onPlayFrom (measure);
    }
    else
    {
        cueMeasure = measure;
    }
    repaint();
}

// The arrange parameters hold the values of the selected part, so a row must be selected here
// before writeSettings may write for it. The view passed in is a snapshot and does not show the
// new selection; callers that need it read the view again.
void ArrangementGridContent::selectRow (const View& view, int row)
{
    if (row == view.selectedRow && ! view.parts.empty())
        return;
    // The selected part's latest values may still be only in its parameters (no audio block has
    // copied them since): they go into the part before the other part's values replace them.
    topics.templateEdits.editLiveTemplate ([this] (GenerativeTemplate&)
    {
        topics.parameterMirror.storeSelectedPartFromParameters();
    });
    topics.parameterMirror.selectGenerativePartAndLoad (row);
    // Called last, so that listeners find the new part's values already loaded.
    if (onPanelChanged)
        onPanelChanged();
}

// Writes to the selected part through its parameters. It opens no gesture itself: applyOnce and
// the bar drag wrap it in theirs, which makes the change one undo step.
void ArrangementGridContent::writeSettings (const ArrangementModel::Settings& s)
{
    const int values[] { s.enterMeasure, s.lengthMeasures, s.restMeasures };
    for (int i = 0; i < 3; ++i)
    {
        auto* param = topics.parameters.getParameter (arrangeParamIds()[i]);
        if (param == nullptr)
            continue;
        // Parameters store a 0 to 1 float, so the value is rounded back to a whole measure before
        // comparing. Unchanged ones are left alone; moving a bar, for instance, writes only the
        // enter value.
        if (juce::roundToInt (param->convertFrom0to1 (param->getValue())) == values[i])
            continue;

        const float normalised = param->convertTo0to1 ((float) values[i]);
        // setValue does not send the listener message itself, so it follows explicitly with the
        // same normalised value.
        param->setValue (normalised);
        param->sendValueChangedMessageToListeners (normalised);
    }
}

// Applies a menu choice as a single undo step. Settings equal to the current ones return early, so
// they neither change the selection nor leave an empty step.
void ArrangementGridContent::applyOnce (int row, const ArrangementModel::Settings& s, const juce::String& undoName)
{
    const auto view = readView();
    if (sameSettings (s, settingsOfRow (view, row)))
        return;

    // Selecting comes before the gesture opens: it loads the row's values into the parameters,
    // which should not be part of the named step.
    selectRow (view, row);
    auto& history = topics.undoHistory;
    history.beginNamedGesture (undoName);
    std::vector<juce::RangedAudioParameter*> params;
    for (const auto& id : arrangeParamIds())
        if (auto* param = topics.parameters.getParameter (id))
            params.push_back (param);

    // All three gestures open even if one value changes, and all close before the named gesture
    // does, so the writes lie entirely inside the step.
    for (auto* param : params)
        param->beginChangeGesture();
    writeSettings (s);
    for (auto* param : params)
        param->endChangeGesture();
    history.endNamedGesture();
    repaint();
}

// Opens a drag that endBarDrag must close. The row has to be selected already, and the view read
// after that, since the start settings come from the view while the writes go to the selected
// part's parameters.
void ArrangementGridContent::beginBarDrag (const View& view, int row, HitZone zone, float x)
{
    pressMeasure = wholeMeasureAt (x);
    moved = false;
    dragRow = row;
    dragZone = zone;
    dragStartSettings = dragSettings = juce::isPositiveAndBelow (row, view.parts.size()) ? view.parts[(size_t) row].settings
                                                                                        : ArrangementModel::Settings {};
    // The body drag subtracts this from the floor of the pointer's later position. Both must be
    // taken the same way, or the bar would jump as the drag begins.
    pressMeasureRaw = (int) std::floor (measureAt (x));
    dragging = true;

    topics.undoHistory.beginNamedGesture (undoNameOfZone (zone));
    namedGestureOpen = true;
    for (const auto& id : arrangeParamIds())
    {
        if (auto* param = topics.parameters.getParameter (id))
        {
            param->beginChangeGesture();
            // Kept so that endBarDrag ends exactly the gestures begun here.
            gestureParams.push_back (param);
        }
    }
}

// Parameter gestures end before the named one that encloses them. The emptied list and the cleared
// flag keep a second call from ending anything twice.
void ArrangementGridContent::endBarDrag()
{
    for (auto* param : gestureParams)
        param->endChangeGesture();
    gestureParams.clear();
    if (namedGestureOpen)
    {
        topics.undoHistory.endNamedGesture();
        namedGestureOpen = false;
    }
    dragging = false;
    dragRow = -1;
}

//==============================================================================
void ArrangementGridContent::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The border of the label column is tested first because its strip overlaps both the labels
    // and the bars.
    const bool edge = p.y < rowsBottom() && std::abs (p.x - labelW) < 5;
    if (edge != labelEdgeHover)
    {
        labelEdgeHover = edge;
        repaint();
    }
    if (edge)
    {
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    int row = -1;
    auto cursor = juce::MouseCursor::NormalCursor;
    // Over the ruler row stays -1, so any row highlight is removed below.
    if (p.y <= 47 && p.x >= labelW)
    {
        cursor = juce::MouseCursor::PointingHandCursor;
    }
    else
    {
        const auto hit = hitInGrid (p);
        row = hit.row;
        if (hit.zone == HitZone::body)
            cursor = juce::MouseCursor::DraggingHandCursor;
        else if (hit.zone != HitZone::none)
            cursor = juce::MouseCursor::LeftRightResizeCursor;
    }
    setMouseCursor (cursor);
    if (row != hoverRow)
    {
        hoverRow = row;
        repaint();
    }
}

void ArrangementGridContent::mouseExit (const juce::MouseEvent&)
{
    if (labelEdgeHover)
    {
        labelEdgeHover = false;
        repaint();
    }
    // During a drag the pointer may leave the grid, and the highlighted row stays as it was.
    if (! dragging)
    {
        hoverRow = -1;
        repaint();
    }
}

// Areas are tried from the most specific to the most general: column border, jump button, ruler,
// solo and mute boxes or popup menus, and last the row itself. Each earlier match returns, so a
// press has one effect.
void ArrangementGridContent::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto p = e.getPosition();
    const float x = (float) p.x;
    const bool popup = isPopupClick (e);

    if (p.y < rowsBottom() && std::abs (p.x - labelW) <= 4)
    {
        labelDragging = true;
        labelWAtPress = labelW;
        repaint();
        return;
    }

    if (! jumpButtonBounds.isEmpty() && jumpButtonBounds.contains (p))
    {
        centreOnCursor();
        if (topics.transport.isPlaying() && scrollMode == 0)
            setScrollModeShown (2);
        return;
    }

    if (p.y <= 47 && p.x >= labelW)
    {
        // A popup click on the ruler is swallowed and does not move the cursor.
        if (! popup)
            cursorClick (wholeMeasureAt (x));
        return;
    }

    const auto hit = hitInGrid (p);
    if (hit.row < 0)
        return;

    const auto view = readView();
    if (p.x < labelW)
    {
        const int top = rowTop (hit.row);
        const bool inBoxBand = p.y >= top + 6 && p.y < top + 24;
        // With labelW = 196 the solo box covers x 144 to 165 and the mute box 170 to 191. The
        // border strip tested above starts at 192, so it does not cover the mute box.
        const bool onSolo = inBoxBand && p.x >= labelW - 52 && p.x < labelW - 30;
        const bool onMute = inBoxBand && p.x >= labelW - 26 && p.x < labelW - 4;
        auto& engine = topics.engine;

        if (popup)
        {
            if (onSolo || onMute)
                showClearMenu (onSolo);
            return;
        }
        if (onSolo || onMute)
        {
            // Only the first 16 parts are switched in the engine. On later rows the click is still
            // consumed and does not select the part.
            if (hit.row <= 15)
            {
                // Turning solo on clears the part's mute, and a soloed part ignores the mute box,
                // so clicks here do not leave a part both soloed and muted.
                if (onSolo)
                {
                    const bool on = ! engine.isPartSoloed (hit.row);
                    engine.setPartSoloed (hit.row, on);
                    if (on)
                        engine.setPartMuted (hit.row, false);
                }
                else if (! engine.isPartSoloed (hit.row))
                {
                    engine.setPartMuted (hit.row, ! engine.isPartMuted (hit.row));
                }
            }
            if (onPartLabelChanged)
                onPartLabelChanged();
            repaint();
            return;
        }
    }
    else if (popup)
    {
        showRowMenu (hit.row, wholeMeasureAt (x));
        return;
    }

    selectRow (view, hit.row);
    // The view is read again because selectRow may just have stored newer parameter values into a
    // part; the drag has to start from those.
    if (hit.zone != HitZone::none)
        beginBarDrag (readView(), hit.row, hit.zone, x);
    else if (p.x >= labelW)
        cursorClick (wholeMeasureAt (x));
}

void ArrangementGridContent::mouseDrag (const juce::MouseEvent& e)
{
    const float x = e.position.x;

    if (labelDragging)
    {
        // Measured from the width at the press rather than the last event, so rounding does not
        // add up: 196 dragged 30 pixels right gives 226.
        const int wanted = juce::roundToInt (x - (float) e.getMouseDownX()) + labelWAtPress;
        // The column leaves 300 pixels for the grid and never exceeds 520: a width of 800 allows
        // 500. Below 441 the limit would fall under the 140 minimum, so it is held there.
        const int upper = getWidth() < 441 ? 140 : juce::jmin (getWidth() - 300, 520);
        labelW = rememberedLabelW = wanted < 140 ? 140 : juce::jmin (wanted, upper);
        clampScroll();
        repaint();
        return;
    }

    if (! dragging)
        return;
    if (! moved)
    {
        // Up to 4 pixels of hand tremor still count as a click. Once moved is set it stays set, so
        // returning to the start point does not turn the drag back into a click.
        if (juce::roundToInt (e.getDistanceFromDragStart()) < 4)
            return;
        moved = true;
    }

    // Near either side each drag event scrolls a quarter measure. This comes before measureAt so
    // the position below is read with the new scroll.
    if (x > (float) getWidth() - 12.0f)
    {
        scrollMeasures += 0.25f;
        clampScroll();
    }
    else if (x < (float) labelW + 6.0f)
    {
        scrollMeasures -= 0.25f;
        clampScroll();
    }

    const int e0 = dragStartSettings.enterMeasure, l0 = dragStartSettings.lengthMeasures, r0 = dragStartSettings.restMeasures;
    const double pos = measureAt (x);
    // Each event starts again from the settings at the press, so a value that ran into a limit
    // recovers when the mouse comes back.
    auto s = dragStartSettings;

    if (dragZone == HitZone::body)
    {
        // A bar entering at 5, pressed in measure 6 and dragged to 9.4, enters at 5 + 9 - 6 = 8.
        // Length and rest keep their values.
        s.enterMeasure = juce::jlimit (1, 256, e0 + (int) std::floor (pos) - pressMeasureRaw);
    }
    else
    {
        // Edges snap to the measure boundary nearest the mouse.
        const int m = (int) std::lround (pos);
        if (dragZone == HitZone::enterEdge)
        {
            int o = juce::jlimit (1, 256, m);
            if (l0 > 0)
            {
                // The bar's end stays put while its start moves. For measures 5 to 8 (enter 5,
                // length 4), dragging to 7 gives length 2; dragging beyond 8 stops at enter 8 with
                // length 1.
                o = juce::jmin (o, e0 + l0 - 1);
                s.lengthMeasures = l0 + e0 - o;
            }
            s.enterMeasure = o;
        }
        else if (dragZone == HitZone::lengthEdge && l0 > 0)
        {
            // The boundary m is the first measure after the bar: enter 5 with the edge at 9 gives
            // length 4. At least one measure remains, as 0 would mean playing without an end.
            s.lengthMeasures = juce::jlimit (1, 256, m - e0);
        }
        else if (dragZone == HitZone::restEdge && l0 > 0 && r0 > 0)
        {
            // The edge marks where the second bar starts: enter 5, length 4 and a boundary at 11
            // leave a rest of 2, measures 9 and 10.
            s.restMeasures = juce::jlimit (1, 256, m - l0 - e0);
        }
    }

    // Compared with the last settings written, so parameters change only when the drag reaches
    // another measure, not on each mouse event.
    if (! sameSettings (s, dragSettings))
    {
        dragSettings = s;
        writeSettings (s);
    }
    repaint();
}

void ArrangementGridContent::mouseUp (const juce::MouseEvent&)
{
    if (labelDragging)
    {
        labelDragging = false;
        repaint();
    }
    if (! dragging)
        return;

    // The gesture closes before a click is carried out, so onPlayFrom does not run inside an open
    // undo step.
    endBarDrag();

    // A press on a bar that never moved is a click: it moves the cursor and, as no value
    // changed, leaves no undo step.
    if (! moved)
        cursorClick (pressMeasure);
    repaint();
}

void ArrangementGridContent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.y < rowsBottom() && std::abs (e.x - labelW) <= 4)
    {
        // rememberedLabelW follows, as it does when the border is dragged.
        labelW = rememberedLabelW = 196;
        clampScroll();
        repaint();
    }
}

void ArrangementGridContent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown())
    {
        const float old = pxPerMeasure;
        const float f = std::pow (1.5f, wheel.isReversed ? -wheel.deltaY : wheel.deltaY);
        pxPerMeasure = juce::jlimit (6.0f, 400.0f, old * f);
        const float dx = e.position.x - (float) labelW;
        // Keeps the measure under the pointer in place. At 200 pixels from the column, going from
        // 20 to 40 pixels per measure changes the distance from 10 to 5 measures, so the scroll
        // grows by 5. clampScroll may still limit the result.
        scrollMeasures += dx / old - dx / pxPerMeasure;
    }
    else
    {
        const int n = (int) readView().parts.size();
        // A plain vertical wheel scrolls the rows only when they do not all fit; otherwise, or
        // with Shift, it moves along the song. Returning here leaves the scroll mode untouched.
        if (wheel.deltaX == 0.0f && ! e.mods.isShiftDown() && 30 * n > bandHeight() - 164)
        {
            scrollY -= (int) (wheel.deltaY * 160.0f);
            clampScroll();
            repaint();
            return;
        }

        const float d = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
        scrollMeasures += d * -12.0f * (wheel.isReversed ? -1.0f : 1.0f);
    }

    setScrollModeShown (0);
    clampScroll();
    repaint();
}

// Returns true only for keys handled here; the rest are passed on as unused.
bool ArrangementGridContent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool anyModifier = mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::spaceKey && ! anyModifier)
    {
        playButton.onClick();
        return true;
    }
    // Return goes back to measure 1, but not while a bar is being dragged, since scrolling to the
    // start would shift the measures under the mouse.
    if (code == juce::KeyPress::returnKey && ! anyModifier && ! dragging)
    {
        if (topics.transport.isPlaying())
        {
            if (onPlayFrom)
                onPlayFrom (1);
            repaint();
        }
        else
        {
            cueMeasure = 1;
        }
        scrollMeasures = 0.0f;
        clampScroll();
        repaint();
        return true;
    }
    // Key codes above 255 are not characters and become 0, so none can match a letter.
    const int letter = code <= 255 ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : 0;
    if (letter == 'Z' && mods.isCommandDown())
    {
        // The drag's own gesture is still open: undoing under it would tear the step apart.
        if (! dragging)
            topics.undoHistory.undoOrRedo (mods.isShiftDown());
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
void ArrangementGridContent::showRowMenu (int row, int v)
{
    const auto s = settingsOfRow (readView(), row);
    const int e = s.enterMeasure, l = s.lengthMeasures, r = s.restMeasures;

    struct Item
    {
        juce::String text;
        bool enabled;
        ArrangementModel::Settings settings;
        juce::String undoName;
    };
    // With enter 3 and length 4, stopping after 8 gives length 8 - 3 + 1 = 6, and coming back at 9
    // gives rest 9 - 4 - 3 = 2, measures 7 and 8. Coming back needs v beyond e + l, which leaves
    // at least one measure of rest.
    const std::vector<Item> items {
        { "Plays the whole song", e >= 2 || l != 0, { 1, 0, 0 }, "Arrange: Plays The Whole Song" },
        { "Come in at measure " + juce::String (v), v != e, { juce::jlimit (1, 256, v), l, r }, "Arrange: Come In" },
        { "Stop after measure " + juce::String (v), v >= e && (l <= 0 || e + l - 1 != v),
          { e, juce::jlimit (1, 256, v - e + 1), r }, "Arrange: Stop After" },
        { "Come back at measure " + juce::String (v), l > 0 && v > e + l,
          { e, l, l > 0 ? juce::jlimit (1, 256, v - l - e) : r }, "Arrange: Come Back" },
        { "Don't come back", r > 0, { e, l, 0 }, "Arrange: Don't Come Back" },
    };

    juce::PopupMenu menu;
    menu.addSectionHeader ("Part " + juce::String (row + 1) + ", measure " + juce::String (v));
    // Ids start at 1 because JUCE reports 0 when the menu is dismissed.
    for (size_t i = 0; i < items.size(); ++i)
        menu.addItem ((int) i + 1, items[i].text, items[i].enabled);

    // The menu answers later, when this component may be gone, so the callback checks a
    // SafePointer and owns copies of the row and items.
    juce::Component::SafePointer<ArrangementGridContent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safeThis, row, items] (int chosen)
    {
        if (safeThis != nullptr && chosen >= 1 && chosen <= (int) items.size())
            safeThis->applyOnce (row, items[(size_t) chosen - 1].settings, items[(size_t) chosen - 1].undoName);
    });
}

void ArrangementGridContent::showClearMenu (bool solo)
{
    auto& engine = topics.engine;
    const int count = juce::jmin ((int) readView().parts.size(), 16);
    bool any = false;
    for (int i = 0; i < (solo ? 16 : count); ++i)
        any = any || (solo ? engine.isPartSoloed (i) : engine.isPartMuted (i));

    juce::PopupMenu menu;
    menu.addItem (1, solo ? "Clear All Solos" : "Clear All Mutes", any);

    juce::Component::SafePointer<ArrangementGridContent> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safeThis, solo, count] (int chosen)
    {
        if (safeThis == nullptr || chosen != 1)
            return;
        for (int i = 0; i < count; ++i)
        {
            if (solo)
                safeThis->topics.engine.setPartSoloed (i, false);
            else
                safeThis->topics.engine.setPartMuted (i, false);
        }
        // One notice after the loop covers all the parts changed.
        if (safeThis->onPartLabelChanged)
            safeThis->onPartLabelChanged();
        safeThis->repaint();
    });
}
