/*
 * Checks the instrument container by writing one, taking its bytes apart and loading it again, and
 * by feeding the loader files that break the layout at one point each. The layout is an 8-byte
 * magic, a length and the name, a length and the JSON manifest, then the zones' audio back to
 * back. Offsets are not stored: a zone's place follows from the lengths before it, so one wrong
 * length shifts whatever comes after. Most tests write through the fixture's two-zone instrument,
 * and the damaged or unusual files come from writeRawContainer.
 */
#include "SampleFiles.h"
#include "sampler/InstrumentContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// A file that can't be read gives an empty block, not a failure.
juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The manifest text of a container, found through its two length fields. */
juce::String manifestOf (const juce::File& file)
{
    // The name's length is at byte 8 and its text at 12, so the manifest's length is at 12 + n and
    // its text at 16 + n. For "Bells", n is 5, which gives 17 and 21. The offsets are used as
    // found, so the file must be a complete container.
    const auto bytes = fileBytes (file);
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    const auto n = juce::ByteOrder::littleEndianInt (data + 8);
    const auto m = juce::ByteOrder::littleEndianInt (data + 12 + n);
    return juce::String::fromUTF8 ((const char*) data + 16 + n, (int) m);
}

// writeInt stores the low byte first, as the format needs. The length counts UTF-8 bytes, not
// characters, and no terminator is written.
juce::MemoryBlock lengthPrefixed (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return out.getMemoryBlock();
}

/** A container built byte by byte: magic, name block, manifest, payload bytes. */
juce::File writeRawContainer (const juce::File& file, const juce::String& name, const juce::String& manifest, int payloadBytes = 0)
{
    // Nothing here compares the payload with the lengths in the manifest, so a test can make the
    // two disagree on purpose. The payload is just 0, 1, 2, ...: loading measures the audio but
    // doesn't decode it.
    juce::MemoryOutputStream out;
    out.write ("ORVOGIN1", 8);
    out << lengthPrefixed (name) << lengthPrefixed (manifest);

    for (int i = 0; i < payloadBytes; ++i)
        out.writeByte ((char) i);

    writeBytes (file, out.getData(), out.getDataSize());
    return file;
}

// Each test gets a fresh folder and error text. Within a test the error is shared by the calls, so
// its content carries over until a call sets it.
struct InstrumentContainerTest : ::testing::Test
{
    // Between them the two zones set the optional fields: the low one loop, gain and pan, the high
    // one velocity range, round robin and name. Each also leaves the other's fields at their
    // defaults, so both cases make the round trip. A further call writes the same two sample files
    // again.
    Instrument twoZoneInstrument()
    {
        Instrument instrument;
        instrument.name = "Bells";
        instrument.about = "Recorded in a church.";
        instrument.version = 3;
        instrument.rangeLow = 36;
        instrument.rangeHigh = 96;

        Zone low;
        // 300 frames here and 500 in the other zone: with different payload lengths, swapped or
        // misplaced audio can't pass unnoticed.
        low.sampleFile = writePcmWav (folder.getChildFile ("low.wav"), { sine16 (220.0, 44100.0, 300) }, 16);
        low.rootNote = 48;
        low.loNote = 0;
        low.hiNote = 59;
        low.loopEnabled = true;
        // Odd on purpose for the scaling test, where half of it, 50.5, has to be rounded.
        low.loopStart = 101;
        low.loopEnd = 200;
        low.gainDb = -3.5;
        low.pan = -0.25;

        Zone high;
        high.sampleFile = writePcmWav (folder.getChildFile ("high.wav"), { sine16 (440.0, 44100.0, 500) }, 16);
        high.rootNote = 72;
        high.loNote = 60;
        high.hiNote = 127;
        high.loVelocity = 10;
        high.hiVelocity = 100;
        high.roundRobin = 2;
        high.name = "High bell";

        instrument.zones = { low, high };
        return instrument;
    }

    TemporaryFolder folder;
    juce::String error;
};
} // namespace

