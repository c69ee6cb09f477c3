/*
 * Checks how AutoMapper turns placed files into the zones of an Instrument, first from results
 * made in memory, then from folders on disk in Melodic and DrumKit mode. Melodic zones share out
 * the whole keyboard between the roots, while drum zones cover a single key each. Within a root,
 * velocity ranks become layers, and takes become round robins in a melodic instrument but are
 * dropped in a drum kit. Expected zones are compared as whole lists, so their order counts as well
 * as their values.
 */
#include "sampler/AutoMapper.h"

#include "sampler/SampleFolderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace
{
using Result = AutoMapper::FileResult;

// Derives the outcome from the root: 0 or more counts as placed by its name, -1 as not placed.
// Take 0 means that the name gave no take number.
Result resultOn (const char* name, int root, int rank = -1, int take = 0)
{
    Result result;
    result.file = juce::File ("/samples").getChildFile (name);
    result.rootNote = result.autoRootNote = root;
    result.outcome = result.autoOutcome = root >= 0 ? AutoMapper::NameUnchecked : AutoMapper::NotPlaced;
    result.velocityRank = rank;
    result.roundRobin = take;
    return result;
}

// The zone fields these tests decide on, in a form that can be compared and printed. Key and
// velocity ranges include both ends.
struct ZoneView
{
    juce::String file;
    int root, lowKey, highKey, lowVelocity, highVelocity, roundRobin;

    bool operator== (const ZoneView& other) const
    {
        return file == other.file && root == other.root && lowKey == other.lowKey && highKey == other.highKey
            && lowVelocity == other.lowVelocity && highVelocity == other.highVelocity && roundRobin == other.roundRobin;
    }
};

// Lets GoogleTest print a readable zone when a comparison fails. It must stay in the namespace of
// ZoneView, where argument-dependent lookup finds it.
std::ostream& operator<< (std::ostream& out, const ZoneView& z)
{
    return out << z.file << " root " << z.root << " keys " << z.lowKey << ".." << z.highKey
               << " vel " << z.lowVelocity << ".." << z.highVelocity << " rr " << z.roundRobin;
}

// Keeps the instrument's zone order, so comparing two views checks the order too.
std::vector<ZoneView> viewOf (const Instrument& instrument)
{
    std::vector<ZoneView> zones;

    for (const auto& z : instrument.zones)
        zones.push_back ({ z.sampleFile.getFileName(), z.rootNote, z.loNote, z.hiNote, z.loVelocity, z.hiVelocity, z.roundRobin });

    return zones;
}
} // namespace

// The lower root's range ends at the midpoint, rounded down, and the next one starts a key higher.
// Roots 60 and 63 have their middle at 61.5, which gives 0..61 and 62..127. The lowest range is
// stretched down to 0 and the highest up to 127, so no key is left without a zone.
TEST (FolderInstrumentBuilder, SplitsTheKeyboardHalfwayBetweenRoots)
{
    // The last case lists its roots from high to low and expects ranges from low to high: zones
    // follow the root, not the order of the results.
    const struct { std::vector<int> roots; std::vector<std::pair<int, int>> ranges; } cases[] {
        { { 48, 60, 72 }, { { 0, 54 }, { 55, 66 }, { 67, 127 } } },
        { { 60, 64 },     { { 0, 62 }, { 63, 127 } } },   // the exact middle goes to the lower root
        { { 60, 63 },     { { 0, 61 }, { 62, 127 } } },
        { { 60 },         { { 0, 127 } } },
        { { 127, 0 },     { { 0, 63 }, { 64, 127 } } },
    };

    for (const auto& c : cases)
    {
        std::vector<Result> results;

        for (int root : c.roots)
            results.push_back (resultOn ("x.wav", root));

        // Must leave no trace: neither a zone of its own nor a border that would cut into the
        // ranges of the placed roots.
        results.push_back (resultOn ("unplaced.wav", -1));

        const auto instrument = AutoMapper::buildFromResults ("Keys", results);
        ASSERT_NE (instrument, nullptr);
        EXPECT_EQ (orvo::test::keyRangesOf (*instrument), c.ranges) << "first root " << c.roots.front();
        EXPECT_EQ (instrument->name, "Keys");
        // -1 means that no playing range is set; the builder doesn't derive one from the zones.
        EXPECT_EQ (instrument->rangeLow, -1);
    }
}

