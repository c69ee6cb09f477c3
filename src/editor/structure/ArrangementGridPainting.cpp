// How the arrangement grid draws itself: every paint reads the template and the transport again.
#include "editor/structure/ArrangementGridContent.h"

#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartColours.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/WrappedText.h"

#include <cmath>

namespace
{
// Shared by the vertical line paintEnd draws and the "End" text in the ruler, so that the two read
// as one mark.
const juce::Colour endColour { 0xffe5534b };

// Alpha here runs from 0 to 255. The uint8 parameter picks that overload of Colour::withAlpha
// rather than the float one, which takes 0 to 1, so callers can pass plain hex numbers.
juce::Colour withAlpha (juce::Colour c, juce::uint8 alpha) { return c.withAlpha (alpha); }

/** The part colour lifted towards white, keeping its alpha. */
juce::Colour brightened (juce::Colour c)
{
    // Divides each channel's distance from 255 by 1.45: 0 becomes 79, 100 becomes 148 and 255
    // stays as it is. The result can't leave the byte range, and dark channels gain the most.
    const auto lift = [] (juce::uint8 v) { return (juce::uint8) (255.0 - (255.0 - v) / 1.45); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

void textIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height, bool bold,
             juce::Justification justification = juce::Justification::centredLeft)
{
    g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    g.drawText (text, area, justification, true);
}

// Builds the text of one key change: an optional section name with its number, a dash, then root
// and mode. A section outside the name table is left out, while root and mode are clamped to their
// tables, so odd values still give a readable label instead of an index out of range.
juce::String changeLabel (const GenerativeTemplate::KeyScaleChange& change)
{
    juce::String text;
    if (change.section != GenerativeTemplate::NoSection && juce::isPositiveAndBelow ((int) change.section, numSongSections))
    {
        text << songSectionNames[(int) change.section];
        // Numbers below 1 count as no number, and the section name then stands alone.
        if (change.sectionNumber >= 1)
            text << " " << change.sectionNumber;
        text << "  -  ";
    }
    const int mode = juce::jlimit (0, numModes - 1, (int) change.mode);
    return text + pitchClassNames[juce::jlimit (0, 11, change.root)] + " " + modeNames[mode];
}
} // namespace

// Paints back to front, and two steps depend on the order: refreshMarks must fill the cache before
// paintRows draws bars from it, and paintEnd must set endX before paintRuler decides whether to
// write "End". The cursor comes after the rows, ruler and lane, so its line lies on top of them.
void ArrangementGridContent::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);

    // The view is read for the same last measure that the helpers loop to. They index
    // passOfMeasure and changeAtMeasure by measure number up to and including it, so both calls
    // have to agree.
    const int lastMeasure = examinedMeasures();
    const auto view = readView (lastMeasure);

    paintShading (g, view, lastMeasure);
    refreshMarks (view);
    paintRows (g, view, lastMeasure);
    // Stays at -1 when paintEnd finds no end to show; the ruler's test against labelW then fails.
    float endX = -1.0f;
    paintEnd (g, view, endX);
    paintRuler (g, view, lastMeasure, endX);
    paintKeyScaleLane (g, view, lastMeasure);
    paintCursor (g, view);
    paintInfo (g, view);

    const int w = getWidth();
    g.setColour (OrvoLookAndFeel::textDim);
    g.setFont (12.0f);
    WrappedText::draw (g, "Drag a bar's left edge to set when the part comes in, its right edge for how long it plays, the "
                          "second bar's left edge for how long it rests, the middle to slide it. Right-click for more. Click "
                          "anywhere to move the cursor (while playing it jumps). Play or Space starts from the cursor; Enter "
                          "returns to the start. Shaded = a repeat of the Key/Scale Arrangement. Ctrl+Z undoes.",
                       { 14.0f, (float) infoPanelTop() + 50.0f, (float) (w - 28), 36.0f },
                       juce::Justification::topLeft);

    if (labelEdgeHover || labelDragging)
    {
        g.setColour (OrvoLookAndFeel::accentBlue.withAlpha ((juce::uint8) (labelDragging ? 0xe6 : 0x99)));
        g.fillRect ((float) labelW - 1.0f, 0.0f, 2.0f, (float) rowsBottom());
    }
}

