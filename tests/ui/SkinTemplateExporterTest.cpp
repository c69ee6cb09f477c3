/*
 * Exports the template skin into temporary folders and checks what arrives on disk. The result is
 * read back through SkinManifest::parse and Skin::load, so the exporter and both readers have to
 * agree on file names, sizes and fields. The placeholder pictures are probed at single pixels and
 * by counting white ones, not compared with stored images. The last test is about the target
 * folder, where a refusal must give its reason in the error text.
 */
#include "support/TestSupport.h"
#include "ui/Skin.h"
#include "ui/SkinManifest.h"
#include "ui/SkinTemplateExporter.h"

#include <gtest/gtest.h>

namespace skintemplateexportertest
{
// A file that is missing or can't be decoded gives a null image, whose width and height are 0, so
// the size checks report it by name.
juce::Image picture (const juce::File& folder, const juce::String& name)
{
    return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
}

// Only full alpha counts, so a half-covered pixel on a smoothed edge is not opaque.
bool opaque (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0xFF;
}

// The limits lie just below pure white and full alpha, so small rounding differences still count
// while blended edge pixels of a white shape don't.
int whitePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.97f && image.getPixelAt (x, y).getAlpha() > 0xF0)
                ++count;
    return count;
}
} // namespace skintemplateexportertest

using namespace skintemplateexportertest;

TEST (SkinTemplateExporter, WritesACompleteSkinThatLoadsWithoutWarnings)
{
    orvo::test::TemporaryFolder temporary;
    // Neither "Skins" nor the folder inside it is created here, so the export has to make both
    // levels. The name holds a quote and a backslash, which JSON must escape.
    const auto folder = temporary.getChildFile ("Skins").getChildFile ("Quote \"and\\ slash");
    const juce::String name ("Quote \"and\\ slash");
    juce::String error;

    ASSERT_TRUE (SkinTemplateExporter::exportTemplate (folder, name, error)) << error;

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // 34 files are the 32 pictures counted below plus skin.json and README.txt.
    EXPECT_EQ (files.size(), 34);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.png").size(), 32);
    EXPECT_TRUE (folder.getChildFile ("README.txt").loadFileAsString().startsWith ("MAKING A ORVO SKIN\r\n=================="));

    // A @2x file has twice the width and height of its plain one, as the background shows: 1240 x
    // 1000 becomes 2480 x 2000.
    const std::tuple<const char*, int, int> sizes[] = {
        { "background.png", 1240, 1000 }, { "background@2x.png", 2480, 2000 }, { "knob@2x.png", 192, 192 },
        { "gain.png", 160, 160 },         { "tab@2x.png", 128, 72 },           { "dropdown.png", 64, 32 },
        { "checkbox_on@2x.png", 48, 48 },
    };
    for (const auto& [file, width, height] : sizes)
    {
        const auto image = picture (folder, file);
        EXPECT_EQ (image.getWidth(), width) << file;
        EXPECT_EQ (image.getHeight(), height) << file;
    }

    // The manifest reads back as written, the name escaped as JSON needs.
    juce::String parseError;
    // Parsing the text by itself first keeps a mistake in the manifest apart from a problem with
    // the pictures, which only Skin::load reads.
    const auto manifest = SkinManifest::parse (folder.getChildFile ("skin.json").loadFileAsString(), parseError);
    ASSERT_TRUE (manifest.has_value()) << parseError;
    EXPECT_EQ (manifest->formatVersion, 1);
    EXPECT_EQ (manifest->name, name);
    EXPECT_EQ (manifest->author, "");
    EXPECT_EQ (manifest->knobs.at ("default").pointer, "pointer.png");
    EXPECT_EQ (manifest->knobs.at ("gain").body, "gain.png");
    EXPECT_EQ (manifest->controls.at ("button").slice, 12);
    EXPECT_EQ (manifest->controls.at ("tab").slice, 12);
    EXPECT_EQ (manifest->controls.at ("dropdown").slice, 10);
    EXPECT_EQ (manifest->controls.at ("checkbox").slice, 0);
    EXPECT_EQ (manifest->controls.at ("checkbox").on, "checkbox_on.png");

    const auto skin = Skin::load (folder, error);
    ASSERT_NE (skin, nullptr) << error;
    // Skin::load drops a bad or missing picture with a warning and still succeeds, so a skin that
    // isn't null proves little until this list is empty too.
    EXPECT_TRUE (skin->warnings.isEmpty()) << skin->warnings.joinIntoString ("\n");
    // A missing @2x companion gives no warning, so one is checked directly.
    EXPECT_TRUE (skin->controls.at ("button").down.image2x.isValid());
}