// Ranks only order the layers, and the number of layers sets their width: two give 0..63 and
// 64..127, three give 0..42, 43..84 and 85..127. A lone rank, such as the 5 on root 84, therefore
// covers 0..127.
TEST (FolderInstrumentBuilder, StacksVelocityLayersAndNumbersTakes)
{
    const std::vector<Result> results {
        resultOn ("Piano_C4.wav",    60),
        resultOn ("Piano_C4_ff.wav", 60, 7),
        resultOn ("Piano_C5.wav",    72),
        resultOn ("A_rr2.wav",       84, 5, 2),
        resultOn ("B.wav",           84, 5, 0),
        resultOn ("C_rr1.wav",       84, 5, 1),
        resultOn ("D_pp.wav",        96, 1),
        resultOn ("D_mf.wav",        96, 5),
        resultOn ("D_ff.wav",        96, 7),
    };

    const auto instrument = AutoMapper::buildFromResults ("", results);
    ASSERT_NE (instrument, nullptr);
    // An empty name is passed on as it is, with no default put in its place.
    EXPECT_EQ (instrument->name, "");

    // The files on 84 stand in the order of their original takes 0, 1, 2, though the first then
    // gets number 3. On the other roots no file has a take number, so roundRobin stays 0 there.
    // The key borders come from the midpoints of 60, 72, 84 and 96: 66, 78 and 90.
    const std::vector<ZoneView> expected {
        { "Piano_C4.wav",    60,  0,  66,  0,  63, 0 },
        { "Piano_C4_ff.wav", 60,  0,  66, 64, 127, 0 },
        { "Piano_C5.wav",    72, 67,  78,  0, 127, 0 },
        { "B.wav",           84, 79,  90,  0, 127, 3 },   // no take: after the highest one
        { "C_rr1.wav",       84, 79,  90,  0, 127, 1 },
        { "A_rr2.wav",       84, 79,  90,  0, 127, 2 },
        { "D_pp.wav",        96, 91, 127,  0,  42, 0 },
        { "D_mf.wav",        96, 91, 127, 43,  84, 0 },
        { "D_ff.wav",        96, 91, 127, 85, 127, 0 },
    };
    EXPECT_EQ (viewOf (*instrument), expected);

    // Without a single placed file there is no instrument at all, rather than one with an empty
    // zone list.
    EXPECT_EQ (AutoMapper::buildFromResults ("None", { resultOn ("a.wav", -1), resultOn ("b.wav", -1) }), nullptr);
}

TEST (FolderInstrumentBuilder, MapsAMelodicFolderByNamesAndAudio)
{
    orvo::test::TemporaryFolder folder;
    // The folder's own name becomes the instrument's name, so the samples go into a subfolder with
    // a known one.
    const auto strings = folder.getChildFile ("Strings");
    // Silence gives no pitch, so this root rests on the name alone: C3 is 48. The words pp and ff
    // turn the two files into layers of one root instead of duplicates.
    orvo::test::writeSineWav (strings.getChildFile ("Str_C3_pp.wav"), 0.0);
    orvo::test::writeSineWav (strings.getChildFile ("Str_C3_ff.wav"), 0.0);
    orvo::test::writeSineWav (strings.getChildFile ("Str_A4.wav"), 440.0);
    orvo::test::writeSineWav (strings.getChildFile ("Str_x.wav"), 0.0);
    orvo::test::writeSineWav (strings.getChildFile ("Str_A4_copy.wav"), 440.0);

    auto formats = orvo::test::basicFormats();
    // All three start with old content, to show that the builder replaces what its caller passes
    // in.
    juce::StringArray unmatched { "stale" }, notes { "stale" };
    juce::String error { "stale" };
    const auto instrument = AutoMapper::buildFromFolder (strings, *formats, AutoMapper::FileNames, unmatched, notes,
                                                         error, AutoMapper::Melodic);
    ASSERT_NE (instrument, nullptr);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (notes.isEmpty());
    // Both A4 files are equally well founded, so the one listed first, Str_A4.wav, keeps the
    // place.
    EXPECT_EQ (unmatched, (juce::StringArray { "Str_A4_copy.wav (duplicate root note with another file)", "Str_x.wav" }));
    EXPECT_EQ (instrument->name, "Strings");

    // The middle of 48 and 69 is 58.5, so the lower root reaches up to 58 and A4 starts at 59.
    const std::vector<ZoneView> expected {
        { "Str_C3_pp.wav", 48,  0, 58,  0,  63, 0 },
        { "Str_C3_ff.wav", 48,  0, 58, 64, 127, 0 },
        { "Str_A4.wav",    69, 59, 127, 0, 127, 0 },
    };
    EXPECT_EQ (viewOf (*instrument), expected);

    // Nothing placeable: the summary is still filled.
    const auto unnamed = folder.getChildFile ("Unnamed");
    orvo::test::writeSineWav (unnamed.getChildFile ("Pad.wav"), 0.0);
    EXPECT_EQ (AutoMapper::buildFromFolder (unnamed, *formats, AutoMapper::CheckAgainstAudio, unmatched, notes, error,
                                            AutoMapper::Melodic), nullptr);
    EXPECT_EQ (error, "Couldn't infer a root note for any audio file in this folder.");
    // Exactly one entry: the two names from the build before have been cleared.
    EXPECT_EQ (unmatched, juce::StringArray ("Pad.wav"));

    // A missing folder fails with the same sentence in DrumKit mode as in Melodic mode.
    EXPECT_EQ (AutoMapper::buildFromFolder (folder.getChildFile ("missing"), *formats, AutoMapper::FileNames, unmatched,
                                            notes, error, AutoMapper::DrumKit), nullptr);
    EXPECT_EQ (error, "Not a folder: " + folder.getChildFile ("missing").getFullPathName());
}

