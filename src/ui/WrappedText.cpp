#include "ui/WrappedText.h"

#include <cmath>
#include <vector>

namespace
{
/** A place in a text. A juce::String is UTF-8, where finding a character by its index walks from
    the start of the text: the wrap reads its text with cursors that only move forward, so that a
    text of any length is read once. */
using Cursor = juce::String::CharPointerType;

/** A line of the wrap and where its last piece ends in the text. */
struct Line
{
    juce::String text;
    Cursor end;
};

using Lines = std::vector<Line>;

bool startsWith (Cursor at, Cursor end, Cursor prefix) noexcept
{
    for (; ! prefix.isEmpty(); ++prefix, ++at)
        if (! (at < end) || *at != *prefix)
            return false;

    return true;
}

bool fits (const juce::Font& font, const juce::String& text, float width)
{
    return font.getStringWidthFloat (text) <= width;
}

/** A word broken after its slashes, which stay at the line ends: an address reads on across the
    break. A part still wider than the width stands alone. */
Lines splitAfterSlashes (Cursor start, Cursor end, const juce::Font& font, float width)
{
    Lines result;
    juce::String line;
    auto lineEnd = start;

    while (start < end)
    {
        auto partEnd = start;
        while (partEnd < end && *partEnd != '/')
            ++partEnd;
        if (partEnd < end)
            ++partEnd;

        const juce::String part (start, partEnd);
        if (line.isNotEmpty() && ! fits (font, line + part, width))
        {
            result.push_back ({ line, lineEnd });
            line.clear();
        }
        line << part;
        start = lineEnd = partEnd;
    }

    if (line.isNotEmpty())
        result.push_back ({ line, lineEnd });
    return result;
}

/** The lines of the text between start and end; see WrappedText::lines. */
Lines wrap (Cursor start, Cursor end, const juce::Font& font, float width, const juce::String& separator)
{
    const auto breakMark = separator.getCharPointer();
    const int step = separator.length();
    Lines result;
    juce::String line;
    auto lineEnd = start;

    for (auto at = start; at < end;)
    {
        // A piece of text between two breaks, with the separators written before it.
        const auto gapStart = at;
        while (startsWith (at, end, breakMark))
            at += step;
        if (! (at < end))
            break;

        auto pieceEnd = at;
        while (pieceEnd < end && ! startsWith (pieceEnd, end, breakMark))
            ++pieceEnd;
        const juce::String gap (gapStart, at), text (at, pieceEnd);

        if (line.isNotEmpty() && fits (font, line + gap + text, width))
        {
            line << gap << text;
            lineEnd = at = pieceEnd;
            continue;
        }

        // Separators before the first piece are the text's own indent; at a break they vanish.
        const bool first = line.isEmpty() && result.empty();
        if (line.isNotEmpty())
            result.push_back ({ line, lineEnd });
        line = first ? gap + text : text;
        lineEnd = pieceEnd;

        if (! fits (font, line, width))
        {
            auto parts = separator != " " ? wrap (at, pieceEnd, font, width, " ") : splitAfterSlashes (at, pieceEnd, font, width);
            line.clear();
            if (! parts.empty())
            {
                line = parts.back().text;
                lineEnd = parts.back().end;
                parts.pop_back();
            }
            result.insert (result.end(), parts.begin(), parts.end());
        }

        at = pieceEnd;
    }

    if (line.isNotEmpty())
        result.push_back ({ line, lineEnd });
    return result;
}

Lines wrap (const juce::String& text, const juce::Font& font, float width, const juce::String& separator)
{
    // An empty separator would match everywhere and never move the walk on.
    jassert (separator.isNotEmpty());
    const auto start = text.getCharPointer();
    return wrap (start, start.findTerminatingNull(), font, width, separator.isNotEmpty() ? separator : juce::String (" "));
}

/** As much of the rest of a text as a last line of the width can show before its ellipsis, or all
    of it when it fits: the glyph layout places every character it is handed before it cuts the
    line. It keeps the glyphs that end within the width (and a pixel) and puts the ellipsis over
    the last of them; where a glyph ends depends on the characters before it and on the next one
    only, so a start of the rest that reaches a font height past the width, and one character
    more, is cut and drawn exactly as the whole rest would be. */
juce::String lastLineOf (Cursor rest, const juce::Font& font, float width)
{
    const float enough = width + 1.0f + font.getHeight();

    for (int count = 64;; count *= 2)
    {
        auto end = rest;
        for (int i = 0; i < count && ! end.isEmpty(); ++i)
            ++end;
        if (end.isEmpty())
            return juce::String (rest);

        if (font.getStringWidthFloat (juce::String (rest, end)) > enough)
            return juce::String (rest, ++end);
    }
}
} // namespace

juce::StringArray WrappedText::lines (const juce::String& text, const juce::Font& font, float width, const juce::String& separator)
{
    juce::StringArray result;
    for (auto& line : wrap (text, font, width, separator))
        result.add (std::move (line.text));
    return result;
}

int WrappedText::height (const juce::String& text, const juce::Font& font, float width, const juce::String& separator)
{
    return (int) std::ceil ((float) wrap (text, font, width, separator).size() * font.getHeight());
}

void WrappedText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification, const juce::String& separator)
{
    const auto font = g.getCurrentFont();
    const float lineHeight = font.getHeight();
    auto shown = wrap (text, font, area.getWidth(), separator);

    const int room = juce::jmax (1, (int) std::floor ((area.getHeight() + 0.01f) / lineHeight));
    if ((int) shown.size() > room)
    {
        // The last line drawn carries on with the rest of the text as written, so that its
        // ellipsis marks the cut.
        const auto rest = (room > 1 ? shown[(size_t) room - 2].end : text.getCharPointer()).findEndOfWhitespace();
        shown.erase (shown.begin() + room - 1, shown.end());
        shown.push_back ({ lastLineOf (rest, font, area.getWidth()), rest });
    }

    const float block = (float) shown.size() * lineHeight;
    float y = area.getY();
    if (justification.testFlags (juce::Justification::verticallyCentred))
        y += (area.getHeight() - block) * 0.5f;
    else if (justification.testFlags (juce::Justification::bottom))
        y += area.getHeight() - block;

    const juce::Justification eachLine (justification.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred);
    for (const auto& line : shown)
    {
        g.drawText (line.text, juce::Rectangle<float> (area.getX(), y, area.getWidth(), lineHeight), eachLine, true);
        y += lineHeight;
    }
}
