/*
 * Turns a skin folder into a Skin and sums up the folder's state as a number. In load, folder and
 * manifest problems return null with an error; once the manifest has parsed, a skin is returned
 * and picture problems only add warnings. Pictures go through loadArt, which asks loadPng for the
 * listed file and its 2x companion. loadPng checks file kind, byte size, signature and header
 * dimensions before decodePng allocates pixels.
 */
#include "ui/Skin.h"

#include "base/FileModificationTime.h"
#include "ui/SkinManifest.h"

#include <png.h>

#include <cstring>
#include <sys/stat.h>

namespace
{
enum class Entry { missing, regularFile, other };

/** What the path names, following links; never opens it. */
Entry examine (const juce::File& file, int64_t& size)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    // Stays 0 for anything but a regular file, so the callers' size limits let a FIFO or device
    // pass and their later test of the entry kind must stop it.
    size = 0;

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return Entry::missing;

    if (! S_ISREG (info.st_mode))
        return Entry::other;

    size = (int64_t) info.st_size;
    return Entry::regularFile;
}

/** Reads at most `limit` bytes of a regular file; fewer when it is shorter. */
bool readAtMost (const juce::File& file, int64_t limit, juce::MemoryBlock& bytes)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // The limit bounds the memory used even when the file has grown since its size was examined.
    in.readIntoMemoryBlock (bytes, (ssize_t) limit);
    return true;
}

// PNG stores its numbers high byte first: 00 00 10 00 gives 4096. loadPng uses this for the width
// at bytes 16 to 19 and the height at 20 to 23, hence its 24-byte minimum. The casts come before
// the shifts so that a high first byte isn't shifted into the sign bit of an int.
uint32_t bigEndian32 (const uint8_t* p)
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

/** Decodes PNG bytes with libpng's simplified reader, which keeps its error handling to itself.
    JUCE's own PNG reader cannot be used for files from outside: built against the system libpng,
    its error handler returns where libpng expects a jump, so any damaged picture crashes it. */
juce::Image decodePng (const juce::MemoryBlock& bytes, int maxSide)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, bytes.getData(), bytes.getSize()) == 0)
        return {};

    if (png.width == 0 || png.height == 0 || png.width > (png_uint_32) maxSide || png.height > (png_uint_32) maxSide)
    {
        // A successful begin leaves libpng holding memory that the finishing read would release;
        // leaving before that read means freeing it here.
        png_image_free (&png);
        return {};
    }

    // BGRA with straight alpha is JUCE's ARGB pixel layout on a little-endian machine, short of
    // the premultiplication done below.
   #if ! JUCE_LITTLE_ENDIAN
    #error "The skin picture decoder assumes JUCE's little-endian pixel layout"
   #endif
    // Set after the begin call, which fills in the file's own format. The finishing read then
    // converts palette, grey or 16-bit pictures to these four 8-bit channels.
    png.format = PNG_FORMAT_BGRA;
    // Left uncleared because the decoder writes every pixel; the software type keeps the pixels in
    // plain memory.
    juce::Image image (juce::Image::ARGB, (int) png.width, (int) png.height, false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        if (png_image_finish_read (&png, nullptr, pixels.data, (png_int_32) pixels.lineStride, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }

        // JUCE blends ARGB images as premultiplied, so each colour is scaled by its alpha:
        // half-transparent white becomes roughly mid grey at the same alpha. Without this, soft
        // edges would draw too bright.
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
    }

    return image;
}

/** The 2x companion's name: the listed name up to its last "." and "@2x.png". */
juce::String companionName (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    return (dot >= 0 ? fileName.substring (0, dot) : fileName) + "@2x.png";
}
} // namespace

