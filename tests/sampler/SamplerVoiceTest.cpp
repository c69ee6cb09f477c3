#include "SynthRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvo::test;

namespace
{
/** Frequency of a rendered tone from its rising zero crossings, interpolated between samples. */
double measuredFrequency (const float* samples, int start, int end, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = start + 1; i < end; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double at = (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }
    }

    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}
} // namespace

TEST (SamplerVoice, PitchRatioFollowsNoteWheelAndRates)
{
    const double wheelUp = (16383 - 8192) / 8192.0;

    const struct { double note, bend, source, output, expected; } cases[] {
        { 60, 0.0, 44100, 44100, 1.0 },
        { 72, 0.0, 44100, 44100, 2.0 },
        { 48, 0.0, 44100, 44100, 0.5 },
        { 60, wheelUp, 44100, 44100, std::pow (2.0, 2.0 * wheelUp / 12.0) },
        { 60, 0.0, 44100, 48000, 0.91875 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SamplerVoice::pitchRatioFor (c.note, c.bend, 60, c.source, c.output), c.expected, 1e-12) << c.note << " " << c.bend;
}

TEST (SamplerVoice, RenderedToneHasTheFrequencyOfItsPitchRatio)
{
    // A 441 Hz sine recorded at 44100 Hz, played 7 semitones up on a 48000 Hz device.
    SynthRig rig (48000.0);
    auto zone = rig.zoneFor (sine16 (441.0, 44100.0, 44100), 44100.0, true);
    zone.rootNote = 60;
    rig.add (zone);

    rig.synth.noteOn (1, 67, 1.0f);
    const auto out = rig.render (24000);

    const double expected = 441.0 * std::pow (2.0, 7.0 / 12.0);
    EXPECT_NEAR (measuredFrequency (out.getReadPointer (0), 2000, 24000, 48000.0), expected, expected * 0.001);
}

TEST (SamplerVoice, NonLoopingSampleEndsWithItsEndFade)
{
    // Output rate equals the file's rate, so the read position is the sample index: the note must
    // end exactly after frame 999, and its last 8 ms (384 samples) fall linearly to silence. A
    // loop whose start is not before its end counts as no loop.
    for (const auto loopStart : { (int64_t) -1, (int64_t) 500 })
    {
        SynthRig rig (48000.0);
        auto zone = rig.zoneFor (halfScaleDc (1000), 48000.0);

        if (loopStart >= 0)
        {
            zone.loopEnabled = true;
            zone.loopStart = zone.loopEnd = loopStart;
        }

        rig.add (zone);
        rig.synth.noteOn (1, 60, 1.0f);
        const auto out = rig.render (1200);
        const float* left = out.getReadPointer (0);

        EXPECT_NEAR (left[500], 0.25f, 1e-4f);

        for (int i = 616; i < 1000; ++i)
            ASSERT_NEAR (left[i], 0.25f * (float) (1000 - i) / 384.0f, 2e-4f) << "sample " << i;

        for (int i = 1000; i < 1200; ++i)
            ASSERT_EQ (left[i], 0.0f) << "sample " << i;

        EXPECT_EQ (rig.activeVoices(), 0);
    }
}

TEST (SamplerVoice, LoopingZoneKeepsSoundingWithoutEndFade)
{
    SynthRig rig (48000.0);
    rig.add (rig.zoneFor (halfScaleDc (1000), 48000.0, true));
    rig.synth.noteOn (1, 60, 1.0f);

    const auto out = rig.render (5000);

    for (int i = 500; i < 5000; i += 97)
        ASSERT_NEAR (out.getSample (0, i), 0.25f, 1e-4f) << "sample " << i;

    EXPECT_EQ (rig.activeVoices(), 1);
}

TEST (SamplerVoice, NoteStartFadesInAndForcedFadeOutEndsTheVoice)
{
    SynthRig rig (48000.0);
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));
    rig.synth.noteOn (1, 60, 1.0f);

    const auto start = rig.render (2000);
    const float* left = start.getReadPointer (0);

    // The first sample is scaled by 1/96 of the 2 ms fade-in at 48 kHz (and the filter's first step).
    EXPECT_GT (left[0], 0.0f);
    EXPECT_LE (left[0], 0.25f / 96.0f + 1e-6f);
    EXPECT_LT (left[10], left[50]);
    EXPECT_NEAR (left[1999], 0.25f, 1e-4f);

    rig.voice (0)->startForcedFadeOut (10);
    const auto fade = rig.render (20);

    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR (fade.getSample (0, j), 0.25f * (float) (10 - j) / 10.0f, 1e-4f) << j;

    for (int j = 10; j < 20; ++j)
        EXPECT_EQ (fade.getSample (0, j), 0.0f) << j;

    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (SamplerVoice, ReleaseOfZeroEndsTheVoiceAtItsNextSample)
{
    SynthRig rig (48000.0);
    rig.synth.setChannelEnvelope (1, { 0.0f, 0.0f, 1.0f, 0.0f });
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));

    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (100);
    rig.synth.noteOff (1, 60, 1.0f, true);
    const auto out = rig.render (1);

    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (rig.activeVoices(), 0);
}

