#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Whether a text was painted whole: a renderer that notes every glyph it draws, and a reader that
// finds the text among them. A text reads whole when each of its characters was drawn, in order and
// nothing in between (an ellipsis breaks the run), at the font's own width (not squeezed), inside
// the area it was clipped to, and when its lines break only where the text has a space or after a
// slash.
namespace textprobe
{
/** One glyph as drawn, in the coordinates of the component that was painted. */
struct Glyph
{
    int number = 0;
    juce::Font font;
    juce::Point<float> origin;     // the start of its baseline
    juce::Rectangle<int> clip;     // what was drawable when it was drawn
};

/** A software renderer that also keeps the glyphs it draws. */
class Recorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int number, const juce::AffineTransform& t) override
    {
        // The probes paint unscaled, so the context's own transform is a translation.
        const auto offset = stack->transform.offset;
        glyphs.push_back ({ number, getFont(), juce::Point<float> (t.getTranslationX(), t.getTranslationY()) + offset.toFloat(),
                            getClipBounds() + offset });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (number, t);
    }

    std::vector<Glyph> glyphs;
};

/** The glyphs of the component and its children, painted at its size. */
inline std::vector<Glyph> glyphsOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true,
                       juce::SoftwareImageType());
    Recorder recorder (image);
    juce::Graphics g (recorder);
    component.paintEntireComponent (g, true);
    return recorder.glyphs;
}

/** The glyphs a painter draws into an area of the given size. */
inline std::vector<Glyph> glyphsOf (int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    Recorder recorder (image);
    juce::Graphics g (recorder);
    painter (g);
    return recorder.glyphs;
}

/** What is wrong with the way the text was drawn among the glyphs; empty when it reads whole. */
inline juce::String faultOf (const std::vector<Glyph>& glyphs, const juce::String& text)
{
    // The characters that draw a glyph, and for each whether the text may break a line before it.
    std::u32string wanted;
    std::vector<bool> breakBefore;
    bool mayBreak = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            mayBreak = true;
            continue;
        }
        wanted.push_back ((char32_t) c);
        breakBefore.push_back (mayBreak);
        mayBreak = c == '/'; // an address may go on on the next line after a slash
    }

    // Which of the text's characters each glyph is, found through the glyph's own font.
    std::map<std::pair<juce::String, int>, char32_t> characters;
    std::set<juce::String> facesLookedUp;
    std::u32string drawn;
    for (const auto& glyph : glyphs)
    {
        const auto face = glyph.font.getTypefacePtr()->getName() + "/" + glyph.font.getTypefaceStyle();
        if (facesLookedUp.insert (face).second)
        {
            for (auto c : wanted)
            {
                juce::Array<int> numbers;
                juce::Array<float> offsets;
                glyph.font.getGlyphPositions (juce::String::charToString ((juce::juce_wchar) c), numbers, offsets);
                if (numbers.size() == 1)
                    characters.insert ({ { face, numbers[0] }, c });
            }
        }
        const auto found = characters.find ({ face, glyph.number });
        drawn.push_back (found != characters.end() ? found->second : U'\0');
    }

    const auto start = drawn.find (wanted);
    if (start == std::u32string::npos)
    {
        size_t longest = 0;
        while (longest < wanted.size() && drawn.find (wanted.substr (0, longest + 1)) != std::u32string::npos)
            ++longest;
        juce::String shown;
        for (size_t i = 0; i < longest; ++i)
            shown << juce::String::charToString ((juce::juce_wchar) wanted[i]);
        return "not drawn whole: the glyphs run only as far as \"" + shown + "\"";
    }

    for (size_t i = 0; i < wanted.size(); ++i)
    {
        const auto& glyph = glyphs[start + i];
        const auto character = juce::String::charToString ((juce::juce_wchar) wanted[i]);
        const auto where = " at character " + juce::String ((int) i) + " ('" + character + "')";

        if (glyph.font.getHorizontalScale() < 0.999f)
            return "squeezed to " + juce::String (glyph.font.getHorizontalScale(), 2) + where;

        const juce::Rectangle<float> box (glyph.origin.x, glyph.origin.y - glyph.font.getAscent(),
                                          glyph.font.getStringWidthFloat (character), glyph.font.getHeight());
        if (! glyph.clip.toFloat().expanded (0.5f).contains (box))
            return "cut by its area " + glyph.clip.toString() + where;

        if (i > 0 && std::abs (glyph.origin.y - glyphs[start + i - 1].origin.y) > 0.5f && ! breakBefore[i])
            return "a word split between two lines" + where;
    }

    return {};
}
} // namespace textprobe
