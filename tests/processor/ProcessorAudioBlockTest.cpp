#include "AllocationCeiling.h"
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <vector>

using namespace orvo::test;

namespace
{
/** Sets the template's tempo and meter the way the editor does: the parameters and the live
    template agree, whichever of the two the block reads. */
void setTempoAndMeter (OrvoSamplerAudioProcessor& p, double bpm, int numerator, int denominator, int meterChoice)
{
    p.parameterMirror.writeParameter (ParamIDs::generativeTempo, (float) bpm);
    p.parameterMirror.writeParameter (ParamIDs::generativeMeter, (float) meterChoice);
    auto& live = p.generativeEngine.getLiveTemplate();
    live.tempoBpm = bpm;
    live.meterNumerator = numerator;
    live.meterDenominator = denominator;
}

void switchMetronomeOn (OrvoSamplerAudioProcessor& p, float gainDb)
{
    p.parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 1.0f);
    p.parameterMirror.writeParameter (ParamIDs::metronomeGain, gainDb);
}

float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getMagnitude (channel, start, length);
}
} // namespace

//==============================================================================
struct MetronomeCase
{
    const char* meter;
    int numerator, denominator, meterChoice;
    int samplesPerBeat;
};

class MetronomeClicks : public ::testing::TestWithParam<MetronomeCase> {};

// Each click must start exactly on its beat with the accented or plain sound, and nothing may
// sound between clicks.
TEST_P (MetronomeClicks, clickOnEveryBeatWithTheAccentOnTheBarLine)
{
    const auto c = GetParam();
    ProcessorHarness h;
    const float gainDb = -6.0f;    // keeps the accented click below the limiter's ceiling
    setTempoAndMeter (*h, 120.0, c.numerator, c.denominator, c.meterChoice);
    switchMetronomeOn (*h, gainDb);

    const int beats = c.numerator + 2;
    const auto out = h.renderSeconds ((beats * c.samplesPerBeat + 100) / 48000.0);

    const double gain = std::pow (10.0, gainDb / 20.0);
    const int clickLength = 1920;    // 40 ms

    for (int beat = 0; beat < beats; ++beat)
    {
        const bool accent = beat % c.numerator == 0;
        const double frequency = accent ? 1500.0 : 1000.0;
        const double clickGain = accent ? 0.9 : 0.6;
        const int start = beat * c.samplesPerBeat;

        for (int k = 0; k < clickLength; k += 7)
        {
            const double expected = std::sin (juce::MathConstants<double>::twoPi * frequency * k / 48000.0)
                                    * std::exp (-k / 384.0) * clickGain * gain;
            ASSERT_NEAR (out.getSample (0, start + k), expected, 1.0e-4) << c.meter << " beat " << beat << " sample " << k;
            ASSERT_NEAR (out.getSample (1, start + k), expected, 1.0e-4) << c.meter << " beat " << beat << " sample " << k;
        }

        EXPECT_EQ (peak (out, 0, start + clickLength, c.samplesPerBeat - clickLength), 0.0f) << c.meter << " beat " << beat;
    }

    EXPECT_EQ (h->output.getMetronome().samplesPerBeat, c.samplesPerBeat);
    EXPECT_EQ (h->output.getMetronome().beatsPerBar, c.numerator);
}

INSTANTIATE_TEST_SUITE_P (ProcessorAudioBlock, MetronomeClicks,
                          ::testing::Values (MetronomeCase { "4/4", 4, 4, 2, 24000 },
                                             MetronomeCase { "6/8", 6, 8, 4, 12000 }));

TEST (ProcessorAudioBlock, metronomeSwitchedOffStaysSilentButKeepsCounting)
{
    ProcessorHarness h;
    h->parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 0.0f);

    const auto out = h.renderSeconds (1.0);

    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
    EXPECT_EQ (h->output.getMetronome().position, 48000);
}

//==============================================================================
TEST (ProcessorAudioBlock, limiterHoldsAFullScaleSineNearItsCeiling)
{
    juce::AudioBuffer<float> sine (1, 48000);

    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));

    float gain = 1.0f;

    for (int start = 0; start < sine.getNumSamples(); start += 512)
        OutputStages::limitChannel (sine.getWritePointer (0, start), juce::jmin (512, sine.getNumSamples() - start), gain);

    const float settled = sine.getMagnitude (0, 38400, 9600);
    EXPECT_NEAR (settled, 0.61f, 0.02f);
}

