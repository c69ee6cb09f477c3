/*
 * Loads skins from real folders on disk and checks what survives. A test fills the folder of a
 * SkinFolder with a skin.json and pictures, calls load and looks at the Skin, the error or the
 * warnings. Problems come in two grades: a bad folder or manifest gives a null skin and an error,
 * while a bad picture is dropped with a warning and the skin still loads. Size limits are tried at
 * the bound and one past it. The last test covers the folder signature, which changes with the
 * files that matter to a skin. mkfifo and utime tie these tests to POSIX systems.
 */
#include "support/TestSupport.h"
#include "ui/Skin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace skintest
{
using orvo::test::writeBytes;
using orvo::test::writeText;

// Encodes a picture of one colour in memory, so that tests can cut, patch or pad the bytes before
// they reach the disk.
juce::MemoryBlock pngBytes (int width, int height, juce::Colour colour = juce::Colours::orange)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    // clear replaces the pixels instead of blending over them, so a translucent colour keeps its
    // alpha.
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

void writePng (const juce::File& file, int width = 8, int height = 8, juce::Colour colour = juce::Colours::orange)
{
    const auto bytes = pngBytes (width, height, colour);
    writeBytes (file, bytes.getData(), bytes.getSize());
}

// A skin folder for one test. Its name matters: "Brass" appears in an error message and is the
// name of a skin whose manifest gives none.
struct SkinFolder
{
    orvo::test::TemporaryFolder temporary;
    // Built from temporary, which therefore has to stay declared before it.
    juce::File folder = temporary.getChildFile ("Brass");

    void manifest (const juce::String& text) { writeText (folder.getChildFile ("skin.json"), text); }

    std::shared_ptr<Skin> load (juce::String& error) const { return Skin::load (folder, error); }

    /** Loads a skin that lists one background file and returns its warnings. */
    juce::StringArray backgroundWarnings (const juce::String& fileName, std::shared_ptr<Skin>* loaded = nullptr)
    {
        // The manifest is written anew on each call, so a test can change the picture and simply
        // call again. The name goes in unescaped and must not need JSON escapes.
        manifest ("{\"background\": \"" + fileName + "\"}");
        juce::String error;
        const auto skin = load (error);
        EXPECT_NE (skin, nullptr) << error;
        if (loaded != nullptr)
            *loaded = skin;
        return skin != nullptr ? skin->warnings : juce::StringArray ("(not loaded)");
    }
};
} // namespace skintest

using namespace skintest;

TEST (Skin, FolderAndManifestProblemsRefuseTheSkin)
{
    SkinFolder s;
    juce::String error;

    EXPECT_EQ (s.load (error), nullptr);
    EXPECT_EQ (error, "The skin folder doesn't exist");

    // Creates the "Brass" folder on the way, which moves the error on from the missing folder to
    // the manifest. A directory of that name doesn't count as a skin.json.
    s.folder.getChildFile ("skin.json").createDirectory();
    EXPECT_EQ (s.load (error), nullptr);
    EXPECT_EQ (error, "There's no skin.json in the \"Brass\" folder");
    // The directory has to go before a file can be written under the same name.
    s.folder.getChildFile ("skin.json").deleteRecursively();

    s.manifest ("[]");
    EXPECT_EQ (s.load (error), nullptr);
    EXPECT_EQ (error, "skin.json must contain a single JSON object");

    // The manifest limit, at and one past it: spaces after the object keep it valid JSON.
    const juce::String object ("{\"name\": \"Brass\"}");
    // The object is 17 characters long, so maxManifestBytes - 17 spaces bring the file to exactly
    // the limit; every character is one byte in UTF-8.
    s.manifest (object + juce::String::repeatedString (" ", (int) Skin::maxManifestBytes - object.length()));
    // The refusals above left a message behind, and the check for an empty error below needs a
    // fresh start.
    error = {};
    const auto atLimit = s.load (error);
    ASSERT_NE (atLimit, nullptr) << error;
    EXPECT_EQ (atLimit->name, "Brass");
    EXPECT_TRUE (error.isEmpty());

    // One space more is still valid JSON, so only the size can be the reason for the refusal.
    s.manifest (object + juce::String::repeatedString (" ", (int) Skin::maxManifestBytes - object.length() + 1));
    EXPECT_EQ (s.load (error), nullptr);
    EXPECT_EQ (error, "skin.json is too large");
}

TEST (Skin, AManifestThatIsAFifoIsRefusedWithoutBlocking)
{
    SkinFolder s;
    s.folder.createDirectory();
    // Nothing ever writes to this FIFO, so an ordinary blocking open would hang the test instead
    // of failing it. Mode 0600 lets the owner read it, so permissions aren't what refuses it.
    ASSERT_EQ (::mkfifo (s.folder.getChildFile ("skin.json").getFullPathName().toRawUTF8(), 0600), 0);

    juce::String error;
    EXPECT_EQ (s.load (error), nullptr);
    EXPECT_EQ (error, "Couldn't read skin.json");
}

