#include "ui/WrappedText.h"

#include <cmath>

namespace
{
/** A piece of text between two breaks, with the separators written before it. */
struct Piece
{
    juce::String gap, text;
};

std::vector<Piece> piecesOf (const juce::String& text, const juce::String& separator)
{
    std::vector<Piece> pieces;
    const int length = text.length(), step = separator.length();
    int at = 0;
    while (at < length)
    {
        const int gapStart = at;
        while (at < length && text.substring (at, at + step) == separator)
            at += step;
        if (at >= length)
            break;

        int end = text.indexOf (at, separator);
        if (end < 0)
            end = length;
        pieces.push_back ({ text.substring (gapStart, at), text.substring (at, end) });
        at = end;
    }
    return pieces;
}

bool fits (const juce::Font& font, const juce::String& text, float width)
{
    return font.getStringWidthFloat (text) <= width;
}

/** A word broken after its slashes, which stay at the line ends: an address reads on across the
    break. A part still wider than the width stands alone. */
juce::StringArray splitAfterSlashes (const juce::String& word, const juce::Font& font, float width)
{
    juce::StringArray result;
    juce::String line;
    for (int start = 0; start < word.length();)
    {
        const int slash = word.indexOfChar (start, '/');
        const int end = slash < 0 ? word.length() : slash + 1;
        const auto part = word.substring (start, end);
        if (line.isNotEmpty() && ! fits (font, line + part, width))
        {
            result.add (line);
            line.clear();
        }
        line << part;
        start = end;
    }

    if (line.isNotEmpty())
        result.add (line);
    return result;
}
} // namespace

juce::StringArray WrappedText::lines (const juce::String& text, const juce::Font& font, float width, const juce::String& separator)
{
    jassert (separator.isNotEmpty());
    juce::StringArray result;
    juce::String line;

    for (const auto& piece : piecesOf (text, separator))
    {
        if (line.isNotEmpty() && fits (font, line + piece.gap + piece.text, width))
        {
            line << piece.gap << piece.text;
            continue;
        }

        // Separators before the first piece are the text's own indent; at a break they vanish.
        const bool first = line.isEmpty() && result.isEmpty();
        if (line.isNotEmpty())
            result.add (line);
        line = first ? piece.gap + piece.text : piece.text;

        if (! fits (font, line, width))
        {
            auto parts = separator != " " ? lines (piece.text, font, width, " ") : splitAfterSlashes (piece.text, font, width);
            line = parts[parts.size() - 1];
            parts.remove (parts.size() - 1);
            result.addArray (parts);
        }
    }

    if (line.isNotEmpty())
        result.add (line);
    return result;
}

int WrappedText::height (const juce::String& text, const juce::Font& font, float width, const juce::String& separator)
{
    return (int) std::ceil ((float) lines (text, font, width, separator).size() * font.getHeight());
}

void WrappedText::draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                        juce::Justification justification, const juce::String& separator)
{
    const auto font = g.getCurrentFont();
    const float lineHeight = font.getHeight();
    auto shown = lines (text, font, area.getWidth(), separator);

    const int room = juce::jmax (1, (int) std::floor ((area.getHeight() + 0.01f) / lineHeight));
    if (shown.size() > room)
    {
        // The last line drawn carries on with the rest of the text as written, so that its
        // ellipsis marks the cut.
        int restStart = 0;
        for (int i = 0; i < room - 1; ++i)
            restStart = text.indexOf (restStart, shown[i]) + shown[i].length();
        shown.removeRange (room - 1, shown.size());
        shown.add (text.substring (restStart).trimStart());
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
        g.drawText (line, juce::Rectangle<float> (area.getX(), y, area.getWidth(), lineHeight), eachLine, true);
        y += lineHeight;
    }
}