TEST (SamplerVoice, ZoneGainAndPanShapeBothSidesAndMonoGetsTheirAverage)
{
    const struct { double gainDb, pan; float left, right; } cases[] {
        { 0.0, 0.0, 0.25f, 0.25f },
        { 0.0, -1.0, 0.5f, 0.0f },
        { 0.0, 1.0, 0.0f, 0.5f },
        { -6.0206, 0.0, 0.125f, 0.125f },
        { -100.0, 0.0, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        for (const int bufferChannels : { 2, 1 })
        {
            SynthRig rig (48000.0);
            rig.bufferChannels = bufferChannels;
            auto zone = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
            zone.gainDb = c.gainDb;
            zone.pan = c.pan;
            rig.add (zone);
            rig.synth.noteOn (1, 60, 1.0f);

            const auto out = rig.render (1000);

            if (bufferChannels == 2)
            {
                EXPECT_NEAR (out.getSample (0, 999), c.left, 1e-4f) << c.gainDb << " " << c.pan;
                EXPECT_NEAR (out.getSample (1, 999), c.right, 1e-4f) << c.gainDb << " " << c.pan;
            }
            else
            {
                EXPECT_NEAR (out.getSample (0, 999), (c.left + c.right) * 0.5f, 1e-4f) << "mono " << c.gainDb << " " << c.pan;
            }
        }
    }
}

TEST (SamplerVoice, GlideStartsAtThePreviousNoteAndReachesItsPitch)
{
    SynthRig rig (48000.0, 2);
    rig.synth.setChannelGlide (1, true, 0.1f);
    rig.add (rig.zoneFor (halfScaleDc (48000), 48000.0, true));

    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (64);
    rig.synth.noteOn (1, 72, 1.0f);

    auto* gliding = rig.voicePlaying (72);
    ASSERT_NE (gliding, nullptr);
    EXPECT_NEAR (gliding->pitchRatio, 1.0, 1e-12);        // starts an octave low, at note 60
    EXPECT_EQ (gliding->glideSamplesLeft, 4800);

    rig.render (2400);
    EXPECT_GT (gliding->pitchRatio, 1.0);
    EXPECT_LT (gliding->pitchRatio, 2.0);

    rig.render (2400);
    EXPECT_EQ (gliding->pitchRatio, 2.0);                 // exactly the target after 0.1 s
    EXPECT_EQ (gliding->glideSamplesLeft, 0);

    // Moving the wheel during a glide ends it at the bent pitch of the note.
    rig.synth.noteOn (1, 84, 1.0f);
    auto* second = rig.voicePlaying (84);
    ASSERT_NE (second, nullptr);
    EXPECT_NEAR (second->pitchRatio, 2.0, 1e-12);
    rig.synth.handlePitchWheel (1, 8192 + 4096);
    EXPECT_EQ (second->glideSamplesLeft, 0);
    EXPECT_NEAR (second->pitchRatio, SamplerVoice::pitchRatioFor (84, 0.5, 60, 48000.0, 48000.0), 1e-12);
}

TEST (SamplerVoice, CutoffNearHalfTheDeviceRateStaysFinite)
{
    // 20 kHz is above half of a 32 kHz device rate: unclamped, the filter's coefficient turns
    // negative and the output runs away to infinity and NaN.
    for (const double rate : { 32000.0, 22050.0 })
    {
        SynthRig rig (rate);
        rig.synth.setChannelFilter (1, 20000.0f, 4.0f);
        rig.add (rig.zoneFor (sine16 (300.0, rate, 8000), rate, true));
        rig.synth.noteOn (1, 60, 1.0f);

        const auto out = rig.render (8000);
        float peak = 0.0f;

        for (int i = 0; i < 8000; ++i)
        {
            ASSERT_TRUE (std::isfinite (out.getSample (0, i))) << rate << " sample " << i;
            peak = juce::jmax (peak, std::abs (out.getSample (0, i)));
        }

        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (peak, 1.0f);
    }
}

// A fade-out requested for a note that then ends some other way must die with that note: the
// voice's next note sounds in full.
TEST (SamplerVoice, PendingForcedFadeOutEndsWithItsNote)
{
    enum Ending { sampleEnd, releaseEnd, hardStop, stolen };

    const struct { Ending ending; const char* name; int playedBefore; } cases[] {
        { sampleEnd, "sample end", 1900 },
        { releaseEnd, "release end", 500 },
        { hardStop, "hard stop", 500 },
        { stolen, "stolen", 500 },
    };

    for (const auto& c : cases)
    {
        SynthRig rig (48000.0);
        rig.synth.setChannelEnvelope (1, { 0.0f, 0.0f, 1.0f, 0.001f });    // releases in 48 samples
        rig.add (rig.zoneFor (halfScaleDc (2000), 48000.0));

        rig.synth.noteOn (1, 60, 1.0f);
        rig.render (c.playedBefore);
        rig.voice (0)->startForcedFadeOut (240);
        rig.render (10);

        if (c.ending == releaseEnd)
            rig.synth.noteOff (1, 60, 1.0f, true);
        else if (c.ending == hardStop)
            rig.synth.noteOff (1, 60, 1.0f, false);

        if (c.ending != stolen)
        {
            rig.render (200);
            ASSERT_EQ (rig.activeVoices(), 0) << c.name;
        }

        // With one voice, a note on another key takes the same voice (and steals it when busy).
        rig.synth.noteOn (1, 62, 1.0f);
        const auto out = rig.render (1000);

        EXPECT_EQ (rig.activeVoices(), 1) << c.name;
        EXPECT_NEAR (out.getSample (0, 999), 0.25f, 1e-3f) << c.name;
    }
}

// The fade's two counters are written from another thread; a count read ahead of its length
// never raises the level.
TEST (SamplerVoice, ForcedFadeOutNeverBoostsTheNote)
{
    SynthRig rig (48000.0);
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));
    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (1000);

    rig.voice (0)->declickLength.store (10);
    rig.voice (0)->declickSamplesLeft.store (40);
    const auto out = rig.render (40);

    EXPECT_LE (out.getMagnitude (0, 0, 40), 0.25f + 1e-4f);
    EXPECT_EQ (rig.activeVoices(), 0);
}