// Clicks at +12 dB (an accent near 3.6) are far above the ceiling: once the gain has come down,
// the first two outputs stay near 0.6 for the rest of the click while a third keeps the click as
// it is. A mono output is limited too.
TEST (ProcessorAudioBlock, limiterWorksOnTheFirstTwoOutputsOnly)
{
    for (const int channels : { 1, 3 })
    {
        ProcessorHarness h;
        switchMetronomeOn (*h, 12.0f);

        juce::AudioBuffer<float> click (channels, 1920);
        juce::AudioBuffer<float> block (channels, 480);

        for (int start = 0; start < 1920; start += 480)
        {
            juce::MidiBuffer midi;
            h->processBlock (block, midi);

            for (int c = 0; c < channels; ++c)
                click.copyFrom (c, start, block, c, 0, 480);
        }

        EXPECT_LT (click.getMagnitude (0, 200, 1700), 0.65f) << channels << " channels";
        EXPECT_GT (click.getMagnitude (0, 200, 1700), 0.3f) << channels << " channels";

        if (channels == 3)
        {
            EXPECT_LT (click.getMagnitude (1, 200, 1700), 0.65f);
            EXPECT_GT (click.getMagnitude (2, 200, 1700), 2.0f);
        }
    }
}

//==============================================================================
struct FadeCase
{
    float from, to, seconds;
    int blocksToReach;
};

class OutputFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P (OutputFade, reachesItsTargetAfterTheRightNumberOfBlocks)
{
    const auto c = GetParam();
    ProcessorHarness h;
    auto& stages = h->output;
    stages.setFadeGainImmediately (c.from);
    stages.startFade (c.to, c.seconds);

    for (int block = 1; block < c.blocksToReach; ++block)
        h.renderBlock (480);

    EXPECT_NE (stages.getPublishedFadeGain(), c.to);

    h.renderBlock (480);
    EXPECT_EQ (stages.getPublishedFadeGain(), c.to);

    h.renderBlock (480);
    EXPECT_EQ (stages.getPublishedFadeGain(), c.to);
}

INSTANTIATE_TEST_SUITE_P (ProcessorAudioBlock, OutputFade,
                          ::testing::Values (FadeCase { 1.0f, 0.0f, 1.0f, 100 },
                                             FadeCase { 0.0f, 1.0f, 1.0f, 100 },
                                             FadeCase { 1.0f, 0.0f, 0.5f, 50 },
                                             FadeCase { 1.0f, 0.5f, 1.0f, 50 },
                                             FadeCase { 1.0f, 0.0f, 0.0f, 1 }));    // shortest fade: 10 ms

// The ramp itself: two processors play the same note, one of them fading. Their ratio over a
// block is the fade's gain, linear from the gain of the previous block's end toward the new one.
TEST (ProcessorAudioBlock, outputFadeRampsEachBlockLinearly)
{
    TemporaryFolder folder;
    const auto instrument = writeSineInstrument (folder.getFolder(), "Sine", 69, 0.25f, 48000.0);
    ProcessorHarness plain, fading;

    for (auto* h : { &plain, &fading })
    {
        juce::String error;
        ASSERT_TRUE ((*h)->samplerEngine.loadInstrumentForChannel (1, instrument, error)) << error;
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
        h->renderBlock (480, note);
        h->renderBlock (480);
    }

    auto& stages = fading->output;
    stages.setFadeGainImmediately (0.5f);
    stages.startFade (0.0f, 1.0f);

    const auto& reference = plain.renderBlock (480);
    const auto& faded = fading.renderBlock (480);
    int compared = 0;

    for (int i = 0; i < 480; ++i)
    {
        const float x = reference.getSample (0, i);

        if (std::abs (x) < 0.01f)
            continue;

        const float expectedGain = 0.5f + (float) i * (0.49f - 0.5f) / 480.0f;
        ASSERT_NEAR (faded.getSample (0, i) / x, expectedGain, 1.0e-4f) << "sample " << i;
        ASSERT_NEAR (faded.getSample (1, i) / reference.getSample (1, i), expectedGain, 1.0e-4f) << "sample " << i;
        ++compared;
    }

    EXPECT_GT (compared, 100);
    EXPECT_NEAR (stages.getPublishedFadeGain(), 0.49f, 1.0e-6f);
}