TEST_F (InstrumentContainerTest, WrittenContainerReadsBackWithItsLayoutAndPayloads)
{
    const auto source = twoZoneInstrument();
    const auto file = folder.getChildFile ("bells.oin");
    // An empty converter means that each sample file is stored byte for byte, which the payload
    // comparison below relies on.
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (source, file, error, {})) << error;
    EXPECT_TRUE (error.isEmpty());

    const auto bytes = fileBytes (file);
    const auto* data = static_cast<const uint8_t*> (bytes.getData());
    // The magic and the two length fields take 16 bytes by themselves; the reads at computed
    // offsets below need at least those.
    ASSERT_GT (bytes.getSize(), 16u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) data, 8), "ORVOGIN1");
    const auto n = juce::ByteOrder::littleEndianInt (data + 8);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) data + 12, (int) n), "Bells");
    const auto m = juce::ByteOrder::littleEndianInt (data + 12 + n);
    const auto manifestText = manifestOf (file);

    // One line, keys in their fixed order.
    EXPECT_FALSE (manifestText.containsChar ('\n'));
    EXPECT_TRUE (manifestText.startsWith ("{\"name\": \"Bells\", \"about\": ")) << manifestText;
    const auto manifest = juce::JSON::parse (manifestText);
    juce::StringArray zoneKeys;

    // The parsed object keeps its properties in the order of the text, so this sees the order in
    // which they were written.
    for (const auto& property : manifest["zones"][0].getDynamicObject()->getProperties())
        zoneKeys.add (property.name.toString());

    // The low zone sets neither a round robin nor a name, and neither key is written. The loader
    // has to fill in the same defaults, which the comparison of the fields below confirms.
    EXPECT_EQ (zoneKeys.joinIntoString (","), "sampleLength,rootNote,loNote,hiNote,loVelocity,hiVelocity,gainDb,pan,loop");

    auto loaded = InstrumentContainer::loadInstrumentContainer (file, error);
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (loaded->name, "Bells");
    EXPECT_EQ (loaded->about, source.about);
    EXPECT_EQ (loaded->version, 3);
    EXPECT_EQ (loaded->rangeLow, 36);
    EXPECT_EQ (loaded->rangeHigh, 96);
    ASSERT_EQ (loaded->zones.size(), 2u);

    // The first payload follows the manifest directly: 16 fixed bytes plus both texts. Each zone
    // then moves the offset on by its own length.
    int64_t expectedOffset = 16 + (int64_t) n + (int64_t) m;

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& z = loaded->zones[i];
        const auto& s = source.zones[i];
        const auto sourceBytes = fileBytes (s.sampleFile);

        // A loaded zone has no sample file of its own. It points to a byte range of the container,
        // so that file has to stay in place for as long as the audio is needed.
        EXPECT_EQ (z.sampleFile, juce::File());
        EXPECT_EQ (z.containerFile, file);
        EXPECT_EQ (z.containerOffset, expectedOffset);
        EXPECT_EQ (z.containerLength, (int64_t) sourceBytes.getSize());
        EXPECT_EQ (juce::MemoryBlock (data + z.containerOffset, (size_t) z.containerLength), sourceBytes);
        expectedOffset += z.containerLength;

        EXPECT_EQ (z.rootNote, s.rootNote);
        EXPECT_EQ (z.loNote, s.loNote);
        EXPECT_EQ (z.hiNote, s.hiNote);
        EXPECT_EQ (z.loVelocity, s.loVelocity);
        EXPECT_EQ (z.hiVelocity, s.hiVelocity);
        EXPECT_EQ (z.loopEnabled, s.loopEnabled);
        EXPECT_EQ (z.loopStart, s.loopStart);
        EXPECT_EQ (z.loopEnd, s.loopEnd);
        EXPECT_EQ (z.roundRobin, s.roundRobin);
        EXPECT_EQ (z.name, s.name);
        EXPECT_DOUBLE_EQ (z.gainDb, s.gainDb);
        EXPECT_DOUBLE_EQ (z.pan, s.pan);
    }

    // The lengths add up to the file size, so the writer leaves neither padding nor a trailer.
    EXPECT_EQ (expectedOffset, (int64_t) bytes.getSize());

    // Bytes after the last payload are ignored.
    file.appendText ("trailing bytes");
    EXPECT_NE (InstrumentContainer::loadInstrumentContainer (file, error), nullptr) << error;
}

