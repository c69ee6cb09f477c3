/*
 * Exercises the processor's transport from the outside: seeking to a measure, following a host's
 * tempo, meter and bar lines, rescaling positions when the sample rate changes, and stopping with
 * a delayed cut. Typically a test installs parts, makes a request on the transport or moves a fake
 * play head, renders blocks, then reads the engine, metronome and sampler state. Seeks, starts and
 * stops are carried out by the blocks rendered after the request, so a render must come between
 * the request and its checks; a zero-length block applies a seek without moving past it. The
 * helpers at the top fix the block size and tempo on which the expected counts rest.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace orvo::test;

namespace
{
constexpr int block = 512;
// Quarter notes in one 512-sample block at 120 BPM and 48 kHz.
constexpr double blockQuarters = block / 48000.0 * 2.0;

GenerativePart partOf (GenerativePart::PartKind kind, int channel)
{
    // Fields not set here keep their defaults, so a test adds just the ones it is about, such as
    // the drum resolution or the arrange window.
    GenerativePart part;
    part.kind = kind;
    part.midiChannel = channel;
    part.name = "Part " + juce::String (channel);
    return part;
}

/** A theme of `lengthBeats` beats with one note at each of the given beats. */
ParsedMidiImport themeOf (double lengthBeats, std::initializer_list<double> noteBeats)
{
    ParsedMidiImport theme;
    theme.lengthBeats = lengthBeats;

    // Notes are stored in the order given and nothing sorts them here, so callers list the beats
    // in ascending order. The note indices expected by the seek test count along this list.
    for (auto beat : noteBeats)
        theme.notes.push_back ({ beat, 0.5, 60, 100 });

    return theme;
}

/** Installs a template with the parts and themes. The first part is the selected one, whose fields
    every block rewrites from the parameters, so the parts under test come after it. */
void install (ProcessorHarness& h, std::vector<GenerativePart> parts, GenerativeTemplate t = {})
{
    // Held until the function returns, so the swap of the whole template happens within the
    // suspension. Only the parts of `t` are replaced; other settings a test put there, such as a
    // key and scale plan, are installed as given.
    const ScopedProcessingSuspend suspend (*h);
    t.parts = std::move (parts);
    h->generativeEngine.installTemplate (t);
}

void loadInstrument (ProcessorHarness& h, const juce::File& file, std::initializer_list<int> channels)
{
    const ScopedProcessingSuspend suspend (*h);

    // A failed ASSERT returns from this helper only: the remaining channels are not loaded, but
    // the calling test carries on with a recorded failure.
    for (int channel : channels)
    {
        juce::String error;
        ASSERT_TRUE (h->samplerEngine.loadInstrumentForChannel (channel, file, error)) << error;
    }
}

bool channelSounds (ProcessorHarness& h, int channel)
{
    // A voice counts while it is still active, which includes its release tail. Tests that expect
    // silence after a release therefore first render past the tail.
    auto& synth = h->samplerEngine.synth;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = synth.getVoice (i); voice->isVoiceActive() && voice->isPlayingChannel (channel))
            return true;

    return false;
}

// Builds one note-on per channel at the first sample of the block. No note-offs are ever added, so
// these notes stay held until the transport releases or cuts them.
juce::MidiBuffer noteOns (std::initializer_list<int> channels)
{
    juce::MidiBuffer midi;

    for (int channel : channels)
        midi.addEvent (juce::MidiMessage::noteOn (channel, 69, (juce::uint8) 100), 0);

    return midi;
}

void renderBlocks (ProcessorHarness& h, int count)
{
    for (int i = 0; i < count; ++i)
        h.renderBlock (block);
}

/** A host playing at 120 BPM whose position the test moves block by block. */
struct Host
{
    // Sets tempo, meter and the playing flag but no position, which comes with each `renderAt`.
    // The harness must outlive this object, since both the reference and the destructor use it.
    explicit Host (ProcessorHarness& harness, int numerator = 4, int denominator = 4) : h (harness)
    {
        head.info.setBpm (120.0);
        head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        head.info.setIsPlaying (true);
        h->setPlayHead (&head);
        h->parameterMirror.writeParameter (ParamIDs::syncToHostTransport, 1.0f);
    }

