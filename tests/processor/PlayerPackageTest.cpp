/*
 * Packs small made-up templates into package archives and compares what comes out with the source
 * files, the exact error texts and the state of the target folder. Each test builds parts from
 * files in a temporary library, runs them through the fixture's write call, then reads the archive
 * back as a list of entries that the helpers search, parse or compare byte by byte. The fixture's
 * target path and error text are shared by the writes of one test, so loops that write repeatedly
 * put the old target back where its survival matters. Compression and integrity are also checked
 * with the zipinfo and unzip tools where the machine has them.
 */
#include "processor/PlayerPackage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

// Named, so the helpers cannot meet same-named ones of another test file compiled in the same group.
namespace player_package_test
{
using orvo::test::TemporaryFolder;

const juce::String instruments = PlayerPackage::instrumentsPrefix;

/** The smallest Standard MIDI File: a header and one track holding only its end. */
juce::MemoryBlock midiBytes (juce::uint8 marker = 0)
{
    // The marker changes one byte inside the track, so files made with different markers have the
    // same length but different content. Tests that must tell same-named MIDI files apart rely on
    // this.
    const juce::uint8 bytes[] { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, marker, 0, 0xff, 0x2f, 0 };
    return { bytes, sizeof (bytes) };
}

// Returns the file it was given, so a test can create a file and hand it to a part in one
// expression. Callers pass paths in folders that no one has made yet, such as Keys/Piano.oin, and
// rely on writeBytes to cope with that.
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    orvo::test::writeBytes (file, bytes.getData(), bytes.getSize());
    return file;
}

/** Instrument bytes that identify the file they came from. */
juce::File writeInstrument (const juce::File& file, int size = 1000)
{
    juce::MemoryOutputStream out;

    // The path is repeated until there are enough bytes and the surplus is cut off below. With a
    // path of 40 characters, 25 lines give 1025 bytes, which are then cut to 1000. The size must
    // exceed the path's length, or two files could end up with equal bytes.
    while ((int) out.getDataSize() < size)
        out << file.getFullPathName() << "\n";

    auto bytes = out.getMemoryBlock();
    bytes.setSize ((size_t) size);
    return writeFile (file, bytes);
}

// With no arguments this is a generative part without an instrument: it counts as a part of the
// template but brings no file to the package. The MIDI file is stored whatever the kind is, so a
// test that wants it used must also pass MidiImport.
GenerativePart part (const juce::File& instrument = {}, GenerativePart::PartKind kind = GenerativePart::Generative,
                     const juce::File& midi = {})
{
    GenerativePart p;
    p.name = "Lead";
    p.instrument = instrument;
    p.kind = kind;
    p.importedMidi = midi;
    return p;
}

GenerativeTemplate makeTemplate (const juce::String& name, std::vector<GenerativePart> parts)
{
    GenerativeTemplate t;
    t.name = name;
    t.parts = std::move (parts);

    // Channels follow the order of the parts, starting at 1. The loop reads t.parts because the
    // parameter has already been moved from.
    for (size_t i = 0; i < t.parts.size(); ++i)
        t.parts[i].midiChannel = (int) i + 1;

    return t;
}

// One archive entry copied into memory, so it stays usable after the zip reader is gone. The bytes
// are the unpacked content and can be compared directly with a source file, whether the entry was
// deflated or stored.
struct Entry
{
    juce::String name;
    juce::MemoryBlock bytes;
    bool isLink = false;
};

/** The archive's entries in the order they were written, read with JUCE's own reader. */
std::vector<Entry> readEntries (const juce::File& package)
{
    juce::ZipFile zip (package);
    std::vector<Entry> entries;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        Entry e;
        e.name = zip.getEntry (i)->filename;
        e.isLink = zip.getEntry (i)->isSymbolicLink;
        // The caller owns the stream that JUCE returns, hence the unique_ptr. If an entry cannot
        // be opened it is still listed, with empty bytes, so a name check still sees it and a
        // content check fails.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));

        if (in != nullptr)
            in->readIntoMemoryBlock (e.bytes);

        entries.push_back (std::move (e));
    }

    return entries;
}

