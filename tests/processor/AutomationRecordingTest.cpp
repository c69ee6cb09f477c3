/*
 * Checks how automation lanes are stored, thinned, recorded from knob moves and kept with their
 * part. No audio block runs here: tests set the engine's position, or a fake clock, by hand and
 * write parameters as a knob would. A recording collects those writes as samples between start and
 * stop, and the stop turns them into lanes of the live template, where the tests read them back.
 * Position and transport state must be set before recording starts, since lengths are measured
 * from that point. Playback flags that rendering would set are set directly on the part's state.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace orvo::test;

namespace
{
// Replaces the live template with count parts in 4/4 on channels 1 to count. Their lanes are left
// at the defaults, which several tests rely on being off.
void installParts (OrvoSamplerAudioProcessor& processor, int count, double tempo = 120.0)
{
    GenerativeTemplate t;
    t.tempoBpm = tempo;
    t.meterNumerator = 4;
    t.meterDenominator = 4;

    for (int i = 0; i < count; ++i)
    {
        GenerativePart part;
        part.name = "Part " + juce::String (i + 1);
        part.midiChannel = i + 1;
        t.parts.push_back (part);
    }

    // Taken after the template is filled and held until the function returns, so processing is
    // suspended for the swap alone.
    ScopedProcessingSuspend suspend (processor);
    processor.generativeEngine.installTemplate (std::move (t));
}

// Passes values on as given, unsorted or out of range too, so that tests can watch
// setAutomationLane correct them.
AutomationLane laneOf (AutomationLane::Mode mode, float length, float chance, std::vector<AutomationPoint> points)
{
    AutomationLane lane;
    lane.mode = mode;
    lane.length = length;
    lane.chance = chance;
    lane.points = std::move (points);
    return lane;
}

/** Puts the engine at a position in measures (120 BPM 4/4: two seconds per measure). */
void placeTransport (OrvoSamplerAudioProcessor& processor, double measures)
{
    const auto& engine = processor.generativeEngine;
    // Takes the tempo from the live template, so a template must be installed first; the 4 fits
    // the 4/4 meter of installParts. At 120 BPM and a 48000 Hz rate, 1.5 measures are 3 seconds,
    // or sample 144000.
    const double secondsPerMeasure = 4.0 * 60.0 / engine.getLiveTemplate().tempoBpm;
    processor.generativeEngine.setRenderPosition ((int64_t) std::llround (measures * secondsPerMeasure * engine.getSampleRate()));
}

// Runs simplifyPoints over the whole list and returns the survivors in order. The list must not be
// empty: front() needs an element, and size() - 1 would wrap around.
std::vector<AutomationPoint> kept (const std::vector<AutomationPoint>& points, float tolerance)
{
    std::vector<bool> keep (points.size(), false);
    // simplifyPoints judges the points between the two ends, so the caller has to mark the ends as
    // kept.
    keep.front() = keep.back() = true;
    simplifyPoints (points, 0, points.size() - 1, keep, tolerance);

    std::vector<AutomationPoint> result;
    for (size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            result.push_back (points[i]);
    return result;
}
} // namespace