// A fade asked for while one runs (the channel is faded again before the first fade is over) lets
// the running one go on: the level keeps falling from where it is and the note ends on time.
TEST (SamplerVoice, ForcedFadeOutAskedForMidFadeKeepsTheFadeUnderWay)
{
    for (const int secondLength : { 100, 1000 })
    {
        SynthRig rig (48000.0);
        rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));
        rig.synth.noteOn (1, 60, 1.0f);
        rig.render (1000);

        rig.voice (0)->startForcedFadeOut (100);
        rig.render (40);
        rig.voice (0)->startForcedFadeOut (secondLength);
        const auto out = rig.render (80);

        for (int j = 0; j < 60; ++j)
            ASSERT_NEAR (out.getSample (0, j), 0.25f * (float) (60 - j) / 100.0f, 1e-4f) << secondLength << " sample " << j;

        EXPECT_EQ (out.getMagnitude (0, 60, 20), 0.0f) << secondLength;
        EXPECT_EQ (rig.activeVoices(), 0) << secondLength;
    }
}

namespace
{
/** A zone over a generated WAV of two sines (one per side, or the first alone for mono). */
Zone toneZone (SynthRig& rig, int bits, int channels, int frames, double leftHz, double rightHz)
{
    const double fullScale = bits == 24 ? 8388607.0 : 32767.0;
    IntChannels samples ((size_t) channels);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            samples[(size_t) c].push_back ((int) std::lround (0.5 * fullScale * std::sin (juce::MathConstants<double>::twoPi * (c == 0 ? leftHz : rightHz) * i / 48000.0)));

    Zone zone;
    zone.sampleFile = writePcmWav (rig.folder.getChildFile ("tone" + juce::String (rig.fileCounter++) + ".wav"), samples, bits, 48000.0);
    return zone;
}
} // namespace

