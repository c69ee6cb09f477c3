#include "processor/PlayerPackage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
const juce::String fallbackName { "Template" };

const juce::String gameAudioRefused { "This is a Game Audio template, made for a game, and Game Audio templates never go to ORVO Player." };
const juce::String noParts { "This template has no parts to export." };
const juce::String cannotPrepare { "Couldn't prepare the template for export." };
const juce::String notSavedInstrument { "'s instrument isn't a saved ORVO instrument, so it can't be sent to ORVO Player. Save it to your ORVO Library first, then export again." };
const juce::String midiNotFound { "'s MIDI file can't be found: " };
const juce::String notMidi { "'s MIDI file isn't a Standard MIDI File: " };
const juce::String tooLarge { "This package would be larger than 4 GiB, more than one package can hold. Use smaller instruments, then export again." };
const juce::String diskFull { "Couldn't finish writing the file (is the disk full?)." };
const juce::String exportCancelled { "The export was cancelled." };

/** The text without path separators and control characters, which no name in the archive may hold. */
juce::String withoutUnsafeCharacters (const juce::String& text)
{
    juce::String kept;

    for (auto c : text)
        if (c >= 0x20 && c != 0x7f && c != '/' && c != '\\')
            kept += juce::String::charToString (c);

    return kept;
}

/** One name inside the archive must stay one plain path component: without separators, control
    characters or a leading dot it can neither climb out of its folder nor hide when unpacked. */
juce::String plainComponent (const juce::String& name)
{
    auto kept = withoutUnsafeCharacters (name).trim();

    while (kept.startsWithChar ('.'))
        kept = kept.substring (1).trimStart();

    return kept.isEmpty() ? fallbackName : kept;
}

/** The file's name as a plain component with its extension kept, so that ".oin" stays an
    instrument even when nothing of the name before it can be kept. */
juce::String plainFileName (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return plainComponent (name);

    return plainComponent (name.substring (0, dot)) + withoutUnsafeCharacters (name.substring (dot));
}

/** One file of the disk packed under its own name in a folder of the package. */
struct PackedFile
{
    juce::File source;
    juce::String storedName;
};

/** The name the source goes under in its folder: the one it already has when the same file was
    met before, else its plain file name, numbered "Name (2).ext", "Name (3).ext"... while another
    file holds that name, so no file ever replaces another. Names that differ only in letter case
    count as taken too, since the player's disk may not tell them apart. New files join the end. */
juce::String storeOnce (std::vector<PackedFile>& files, const juce::File& source, bool pathsIgnoreCase)
{
    for (const auto& packed : files)
        if (pathsIgnoreCase ? packed.source.getFullPathName().equalsIgnoreCase (source.getFullPathName())
                            : packed.source == source)
            return packed.storedName;

    const auto plain = plainFileName (source);
    const auto dot = plain.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? plain.substring (0, dot) : plain;
    const auto extension = dot > 0 ? plain.substring (dot) : juce::String();

    auto isTaken = [&files] (const juce::String& name)
    {
        return std::any_of (files.begin(), files.end(), [&name] (const PackedFile& f) { return f.storedName.equalsIgnoreCase (name); });
    };

    auto name = plain;

    for (int n = 2; isTaken (name); ++n)
        name = stem + " (" + juce::String (n) + ")" + extension;

    files.push_back ({ source, name });
    return name;
}

bool startsWithMidiHeader (const juce::File& file)
{
    juce::FileInputStream in (file);
    char header[4] {};
    return in.openedOk() && in.read (header, 4) == 4 && std::memcmp (header, "MThd", 4) == 0;
}

/** zlib's worst case for deflating n bytes, so a size check made before writing also holds for
    data that does not compress. */
juce::int64 deflatedBound (juce::int64 n)
{
    return n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
}

/** One entry of the archive to be: a file of the disk or a text made here. */
struct PlannedEntry
{
    juce::String name;
    int compressionLevel = 9;
    juce::File file;
    juce::MemoryBlock text;
    juce::Time time;
    juce::int64 size = 0;
};