//==============================================================================
TEST (SimplifyPoints, keepsOnlyPointsFurtherThanTheToleranceFromTheLine)
{
    const std::vector<AutomationPoint> flatWithSpike { { 0.0f, 0.5f }, { 1.0f, 0.51f }, { 2.0f, 0.5f } };

    struct Case
    {
        const char* what;
        std::vector<AutomationPoint> points;
        float tolerance;
        size_t expectedCount;
    };

    // In the first case the middle point lies exactly on the line, at distance 0 with tolerance 0:
    // a point must be further away than the tolerance to stay, not merely as far. In the last case
    // the two ends stay along with the 0.7 point, which makes three.
    const Case cases[] {
        { "collinear points reduce to the ends", { { 0.0f, 0.0f }, { 1.0f, 0.25f }, { 2.0f, 0.5f } }, 0.0f, 2 },
        { "a spike of 0.01 survives tolerance 0.004", flatWithSpike, 0.004f, 3 },
        { "and disappears at tolerance 0.0135", flatWithSpike, 0.0135f, 2 },
        // All at one position: distances are taken from the first point's level (0.5), so only
        // the 0.2 deviation counts, not a line towards the last point.
        { "no width measures against the first level", { { 1.0f, 0.5f }, { 1.0f, 0.5f }, { 1.0f, 0.7f }, { 1.0f, 0.2f } }, 0.1f, 3 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kept (c.points, c.tolerance).size(), c.expectedCount) << c.what;

    // The count does not say which point survived; index 1 must be the spike, not a neighbour.
    EXPECT_FLOAT_EQ (kept (flatWithSpike, 0.004f)[1].value, 0.51f);
}

//==============================================================================
TEST (AutomationLanes, storedLanesAreClampedSortedAndGetAChanceTheyCanBeHeardWith)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 2);
    // A reference into the live template, so each check below sees the latest stored lane.
    auto& lanes = processor.generativeEngine.getLiveTemplate().parts[1].automation;

    // With length 4, the point { 6, 1.5 } is clamped to { 4, 1 } and { 1, -0.2 } to { 1, 0 }. They
    // are passed in falling order, so the result also shows the sorting.
    processor.automation.setAutomationLane (1, AutomationCutoff,
                                            laneOf (AutomationLane::Loop, 4.0f, 0.0f, { { 6.0f, 1.5f }, { 1.0f, -0.2f } }));
    ASSERT_EQ (lanes[AutomationCutoff].points.size(), 2u);
    EXPECT_EQ (lanes[AutomationCutoff].points[0].position, 1.0f);
    EXPECT_EQ (lanes[AutomationCutoff].points[0].value, 0.0f);
    EXPECT_EQ (lanes[AutomationCutoff].points[1].position, 4.0f);
    EXPECT_EQ (lanes[AutomationCutoff].points[1].value, 1.0f);
    EXPECT_EQ (lanes[AutomationCutoff].chance, 1.0f) << "a new lane with chance 0 over an off lane";

    // The lane is in Loop mode by now, so the same chance of 0 counts as a deliberate setting and
    // is not raised to 1.
    processor.automation.setAutomationLane (1, AutomationCutoff, laneOf (AutomationLane::Loop, 4.0f, 0.0f, { { 0.0f, 0.3f } }));
    EXPECT_EQ (lanes[AutomationCutoff].chance, 0.0f) << "chance 0 stored over a playing lane stays";

    // Timeline positions count bars from 1, so a point at 0 moves up to 1. A loop lane starts at 0
    // instead.
    processor.automation.setAutomationLane (1, AutomationPan, laneOf (AutomationLane::Timeline, 1.0f, 0.5f, { { 0.0f, 0.3f } }));
    EXPECT_EQ (lanes[AutomationPan].points[0].position, 1.0f);

    // A copy, not a reference, or the comparison would be between the lanes and themselves. The
    // indices 2 and -1 lie just outside the two parts, and both calls must leave every part alone.
    const auto before = processor.generativeEngine.getLiveTemplate().parts;
    processor.automation.setAutomationLane (2, AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, 1.0f, { { 0.0f, 0.3f } }));
    processor.automation.setAutomationLane (-1, AutomationVolume, laneOf (AutomationLane::Loop, 1.0f, 1.0f, { { 0.0f, 0.3f } }));
    EXPECT_EQ (processor.generativeEngine.getLiveTemplate().parts[0].automation[AutomationVolume].mode, before[0].automation[AutomationVolume].mode);
    EXPECT_EQ (processor.generativeEngine.getLiveTemplate().parts[1].automation[AutomationVolume].mode, before[1].automation[AutomationVolume].mode);
}