    // The play head is a member of this object, so the processor has to let go of its pointer
    // before the member is destroyed.
    ~Host() { h->setPlayHead (nullptr); }

    /** Renders one block with the host at the position (and, when given, the bar start). */
    void renderAt (double position, std::optional<double> barStart = {})
    {
        head.info.setPpqPosition (position);
        // Written on every call, also when empty, so a bar start reported for an earlier block
        // cannot linger into one that is meant to have none.
        head.info.setPpqPositionOfLastBarStart (barStart ? juce::Optional<double> (*barStart) : juce::Optional<double>());
        h.renderBlock (block);
    }

    /** Advances from `position` block by block until the engine starts; the number of blocks it
        waited, or -1 when it did not start within `limit` blocks. */
    int blocksUntilStart (double position, int limit = 400)
    {
        for (int waited = 0; waited < limit; ++waited)
        {
            // The position is computed from the block index rather than summed up, so rounding
            // errors do not accumulate over a long wait.
            renderAt (position + waited * blockQuarters);

            // Tested after the block is rendered, so 0 means that the very first block, the one at
            // `position`, already started the engine.
            if (h->transport.isHostSyncActive())
                return waited;
        }

        return -1;
    }

    ProcessorHarness& h;
    FakePlayHead head;
};
} // namespace

//==============================================================================
TEST (ProcessorTransport, PlayFromMeasureFivePutsTheEngineAndEveryPartThere)
{
    ProcessorHarness h;
    auto drum = partOf (GenerativePart::Drum, 3);
    install (h, { partOf (GenerativePart::Generative, 1), partOf (GenerativePart::Generative, 2), drum });
    auto& engine = h->generativeEngine;

    // Measures count from 1, so measure 5 begins after four measures of 96000 samples, at 384000.
    h->transport.playFromMeasure (5);
    // The empty block makes the transport act on the request while leaving the position exactly on
    // the measure line.
    h.renderBlock (0);

    EXPECT_TRUE (h->transport.isPlaying());
    EXPECT_EQ (engine.getRenderPosition(), 384000);
    EXPECT_EQ (engine.getLastBlockStart(), 384000);
    EXPECT_EQ (h->output.getMetronome().position, 384000);

    // Covers the drum part too: all part states must decide next at the new position, not at a
    // time left from before the seek.
    for (int i = 0; i < engine.getNumPartStates(); ++i)
        EXPECT_EQ (engine.getPartState (i).nextDecisionSample, 384000);

    h.renderBlock (block);
    EXPECT_EQ (engine.getRenderPosition(), 384000 + block);

    // While playing, a new measure restarts at once; measure 0 or below means the first one.
    h->transport.playFromMeasure (2);
    h.renderBlock (0);
    EXPECT_EQ (engine.getRenderPosition(), 96000);

    h->transport.playFromMeasure (-3);
    h.renderBlock (0);
    EXPECT_EQ (engine.getRenderPosition(), 0);
}