void ArrangementGridContent::refreshMarks (const View& view)
{
    // The range reaches one measure left of the view and at least two past its right edge. With
    // scrollMeasures 4, a grid 800 pixels wide and 100 pixels a measure it is 3 to 14. These
    // unclamped values are also the cache key, so scrolling or zooming makes the marks be found
    // again.
    const double from = scrollMeasures - 1.0;
    const double to = scrollMeasures + std::ceil ((float) gridWidth() / pxPerMeasure) + 2.0;
    const int n = (int) view.parts.size();
    // reuse has to be asked first: when the view is new it also empties the lists and stores the
    // key. Below 10 pixels a measure the lists then stay empty and paintBars falls back to solid
    // bars; with the tests swapped, marks from the earlier zoom would remain.
    if (markCache.reuse (from, to, pxPerMeasure, n) || pxPerMeasure < 10.0f)
        return;

    // Copies of the parts that have marks, taken between two blocks; the marks are computed after,
    // from the imported notes, which the block never changes.
    std::vector<GenerativePart> sources ((size_t) n);
    // Tells a copied part from a default-constructed one in sources, since both vectors have an
    // entry for each row.
    std::vector<bool> wanted ((size_t) n, false);
    ArrangementGridMarks::Clock clock { view.tempo, view.numerator, view.denominator, view.sampleRate };
    // The callback does no more than copy. The template is read a second time here, after
    // readView, so its part count is checked along with n; a row that has no part in it stays
    // unwanted and gets no marks.
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        for (int i = 0; i < n && i < (int) t.parts.size(); ++i)
        {
            const auto& part = t.parts[(size_t) i];
            if (part.kind != GenerativePart::MidiImport && part.kind != GenerativePart::Drum)
                continue;
            wanted[(size_t) i] = true;
            sources[(size_t) i] = part;
        }
    });
    const auto& imports = topics.templateEdits.getMidiImports();

    for (int i = 0; i < n; ++i)
    {
        if (! wanted[(size_t) i])
            continue;
        auto& part = sources[(size_t) i];
        // paintBars clips marks to the bars. If the selected row's marks were found with other
        // enter, play and rest values than its bars, they would be cut off or missing.
        if (i == view.selectedRow)
        {
            // The same settings the bars show.
            part.arrangeEnterMeasure = view.parts[(size_t) i].settings.enterMeasure;
            part.arrangeLengthMeasures = view.parts[(size_t) i].settings.lengthMeasures;
            part.arrangeRestMeasures = view.parts[(size_t) i].settings.restMeasures;
        }
        // A part beyond the end of the import list is passed on with a null import.
        const auto* import = i < (int) imports.size() ? &imports[(size_t) i] : nullptr;
        // Near the start of the song from is negative (-1 at scroll 0), but marks are measured
        // from 0, so the lower bound is raised here and the cache key keeps the raw value. One
        // part gets at most 4000 marks.
        ArrangementGridMarks::forPart (part, import, clock, juce::jmax (0.0, from), to, markCache.perPart[(size_t) i], 4000);
    }
}

void ArrangementGridContent::paintShading (juce::Graphics& g, const View& view, int lastMeasure)
{
    // The loop below indexes this list by measure number, so an empty one has to return here.
    if (view.passOfMeasure.empty())
        return;

    const int rb = rowsBottom();
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (labelW, 0, gridWidth(), rb);
    for (int m = 1; m <= lastMeasure; ++m)
    {
        const float x0 = xOfMeasure (m), x1 = xOfMeasure (m + 1);
        if (x1 < (float) labelW || x0 > (float) getWidth())
            continue;
        const int pass = view.passOfMeasure[(size_t) m];
        // Alternate passes are tinted. If measures 1 to 4 hold pass 0 and 5 to 8 hold pass 1, then
        // 5 to 8 are shaded.
        if (pass % 2 == 1)
        {
            g.setColour (juce::Colour (0x0bffffff));
            g.fillRect (x0, 0.0f, x1 - x0, (float) rb);
        }
        // A pass boundary gets a thin line on the first measure of the new pass, measure 5 in that
        // example. Measure 1 has no measure before it to compare with.
        if (m > 1 && view.passOfMeasure[(size_t) m - 1] != pass)
        {
            g.setColour (juce::Colour (0x38ffffff));
            g.fillRect (x0 - 0.5f, 0.0f, 1.0f, (float) rb);
        }
    }
}