TEST (AutomationLanes, theSelectedPartsChanceKnobFollowsAndPlaybackRestarts)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 2);
    // The chance knob shows the selected part, so part 1 has to be selected before its lane is
    // stored.
    processor.parameterMirror.selectGenerativePartAndLoad (1);

    // Stands in for a lane that is playing and has been taken over by hand. Storing a new lane
    // must reset both flags, or the old takeover would go on silencing it.
    auto& output = processor.generativeEngine.getPartState (1).automation[AutomationVolume];
    output.active = true;
    output.held = true;

    processor.automation.setAutomationLane (1, AutomationVolume, laneOf (AutomationLane::Loop, 2.0f, 0.6f, { { 0.0f, 0.3f } }));
    EXPECT_NEAR (processor.parameterMirror.parameterValue (ParamIDs::generativeVolumeAutomationChance), 0.6f, 1.0e-6f);
    EXPECT_FALSE (output.active);
    EXPECT_FALSE (output.held.load());

    // Another part's lane leaves the knob alone.
    processor.automation.setAutomationLane (0, AutomationVolume, laneOf (AutomationLane::Loop, 2.0f, 0.2f, { { 0.0f, 0.3f } }));
    EXPECT_NEAR (processor.parameterMirror.parameterValue (ParamIDs::generativeVolumeAutomationChance), 0.6f, 1.0e-6f);

    // Clearing switches the lane off but keeps it, so switching it on again restores it.
    processor.automation.clearAutomationLane (AutomationVolume);
    const auto& lane = processor.generativeEngine.getLiveTemplate().parts[1].automation[AutomationVolume];
    EXPECT_EQ (lane.mode, AutomationLane::Off);
    EXPECT_EQ (lane.length, 2.0f);
    EXPECT_EQ (lane.points.size(), 1u);
    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::generativeVolumeAutomationChance), 0.0f);
}

TEST (AutomationLanes, withoutPartsOnlyIndexZeroSetsTheChanceKnob)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    // Starts the knob away from 0, so that "left alone" and "set to 0" can be told apart.
    processor.parameterMirror.writeParameter (ParamIDs::generativePanAutomationChance, 0.7f);

    processor.automation.setAutomationLane (1, AutomationPan, laneOf (AutomationLane::Loop, 1.0f, 1.0f, {}));
    EXPECT_NEAR (processor.parameterMirror.parameterValue (ParamIDs::generativePanAutomationChance), 0.7f, 1.0e-6f);

    // The lane asks for chance 1, yet the knob goes to 0: with no part to hold the lane, there is
    // nothing to play.
    processor.automation.setAutomationLane (0, AutomationPan, laneOf (AutomationLane::Loop, 1.0f, 1.0f, {}));
    EXPECT_EQ (processor.parameterMirror.parameterValue (ParamIDs::generativePanAutomationChance), 0.0f);
}

//==============================================================================
TEST (AutomationRecording, knobMovesTakeOverAPlayingLaneButNotWhileTheModelWritesThem)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 1);
    auto& output = processor.generativeEngine.getPartState (0).automation[AutomationPan];

    processor.parameterMirror.writeParameter (ParamIDs::generativePartPan, 0.4f);
    EXPECT_FALSE (output.held.load()) << "an inactive lane is not taken over";

    // Set by hand, since no block renders. From here on a knob move could take the lane over,
    // which makes the model's write below a real test.
    output.active = true;
    // Recording is armed first, so the empty sample list is due to the write coming from the model
    // and not to recording being off.
    processor.automation.startAutomationRecording();
    processor.parameterMirror.writeParameterFromModel (ParamIDs::generativePartPan, -0.4f);
    EXPECT_FALSE (output.held.load());
    EXPECT_TRUE (processor.automation.getRecordedSamples (AutomationPan).empty());

    processor.automation.stopAutomationRecording();
    // The same parameter written as a knob move: it takes the lane over, but with recording
    // stopped it leaves no sample.
    processor.parameterMirror.writeParameter (ParamIDs::generativePartPan, 0.2f);
    EXPECT_TRUE (output.held.load()) << "taken over even when recording is not armed";
    EXPECT_TRUE (processor.automation.getRecordedSamples (AutomationPan).empty());
}