std::vector<juce::String> names (const std::vector<Entry>& entries)
{
    std::vector<juce::String> result;

    for (const auto& e : entries)
        result.push_back (e.name);

    return result;
}

// The name must match exactly, including upper and lower case, and the first match wins. The
// pointer refers into the vector passed in, so that vector must outlive it and stay unchanged; a
// missing name gives null, which the tests assert on before they read the bytes.
const Entry* find (const std::vector<Entry>& entries, const juce::String& name)
{
    for (const auto& e : entries)
        if (e.name == name)
            return &e;

    return nullptr;
}

// A missing entry and unparsable text both give a void var. Looking up properties in that yields
// void again, so a broken package shows up as failed expectations and not as a crash.
juce::var jsonOf (const std::vector<Entry>& entries, const juce::String& name)
{
    const auto* e = find (entries, name);
    return e == nullptr ? juce::var() : juce::JSON::parse (e->bytes.toString());
}

// A file that is missing or is a folder gives an empty block. Comparing the target with its old
// bytes therefore also proves that it still exists.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

bool toolIsInstalled (const juce::String& tool)
{
    // PATH is split at colons, the POSIX form. Empty items are skipped because they name no folder
    // to look in.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (folder.isNotEmpty() && juce::File (folder).getChildFile (tool).existsAsFile())
            return true;

    return false;
}

/** Runs a tool; its exit code and everything it printed. */
std::pair<int, juce::String> run (const juce::StringArray& command)
{
    juce::ChildProcess process;

    // A tool that cannot be started reports -1, which no caller can mistake for the success code
    // 0.
    if (! process.start (command))
        return { -1, {} };

    // The output is read to its end before waiting for the exit. The other way round, a tool that
    // prints more than the pipe holds would block on writing while the test waits for it to
    // finish.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (30000);
    return { (int) process.getExitCode(), output };
}

/** Each entry's compression as zipinfo reports it, by entry name. */
std::map<juce::String, juce::String> compressionByEntry (const juce::File& package)
{
    std::map<juce::String, juce::String> result;
    juce::StringArray lines;
    lines.addLines (run ({ "zipinfo", "-v", package.getFullPathName() }).second);
    juce::String current;

    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith ("Central directory entry #"))
        {
            // The entry's name is the first line after the heading that is neither blank nor a row
            // of dashes. The loop advances the outer index, so those lines are not looked at
            // again; if the output ends here, reading past the array gives an empty string and no
            // entry is recorded.
            while (++i < lines.size() && (lines[i].trim().isEmpty() || lines[i].trim().containsOnly ("-")))
                ;
            current = lines[i].trim();
        }
        else if (lines[i].contains ("compression method:") && current.isNotEmpty())
        {
            // Takes what follows the colon, so a line ending in "none (stored)" gives exactly that
            // text. Clearing the name afterwards keeps one method per heading, and later lines
            // cannot overwrite it.
            result[current] = lines[i].fromFirstOccurrenceOf (":", false, false).trim();
            current = {};
        }
    }

    return result;
}

/** The archive checks out with an independent unzipper. */
void expectUnzipTestPasses (const juce::File& package)
{
    // With -t, unzip unpacks every entry in memory and compares its checksum without writing
    // files. Its printed report is attached to a failure, since the exit code alone does not say
    // which entry is bad.
    const auto [code, output] = run ({ "unzip", "-t", package.getFullPathName() });
    EXPECT_EQ (code, 0) << output;
}

/** No name may climb out of, or hide in, the folder its prefix names. */
void expectSafeNames (const std::vector<Entry>& entries)
{
    for (const auto& e : entries)
    {
        SCOPED_TRACE (e.name.quoted());
        EXPECT_TRUE (e.name == PlayerPackage::manifestName || e.name.startsWith (PlayerPackage::templatesPrefix)
                     || e.name.startsWith (instruments));
        EXPECT_FALSE (e.name.containsChar ('\\'));

        // Splitting at slashes turns a leading, doubled or trailing slash into an empty component,
        // which the first check rejects. The leading dot check covers both hidden names and "..",
        // so "Templates/../x" fails at its second component.
        for (const auto& component : juce::StringArray::fromTokens (e.name, "/", {}))
        {
            EXPECT_TRUE (component.isNotEmpty());
            EXPECT_FALSE (component.startsWithChar ('.'));

            for (auto c : component)
                EXPECT_GE ((int) c, 0x20);
        }
    }
}