// Each file is damaged in one place and must give nullptr with the sentence for that place,
// followed by the full path. The order of the cases follows the loader's way through the file:
// magic, name, manifest, zones, audio.
TEST_F (InstrumentContainerTest, DamagedFilesFailWithTheirSentences)
{
    // Promises 4 bytes of audio; the case that uses it supplies 3.
    const juce::String oneZone = R"({"zones": [{"sampleLength": 4}]})";

    // In "hugename" the literal is split before "abc" because those letters are hex digits and
    // would otherwise join the last escape. "deep" nests 100000 arrays, which must end in an error
    // and not exhaust the stack. "hugeaudio" claims the largest 64-bit length, so adding an offset
    // to it would overflow; it has to be reported as truncated all the same. In "numbers" the
    // entries are no objects and are skipped, which leaves no zone.
    const struct { const char* name; std::function<void (const juce::File&)> write; const char* message; } cases[] {
        { "wrongmagic.oin", [] (const juce::File& f) { writeText (f, "ORVOGIN2 and more bytes than that"); }, "Not a valid ORVO instrument file: " },
        { "tiny.oin", [] (const juce::File& f) { writeText (f, "ORVO"); }, "Not a valid ORVO instrument file: " },
        { "missing.oin", [] (const juce::File&) {}, "Not a valid ORVO instrument file: " },
        { "noname.oin", [] (const juce::File& f) { writeText (f, "ORVOGIN1\x05"); }, "Instrument file is truncated (name block): " },
        { "hugename.oin", [] (const juce::File& f) { writeText (f, "ORVOGIN1\xff\xff\xff\xff" "abc"); }, "Instrument file is truncated (name block): " },
        { "shortmanifest.oin", [] (const juce::File& f)
            {
                // Built by hand because lengthPrefixed can only write true lengths: this one
                // claims 1000 bytes and supplies 2.
                juce::MemoryOutputStream out;
                out.write ("ORVOGIN1", 8);
                out << lengthPrefixed ("x");
                out.writeInt (1000);
                out << "{}";
                writeBytes (f, out.getData(), out.getDataSize());
            }, "Instrument file is truncated (manifest block): " },
        { "corrupt.oin", [] (const juce::File& f) { writeRawContainer (f, "x", "{not json"); }, "Instrument file's manifest is corrupt: " },
        { "array.oin", [] (const juce::File& f) { writeRawContainer (f, "x", "[1, 2]"); }, "Instrument file's manifest is corrupt: " },
        { "deep.oin", [] (const juce::File& f) { writeRawContainer (f, "x", juce::String::repeatedString ("[", 100000)); }, "Instrument file's manifest is corrupt: " },
        { "nozones.oin", [] (const juce::File& f) { writeRawContainer (f, "x", R"({"zones": {}})"); }, "Instrument manifest is missing its \"zones\" array: " },
        { "nolength.oin", [] (const juce::File& f) { writeRawContainer (f, "x", R"({"zones": [{"rootNote": 60}]})", 10); }, "A zone is missing a valid \"sampleLength\": " },
        { "zerolength.oin", [] (const juce::File& f) { writeRawContainer (f, "x", R"({"zones": [{"sampleLength": 0}]})", 10); }, "A zone is missing a valid \"sampleLength\": " },
        { "shortaudio.oin", [&] (const juce::File& f) { writeRawContainer (f, "x", oneZone, 3); }, "Instrument file is truncated (zone audio): " },
        { "hugeaudio.oin", [] (const juce::File& f) { writeRawContainer (f, "x", R"({"zones": [{"sampleLength": 9223372036854775807}]})", 3); }, "Instrument file is truncated (zone audio): " },
        { "numbers.oin", [] (const juce::File& f) { writeRawContainer (f, "x", R"({"zones": [5, "a"]})"); }, "Instrument file contained no valid zones: " },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        c.write (file);
        // Old text, to prove that the loader replaces the message and doesn't add to it.
        error = "left over";

        EXPECT_EQ (InstrumentContainer::loadInstrumentContainer (file, error), nullptr) << c.name;
        EXPECT_EQ (error, c.message + file.getFullPathName()) << c.name;
    }
}