TEST (Skin, LoadsPicturesWithTheirCompanionsAndFallsBackToTheFolderName)
{
    SkinFolder s;
    // Only the plain names are listed; the @2x companions are found from them. "broken" and "tab"
    // name nothing but missing pictures, while "button" has one good and one missing. There is no
    // "name", so the folder's is used.
    s.manifest (R"({"background": "bg.png",
                    "knobs": {"default": {"body": "knob.png", "pointer": "pointer.png"},
                              "gain": {"body": "gain.png"},
                              "broken": {"body": "missing.png"}},
                    "controls": {"button": {"normal": "button.png", "on": "gone.png", "slice": 12},
                                 "tab": {"normal": "lost.png"}}})");
    writePng (s.folder.getChildFile ("bg.png"), 40, 30, juce::Colour (0x80FF8020));
    writePng (s.folder.getChildFile ("knob.png"));
    writePng (s.folder.getChildFile ("knob@2x.png"), 16, 16);
    writePng (s.folder.getChildFile ("pointer.png"));
    writePng (s.folder.getChildFile ("gain@2x.png"), 16, 16); // only the companion: kept, no warning
    writePng (s.folder.getChildFile ("button.png"));

    juce::String error;
    const auto skin = s.load (error);
    ASSERT_NE (skin, nullptr) << error;

    EXPECT_EQ (skin->name, "Brass");
    EXPECT_EQ (skin->background.image1x.getWidth(), 40);
    const auto pixel = skin->background.image1x.getPixelAt (3, 3); // decoded into JUCE's premultiplied pixels
    EXPECT_EQ (pixel.getAlpha(), 0x80);
    // Premultiplying rounds the colours, so they only come back nearly equal: 0x20 at alpha 0x80
    // is stored as about 16 and read back as about 32. Alpha isn't scaled and must match exactly.
    EXPECT_NEAR (pixel.getRed(), 0xFF, 6);
    EXPECT_NEAR (pixel.getGreen(), 0x80, 6);
    EXPECT_NEAR (pixel.getBlue(), 0x20, 6);
    EXPECT_FALSE (skin->background.image2x.isValid());
    EXPECT_EQ (skin->knobs.at ("default").body.image2x.getWidth(), 16);
    EXPECT_FALSE (skin->knobs.at ("gain").body.image1x.isValid());
    EXPECT_EQ (skin->knobs.at ("gain").body.image2x.getWidth(), 16);
    EXPECT_EQ (skin->controls.at ("button").slice, 12);
    // "tab" lost its only picture and is gone, while "button" stays because its normal picture
    // loaded.
    EXPECT_EQ (skin->controls.count ("tab"), 0u);
    EXPECT_EQ (skin->warnings, juce::StringArray ({ "missing.png was listed in skin.json but isn't in the skin folder - ignored",
                                                    "gone.png was listed in skin.json but isn't in the skin folder - ignored",
                                                    "lost.png was listed in skin.json but isn't in the skin folder - ignored" }));

    // A knob whose pictures all failed is absent, so it falls back to "default".
    EXPECT_EQ (skin->getKnobLayers ("broken", "default"), &skin->knobs.at ("default"));
    // Addresses are compared, so the result must be the entry stored in the skin, not a copy.
    EXPECT_EQ (skin->getKnobLayers ("gain", "default"), &skin->knobs.at ("gain"));
    // With neither the knob nor the fallback present the result is null, which callers have to
    // expect.
    EXPECT_EQ (skin->getKnobLayers ("broken", "none"), nullptr);
}