// The temporary folder is declared first because the library and target paths are built from it,
// and members are initialised in order of declaration. GoogleTest makes a new fixture for each
// test, so no files or error text carry over from one test to the next.
class PlayerPackageTest : public ::testing::Test
{
protected:
    TemporaryFolder temp;
    juce::File library = temp.getChildFile ("Library");
    juce::File target = temp.getChildFile ("Out/Song.orvopack");

    bool write (const GenerativeTemplate& t, const juce::StringArray& notIncluded = {},
                std::atomic<double>* progress = nullptr, const std::atomic<bool>* cancel = nullptr,
                juce::int64 limit = PlayerPackage::maxZipBytes, const PlayerPackage::WriteHook& reached = nullptr)
    {
        // The output folder is made here, before the writer runs. A refused export should
        // therefore leave this folder present and empty, which the refusal test counts on.
        target.getParentDirectory().createDirectory();
        // Cleared so that an error text left by an earlier write in the same test cannot satisfy a
        // later check.
        error = {};
        return PlayerPackage::write (t, notIncluded, target, progress, error, cancel, limit, reached);
    }

    juce::String error;
};

// The parts name the piano first, yet Bass.oin comes before Piano.oin in the archive: instruments
// are sorted by name and do not follow part order. Strings.oin is on the not-included list and the
// third part has no instrument, so neither adds an entry.
TEST_F (PlayerPackageTest, WritesManifestTemplateMidiThenInstrumentsEachWithItsCompression)
{
    const auto piano = writeInstrument (library.getChildFile ("Keys/Piano.oin"));
    const auto bass = writeInstrument (library.getChildFile ("Bass.oin"), 5000);
    const auto strings = writeInstrument (library.getChildFile ("Strings.oin"));
    const auto theme = writeFile (library.getChildFile ("Themes/theme.mid"), midiBytes());
    const auto t = makeTemplate ("Song", { part (piano, GenerativePart::MidiImport, theme), part (bass), part(),
                                           part (strings) });

    // Starts at a value that is not a valid fraction, so reading 1.0 afterwards proves that the
    // writer reported completion.
    std::atomic<double> progress { -1.0 };
    ASSERT_TRUE (write (t, { "Strings.oin" }, &progress)) << error;
    EXPECT_EQ (progress.load(), 1.0);
    EXPECT_FALSE (target.getSiblingFile ("Song.orvopack.partial").exists());

    const auto entries = readEntries (target);
    EXPECT_EQ (names (entries), (std::vector<juce::String> { "manifest.json", "Templates/Song/Song.otp",
                                                     "Templates/Song/MIDI/theme.mid", instruments + "Bass.oin",
                                                     instruments + "Piano.oin" }));

    for (const auto& [entry, source] : { std::pair { juce::String ("Templates/Song/MIDI/theme.mid"), theme },
                                         std::pair { instruments + "Bass.oin", bass },
                                         std::pair { instruments + "Piano.oin", piano } })
    {
        ASSERT_NE (find (entries, entry), nullptr) << entry;
        EXPECT_EQ (find (entries, entry)->bytes, contentOf (source)) << entry;
        EXPECT_FALSE (find (entries, entry)->isLink) << entry;
    }

    // The skip comes after the order and content checks, so those run on every machine. Only the
    // checks below depend on the tools.
    if (! toolIsInstalled ("zipinfo") || ! toolIsInstalled ("unzip"))
        GTEST_SKIP() << "zipinfo and unzip are needed to check the compression and the archive's integrity";

    expectUnzipTestPasses (target);
    // Text entries are deflated while instruments are stored as they are. A lookup with at()
    // throws for a name that zipinfo did not list, which fails the test.
    const auto methods = compressionByEntry (target);
    EXPECT_EQ (methods.at ("manifest.json"), "deflated");
    EXPECT_EQ (methods.at ("Templates/Song/Song.otp"), "deflated");
    EXPECT_EQ (methods.at ("Templates/Song/MIDI/theme.mid"), "deflated");
    EXPECT_EQ (methods.at (instruments + "Bass.oin"), "none (stored)");
    EXPECT_EQ (methods.at (instruments + "Piano.oin"), "none (stored)");
}

