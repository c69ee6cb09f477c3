// Removing parts and appending drum parts, with everything kept per part and per channel.
#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using namespace orvo::test;

namespace
{
/** Five parts, the third named Bass, each with a sine instrument of its own root note (60 + index)
    on its channel and an imported note of the same pitch, so that each part can be told apart
    after the parts behind a removed one have moved down. */
struct FivePartsForRemoval
{
    ProcessorHarness h;
    TemporaryFolder folder;
    std::vector<juce::File> instruments;

    FivePartsForRemoval()
    {
        installParts (h, std::vector<GenerativePart::PartKind> (5, GenerativePart::Generative));
        partAt (h, 2).name = "Bass";

        for (int i = 0; i < 5; ++i)
        {
            ParsedMidiImport import;
            import.notes.push_back ({ 0.0, 1.0, 60 + i, 100 });
            h->generativeEngine.getMidiImports()[(size_t) i] = import;
            partAt (h, i).tempoMultiplier = 2.0f;

            instruments.push_back (writeSineInstrument (folder.getFolder(), "Sine" + juce::String (i), 60 + i));
            juce::String error;
            EXPECT_TRUE (h->samplerEngine.loadInstrumentForChannel (i + 1, instruments.back(), error)) << error;
            h->channelInstruments.setInstrumentFile (i + 1, instruments.back().getFullPathName());
        }
    }

    std::vector<juce::String> names()
    {
        std::vector<juce::String> result;
        for (const auto& part : h->generativeEngine.getLiveTemplate().parts)
            result.push_back (part.name);
        return result;
    }

    std::vector<int> rootsOnChannel (int channel) { return orvo::test::rootsOnChannel (h, channel); }
};
} // namespace

TEST (PartListEdits, RemovingAMiddlePartMovesEverythingBehindItDownOnePlace)
{
    FivePartsForRemoval f;
    auto& engine = f.h->generativeEngine;
    partAt (f.h, 0).lookAheadWatchPart = 1;     // watches the removed part
    partAt (f.h, 0).lookAheadEnabled = true;
    partAt (f.h, 0).lookAheadSyncEnabled = true;
    partAt (f.h, 2).lookAheadWatchPart = 4;     // watches a part that moves down
    partAt (f.h, 2).lookAheadEnabled = true;
    partAt (f.h, 4).pauseTargetPart = 1;
    partAt (f.h, 3).pauseTargetPart = 2;
    engine.setPartMuted (3, true);
    engine.setPartSoloed (4, true);
    engine.setPartReverbFreeze (1, true);
    f.h->channelInstruments.setMissingInstrumentFile (4, "/nowhere/Lost.oin");

    GenerativeTemplate::TemplateState state;
    state.parts.resize (5);
    for (int i = 0; i < 5; ++i)
        state.parts[(size_t) i].volumeDb = -1.0f - (float) i;
    engine.getLiveTemplate().states.push_back (state);

    f.h->parameterMirror.selectGenerativePartAndLoad (3);
    f.h->undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});

    ASSERT_TRUE (f.h->partListEdits.removePart (1));

    // Default names follow the new numbers, a name of its own stays.
    EXPECT_EQ (f.names(), (std::vector<juce::String> { "Part 1", "Bass", "Part 3", "Part 4" }));

    for (int k = 0; k < 4; ++k)
    {
        const int former = k == 0 ? 0 : k + 1;
        EXPECT_EQ (partAt (f.h, k).midiChannel, k + 1);
        EXPECT_EQ (f.rootsOnChannel (k + 1), std::vector<int> { 60 + former }) << "channel " << k + 1;
        EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (k + 1), f.instruments[(size_t) former].getFullPathName());
        EXPECT_EQ (engine.getMidiImports()[(size_t) k].notes.front().note, 60 + former);
        EXPECT_EQ (partAt (f.h, k).tempoMultiplier, k == 0 ? 2.0f : 1.0f) << "part " << k;
        EXPECT_EQ (engine.getLiveTemplate().states.front().parts[(size_t) k].volumeDb, -1.0f - (float) former);
    }

    EXPECT_EQ (engine.getNumPartStates(), 4);
    EXPECT_TRUE (f.rootsOnChannel (5).empty());
    EXPECT_TRUE (f.h->channelInstruments.getInstrumentFile (5).isEmpty());

    // A missing instrument stays with its part: the former part 4 is now part 3.
    EXPECT_EQ (f.h->channelInstruments.getMissingInstrumentFile (3), "/nowhere/Lost.oin");
    EXPECT_TRUE (f.h->channelInstruments.getMissingInstrumentFile (4).isEmpty());

    EXPECT_EQ ((std::vector<bool> { engine.isPartMuted (2), engine.isPartSoloed (3), engine.isPartMuted (4), engine.isPartSoloed (4) }),
               (std::vector<bool> { true, true, false, false }));
    EXPECT_FALSE (engine.isPartReverbFreeze (1));

    EXPECT_EQ (partAt (f.h, 0).lookAheadWatchPart, -1);
    EXPECT_FALSE (partAt (f.h, 0).lookAheadEnabled);
    EXPECT_FALSE (partAt (f.h, 0).lookAheadSyncEnabled);
    EXPECT_EQ (partAt (f.h, 1).lookAheadWatchPart, 3);
    EXPECT_TRUE (partAt (f.h, 1).lookAheadEnabled);
    EXPECT_EQ (partAt (f.h, 3).pauseTargetPart, -1);
    EXPECT_EQ (partAt (f.h, 2).pauseTargetPart, 1);

    // Number 4 stays selected, which is now the former part 5, and its settings are the ones shown.
    EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 3);
    EXPECT_EQ (f.h->templateEdits.getSelectedChannel(), 4);
    EXPECT_FALSE (f.h->undoHistory.getUndoManager().canUndo());
}

