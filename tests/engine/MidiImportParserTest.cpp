/*
 * Checks how a MIDI file becomes a list of notes in beats with a length, a key and an error
 * sentence. Most tests build the file's bytes from TrackBytes, write them to a temporary folder
 * through ImportCase and compare the parsed result with expectNotes(). Others call the file name
 * and top voice helpers directly, feed in damaged files, or run over the corpus folder in the test
 * data. Positions in the fixtures are beats of 480 ticks, so expected values can be worked out by
 * hand.
 */
#include "engine/MidiImportParser.h"

#include "engine/MidiFileEventsFixtures.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
// Owns the temporary folder its files are written to, so one case can parse several files. Parsing
// twice under the same name writes to the same path.
struct ImportCase
{
    TemporaryFolder folder;

    // The name matters: a key named in it takes precedence over the one found in the notes. The
    // default "import.mid" names none.
    ParsedMidiImport parse (const std::vector<std::uint8_t>& bytes,
                            GenerativePart::MidiQuantize quantize = GenerativePart::QuantizeOff,
                            bool melodyOnly = false,
                            bool triplets = false,
                            const char* name = "import.mid")
    {
        const auto file = writeMidiFile (folder.getChildFile (name), bytes);
        const auto result = MidiImportParser::parseFile (file, quantize, melodyOnly, triplets);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The caller still gets the failed result.
        EXPECT_FALSE (result.failed) << result.errorMessage;
        return result;
    }
};

/** One track of notes given as (start, length) in beats at 120 BPM. */
TrackBytes notesTrack (std::initializer_list<std::tuple<double, double, int>> notes)
{
    struct Event { int tick; bool on; int note; };
    std::vector<Event> events;

    for (const auto& [start, length, note] : notes)
    {
        events.push_back ({ (int) std::lround (start * ticks), true, note });
        // The end is rounded from start plus length, not from the length alone, so a note that
        // ends where another starts lands on the same tick.
        events.push_back ({ (int) std::lround ((start + length) * ticks), false, note });
    }

    // Deltas are unsigned, so events must be in time order. At equal ticks releases go first;
    // otherwise a repeated pitch would start again before its earlier note had ended.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
                      { return a.tick < b.tick || (a.tick == b.tick && ! a.on && b.on); });

    TrackBytes track;
    int now = 0;

    for (const auto& e : events)
    {
        if (e.on)
            track.noteOn ((std::uint32_t) (e.tick - now), e.note);
        else
            track.noteOff ((std::uint32_t) (e.tick - now), e.note);

        now = e.tick;
    }

    // The end-of-track falls on the last release, so it adds no length of its own.
    return track.endOfTrack();
}

// Compares in order, so the result must be sorted as the expected list is. Velocities are left to
// the caller.
void expectNotes (const ParsedMidiImport& result, std::initializer_list<std::tuple<double, double, int>> expected)
{
    // Stops here on a different count, since the loop below indexes the notes by the expected
    // list.
    ASSERT_EQ (result.notes.size(), expected.size());
    size_t i = 0;

    for (const auto& [start, length, note] : expected)
    {
        // The tolerance is for starts such as 1/3, which have no exact binary value.
        EXPECT_NEAR (result.notes[i].startBeats, start, 1e-9) << "note " << i;
        EXPECT_NEAR (result.notes[i].lengthBeats, length, 1e-9) << "note " << i;
        EXPECT_EQ (result.notes[i].note, note) << "note " << i;
        ++i;
    }
}
} // namespace

TEST (MidiImportParser, FormatZeroWithRunningStatusBecomesNotesInBeats)
{
    // 100 BPM; the second and third notes use running status, the last note-off is a note-on
    // with velocity 0, and a note-on that is never released is left out.
    auto track = TrackBytes()
                     .tempo (0, 600000)
                     .noteOn (0, 60, 90)
                     .raw (ticks, { 60, 0 })                // running status: C off
                     .raw (0, { 64, 70 })                   // running status: E on
                     .raw (ticks / 2, { 0x80, 64, 0 })
                     .noteOn (0, 67, 110)
                     .noteOn (ticks, 72)                    // never released
                     .raw (0, { 0x90, 67, 0 })
                     .endOfTrack (ticks);

    ImportCase c;
    const auto result = c.parse (midiFileBytes (0, ticks, { track }));
    expectNotes (result, { { 0.0, 1.0, 60 }, { 1.0, 0.5, 64 }, { 1.5, 1.0, 67 } });
    EXPECT_EQ (result.notes[0].velocity, 90);
    EXPECT_EQ (result.notes[1].velocity, 70);
    // The deltas add up to 1680 ticks, or 3.5 beats, and the length is expected to be rounded up
    // from there.
    EXPECT_DOUBLE_EQ (result.lengthBeats, 4.0);   // the end-of-track a beat after the last release
    EXPECT_TRUE (result.lengthFromEndOfTrack);
}