// Checks that a seek works out where a part would be had it played from the start: the drum step,
// the pass of the theme, the next note in it and the arrange window.
TEST (ProcessorTransport, SeekPlacesDrumAndImportedPartsOnTheirOwnGrids)
{
    // 120 BPM, 4/4, 48 kHz: a quarter is 24000 samples, a measure 96000.
    auto drum = partOf (GenerativePart::Drum, 2);
    drum.drumResolution = GenerativePart::Drum1_16;

    auto theme = partOf (GenerativePart::MidiImport, 2);

    auto windowed = theme;
    windowed.arrangeEnterMeasure = 1;
    windowed.arrangeLengthMeasures = 2;
    windowed.arrangeRestMeasures = 2;   // plays in measures 1-2, 5-6, 9-10, ...

    struct Case
    {
        const char* what;
        GenerativePart part;
        ParsedMidiImport import;
        int measure;
        int64_t nextDecision, drumStep, noteIndex, cycleStart, windowStart;
    };

    // In the second case, measure 3 begins at 192000 and a pass lasts 6 x 24000 = 144000, so the
    // seek lands 48000 samples, or 2 beats, into the second pass. The next note is at beat 2.5,
    // index 2: 144000 + 60000 = 204000. In the third, passes count from the window's start at
    // 384000; measure 6 is 4 beats in, and the note exactly there is still due, at 480000.
    const Case cases[] {
        { "sixteenth drums, measure 2", drum, {}, 2, 96000, 16, 0, 0, 0 },
        { "6-beat theme always playing, measure 3: the pass began at 144000",
          theme, themeOf (6, { 0, 1.5, 2.5, 4 }), 3, 204000, 0, 2, 144000, 0 },
        { "inside the window of measures 5-6", windowed, themeOf (6, { 0, 1.5, 2.5, 4 }), 6, 480000, 0, 3, 384000, 384000 },
        { "resting, the last window began at measure 5", windowed, themeOf (8, { 0, 7.5 }), 8, 756000, 0, 1, 576000, 384000 },
        { "resting, the next window opens before the next note", windowed, themeOf (8, { 0, 1 }), 4, 384000, 0, 0, 384000, 384000 },
    };

    // In the fourth case, passes run on through the rest: measure 8 begins at 672000, inside the
    // pass from 576000, and beat 7.5 falls at 576000 + 180000 = 756000, just before the window at
    // 768000. In the last, measure 4 lies past both notes of its pass, so everything moves on to
    // the window opening at 384000.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        install (h, { partOf (GenerativePart::Generative, 1), c.part });
        // Index 1 matches the part under test, which follows the selected part at index 0. The
        // drum case gets an empty import.
        h->generativeEngine.getMidiImports()[1] = c.import;

        h->transport.playFromMeasure (c.measure);
        h.renderBlock (0);

        const auto& state = h->generativeEngine.getPartState (1);
        EXPECT_EQ (state.nextDecisionSample, c.nextDecision);
        // A sixteenth lasts 6000 samples, so 96000 / 6000 gives step 16: the step counts on from
        // the start of the song and does not wrap at the bar.
        EXPECT_EQ (state.drumStep, c.drumStep);
        EXPECT_EQ (state.midiNoteIndex, c.noteIndex);
        EXPECT_EQ (state.midiPassStart, c.cycleStart);
        EXPECT_EQ (state.midiWindowAnchor, c.windowStart);
        EXPECT_TRUE (state.midiPassPlays);
    }
}

// Positions are scaled by 48000 / 44100 so that they keep their place in beats. The state is
// planted by hand after one playing block, then `prepare` is called with the new rate.
TEST (ProcessorTransport, SampleRateChangeWhilePlayingKeepsEveryPositionInMusicalPlace)
{
    ProcessorHarness h (true, 44100.0);
    install (h, { partOf (GenerativePart::Generative, 1), partOf (GenerativePart::MidiImport, 2) });
    h->parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
    h->transport.requestStart();
    h.renderBlock (block);

    auto& engine = h->generativeEngine;
    engine.setRenderPosition (88200);
    // The reference is read again after `prepare`, so the test also relies on part states being
    // converted in place rather than rebuilt.
    auto& state = engine.getPartState (1);
    state.nextDecisionSample = 176400;   // two measures at 44.1 kHz
    state.lookAheadWindowEnd = 22050;    // one quarter
    state.midiPassStart = 1000;          // off the grid
    ASSERT_GT (h->output.getMetronome().clickSamplesLeft, 0);    // the bar line's click sounds on

    h.prepare (48000.0, block);

    EXPECT_EQ (engine.getSampleRate(), 48000.0);
    EXPECT_EQ (engine.getRenderPosition(), 96000);
    EXPECT_EQ (state.nextDecisionSample, 192000);
    EXPECT_EQ (state.lookAheadWindowEnd, 24000);
    // 1000 x 48000 / 44100 is 1088.4, which ends up as 1088: a position off the grid is scaled
    // like the others, not snapped to a beat.
    EXPECT_EQ (state.midiPassStart, 1088);
    EXPECT_EQ (h->output.getMetronome().sampleRate, 48000.0);
    EXPECT_EQ (h->output.getMetronome().position, 96000);
    // The remaining length of a sounding click is not converted; the click is dropped.
    EXPECT_EQ (h->output.getMetronome().clickSamplesLeft, 0);
}