TEST (ProcessorAudioBlock, zeroLengthBlockChangesNothing)
{
    ProcessorHarness h;
    switchMetronomeOn (*h, 0.0f);
    h.renderBlock (100);

    auto& stages = h->output;
    stages.startFade (0.0f, 1.0f);
    const auto position = h->output.getMetronome().position;

    h.renderBlock (0);

    EXPECT_EQ (stages.getPublishedFadeGain(), 1.0f);
    EXPECT_EQ (h->output.getMetronome().position, position);

    h->parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 0.0f);
    h.renderBlock (0);
    EXPECT_EQ (h->output.getMetronome().position, position);
}

//==============================================================================
TEST (ProcessorAudioBlock, nonFiniteDiagnosticNamesTheFirstPlaceItWasSeen)
{
    ProcessorHarness h;
    auto& p = *h;
    EXPECT_EQ (p.getNonFiniteDiagnostic(), "");

    juce::AudioBuffer<float> broken (2, 64);
    broken.clear();
    broken.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());

    // A template without parts shows the chain of channel 1.
    p.samplerEngine.getChannelEffects (1).process (broken);
    EXPECT_EQ (p.getNonFiniteDiagnostic(), "NaN/Inf: After Modulation R");

    p.parameterMirror.setMasterFxMode (true);
    EXPECT_EQ (p.getNonFiniteDiagnostic(), "");

    broken.clear();
    broken.setSample (0, 3, std::numeric_limits<float>::infinity());
    p.masterEffects.process (broken);
    EXPECT_EQ (p.getNonFiniteDiagnostic(), "NaN/Inf: After Modulation L");

    // The synthesis record wins over any chain.
    p.samplerEngine.nonFiniteSide = 7;
    p.samplerEngine.nonFiniteSeen = true;
    EXPECT_EQ (p.getNonFiniteDiagnostic(), "NaN/Inf: Synthesis ?");
}