// Strings.oin is used by two parts and must be listed once, and the part without an instrument
// still counts towards numParts, giving 4. The template's name keeps its outer spaces in the
// manifest, while the folder name is trimmed to "My Song".
TEST_F (PlayerPackageTest, ManifestListsEveryInstrumentOnceInNameOrderWithKeysInOrder)
{
    const auto piano = writeInstrument (library.getChildFile ("Piano.oin"), 1234);
    const auto strings = writeInstrument (library.getChildFile ("Strings.oin"), 777);
    const auto t = makeTemplate ("  My Song  ", { part (strings), part (piano), part (strings), part() });

    ASSERT_TRUE (write (t, { "Strings.oin", "piano.oin" })) << error;
    const auto manifest = jsonOf (readEntries (target), "manifest.json");
    auto* object = manifest.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;

    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys, (juce::StringArray { "format", "templateName", "templateFolder", "numParts", "createdBy", "instruments" }));
    EXPECT_EQ ((int) manifest["format"], 1);
    EXPECT_EQ (manifest["templateName"].toString(), "  My Song  ");
    EXPECT_EQ (manifest["templateFolder"].toString(), "My Song");
    EXPECT_EQ ((int) manifest["numParts"], 4);
    EXPECT_EQ (manifest["createdBy"].toString(), "ORVO Sampler");

    // Names in the not-included list compare exactly: "piano.oin" does not keep Piano.oin out.
    const auto* list = manifest["instruments"].getArray();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->size(), 2);
    // Comparing the one-line text, and not single properties, also fixes the order of the keys. An
    // instrument left out of the archive stays in the list with its size and "included" set to
    // false, so the manifest still names what is absent.
    EXPECT_EQ (juce::JSON::toString ((*list)[0], true), R"({"file": "Piano.oin", "bytes": 1234, "included": true})");
    EXPECT_EQ (juce::JSON::toString ((*list)[1], true), R"({"file": "Strings.oin", "bytes": 777, "included": false})");

    EXPECT_EQ (names (readEntries (target)), (std::vector<juce::String> { "manifest.json", "Templates/My Song/My Song.otp",
                                                                  instruments + "Piano.oin" }));
}

TEST_F (PlayerPackageTest, PackedTemplatePointsInsideThePackageAndChangesNothingElse)
{
    const auto piano = writeInstrument (library.getChildFile ("Piano.oin"));
    const auto theme = writeFile (library.getChildFile ("theme.mid"), midiBytes());
    auto t = makeTemplate ("Song", { part (piano, GenerativePart::MidiImport, theme), part() });
    t.tempoBpm = 93.5;

    ASSERT_TRUE (write (t)) << error;
    const auto packed = jsonOf (readEntries (target), "Templates/Song/Song.otp");

    // The template's own JSON, passed through text, is the expected result once its two paths are
    // replaced. Any other field that the writer altered or dropped would make the comparison fail.
    // Parsing also gives a separate tree, so editing it does not touch the template.
    auto expected = juce::JSON::parse (juce::JSON::toString (t.toJsonVar()));
    auto* expectedPart = expected["parts"].getArray()->getReference (0).getDynamicObject();
    // Paths are relative to the folder of the packed template. From Templates/Song, two steps up
    // reach the root of the package, where the instruments prefix starts, while the MIDI folder
    // lies beside the template.
    expectedPart->setProperty ("instrument", "../../" + instruments + "Piano.oin");
    expectedPart->setProperty ("importedMidi", "MIDI/theme.mid");
    EXPECT_TRUE (GenerativeTemplate::jsonEquivalent (packed, expected)) << juce::JSON::toString (packed);
    EXPECT_FALSE (packed["parts"][1].hasProperty ("instrument"));

    // Unpacked, the template finds its files through those relative paths.
    const auto unpacked = temp.getChildFile ("Unpacked");
    ASSERT_TRUE (juce::ZipFile (target).uncompressTo (unpacked).wasOk());
    juce::String loadError;
    const auto loaded = GenerativeTemplate::loadFromJson (unpacked.getChildFile ("Templates/Song/Song.otp"), loadError);
    ASSERT_TRUE (loaded.has_value()) << loadError;
    EXPECT_EQ (contentOf (loaded->parts[0].instrument), contentOf (piano));
    EXPECT_EQ (contentOf (loaded->parts[0].importedMidi), contentOf (theme));
}

