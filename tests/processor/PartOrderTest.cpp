// Reordering parts with everything kept per part and per channel, and the parts' colours.
#include "PartTestFixtures.h"
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
/** Four parts named as given, each with a sine instrument of its own root note on its channel and
    an imported note of its own pitch, so that every part can be told apart after a move. */
struct FourParts
{
    ProcessorHarness h;
    TemporaryFolder folder;
    // Kept in the order the parts were created in and not touched by a reorder, so instruments[0]
    // is the file of the original first part wherever that part has gone.
    std::vector<juce::File> instruments;

    // The names are indexed 0 to 3 without a check, so a caller passing its own list has to give
    // at least four.
    explicit FourParts (std::vector<juce::String> names = { "Part 1", "Part 2", "Bass", "Part 4" })
    {
        GenerativeTemplate t;

        for (int i = 0; i < 4; ++i)
        {
            GenerativePart part;
            part.name = names[(size_t) i];
            part.midiChannel = i + 1;
            // The levels are -1, -2, -3 and -4 dB, so a level also tells which part it came from.
            part.gainDb = -1.0f - (float) i;
            part.lookAheadWatchPart = -1;
            t.parts.push_back (part);
        }

        {
            // The braces end the suspension as soon as the template is installed; the imports and
            // instruments are set up after it.
            const ScopedProcessingSuspend suspend (*h);
            h->generativeEngine.installTemplate (t);
        }

        for (int i = 0; i < 4; ++i)
        {
            ParsedMidiImport import;
            import.notes.push_back ({ 0.0, 1.0, 60 + i, 100 });
            // This assigns to an existing slot and does not grow the list, so the template has to
            // be installed first.
            h->generativeEngine.getMidiImports()[(size_t) i] = import;

            instruments.push_back (writeSineInstrument (folder.getFolder(), "Sine" + juce::String (i), 60 + i));
            juce::String error;
            // An ASSERT cannot be used here, because it returns from the function and a
            // constructor does not allow that; a failed load is reported and the set-up goes on.
            EXPECT_TRUE (h->samplerEngine.loadInstrumentForChannel (i + 1, instruments.back(), error)) << error;
            h->channelInstruments.setInstrumentFile (i + 1, instruments.back().getFullPathName());
        }

        // Selection counts from 0. The first part is the one the tests move, so they can see
        // whether the selection goes with it.
        h->parameterMirror.selectGenerativePartAndLoad (0);
    }

    // The index is the part's present place, with no range check. After a reorder the same index
    // can mean another part, so fetch the part again.
    GenerativePart& part (int index) { return h->generativeEngine.getLiveTemplate().parts[(size_t) index]; }

    std::vector<juce::String> names()
    {
        std::vector<juce::String> result;

        for (const auto& p : h->generativeEngine.getLiveTemplate().parts)
            result.push_back (p.name);

        return result;
    }

    /** The root notes of the sounds on a channel. */
    std::vector<int> rootsOnChannel (int channel) { return orvo::test::rootsOnChannel (h, channel); }

    // Each entry of the order names the old index of the part that goes to that place: { 3, 0, 1,
    // 2 } puts the fourth part first and moves the others back by one. The result is false when
    // the order is refused. Processing stays suspended until the return.
    bool reorder (std::vector<int> order)
    {
        const ScopedProcessingSuspend suspend (*h);
        return h->templateEdits.applyPartOrder (order);
    }
};
} // namespace

TEST (PartOrder, APermutationThatIsNotOneOfThePartsIsRefused)
{
    FourParts f;
    const auto before = f.names();

    // In turn: a part named twice, an index past the end, a negative index, an order that is too
    // short and one that is too long.
    for (const auto& order : std::vector<std::vector<int>> { { 0, 0, 1, 2 }, { 0, 1, 2, 4 }, { -1, 0, 1, 2 }, { 2, 1, 0 }, { 0, 1, 2, 3, 4 } })
    {
        EXPECT_FALSE (f.reorder (order)) << ::testing::PrintToString (order);
        EXPECT_EQ (f.names(), before);
        // The sounds are checked as well as the names, since a refused order must not have moved
        // some of the data before it was turned down.
        EXPECT_EQ (f.rootsOnChannel (1), std::vector<int> { 60 });
    }
}