/** What the entries' streams share while JUCE's builder reads them. */
struct WriteRun
{
    enum class Failure
    {
        none,
        cancelled,
        tooLarge,
        unreadable
    };

    std::atomic<double>* progress = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    const PlayerPackage::WriteHook* reached = nullptr;
    juce::int64 sizeLimit = 0;
    int numEntries = 0;
    Failure failure = Failure::none;
    juce::File unreadableFile;

    void publish (double value) const
    {
        if (progress != nullptr)
            progress->store (value);
    }

    bool isCancelled() const
    {
        return cancelled != nullptr && cancelled->load();
    }

    void reach (PlayerPackage::WritePoint point) const
    {
        if (reached != nullptr && *reached != nullptr)
            (*reached) (point);
    }
};

/**
    The stream the builder reads one entry from. It opens its source only when the builder reaches
    the entry, which is when the entry's progress is published, and refuses to go on once the
    export is cancelled, the entry grows past the size limit or the file stops giving bytes: any
    refusal makes the builder's write fail instead of packing a short entry.
*/
class EntryStream final : public juce::InputStream
{
public:
    EntryStream (WriteRun& writeRun, int entryIndex, const PlannedEntry& plannedEntry)
        : run (writeRun), index (entryIndex), entry (plannedEntry)
    {
    }

    juce::int64 getTotalLength() override { return open() ? source->getTotalLength() : -1; }

    // An unopened source is not exhausted: the builder must call read() and hear of the failure.
    bool isExhausted() override { return open() && source->isExhausted(); }

    juce::int64 getPosition() override { return source != nullptr ? source->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return open() && source->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        if (! open())
            return -1;

        if (run.isCancelled())
            return fail (WriteRun::Failure::cancelled);

        const auto numRead = source->read (destination, maxBytes);

        // A file that fails to read reports no bytes while claiming more to come.
        if (numRead <= 0 && maxBytes > 0)
            return fail (WriteRun::Failure::unreadable);

        bytesRead += numRead;

        if (bytesRead > run.sizeLimit)
            return fail (WriteRun::Failure::tooLarge);

        return numRead;
    }

private:
    WriteRun& run;
    const int index;
    const PlannedEntry& entry;
    std::unique_ptr<juce::InputStream> source;
    bool openFailed = false;
    juce::int64 bytesRead = 0;

    bool open()
    {
        if (source != nullptr)
            return true;

        if (openFailed)
            return false;

        run.publish ((index + 0.5) / run.numEntries);
        run.reach (PlayerPackage::WritePoint::entryOpened);

        if (entry.file == juce::File())
        {
            source = std::make_unique<juce::MemoryInputStream> (entry.text, false);
        }
        else
        {
            // Reading the content rather than adding the file itself packs what a symbolic link
            // names, never the link.
            auto in = std::make_unique<juce::FileInputStream> (entry.file);

            if (in->openedOk())
                source = std::move (in);
        }

        if (source == nullptr)
        {
            openFailed = true;
            fail (WriteRun::Failure::unreadable);
        }

        return source != nullptr;
    }

    int fail (WriteRun::Failure why)
    {
        if (run.failure == WriteRun::Failure::none)
        {
            run.failure = why;
            run.unreadableFile = entry.file;
        }

        return -1;
    }
};