// A note sounds the same whether it is rendered in blocks of 512 samples or one sample at a time:
// envelopes, level glides, fades, pitch glides, loop wraps and filter hand-overs all land on the
// same samples. Inside a block the filter takes two samples per step (four for a mono sound),
// which rounds differently from single steps, so the two renders may differ by 1e-6 (the levels
// are around 0.2).
TEST (SamplerVoice, BlocksOf512MatchBlocksOfOneSample)
{
    enum Scenario { loopedStereo24WithGlideAndFilter, oneShotMonoWithFades };

    for (const auto scenario : { loopedStereo24WithGlideAndFilter, oneShotMonoWithFades })
    {
        auto play = [scenario] (int blockLength)
        {
            SynthRig rig (48000.0, 4);
            auto& synth = rig.synth;
            juce::AudioBuffer<float> out (2, 8192);
            out.clear();
            int done = 0;

            auto renderTo = [&] (int end)
            {
                const auto part = rig.render (end - done, 1, blockLength);

                for (int c = 0; c < 2; ++c)
                    out.copyFrom (c, done, part, c, 0, end - done);

                done = end;
            };

            if (scenario == loopedStereo24WithGlideAndFilter)
            {
                auto zone = toneZone (rig, 24, 2, 4800, 220.0, 331.0);
                zone.loopEnabled = true;
                zone.loopStart = 100;
                zone.loopEnd = 4700;
                rig.add (zone);

                synth.setChannelEnvelope (1, { 0.005f, 0.02f, 0.6f, 0.01f });
                synth.setChannelFilter (1, 3000.0f, 1.2f);
                synth.setChannelGlide (1, true, 0.02f);

                synth.noteOn (1, 60, 0.9f);
                renderTo (1024);
                synth.noteOn (1, 64, 0.7f);                             // glides up from 60
                renderTo (2048);
                synth.setChannelLevel (1, -6.0f, 0.5f);
                synth.setChannelFilter (1, 20000.0f, 0.7071f);          // hands over to bypass
                renderTo (3584);
                synth.setChannelFilter (1, 800.0f, 2.0f);               // and back
                synth.setChannelEnvelope (1, { 0.005f, 0.02f, 0.4f, 0.01f });
                renderTo (4608);
                synth.noteOff (1, 60, 1.0f, true);
                synth.noteOff (1, 64, 1.0f, true);
                renderTo (6144);
            }
            else
            {
                auto zone = toneZone (rig, 16, 1, 3000, 440.0, 440.0);
                rig.add (zone);

                synth.setChannelEnvelope (1, { 0.0f, 0.0f, 1.0f, 0.3f });
                synth.setChannelFilter (1, 2500.0f, 3.0f);
                synth.noteOn (1, 62, 1.0f);                             // reads 1.12 frames per sample: ends near 2670
                synth.noteOn (1, 55, 1.0f);
                renderTo (512);
                rig.voicePlaying (55)->startForcedFadeOut (700);        // ends across a block boundary
                renderTo (4096);
            }

            return std::make_pair (out, rig.activeVoices());
        };

        const auto [blocks, voicesAfterBlocks] = play (512);
        const auto [singles, voicesAfterSingles] = play (1);

        EXPECT_GT (blocks.getMagnitude (0, 0, 4096), 0.1f) << scenario;
        EXPECT_EQ (voicesAfterBlocks, 0) << scenario;
        EXPECT_EQ (voicesAfterSingles, 0) << scenario;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blocks.getNumSamples(); ++i)
                ASSERT_NEAR (blocks.getSample (c, i), singles.getSample (c, i), 1e-6f) << "scenario " << scenario << " side " << c << " sample " << i;
    }
}