TEST (PartOrder, MovingPartOneToThreeCarriesEverythingAlongAndClearsTheHistory)
{
    FourParts f;
    // These two links point at parts by index, so they have to be rewritten when the part they
    // point at moves, whether or not their owner does.
    f.part (3).lookAheadWatchPart = 0;
    f.part (1).pauseTargetPart = 3;
    GenerativeTemplate::TemplateState fading; // glides part 1 down over 10 s
    // One setting is enough: it belongs to the first part, whose ramp is looked up after the move.
    fading.parts.resize (1);
    fading.parts[0].volumeDb = -6.0f;
    f.h->namedStates.applyTemplateState (fading, 10.0, false, false);
    f.h->generativeEngine.setPartMuted (0, true);
    // Without an entry in the history, the check that nothing can be undone would pass even if the
    // move left the history alone.
    f.h->undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});

    // Positions count from 1 here, so this moves index 0 to index 2, which is the order { 1, 2, 0,
    // 3 }.
    f.h->templateEdits.moveGenerativePart (1, 3);

    // B, C, A, D: default names follow the new numbers, a name of its own stays.
    EXPECT_EQ (f.names(), (std::vector<juce::String> { "Part 1", "Bass", "Part 3", "Part 4" }));
    EXPECT_EQ (f.part (0).gainDb, -2.0f);
    EXPECT_EQ (f.part (2).gainDb, -1.0f);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (f.part (k).midiChannel, k + 1);

    EXPECT_EQ (f.h->parameterMirror.getSelectedPartIndex(), 2);
    // The link to index 0 follows that part to index 2. The pause target below stays 3, because
    // the fourth part did not move, though its owner went from index 1 to 0.
    EXPECT_EQ (f.part (3).lookAheadWatchPart, 2);
    EXPECT_EQ (f.part (0).pauseTargetPart, 3);
    // Minus one means no watched part and must not be mapped like an index.
    EXPECT_EQ (f.part (1).lookAheadWatchPart, -1);

    EXPECT_EQ (f.rootsOnChannel (3), std::vector<int> { 60 });
    EXPECT_EQ (f.rootsOnChannel (1), std::vector<int> { 61 });
    EXPECT_EQ (f.rootsOnChannel (2), std::vector<int> { 62 });
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (3), f.instruments[0].getFullPathName());
    EXPECT_EQ (f.h->channelInstruments.getInstrumentFile (1), f.instruments[1].getFullPathName());
    EXPECT_EQ (f.h->samplerEngine.getChannel (3).instrumentNames, "Sine0");

    const auto& imports = f.h->generativeEngine.getMidiImports();
    EXPECT_EQ (imports[2].notes.front().note, 60);
    EXPECT_EQ (imports[0].notes.front().note, 61);

    EXPECT_TRUE (f.h->generativeEngine.isPartMuted (2));
    EXPECT_FALSE (f.h->generativeEngine.isPartMuted (0));
    // No audio has been rendered since the state was applied, so the ten-second ramp is still
    // there to be read.
    EXPECT_EQ (f.h->namedStates.getRamps().front().partIndex, 2);
    EXPECT_FALSE (f.h->undoHistory.getUndoManager().canUndo());
}

TEST (PartOrder, PendingNotesFollowTheirParts)
{
    FourParts f;
    auto& engine = f.h->generativeEngine;
    // The last two numbers are the channel, from 1, and the part, from 0. Both have to change
    // together: part 0 on channel 1 becomes part 3 on channel 4.
    engine.getPendingNoteOns().push_back ({ 100, 60, 1, 0 });
    engine.getPendingNoteOffs().push_back ({ 200, 61, 2, 1 });

    ASSERT_TRUE (f.reorder ({ 3, 2, 1, 0 }));

    EXPECT_EQ (engine.getPendingNoteOns().front().part, 3);
    EXPECT_EQ (engine.getPendingNoteOns().front().channel, 4);
    EXPECT_EQ (engine.getPendingNoteOffs().front().part, 2);
    EXPECT_EQ (engine.getPendingNoteOffs().front().channel, 3);
}

TEST (PartOrder, AStateWithFewerSettingsThanPartsKeepsItsOwnAndGainsNeutralOnes)
{
    FourParts f;
    using PartSetting = GenerativeTemplate::TemplateState::PartSetting;

    GenerativeTemplate::TemplateState captured;
    captured.name = "Verse";
    // Three settings for four parts, with levels unlike the parts' own, so a kept setting can be
    // told from one filled in.
    captured.parts = { PartSetting { true, -10.0f, { { "restProbability", 0.5 } } }, PartSetting { false, -11.0f, {} },
                       PartSetting { true, -12.0f, {} } };
    GenerativeTemplate::TemplateState withoutParts;
    withoutParts.name = "Bare";
    f.h->generativeEngine.getLiveTemplate().states = { captured, withoutParts };

    // Part 4, which the state knows nothing of, goes first.
    ASSERT_TRUE (f.reorder ({ 3, 0, 1, 2 }));

    const auto& states = f.h->generativeEngine.getLiveTemplate().states;
    const auto& settings = states[0].parts;
    ASSERT_EQ (settings.size(), 4u);
    EXPECT_FALSE (settings[0].muted);
    // The filled-in setting takes the level of the part itself: the fourth part has -1 - 3 = -4
    // dB.
    EXPECT_EQ (settings[0].volumeDb, -4.0f);
    EXPECT_TRUE (settings[0].values.empty());
    EXPECT_TRUE (settings[1].muted);
    EXPECT_EQ (settings[1].volumeDb, -10.0f);
    EXPECT_EQ (settings[1].values.at ("restProbability"), 0.5);
    EXPECT_EQ (settings[3].volumeDb, -12.0f);
    // A state without part settings stays that way; filling it in would make it start to set
    // levels.
    EXPECT_TRUE (states[1].parts.empty());
}