juce::MemoryBlock utf8 (const juce::var& json)
{
    const auto text = juce::JSON::toString (json, false, 15);
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** The archive's size before compression: every entry, header and directory record counted, the
    deflated ones at their worst case. */
bool fitsZip (const std::vector<PlannedEntry>& entries, juce::int64 limit)
{
    juce::int64 total = 22; // end of central directory

    for (const auto& entry : entries)
    {
        const auto nameBytes = (juce::int64) entry.name.getNumBytesAsUTF8();
        const auto packed = entry.compressionLevel > 0 ? deflatedBound (entry.size) : entry.size;

        if (entry.size > limit || packed > limit)
            return false;

        total += 30 + nameBytes + packed + 46 + nameBytes;
    }

    return total <= limit;
}
/** Writes the planned entries to the target's ".partial" sibling and renames that over the
    target once complete; any failure removes the partial file and leaves the target alone. */
bool writeArchive (const std::vector<PlannedEntry>& entries, WriteRun& run, const juce::File& target, juce::String& error)
{
    const auto partial = target.getSiblingFile (target.getFileName() + ".partial");
    const auto cannotWrite = "Couldn't write to " + target.getFullPathName();

    if (! partial.deleteFile())
    {
        error = cannotWrite;
        return false;
    }

    auto stream = std::make_unique<juce::FileOutputStream> (partial, 16384);

    if (! stream->openedOk())
    {
        stream.reset();
        partial.deleteFile();
        error = cannotWrite;
        return false;
    }

    run.numEntries = (int) entries.size();
    juce::ZipFile::Builder builder;

    for (int k = 0; k < run.numEntries; ++k)
        builder.addEntry (new EntryStream (run, k, entries[(size_t) k]), entries[(size_t) k].compressionLevel,
                          entries[(size_t) k].name, entries[(size_t) k].time);

    const auto written = builder.writeToStream (*stream, nullptr);
    stream->flush();

    if (! written || stream->getStatus().failed() || stream->getPosition() > run.sizeLimit)
    {
        const auto archiveSize = stream->getPosition();
        stream.reset();
        partial.deleteFile();

        if (run.failure == WriteRun::Failure::cancelled)
            error = exportCancelled;
        else if (run.failure == WriteRun::Failure::tooLarge || (written && archiveSize > run.sizeLimit))
            error = tooLarge;
        else if (run.failure == WriteRun::Failure::unreadable)
            error = "Couldn't read " + run.unreadableFile.getFullPathName() + ".";
        else
            error = diskFull;

        return false;
    }

    run.publish (1.0);
    stream.reset();
    run.reach (PlayerPackage::WritePoint::archiveWritten);

    // The last moment to honour a cancel: the old target is still untouched here.
    if (run.isCancelled())
    {
        partial.deleteFile();
        error = exportCancelled;
        return false;
    }

    run.reach (PlayerPackage::WritePoint::pastLastCancelLook);

    // A rename over the target replaces it in one step; deleting it first would lose both files
    // if the move then failed.
    if (! partial.replaceFileIn (target))
    {
        partial.deleteFile();
        error = "Couldn't save to " + target.getFullPathName();
        return false;
    }

    run.publish (1.0);
    return true;
}
} // namespace

juce::var PlayerPackage::Manifest::toJsonVar() const
{
    juce::Array<juce::var> list;

    for (const auto& instrument : instruments)
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("file", instrument.file);
        item->setProperty ("bytes", instrument.bytes);
        item->setProperty ("included", instrument.included);
        list.add (juce::var (item));
    }

    auto* object = new juce::DynamicObject();
    object->setProperty ("format", format);
    object->setProperty ("templateName", templateName);
    object->setProperty ("templateFolder", templateFolder);
    object->setProperty ("numParts", numParts);
    object->setProperty ("createdBy", "ORVO Sampler");
    object->setProperty ("instruments", list);
    return juce::var (object);
}