// Draws each row from its background up: tint, number, name, solo and mute boxes, grid lines, and
// the bars last so that they cover the lines.
void ArrangementGridContent::paintRows (juce::Graphics& g, const View& view, int lastMeasure)
{
    const int w = getWidth(), rb = rowsBottom();
    auto& engine = topics.engine;
    bool anySolo = false;
    for (int i = 0; i < 16; ++i)
        anySolo = anySolo || engine.isPartSoloed (i);

    // Keeps partly scrolled rows out of the ruler and key lane, which take the top 48 pixels. The
    // clip ends at bandHeight() - 116 and is lifted when the function returns.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (0, 48, w, bandHeight() - 164);

    for (int i = 0; i < (int) view.parts.size(); ++i)
    {
        const int y = rowTop (i);
        // A row is 30 pixels tall, so one whose top is above 18 ends above 48 and lies wholly
        // outside the clip.
        if (y < 18 || y > rb)
            continue;

        // Solo and mute are asked for the first 16 rows only. A later row counts as neither, yet
        // it is still dimmed while one of those 16 is soloed.
        const bool soloed = i <= 15 && engine.isPartSoloed (i);
        const bool muted = i <= 15 && engine.isPartMuted (i);
        // Solo wins over mute: a part that is both is drawn at full strength.
        const bool dimmed = ! soloed && (muted || anySolo);
        const bool selected = i == view.selectedRow;
        const auto colour = topics.partColours.colourForPart (i);
        const float top = (float) y;

        g.setColour (selected ? withAlpha (colour, 0x21) : (i % 2 == 1 ? juce::Colours::transparentBlack : juce::Colour (0x06ffffff)));
        g.fillRect (0.0f, top, (float) w, 30.0f);

        g.setColour (dimmed ? withAlpha (colour, 0x59) : colour);
        g.fillEllipse (10.0f, top + 5.0f, 20.0f, 20.0f);
        g.setColour (juce::Colour (0xd9000000));
        textIn (g, juce::String (i + 1), { 10.0f, top + 5.0f, 20.0f, 20.0f }, 12.0f, true, juce::Justification::centred);

        g.setColour (dimmed ? OrvoLookAndFeel::textDim : OrvoLookAndFeel::textLight);
        textIn (g, nameForRow (i), { 36.0f, top, (float) (labelW - 92), 30.0f }, 13.5f, selected);

        const auto box = [&] (const char* letter, float x, bool on, juce::Colour onColour)
        {
            const juce::Rectangle<float> r { x, top + 6.0f, 22.0f, 18.0f };
            g.setColour (on ? onColour : juce::Colour (0x12ffffff));
            g.fillRoundedRectangle (r, 4.0f);
            g.setColour (on ? juce::Colour (0xd9000000) : OrvoLookAndFeel::textDim);
            textIn (g, letter, r, 11.5f, true, juce::Justification::centred);
        };
        box ("S", (float) labelW - 52.0f, soloed, OrvoLookAndFeel::accentYellow);
        box ("M", (float) labelW - 26.0f, muted, OrvoLookAndFeel::accentPink);

        // The clamp keeps the division below away from zero and limits the number of beat lines
        // per measure.
        const int beats = juce::jlimit (1, 32, view.numerator);
        const float beatW = pxPerMeasure / (float) beats;
        // Scroll counts from 0 and measures from 1. At scroll 4.5 this gives measure 5, the one
        // cut by the left edge, so its remaining beats are drawn too.
        for (int m = (int) std::floor (scrollMeasures) + 1; m <= lastMeasure; ++m)
        {
            const float xm = xOfMeasure (m);
            // Beat lines need 9 pixels between them, which in four-beat measures means 36 pixels a
            // measure. Each line is tested against the edges by itself, because a measure may
            // start off screen while its later beats are visible.
            if (beatW >= 9.0f && view.numerator > 1)
            {
                g.setColour (juce::Colour (0x09ffffff));
                for (int k = 1; k < beats; ++k)
                {
                    const float bx = xm + (float) k * beatW;
                    if (bx >= (float) labelW && bx <= (float) w)
                        g.fillRect (bx, top, 1.0f, 30.0f);
                }
            }
            if (xm >= (float) labelW && xm <= (float) w)
            {
                // Measures 1, 5, 9 and so on get the brighter line.
                g.setColour (juce::Colour (m % 4 == 1 ? 0x1affffff : 0x0bffffff));
                g.fillRect (xm, top, 1.0f, 30.0f);
            }
        }

        paintBars (g, view, i, lastMeasure, dimmed);
    }
}

