/*
 * Checks how an imported theme is played back by the engine: its transposition, where passes
 * start, how long they last and what happens without notes. Each engine test installs a template
 * with one part, puts a theme into import slot 0 where it needs one, renders blocks and compares
 * the events by sample position. Positions assume 24000 samples a beat and 96000 a measure.
 */
#include "engine/MidiImportReplayer.h"

#include "GenerativeEngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvo::test;

namespace
{
GenerativePart themePart (int channel)
{
    auto part = makePart (channel);
    part.kind = GenerativePart::MidiImport;
    return part;
}

// Each note is start, length, pitch and velocity, with times in beats. The length of the theme is
// set apart from its notes, so a pass can end in silence.
ParsedMidiImport themeOf (std::vector<ParsedMidiNote> notes, double lengthBeats, int keyRoot = 0)
{
    ParsedMidiImport theme;
    theme.notes = std::move (notes);
    theme.lengthBeats = lengthBeats;
    theme.keyRoot = keyRoot;
    return theme;
}
} // namespace

TEST (MidiImportReplayer, TransposesFromTheFilesKeyByTheShortestWay)
{
    // Shifts lie between -5 and 6. From C to G is 7 up, which becomes 5 down; the tritone, equally
    // far both ways, goes up. From A to D, -7 becomes 5.
    const struct { int fileKey, playingKey, shift; } cases[] {
        { 0, 0, 0 }, { 0, 7, -5 }, { 0, 6, 6 }, { 2, 0, -2 }, { 9, 2, 5 }, { 11, 0, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MidiImportReplayer::transposition (c.fileKey, c.playingKey), c.shift) << c.fileKey << " to " << c.playingKey;

    // A theme in C played in G sounds five semitones lower, with its own rhythm and dynamics.
    GenerativeEngine engine;
    install (engine, makeTemplate ({ themePart (3) }, 7));
    engine.getMidiImports()[0] = themeOf ({ { 0.0, 1.0, 60, 127 }, { 1.0, 0.5, 64, 1 }, { 2.5, 0.5, 67, 64 } }, 4.0);

    // Ends 1000 samples before the four-beat pass is over, so no event of a second pass gets in.
    const auto events = render (engine, 95000, 512);
    const std::vector<RenderedEvent> expected {
        { 0, true, 3, 55, 127, 0, 0 },
        { 24000, false, 3, 55, 0, 0, 0 },
        { 24000, true, 3, 59, 2, 0, 0 },
        { 36000, false, 3, 59, 0, 0, 0 },
        { 60000, true, 3, 62, 64, 0, 0 },
        { 72000, false, 3, 62, 0, 0, 0 },
    };
    EXPECT_TRUE (events == expected) << events.size() << " events";
}

TEST (MidiImportReplayer, APartEnteringAtMeasureFiveStartsItsPassThere)
{
    // Three-beat passes would straddle the start of measure 5; the entry restarts the pass there.
    auto part = themePart (2);
    part.arrangeEnterMeasure = 5;
    // Chance is set to skip passes, yet the one at the entry must still play.
    part.midiPlayPercent = 0.0f;

    GenerativeEngine engine;
    install (engine, makeTemplate ({ part }));
    engine.getMidiImports()[0] = themeOf ({ { 0.0, 0.5, 60, 100 }, { 1.0, 0.5, 62, 100 }, { 2.0, 0.5, 64, 100 } }, 3.0);

    // Six measures leave two after the entry, so passes due three and six beats later would show
    // up as extra notes.
    const auto ons = noteOnsOf (render (engine, 96000 * 6, 512));
    ASSERT_EQ (ons.size(), 3u) << "one pass plays at the entry; later passes are skipped by chance";
    EXPECT_EQ (ons[0].sample, 4 * 96000);
    EXPECT_EQ (ons[0].note, 60);
    EXPECT_EQ (ons[2].sample, 4 * 96000 + 48000);
}

TEST (MidiImportReplayer, AOneBeatFileAtAFastClockStillMovesOn)
{
    auto part = themePart (1);
    // At four times the speed the one-beat file would take 6000 samples, less than the shortest
    // pass allowed.
    part.tempoMultiplier = 4.0f;

    GenerativeEngine engine;
    install (engine, makeTemplate ({ part }));
    engine.getMidiImports()[0] = themeOf ({ { 0.0, 0.25, 60, 100 } }, 1.0);

    // Each pass lasts at least one beat (24000 samples), so a second holds two note-ons.
    juce::MidiBuffer buffer;
    int events = 0;

    // 93 blocks of 512 are 47616 samples, just short of the third pass at 48000. The passes at 0
    // and 24000 each give a note-on and a note-off, four events in all.
    for (int block = 0; block < 93; ++block)
    {
        buffer.clear();
        engine.renderNextBlock (buffer, 512);
        // Stops at the first block that is flooded with events, as would happen if passes repeated
        // without moving on.
        ASSERT_LE (buffer.getNumEvents(), 4) << "block " << block;
        events += buffer.getNumEvents();
    }

    EXPECT_EQ (events, 4);
}

TEST (MidiImportReplayer, APartWithoutNotesLooksAgainEverySecond)
{
    GenerativeEngine engine;
    install (engine, makeTemplate ({ themePart (1) }));
    const auto events = render (engine, 48000 * 3 + 100, 100);

    EXPECT_TRUE (events.empty());
    // The part looks at 0, 48000, 96000 and 144000. Rendering ends 100 samples after the last of
    // these, so the next look is due at 192000.
    EXPECT_EQ (engine.getPartState (0).nextDecisionSample, 48000 * 4);
}

TEST (MidiImportReplayer, OctaveShiftsFarOutOfRangeEndAtTheEdgesOfMidi)
{
    // Pitches stop at the limit instead of folding back by octaves: 60 + 132 is 192 and gives 127,
    // not another C. For the extreme shifts, twelve times the octaves doesn't fit in an int, so
    // the limit can't simply be applied to an int product.
    const struct { int octaves; int note; } cases[] {
        { 1, 72 }, { -2, 36 }, { 11, 127 }, { -11, 0 },
        { std::numeric_limits<int>::max(), 127 }, { std::numeric_limits<int>::min(), 0 },
    };

    for (const auto& c : cases)
    {
        auto part = themePart (1);
        part.midiOctaveShift = c.octaves;

        GenerativeEngine engine;
        install (engine, makeTemplate ({ part }));
        engine.getMidiImports()[0] = themeOf ({ { 0.0, 1.0, 60, 100 } }, 4.0);

        // 4096 samples are less than the note's one beat, so a single note-on is due.
        const auto ons = noteOnsOf (render (engine, 4096, 512));
        ASSERT_EQ (ons.size(), 1u) << c.octaves;
        EXPECT_EQ (ons[0].note, c.note) << c.octaves;
    }
}
