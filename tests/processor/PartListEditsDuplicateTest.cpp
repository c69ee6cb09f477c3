// Duplicating and moving parts, with everything kept per part and per channel.
#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"
#include "sampler/SampleFolderFixtures.h"
#include "sampler/SamplerEngineAutoMap.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace partlisteditsduplicatetest
{
/** Parts with default names, the first three with a sine instrument of their own root note
    (60 + index) on their channel and an imported note of the same pitch, so that each of them
    can be told apart wherever it moves. */
struct PartsWithInstruments
{
    ProcessorHarness h;
    TemporaryFolder folder;

    // Accepts any count; with fewer than three parts each one gets an instrument, and from the
    // fourth part on the channels stay empty.
    explicit PartsWithInstruments (int count)
    {
        installParts (h, std::vector<GenerativePart::PartKind> ((size_t) count, GenerativePart::Generative));

        for (int i = 0; i < juce::jmin (3, count); ++i)
        {
            // Note and root share the number 60 + i, giving 60, 61 and 62 for the first three
            // parts. Imports are indexed by part from 0, instruments by channel from 1.
            ParsedMidiImport import;
            import.notes.push_back ({ 0.0, 1.0, 60 + i, 100 });
            h->generativeEngine.getMidiImports()[(size_t) i] = import;

            const auto instrument = writeSineInstrument (folder.getFolder(), "Sine" + juce::String (i), 60 + i);
            juce::String error;
            // EXPECT is used because the ASSERT macros return from the function, which a
            // constructor does not allow.
            EXPECT_TRUE (h->samplerEngine.loadInstrumentForChannel (i + 1, instrument, error)) << error;
            // The path is kept apart from the sound in the engine, so both are set, as the tests
            // check both after parts have moved.
            h->channelInstruments.setInstrumentFile (i + 1, instrument.getFullPathName());
        }
    }

    // Returns a copy, so a list taken before a refused edit can be compared with the one after it.
    juce::StringArray names()
    {
        juce::StringArray result;
        for (const auto& part : h->generativeEngine.getLiveTemplate().parts)
            result.add (part.name);
        return result;
    }

    // The qualified name is needed: inside the struct the member hides the free function of the
    // same name.
    std::vector<int> rootsOnChannel (int channel) { return orvo::test::rootsOnChannel (h, channel); }

    // Looks at the first note only, which is enough because the fixture gives each import a single
    // one; -1 means that the part has no imported notes.
    int importedPitch (int partIndex)
    {
        const auto& notes = h->generativeEngine.getMidiImports()[(size_t) partIndex].notes;
        return notes.empty() ? -1 : notes.front().note;
    }
};
} // namespace partlisteditsduplicatetest

using partlisteditsduplicatetest::PartsWithInstruments;

TEST (PartListEditsDuplicate, AtFourteenPartsTheCopyGoesBehindItsSourceAndTheFifteenthIsRefused)
{
    PartsWithInstruments f (14);
    auto& engine = f.h->generativeEngine;
    partAt (f.h, 1).name = "Bass";
    // These values tell apart what a copy takes over and what it starts afresh. Mute is set both
    // on the part and in the engine, because the two are stored separately and checked separately
    // below.
    partAt (f.h, 1).tempoMultiplier = 2.0f;
    partAt (f.h, 1).gainDb = -6.0f;
    partAt (f.h, 1).muted = true;
    partAt (f.h, 1).rangeFollowsInstrument = true;
    engine.setPartMuted (1, true);
    // The solo sits on the part directly behind the source, so it has to move from index 2 to 3
    // when the copy is put in between.
    engine.setPartSoloed (2, true);
    f.h->parameterMirror.selectGenerativePartAndLoad (1);
    f.h->undoHistory.pushCustomAction ("Step", [] {}, [] {});

    ASSERT_TRUE (f.h->partListEdits.duplicatePart (1));

    ASSERT_EQ (engine.getLiveTemplate().parts.size(), 15u);
    EXPECT_EQ (f.names()[0], "Part 1");
    EXPECT_EQ (f.names()[1], "Bass");
    EXPECT_EQ (f.names()[2], "Bass copy");
    EXPECT_EQ (f.names()[3], "Part 4") << "the parts behind the copy take their new numbers";
    EXPECT_EQ (f.names()[14], "Part 15");

    // A part's channel is its index plus one, so inserting the copy at index 2 moves each part
    // behind it up by one channel.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (partAt (f.h, i).midiChannel, i + 1) << i;

    const auto& copy = partAt (f.h, 2);
    EXPECT_FLOAT_EQ (copy.tempoMultiplier, 2.0f);
    // The tempo comes over from the source, but the gain starts at -100 instead of the source's
    // -6, and the mute and range switches start off.
    EXPECT_FLOAT_EQ (copy.gainDb, -100.0f);
    EXPECT_FALSE (copy.muted);
    EXPECT_FALSE (copy.rangeFollowsInstrument);
    EXPECT_FALSE (engine.isPartMuted (2));
    EXPECT_TRUE (engine.isPartMuted (1)) << "the source keeps its switches";
    EXPECT_TRUE (engine.isPartSoloed (3)) << "the switches of the parts behind move with them";
    EXPECT_EQ (engine.getNumPartStates(), 15);
    // The imports were 60, 61, 62 by index. After the insertion they read 60, 61, 61, 62: the copy
    // repeats 61 and the old third part carries its 62 to index 3.
    EXPECT_EQ (f.importedPitch (2), 61) << "the copy plays the source's imported notes";
    EXPECT_EQ (f.importedPitch (3), 62);

    // Instruments shift in the same way by channel: 2 keeps root 61, 3 gets the same for the copy,
    // and 4 now has the 62 that was on channel 3.
    EXPECT_EQ (f.rootsOnChannel (2), std::vector<int> { 61 });
    EXPECT_EQ (f.rootsOnChannel (3), std::vector<int> { 61 }) << "the copy's own channel plays the source's instrument";
    EXPECT_EQ (f.rootsOnChannel (4), std::vector<int> { 62 });
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (3), f.h->channelInstruments.getInstrumentFile (2));
    EXPECT_TRUE (f.h->channelInstruments.getInstrumentFile (4).endsWith ("Sine2.json"));

    EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 2);
    EXPECT_FALSE (f.h->undoHistory.getUndoManager().canUndo()) << "the steps named parts by index";

    const auto before = f.names();
    // All fifteen places are taken, so the call must refuse before it changes anything; the names
    // and the number of part states have to stay as they were.
    EXPECT_FALSE (f.h->partListEdits.duplicatePart (0));
    EXPECT_EQ (f.names(), before);
    EXPECT_EQ (engine.getNumPartStates(), 15);
    EXPECT_FALSE (f.h->partListEdits.duplicatePart (-1));
}