// Draws one row's bars from its play and rest settings. A row without marks gets solid bars with
// measure numbers; a row with marks gets a pale fill and an outline, so that the marks stand out.
void ArrangementGridContent::paintBars (juce::Graphics& g, const View& view, int row, int lastMeasure, bool dimmed)
{
    juce::Graphics::ScopedSaveState save (g);
    // Narrows the clip set by paintRows to the grid's columns, so bars scrolled to the left don't
    // cover the part names.
    g.reduceClipRegion (labelW, 48, gridWidth(), bandHeight() - 164);

    const auto colour = topics.partColours.colourForPart (row);
    const bool selected = row == view.selectedRow;
    const auto& marks = markCache.marksOfRow (row);
    const bool marked = ! marks.empty();
    // Selection is tested before dimming, so a solid bar in the selected row stays strong even
    // when its part is muted.
    const auto bar = withAlpha (colour, selected ? 0xf2 : (dimmed ? 0x47 : 0xcc));
    const auto markedFill = withAlpha (colour, dimmed ? 0x1f : 0x42);
    const auto outline = withAlpha (colour, dimmed ? 0x59 : 0xbf);
    const auto markColour = dimmed ? withAlpha (colour, 0x66) : brightened (colour);
    const auto label = juce::Colour (dimmed ? 0x73000000 : 0xbf000000);
    const float top = (float) rowTop (row);
    const int w = getWidth();

    for (const auto& run : ArrangementModel::runs (settingsOfRow (view, row), lastMeasure))
    {
        // run.last is inclusive, hence the + 1. A run of measures 5 to 8 ends at the left edge of
        // 9; at 40 pixels a measure that is 160 pixels, drawn 159 wide to leave a gap before the
        // next bar.
        const float left = xOfMeasure (run.first), right = xOfMeasure (run.last + 1);
        const juce::Rectangle<float> rect { left + 0.5f, top + 5.0f, juce::jmax (3.0f, right - left - 1.0f), 20.0f };

        if (! marked)
        {
            g.setColour (bar);
            g.fillRoundedRectangle (rect, 4.0f);
        }
        else
        {
            g.setColour (markedFill);
            g.fillRoundedRectangle (rect, 4.0f);
            g.setColour (outline);
            g.drawRoundedRectangle ({ left + 1.0f, top + 5.5f, juce::jmax (rect.getWidth() - 1.0f, 0.0f), 19.0f }, 4.0f, 1.0f);

            // The mark list covers the whole view rather than one run, so every bar walks all of
            // it and this clip keeps what falls inside. It also cuts a note that sounds past the
            // end of its bar.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (rect.toNearestInt());
            g.setColour (markColour);
            for (const auto& mark : marks)
            {
                // Mark starts and scrollMeasures both count from 0, so no measure offset is
                // needed: a start of 4.5 at scroll 4 and 100 pixels a measure lands 50 pixels
                // right of the labels.
                const float mx = (float) labelW + (float) (mark.start - scrollMeasures) * pxPerMeasure;
                const float mw = (float) mark.length * pxPerMeasure;
                if (mx > (float) w || mx + mw < (float) labelW)
                    continue;
                // Height 1 puts the mark 7 pixels below the row's top and height 0 puts it 20
                // below. Being 3 pixels tall, it stays inside the bar, which spans 5 to 25. Very
                // short hits are widened to 1.5 pixels so that they remain visible.
                g.fillRect (mx, top + 7.0f + (1.0f - mark.height) * 13.0f, juce::jmax (mw, 1.5f), 3.0f);
            }
        }

        if (dragging && row == dragRow)
        {
            g.setColour (juce::Colour (0xd9ffffff));
            g.drawRoundedRectangle (rect, 4.0f, 1.2f);
        }

        if (rect.getWidth() > 44.0f && ! marked && ! run.continuesToEnd)
        {
            g.setColour (label);
            const auto text = run.first == run.last ? juce::String (run.first)
                                                    : juce::String (run.first) + "-" + juce::String (run.last);
            textIn (g, text, rect, 11.0f, false, juce::Justification::centred);
        }
    }
}