TEST (PartListEdits, TheSelectedPartKeepsKnobValuesNotYetWrittenBackWhenAnEarlierPartGoes)
{
    FivePartsForRemoval f;
    f.h->parameterMirror.selectGenerativePartAndLoad (2);
    f.h->parameterMirror.writeParameter (ParamIDs::generativePartGain, -7.0f);

    ASSERT_TRUE (f.h->partListEdits.removePart (0));

    // Bass moved to number 2; number 3 (the former part 4) is selected and shows its own level.
    EXPECT_EQ (partAt (f.h, 1).name, "Bass");
    EXPECT_FLOAT_EQ (partAt (f.h, 1).gainDb, -7.0f);
    EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 2);
    EXPECT_FLOAT_EQ (f.h->parameterMirror.parameterValue (ParamIDs::generativePartGain), partAt (f.h, 2).gainDb);
}

TEST (PartListEdits, RemovingTheLastSelectedOrOnlyPartAndOutOfRangeIndices)
{
    {
        FivePartsForRemoval f;
        f.h->parameterMirror.selectGenerativePartAndLoad (4);
        ASSERT_TRUE (f.h->partListEdits.removePart (4));
        EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 3) << "a number past the end falls back to the last part";
        EXPECT_EQ (f.rootsOnChannel (4), std::vector<int> { 63 });

        for (const int index : { -1, 4, 15 })
            EXPECT_FALSE (f.h->partListEdits.removePart (index)) << index;
        EXPECT_EQ (f.names().size(), 4u);
    }

    FivePartsForRemoval f;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (f.h->partListEdits.removePart (0));

    EXPECT_TRUE (f.h->generativeEngine.getLiveTemplate().parts.empty());
    EXPECT_EQ (f.h->generativeEngine.getNumPartStates(), 0);
    EXPECT_TRUE (f.h->generativeEngine.getMidiImports().empty());
    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
    {
        EXPECT_FALSE (f.h->samplerEngine.getChannel (channel).instrumentLoaded) << channel;
        EXPECT_TRUE (f.h->channelInstruments.getInstrumentFile (channel).isEmpty()) << channel;
    }
    f.h.renderBlock (512); // nothing left to play, and nothing to trip over
}