TEST (PartListEditsDuplicate, TheCopysNameIsCleanedAndCutLikeEveryPartName)
{
    struct Case { const char* sourceName; const char* copyName; };
    // A name holds at most 24 characters. "Strings Ensemble Lower" has 22, so just " c" of the
    // suffix fits, and a source of 24 leaves no room at all. Spaces at the end are removed before
    // the suffix is added: "Choir of twenty-one" has 19 and takes the whole " copy". A blank name
    // falls back to the default one.
    const Case cases[] {
        { "Lead", "Lead copy" },
        { "Part 3", "Part 3 copy" },
        { "   ", "Part 3 copy" },
        { "", "Part 3 copy" },
        { "Strings Ensemble Lower", "Strings Ensemble Lower c" },
        { "Twenty-four characters!!", "Twenty-four characters!!" },
        { "Choir of twenty-one   ", "Choir of twenty-one copy" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        installParts (h, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Drum });
        // The source is the third part, which is why a blank name becomes "Part 3". The name is
        // written directly into the template, so it reaches the duplication uncleaned.
        partAt (h, 2).name = c.sourceName;

        ASSERT_TRUE (h->partListEdits.duplicatePart (2)) << c.sourceName;
        ASSERT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 4u);
        EXPECT_EQ (partAt (h, 3).name, c.copyName) << "source \"" << c.sourceName << "\"";
        EXPECT_EQ (partAt (h, 3).kind, GenerativePart::Drum) << "the copy of the last part is the last part";
        EXPECT_EQ (h->parameterMirror.getSelectedPartIndex(), 3);
    }
}

TEST (PartListEditsDuplicate, TheCopyLoadsTheSourcesFolderOrNamesItsMissingFile)
{
    PartsWithInstruments f (2);

    const auto samples = f.folder.getChildFile ("Samples");
    // The note names in the file names are what the mapper reads with AutoMapper::FileNames, and
    // the tones are written at the matching frequencies.
    writeSineWav (samples.getChildFile ("Pad_C4.wav"), 261.63);
    writeSineWav (samples.getChildFile ("Pad_C5.wav"), 523.25);
    juce::StringArray unmatched, notes;
    juce::String error;
    ASSERT_TRUE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (f.h->samplerEngine, 1, samples, AutoMapper::FileNames,
                                                                           unmatched, notes, error)) << error;
    // The recorded path is a folder, so the copy cannot be loaded like an instrument file; the
    // folder has to be mapped once more.
    f.h->channelInstruments.setInstrumentFile (1, samples.getFullPathName());

    // Sound, path and missing path are stored separately. The first two are emptied and the third
    // is set, so that the second part knows the name of its file but has nothing to play.
    f.h->samplerEngine.clearInstrumentForChannel (2);
    f.h->channelInstruments.setInstrumentFile (2, {});
    f.h->channelInstruments.setMissingInstrumentFile (2, "/nowhere/Lost.oin");

    ASSERT_TRUE (f.h->partListEdits.duplicatePart (0));
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (2), samples.getFullPathName());
    EXPECT_EQ (f.rootsOnChannel (2), f.rootsOnChannel (1)) << "the folder is mapped again for the copy";
    // Two empty lists would be equal as well, so this makes the comparison above count.
    EXPECT_FALSE (f.rootsOnChannel (2).empty());
    EXPECT_EQ (f.h->channelInstruments.getMissingInstrumentFile (3), "/nowhere/Lost.oin") << "the missing part moved behind the copy";

    // Index 2 is the part with the missing file, moved there by the first copy. Its own copy lands
    // on channel 4 and must take over the missing name without claiming a loaded file.
    ASSERT_TRUE (f.h->partListEdits.duplicatePart (2));
    EXPECT_EQ (f.h->channelInstruments.getMissingInstrumentFile (4), "/nowhere/Lost.oin");
    EXPECT_TRUE (f.h->channelInstruments.getInstrumentFile (4).isEmpty());
    EXPECT_TRUE (f.rootsOnChannel (4).empty()) << "nothing to load: the copy stays silent";
}

