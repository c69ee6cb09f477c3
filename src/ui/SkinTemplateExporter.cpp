/*
 * Draws placeholder pictures in memory and writes them to a folder with a matching manifest and a
 * readme. allPieces pairs each file stem with a function that draws it at a given scale,
 * exportTemplate calls that function once per size, and writePicture encodes the result as PNG.
 * manifestText and readmeText refer to the same files by name, so a renamed piece must change in
 * all three places. exportTemplate runs in a fixed order (check the folder, create it, write
 * pictures, write texts) and stops at the first failure.
 */
#include "ui/SkinTemplateExporter.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace
{
/** One placeholder picture: its file stem and how to draw it at a scale (1 or 2). */
struct Piece
{
    juce::String name;
    std::function<juce::Image (float scale)> make;
};

const juce::Colour white { 0xFFFFFFFF };

// Gives a fully transparent picture, which the pointers and the rounded corners rely on. The size
// is rounded after scaling and kept to at least one pixel each way: 24 x 24 at scale 2 gives 48 x
// 48. The software image type keeps the pixels in ordinary memory.
juce::Image blankPicture (int width, int height, float scale)
{
    return juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                        juce::jmax (1, juce::roundToInt ((float) height * scale)), true, juce::SoftwareImageType());
}

// Centres the text in the area on up to three lines. The font height is 11 pixels times the
// factor, so passing the picture's scale makes a label take the same share of the 1x and 2x
// pictures.
void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float factor)
{
    g.setColour (white.withAlpha ((juce::uint8) 0xE6));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 11.0f * factor, juce::Font::bold));
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 3);
}

juce::Image makeBackground (float scale)
{
    auto image = blankPicture (1240, 1000, scale);
    const auto w = (float) image.getWidth();
    const auto h = (float) image.getHeight();
    juce::Graphics g (image);

    // Both gradient points have x = 0 and differ only in y, so the colour runs from top to bottom.
    g.setGradientFill ({ juce::Colour (0xFF2B3040), 0.0f, 0.0f, juce::Colour (0xFF12141B), 0.0f, h, false });
    g.fillAll();

    g.setColour (white.withAlpha ((juce::uint8) 0x14));
    // The step grows with the scale while the lines stay one pixel wide, so a cell stands for 100
    // layout pixels in either size: 13 vertical lines, at 0 to 1200 in the 1x picture and 0 to
    // 2400 in the 2x one. Rounding puts each line on whole pixels, which keeps it sharp.
    for (float x = 0.0f; x < w; x += 100.0f * scale)
        g.fillRect ((float) juce::roundToInt (x), 0.0f, 1.0f, h);
    for (float y = 0.0f; y < h; y += 100.0f * scale)
        g.fillRect (0.0f, (float) juce::roundToInt (y), w, 1.0f);

    drawLabel (g, "background.png - the whole window, 1240 x 1000",
               juce::Rectangle<float> (0.6f * w, 60.0f * scale).withCentre ({ w * 0.5f, h * 0.5f }), 1.6f * scale);
    return image;
}

// Draws either a knob body with its label or, when pointer is true, a transparent picture with
// just the bar and a thin frame. The label is not used for a pointer.
juce::Image makeKnob (int size, float scale, bool pointer, const juce::String& label)
{
    auto image = blankPicture (size, size, scale);
    const auto p = (float) image.getWidth();
    juce::Graphics g (image);

    if (pointer)
    {
        // The bar points straight up: the pointer's zero position, turned with the knob's value.
        g.setColour (juce::Colour (0xFFFFD25A));
        // The bar is measured in shares of the side p and centred across it, as 0.465 plus half of
        // 0.07 is 0.5. At 96 pixels it is 6.72 wide around x = 48 and runs from y = 7.68 to 36.48,
        // all above the middle, so turning the picture about its centre swings the bar round like
        // a hand.
        g.fillRoundedRectangle (0.465f * p, 0.08f * p, 0.07f * p, 0.3f * p, 0.035f * p);
        g.setColour (white.withAlpha ((juce::uint8) 0x59));
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, p, p), 1.0f);
        return image;
    }

    // Serves as both the inset and the thickness of the outline. The stroke is centred on its
    // path, so at 1x it covers 0.75 to 2.25 pixels from the edge and is not cut off by the
    // picture's border.
    const float t = 1.5f * scale;
    g.setColour (juce::Colour (0xFF6D7480));
    g.fillEllipse (1.0f, 1.0f, juce::jmax (0.0f, p - 2.0f), juce::jmax (0.0f, p - 2.0f));
    g.setColour (white.withAlpha ((juce::uint8) 0xCC));
    g.drawEllipse (t, t, juce::jmax (0.0f, p - 2.0f * t), juce::jmax (0.0f, p - 2.0f * t), t);
    g.setColour (white.withAlpha ((juce::uint8) 0x40));
    // The two faint lines cross at the picture's centre.
    g.drawLine (p * 0.5f, 0.0f, p * 0.5f, p, 1.0f);
    g.drawLine (0.0f, p * 0.5f, p, p * 0.5f, 1.0f);
    // The label gets the middle half of the picture each way: 48 x 48 starting at 24, 24 for a 96
    // pixel knob.
    drawLabel (g, label, { p / 4.0f, p / 4.0f, p / 2.0f, p / 2.0f }, scale);
    return image;
}

