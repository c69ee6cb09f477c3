/*
 * Reads, writes and lists instrument files in which a short header and a JSON manifest are
 * followed by the zones' audio blocks. Loading walks the header in file order and then works out
 * where each audio block lies by adding up the lengths in the manifest, without reading the audio.
 * Writing gathers every payload in memory first, builds the manifest from their sizes, and puts
 * magic, name, manifest and payloads into a temporary file that finally replaces the target. The
 * reading and writing halves share the magic, the length format and the zone order, so a change to
 * one needs the same change in the other.
 */
#include "sampler/InstrumentContainer.h"
#include "sampler/InstrumentJson.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace InstrumentContainer
{
const juce::String fileExtension { ".oin" };

std::unique_ptr<juce::FileInputStream> openAndCheckHeader (const juce::File& file)
{
    auto in = std::make_unique<juce::FileInputStream> (file);

    if (in->failedToOpen())
        return {};

    // magicHeader has no terminating zero, so its size is exactly eight and the bytes are compared
    // with memcmp rather than as a string. A file shorter than eight bytes fails on the read
    // count.
    char magic[sizeof (magicHeader)] {};

    if (in->read (magic, (int) sizeof (magic)) != (int) sizeof (magic)
        || std::memcmp (magic, magicHeader, sizeof (magic)) != 0)
        return {};

    // The stream now stands at byte 8, where callers go on with the name's length; they must not
    // rewind it.
    return in;
}

namespace
{
/** Reads a 32-bit length and the bytes it announces. The length is checked against what is left
    of the file before anything is allocated, so a damaged header cannot ask for gigabytes. */
bool readLengthPrefixedBlock (juce::FileInputStream& in, juce::MemoryBlock& block)
{
    uint8_t lengthBytes[4] {};

    if (in.read (lengthBytes, 4) != 4)
        return false;

    // The unsigned 32-bit value is widened to 64 bits, so a length with its top bit set stays
    // positive and the checks below see its true size.
    const auto length = (int64_t) juce::ByteOrder::littleEndianInt (lengthBytes);

    // The second limit exists because the read call below takes its count as an int.
    if (length > in.getTotalLength() - in.getPosition() || length > (int64_t) std::numeric_limits<int>::max())
        return false;

    block.setSize ((size_t) length);
    // A length of zero is a valid empty block, so an empty name is no failure here; the callers
    // decide what it means.
    return length == 0 || in.read (block.getData(), (int) length) == (int) length;
}

juce::String utf8Text (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// Writes the lowest byte first on any machine, as readLengthPrefixedBlock expects: 300 (0x012c)
// becomes 2c 01 00 00.
void appendLength (juce::MemoryOutputStream& out, uint32_t length)
{
    uint8_t bytes[4];
    bytes[0] = (uint8_t) (length & 0xff);
    bytes[1] = (uint8_t) ((length >> 8) & 0xff);
    bytes[2] = (uint8_t) ((length >> 16) & 0xff);
    bytes[3] = (uint8_t) ((length >> 24) & 0xff);
    out.write (bytes, 4);
}

// Needs one payload per zone at the same index. Optional values are left out when they hold their
// unset value, and the loader then keeps the default of Instrument for the instrument's own
// fields.
juce::var manifestFor (const Instrument& instrument, const std::vector<juce::MemoryBlock>& payloads)
{
    auto* root = new juce::DynamicObject();
    // The var takes shared ownership at once; the raw pointer stays usable for as long as the
    // manifest lives.
    juce::var manifest (root);

    root->setProperty ("name", instrument.name);

    if (instrument.about.isNotEmpty())
        root->setProperty ("about", instrument.about);

    if (instrument.version > 0)
        root->setProperty ("version", instrument.version);

    if (instrument.rangeLow >= 0 && instrument.rangeHigh >= instrument.rangeLow)
    {
        root->setProperty ("rangeLow", instrument.rangeLow);
        root->setProperty ("rangeHigh", instrument.rangeHigh);
    }

    juce::Array<juce::var> zones;

    for (size_t i = 0; i < instrument.zones.size(); ++i)
    {
        const auto& zone = instrument.zones[i];
        auto* object = new juce::DynamicObject();
        juce::var zoneVar (object);

        // Only the length is stored, not an offset. The loader finds a block by summing the
        // lengths before it, so the payloads must be written in this same order.
        object->setProperty ("sampleLength", (juce::int64) payloads[i].getSize());
        object->setProperty ("rootNote", zone.rootNote);
        object->setProperty ("loNote", zone.loNote);
        object->setProperty ("hiNote", zone.hiNote);
        object->setProperty ("loVelocity", zone.loVelocity);
        object->setProperty ("hiVelocity", zone.hiVelocity);

        if (zone.roundRobin > 0)
            object->setProperty ("roundRobin", zone.roundRobin);

        if (zone.name.isNotEmpty())
            object->setProperty ("name", zone.name);

        object->setProperty ("gainDb", zone.gainDb);
        object->setProperty ("pan", zone.pan);

        auto* loop = new juce::DynamicObject();
        loop->setProperty ("enabled", zone.loopEnabled);
        loop->setProperty ("start", (juce::int64) zone.loopStart);
        loop->setProperty ("end", (juce::int64) zone.loopEnd);
        object->setProperty ("loop", juce::var (loop));

        zones.add (zoneVar);
    }

    root->setProperty ("zones", zones);
    return manifest;
}

// Moves a frame position to a new sample rate: frame 101 at ratio 0.5 gives 50.5, which rounds to
// 51. An infinite product becomes the largest or smallest 64-bit value, and NaN, which fails both
// comparisons, becomes 0.
int64_t scaledFrame (int64_t frame, double ratio)
{
    const double scaled = std::round ((double) frame * ratio);   // halves away from zero

    if (! std::isfinite (scaled))
        return scaled > 0 ? std::numeric_limits<int64_t>::max() : (scaled < 0 ? std::numeric_limits<int64_t>::min() : 0);

    // Converting a double outside the 64-bit range to an integer is undefined, so the value is
    // held just inside the limits of about 9.22e18 first.
    return (int64_t) juce::jlimit (-9.2e18, 9.2e18, scaled);
}
} // namespace

std::unique_ptr<Instrument> loadInstrumentContainer (const juce::File& file, juce::String& error)
{
    error.clear();

    // Ends every message with the file's path and returns the empty result, so each check below
    // can leave in one statement.
    auto fail = [&] (const char* message) -> std::unique_ptr<Instrument>
    {
        error = juce::String (message) + file.getFullPathName();
        return {};
    };

    auto in = openAndCheckHeader (file);

    if (in == nullptr)
        return fail ("Not a valid ORVO instrument file: ");

    juce::MemoryBlock nameBlock, manifestBlock;

    if (! readLengthPrefixedBlock (*in, nameBlock))
        return fail ("Instrument file is truncated (name block): ");

    if (! readLengthPrefixedBlock (*in, manifestBlock))
        return fail ("Instrument file is truncated (manifest block): ");

    const auto manifestText = utf8Text (manifestBlock);
    juce::var manifest;

    // The nesting check comes first, so text it turns down never reaches the parser.
    if (! InstrumentJson::nestingWithin (manifestText)
        || juce::JSON::parse (manifestText, manifest).failed()
        || ! manifest.isObject())
        return fail ("Instrument file's manifest is corrupt: ");

    const auto* root = manifest.getDynamicObject();

    // A var can count as an object without holding a DynamicObject, so the pointer is tested
    // before use.
    if (root == nullptr)
        return fail ("Instrument file's manifest is corrupt: ");

    const auto zonesVar = root->getProperty ("zones");

    if (! zonesVar.isArray())
        return fail ("Instrument manifest is missing its \"zones\" array: ");

    auto instrument = std::make_unique<Instrument>();
    const auto blockName = utf8Text (nameBlock);
    // The name block wins over the manifest's name, which serves only when the block is empty.
    instrument->name = blockName.isNotEmpty() ? blockName : root->getProperty ("name").toString();

    if (root->hasProperty ("about"))
        instrument->about = root->getProperty ("about").toString();

    if (root->hasProperty ("version"))
        instrument->version = juce::jmax (0, InstrumentJson::toInt (root->getProperty ("version")));

    if (root->hasProperty ("rangeLow") && root->hasProperty ("rangeHigh"))
    {
        const int low = InstrumentJson::toInt (root->getProperty ("rangeLow"));
        const int high = InstrumentJson::toInt (root->getProperty ("rangeHigh"));

        // The range is taken whole or not at all: 21 to 108 is kept, while 60 to 200 is dropped
        // rather than clipped, leaving both ends at -1.
        if (0 <= low && high <= 127 && high >= low)
        {
            instrument->rangeLow = low;
            instrument->rangeHigh = high;
        }
    }

    const auto totalLength = in->getTotalLength();
    // Both header blocks have been read, so this is where the first audio block starts. With a
    // 5-byte name and a 300-byte manifest it is 8 + 4 + 5 + 4 + 300 = 321; if the first zone is
    // 1000 bytes long, the second starts at 1321.
    auto position = in->getPosition();

    for (const auto& element : *zonesVar.getArray())
    {
        const auto* object = element.getDynamicObject();

        // An element that is no object gives no length, so it is skipped without moving the
        // position.
        if (object == nullptr)
            continue;

        Zone zone;
        const auto sampleLength = object->hasProperty ("sampleLength") ? InstrumentJson::toInt64 (object->getProperty ("sampleLength")) : 0;

        // A missing or non-positive length fails the whole file, since the place of every later
        // block depends on it.
        if (sampleLength < 1)
            return fail ("A zone is missing a valid \"sampleLength\": ");

        zone.containerFile = file;
        zone.containerOffset = position;
        zone.containerLength = sampleLength;

        // Compared by subtraction: position + sampleLength could overflow for a hostile length.
        if (sampleLength > totalLength - position)
            return fail ("Instrument file is truncated (zone audio): ");

        position += sampleLength;
        InstrumentJson::readZoneSettings (*object, zone);
        instrument->zones.push_back (std::move (zone));
    }

    if (instrument->zones.empty())
        return fail ("Instrument file contained no valid zones: ");

    return instrument;
}

// Unlike loading, this does not fall back to the manifest's name. An empty result therefore means
// either an unreadable container or an empty name block.
juce::String readInstrumentDisplayName (const juce::File& file)
{
    auto in = openAndCheckHeader (file);

    if (in == nullptr)
        return {};

    juce::MemoryBlock nameBlock;

    if (! readLengthPrefixedBlock (*in, nameBlock))
        return {};

    return utf8Text (nameBlock);
}

bool writeInstrumentContainer (const Instrument& instrumentToWrite, const juce::File& target,
                               juce::String& error, const Converter& convert)
{
    error.clear();
    // Works on a copy because loop points may be rescaled below; the caller's instrument stays
    // unchanged.
    auto instrument = instrumentToWrite;

    if (instrument.zones.empty())
    {
        error = "Instrument has no zones to write.";
        return false;
    }

    // Every payload is ready before the target is touched.
    std::vector<juce::MemoryBlock> payloads (instrument.zones.size());

    for (size_t i = 0; i < instrument.zones.size(); ++i)
    {
        auto& zone = instrument.zones[i];

        if (convert)
        {
            double ratio = 1.0;

            if (! convert (zone, payloads[i], ratio, error))
                return false;

            // Loop points count frames of the source audio, so they must follow a rate change: at
            // ratio 0.5 a loop from 1000 to 5000 becomes 500 to 2500. This has to happen before
            // the manifest is built.
            if (ratio != 1.0)
            {
                zone.loopStart = scaledFrame (zone.loopStart, ratio);
                zone.loopEnd = scaledFrame (zone.loopEnd, ratio);
            }
        }
        else if (zone.sampleFile.getFullPathName().isEmpty() || ! zone.sampleFile.loadFileAsData (payloads[i]))
        {
            error = "Couldn't read sample: " + zone.sampleFile.getFullPathName();
            return false;
        }
    }

    const auto manifestText = juce::JSON::toString (manifestFor (instrument, payloads), true);
    const juce::MemoryBlock nameBytes (instrument.name.toRawUTF8(), instrument.name.getNumBytesAsUTF8());
    const juce::MemoryBlock manifestBytes (manifestText.toRawUTF8(), manifestText.getNumBytesAsUTF8());

    constexpr auto maxLength = (size_t) std::numeric_limits<uint32_t>::max();

    if (nameBytes.getSize() > maxLength || manifestBytes.getSize() > maxLength)
    {
        error = "The instrument's name or settings are too large to write: " + target.getFullPathName();
        return false;
    }

    // The folder must already exist; it is not created here.
    if (! target.getParentDirectory().isDirectory())
    {
        error = "Couldn't create: " + target.getFullPathName();
        return false;
    }

    // On an early return the destructor removes the temporary file, so failed writes need no
    // clean-up of their own.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner block closes this stream before the move below, as some platforms refuse to
        // replace or rename a file that is still open.
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (out.failedToOpen())
        {
            error = "Couldn't create: " + target.getFullPathName();
            return false;
        }

        juce::MemoryOutputStream header;
        header.write (magicHeader, sizeof (magicHeader));
        appendLength (header, (uint32_t) nameBytes.getSize());
        header.write (nameBytes.getData(), nameBytes.getSize());
        appendLength (header, (uint32_t) manifestBytes.getSize());
        header.write (manifestBytes.getData(), manifestBytes.getSize());

        bool ok = out.write (header.getData(), header.getDataSize());

        for (const auto& payload : payloads)
            ok = ok && out.write (payload.getData(), payload.getSize());

        // The stream is buffered, so a full disk may show only when the last bytes are flushed;
        // the status is therefore read after this.
        out.flush();

        if (! ok || out.getStatus().failed())
        {
            error = "Couldn't write the instrument file: " + target.getFullPathName()
                  + (out.getStatus().failed() ? " (" + out.getStatus().getErrorMessage() + ")" : juce::String());
            return false;
        }
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "Couldn't replace the instrument file: " + target.getFullPathName();
        return false;
    }

    return true;
}

std::vector<AvailableInstrument> listAvailableInstruments (const juce::File& folder)
{
    std::vector<AvailableInstrument> result;

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return result;

    // A save that died before its rename leaves a hidden temporary file that is no instrument.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + fileExtension,
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        const auto file = entry.getFile();
        const auto name = readInstrumentDisplayName (file);

        // Drops both files that are no container and containers with an empty name block. Each
        // candidate costs one open and a read of its magic and name.
        if (name.isNotEmpty())
            result.push_back ({ file, name });
    }

    std::sort (result.begin(), result.end(), [] (const AvailableInstrument& a, const AvailableInstrument& b)
    {
        return a.displayName.compareIgnoreCase (b.displayName) < 0;
    });

    return result;
}
} // namespace InstrumentContainer
