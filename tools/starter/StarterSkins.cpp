/*
 * Draws each starter skin as a folder of PNG pictures plus a skin.json that refers to them by file
 * name. drawSkins runs writeSkin once per palette; the drawing functions take their colours from
 * that palette, so the skins differ in colour and name but share all shapes and sizes. Pictures
 * are drawn one at a time, encoded in memory and written, and the manifest follows last. The first
 * failure stops everything, with its message in the error string and the earlier files left on
 * disk.
 */
#include "StarterContent.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace
{
/** The colours one starter skin is drawn in. */
struct Palette
{
    const char* folderName;
    const char* displayName;
    // Colours are given as alpha, red, green, blue. The rows of the table fill these fields by
    // position, so a new field or a changed order must be carried into every row.
    juce::Colour backgroundTop, backgroundBottom, panel, pattern;
    juce::Colour knobLight, knobDark, knobRim, pointer;
    juce::Colour face, faceOver, faceDown, faceOn, outline;
};

const Palette palettes[] {
    { "Ember", "Ember",
      juce::Colour (0xFF4A1C14), juce::Colour (0xFF140806), juce::Colour (0xFF2A100B), juce::Colour (0x22FF9A5A),
      juce::Colour (0xFFD98A4E), juce::Colour (0xFF5A2412), juce::Colour (0xFFFFC48A), juce::Colour (0xFFFFF1D6),
      juce::Colour (0xFF5C2A1C), juce::Colour (0xFF7A3A26), juce::Colour (0xFF32140C), juce::Colour (0xFFB8542A),
      juce::Colour (0xFFE0955E) },
    { "Glacier", "Glacier",
      juce::Colour (0xFF1B4F66), juce::Colour (0xFF07161F), juce::Colour (0xFF0C2633), juce::Colour (0x2291E6FF),
      juce::Colour (0xFFD4EEF7), juce::Colour (0xFF4A7A8C), juce::Colour (0xFF9FE3FF), juce::Colour (0xFF0B3A4F),
      juce::Colour (0xFF1F4A5C), juce::Colour (0xFF2B6278), juce::Colour (0xFF0E2A36), juce::Colour (0xFF2F8FA8),
      juce::Colour (0xFF8FD8F0) },
};

// Starts fully transparent. The software image type has JUCE's own renderer draw the picture
// instead of the platform's graphics system, so the result does not depend on the latter.
juce::Image blankSkinPicture (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

/** The window: a gradient with a faint diagonal weave, and darker rounded panels behind the
    header and the bottom band, the parts of the window the editor's body panel leaves open. */
juce::Image drawBackground (const Palette& p)
{
    constexpr int width = 1240, height = 1000;
    auto image = blankSkinPicture (width, height);
    juce::Graphics g (image);

    // The end point lies at 30% of the width, so the gradient leans: the top right corner is
    // already about 40% of the way to the bottom colour. Beyond the end point the bottom colour
    // simply continues.
    g.setGradientFill ({ p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, (float) width * 0.3f, (float) height, false });
    g.fillAll();

    g.setColour (p.pattern);
    // Each line runs one picture height to the right on its way down. Starting at -height is what
    // fills the lower left; starting at 0 would leave a bare triangle there.
    for (int x = -height; x < width; x += 24)
        g.drawLine ((float) x, 0.0f, (float) (x + height), (float) height, 1.0f);

    for (const auto panel : { juce::Rectangle<float> (10.0f, 10.0f, 1220.0f, 85.0f), juce::Rectangle<float> (10.0f, 768.0f, 1220.0f, 222.0f) })
    {
        g.setColour (p.panel.withAlpha (0.85f));
        g.fillRoundedRectangle (panel, 10.0f);
        g.setColour (p.outline.withAlpha (0.6f));
        // Pulled in by half the line's thickness so that the border stays inside the panel's edge.
        g.drawRoundedRectangle (panel.reduced (0.75f), 10.0f, 1.5f);
    }

    return image;
}

// Every measure is a fraction of size, so the 96 and 192 pixel versions show the same knob and
// differ only in resolution. Keep new details proportional too.
juce::Image drawKnobBody (const Palette& p, int size)
{
    auto image = blankSkinPicture (size, size);
    const auto s = (float) size;
    juce::Graphics g (image);
    const auto disc = juce::Rectangle<float> (s, s).reduced (s * 0.04f);

    // Radial, with its centre up and to the left of the disc's middle, so the knob looks lit from
    // that side and is darkest at the lower right.
    g.setGradientFill ({ p.knobLight, disc.getX() + disc.getWidth() * 0.3f, disc.getY() + disc.getHeight() * 0.25f,
                         p.knobDark, disc.getRight(), disc.getBottom(), true });
    g.fillEllipse (disc);
    g.setColour (p.knobRim);
    g.drawEllipse (disc.reduced (s * 0.02f), s * 0.035f);

    // Twelve ticks around the rim.
    g.setColour (p.knobRim.withAlpha (0.7f));
    const auto centre = disc.getCentre();
    for (int i = 0; i < 12; ++i)
    {
        // Angles count clockwise from straight up: i = 0 points up and i = 3 points right, 30
        // degrees per step. The ticks end at 0.43 of the size, just inside the rim line, so no gap
        // shows between them.
        const float angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
        const auto direction = juce::Point<float> (std::sin (angle), -std::cos (angle));
        g.drawLine ({ centre + direction * (s * 0.36f), centre + direction * (s * 0.43f) }, s * 0.02f);
    }

    return image;
}

/** A pointer bar straight up on a transparent square: the look and feel turns the whole picture. */
juce::Image drawKnobPointer (const Palette& p, int size)
{
    auto image = blankSkinPicture (size, size);
    const auto s = (float) size;
    juce::Graphics g (image);
    g.setColour (p.pointer);
    // The bar spans 0.46 to 0.54 of the width, centred on the middle, so that it does not wobble
    // when the picture turns about its centre. The corner radius is half the bar's width, which
    // makes both ends fully round.
    g.fillRoundedRectangle (s * 0.46f, s * 0.1f, s * 0.08f, s * 0.3f, s * 0.04f);
    return image;
}

// Shared by buttons, tabs, dropdowns and checkboxes; the state shows only in the fill colour
// passed in.
juce::Image drawFace (juce::Colour fill, juce::Colour outline, int width, int height, float corner, bool tab)
{
    auto image = blankSkinPicture (width, height);
    juce::Graphics g (image);
    juce::Path face;
    // Inset by one pixel because the 1.5 outline reaches 0.75 outside the path and would otherwise
    // be clipped. A tab keeps square lower corners, the other faces are rounded all round.
    face.addRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, corner, corner, true, true, ! tab, ! tab);
    g.setGradientFill ({ fill.brighter (0.15f), 0.0f, 0.0f, fill.darker (0.2f), 0.0f, (float) height, false });
    g.fillPath (face);
    g.setColour (outline);
    g.strokePath (face, juce::PathStrokeType (1.5f));
    return image;
}

juce::Image drawCheckbox (const Palette& p, bool on, int size)
{
    auto image = drawFace (on ? p.faceOn : p.face, p.outline, size, size, (float) size * 0.2f, false);

    if (on)
    {
        // Draws over the finished face. The tick is placed in fractions of the size; at 24 pixels
        // it runs from about (6, 12) through (10, 17) to (18, 8).
        juce::Graphics g (image);
        const auto s = (float) size;
        juce::Path tick;
        tick.startNewSubPath (0.26f * s, 0.52f * s);
        tick.lineTo (0.43f * s, 0.69f * s);
        tick.lineTo (0.75f * s, 0.32f * s);
        g.setColour (juce::Colours::white);
        g.strokePath (tick, juce::PathStrokeType (0.11f * s));
    }

    return image;
}

// Creates the skin's folder when it is missing, which the manifest written later relies on.
bool writeSkinPng (const juce::Image& image, const juce::File& target, juce::String& error)
{
    juce::MemoryOutputStream bytes;

    if (! juce::PNGImageFormat().writeImageToStream (image, bytes) || ! target.getParentDirectory().createDirectory()
        || ! target.replaceWithData (bytes.getData(), bytes.getDataSize()))
    {
        error = "Couldn't write the skin picture: " + target.getFullPathName();
        return false;
    }

    return true;
}

// Nested calls build the manifest's tree. The var takes shared ownership of the new object, so
// nobody has to delete it. Properties keep the order of the list, and a repeated key would
// overwrite the earlier value.
juce::var jsonObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [key, value] : properties)
        object->setProperty (key, value);
    return juce::var (object);
}