// Notes of different tracks must come out in one list ordered by start: the tune's note at beat 1
// goes between the two bass notes.
TEST (MidiImportParser, MergesTheTracksOfAFormatOneFile)
{
    auto conductor = TrackBytes().tempo (0, 500000).endOfTrack (ticks * 20);   // no notes: no length
    auto bass = notesTrack ({ { 0.0, 2.0, 36 }, { 4.0, 3.5, 43 } });
    auto tune = notesTrack ({ { 1.0, 1.0, 72 } });

    ImportCase c;
    const auto result = c.parse (midiFileBytes (1, ticks, { conductor, bass, tune }));
    expectNotes (result, { { 0.0, 2.0, 36 }, { 1.0, 1.0, 72 }, { 4.0, 3.5, 43 } });
    EXPECT_DOUBLE_EQ (result.lengthBeats, 8.0);   // notes end at 7.5
    EXPECT_FALSE (result.lengthFromEndOfTrack);

    // An end-of-track of a track with notes, later than the notes, sets the length.
    auto longTune = notesTrack ({ { 0.0, 1.0, 60 } });
    // Takes off the four bytes of the old end-of-track, a zero delta and ff 2f 00. The new one
    // comes 5280 ticks after the release at tick 480, which makes 5760 ticks or 12 beats.
    longTune.bytes.resize (longTune.bytes.size() - 4);
    longTune.endOfTrack (ticks * 12 - ticks);
    const auto extended = c.parse (midiFileBytes (1, ticks, { conductor, longTune }));
    EXPECT_DOUBLE_EQ (extended.lengthBeats, 12.0);
    EXPECT_TRUE (extended.lengthFromEndOfTrack);
}