TEST (AutomationRecording, aPlayedSweepBecomesALoopOfAtMost64PointsRoundedToAQuarterBar)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 1);
    // Two lanes are stored beforehand. Cutoff shows that a recording keeps the chance of the lane
    // it replaces, and volume shows that an unmoved knob's lane stays as it was.
    processor.automation.setAutomationLane (0, AutomationVolume, laneOf (AutomationLane::Loop, 3.0f, 0.8f, { { 0.0f, 0.25f } }));
    processor.automation.setAutomationLane (0, AutomationCutoff, laneOf (AutomationLane::Loop, 3.0f, 0.5f, { { 0.0f, 0.25f } }));
    const auto volumeBefore = processor.generativeEngine.getLiveTemplate().parts[0].automation[AutomationVolume];

    processor.transport.requestStart();
    placeTransport (processor, 0.0);
    // Written before recording starts, so it is the level the knob rests at. It becomes the point
    // at position 0, although the first recorded move comes later.
    processor.parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, 1000.0f);
    processor.automation.startAutomationRecording();

    // 3.1 s of a jittery sweep at 120 BPM: 1.55 measures.
    juce::Random random (3);
    float last = 0.0f;
    for (int i = 1; i <= 300; ++i)
    {
        placeTransport (processor, 1.55 * i / 300.0);
        last = 200.0f + 18000.0f * random.nextFloat();
        processor.parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, last);
    }
    // Moves made on this thread are in the list at once, one sample per write, before any
    // thinning.
    EXPECT_EQ (processor.automation.getRecordedSamples (AutomationCutoff).size(), 300u);

    processor.automation.stopAutomationRecording();
    EXPECT_FALSE (processor.automation.isRecording());

    const auto& lanes = processor.generativeEngine.getLiveTemplate().parts[0].automation;
    const auto& cutoff = lanes[AutomationCutoff];
    const auto& range = automationTargetRanges[AutomationCutoff];
    EXPECT_EQ (cutoff.mode, AutomationLane::Loop);
    // 1.55 measures round to the nearest quarter, 1.5. The final level, written at 1.55, ends up
    // on the loop's end at 1.5.
    EXPECT_FLOAT_EQ (cutoff.length, 1.5f);
    EXPECT_EQ (cutoff.chance, 0.5f);
    ASSERT_GE (cutoff.points.size(), 2u);
    EXPECT_LE (cutoff.points.size(), 64u);
    EXPECT_EQ (cutoff.points.front().position, 0.0f);
    EXPECT_NEAR (cutoff.points.front().value, range.normalise (1000.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (cutoff.points.back().position, 1.5f);
    EXPECT_NEAR (cutoff.points.back().value, range.normalise (last), 1.0e-4f);

    // Only the knob that moved gets a new lane.
    EXPECT_EQ (lanes[AutomationVolume].length, volumeBefore.length);
    EXPECT_EQ (lanes[AutomationVolume].points.size(), volumeBefore.points.size());
}

TEST (AutomationRecording, recordingLengthsFollowTheClockOrTheTransport)
{
    struct Case
    {
        const char* what;
        bool playing;
        double measures;
        float expectedLength; // 0: no lane
    };

    // 0.1 measure would round to 0, so the shortest loop of 0.25 applies; a length of exactly 0 is
    // no recording at all. The stopped case never moves the position: 2.0 measures become 4000 ms
    // on the clock.
    const Case cases[] {
        { "a tenth of a measure gives a quarter-bar loop", true, 0.1, 0.25f },
        { "a stop at the start changes nothing", true, 0.0, 0.0f },
        { "with the transport stopped 4 s at 120 BPM are two measures", false, 2.0, 2.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& processor = *harness;
        installParts (processor, 1);
        double clockMs = 0.0;
        // Set before recording starts, so that the start time is read from this clock, at 0.
        processor.automation.setClock ([&clockMs] { return clockMs; });
        if (c.playing)
            processor.transport.requestStart();
        // Starts at measure 1, not 0, so a length taken from the absolute position instead of the
        // distance would show.
        placeTransport (processor, 1.0);
        processor.automation.startAutomationRecording();

        if (c.playing)
            placeTransport (processor, 1.0 + c.measures);
        else
            clockMs = c.measures * 2000.0;

        // The move is made at the end position, after time has passed. In the zero-length case it
        // is still logged as one sample, though no lane comes of it.
        processor.parameterMirror.writeParameter (ParamIDs::generativePartGain, -6.0f);
        processor.automation.stopAutomationRecording();

        const auto& lane = processor.generativeEngine.getLiveTemplate().parts[0].automation[AutomationVolume];

        if (c.expectedLength == 0.0f)
        {
            EXPECT_EQ (lane.mode, AutomationLane::Off) << c.what;
            EXPECT_EQ (processor.automation.getRecordedSamples (AutomationVolume).size(), 1u) << c.what;
        }
        else
        {
            EXPECT_EQ (lane.mode, AutomationLane::Loop) << c.what;
            EXPECT_FLOAT_EQ (lane.length, c.expectedLength) << c.what;
        }
    }
}

TEST (AutomationRecording, aTimelineLaneGetsPointsAtTheBarsCountedFromThePartsEntry)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 1);
    // Bar 3 of the piece becomes bar 1 of the lane. Four measures in, bar 5 begins, which is lane
    // bar 3; five measures in is lane bar 4.
    processor.generativeEngine.getLiveTemplate().parts[0].arrangeEnterMeasure = 3;
    // The length 7 and chance 0.4 must survive the recording, while the old point at bar 1 is
    // replaced.
    processor.automation.setAutomationLane (0, AutomationCutoff, laneOf (AutomationLane::Timeline, 7.0f, 0.4f, { { 1.0f, 0.1f } }));

    processor.transport.requestStart();
    placeTransport (processor, 4.0);
    processor.automation.startAutomationRecording();
    placeTransport (processor, 5.0);
    processor.parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, 20000.0f);
    // The stop comes a measure after the last move and adds no point of its own: the lane ends at
    // bar 4, where the knob last moved.
    placeTransport (processor, 6.0);
    processor.automation.stopAutomationRecording();

    // The first point marks the level at the start of recording and the second the move. The move
    // writes the top of the cutoff range, which normalises to 1.
    const auto& lane = processor.generativeEngine.getLiveTemplate().parts[0].automation[AutomationCutoff];
    EXPECT_EQ (lane.mode, AutomationLane::Timeline);
    EXPECT_EQ (lane.length, 7.0f);
    EXPECT_EQ (lane.chance, 0.4f);
    ASSERT_EQ (lane.points.size(), 2u);
    EXPECT_FLOAT_EQ (lane.points[0].position, 3.0f);
    EXPECT_FLOAT_EQ (lane.points[1].position, 4.0f);
    EXPECT_FLOAT_EQ (lane.points[1].value, 1.0f);
}

