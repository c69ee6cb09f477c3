// Removing parts and appending drum parts, with everything kept per part and per channel.
#include "PartTestFixtures.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <functional>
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

float loudestIn (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, 0, numSamples));

    return result;
}

/** Loads a sine of amplitude 0.5 at 440 Hz (48 kHz, looped: a held note sounds until something
    stops it) on each of the channels 1 .. parts; returns the note-ons that start one note on each
    of them at the block start. */
juce::MidiBuffer holdSineOnEveryChannel (ProcessorHarness& h, const TemporaryFolder& folder, int parts)
{
    juce::MidiBuffer notes;

    for (int channel = 1; channel <= parts; ++channel)
    {
        juce::String error;
        const auto sine = writeSineInstrument (folder.getChildFile (juce::String (channel)), "Sine", 69, 0.5f, 48000.0);
        EXPECT_TRUE (h->samplerEngine.loadInstrumentForChannel (channel, sine, error)) << error;
        notes.addEvent (juce::MidiMessage::noteOn (channel, 69, 1.0f), 0);
    }

    return notes;
}

/** The largest change from one sample to the next on either side. */
float largestStep (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 1; i < buffer.getNumSamples(); ++i)
            result = juce::jmax (result, std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));

    return result;
}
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

// A part removed while its note sounds leaves the note's 5 ms fade for the next block. A part
// that takes the vacated channel before that block (added, or a copy) must not hear the fade
// through its own effects, where a delay or a reverb would ring with it for seconds; the fade
// itself still goes out, and a part that stays keeps its own echoes.
TEST (PartListEdits, TheFadeOfARemovedPartNeverRingsInTheEffectsOfThePartThatTakesItsChannel)
{
    using Settings = std::vector<std::pair<juce::String, float>>;
    const Settings delay { { ParamIDs::generativeDelayEnabled, 1.0f }, { ParamIDs::generativeDelayFeedback, 0.95f },
                           { ParamIDs::generativeDelayMix, 1.0f } };
    const Settings reverb { { ParamIDs::generativeReverbEnabled, 1.0f }, { ParamIDs::generativeReverbRoomSize, 0.9f },
                            { ParamIDs::generativeReverbMix, 1.0f } };
    const Settings flanger { { ParamIDs::generativeChorusEnabled, 1.0f },
                             { ParamIDs::generativeChorusType, (float) ModulationEffect::Flanger },
                             { ParamIDs::generativeChorusDepth, 1.0f }, { ParamIDs::generativeChorusMix, 1.0f } };
    using Edit = std::function<bool (OrvoSamplerAudioProcessor&)>;
    const Edit addGenerative = [] (OrvoSamplerAudioProcessor& p) { return p.templateEdits.addGenerativePart(); };
    const Edit addDrum = [] (OrvoSamplerAudioProcessor& p) { return p.partListEdits.addDrumPart(); };
    const Edit copyFirst = [] (OrvoSamplerAudioProcessor& p) { return p.partListEdits.duplicatePart (0); };

    struct Case
    {
        const char* name;
        int parts, removed;
        Edit edit;
        Settings newPartEffects;
    };

    const std::vector<Case> cases {
        { "the only part goes, a generative part with a delay comes", 1, 0, addGenerative, delay },
        { "the only part goes, a drum part with a reverb comes", 1, 0, addDrum, reverb },
        { "the only part goes, a generative part with a flanger comes", 1, 0, addGenerative, flanger },
        { "the first of two goes, a generative part with a delay comes", 2, 0, addGenerative, delay },
        { "the second of two goes, a copy of the first with its delay comes", 2, 1, copyFirst, delay },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TemporaryFolder folder;
        ProcessorHarness h;

        // Every part plays a held sine through a delay that echoes for seconds.
        auto t = templateOfParts (std::vector<GenerativePart::PartKind> ((size_t) c.parts, GenerativePart::Generative));

        for (auto& part : t.parts)
        {
            part.effects.delayEnabled = true;
            part.effects.delayFeedback = 0.95f;
            part.effects.delayMix = 1.0f;
        }

        installTemplate (*h, t);
        h->parameterMirror.selectGenerativePartAndLoad (0);
        h.renderBlock (480, holdSineOnEveryChannel (h, folder, c.parts));
        h.renderSeconds (0.4);

        // The edits of one moment, all before the next block.
        ASSERT_TRUE (h->partListEdits.removePart (c.removed));
        ASSERT_TRUE (c.edit (*h));
        const int newChannel = c.parts;
        ASSERT_EQ (h->templateEdits.getSelectedChannel(), newChannel);

        for (const auto& [id, value] : c.newPartEffects)
            h->parameterMirror.writeParameter (id, value);

        EXPECT_GT (loudestIn (h.renderBlock (480), 480), 0.05f) << "the cut-off notes fade out";

        // The new part plays nothing, so its channel stays silent; without a part that stays,
        // so does the output once the fade is over.
        float loudestNew = 0.0f, loudestOutput = 0.0f, lateKept = 0.0f;

        const auto channelPeak = [&h] (int channel)
        {
            return loudestIn (h->samplerEngine.synth.getChannelState (channel).channelBuffers, 480);
        };

        for (int block = 0; block < 250; ++block)
        {
            loudestOutput = juce::jmax (loudestOutput, loudestIn (h.renderBlock (480), 480));
            loudestNew = juce::jmax (loudestNew, channelPeak (newChannel));

            if (c.parts > 1 && block >= 200)
                lateKept = juce::jmax (lateKept, channelPeak (1));
        }

        EXPECT_LT (loudestNew, 1.0e-5f);

        if (c.parts > 1)
            EXPECT_GT (lateKept, 0.01f) << "the part that stays keeps its echoes";
        else
            EXPECT_LT (loudestOutput, 1.0e-5f);
    }
}