TEST (PartListEdits, AnInstrumentLoadOrImportStartedBeforeARemovalNeverLandsOnThePartThatTookItsPlace)
{
    FivePartsForRemoval f;
    f.h->parameterMirror.selectGenerativePartAndLoad (1);

    const auto late = writeSineInstrument (f.folder.getChildFile ("Late"), "Late", 80);
    LoadResult load;
    f.h->templateJobs.loadInstrumentAsync (late, load.callback());

    bool imported = false;
    f.h->templateJobs.loadImportedMidiAsync (testdataFolder().getChildFile ("midi-corpus/test-c-major-scale.mid"),
                                             [&imported] (bool, const juce::String&, const juce::String&, int, bool) { imported = true; });

    ASSERT_TRUE (f.h->partListEdits.removePart (1));
    runMessageLoopUntil ([&] { return load.called || imported; }, 1500);

    // Channel 2 and import 2 now belong to Bass, the former part 3; both results were dropped.
    EXPECT_FALSE (load.called);
    EXPECT_FALSE (imported);
    EXPECT_EQ (f.rootsOnChannel (2), std::vector<int> { 62 });
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (2), f.instruments[2].getFullPathName());
    EXPECT_EQ (f.h->generativeEngine.getMidiImports()[1].notes.front().note, 62);
    EXPECT_EQ (partAt (f.h, 1).kind, GenerativePart::Generative);
}

TEST (PartListEdits, QueuedNotesOfTheRemovedPartStaySilentAndThoseBehindItFollowTheirPart)
{
    FivePartsForRemoval f;
    auto& engine = f.h->generativeEngine;
    engine.getPendingNoteOns().push_back ({ 100, 60, 2, 1 });
    engine.getPendingNoteOns().push_back ({ 100, 62, 4, 3 });
    engine.getPendingNoteOffs().push_back ({ 200, 61, 2, 1 });
    engine.getPendingNoteOffs().push_back ({ 200, 63, 1, 0 });

    ASSERT_TRUE (f.h->partListEdits.removePart (1));

    std::vector<std::tuple<int, int, int, bool>> ons, offs; // note, part, channel, silent
    for (const auto& on : std::as_const (engine).getPendingNoteOns())
        ons.emplace_back (on.note, on.part, on.channel, on.silent);
    for (const auto& off : std::as_const (engine).getPendingNoteOffs())
        offs.emplace_back (off.note, off.part, off.channel, off.silent);

    EXPECT_EQ (ons, (std::vector<std::tuple<int, int, int, bool>> { { 60, -1, 2, true }, { 62, 2, 3, false } }));
    EXPECT_EQ (offs, (std::vector<std::tuple<int, int, int, bool>> { { 61, -1, 2, true }, { 63, 0, 1, false } }));
}

TEST (PartListEdits, ADrumPartComesWithDrumDefaultsAndIsSelected)
{
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    h->channelInstruments.setMissingInstrumentFile (4, "/nowhere/Left.oin");
    h->undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});

    ASSERT_TRUE (h->partListEdits.addDrumPart());

    const auto& part = partAt (h, 3);
    EXPECT_EQ (part.name, "Part 4");
    EXPECT_EQ (part.midiChannel, 4);
    EXPECT_EQ (part.kind, GenerativePart::Drum);
    EXPECT_EQ (part.drumSteps, 16);
    EXPECT_EQ (part.drumResolution, GenerativePart::Drum1_16);
    EXPECT_TRUE (part.drumLanes.empty());
    EXPECT_EQ (part.velocityMin, 1);
    EXPECT_EQ (part.velocityMax, 127);
    EXPECT_EQ (h->parameterMirror.getSelectedPartIndex(), 3);
    EXPECT_TRUE (h->channelInstruments.getMissingInstrumentFile (4).isEmpty());
    EXPECT_FALSE (h->undoHistory.getUndoManager().canUndo());

    while (h->generativeEngine.getLiveTemplate().parts.size() < 15)
        ASSERT_TRUE (h->partListEdits.addDrumPart());
    EXPECT_FALSE (h->partListEdits.addDrumPart());
    EXPECT_EQ (h->generativeEngine.getLiveTemplate().parts.size(), 15u);
}