TEST (AutomationRecording, movesFromAnotherThreadArriveThroughTheFifo)
{
    ProcessorHarness harness;
    auto& processor = *harness;
    installParts (processor, 1);
    processor.transport.requestStart();
    placeTransport (processor, 0.0);
    processor.automation.startAutomationRecording();

    // Moves made off the message thread wait in the FIFO until the message thread collects them;
    // stopping the recording does so, which is why the 50 samples appear after the stop.
    std::thread controller ([&processor]
    {
        for (int i = 0; i < 50; ++i)
            processor.parameterMirror.writeParameter (ParamIDs::generativePartPan, -1.0f + i * 0.02f);
    });
    // Joined before the check, so all 50 moves have been posted and the empty list cannot be a
    // matter of timing.
    controller.join();

    EXPECT_TRUE (processor.automation.getRecordedSamples (AutomationPan).empty()) << "no other thread touches the lists";

    placeTransport (processor, 1.0);
    processor.automation.stopAutomationRecording();

    EXPECT_EQ (processor.automation.getRecordedSamples (AutomationPan).size(), 50u);
    const auto& lane = processor.generativeEngine.getLiveTemplate().parts[0].automation[AutomationPan];
    EXPECT_EQ (lane.mode, AutomationLane::Loop);
    EXPECT_EQ (lane.length, 1.0f);
    // The last of the 50 moves is i = 49, giving -1 + 0.98 = -0.02; this level closes the loop, so
    // order was kept through the FIFO.
    EXPECT_NEAR (lane.points.back().value, automationTargetRanges[AutomationPan].normalise (-1.0f + 49 * 0.02f), 1.0e-4f);

    // Posts still waiting from an abandoned recording do not reach the next one.
    processor.automation.startAutomationRecording();
    std::thread late ([&processor] { processor.parameterMirror.writeParameter (ParamIDs::generativePartPan, 0.9f); });
    late.join();
    processor.automation.startAutomationRecording();
    placeTransport (processor, 2.0);
    processor.automation.stopAutomationRecording();
    EXPECT_TRUE (processor.automation.getRecordedSamples (AutomationPan).empty());
}