// Darkens the grid after the plan's last measure and hands the position to the ruler through endX.
// It leaves endX untouched when the plan isn't shown, doesn't stop at its end, or ends past the
// right edge.
void ArrangementGridContent::paintEnd (juce::Graphics& g, const View& view, float& endX)
{
    if (! view.planShown() || view.plan.keyScaleScheduleEnd != GenerativeTemplate::ScheduleEnd)
        return;

    // The small allowance keeps a sum such as 7.9999999999 from being floored to 7. A cycle of 8
    // measures puts the end at the left edge of measure 9.
    const int last = (int) std::floor (view.planCycleMeasures + 1.0e-9);
    const float xe = xOfMeasure (last + 1);
    const int w = getWidth();
    if (xe >= (float) w)
        return;

    endX = xe;
    // When the end has scrolled off to the left, the whole grid is darkened but the labels are
    // not.
    const float from = juce::jmax (xe, (float) labelW);
    g.setColour (juce::Colour (0x73000000));
    g.fillRect (from, 48.0f, (float) w - from, (float) (bandHeight() - 164));
    if (xe >= (float) labelW)
    {
        g.setColour (endColour);
        g.fillRect (xe, 22.0f, 1.0f, (float) (rowsBottom() - 22));
    }
}

void ArrangementGridContent::paintRuler (juce::Graphics& g, const View& view, int lastMeasure, float endX)
{
    const int w = getWidth();
    g.setColour (juce::Colour (0x40000000));
    g.fillRect (0, 0, w, 22);

    // Spaces the numbers so that they don't run into each other: each measure from 34 pixels,
    // every second from 18, every fourth from 11, otherwise every eighth.
    const int step = pxPerMeasure >= 34.0f ? 1 : pxPerMeasure >= 18.0f ? 2 : pxPerMeasure >= 11.0f ? 4 : 8;
    const int beats = juce::jlimit (1, 32, view.numerator);
    const float beatW = pxPerMeasure / (float) beats;

    for (int m = (int) std::floor (scrollMeasures) + 1; m <= lastMeasure; ++m)
    {
        const float xm = xOfMeasure (m);
        if (xm < (float) labelW - 1.0f || xm > (float) w)
            continue;

        // Counting from m - 1 keeps measure 1 numbered at each step; step 4 gives 1, 5, 9.
        if ((m - 1) % step == 0)
        {
            g.setColour (OrvoLookAndFeel::textDim);
            g.fillRect (xm, 16.0f, 1.0f, 6.0f);
            textIn (g, juce::String (m), { xm + 3.0f, 0.0f, 40.0f, 22.0f }, 11.5f, false);
        }
        if (beatW >= 7.0f && view.numerator > 1)
        {
            for (int k = 1; k < beats; ++k)
            {
                const float bx = xm + (float) k * beatW;
                if (bx < (float) labelW || bx > (float) w)
                    continue;
                g.setColour (OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0xb2));
                g.fillRect (bx, 18.0f, 1.0f, 4.0f);
                // Beats are numbered from 1 and the measure line itself is beat 1, so k = 1 in
                // measure 3 reads 3.2.
                if (beatW >= 30.0f)
                    textIn (g, juce::String (m) + "." + juce::String (k + 1), { bx + 2.0f, 0.0f, 34.0f, 18.0f }, 10.0f, false);
            }
        }
    }

    g.setColour (OrvoLookAndFeel::textDim);
    textIn (g, "MEASURE", { 10.0f, 0.0f, (float) (labelW - 14), 22.0f }, 11.5f, true);
    if (endX >= (float) labelW && endX < (float) w)
    {
        g.setColour (endColour);
        textIn (g, "End", { endX + 4.0f, 0.0f, 40.0f, 22.0f }, 11.5f, true);
    }
}