TEST_F (PlayerPackageTest, SameFileIsPackedOnceAndSameNamedFilesKeepApart)
{
    // Parts 1 and 3 share their files; the others bring different files of the same names, the
    // last one spelled in other letters, which a case-blind disk would take for the first.
    const std::pair<juce::File, juce::File> sources[] {
        { writeInstrument (library.getChildFile ("A/Piano.oin")), writeFile (library.getChildFile ("A/theme.mid"), midiBytes (1)) },
        { writeInstrument (library.getChildFile ("B/Piano.oin")), writeFile (library.getChildFile ("B/theme.mid"), midiBytes (2)) },
        { library.getChildFile ("A/Piano.oin"), library.getChildFile ("A/theme.mid") },
        { writeInstrument (library.getChildFile ("C/PIANO.oin")), writeFile (library.getChildFile ("C/Theme.MID"), midiBytes (3)) },
    };

    std::vector<GenerativePart> parts;

    for (const auto& [instrument, midi] : sources)
        parts.push_back (part (instrument, GenerativePart::MidiImport, midi));

    ASSERT_TRUE (write (makeTemplate ("Song", parts))) << error;
    const auto entries = readEntries (target);
    // Copies are numbered in part order and keep their own spelling, so the second theme becomes
    // "theme (2).mid" and the third "Theme (3).MID". The instruments are then sorted by character
    // code: "PANO"-style capitals come before small letters, and the space in "Piano (2).oin"
    // comes before the dot in "Piano.oin".
    EXPECT_EQ (names (entries), (std::vector<juce::String> { "manifest.json", "Templates/Song/Song.otp",
                                                             "Templates/Song/MIDI/theme.mid",
                                                             "Templates/Song/MIDI/theme (2).mid",
                                                             "Templates/Song/MIDI/Theme (3).MID",
                                                             instruments + "PIANO (3).oin", instruments + "Piano (2).oin",
                                                             instruments + "Piano.oin" }));

    const auto packedParts = jsonOf (entries, "Templates/Song/Song.otp")["parts"];

    // Follows each part's packed paths to an entry and compares it with that part's own source.
    // Distinct names alone would not show that every part points to the right copy.
    for (int i = 0; i < (int) std::size (sources); ++i)
    {
        SCOPED_TRACE (i);
        // Removing the two upward steps leaves the name as the archive holds it. Without that
        // prefix the result is empty and the lookup below fails, so the form of the path is
        // checked as well.
        const auto instrument = packedParts[i]["instrument"].toString().fromFirstOccurrenceOf ("../../", false, false);
        const auto midi = "Templates/Song/" + packedParts[i]["importedMidi"].toString();
        ASSERT_NE (find (entries, instrument), nullptr);
        ASSERT_NE (find (entries, midi), nullptr);
        EXPECT_EQ (find (entries, instrument)->bytes, contentOf (sources[i].first));
        EXPECT_EQ (find (entries, midi)->bytes, contentOf (sources[i].second));
    }

    // Four parts but three instruments, because parts 1 and 3 share one file.
    EXPECT_EQ (jsonOf (entries, "manifest.json")["instruments"].size(), 3);
}