TEST (AutomationRecording, theRecordedPartKeepsItsLanesWhenPartsChangePlaces)
{
    struct Case
    {
        const char* what;
        std::function<bool (OrvoSamplerAudioProcessor&)> edit;
        // Named rather than indexed, because the edits shift the indices: B moves from 1 to 0 when
        // A is removed, and to 2 when it is moved last.
        const char* expectedOwner; // the part that gets the cutoff lane; empty: none
    };

    const Case cases[] {
        { "an earlier part removed", [] (auto& p) { return p.partListEdits.removePart (0); }, "B" },
        { "the recorded part moved last", [] (auto& p) { return p.partListEdits.movePart (1, 2); }, "B" },
        { "an earlier part duplicated", [] (auto& p) { return p.partListEdits.duplicatePart (0); }, "B" },
        { "the recorded part removed", [] (auto& p) { return p.partListEdits.removePart (1); }, "" },
        { "a new template with parts of its own", [] (auto& p)
          {
              // Two parts are added so that index 1 exists again. A recording that remembered a
              // bare index would write its lane to this unrelated part.
              p.liveTemplate.newGenerativeTemplate();
              return p.templateEdits.addGenerativePart() && p.templateEdits.addGenerativePart();
          }, "" },
        { "the same parts restored from a saved state", [] (auto& p)
          {
              // The restored B has the same name and index as the recorded part but counts as a
              // new one, so neither may be used to find the recording's owner.
              juce::MemoryBlock state;
              p.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
              return p.generativeEngine.getLiveTemplate().parts.size() == 3;
          }, "" },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness harness;
        auto& processor = *harness;
        installParts (processor, 3);
        const char* names[] { "A", "B", "C" };
        // Names the parts so that each can be followed through the edit; part 1, selected below,
        // is B and the one recorded.
        for (int i = 0; i < 3; ++i)
            processor.generativeEngine.getLiveTemplate().parts[(size_t) i].name = names[i];

        processor.parameterMirror.selectGenerativePartAndLoad (1);
        processor.transport.requestStart();
        placeTransport (processor, 0.0);
        processor.automation.startAutomationRecording();
        processor.parameterMirror.writeParameter (ParamIDs::generativeFilterCutoff, 5000.0f);

        // The edit happens in mid-recording, with one move already logged. Its result is asserted,
        // since an edit that did nothing would make the checks below meaningless.
        ASSERT_TRUE (c.edit (processor)) << c.what;

        // Gives the recording a length of one measure. At length 0 no lane would be stored anyway,
        // and the cases without an owner would pass for the wrong reason.
        placeTransport (processor, 1.0);
        processor.automation.stopAutomationRecording();

        // Goes through every part left after the edit, so a lane that landed on a neighbour fails
        // as well as one that is missing.
        for (const auto& part : processor.generativeEngine.getLiveTemplate().parts)
        {
            const bool owner = part.name == c.expectedOwner;
            EXPECT_EQ (part.automation[AutomationCutoff].mode, owner ? AutomationLane::Loop : AutomationLane::Off)
                << c.what << ": part " << part.name;
        }
    }
}
