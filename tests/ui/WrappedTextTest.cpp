// Text broken at its spaces to fit a width: where the lines break, what an area too small for the
// text shows, and the label that draws its paragraph that way.
#include "ui/TextProbe.h"
#include "ui/WrappedLabel.h"
#include "ui/WrappedText.h"

#include <gtest/gtest.h>

namespace wrapped_text_test
{
juce::Font cellFont() { return juce::Font (13.0f); }

float widthOf (const juce::String& text) { return cellFont().getStringWidthFloat (text); }

TEST (WrappedText, BreaksAtTheSeparatorsAndNeverInsideAWord)
{
    const auto font = cellFont();
    // Widths measured from the texts themselves, so that the cases hold with any installed font.
    struct Case
    {
        const char* text;
        float width;
        const char* separator;
        juce::StringArray lines;
    };
    const Case cases[] {
        { "string, then optionally float (seconds)", widthOf ("string, then option"), " ",
          { "string, then", "optionally float", "(seconds)" } },
        { "fits  as  written", widthOf ("fits  as  written"), " ", { "fits  as  written" } },
        { "   Danger state", widthOf ("   Danger"), " ", { "   Danger", "state" } },
        { "unbreakable word", widthOf ("unbreak"), " ", { "unbreakable", "word" } },
        { "/orvo/master/reverb/damping 0", widthOf ("/orvo/master/reverb/d"), " ", { "/orvo/master/reverb/", "damping 0" } },
        { "D Harmonic Minor   132 BPM   1 of 5 parts muted", widthOf ("D Harmonic Minor   132 BPM   1 of"), "   ",
          { "D Harmonic Minor   132 BPM", "1 of 5 parts muted" } },
        { "D Harmonic Minor   132 BPM   1 of 5 parts muted", widthOf ("D Harmonic Min"), "   ",
          { "D Harmonic", "Minor", "132 BPM", "1 of 5 parts", "muted" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WrappedText::lines (c.text, font, c.width, c.separator), c.lines) << c.text << " at " << c.width;

    const juce::String text ("string, then optionally float (seconds)");
    EXPECT_EQ (WrappedText::height (text, font, widthOf ("string, then option")), (int) std::ceil (3.0f * font.getHeight()));
}

TEST (WrappedText, DrawsEveryLineWhenTheyFitAndEndsInAnEllipsisWhenTheyDoNot)
{
    const auto font = cellFont();
    const juce::String text ("Drag a bar's left edge to set when the part comes in, its right edge for how long it plays.");
    const float width = widthOf ("Drag a bar's left edge to set when");
    const auto lines = WrappedText::lines (text, font, width);
    ASSERT_EQ (lines.size(), 3);

    const auto drawnIn = [&] (float height)
    {
        return textprobe::glyphsOf (400, 200, [&] (juce::Graphics& g)
        {
            g.setFont (font);
            WrappedText::draw (g, text, { 10.0f, 10.0f, width, height }, juce::Justification::topLeft);
        });
    };

    EXPECT_EQ (textprobe::faultOf (drawnIn (3.0f * font.getHeight()), text), "");

    // Two lines of room: the first line whole, the second carrying on into an ellipsis.
    const auto cut = drawnIn (2.0f * font.getHeight() + 1.0f);
    EXPECT_EQ (textprobe::faultOf (cut, lines[0]), "");
    EXPECT_TRUE (textprobe::faultOf (cut, text).startsWith ("not drawn whole")) << textprobe::faultOf (cut, text);
    EXPECT_EQ (textprobe::faultOf (cut, "..."), "");
}

/** A typeface whose every character is half its height wide, and which notes the longest text
    the glyph layout asked it to place. */
class EvenTypeface : public juce::Typeface
{
public:
    EvenTypeface() : juce::Typeface ("Even", "Regular") {}

    float getAscent() const override                 { return 0.8f; }
    float getDescent() const override                { return 0.2f; }
    float getHeightToPointsFactor() const override   { return 1.0f; }
    float getStringWidth (const juce::String& text) override { return 0.5f * (float) text.length(); }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        longestLaidOut = juce::jmax (longestLaidOut, text.length());
        xOffsets.add (0.0f);
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            glyphs.add ((int) p.getAndAdvance());
            xOffsets.add (0.5f * (float) glyphs.size());
        }
    }

    bool getOutlineForGlyph (int, juce::Path& path) override
    {
        path.addRectangle (0.1f, -0.7f, 0.3f, 0.7f);
        return true;
    }

    int longestLaidOut = 0;
};

TEST (WrappedText, AVeryLongTextIsWrappedWholeAndLaidOutOnlyAsFarAsItsLinesShow)
{
    // An address as one datagram may bring it, in characters of one, two and three bytes.
    const auto text = juce::String::repeatedString (juce::String::fromUTF8 ("/\xc3\xa9" "b\xe2\x80\x94"), 16000);
    auto* typeface = new EvenTypeface();
    const auto font = juce::Font (juce::Typeface::Ptr (typeface)).withHeight (10.0f);
    const float width = 200.0f; // 40 characters

    const auto lines = WrappedText::lines (text, font, width);
    EXPECT_EQ (lines.joinIntoString (""), text);
    for (const auto& line : lines)
        ASSERT_LE (font.getStringWidthFloat (line), width) << line;

    // Two lines of room: the second ends in an ellipsis, and the glyph layout is never handed the
    // tens of thousands of characters that it would cut away.
    const auto glyphs = textprobe::glyphsOf (220, 40, [&] (juce::Graphics& g)
    {
        g.setFont (font);
        WrappedText::draw (g, text, { 0.0f, 0.0f, width, 20.0f }, juce::Justification::topLeft);
    });
    EXPECT_EQ (textprobe::faultOf (glyphs, lines[0]), "");
    EXPECT_EQ (textprobe::faultOf (glyphs, "..."), "");
    EXPECT_LE (typeface->longestLaidOut, 200);
}

TEST (WrappedLabel, ShowsItsWholeParagraphAtTheHeightItAsksFor)
{
    const juce::String paragraph ("Repeat limits how many times the inner section repeats before moving on; Loop ends at/1st "
                                  "ending ends at let a Chorus play once after the first pass and get skipped on the repeat.");
    WrappedLabel label;
    label.setFont (juce::Font (11.5f));
    label.setJustificationType (juce::Justification::topLeft);
    label.setText (paragraph, juce::dontSendNotification);

    const int height = label.heightForWidth (300, paragraph);
    label.setSize (300, height);
    EXPECT_EQ (textprobe::faultOf (textprobe::glyphsOf (label), paragraph), "");

    // A line less and the paragraph no longer fits: it is cut, not squeezed into the label.
    label.setSize (300, height - (int) label.getFont().getHeight());
    EXPECT_TRUE (textprobe::faultOf (textprobe::glyphsOf (label), paragraph).startsWith ("not drawn whole"));
}
} // namespace wrapped_text_test