// A drum gets its key from a note name or number in the file name, or else from a drum word. Files
// on one key become velocity layers when their ranks differ; when they don't, one take is kept and
// the rest are reported.
TEST (FolderInstrumentBuilder, MapsADrumKitFromNamesWithTakesAndUnknownFiles)
{
    orvo::test::TemporaryFolder folder;
    const auto kit = folder.getChildFile ("Kit");

    // The drum-kit builder only asks whether a file holds audio, so a few frames of silence will do.
    for (auto* path : { "Kick_1.wav", "Kick_2.wav", "Snare_038.wav", "Perc_C1.wav", "Perc_12.wav", "Snare_mf.wav",
                        "Snare_ff.wav", "Toms/Tom_Lo.wav", "Crash_a_rr2.wav", "Crash_b_rr1.wav" })
        orvo::test::writeSineWav (kit.getChildFile (path), 0.0, 44100.0, 0.001);

    // No sample file, so it must appear neither among the zones nor among the unmatched files.
    orvo::test::writeText (kit.getChildFile ("readme.txt"), "");

    auto formats = orvo::test::basicFormats();
    juce::StringArray unmatched, notes;
    juce::String error;
    const auto instrument = AutoMapper::buildFromFolder (kit, *formats, AutoMapper::CheckAgainstAudio, unmatched, notes,
                                                         error, AutoMapper::DrumKit);
    ASSERT_NE (instrument, nullptr);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (instrument->name, "Kit");

    // Perc_12.wav stays out because 12 is too low to count as a key (24 is the least) and "Perc"
    // is no known drum word. Crash_a_rr2.wav loses although it comes first by name, since the take
    // number decides.
    EXPECT_EQ (unmatched, (juce::StringArray { "Crash_a_rr2.wav (another take of the same drum, not used)",
                                               "Kick_2.wav (another take of the same drum, not used)",
                                               "Perc_12.wav" }));
    // Files dropped as further takes are noted too, such as Kick_2.wav. Those with a key in the
    // name, Snare_038.wav and Perc_C1.wav, need no note. Tom_Lo.wav is listed without its
    // subfolder.
    EXPECT_EQ (notes, (juce::StringArray { "Crash_a_rr2.wav: no key in the name, put on C#3 (key 49) from its name",
                                           "Crash_b_rr1.wav: no key in the name, put on C#3 (key 49) from its name",
                                           "Kick_1.wav: no key in the name, put on C2 (key 36) from its name",
                                           "Kick_2.wav: no key in the name, put on C2 (key 36) from its name",
                                           "Snare_ff.wav: no key in the name, put on D2 (key 38) from its name",
                                           "Snare_mf.wav: no key in the name, put on D2 (key 38) from its name",
                                           "Tom_Lo.wav: no key in the name, put on F2 (key 41) from its name" }));

    // Three files meet on 38, one by its number and two by the word "snare", and together they
    // form three layers. The zones go up by key.
    const std::vector<ZoneView> expected {
        { "Perc_C1.wav",     24, 24, 24,  0, 127, 0 },
        { "Kick_1.wav",      36, 36, 36,  0, 127, 0 },
        { "Snare_038.wav",   38, 38, 38,  0,  42, 0 },   // no velocity word: the lowest layer
        { "Snare_mf.wav",    38, 38, 38, 43,  84, 0 },
        { "Snare_ff.wav",    38, 38, 38, 85, 127, 0 },
        { "Tom_Lo.wav",      41, 41, 41,  0, 127, 0 },
        { "Crash_b_rr1.wav", 49, 49, 49,  0, 127, 0 },   // the lowest take wins
    };
    EXPECT_EQ (viewOf (*instrument), expected);

    const auto unknown = folder.getChildFile ("Unknown");
    orvo::test::writeText (unknown.getChildFile ("Perc_12.wav"), "");
    orvo::test::writeText (unknown.getChildFile ("Boom.aif"), "");
    EXPECT_EQ (AutoMapper::buildFromFolder (unknown, *formats, AutoMapper::FileNames, unmatched, notes, error,
                                            AutoMapper::DrumKit), nullptr);
    EXPECT_EQ (error, "Couldn't work out a key for any audio file. Name the files with a key (e.g. \"Kick_C1\" or "
                      "\"Snare_038\") or by drum (kick, snare, hihat, tom, crash, ride ...).");
    // The summary is filled although nothing was built, so the user can see which names to change.
    EXPECT_EQ (unmatched, (juce::StringArray { "Boom.aif", "Perc_12.wav" }));
    EXPECT_TRUE (notes.isEmpty());
}