// A wide-open filter is left out, and a cutoff moving into or out of the wide-open range hands
// over between the direct and the filtered sound. Neither hand-over may step: no sample-to-sample
// change is much larger than the steepest one of the tone itself. (Switching at once would jump
// by up to 0.18 here: at 1 kHz a 1 kHz low-pass lags the tone by a quarter period.)
TEST (SamplerVoice, FilterHandOverToAndFromWideOpenIsClickFree)
{
    SynthRig rig (48000.0);
    auto zone = toneZone (rig, 16, 2, 4800, 1000.0, 1000.0);
    zone.loopEnabled = true;
    zone.loopEnd = 4800;
    rig.add (zone);

    rig.synth.noteOn (1, 60, 1.0f);
    auto previous = rig.render (2048);

    const double steepestOfTone = 0.25 * juce::MathConstants<double>::twoPi * 1000.0 / 48000.0;

    const struct { float cutoff; float level; } moves[] {
        { 1000.0f, 0.25f * 0.7071f },   // into the filter: -3 dB at its cutoff
        { 20000.0f, 0.25f },            // out of it again
        { 19000.0f, 0.25f },            // into a filter that barely acts
        { 20000.0f, 0.25f },
    };

    for (const auto& move : moves)
    {
        rig.synth.setChannelFilter (1, move.cutoff, 0.7071f);
        const auto out = rig.render (2048);

        for (int c = 0; c < 2; ++c)
        {
            float last = previous.getSample (c, previous.getNumSamples() - 1);

            for (int i = 0; i < 1024; ++i)
            {
                ASSERT_LT (std::abs (out.getSample (c, i) - last), steepestOfTone * 1.15) << "cutoff " << move.cutoff << " side " << c << " sample " << i;
                last = out.getSample (c, i);
            }

            EXPECT_NEAR (out.getMagnitude (c, 1024, 1024), move.level, 0.005f) << "cutoff " << move.cutoff;
        }

        previous = out;
    }
}

// The synthesiser only writes a channel's record; each voice reads the record of its own channel.
TEST (SamplerVoice, ChannelSettingsReachOnlyTheVoicesOfTheirChannel)
{
    SynthRig rig (48000.0, 2);
    const auto zone = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
    rig.add (zone, 1);
    rig.add (zone, 2);

    rig.synth.noteOn (1, 60, 1.0f);
    rig.synth.noteOn (2, 60, 1.0f);
    rig.render (1000);

    rig.synth.setChannelLevel (2, -100.0f, 0.0f);
    rig.synth.setChannelFilter (2, 100.0f, rig.synth.getChannelState (2).channelResonance);
    const auto one = rig.render (4000, 1);
    const auto two = rig.render (512, 2);

    EXPECT_NEAR (one.getSample (0, 3999), 0.25f, 1e-4f);
    EXPECT_EQ (two.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (rig.voicePlaying (60, 2)->pendingCutoff, 100.0f);
}

// Every packed layout reads back its own samples: each side its own values, both frames of an
// interpolation from the right place. Played an octave down, every other output sample lies
// halfway between two frames.
TEST (SamplerVoice, EveryPackedLayoutReadsItsOwnSamples)
{
    for (const int bits : { 16, 24 })
    {
        for (const int channels : { 1, 2 })
        {
            SynthRig rig (48000.0);
            const int scale = bits == 24 ? 8000 : 30;
            IntChannels samples ((size_t) channels);

            for (int i = 0; i < 600; ++i)
            {
                samples[0].push_back (((i * 37) % 1000 - 500) * scale);

                if (channels == 2)
                    samples[1].push_back (((i * 91) % 800 - 400) * scale);
            }

            Zone zone;
            zone.sampleFile = writePcmWav (rig.folder.getChildFile ("layout.wav"), samples, bits, 48000.0);
            zone.rootNote = 72;
            rig.add (zone);
            rig.synth.noteOn (1, 60, 1.0f);
            const auto out = rig.render (800);

            const double fullScale = bits == 24 ? 8388608.0 : 32768.0;

            for (int i = 100; i < 800; ++i)
            {
                for (int side = 0; side < 2; ++side)
                {
                    const auto& values = samples[(size_t) juce::jmin (side, channels - 1)];
                    const int k = i / 2;
                    const double expected = 0.5 * (i % 2 == 0 ? values[(size_t) k] : 0.5 * (values[(size_t) k] + values[(size_t) k + 1])) / fullScale;
                    ASSERT_NEAR (out.getSample (side, i), expected, 1e-6) << bits << " bits, " << channels << " channels, side " << side << ", sample " << i;
                }
            }
        }
    }
}