TEST (SkinTemplateExporter, PlaceholdersHaveTheirShapes)
{
    orvo::test::TemporaryFolder temporary;
    juce::String error;
    ASSERT_TRUE (SkinTemplateExporter::exportTemplate (temporary.getFolder(), "Shapes", error)) << error;

    // Tabs stand on a square lower edge; buttons and dropdowns are rounded all round.
    const auto tab = picture (temporary.getFolder(), "tab.png");
    // One pixel in from the corner is still outside the rounding at the top, but inside the square
    // corner at the bottom.
    EXPECT_FALSE (opaque (tab, 1, 1));
    EXPECT_TRUE (opaque (tab, 1, tab.getHeight() - 2));
    for (const auto* file : { "button.png", "dropdown.png" })
    {
        const auto face = picture (temporary.getFolder(), file);
        // The same lower left point that is solid on the tab must be clear here. The check of the
        // centre then rules out a picture that is blank altogether.
        EXPECT_FALSE (opaque (face, 1, face.getHeight() - 2)) << file;
        EXPECT_TRUE (opaque (face, face.getWidth() / 2, face.getHeight() / 2)) << file;
    }

    // The pointer is a bar straight up on a transparent square.
    const auto pointer = picture (temporary.getFolder(), "pointer.png");
    EXPECT_EQ (pointer.getPixelAt (48, 20).getARGB(), 0xFFFFD25Au);
    // The same column further down is clear, so the bar doesn't run the whole height of the
    // picture.
    EXPECT_EQ (pointer.getPixelAt (48, 70).getAlpha(), 0);

    // Only the switched-on check box has the white tick.
    EXPECT_GT (whitePixels (picture (temporary.getFolder(), "checkbox_on.png")), 10);
    EXPECT_EQ (whitePixels (picture (temporary.getFolder(), "checkbox.png")), 0);
}

TEST (SkinTemplateExporter, UsesOnlyAnEmptyOrNewFolder)
{
    orvo::test::TemporaryFolder temporary;
    juce::String error;

    ASSERT_TRUE (SkinTemplateExporter::exportTemplate (temporary.getFolder(), "Empty", error)) << error;

    const auto hidden = temporary.getChildFile ("Hidden");
    // A dot file is the only content, and it must count: a folder that merely looks empty is
    // refused.
    orvo::test::writeText (hidden.getChildFile (".keep"), "");
    EXPECT_FALSE (SkinTemplateExporter::exportTemplate (hidden, "Hidden", error));
    EXPECT_EQ (error, "The folder \"Hidden\" already exists and isn't empty");
    // The one file is still .keep, so the refused export wrote nothing beside it.
    EXPECT_EQ (hidden.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    const auto blocked = temporary.getChildFile ("file").getChildFile ("Skin");
    // "file" is an ordinary file, so no folder can be created beneath it. Only the start of the
    // error is compared, as the rest may vary.
    orvo::test::writeText (temporary.getChildFile ("file"), "a file, not a folder");
    EXPECT_FALSE (SkinTemplateExporter::exportTemplate (blocked, "Blocked", error));
    EXPECT_TRUE (error.startsWith ("Couldn't create the folder: ")) << error;
}