//==============================================================================
std::shared_ptr<Skin> Skin::load (const juce::File& folder, juce::String& error)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        error = "The skin folder doesn't exist";
        return nullptr;
    }

    const auto manifestFile = folder.getChildFile ("skin.json");
    int64_t manifestSize = 0;
    const auto entry = examine (manifestFile, manifestSize);

    // A directory named skin.json is reported as a missing manifest, not as an unreadable one.
    if (entry == Entry::missing || manifestFile.isDirectory())
    {
        error = "There's no skin.json in the \"" + folder.getFileName() + "\" folder";
        return nullptr;
    }

    if (manifestSize > maxManifestBytes)
    {
        error = "skin.json is too large";
        return nullptr;
    }

    juce::MemoryBlock bytes;

    // Only a regular file is read: a FIFO or a device of that name would block or never end.
    if (entry != Entry::regularFile || ! readAtMost (manifestFile, maxManifestBytes + 1, bytes))
    {
        error = "Couldn't read skin.json";
        return nullptr;
    }

    // The read above asks for one byte over the limit, so a file that grew after the first size
    // check shows up here as 262145 bytes and is refused instead of being parsed cut short.
    if ((int64_t) bytes.getSize() > maxManifestBytes)
    {
        error = "skin.json is too large";
        return nullptr;
    }

    const auto manifest = SkinManifest::parse (bytes.toString(), error);

    if (! manifest.has_value())
        return nullptr;

    auto skin = std::make_shared<Skin>();
    skin->name = manifest->name.isNotEmpty() ? manifest->name : folder.getFileName();
    skin->author = manifest->author;
    // Must come before the pictures are loaded: loadArt appends to this list, and a later
    // assignment would drop its warnings.
    skin->warnings = manifest->warnings;

    if (manifest->background.isNotEmpty())
        skin->background = loadArt (folder, manifest->background, skin->warnings);

    for (const auto& [knobName, files] : manifest->knobs)
    {
        KnobLayers layers;

        if (files.body.isNotEmpty())
            layers.body = loadArt (folder, files.body, skin->warnings);
        if (files.pointer.isNotEmpty())
            layers.pointer = loadArt (folder, files.pointer, skin->warnings);

        // A knob without a usable picture is not stored, so getKnobLayers goes on to its fallback
        // name instead of finding empty layers.
        if (layers.body.isPresent() || layers.pointer.isPresent())
            skin->knobs[knobName] = std::move (layers);
    }

    for (const auto& [kind, files] : manifest->controls)
    {
        ControlLayers layers;
        layers.slice = files.slice;

        // The pairs hold references, so assigning to art in the loop fills layers directly.
        const std::pair<const juce::String&, Art&> states[] { { files.normal, layers.normal }, { files.over, layers.over },
                                                              { files.down, layers.down }, { files.on, layers.on } };
        bool any = false;

        for (const auto& [fileName, art] : states)
        {
            if (fileName.isNotEmpty())
                art = loadArt (folder, fileName, skin->warnings);
            any = any || art.isPresent();
        }

        // Likewise, a kind whose pictures all failed stays out of the map, and findControl returns
        // null for it.
        if (any)
            skin->controls[kind] = std::move (layers);
    }

    return skin;
}

Skin::Art Skin::loadArt (const juce::File& folder, const juce::String& fileName, juce::StringArray& warnings)
{
    Art art;
    art.image1x = loadPng (folder.getChildFile (fileName), warnings);
    art.image2x = loadPng (folder.getChildFile (companionName (fileName)), warnings);

    // loadPng is silent about a missing file, so absence is reported here. A listed file that
    // exists but failed already has its own warning, and a 2x picture alone is enough to avoid
    // this one.
    if (! art.isPresent() && ! folder.getChildFile (fileName).existsAsFile())
        warnings.add (fileName + " was listed in skin.json but isn't in the skin folder - ignored");

    return art;
}

juce::Image Skin::loadPng (const juce::File& file, juce::StringArray& warnings)
{
    int64_t size = 0;
    const auto entry = examine (file, size);

    if (entry == Entry::missing || file.isDirectory())
        return {};

    const auto name = file.getFileName();

    if (size > maxPictureBytes)
    {
        warnings.add (name + " is larger than " + juce::String (maxPictureBytes / (1024 * 1024)) + " MB - ignored");
        return {};
    }

    juce::MemoryBlock bytes;

    if (entry != Entry::regularFile || ! readAtMost (file, maxPictureBytes, bytes))
    {
        warnings.add ("Couldn't read " + name + " - ignored");
        return {};
    }

    const auto* data = static_cast<const uint8_t*> (bytes.getData());

    // The length test comes first so that an empty or tiny file is refused before bytes 1 to 3 are
    // read.
    if (bytes.getSize() < 4 || data[1] != 'P' || data[2] != 'N' || data[3] != 'G')
    {
        warnings.add (name + " isn't a valid PNG - ignored");
        return {};
    }

    // A side of exactly 4096 is accepted; 4097 is refused.
    const auto tooLarge = [&]
    {
        warnings.add (name + " is larger than " + juce::String (maxPictureSide) + " x " + juce::String (maxPictureSide)
                      + " pixels - ignored");
        return juce::Image();
    };

    // The header chunk (IHDR) follows the 8-byte signature: the size is known before a single
    // pixel is decoded, so a small file claiming a huge picture never gets its memory.
    if (bytes.getSize() >= 24 && std::memcmp (data + 12, "IHDR", 4) == 0
        && (bigEndian32 (data + 16) > (uint32_t) maxPictureSide || bigEndian32 (data + 20) > (uint32_t) maxPictureSide))
        return tooLarge();

    const auto image = decodePng (bytes, maxPictureSide);

    if (! image.isValid())
    {
        warnings.add (name + " couldn't be decoded as a PNG - ignored");
        return {};
    }

    if (image.getWidth() > maxPictureSide || image.getHeight() > maxPictureSide)
        return tooLarge();

    return image;
}

uint64_t Skin::computeFolderSignature (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return 0;

    // Starting at 1 tells an existing folder without matching files from a missing one, which
    // gives 0.
    uint64_t signature = 1;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        const auto name = file.getFileName();

        if (! (name.endsWithIgnoreCase (".png") || name.endsWithIgnoreCase (".json")))
            continue;

        uint64_t h = 0;
        // The multiplication makes letter order count: "ab" gives 97 * 101 + 98 = 9895, "ba" gives
        // 9995. Overflow simply wraps, as the type is unsigned.
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
            h = h * 101 + (uint64_t) *p;

        int64_t size = 0;
        examine (file, size);
        // Files are summed, so the order in which the directory lists them doesn't affect the
        // result.
        signature += h * 31 + (uint64_t) size * 17 + (uint64_t) fileModificationTimeMs (file);
    }

    return signature;
}