// Separators and control characters are dropped, then leading dots and spaces, and "Template"
// stands in when nothing is left. So "a/../b\c" becomes "a..bc", where the inner dots are harmless
// in a single component, and ". . /etc" becomes "etc".
TEST_F (PlayerPackageTest, NamesInsideTheArchiveAreSinglePlainComponents)
{
    struct Case
    {
        juce::String templateName, folder;
    };

    const Case cases[] { { "", "Template" },          { "  ?*:|  ", "Template" }, { "..", "Template" },
                         { ".hidden", "hidden" },     { "a/../b\\c", "a..bc" },   { "Song\x01\tTwo", "SongTwo" },
                         { ". . /etc", "etc" } };

    // File names that the disk allows but an unpacker must never see as paths or hidden files.
    const auto oddInstrument = writeInstrument (library.getChildFile ("..\\..\\evil\x02.oin"));
    // Nothing is left of this name once the extension is set aside, so the package must use the
    // fallback name and keep the extension, giving "Template.oin". The MIDI file below is the same
    // case.
    const auto dotInstrument = writeInstrument (library.getChildFile (".oin"));
    const auto dotMidi = writeFile (library.getChildFile (".mid"), midiBytes());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.templateName.quoted());
        const auto t = makeTemplate (c.templateName, { part (oddInstrument, GenerativePart::MidiImport, dotMidi),
                                                       part (dotInstrument) });
        ASSERT_TRUE (write (t)) << error;

        const auto entries = readEntries (target);
        expectSafeNames (entries);
        EXPECT_EQ (names (entries), (std::vector<juce::String> { "manifest.json",
                                                         "Templates/" + c.folder + "/" + c.folder + ".otp",
                                                         "Templates/" + c.folder + "/MIDI/Template.mid",
                                                         instruments + "Template.oin", instruments + "evil.oin" }));
        // Only the names of entries are cleaned. The manifest keeps the template's name unchanged,
        // including its control characters.
        EXPECT_EQ (jsonOf (entries, "manifest.json")["templateName"].toString(), c.templateName);
    }
}

TEST_F (PlayerPackageTest, TemplateWithoutInstrumentsHasAnEmptyInstrumentList)
{
    ASSERT_TRUE (write (makeTemplate ("Drums", { part(), part() }))) << error;
    const auto entries = readEntries (target);
    EXPECT_EQ (names (entries), (std::vector<juce::String> { "manifest.json", "Templates/Drums/Drums.otp" }));
    const auto list = jsonOf (entries, "manifest.json")["instruments"];
    // The size of a void var is also 0, so the size check alone would pass if the manifest had no
    // list at all.
    EXPECT_TRUE (list.isArray());
    EXPECT_EQ (list.size(), 0);
}

TEST_F (PlayerPackageTest, SymbolicLinksArePackedAsTheFilesTheyName)
{
    const auto real = writeInstrument (library.getChildFile ("Real/Piano.oin"));
    const auto link = library.getChildFile ("Links/Piano.oin");
    const auto realTheme = writeFile (library.getChildFile ("Real/theme.mid"), midiBytes());
    const auto linkTheme = library.getChildFile ("Links/theme.mid");
    // The folder must exist before links can be made in it. The links have the same file names as
    // their targets, so the entry names are the same either way and the checks on isLink and the
    // bytes are what matter.
    link.getParentDirectory().createDirectory();
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    ASSERT_TRUE (realTheme.createSymbolicLink (linkTheme, true));

    ASSERT_TRUE (write (makeTemplate ("Song", { part (link, GenerativePart::MidiImport, linkTheme) }))) << error;
    const auto entries = readEntries (target);

    for (const auto& [name, source] : { std::pair { instruments + "Piano.oin", real },
                                        std::pair { juce::String ("Templates/Song/MIDI/theme.mid"), realTheme } })
    {
        const auto* entry = find (entries, name);
        ASSERT_NE (entry, nullptr) << name;
        EXPECT_FALSE (entry->isLink) << name;
        EXPECT_EQ (entry->bytes, contentOf (source)) << name;
    }
}