namespace
{
constexpr int anotherTake = -2;   // listed as another take of the same drum, not used
constexpr int noDrum = -1;        // listed among the unmatched files as it is

// The key is the expected root of the file's zone, or one of the two negative markers above when
// no zone may exist.
struct DrumFile
{
    const char* name;
    int key;
};

/** Builds each kit in its own folder and checks where every file went. */
void expectDrumKeys (const std::vector<std::vector<DrumFile>>& kits)
{
    orvo::test::TemporaryFolder folder;
    auto formats = orvo::test::basicFormats();
    // Numbers the folders, so that names which recur in several kits, such as Snare-1.wav, never
    // meet as takes of one drum.
    int index = 0;

    for (const auto& files : kits)
    {
        const auto kit = folder.getChildFile ("Kit" + juce::String (index++));

        for (const auto& file : files)
            orvo::test::writeSineWav (kit.getChildFile (file.name), 0.0, 44100.0, 0.001);

        juce::StringArray unmatched, notes;
        juce::String error;
        const auto instrument = AutoMapper::buildFromFolder (kit, *formats, AutoMapper::FileNames, unmatched, notes,
                                                             error, AutoMapper::DrumKit);
        // Ends the whole helper on failure, so later kits go unchecked. A kit must therefore map
        // at least one file: one made of noDrum files alone would give nullptr here.
        ASSERT_NE (instrument, nullptr) << files.front().name << ": " << error;

        for (const auto& file : files)
        {
            // Compares full paths because a name in the table may contain a subfolder, as in
            // "Toms/Tom_Lo.wav".
            const auto zone = std::find_if (instrument->zones.begin(), instrument->zones.end(),
                                            [&] (const Zone& z) { return z.sampleFile == kit.getChildFile (file.name); });

            if (file.key >= 0)
            {
                // Has to stop here when the zone is missing, since the next line reads through the
                // iterator.
                ASSERT_NE (zone, instrument->zones.end()) << file.name << " is not mapped";
                EXPECT_EQ (zone->rootNote, file.key) << file.name;
                continue;
            }

            EXPECT_EQ (zone, instrument->zones.end()) << file.name << " should not be mapped";
            // Unmatched files are listed by bare name, and a further take has the reason added to
            // it.
            const auto listed = kit.getChildFile (file.name).getFileName() + (file.key == anotherTake ? " (another take of the same drum, not used)" : "");
            EXPECT_TRUE (unmatched.contains (listed)) << listed;
        }
    }
}
} // namespace