TEST (PartListEditsDuplicate, AnAutoMapUnderReviewStaysWithItsPartWhenThePartIsCopied)
{
    PartsWithInstruments f (1);

    const auto samples = f.folder.getChildFile ("Samples");
    writeSineWav (samples.getChildFile ("Pad_C4.wav"), 261.63);
    juce::StringArray unmatched, notes;
    juce::String error;
    ASSERT_TRUE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (f.h->samplerEngine, 1, samples, AutoMapper::FileNames,
                                                                           unmatched, notes, error)) << error;
    f.h->channelInstruments.setInstrumentFile (1, samples.getFullPathName());
    // Sets the review to exactly one entry, so the count after duplicating can be compared with a
    // known number.
    f.h->samplerEngine.getLastAutoMapResultsForReview().resize (1);

    ASSERT_TRUE (f.h->partListEdits.duplicatePart (0));
    // The copy's channel is mapped from the same folder, yet the review must go on pointing at
    // channel 1; otherwise cancelling it would clear the copy.
    EXPECT_EQ (f.h->samplerEngine.getLastAutoMappedChannel(), 1);
    EXPECT_EQ (f.h->samplerEngine.getLastAutoMapResults().size(), 1u) << "the review still lists its files";
    ASSERT_FALSE (f.rootsOnChannel (2).empty());

    // Discarding the reviewed map takes it from the part it was made for, not from the copy.
    f.h->templateJobs.cancelAutoMapImport();
    EXPECT_TRUE (f.rootsOnChannel (1).empty());
    EXPECT_FALSE (f.rootsOnChannel (2).empty());
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (2), samples.getFullPathName());
}

TEST (PartListEditsDuplicate, TheCopyAndAMovedPartKeepKnobValuesNotYetWrittenBack)
{
    PartsWithInstruments f (3);
    f.h->parameterMirror.selectGenerativePartAndLoad (1);
    // The value goes to the parameter and not to the part. Duplicating has to store it in the
    // selected part first, or both source and copy would get the old value.
    f.h->parameterMirror.writeParameter (ParamIDs::generativeRest, 0.25f);

    ASSERT_TRUE (f.h->partListEdits.duplicatePart (1));
    EXPECT_NEAR (partAt (f.h, 1).restProbability, 0.25, 1e-6);
    EXPECT_NEAR (partAt (f.h, 2).restProbability, 0.25, 1e-6);

    // The copy became the selected part, so this value belongs to index 2. The move has to write
    // it back before the order changes, or it would end up in whichever part takes that index.
    f.h->parameterMirror.writeParameter (ParamIDs::generativeRest, 0.75f);
    ASSERT_TRUE (f.h->partListEdits.movePart (2, 0));
    EXPECT_EQ (partAt (f.h, 0).name, "Part 2 copy");
    EXPECT_NEAR (partAt (f.h, 0).restProbability, 0.75, 1e-6);
    // The selection follows the moved part to index 0, and the parameter still shows 0.75, so
    // nothing older was loaded over it.
    EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 0);
    EXPECT_NEAR (f.h->parameterMirror.parameterValue (ParamIDs::generativeRest), 0.75, 1e-6);
}

TEST (PartListEditsMove, PlacesOutsideThePartsOrUnchangedMoveNothing)
{
    PartsWithInstruments f (3);
    f.h->undoHistory.pushCustomAction ("Step", [] {}, [] {});

    // With three parts the valid indexes are 0 to 2. The pairs try an unchanged place, a source
    // below the range, a target just past the end and a source just past the end.
    for (const auto& [from, to] : { std::pair { 0, 0 }, std::pair { -1, 1 }, std::pair { 0, 3 }, std::pair { 3, 0 } })
        EXPECT_FALSE (f.h->partListEdits.movePart (from, to)) << from << " to " << to;

    EXPECT_EQ (f.names(), (juce::StringArray { "Part 1", "Part 2", "Part 3" }));
    EXPECT_TRUE (f.h->undoHistory.getUndoManager().canUndo()) << "a refused move keeps the history";
}