// The removal's fade is 5 ms long, whatever comes after it: a part added while it runs (whose
// addition fades out whatever still sounds on its channel) neither starts it over nor stretches it.
TEST (PartListEdits, TheFadeOfARemovedPartEndsOnTimeWhenAPartTakesItsChannelMidFade)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    installParts (h, { GenerativePart::Generative });
    ASSERT_EQ (loadSineOnChannelOne (h, folder.getFolder()), juce::String());

    h.renderBlock (480, atBlockStart (juce::MidiMessage::noteOn (1, 69, 1.0f)));
    h.renderSeconds (0.1);

    ASSERT_TRUE (h->partListEdits.removePart (0));
    EXPECT_GT (loudestIn (h.renderBlock (64), 64), 0.1f) << "the fade has begun";

    ASSERT_TRUE (h->templateEdits.addGenerativePart());
    auto& rest = h.renderBlock (480);

    // 240 samples of fade at 48 kHz, 64 of them in the block before.
    const int fadeEnd = 240 - 64;
    juce::AudioBuffer<float> after (rest.getArrayOfWritePointers(), rest.getNumChannels(), fadeEnd, 480 - fadeEnd);
    EXPECT_LT (loudestIn (after, after.getNumSamples()), 1.0e-6f);
}

// Each edit of the part list fades out whatever sounds, over 5 ms. A second edit inside that time
// (the user removing or moving parts in quick succession) finds the notes that stay on their
// channel already fading: they fall on as before, neither leaping back to full level (a step
// three to five times the steepest of one edit here) nor sounding past the end of the first fade.
TEST (PartListEdits, ASecondEditWithinTheFadeOfTheFirstNeitherRaisesNorStretchesIt)
{
    using Edit = std::function<bool (PartListEdits&)>;
    const Edit removeFirst = [] (PartListEdits& edits) { return edits.removePart (0); };
    const Edit moveFirstBehindSecond = [] (PartListEdits& edits) { return edits.movePart (0, 1); };
    const Edit duplicateFirst = [] (PartListEdits& edits) { return edits.duplicatePart (0); };

    const struct { const char* name; Edit first, second; } cases[] {
        { "remove, then move", removeFirst, moveFirstBehindSecond },
        { "remove, then remove", removeFirst, removeFirst },
        { "move, then duplicate", moveFirstBehindSecond, duplicateFirst },
    };

    constexpr int block = 64;
    constexpr int fadeEnd = block + 240;    // the first edit comes after one block; 5 ms at 48 kHz
    constexpr int length = 12 * block;

    // Three parts hold a sine each: one block, the first edit, one block, the second edit when
    // there is one, and the blocks after it.
    const auto play = [] (const Edit& first, const Edit& second)
    {
        TemporaryFolder folder;
        ProcessorHarness h (true, 48000.0, block);
        installParts (h, std::vector<GenerativePart::PartKind> (3, GenerativePart::Generative));
        h.renderBlock (block, holdSineOnEveryChannel (h, folder, 3));
        h.renderSeconds (0.1);

        juce::AudioBuffer<float> out (2, length);

        for (int start = 0; start < length; start += block)
        {
            if (start == block)
            {
                EXPECT_TRUE (first (h->partListEdits));
            }
            else if (start == 2 * block && second)
            {
                EXPECT_TRUE (second (h->partListEdits));
            }

            const auto& rendered = h.renderBlock (block);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, rendered, c, 0, block);
        }

        return out;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto oneEdit = play (c.first, {});
        auto twoEdits = play (c.first, c.second);

        EXPECT_GT (loudestIn (twoEdits, block), 0.4f) << "the sines sound before the edits";
        EXPECT_LE (largestStep (twoEdits), largestStep (oneEdit) * 1.05f);

        const juce::AudioBuffer<float> afterFade (twoEdits.getArrayOfWritePointers(), 2, fadeEnd, length - fadeEnd);
        EXPECT_LT (loudestIn (afterFade, afterFade.getNumSamples()), 1.0e-6f) << "nothing sounds once the first edit's fade is over";
    }
}