TEST (FolderInstrumentBuilder, ReadsDrumKeysFromNotesNumbersAndDrumWords)
{
    // Each inner list is a kit of its own, so only files within one list can compete. With C4 as
    // 60, the end of "Snare-1" could be read as E-1, note 4, and that of "snare3" as E3, note 52;
    // both must give 38 instead. "Djembe3" has no known drum word, so there the E3 does count. In
    // "Kick_C1" the note begins its own token and outranks the word: 24, not 36.
    expectDrumKeys ({
        // Takes, layers, keys and drum words as the drum-kit rules give them.
        { { "Kick_1.wav", 36 }, { "Kick_2.wav", anotherTake } },
        { { "Kick_a_rr2.wav", anotherTake }, { "Kick_b_rr1.wav", 36 } },
        { { "Snare_038.wav", 38 }, { "Perc_C1.wav", 24 }, { "Perc_12.wav", noDrum } },
        { { "Snare_mf.wav", 38 }, { "Snare_ff.wav", 38 } },
        { { "Toms/Tom_Lo.wav", 41 } },
        { { "Tom 2.wav", 45 } },
        { { "Tom 3.wav", 48 } },
        { { "HH_Open.wav", 46 } },
        { { "Hihat Pedal.wav", 44 } },
        { { "Ride Bell.wav", 53 } },
        { { "Cowbell.wav", 56 } },
        { { "Snare Rim.wav", 37 } },
        { { "custom.wav", 45 } },

        // A drum word ending in a note letter is no note name; the take number is too small for a key.
        { { "Snare-1.wav", 38 } },
        { { "Ride-2.wav", 51 } },       // E-2 is out of range, and 2 is no key
        { { "snare3.wav", 38 } },
        { { "ride2.wav", 51 } },
        { { "HiHatClosed-0.wav", 42 } },
        { { "Tom Mid-1.wav", 41 } },    // " 1 " names the floor tom
        { { "Tambourine-1.wav", 54 } },
        { { "China-1.wav", 52 } },
        { { "Snare-1.wav", 38 }, { "Snare-2.wav", anotherTake } },
        { { "Snare-1_pp.wav", 38 }, { "Snare-1_ff.wav", 38 } },
        { { "Ride2 (059).wav", 59 } },   // a bare number of 24 or more still comes before the drum word

        // Note names that begin their token keep their keys, and so does a name without a drum word.
        { { "Kick_C1.wav", 24 } },
        { { "kick_c1.wav", 24 } },
        { { "Perc_C1.wav", 24 } },
        { { "Snare_D2.wav", 38 } },
        { { "Ride-1_C3.wav", 48 } },
        { { "Djembe3 Slap.wav", 52 } },
    });
}

TEST (FolderInstrumentBuilder, MapsAKitNamedByDrumsAndTakeNumbersAboveTheLowKeys)
{
    // Names as kits number their hits: a take number after the drum's word, whose last letter
    // is often a note letter (snare, ride, tambourine, china, the mid tom's "d").
    orvo::test::TemporaryFolder folder;
    const auto kit = folder.getChildFile ("Studio Kit");

    // The same 200 Hz tone goes into each file, so differences between the keys can come only from
    // the names.
    for (auto* name : { "Kick-1", "Snare-1", "Snare-2", "Sidestick-1", "Clap-1", "HiHatClosed-0", "HiHatPedal-0",
                        "HiHatOpen-0", "TomFloor-0", "TomMid-0", "TomHigh-0", "Crash-1", "China-1", "Ride-1",
                        "RideBell-1", "Tambourine-1", "Splash-1", "Cowbell-1" })
        orvo::test::writeSineWav (kit.getChildFile (juce::String (name) + ".wav"), 200.0, 44100.0, 0.05);

    auto formats = orvo::test::basicFormats();
    juce::StringArray unmatched, notes;
    juce::String error;
    const auto instrument = AutoMapper::buildFromFolder (kit, *formats, AutoMapper::FileNames, unmatched, notes,
                                                         error, AutoMapper::DrumKit);
    ASSERT_NE (instrument, nullptr) << error;

    // Catches a take number taken for a note: "Snare-1" read as E-1 would land on 4, far below 24.
    for (const auto& zone : instrument->zones)
        EXPECT_GE (zone.rootNote, 24) << zone.sampleFile.getFileName();

    // Only the snare's second take stays out; every drum has its own key.
    EXPECT_EQ (unmatched, juce::StringArray ("Snare-2.wav (another take of the same drum, not used)"));

    std::vector<std::pair<juce::String, int>> keys;

    for (const auto& zone : instrument->zones)
        keys.emplace_back (zone.sampleFile.getFileName(), zone.rootNote);

    // The 18 files leave 17 zones, sorted by key. TomMid-0 gets the mid tom's 45 because a 0 names
    // no tom, unlike the 1 in "Tom Mid-1" above, which leads to 41.
    const std::vector<std::pair<juce::String, int>> expected {
        { "Kick-1.wav", 36 },       { "Sidestick-1.wav", 37 },  { "Snare-1.wav", 38 },   { "Clap-1.wav", 39 },
        { "TomFloor-0.wav", 41 },   { "HiHatClosed-0.wav", 42 }, { "HiHatPedal-0.wav", 44 }, { "TomMid-0.wav", 45 },
        { "HiHatOpen-0.wav", 46 },  { "TomHigh-0.wav", 48 },    { "Crash-1.wav", 49 },   { "Ride-1.wav", 51 },
        { "China-1.wav", 52 },      { "RideBell-1.wav", 53 },   { "Tambourine-1.wav", 54 }, { "Splash-1.wav", 55 },
        { "Cowbell-1.wav", 56 },
    };
    EXPECT_EQ (keys, expected);
}