// The counterpart for a stopped transport: no start is requested, and the planted positions must
// return to 0 instead of being scaled.
TEST (ProcessorTransport, SampleRateChangeWhileStoppedRewindsTheEngineAndTheMetronome)
{
    ProcessorHarness h (true, 44100.0);
    install (h, { partOf (GenerativePart::Generative, 1) });
    h->generativeEngine.setRenderPosition (5000);
    h->generativeEngine.getPartState (0).nextDecisionSample = 7000;
    h->output.moveMetronomeTo (5000);

    h.prepare (48000.0, block);

    EXPECT_EQ (h->generativeEngine.getSampleRate(), 48000.0);
    EXPECT_EQ (h->generativeEngine.getRenderPosition(), 0);
    EXPECT_EQ (h->generativeEngine.getPartState (0).nextDecisionSample, 0);
    EXPECT_EQ (h->output.getMetronome().position, 0);
    EXPECT_EQ (h->output.getMetronome().sampleRate, 48000.0);
}

//==============================================================================
TEST (ProcessorTransport, HostTempoIsClampedAndHostMeterReplacesTheParameter)
{
    // A tempo above zero is clamped to 20 to 300 BPM and still counts as valid. Zero or negative
    // tempos, and meters with a zero on either side, are rejected, and the parameters apply.
    struct Case
    {
        double hostBpm;
        juce::AudioPlayHead::TimeSignature hostMeter;
        bool tempoValid;
        double liveTempo;
        bool meterValid;
        int liveNumerator, liveDenominator;
    };

    // The parameters ask for 90 BPM in 6/8; the host's values win wherever it reports them.
    const Case cases[] {
        { 10.0, { 7, 8 }, true, 20.0, true, 7, 8 },
        { 400.0, { 3, 4 }, true, 300.0, true, 3, 4 },
        { 0.0, { 0, 4 }, false, 90.0, false, 6, 8 },
        { -5.0, { 4, 0 }, false, 90.0, false, 6, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostBpm);
        ProcessorHarness h;
        h->parameterMirror.writeParameter (ParamIDs::generativeTempo, 90.0f);
        h->parameterMirror.writeParameter (ParamIDs::generativeMeter, 4.0f);

        FakePlayHead head;
        head.info.setBpm (c.hostBpm);
        head.info.setTimeSignature (c.hostMeter);
        h->setPlayHead (&head);
        h.renderBlock (block);

        EXPECT_EQ (h->transport.isHostTempoValid(), c.tempoValid);
        EXPECT_EQ (h->transport.isFollowingHostTempo(), c.tempoValid);
        // Without a valid host tempo the getter reports 120, which differs from the 90 BPM the
        // engine then plays at.
        EXPECT_EQ (h->transport.getHostTempo(), c.tempoValid ? c.liveTempo : 120.0);
        EXPECT_EQ (h->transport.isHostMeterValid(), c.meterValid);
        // The play head reports tempo and meter but no position, and those two must be usable on
        // their own.
        EXPECT_FALSE (h->transport.isHostPositionValid());

        const auto& live = h->generativeEngine.getLiveTemplate();
        EXPECT_DOUBLE_EQ (live.tempoBpm, c.liveTempo);
        EXPECT_EQ (live.meterNumerator, c.liveNumerator);
        EXPECT_EQ (live.meterDenominator, c.liveDenominator);
        // `head` is declared after the harness and so is destroyed first; the pointer has to be
        // cleared before that.
        h->setPlayHead (nullptr);
    }
}