// Each case breaks one condition and expects the full message, with parts counted from 1. The
// valid parts placed before the faulty one in some cases show that the number comes from the
// position of the part that failed.
TEST_F (PlayerPackageTest, RefusesTemplatesItCannotSendAndLeavesTheDiskAlone)
{
    const auto piano = writeInstrument (library.getChildFile ("Piano.oin"));
    const auto wav = writeInstrument (library.getChildFile ("Piano.wav"));
    const auto folderNamedOin = library.getChildFile ("Folder.oin");
    folderNamedOin.createDirectory();
    const auto theme = writeFile (library.getChildFile ("theme.mid"), midiBytes());
    // The extension is right but the content is only text, so this file is refused only if the
    // writer looks at the bytes.
    const auto notMidi = writeInstrument (library.getChildFile ("fake.mid"));
    const auto missing = library.getChildFile ("gone.mid");
    const auto midiPart = GenerativePart::MidiImport;

    auto gameAudio = makeTemplate ("Game", { part (piano) });
    gameAudio.gameAudio = true;

    struct Case
    {
        const char* what;
        GenerativeTemplate t;
        juce::String error;
    };

    const Case cases[] {
        { "game audio", gameAudio,
          "This is a Game Audio template, made for a game, and Game Audio templates never go to ORVO Player." },
        { "no parts", makeTemplate ("Empty", {}), "This template has no parts to export." },
        { "missing instrument", makeTemplate ("S", { part (piano), part (library.getChildFile ("Gone.oin")) }),
          "Part 2's instrument isn't a saved ORVO instrument, so it can't be sent to ORVO Player. Save it to your ORVO Library first, then export again." },
        { "instrument folder", makeTemplate ("S", { part (folderNamedOin) }),
          "Part 1's instrument isn't a saved ORVO instrument, so it can't be sent to ORVO Player. Save it to your ORVO Library first, then export again." },
        { "not an instrument", makeTemplate ("S", { part(), part(), part (wav) }),
          "Part 3's instrument isn't a saved ORVO instrument, so it can't be sent to ORVO Player. Save it to your ORVO Library first, then export again." },
        { "no MIDI path", makeTemplate ("S", { part (piano, midiPart) }), "Part 1's MIDI file can't be found: " },
        { "missing MIDI", makeTemplate ("S", { part (piano, midiPart, theme), part ({}, midiPart, missing) }),
          "Part 2's MIDI file can't be found: " + missing.getFullPathName() },
        { "MIDI folder", makeTemplate ("S", { part ({}, midiPart, library) }),
          "Part 1's MIDI file can't be found: " + library.getFullPathName() },
        { "not a MIDI file", makeTemplate ("S", { part ({}, midiPart, notMidi) }),
          "Part 1's MIDI file isn't a Standard MIDI File: " + notMidi.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (write (c.t));
        EXPECT_EQ (error, c.error);
        // Counts folders as well as files, so neither a target nor a partial file may be left
        // behind.
        EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (PlayerPackageTest, PackagesPastTheZipSizeLimitAreRefusedBeforeWriting)
{
    writeFile (target, juce::MemoryBlock ("old", 3));
    const auto big = writeInstrument (library.getChildFile ("Big.oin"), 200000);
    const auto other = writeInstrument (library.getChildFile ("Other.oin"), 200000);

    struct Case
    {
        const char* what;
        GenerativeTemplate t;
        juce::int64 limit;
    };

    // The first case has a single 200000-byte instrument against a limit of 150000. In the second
    // each instrument fits under 300000, but together they need 400000, so the total has to be
    // checked too. Instruments are stored without compression, so their full size counts.
    const Case cases[] {
        { "one entry over the limit", makeTemplate ("S", { part (big) }), 150000 },
        { "entries fit, the archive does not", makeTemplate ("S", { part (big), part (other) }), 300000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (write (c.t, {}, nullptr, nullptr, c.limit));
        EXPECT_EQ (error, "This package would be larger than 4 GiB, more than one package can hold. Use smaller instruments, then export again.");
        EXPECT_EQ (contentOf (target), juce::MemoryBlock ("old", 3));
        EXPECT_FALSE (target.getSiblingFile ("Song.orvopack.partial").exists());
        // The same template succeeds with a larger limit, which shows that the limit caused the
        // refusal. This replaces the target, so the old bytes are written back for the next case.
        EXPECT_TRUE (write (c.t, {}, nullptr, nullptr, 1000000)) << error;
        writeFile (target, juce::MemoryBlock ("old", 3));
    }
}

TEST_F (PlayerPackageTest, ReplacesAnOldTargetOnlyWithACompletePackage)
{
    const auto piano = writeInstrument (library.getChildFile ("Piano.oin"));
    const auto t = makeTemplate ("Song", { part (piano) });
    const juce::MemoryBlock old ("old package", 11);
    const auto partial = target.getSiblingFile ("Song.orvopack.partial");

    // A stale partial file from an earlier run is replaced, and the new package replaces the old.
    writeFile (target, old);
    writeFile (partial, old);
    ASSERT_TRUE (write (t)) << error;
    // Three entries are expected: the manifest, the template and the piano.
    EXPECT_EQ (names (readEntries (target)).size(), 3);
    EXPECT_FALSE (partial.exists());

    // The partial file cannot be made: the old target stays.
    writeFile (target, old);
    partial.deleteFile();
    // Writing a file below the partial path turns that path into a folder with content. It cannot
    // be opened as a file or removed by a plain delete, so the export fails before any package is
    // written. The error names the target, the path the user chose, and not the partial file.
    writeFile (partial.getChildFile ("blocker"), old);
    EXPECT_FALSE (write (t));
    EXPECT_EQ (error, "Couldn't write to " + target.getFullPathName());
    EXPECT_EQ (contentOf (target), old);
    // The folder has content, so it must be removed recursively. Left in place, it would make the
    // next write fail at the earlier step instead of at the rename.
    partial.deleteRecursively();

    // The complete package cannot take the target's place: the target stays and the partial goes.
    target.deleteFile();
    // Here the target itself becomes a folder with content, which a file cannot replace. The
    // partial file can be written, so the failure comes only at the last step and has a different
    // message.
    writeFile (target.getChildFile ("kept"), old);
    EXPECT_FALSE (write (t));
    EXPECT_EQ (error, "Couldn't save to " + target.getFullPathName());
    EXPECT_EQ (contentOf (target.getChildFile ("kept")), old);
    EXPECT_FALSE (partial.exists());
}

TEST_F (PlayerPackageTest, CancelledExportLeavesTheOldTarget)
{
    using Point = PlayerPackage::WritePoint;
    const juce::MemoryBlock old ("old package", 11);
    const auto partial = target.getSiblingFile ("Song.orvopack.partial");
    writeFile (target, old);
    const auto t = makeTemplate ("Song", { part (writeInstrument (library.getChildFile ("Lead.oin"))) });

    // Already set before the call, so the export is cancelled without relying on the hook.
    std::atomic<bool> cancel { true };
    EXPECT_FALSE (write (t, {}, nullptr, &cancel));
    EXPECT_EQ (error, "The export was cancelled.");
    EXPECT_EQ (contentOf (target), old);
    EXPECT_FALSE (partial.exists());

    // Cancelled while the archive is written: whether the writer notices it during an entry or at
    // its last look before the rename, the old target survives. A cancel after that last look
    // finds the package complete in the target's place.
    struct Case
    {
        Point cancelAt;
        bool written;
    };
    const Case cases[] = { { Point::entryOpened, false }, { Point::archiveWritten, false }, { Point::pastLastCancelLook, true } };

    for (const auto& c : cases)
    {
        const auto at = (int) c.cancelAt;
        // The last case replaces the target and every case leaves the flag set, so both are reset
        // before each run.
        writeFile (target, old);
        cancel = false;
        // The hook sets the flag from inside the write, exactly at the chosen point. That makes
        // the moment of the cancel repeatable without a second thread or any waiting.
        const auto cancelThere = [&cancel, &c] (Point point)
        {
            if (point == c.cancelAt)
                cancel = true;
        };

        EXPECT_EQ (write (t, {}, nullptr, &cancel, PlayerPackage::maxZipBytes, cancelThere), c.written) << at;
        // Proves that the writer reached the chosen point. Without this, the last case would pass
        // even if the hook had never fired, because a write that is not cancelled also succeeds.
        EXPECT_TRUE (cancel.load()) << at;
        EXPECT_EQ (error, c.written ? "" : "The export was cancelled.") << at;
        if (c.written)
            EXPECT_EQ (names (readEntries (target)).size(), 3u) << at;
        else
            EXPECT_EQ (contentOf (target), old) << at;
        EXPECT_FALSE (partial.exists()) << at;
    }
}
} // namespace player_package_test