bool PlayerPackage::write (const GenerativeTemplate& generativeTemplate,
                           const juce::StringArray& instrumentsNotIncluded,
                           const juce::File& target,
                           std::atomic<double>* progress,
                           juce::String& error,
                           const std::atomic<bool>* cancelled,
                           juce::int64 sizeLimit,
                           const WriteHook& reached)
{
    WriteRun run;
    run.progress = progress;
    run.cancelled = cancelled;
    run.reached = &reached;
    run.sizeLimit = sizeLimit;
    run.publish (0.0);

    if (generativeTemplate.gameAudio)
    {
        error = gameAudioRefused;
        return false;
    }

    const auto numParts = (int) generativeTemplate.parts.size();

    if (numParts == 0)
    {
        error = noParts;
        return false;
    }

    const auto folder = plainComponent (juce::File::createLegalFileName (generativeTemplate.name.trim()).trim());

    // An independent copy of the template's JSON, so rewriting paths cannot touch the caller's.
    auto json = juce::JSON::parse (juce::JSON::toString (generativeTemplate.toJsonVar(), false, 15));
    auto* jsonParts = json["parts"].getArray();

    if (jsonParts == nullptr || jsonParts->size() != numParts)
    {
        error = cannotPrepare;
        return false;
    }

    Manifest manifest;
    manifest.templateName = generativeTemplate.name;
    manifest.templateFolder = folder;
    manifest.numParts = numParts;

    std::vector<PackedFile> instruments, midiFiles;

    for (int i = 0; i < numParts; ++i)
    {
        const auto& part = generativeTemplate.parts[(size_t) i];
        auto* object = jsonParts->getReference (i).getDynamicObject();
        const auto label = "Part " + juce::String (i + 1);

        if (object == nullptr)
        {
            error = cannotPrepare;
            return false;
        }

        if (part.instrument != juce::File())
        {
            if (! part.instrument.existsAsFile() || ! part.instrument.hasFileExtension (".oin"))
            {
                error = label + notSavedInstrument;
                return false;
            }

            object->setProperty ("instrument", "../../" + instrumentsPrefix + storeOnce (instruments, part.instrument, false));
        }

        if (part.kind == GenerativePart::MidiImport)
        {
            if (! part.importedMidi.existsAsFile())
            {
                error = label + midiNotFound + part.importedMidi.getFullPathName();
                return false;
            }

            if (! startsWithMidiHeader (part.importedMidi))
            {
                error = label + notMidi + part.importedMidi.getFullPathName();
                return false;
            }

            // MIDI paths compare ignoring case, so one file spelled two ways is packed once.
            object->setProperty ("importedMidi", "MIDI/" + storeOnce (midiFiles, part.importedMidi, true));
        }
    }

    auto byName = instruments;
    std::sort (byName.begin(), byName.end(), [] (const PackedFile& a, const PackedFile& b) { return a.storedName < b.storedName; });

    for (const auto& instrument : byName)
        manifest.instruments.push_back ({ instrument.storedName, instrument.source.getSize(),
                                          ! instrumentsNotIncluded.contains (instrument.storedName) });

    const auto now = juce::Time::getCurrentTime();
    const auto templateFolder = templatesPrefix + folder + "/";
    std::vector<PlannedEntry> entries;

    auto addText = [&entries, &now] (const juce::String& name, const juce::var& value)
    {
        PlannedEntry entry;
        entry.name = name;
        entry.text = utf8 (value);
        entry.size = (juce::int64) entry.text.getSize();
        entry.time = now;
        entries.push_back (std::move (entry));
    };

    auto addFile = [&entries] (const juce::String& name, const juce::File& file, int compressionLevel)
    {
        PlannedEntry entry;
        entry.name = name;
        entry.compressionLevel = compressionLevel;
        entry.file = file;
        entry.size = file.getSize();
        entry.time = file.getLastModificationTime();
        entries.push_back (std::move (entry));
    };

    addText (manifestName, manifest.toJsonVar());
    addText (templateFolder + folder + ".otp", json);

    for (const auto& midi : midiFiles)
        addFile (templateFolder + "MIDI/" + midi.storedName, midi.source, 9);

    for (size_t k = 0; k < byName.size(); ++k)
        if (manifest.instruments[k].included)
            addFile (instrumentsPrefix + byName[k].storedName, byName[k].source, 0);

    if (! fitsZip (entries, sizeLimit))
    {
        error = tooLarge;
        return false;
    }

    if (run.isCancelled())
    {
        error = exportCancelled;
        return false;
    }

    return writeArchive (entries, run, target, error);
}