TEST_F (InstrumentContainerTest, ManifestFieldsReadUnderTheirConditions)
{
    // The name block is empty, so the name has to come from the manifest. The 5 payload bytes are
    // the 3 and 2 that the two real zones claim.
    const auto file = writeRawContainer (folder.getChildFile ("m.oin"), "",
        R"({"name": "Piano", "version": -4, "rangeLow": 10, "rangeHigh": 200,
            "zones": [5, {"sampleLength": 3, "roundRobin": -2, "loop": {"enabled": true, "start": 10.9, "end": -3.7}},
                      {"sampleLength": 2, "loop": 7}]})", 5);

    auto loaded = InstrumentContainer::loadInstrumentContainer (file, error);
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (loaded->name, "Piano");
    EXPECT_EQ (loaded->version, 0);
    // 10 would be valid alone, but 200 is beyond the last key, and the range is taken or dropped
    // as a pair.
    EXPECT_EQ (loaded->rangeLow, -1);
    EXPECT_EQ (loaded->rangeHigh, -1);
    ASSERT_EQ (loaded->zones.size(), 2u);

    // The payload is the last 5 bytes, so this is where the first zone's audio must begin.
    const auto afterManifest = file.getSize() - 5;
    EXPECT_EQ (loaded->zones[0].containerOffset, afterManifest);     // the 5 consumed no payload
    EXPECT_EQ (loaded->zones[1].containerOffset, afterManifest + 3);
    EXPECT_EQ (loaded->zones[0].roundRobin, 0);
    EXPECT_TRUE (loaded->zones[0].loopEnabled);
    EXPECT_EQ (loaded->zones[0].loopStart, 10);
    // Fractions are cut towards zero: 10.9 gives 10 and -3.7 gives -3, where rounding down would
    // give -4.
    EXPECT_EQ (loaded->zones[0].loopEnd, -3);
    // A loop that is no object is ignored, and the zone itself stays valid.
    EXPECT_FALSE (loaded->zones[1].loopEnabled);
    // The default for a zone without a root note.
    EXPECT_EQ (loaded->zones[1].rootNote, 60);

    // Neither a name block nor a manifest name: an empty name, left out of folder listings.
    writeRawContainer (file, "", R"({"zones": [{"sampleLength": 1}]})", 1);
    loaded = InstrumentContainer::loadInstrumentContainer (file, error);
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (loaded->name, "");
    EXPECT_TRUE (InstrumentContainer::listAvailableInstruments (folder.getFolder()).empty());
}

// A converter may change the sample rate of the audio, so the writer multiplies the loop points by
// the ratio it reports; otherwise they would point to other places in the sound.
TEST_F (InstrumentContainerTest, WriterScalesLoopsByTheConverterRatio)
{
    auto instrument = twoZoneInstrument();
    instrument.rangeLow = 10;
    instrument.rangeHigh = 200;   // written even though a reader will not accept it

    // From 101 and 200: doubled they are 202 and 400, halved 50.5 and 100, and the 50.5 is rounded
    // up to 51.
    const struct { double ratio; int64_t start, end; } cases[] { { 2.0, 202, 400 }, { 1.0, 101, 200 }, { 0.5, 51, 100 } };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("converted.oin");
        const auto ok = InstrumentContainer::writeInstrumentContainer (instrument, file, error,
            [&] (const Zone& zone, juce::MemoryBlock& payload, double& ratio, juce::String&)
            {
                // The audio is passed on unchanged, so the ratio alone accounts for the moved loop
                // points.
                payload = fileBytes (zone.sampleFile);
                ratio = c.ratio;
                return true;
            });
        ASSERT_TRUE (ok) << error;

        const auto text = manifestOf (file);
        // Looks at the manifest's text because a loaded instrument can't show this: the loader
        // turns the pair into -1, as the last check in the loop confirms.
        EXPECT_TRUE (text.contains ("\"rangeLow\": 10, \"rangeHigh\": 200")) << c.ratio;

        auto loaded = InstrumentContainer::loadInstrumentContainer (file, error);
        ASSERT_NE (loaded, nullptr) << error;
        EXPECT_EQ (loaded->zones[0].loopStart, c.start) << c.ratio;
        EXPECT_EQ (loaded->zones[0].loopEnd, c.end) << c.ratio;
        EXPECT_EQ (loaded->rangeLow, -1);
    }

    EXPECT_EQ (instrument.zones[0].loopStart, 101);   // the caller's instrument is never changed
}