// The table pairs each file name with a function that draws it, so adding a picture means one row
// here and, if the skin should refer to it, an entry in the manifest below. A dropdown rests in
// the faceDown colour and takes on the plain face colour in its over picture.
bool writeSkin (const Palette& p, const juce::File& folder, juce::String& error)
{
    // Each picture at 1x, and the knobs also at 2x, since their turning pointer shows blur first.
    const std::pair<const char*, std::function<juce::Image()>> pictures[] {
        { "background.png", [&] { return drawBackground (p); } },
        { "knob.png", [&] { return drawKnobBody (p, 96); } },
        { "knob@2x.png", [&] { return drawKnobBody (p, 192); } },
        { "pointer.png", [&] { return drawKnobPointer (p, 96); } },
        { "pointer@2x.png", [&] { return drawKnobPointer (p, 192); } },
        { "gain.png", [&] { return drawKnobBody (p, 160); } },
        { "gain_pointer.png", [&] { return drawKnobPointer (p, 160); } },
        { "button.png", [&] { return drawFace (p.face, p.outline, 64, 40, 8.0f, false); } },
        { "button_over.png", [&] { return drawFace (p.faceOver, p.outline, 64, 40, 8.0f, false); } },
        { "button_down.png", [&] { return drawFace (p.faceDown, p.outline, 64, 40, 8.0f, false); } },
        { "button_on.png", [&] { return drawFace (p.faceOn, p.outline, 64, 40, 8.0f, false); } },
        { "tab.png", [&] { return drawFace (p.face, p.outline, 64, 36, 8.0f, true); } },
        { "tab_over.png", [&] { return drawFace (p.faceOver, p.outline, 64, 36, 8.0f, true); } },
        { "tab_on.png", [&] { return drawFace (p.faceOn, p.outline, 64, 36, 8.0f, true); } },
        { "dropdown.png", [&] { return drawFace (p.faceDown, p.outline, 64, 32, 6.0f, false); } },
        { "dropdown_over.png", [&] { return drawFace (p.face, p.outline, 64, 32, 6.0f, false); } },
        { "checkbox.png", [&] { return drawCheckbox (p, false, 24); } },
        { "checkbox_on.png", [&] { return drawCheckbox (p, true, 24); } },
    };

    // Each picture is drawn only when its turn comes and released after writing. The functions
    // hold the palette by reference, which is fine as they run within this call.
    for (const auto& [fileName, draw] : pictures)
        if (! writeSkinPng (draw(), folder.getChildFile (fileName), error))
            return false;

    // File names here must match the table above, as nothing checks them against each other. The
    // slice numbers each exceed the one pixel inset plus the corner radius of their picture: 9
    // against 10 for buttons and tabs, 7 against 8 for dropdowns, 5.8 against 6 for checkboxes.
    // Look at them again when a corner changes.
    const auto manifest = jsonObject ({
        { "formatVersion", 1 },
        { "name", p.displayName },
        { "author", "ORVO" },
        { "background", "background.png" },
        { "knobs", jsonObject ({ { "default", jsonObject ({ { "body", "knob.png" }, { "pointer", "pointer.png" } }) },
                                 { "gain", jsonObject ({ { "body", "gain.png" }, { "pointer", "gain_pointer.png" } }) } }) },
        { "controls", jsonObject ({
              { "button", jsonObject ({ { "normal", "button.png" }, { "over", "button_over.png" },
                                        { "down", "button_down.png" }, { "on", "button_on.png" }, { "slice", 10 } }) },
              { "tab", jsonObject ({ { "normal", "tab.png" }, { "over", "tab_over.png" }, { "on", "tab_on.png" }, { "slice", 10 } }) },
              { "dropdown", jsonObject ({ { "normal", "dropdown.png" }, { "over", "dropdown_over.png" }, { "slice", 8 } }) },
              { "checkbox", jsonObject ({ { "normal", "checkbox.png" }, { "on", "checkbox_on.png" }, { "slice", 6 } }) } }) },
    });

    // Written as UTF-8 without a byte order mark and with plain line feeds on every platform, so
    // the file does not vary with the system that builds it.
    if (! folder.getChildFile ("skin.json").replaceWithText (juce::JSON::toString (manifest), false, false, "\n"))
    {
        error = "Couldn't write the skin manifest: " + folder.getChildFile ("skin.json").getFullPathName();
        return false;
    }

    return true;
}
} // namespace

namespace StarterContent
{
bool drawSkins (const juce::File& resources, juce::String& error)
{
    const auto skins = resources.getChildFile ("StarterContent").getChildFile ("Skins");

    // Folder names must differ between palettes, or the later skin would overwrite the earlier
    // one's files.
    for (const auto& palette : palettes)
        if (! writeSkin (palette, skins.getChildFile (palette.folderName), error))
            return false;

    return true;
}
} // namespace StarterContent