TEST (Skin, BadPicturesAreDroppedWithAWarningEach)
{
    SkinFolder s;
    const auto picture = s.folder.getChildFile ("bg.png");

    // A JPEG named .png.
    {
        juce::Image image (juce::Image::RGB, 8, 8, true);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        writeBytes (picture, out.getData(), out.getDataSize());
    }
    // The content decides, not the extension.
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png isn't a valid PNG - ignored"));

    // Fewer than the four signature bytes.
    writeBytes (picture, "\x89P", 2);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png isn't a valid PNG - ignored"));

    // A PNG cut off after its header.
    const auto whole = pngBytes (64, 64);
    // The signature takes 8 bytes and the header chunk 25, so 40 bytes end 7 into the next chunk.
    // The header is whole and passes, and the failure comes from decoding, with a message of its
    // own.
    writeBytes (picture, whole.getData(), 40);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png couldn't be decoded as a PNG - ignored"));

    // A small file whose header claims a huge picture is refused from the header alone.
    auto claim = pngBytes (8, 8);
    // Width and height start at byte 16, after the 8 signature bytes and the chunk's length and
    // type of 4 each. Both are big-endian, 4 bytes long.
    auto* ihdr = static_cast<uint8_t*> (claim.getData()) + 16;
    for (int i = 0; i < 8; ++i)
        ihdr[i] = i % 4 == 1 ? 0x7f : 0; // 0x007f0000 = 8323072 pixels wide and high
    writeBytes (picture, claim.getData(), claim.getSize());
    // The patch leaves the header's checksum stale, yet the message is about size: the dimensions
    // are judged before the decoder sees the file.
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png is larger than 4096 x 4096 pixels - ignored"));

    // A FIFO named like a picture is not opened: opening it would wait for a writer.
    picture.deleteFile();
    ASSERT_EQ (::mkfifo (picture.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("Couldn't read bg.png - ignored"));
    // The FIFO must be gone before the path is used again, as opening it for writing could wait
    // for a reader.
    picture.deleteFile();

    // The 1x and the 2x file report separately.
    writeBytes (picture, "nope", 4);
    writeBytes (s.folder.getChildFile ("bg@2x.png"), "nope", 4);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"),
               juce::StringArray ({ "bg.png isn't a valid PNG - ignored", "bg@2x.png isn't a valid PNG - ignored" }));
}

TEST (Skin, PictureSizeLimitsHoldAtAndOnePastEachBound)
{
    SkinFolder s;
    const auto picture = s.folder.getChildFile ("bg.png");

    // A single colour compresses well, so even this picture stays under the byte limit and only
    // the pixel bound is tested.
    writePng (picture, 4096, 4096);
    std::shared_ptr<Skin> skin;
    EXPECT_TRUE (s.backgroundWarnings ("bg.png", &skin).isEmpty());
    EXPECT_EQ (skin->background.image1x.getWidth(), 4096);

    // One side past the bound is enough, however few pixels there are: the limit is on each side,
    // not on the area.
    writePng (picture, 4097, 1);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png is larger than 4096 x 4096 pixels - ignored"));

    // Bytes after the end of a PNG are never read by the decoder, so padding sets the file size.
    const auto padded = [&] (int64_t size)
    {
        auto bytes = pngBytes (4, 4);
        // The true fills the added bytes with zeros.
        bytes.setSize ((size_t) size, true);
        writeBytes (picture, bytes.getData(), bytes.getSize());
    };
    padded (Skin::maxPictureBytes);
    EXPECT_TRUE (s.backgroundWarnings ("bg.png", &skin).isEmpty());
    // The width of 4 shows that the padded file was really decoded, and that skin no longer holds
    // the 4096 picture from before.
    EXPECT_EQ (skin->background.image1x.getWidth(), 4);

    padded (Skin::maxPictureBytes + 1);
    EXPECT_EQ (s.backgroundWarnings ("bg.png"), juce::StringArray ("bg.png is larger than 8 MB - ignored"));
}

TEST (Skin, FolderSignatureFollowsPicturesAndManifestOnly)
{
    orvo::test::TemporaryFolder temporary;
    const auto folder = temporary.getChildFile ("Sig");
    // 0 stands for a missing folder and 1 for one with nothing in it that counts, so creating the
    // folder already changes the signature.
    EXPECT_EQ (Skin::computeFolderSignature (folder), 0u);

    folder.createDirectory();
    EXPECT_EQ (Skin::computeFolderSignature (folder), 1u);

    writePng (folder.getChildFile ("knob.png"));
    writeText (folder.getChildFile ("skin.json"), "{}");
    const auto signature = Skin::computeFolderSignature (folder);

    // Neither another kind of file nor a subfolder may change the signature.
    writeText (folder.getChildFile ("notes.txt"), "ideas");
    folder.getChildFile ("art").createDirectory();
    EXPECT_EQ (Skin::computeFolderSignature (folder), signature);

    // Touched: same name and size, a later modification time.
    const auto knob = folder.getChildFile ("knob.png");
    // Access time, then modification time, in seconds. Setting them outright avoids relying on the
    // clock, which might not have moved on between two quick writes.
    struct utimbuf later { 2000000000, 2000000000 };
    ASSERT_EQ (::utime (knob.getFullPathName().toRawUTF8(), &later), 0);
    const auto touched = Skin::computeFolderSignature (folder);
    EXPECT_NE (touched, signature);

    // Renamed with the same size and time.
    ASSERT_TRUE (knob.moveFileTo (folder.getChildFile ("knob2.png")));
    // A rename keeps the modification time, so the comparison is with touched, and only the name
    // can make the difference.
    EXPECT_NE (Skin::computeFolderSignature (folder), touched);
}