// Choosing the template's tempo records the host tempo of that moment, and the choice lasts until
// the host has moved 0.5 BPM away from it.
TEST (ProcessorTransport, TemplateTempoHoldsUntilTheHostMovesHalfABpm)
{
    ProcessorHarness h;
    h->parameterMirror.writeParameter (ParamIDs::generativeTempo, 100.0f);

    FakePlayHead head;
    head.info.setBpm (120.0);
    h->setPlayHead (&head);
    // The host's 120 BPM has to be seen in a block first, because the choice below stores it as
    // the reference.
    h.renderBlock (block);

    h->transport.chooseTemplateTempo (true);
    EXPECT_EQ (h->transport.getTempoAtChoice(), 120.0);

    head.info.setBpm (120.4);
    h.renderBlock (block);
    EXPECT_TRUE (h->transport.isUsingTemplateTempo());
    EXPECT_FALSE (h->transport.isFollowingHostTempo());
    EXPECT_DOUBLE_EQ (h->generativeEngine.getLiveTemplate().tempoBpm, 100.0);

    // A difference of exactly 0.5 is enough to end the choice; 0.4 above was not.
    head.info.setBpm (120.5);
    h.renderBlock (block);
    EXPECT_FALSE (h->transport.isUsingTemplateTempo());
    EXPECT_TRUE (h->transport.isFollowingHostTempo());
    EXPECT_DOUBLE_EQ (h->generativeEngine.getLiveTemplate().tempoBpm, 120.5);

    h->setPlayHead (nullptr);
}

// The start falls in the block that contains the bar line, not the one after it, and a block
// beginning a hair past a bar line still counts as on it.
TEST (ProcessorTransport, HostSyncStartsAtTheHostsNextBarLine)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        double position;
        std::optional<double> barStart;
        int blocksWaited;
    };

    // In the last case the bar line at 9.0 is 0.99995 quarters away, or 46.9 blocks, so it lies
    // inside the block that follows 46 waiting ones. The reported bar start of 8.0 in the case
    // before leaves just 0.00005 quarters, which is close enough to start at once.
    const Case cases[] {
        { "at 0", 4, 4, 0.0, {}, 0 },
        // 1.5 + 118 blocks of 0.02133 quarters reaches 4.0 in the 118th block.
        { "at 1.5 in 4/4", 4, 4, 1.5, {}, 117 },
        { "just past a reported bar start", 3, 4, 8.00005, 8.0, 0 },
        // Without the bar start, 8.00005 is 2.00005 quarters into a 3/4 bar.
        { "the same position, no bar start", 3, 4, 8.00005, {}, 46 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        install (h, { partOf (GenerativePart::Generative, 1) });
        Host host (h, c.numerator, c.denominator);
        h->transport.playFromMeasure (3);   // a host-synced start always begins at measure 1

        for (int i = 0; i < c.blocksWaited; ++i)
        {
            host.renderAt (c.position + i * blockQuarters, c.barStart);
            ASSERT_FALSE (h->transport.isHostSyncActive()) << "block " << i;
            // Although measure 3 was requested, the engine stays at 0 throughout the wait.
            ASSERT_EQ (h->generativeEngine.getRenderPosition(), 0) << "block " << i;
        }

        host.renderAt (c.position + c.blocksWaited * blockQuarters, c.barStart);
        EXPECT_TRUE (h->transport.isHostSyncActive());
        // The starting block is rendered in full from measure 1, so the position is one whole
        // block even when the bar line falls partway through it.
        EXPECT_EQ (h->generativeEngine.getRenderPosition(), block);
        EXPECT_EQ (h->output.getMetronome().position, block);
        EXPECT_FALSE (h->transport.isRestartPending());
        EXPECT_EQ (h->transport.getRestartMeasure(), 1);
    }
}