void ArrangementGridContent::paintKeyScaleLane (juce::Graphics& g, const View& view, int lastMeasure)
{
    const int w = getWidth();
    g.setColour (juce::Colour (0x26000000));
    g.fillRect (0, 22, w, 26);
    g.setColour (OrvoLookAndFeel::textDim);
    textIn (g, "KEY / SCALE", { 10.0f, 22.0f, (float) (labelW - 14), 26.0f }, 11.5f, true);

    // The segments below read changeAtMeasure, so without a shown plan the lane explains why it is
    // empty and stops here.
    if (! view.planShown())
    {
        g.setColour (OrvoLookAndFeel::textDim.withAlpha ((juce::uint8) 0xcc));
        textIn (g, view.plan.keyScaleChanges.empty() ? "No Key/Scale Arrangement: one key for the whole song"
                                                     : "The Key/Scale Arrangement's Schedule switch is off",
                { (float) labelW + 8.0f, 22.0f, (float) (w - labelW - 8), 26.0f }, 12.0f, false);
        return;
    }

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (labelW, 22, w - labelW, 26);

    const int first = (int) std::floor (scrollMeasures) + 1;
    int segment = 0;
    // Joins neighbouring measures that share a change index into one block. Indexes 0, 0, 0, 0, 1,
    // 1, 1, 1 from measure 1 give blocks 1 to 4 and 5 to 8. Starting at the first visible measure
    // keeps the label of a partly scrolled block in view; the tints alternate from there too.
    for (int a = first; a <= lastMeasure; ++segment)
    {
        const int index = view.changeAtMeasure[(size_t) a];
        int b = a;
        // Testing b against lastMeasure first keeps the look-ahead within the measures the view
        // was read for.
        while (b < lastMeasure && view.changeAtMeasure[(size_t) b + 1] == index)
            ++b;

        // Measures whose index names no change are left as a gap.
        if (juce::isPositiveAndBelow (index, view.plan.keyScaleChanges.size()))
        {
            const float x0 = xOfMeasure (a);
            const juce::Rectangle<float> r { x0 + 0.5f, 25.0f, juce::jmax (2.0f, xOfMeasure (b + 1) - x0 - 1.0f), 20.0f };
            g.setColour (juce::Colour (segment % 2 == 0 ? 0x4c4c8dff : 0x2e4c8dff));
            g.fillRoundedRectangle (r, 3.0f);
            if (r.getWidth() > 40.0f)
            {
                g.setColour (OrvoLookAndFeel::textLight);
                textIn (g, changeLabel (view.plan.keyScaleChanges[(size_t) index]),
                        r.withTrimmedLeft (5.0f).withWidth (r.getWidth() - 10.0f), 12.0f, false);
            }
        }
        a = b + 1;
    }
}