// Roots are pitch classes with C as 0, and accidentals wrap round the octave: C flat is 11 and B
// sharp is 0. The mode word must end where the match ends, so "Cminority" names no key, and a
// hyphen between letter and mode prevents a match as well.
TEST (MidiImportParser, KeyFromTheFileNameLastMatchWins)
{
    const struct { const char* name; bool found; int root; bool minor; } cases[] {
        { "Theme in D Minor", true, 2, true },
        { "Eb maj - bass", true, 3, false },
        { "C major to A minor", true, 9, true },
        { "f#min", true, 6, true },
        { "Cb Major", true, 11, false },
        { "B# minor", true, 0, true },
        { "CB Major", true, 0, false },        // an upper-case B is no flat
        { "Cminority", false, 0, false },
        { "H minor", false, 0, false },
        { "test-c-major-scale", false, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto key = MidiImportParser::inferKeyFromFilename (c.name);
        ASSERT_EQ (key.has_value(), c.found) << c.name;

        if (key)
        {
            EXPECT_EQ (key->root, c.root) << c.name;
            EXPECT_EQ (key->isMinor, c.minor) << c.name;
        }
    }
}

TEST (MidiImportParser, NamedKeyWinsButAConflictWithTheNotesIsReported)
{
    // E minor notes.
    auto eMinor = notesTrack ({ { 0, 1, 64 }, { 1, 1, 67 }, { 2, 1, 71 }, { 3, 1, 66 }, { 4, 1, 64 }, { 5, 1, 59 }, { 6, 2, 64 } });
    const auto bytes = midiFileBytes (0, ticks, { eMinor });

    ImportCase c;
    // G major holds all the notes of this melody, yet a conflict is expected: the two keys are
    // compared by root and mode, not by whether the notes fit. The named key is returned, and the
    // analyzer's own finding is kept beside it.
    const auto named = c.parse (bytes, GenerativePart::QuantizeOff, false, false, "Tune in G major.mid");
    EXPECT_EQ (named.keyRoot, 7);
    EXPECT_FALSE (named.isMinor);
    EXPECT_TRUE (named.keyConflict);
    EXPECT_EQ (named.analyzerKeyRoot, 4);
    EXPECT_TRUE (named.analyzerIsMinor);

    const auto agreeing = c.parse (bytes, GenerativePart::QuantizeOff, false, false, "Tune in E minor.mid");
    EXPECT_FALSE (agreeing.keyConflict);

    // With no key in the name, the analyzer's key becomes the result and there is nothing to
    // conflict with.
    const auto unnamed = c.parse (bytes, GenerativePart::QuantizeOff, false, false, "Tune.mid");
    EXPECT_EQ (unnamed.keyRoot, 4);
    EXPECT_TRUE (unnamed.isMinor);
    EXPECT_FALSE (unnamed.keyConflict);
}

TEST (MidiImportParser, QuantisesOntoTheGrid)
{
    ImportCase c;

    // 16th triplets: a grid of 1/6 beat moves 0.3 to 1/3.
    auto triplet = c.parse (midiFileBytes (0, ticks, { notesTrack ({ { 0.3, 0.5, 60 } }) }),
                            GenerativePart::Quantize16th, false, true);
    // 0.3 beats is 1.8 steps of 1/6 and rounds to step 2. The length of 0.5 is three whole steps
    // already.
    expectNotes (triplet, { { 1.0 / 3.0, 0.5, 60 } });

    // Quarter grid: 0.9 and 1.1 both fall on 1 and only the first survives; a short note lasts
    // one step; the chord at 3 keeps one note.
    auto quarter = c.parse (midiFileBytes (0, ticks, { notesTrack ({ { 0.9, 1.0, 60 }, { 1.1, 1.0, 62 },
                                                                     { 2.1, 0.2, 64 }, { 3.0, 1.0, 65 }, { 3.0, 1.0, 69 } }) }),
                            GenerativePart::QuantizeQuarter);
    // Must come before the next line, which reads notes[2] while building its expected list.
    ASSERT_EQ (quarter.notes.size(), 3u);
    // The third pitch is taken from the result itself, so the test leaves open whether 65 or 69
    // survives from the chord.
    expectNotes (quarter, { { 1.0, 1.0, 60 }, { 2.0, 1.0, 64 }, { 3.0, 1.0, quarter.notes[2].note } });
    EXPECT_DOUBLE_EQ (quarter.lengthBeats, 4.0);

    // Off leaves starts as they are, triplets or not.
    auto off = c.parse (midiFileBytes (0, ticks, { notesTrack ({ { 0.3, 0.5, 60 } }) }), GenerativePart::QuantizeOff, false, true);
    expectNotes (off, { { 0.3, 0.5, 60 } });
}

TEST (MidiImportParser, MelodyOnlyKeepsTheTopVoice)
{
    ImportCase c;
    // The held 60 is cut in two by the higher 64: it sounds from 0 to 1, gives way for a beat and
    // returns from 2 to 4.
    const auto held = c.parse (midiFileBytes (0, ticks, { notesTrack ({ { 0, 4, 60 }, { 1, 1, 64 } }) }),
                               GenerativePart::QuantizeOff, true);
    expectNotes (held, { { 0, 1, 60 }, { 1, 1, 64 }, { 2, 2, 60 } });

    // A melody line passing over a chord: the chord's top note fills the gaps.
    const auto line = MidiImportParser::extractTopVoice ({ { 0, 2, 48, 80 }, { 0, 2, 55, 80 }, { 0.5, 0.5, 72, 90 },
                                                           { 1.0, 0.5, 50, 90 }, { 3, 1, 40, 10 } });
    // The 50 at beat 1 lies below the 55 still sounding, so it is dropped and doesn't split the
    // 55, which returns as one note from 1 to 2. The silence from 2 to 3 stays, and the low 40 is
    // kept because nothing sounds above it.
    const std::vector<std::tuple<double, double, int>> expected { { 0, 0.5, 55 }, { 0.5, 0.5, 72 }, { 1.0, 1.0, 55 }, { 3, 1, 40 } };
    ASSERT_EQ (line.size(), expected.size());

    for (size_t i = 0; i < line.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (line[i].startBeats, std::get<0> (expected[i])) << i;
        EXPECT_DOUBLE_EQ (line[i].lengthBeats, std::get<1> (expected[i])) << i;
        EXPECT_EQ (line[i].note, std::get<2> (expected[i])) << i;
    }

    // The 72 keeps its own velocity rather than taking that of the chord around it.
    EXPECT_EQ (line[1].velocity, 90);
}

// Each damaged file is a copy of one good file with a single thing spoilt, so the failure can be
// traced to that change.
TEST (MidiImportParser, MissingAndDamagedFilesFailWithTheirSentence)
{
    TemporaryFolder folder;
    const auto good = midiFileBytes (1, ticks, { notesTrack ({ { 0, 1, 60 }, { 1, 1, 62 } }) });

    const auto write = [&] (const char* name, std::vector<std::uint8_t> bytes)
    {
        return writeMidiFile (folder.getChildFile (name), bytes);
    };

    auto truncated = good;
    // Cuts off the end-of-track and the last byte of the final note-off, while the chunk still
    // declares its full size.
    truncated.resize (good.size() - 5);
    auto headerOnly = good;
    // Keeps the 14 bytes of the header chunk, which still announces one track.
    headerOnly.resize (14);
    auto hugeTrackClaim = good;
    // Offset 18 is the high byte of the first track's size: 14 header bytes and the four letters
    // of MTrk come before it.
    hugeTrackClaim[18] = 0x7f;    // the track chunk claims about 2 GB
    auto noDivision = good;
    // With no ticks per quarter note, ticks can't be converted to beats.
    noDivision[12] = noDivision[13] = 0;
    auto smpteWithoutSubframes = good;
    // A set top bit switches the division to SMPTE time: 0xe7 is -25, for 25 frames a second, and
    // the second byte gives the ticks per frame, here none.
    smpteWithoutSubframes[12] = 0xe7;
    smpteWithoutSubframes[13] = 0;

    const auto emptyFile = folder.getChildFile ("empty.mid");
    // The file has to exist, or the case would get the "not found" sentence instead.
    ASSERT_TRUE (emptyFile.create());

    const struct { juce::File file; const char* start; } cases[] {
        { folder.getChildFile ("absent.mid"), "MIDI file not found: " },
        { folder.getFolder(), "MIDI file not found: " },
        { juce::File(), "MIDI file not found: " },
        { write ("truncated.mid", truncated), "Not a valid MIDI file: " },
        { write ("header-only.mid", headerOnly), "Not a valid MIDI file: " },
        { write ("huge-claim.mid", hugeTrackClaim), "Not a valid MIDI file: " },
        { write ("no-division.mid", noDivision), "Not a valid MIDI file: " },
        { write ("smpte.mid", smpteWithoutSubframes), "Not a valid MIDI file: " },
        { emptyFile, "Not a valid MIDI file: " },
    };

    for (const auto& c : cases)
    {
        // Quantising and melody-only are switched on so that a failed result is shown to come back
        // empty with them too.
        const auto result = MidiImportParser::parseFile (c.file, GenerativePart::Quantize8th, true, false);
        EXPECT_TRUE (result.failed) << c.file.getFileName();
        EXPECT_EQ (result.errorMessage, c.start + c.file.getFullPathName());
        EXPECT_TRUE (result.notes.empty());
        EXPECT_EQ (result.lengthBeats, 0.0);
        EXPECT_EQ (result.keyRoot, 0);
    }
}

// The end-of-track at beat 8 gives no length because its track has no notes. The key still comes
// from the signature: two sharps in major is D, root 2.
TEST (MidiImportParser, FileWithoutNotesIsNoFailure)
{
    ImportCase c;
    const auto result = c.parse (midiFileBytes (1, ticks, { TrackBytes().keySignature (0, 2, false).endOfTrack (ticks * 8) }));
    EXPECT_TRUE (result.notes.empty());
    EXPECT_EQ (result.lengthBeats, 0.0);
    EXPECT_FALSE (result.lengthFromEndOfTrack);
    EXPECT_EQ (result.keyRoot, 2);
}

TEST (MidiImportParser, EveryCorpusFileImportsOrFailsWithASentence)
{
    const auto corpus = testdataFolder().getChildFile ("midi-corpus");
    const auto files = corpus.findChildFiles (juce::File::findFiles, false, "*.mid");
    // An empty list would let the loop below pass without checking a single file.
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        for (const auto melodyOnly : { false, true })
        {
            const auto result = MidiImportParser::parseFile (file, GenerativePart::Quantize16th, melodyOnly, false);

            if (result.failed)
            {
                // Failing is allowed here as long as the sentence is one of these two and carries
                // the full path.
                EXPECT_TRUE (result.errorMessage == "Not a valid MIDI file: " + file.getFullPathName()
                             || result.errorMessage == "Couldn't open MIDI file: " + file.getFullPathName())
                    << result.errorMessage;
                continue;
            }

            // These limits have to hold after quantising as well, where a short note could
            // otherwise shrink to no length. A velocity of 0 would mean a release.
            for (const auto& note : result.notes)
            {
                EXPECT_GT (note.lengthBeats, 0.0) << file.getFileName();
                EXPECT_TRUE (note.note >= 0 && note.note <= 127) << file.getFileName();
                EXPECT_TRUE (note.velocity >= 1 && note.velocity <= 127) << file.getFileName();
            }
        }
    }

    const auto scale = MidiImportParser::parseFile (corpus.getChildFile ("test-c-major-scale.mid"), GenerativePart::QuantizeOff, false, false);
    ASSERT_FALSE (scale.failed);
    expectNotes (scale, { { 0, 1, 60 }, { 1, 1, 62 }, { 2, 1, 64 }, { 3, 1, 65 }, { 4, 1, 67 }, { 5, 1, 69 }, { 6, 1, 71 }, { 7, 1, 72 } });
    // The hyphens keep the file name from naming a key, so this root comes from the file's
    // contents.
    EXPECT_EQ (scale.keyRoot, 0);
    EXPECT_FALSE (scale.isMinor);
    EXPECT_DOUBLE_EQ (scale.lengthBeats, 8.0);
}