// A backward jump must drop the sync and wait for a bar line again, rather than carry on from the
// old engine position.
TEST (ProcessorTransport, HostJumpingBackRestartsAtTheNextBarLine)
{
    for (const double target : { 16.0, 17.0 })
    {
        SCOPED_TRACE (target);
        ProcessorHarness h;
        install (h, { partOf (GenerativePart::Generative, 1) });
        Host host (h);
        h->transport.requestStart();

        ASSERT_EQ (host.blocksUntilStart (28.0), 0);
        // Starts at 1 because the call above has already rendered the block that started the
        // engine.
        int64_t blocks = 1;

        for (double position = 28.0 + blockQuarters; position < 32.0; position += blockQuarters, ++blocks)
            host.renderAt (position);

        ASSERT_TRUE (h->transport.isHostSyncActive());
        ASSERT_EQ (h->generativeEngine.getRenderPosition(), blocks * block);

        // 16 is itself a bar line: the engine restarts at measure 1 in that very block. From 17 it
        // waits three quarters for the bar line at 20.
        EXPECT_EQ (host.blocksUntilStart (target), target == 16.0 ? 0 : 140);
        // For the target 16, a wait of 0 would also result if the jump had gone unnoticed. The
        // position of a single block is what proves the restart.
        EXPECT_EQ (h->generativeEngine.getRenderPosition(), block);
    }
}

// A stopping host ends the sync but not the transport, which stays playing and armed, so the
// host's next bar line starts it without a new request.
TEST (ProcessorTransport, HostStoppingReleasesNotesAndWaitsForItToPlayAgain)
{
    ProcessorHarness h;
    install (h, { partOf (GenerativePart::Generative, 1) });
    Host host (h);
    h->transport.requestStart();
    ASSERT_EQ (host.blocksUntilStart (0.0), 0);
    host.renderAt (blockQuarters);

    host.head.info.setIsPlaying (false);
    host.renderAt (2 * blockQuarters);
    EXPECT_FALSE (h->transport.isHostSyncActive());
    EXPECT_TRUE (h->transport.isPlaying());
    // Exactly 3.0, so the block that notices the stop sets the countdown without yet taking its
    // own length off.
    EXPECT_DOUBLE_EQ (h->transport.getStopCountdownSeconds(), 3.0);
    EXPECT_EQ (h->transport.getLastHostPosition(), -1.0);
    const auto stoppedAt = h->generativeEngine.getRenderPosition();

    host.renderAt (2 * blockQuarters);
    EXPECT_EQ (h->generativeEngine.getRenderPosition(), stoppedAt);

    // Starting again within the stop's tail: the new playback must not be cut by the old countdown.
    host.head.info.setIsPlaying (true);
    ASSERT_EQ (host.blocksUntilStart (4.0), 0);
    // -1 means that no countdown is running; the restart has cancelled it.
    EXPECT_EQ (h->transport.getStopCountdownSeconds(), -1.0);
}

//==============================================================================
TEST (ProcessorTransport, SongEndStopsTheTransport)
{
    // Changes at measures 1 and 2 with the end rule: the song lasts two measures (192000 samples).
    GenerativeTemplate t;
    // `first` keeps its default measure, so the two changes are one measure apart and the song
    // ends one measure after the second.
    GenerativeTemplate::KeyScaleChange first, second;
    second.measure = 2;
    t.keyScalePlan.keyScaleChanges = { first, second };
    t.keyScalePlan.keyScaleScheduleEnabled = true;
    t.keyScalePlan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleEnd;

    ProcessorHarness h;
    install (h, { partOf (GenerativePart::Generative, 1) }, t);
    h->transport.requestStart();

    int blocks = 0;
    // The limit keeps the test from hanging if the end is never reached. Two measures are 192000 /
    // 512 = 375 blocks, far below it.
    while (h->transport.isPlaying() && blocks < 1000)
    {
        h.renderBlock (block);
        ++blocks;
    }

    const auto endedAt = h->generativeEngine.getRenderPosition();
    EXPECT_GE (endedAt, 192000);
    EXPECT_LT (endedAt, 192000 + 2 * block);
    // The block that reaches the end leaves the release pending and the countdown full. The next
    // block, below, carries out the release and takes the first 512 / 48000 seconds off.
    EXPECT_TRUE (h->transport.isReleasePending());
    EXPECT_DOUBLE_EQ (h->transport.getStopCountdownSeconds(), 3.0);

    h.renderBlock (block);
    EXPECT_FALSE (h->transport.isReleasePending());
    EXPECT_EQ (h->generativeEngine.getRenderPosition(), endedAt);
    EXPECT_NEAR (h->transport.getStopCountdownSeconds(), 3.0 - block / 48000.0, 1.0e-12);
}