void ArrangementGridContent::paintCursor (juce::Graphics& g, const View& view)
{
    // Cleared on each paint, so the button's area exists only while the cursor is out of view.
    jumpButtonBounds = {};
    const double head = view.playHead();
    const bool isHead = head > 0.0;
    // A play head above 0 takes the cursor over; otherwise it marks the cue measure, with a
    // triangle in the ruler to tell the two apart.
    const double c = isHead ? head : (double) cueMeasure;
    const float xc = xOfMeasure (c);
    const int w = getWidth(), hb = bandHeight();

    if (xc >= (float) labelW && xc <= (float) w)
    {
        const juce::Colour colour (isHead ? 0xe6ffffff : 0xbfffffff);
        g.setColour (colour);
        g.fillRect (xc - 0.75f, 22.0f, 1.5f, (float) (hb - 138));
        if (! isHead)
        {
            juce::Path triangle;
            triangle.addTriangle (xc - 5.0f, 2.0f, xc + 5.0f, 2.0f, xc, 10.0f);
            g.fillPath (triangle);
        }
        return;
    }

    // The fraction is dropped: a head at 12.75 shows 12.
    const juce::String number (isHead ? (int) head : cueMeasure);
    const bool right = xc > (float) w;
    // The arrows are written as UTF-8 bytes, which juce::String has to be told through
    // CharPointer_UTF8; its plain char constructor expects ASCII.
    const auto text = right ? number + juce::String (juce::CharPointer_UTF8 ("  \xe2\x96\xb6"))
                            : juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x80  ")) + number;
    jumpButtonBounds = right ? juce::Rectangle<int> (w - 96, hb - 110, 88, 22)
                             : juce::Rectangle<int> (labelW + 8, hb - 110, 88, 22);
    g.setColour (OrvoLookAndFeel::accentBlue);
    g.fillRoundedRectangle (jumpButtonBounds.toFloat(), 11.0f);
    g.setColour (juce::Colours::white);
    textIn (g, text, jumpButtonBounds.toFloat(), 12.5f, true, juce::Justification::centred);
}

void ArrangementGridContent::paintInfo (juce::Graphics& g, const View& view)
{
    const int w = getWidth(), top = infoPanelTop();
    g.setColour (juce::Colour (0x40000000));
    g.fillRect (0, top, w, infoPanelHeight);

    // The row under the mouse comes before the selected one; -1 means that no row is hovered.
    const int r = hoverRow != -1 ? hoverRow : view.selectedRow;
    if (r < 0 || r >= (int) view.parts.size())
        return;

    const auto s = settingsOfRow (view, r);
    const int enter = s.enterMeasure, length = s.lengthMeasures, rest = s.restMeasures;
    juce::String summary;
    // Length 0 means the part plays without end, so rest has no say in the first two cases. With
    // enter 5 and length 4, a rest of 2 reads "plays 4 measures from measure 5, rests 2, and
    // repeats", and a rest of 0 reads "plays measures 5-8 once, then stops".
    if (length == 0 && enter < 2)
        summary = "plays the whole song";
    else if (length == 0)
        summary = "comes in at measure " + juce::String (enter) + " and stays";
    else if (rest != 0)
        summary = "plays " + juce::String (length) + " measure" + (length == 1 ? "" : "s") + " from measure "
                  + juce::String (enter) + ", rests " + juce::String (rest) + ", and repeats";
    else
        summary = "plays measures " + juce::String (enter) + "-" + juce::String (enter + length - 1) + " once, then stops";

    g.setColour (topics.partColours.colourForPart (r));
    textIn (g, "Part " + juce::String (r + 1) + ": " + nameForRow (r), { 14.0f, (float) top + 6.0f, (float) (w - 490), 20.0f }, 13.5f, true);
    g.setColour (OrvoLookAndFeel::textLight);
    textIn (g, "Enter " + juce::String (enter) + "   Play for " + (length == 0 ? juce::String ("always") : juce::String (length))
                   + "   Rest for " + (rest == 0 ? juce::String ("none") : juce::String (rest)) + "   -   " + summary,
            { 14.0f, (float) top + 28.0f, (float) (w - 28), 20.0f }, 13.0f, false);
}