TEST (PartOrder, AMoveLeavesSoundsSharedWithAPreloadOnTheirOwnChannel)
{
    FourParts f;
    auto& sampler = f.h->samplerEngine;

    // Sounds installed from a preloaded template stay shared with the preload cache.
    std::vector<juce::SynthesiserSound::Ptr> cached;

    for (int i = 0; i < sampler.synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<SamplerSound*> (sampler.synth.getSound (i).get()))
            if (sound->midiChannel == 1)
                cached.push_back (sampler.synth.getSound (i));

    // The checks below index cached[0], so the test stops here if the channel does not hold
    // exactly one sound.
    ASSERT_EQ (cached.size(), 1u);
    // Puts the very same sound objects back on channel 1 while the cached list goes on holding
    // them, which makes them shared.
    sampler.applySoundsForChannel (1, "Sine0", {}, -1, -1, cached);

    f.h->templateEdits.moveGenerativePart (1, 3);

    // The shared object still says channel 1 although its root note is now found on channel 3, so
    // the move must have given the part a sound object of its own.
    EXPECT_EQ (dynamic_cast<SamplerSound*> (cached[0].get())->midiChannel, 1);
    EXPECT_EQ (f.rootsOnChannel (3), std::vector<int> { 60 });

    // The cached set installed again, on a channel it was not made for, plays there.
    sampler.applySoundsForChannel (2, "Sine0", {}, -1, -1, cached);
    EXPECT_EQ (f.rootsOnChannel (2), std::vector<int> { 60 });
    EXPECT_EQ (dynamic_cast<SamplerSound*> (cached[0].get())->midiChannel, 1);

    // The moved sound keeps its audio and sounds on its new channel.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0);
    juce::AudioBuffer<float> out (2, 512);
    // A new JUCE buffer with a size holds undefined samples, so without this the level check could
    // pass on leftovers.
    out.clear();
    sampler.renderNextBlock (out, midi, 0, 512, nullptr);
    EXPECT_GT (out.getMagnitude (0, 512), 0.0f);
}

TEST (PartOrder, MovesOutsideThePartsDoNothing)
{
    FourParts f;
    f.h->undoHistory.pushCustomAction ("Earlier Edit", [] {}, [] {});

    // In turn: a start below the first position, a target past the last, a move onto itself and a
    // start past the last.
    for (const auto& [from, to] : std::vector<std::pair<int, int>> { { 0, 2 }, { 1, 5 }, { 2, 2 }, { 5, 1 } })
    {
        f.h->templateEdits.moveGenerativePart (from, to);
        EXPECT_EQ (f.names(), (std::vector<juce::String> { "Part 1", "Part 2", "Bass", "Part 4" })) << from << " to " << to;
    }

    // A move that changes nothing must leave the history alone, unlike a real one, which clears
    // it.
    EXPECT_TRUE (f.h->undoHistory.getUndoManager().canUndo());
}

TEST (PartOrder, ColoursAreFixedForTheFirstFourAndStableAfterwards)
{
    ProcessorHarness h;

    EXPECT_EQ (h->partColours.colourForPart (0).getARGB(), 0xff5cb85cu);
    EXPECT_EQ (h->partColours.colourForPart (1).getARGB(), 0xffb0336bu);
    EXPECT_EQ (h->partColours.colourForPart (3).getARGB(), 0xff3f6faeu);
    // A negative index gives the colour of the first part.
    EXPECT_EQ (h->partColours.colourForPart (-2).getARGB(), 0xff5cb85cu);
    EXPECT_EQ (h->partColours.getNumChosenPartColours(), 0);

    // Asking for part 6 chooses the colours of parts 4 and 5 on the way; none is chosen again.
    const auto sixth = h->partColours.colourForPart (6);
    // The three are indices 4, 5 and 6; the fixed colours asked for above do not count as chosen.
    ASSERT_EQ (h->partColours.getNumChosenPartColours(), 3);
    const auto fourth = h->partColours.colourForPart (4);
    EXPECT_EQ (h->partColours.getNumChosenPartColours(), 3);
    EXPECT_EQ (h->partColours.colourForPart (4), fourth);
    EXPECT_EQ (h->partColours.colourForPart (6), sixth);
    EXPECT_EQ (h->partColours.getNumChosenPartColours(), 3);
    // The tolerance allows for rounding, as the colour is stored with eight bits per component.
    EXPECT_NEAR (sixth.getSaturation(), 0.55f, 0.01f);
    EXPECT_NEAR (sixth.getBrightness(), 0.75f, 0.01f);
}