// A stop acts in two stages: a release at once on every channel, then a hard cut after three
// seconds that spares channel 16.
TEST (ProcessorTransport, StopReleasesAtOnceAndCutsChannelsOneToFifteenThreeSecondsLater)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    loadInstrument (h, writeSineInstrument (folder.getFolder()), { 1, 15, 16 });
    h->transport.requestStart();
    h.renderBlock (block, noteOns ({ 1, 16 }));
    ASSERT_TRUE (channelSounds (h, 1));
    ASSERT_TRUE (channelSounds (h, 16));

    // Released with the envelope's tail (0.3 s), on every channel.
    h->transport.requestStop();
    renderBlocks (h, 47);   // about 0.5 s
    EXPECT_FALSE (h->transport.isPlaying());
    EXPECT_FALSE (channelSounds (h, 1));
    EXPECT_FALSE (channelSounds (h, 16));

    // Notes held after the stop ring until the countdown ends, then 1..15 are cut and 16 is not.
    h.renderBlock (block, noteOns ({ 1, 15, 16 }));
    // 48 blocks have passed since the stop, 47 and then the one with the new notes. Counting up to
    // 272 gives 272 x 512 / 48000 = 2.90 s, just before the cut.
    renderBlocks (h, 272 - 48);   // 2.9 s after the stop
    EXPECT_TRUE (channelSounds (h, 1));
    EXPECT_TRUE (channelSounds (h, 15));
    EXPECT_TRUE (channelSounds (h, 16));

    // This makes 286 blocks, or 3.05 s; the countdown runs out in between, after 281.25 blocks.
    renderBlocks (h, 14);   // 3.05 s
    EXPECT_FALSE (channelSounds (h, 1));
    EXPECT_FALSE (channelSounds (h, 15));
    EXPECT_TRUE (channelSounds (h, 16));
    EXPECT_EQ (h->transport.getStopCountdownSeconds(), -1.0);
}

// The start must cancel the stop's countdown without also cancelling its release of the notes
// already sounding.
TEST (ProcessorTransport, StartRightAfterStopIsNotCutThreeSecondsLater)
{
    TemporaryFolder folder;
    ProcessorHarness h;
    loadInstrument (h, writeSineInstrument (folder.getFolder()), { 1 });
    h->transport.requestStart();
    h.renderBlock (block, noteOns ({ 1 }));
    ASSERT_TRUE (channelSounds (h, 1));

    // Both requests land between two blocks. The old note is still released; the new playback
    // is not cut when the Stop's three seconds would have run out.
    h->transport.requestStop();
    h->transport.requestStart();
    renderBlocks (h, 47);
    EXPECT_TRUE (h->transport.isPlaying());
    EXPECT_FALSE (channelSounds (h, 1));

    h.renderBlock (block, noteOns ({ 1 }));
    // With the 48 blocks before, 378 blocks or about 4 s have passed since the stop, well beyond
    // the point where its countdown would have cut channel 1.
    renderBlocks (h, 330);   // 3.5 s
    EXPECT_TRUE (channelSounds (h, 1));
    EXPECT_EQ (h->transport.getStopCountdownSeconds(), -1.0);
}