//==============================================================================
namespace damagedTemplates
{
/** Writes a two-part template with the given keys changed at the top level and in the second
    part, as a damaged or hand-edited file has them. The first part, selected on load, has no
    instrument: all that sounds is the second part, on a held sine, and the master chain. */
juce::File writeTemplate (const juce::File& folder, const juce::NamedValueSet& topLevel, const juce::NamedValueSet& secondPart)
{
    GenerativeTemplate song;

    for (int channel : { 1, 2 })
    {
        auto part = partOnChannel ("Part " + juce::String (channel), channel);
        part.scaleRule = GenerativeTemplate::defaultScaleRule (song.mode);
        part.rhythmRule = { 10, 15, 30, 25, 70, 20, 60, 15, 25 };
        part.restProbability = 0.1;
        if (channel == 2)
            part.instrument = writeSineInstrument (folder, "Sine", 69, 0.3f, 24000.0, 1.0);

        song.parts.push_back (part);
    }

    const auto file = folder.getChildFile ("Damaged.otp");
    juce::String error;
    EXPECT_TRUE (song.writeToJsonFile (file, error)) << error;

    auto json = juce::JSON::parse (file);
    auto* root = json.getDynamicObject();
    auto* second = json["parts"][1].getDynamicObject();

    if (root == nullptr || second == nullptr)
        return {};

    for (const auto& key : topLevel)
        root->setProperty (key.name, key.value);

    for (const auto& key : secondPart)
        second->setProperty (key.name, key.value);

    file.replaceWithText (juce::JSON::toString (json));
    return file;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace damagedTemplates

// The selected part's effects reach its chain through parameters, which keep every value within
// its range; the master chain and the other parts take theirs straight from the template. A value
// there beyond its parameter's range plays as the nearest value the parameter allows.
TEST (ProcessorAudioBlock, effectValuesBeyondTheirParametersInATemplatePlayBoundedAndFinite)
{
    using namespace damagedTemplates;
    const juce::var inf (1.0e39);    // beyond the largest float: reads as infinity

    struct Case
    {
        const char* name;
        juce::NamedValueSet topLevel, secondPart;
    };

    const Case cases[] {
        { "master delay feedback 1.5",
          { { "masterDelayEnabled", true }, { "masterDelayType", "Digital" }, { "masterDelayFeedback", 1.5 } }, {} },
        { "unselected part's delay feedback 1.5",
          {}, { { "delayEnabled", true }, { "delayType", "Digital" }, { "delayFeedback", 1.5 } } },
        { "master delay mix 1e39",
          { { "masterDelayEnabled", true }, { "masterDelayType", "Digital" }, { "masterDelayMix", inf } }, {} },
        { "unselected part's delay mix 1e39",
          {}, { { "delayEnabled", true }, { "delayType", "Analog" }, { "delayMix", inf } } },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        const auto file = writeTemplate (folder.getFolder(), c.topLevel, c.secondPart);
        ProcessorHarness h (true, 24000.0, 512);
        juce::String error;
        ASSERT_TRUE (h->liveTemplate.loadGenerativeTemplate (file, error, false)) << error;
        h->transport.requestStart();

        // A minute that never runs away beyond full scale, and the last ten seconds still sound.
        const auto out = h.renderSeconds (60.0);
        const int lastTenSeconds = 10 * 24000;
        EXPECT_TRUE (allFinite (out)) << c.name;
        EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f) << c.name;
        EXPECT_GT (out.getMagnitude (0, out.getNumSamples() - lastTenSeconds, lastTenSeconds), 0.01f) << c.name;
        EXPECT_EQ (h->getNonFiniteDiagnostic(), "") << c.name;
    }
}

// Whatever breaks on the way, a non-finite sample reaches neither the device nor a recording
// (which takes the mix after the master chain): a broken chain stage starts again empty, what
// slips past the chains silences the block, and the warning line says where it was caught.
TEST (ProcessorAudioBlock, aNonFiniteSampleNeverReachesTheOutputAndTheWarningLineSaysSo)
{
    using namespace damagedTemplates;
    TemporaryFolder folder;

    struct Case
    {
        const char* name;
        std::function<void (OrvoSamplerAudioProcessor&)> breakIt;
    };

    const Case cases[] {
        { "master delay line holding NaN", [] (OrvoSamplerAudioProcessor& p)
          {
              p.generativeEngine.getLiveTemplate().masterEffectSettings.delayEnabled = true;
              p.parameterMirror.setMasterFxMode (true);
              p.parameterMirror.updateEngineParameters();
              p.effectLines.serveRequests();

              juce::AudioBuffer<float> broken (2, 64);
              broken.clear();
              broken.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
              p.masterEffects.process (broken);
          } },
        { "auditioned file holding infinity", [&folder] (OrvoSamplerAudioProcessor& p)
          {
              juce::AudioBuffer<float> audio (1, 4800);
              audio.clear();
              audio.setSample (0, 100, std::numeric_limits<float>::infinity());
              const auto wav = folder.getChildFile ("Broken.wav");
              {
                  juce::WavAudioFormat format;
                  auto stream = std::make_unique<juce::FileOutputStream> (wav);
                  std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
                  ASSERT_NE (writer, nullptr);
                  stream.release();
                  writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
              }
              ASSERT_EQ (p.output.getFileAuditioner().playOrStop (wav), "");
          } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        c.breakIt (*h);

        // A second, past the delay's 300 ms and the file's 2 ms.
        bool finite = true;

        for (int b = 0; b < 100 && finite; ++b)
            finite = allFinite (h.renderBlock (512));

        EXPECT_TRUE (finite) << c.name;
        EXPECT_TRUE (h->getNonFiniteDiagnostic().startsWith ("NaN/Inf: ")) << c.name;
    }
}

//==============================================================================
// Heap allocations while the processor renders its audio blocks. The global operators new and
// delete of this test executable are replaced by counting versions; they count only on a thread
// that has switched counting on, so other tests and threads are unaffected.
namespace processorAllocation
{
thread_local bool counting = false;
std::atomic<long> count { 0 };
std::atomic<std::size_t> ceiling { 0 };

void* allocate (std::size_t size)
{
    if (const auto limit = ceiling.load (std::memory_order_relaxed); limit > 0 && size > limit)
        throw std::bad_alloc();

    if (counting)
        count.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

struct CountingScope
{
    CountingScope() { count = 0; counting = true; }
    ~CountingScope() { counting = false; }
};
} // namespace processorAllocation

void* operator new (std::size_t size) { return processorAllocation::allocate (size); }
void* operator new[] (std::size_t size) { return processorAllocation::allocate (size); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return processorAllocation::allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return processorAllocation::allocate (size); } catch (...) { return nullptr; }
}

// Where GCC inlines library code that allocates beside these replacements it pairs the library's
// operator new with this free and warns of a mismatch that is not there: both ends are the ones above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

// The heaviest case: fifteen parts sounding, every chain with a flanger, a tape delay and a
// Cathedral reverb that freezes while the blocks run, and one part switching its delay and reverb
// on only then, as automation would. A real-time processor gets the lines of the template's
// effects at load and leaves the late ones silent until the message thread allocates them; no
// block may allocate. An offline processor whose owner serves the lines between blocks, as the
// message thread does, allocates in none of its blocks either.
TEST (ProcessorAllocation, blocksOfEveryChainAllocateNothing)
{
    struct Owner
    {
        const char* name;
        bool offline;
    };

    for (const auto& owner : { Owner { "real-time processor", false }, Owner { "offline processor served between blocks", true } })
    {
        SCOPED_TRACE (owner.name);
        TemporaryFolder folder;
        ProcessorHarness h (owner.offline, 48000.0, 512);
        auto& p = *h;
        const auto instrument = writeSineInstrument (folder.getFolder(), "Wave", 60, 0.3f, 48000.0, 2.0);

        if (owner.offline)
            p.effectLines.serveInAudioBlock (false);

        for (int i = 0; i < 15; ++i)
        {
            p.generativeEngine.addPart();
            auto& part = p.generativeEngine.getLiveTemplate().parts.back();
            part.gainDb = -18.0f;
            part.effects.chorusEnabled = true;
            part.effects.chorusType = ModulationEffect::Flanger;
            part.effects.delayEnabled = i != 14;
            part.effects.delayType = EffectsChain::Tape;
            part.effects.delayTimeMs = 375.0f;
            part.effects.reverbEnabled = i != 14;
            part.effects.reverbType = ReverbEngine::Cathedral;

            juce::String error;
            ASSERT_TRUE (p.samplerEngine.loadInstrumentForChannel (part.midiChannel, instrument, error)) << error;
        }

        // What a template load does for the template's effects.
        p.effectLines.allocateFor (p.generativeEngine.getLiveTemplate(), 0);
        p.parameterMirror.loadSelectedPartIntoParameters();
        p.transport.requestStart();

        juce::MidiBuffer notes;
        for (int voice = 0; voice < 60; ++voice)
            notes.addEvent (juce::MidiMessage::noteOn (voice % 15 + 1, 40 + voice, 0.8f), 0);

        // Warm up: the first blocks size what is sized once.
        h.renderBlock (512, notes);
        for (int b = 0; b < 20; ++b)
            h.renderBlock (512);

        auto& late = p.generativeEngine.getLiveTemplate().parts.back();
        late.effects.delayEnabled = true;
        late.effects.reverbEnabled = true;

        {
            const processorAllocation::CountingScope scope;

            for (int b = 0; b < 40; ++b)
            {
                if (b == 10)
                    for (int i = 0; i < 15; ++i)
                        p.generativeEngine.setPartReverbFreeze (i, true);

                h.renderBlock (512);
            }
        }

        EXPECT_EQ (processorAllocation::count.load(), 0);
        EXPECT_GT (h.output.getMagnitude (0, 512), 0.0f);

        // The late part's chain asked for its lines and got none from the audio thread.
        auto& lateChain = p.samplerEngine.getChannelEffects (late.midiChannel);
        EXPECT_TRUE (lateChain.isWaitingForLines());
        p.effectLines.serveRequests();
        EXPECT_FALSE (lateChain.isWaitingForLines());
    }
}