// A write either replaces the target completely or leaves it as it was, whichever step fails.
TEST_F (InstrumentContainerTest, FailedWritesReportAndLeaveTheOldFile)
{
    const auto target = folder.getChildFile ("keep.oin");
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (twoZoneInstrument(), target, error, {})) << error;
    // The good file's bytes, compared after each failure.
    const auto before = fileBytes (target);

    auto missingSample = twoZoneInstrument();
    // The second zone is the broken one, so the failure comes after the first sample could already
    // be read.
    missingSample.zones[1].sampleFile = folder.getChildFile ("gone.wav");

    // The converter's own text reaches the caller unchanged, while the other messages are the
    // writer's. The last case aims at a folder that doesn't exist, and the old file is compared
    // there too.
    const struct { const char* what; Instrument instrument; InstrumentContainer::Converter convert; juce::File file; juce::String message; } cases[] {
        { "no zones", Instrument(), {}, target, "Instrument has no zones to write." },
        { "converter", twoZoneInstrument(), [] (const Zone&, juce::MemoryBlock&, double&, juce::String& e) { e = "Resampling failed."; return false; },
          target, "Resampling failed." },
        { "missing sample", missingSample, {}, target, "Couldn't read sample: " + folder.getChildFile ("gone.wav").getFullPathName() },
        { "missing folder", twoZoneInstrument(), {}, folder.getChildFile ("nowhere/x.oin"),
          "Couldn't create: " + folder.getChildFile ("nowhere/x.oin").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (InstrumentContainer::writeInstrumentContainer (c.instrument, c.file, error, c.convert)) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        EXPECT_EQ (fileBytes (target), before) << c.what;
    }

    // Nothing but the target is left in the folder: the temporary sibling is gone.
    EXPECT_EQ (folder.getFolder().findChildFiles (juce::File::findFiles, false, "*.oin*").size(), 1);
}

// The listing goes by the name inside the container, not by the file name, and looks only at
// visible .oin files directly in the folder.
TEST_F (InstrumentContainerTest, ListingShowsNamedContainersSortedIgnoringCaseAndNoHiddenFile)
{
    auto instrument = twoZoneInstrument();

    // A hidden file is no instrument of the library: a save that died before its rename leaves
    // one, whole, under a temporary name.
    for (const auto& [fileName, name] : std::vector<std::pair<juce::String, juce::String>> {
             { "b.oin", "bells" }, { "B2.oin", "Bells" }, { "a.oin", "Zither" }, { ".hidden.oin", "accordion" },
             { ".a_temp5f3e9a1c.oin", "Zither" }, { "c.txt", "Cello" } })
    {
        // Writing succeeds for hidden names and for .txt as well, so these files are complete
        // containers and only the listing can leave them out.
        instrument.name = name;
        ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, folder.getChildFile (fileName), error, {})) << error;
    }

    // Has the right extension but no valid content; it must be skipped without spoiling the rest
    // of the list.
    writeText (folder.getChildFile ("junk.oin"), "not a container");
    folder.getChildFile ("sub").createDirectory();
    instrument.name = "Nested";
    // A valid container one level down, left out because the listing doesn't enter subfolders.
    ASSERT_TRUE (InstrumentContainer::writeInstrumentContainer (instrument, folder.getChildFile ("sub/n.oin"), error, {}));

    juce::StringArray names;

    for (const auto& entry : InstrumentContainer::listAvailableInstruments (folder.getFolder()))
        names.add (entry.displayName);

    ASSERT_EQ (names.size(), 3);
    // The two names are equal when case is ignored, so either order is correct.
    EXPECT_TRUE ((names[0] == "bells" && names[1] == "Bells") || (names[0] == "Bells" && names[1] == "bells"));
    EXPECT_EQ (names[2], "Zither");

    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (folder.getChildFile ("a.oin")), "Zither");
    // An empty name is also the answer for a file that is no container; there is no separate
    // error.
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (folder.getChildFile ("junk.oin")), "");
    // A folder that doesn't exist gives an empty list, just like one without instruments.
    EXPECT_TRUE (InstrumentContainer::listAvailableInstruments (folder.getChildFile ("does not exist")).empty());
}