juce::Image makeCheckbox (float scale, bool on)
{
    auto image = blankPicture (24, 24, scale);
    const auto p = (float) image.getWidth();
    const juce::Rectangle<float> box (1.0f, 1.0f, juce::jmax (0.0f, p - 2.0f), juce::jmax (0.0f, p - 2.0f));
    juce::Graphics g (image);

    g.setColour (juce::Colour (on ? 0xFF4F8F5F : 0xFF3A3F48));
    g.fillRoundedRectangle (box, 5.0f * scale);
    g.setColour (white.withAlpha ((juce::uint8) 0xD9));
    g.drawRoundedRectangle (box, 5.0f * scale, 1.5f * scale);

    if (on)
    {
        juce::Path tick;
        // The tick is given in shares of the side so that it scales with the picture: at 24 pixels
        // it runs from (6.24, 12.48) down to (10.32, 16.56) and up to (18, 7.68).
        tick.startNewSubPath (0.26f * p, 0.52f * p);
        tick.lineTo (0.43f * p, 0.69f * p);
        tick.lineTo (0.75f * p, 0.32f * p);
        g.setColour (white);
        g.strokePath (tick, juce::PathStrokeType (0.1f * p, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    return image;
}

/** A button, tab or dropdown face: a rounded outline filled with the colour, square at the
    bottom for a tab so that it stands on its lower edge. */
std::function<juce::Image (float)> makeControlPicture (int width, int height, juce::Colour colour,
                                                       const juce::String& label, bool tabShape)
{
    // Everything is captured by value because the function is called long after makeControlPicture
    // has returned; a reference to the label would be dangling by then.
    return [width, height, colour, label, tabShape] (float scale)
    {
        auto image = blankPicture (width, height, scale);
        const auto w = (float) image.getWidth();
        const auto h = (float) image.getHeight();
        // The rounded corner ends 1 + 9 = 10 pixels from the edge at 1x. The slices in
        // manifestText (12 for buttons and tabs, 10 for dropdowns) must not be smaller than that,
        // or part of the curve would be stretched.
        const float corner = 9.0f * scale;
        juce::Graphics g (image);

        juce::Path face;
        face.addRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), corner, corner,
                                  true, true, ! tabShape, ! tabShape);
        g.setColour (colour);
        g.fillPath (face);
        g.setColour (white.withAlpha ((juce::uint8) 0xD9));
        g.strokePath (face, juce::PathStrokeType (1.5f * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // The text area leaves out the corners at both sides: a 64 pixel wide face at 1x gives 64
        // - 2 - 18 = 44 pixels starting at x = 10, with 10 left over on the right.
        if (label.isNotEmpty())
            drawLabel (g, label, { 1.0f + corner, 1.0f + 2.0f * scale, juce::jmax (0.0f, w - 2.0f - 18.0f * scale),
                                   juce::jmax (0.0f, h - 2.0f - 4.0f * scale) }, scale);
        return image;
    };
}

// Lists the stems with functions rather than finished images, so nothing is drawn until make is
// called and the export need not hold all the pictures at once. The sizes here are also stated in
// readmeText.
std::vector<Piece> allPieces()
{
    // Fixes size, kind and label and leaves the scale open. Keeping the bare label pointer is fine
    // because the callers pass string literals, which outlive the returned function.
    const auto knob = [] (int size, bool pointer, const char* label)
    {
        return [size, pointer, label] (float scale) { return makeKnob (size, scale, pointer, label); };
    };

    return {
        { "background", makeBackground },
        { "knob", knob (96, false, "knob body") },
        { "pointer", knob (96, true, "") },
        { "gain", knob (160, false, "Gain body") },
        { "gain_pointer", knob (160, true, "") },
        { "button", makeControlPicture (64, 40, juce::Colour (0xFF3D424C), "button", false) },
        { "button_over", makeControlPicture (64, 40, juce::Colour (0xFF525866), "button over", false) },
        { "button_down", makeControlPicture (64, 40, juce::Colour (0xFF23262D), "button down", false) },
        { "button_on", makeControlPicture (64, 40, juce::Colour (0xFF4F7A5A), "button on", false) },
        { "tab", makeControlPicture (64, 36, juce::Colour (0xFF353A44), "tab", true) },
        { "tab_over", makeControlPicture (64, 36, juce::Colour (0xFF474D5A), "tab over", true) },
        { "tab_on", makeControlPicture (64, 36, juce::Colour (0xFF4F7A5A), "tab on", true) },
        { "dropdown", makeControlPicture (64, 32, juce::Colour (0xFF2B2F37), "dropdown", false) },
        { "dropdown_over", makeControlPicture (64, 32, juce::Colour (0xFF3B414C), "dropdown over", false) },
        { "checkbox", [] (float scale) { return makeCheckbox (scale, false); } },
        { "checkbox_on", [] (float scale) { return makeCheckbox (scale, true); } },
    };
}

juce::String manifestText (const juce::String& skinName)
{
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The var returned below takes a counted reference to this object, so it is freed with the
        // last var that holds it and needs no delete.
        auto* result = new juce::DynamicObject();
        for (const auto& [key, value] : properties)
            result->setProperty (key, value);
        return juce::var (result);
    };

    // Each picture name must be a stem from allPieces plus ".png"; the @2x copies are not listed.
    // States without a placeholder, such as "down" for a tab, are left out rather than written as
    // empty texts, which SkinManifest would warn about. The checkbox has no slice and so reads
    // back as 0.
    const auto manifest = object ({
        { "formatVersion", 1 },
        { "name", skinName },
        { "author", juce::String() },
        { "background", "background.png" },
        { "knobs", object ({ { "default", object ({ { "body", "knob.png" }, { "pointer", "pointer.png" } }) },
                             { "gain", object ({ { "body", "gain.png" }, { "pointer", "gain_pointer.png" } }) } }) },
        { "controls", object ({
              { "button", object ({ { "normal", "button.png" }, { "over", "button_over.png" }, { "down", "button_down.png" },
                                    { "on", "button_on.png" }, { "slice", 12 } }) },
              { "tab", object ({ { "normal", "tab.png" }, { "over", "tab_over.png" }, { "on", "tab_on.png" }, { "slice", 12 } }) },
              { "dropdown", object ({ { "normal", "dropdown.png" }, { "over", "dropdown_over.png" }, { "slice", 10 } }) },
              { "checkbox", object ({ { "normal", "checkbox.png" }, { "on", "checkbox_on.png" } }) } }) },
    });

    // The false asks for output over several lines, which is easier to edit by hand. The writer
    // also escapes quotes and backslashes, so skinName may contain them.
    return juce::JSON::toString (manifest, false);
}

// The naming rules and picture sizes told here repeat what SkinManifest::isPlainPngFileName and
// allPieces do in code, so a change there needs a change in this text.
const char* const readmeText =
    "MAKING A ORVO SKIN\n"
    "==================\n"
    "\n"
    "A skin changes only how ORVO looks: it puts your pictures behind the knobs,\n"
    "buttons, tabs and dropdowns and behind the whole window. It never changes\n"
    "colours, fonts or the layout.\n"
    "\n"
    "1. Open layout.png: a picture of ORVO with every control that can be skinned\n"
    "   outlined and named.\n"
    "2. Replace the placeholder PNGs in this folder with your own art. Keep the\n"
    "   file names, or change them in skin.json. Only plain .png files in this\n"
    "   folder are used.\n"
    "3. In ORVO choose Settings > Skin and pick this skin. Saving a file updates\n"
    "   the look within a second, with no restart.\n"
    "\n"
    "WHAT EACH FILE IS\n"
    "-----------------\n"
    "background.png    The whole ORVO window, 1240 x 1000. Panels, knobs and text\n"
    "                  draw on top.\n"
    "knob.png          The body of every ordinary knob, 96 x 96. The coloured value\n"
    "                  ring around it is drawn by ORVO and never skinned.\n"
    "pointer.png       Same size as the knob, transparent, with the indicator\n"
    "                  straight up. The whole picture is rotated as the knob turns.\n"
    "gain.png / gain_pointer.png   The same for the big Gain knob, 160 x 160.\n"
    "button*.png       Ordinary buttons: normal, _over (mouse on it), _down\n"
    "                  (pressed) and _on (switched on). Only normal is required.\n"
    "tab*.png          The tabs, for example Generative, MIDI, Performance, Runs.\n"
    "dropdown*.png     Every dropdown menu box. ORVO still draws its text and arrow.\n"
    "checkbox*.png     The small square toggles, for example Sync, Freeze, Diffuse.\n"
    "                  There are two files, normal and _on.\n"
    "\n"
    "The ORVO button, the header menu buttons and the metronome and record buttons\n"
    "are not skinnable. A file you leave out keeps ORVO's built-in look for that\n"
    "piece. Buttons, tabs and dropdowns are stretched to fit: their \"slice\" in\n"
    "skin.json is the width in pixels of the border that must not stretch (the\n"
    "rounded corners). A picture must be bigger than twice its slice.\n"
    "\n"
    "SHARP ON RETINA SCREENS\n"
    "-----------------------\n"
    "Any file may have a copy twice as big named with @2x (knob.png and\n"
    "knob@2x.png); ORVO uses it by itself on high-resolution displays. This folder\n"
    "starts with both sizes.\n"
    "\n"
    "LIMITS\n"
    "------\n"
    "PNG only, up to 4096 x 4096 pixels and 8 MB per file. Names may contain\n"
    "letters, digits, spaces, _ and - only.\n"
    "\n"
    "If something doesn't show up, ORVO lists the reason when you select the skin.\n";

bool writePicture (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opened on an existing file continues at its end, so an old file is
    // removed first to keep its bytes from staying in front of the new picture.
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        return false;

    // The stream buffers its output, so a full disk may show only when the last bytes are pushed
    // out. Reading the status before the flush could report success for a file that was cut short.
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

//==============================================================================
bool SkinTemplateExporter::exportTemplate (const juce::File& folder, const juce::String& skinName, juce::String& error)
{
    // Looks only at direct children, but counts subfolders and hidden files as well, so a folder
    // holding one hidden file is refused.
    if (folder.getFullPathName().isNotEmpty() && folder.exists()
        && ! folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty())
    {
        error = "The folder \"" + folder.getFileName() + "\" already exists and isn't empty";
        return false;
    }

    // Also succeeds when the folder already exists, which is how an existing empty folder gets
    // through.
    if (const auto created = folder.createDirectory(); created.failed())
    {
        error = "Couldn't create the folder: " + created.getErrorMessage();
        return false;
    }

    for (const auto& piece : allPieces())
    {
        if (! writePicture (piece.make (1.0f), folder.getChildFile (piece.name + ".png"))
            || ! writePicture (piece.make (2.0f), folder.getChildFile (piece.name + "@2x.png")))
        {
            error = "Couldn't write " + piece.name + ".png";
            return false;
        }
    }

    // Written after the pictures, so skin.json does not appear before the files it names. The two
    // false arguments choose UTF-8 without a byte order mark, and line ends become CR LF. If
    // skin.json fails, README.txt is not attempted.
    if (! folder.getChildFile ("skin.json").replaceWithText (manifestText (skinName), false, false, "\r\n")
        || ! folder.getChildFile ("README.txt").replaceWithText (readmeText, false, false, "\r\n"))
    {
        error = "Couldn't write skin.json or README.txt";
        return false;
    }

    return true;
}
