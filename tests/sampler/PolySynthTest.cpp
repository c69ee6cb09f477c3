#include "SynthRig.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
/** The sounds of the sounding voices, in voice order. */
std::vector<SamplerSound*> soundingSounds (SynthRig& rig)
{
    std::vector<SamplerSound*> result;

    for (int i = 0; i < rig.synth.getNumVoices(); ++i)
        if (auto* v = rig.voice (i); v->isVoiceActive() && v->isKeyDown())
            result.push_back (v->sound);

    return result;
}
} // namespace

TEST (PolySynth, VelocityLayersPickTheZoneOfTheRoundedVelocity)
{
    SynthRig rig (48000.0, 4);
    auto soft = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
    soft.hiVelocity = 63;
    auto loud = soft;
    loud.loVelocity = 64;
    loud.hiVelocity = 127;
    auto* softSound = rig.add (soft);
    auto* loudSound = rig.add (loud);

    // 0.5 x 127 = 63.5 rounds to the even 64.
    const struct { float velocity; SamplerSound* expected; } cases[] {
        { 0.5f, loudSound }, { 63.0f / 127.0f, softSound }, { 0.0f, softSound }, { 1.0f, loudSound },
    };

    for (const auto& c : cases)
    {
        rig.synth.allNotesOff (0, false);
        rig.synth.noteOn (1, 60, c.velocity);
        EXPECT_EQ (soundingSounds (rig), std::vector<SamplerSound*> { c.expected }) << c.velocity;
    }
}

TEST (PolySynth, RoundRobinZonesSoundInTurnByTheirNumbers)
{
    SynthRig rig (48000.0, 8);
    const auto base = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
    std::map<SamplerSound*, int> numberOf;

    // Listed 3, 1, 2 in the instrument: the order of play still follows the numbers.
    for (const int number : { 3, 1, 2 })
    {
        auto zone = base;
        zone.roundRobin = number;
        numberOf[rig.add (zone, 1)] = number;
        numberOf[rig.add (zone, 2)] = number;
    }

    auto playedNumbers = [&] (int channel, int notes)
    {
        std::vector<int> numbers;

        for (int i = 0; i < notes; ++i)
        {
            rig.synth.allNotesOff (0, false);
            rig.synth.noteOn (channel, 60, 1.0f);
            const auto sounding = soundingSounds (rig);
            numbers.push_back (sounding.size() == 1 ? numberOf[sounding[0]] : -1);
        }

        return numbers;
    };

    EXPECT_EQ (playedNumbers (1, 4), (std::vector<int> { 1, 2, 3, 1 }));
    EXPECT_EQ (playedNumbers (2, 2), (std::vector<int> { 1, 2 }));       // channel 2 keeps its own counter
    EXPECT_EQ (playedNumbers (1, 1), (std::vector<int> { 2 }));

    // Reloaded with two members, the group continues from its counter (5) modulo 2.
    rig.synth.clearSounds();
    numberOf.clear();

    for (const int number : { 1, 2 })
    {
        auto zone = base;
        zone.roundRobin = number;
        numberOf[rig.add (zone, 1)] = number;
    }

    EXPECT_EQ (playedNumbers (1, 3), (std::vector<int> { 2, 1, 2 }));
}

TEST (PolySynth, ZoneOutsideTheGroupSoundsWithEveryMember)
{
    SynthRig rig (48000.0, 8);
    const auto base = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
    auto* always = rig.add (base);
    auto member = base;
    member.roundRobin = 1;
    auto* first = rig.add (member);
    member.roundRobin = 2;
    auto* second = rig.add (member);

    for (auto* expectedMember : { first, second, first })
    {
        rig.synth.allNotesOff (0, false);
        rig.synth.noteOn (1, 60, 1.0f);

        // Both start; the earlier one in the sound list is released as the later one starts.
        std::vector<SamplerSound*> started;

        for (int i = 0; i < rig.synth.getNumVoices(); ++i)
            if (auto* v = rig.voice (i); v->isVoiceActive())
                started.push_back (v->sound);

        std::sort (started.begin(), started.end());
        std::vector<SamplerSound*> expected { always, expectedMember };
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (started, expected);
    }
}

TEST (PolySynth, RepeatedNoteReleasesTheVoiceStillSoundingIt)
{
    SynthRig rig (48000.0, 4);
    rig.synth.setChannelEnvelope (1, { 0.0f, 0.0f, 1.0f, 0.0f });
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));

    rig.synth.noteOn (1, 60, 1.0f);
    rig.render (10);
    rig.synth.noteOn (1, 60, 1.0f);
    EXPECT_EQ (rig.activeVoices(), 2);

    rig.render (1);   // the released voice has no release time, so it ends at once
    EXPECT_EQ (rig.activeVoices(), 1);
}

TEST (PolySynth, SixtyFifthOverlappingNoteStealsAVoice)
{
    SynthRig rig (48000.0, PolySynth::numVoices);
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));

    for (int note = 20; note < 20 + PolySynth::numVoices; ++note)
        rig.synth.noteOn (1, note, 1.0f);

    EXPECT_EQ (rig.activeVoices(), PolySynth::numVoices);

    rig.synth.noteOn (1, 100, 1.0f);
    EXPECT_EQ (rig.activeVoices(), PolySynth::numVoices);
    EXPECT_NE (rig.voicePlaying (100), nullptr);
}

TEST (PolySynth, AStolenVoiceIsTheOneTheBaseSynthesiserWouldTake)
{
    // The synthesiser finds the voice to steal its own, cheaper way; it must be the voice the
    // base class picks (oldest of the note, else oldest released, else oldest without a key down,
    // sparing the lowest and highest held notes) in every state a performance leaves the voices in.
    struct Probe : PolySynth
    {
        using PolySynth::findVoiceToSteal;

        juce::SynthesiserVoice* baseChoice (juce::SynthesiserSound* sound, int channel, int note) const
        {
            return juce::Synthesiser::findVoiceToSteal (sound, channel, note);
        }
    };

    SynthRig rig;
    Probe synth;
    synth.addSamplerVoices();
    synth.setCurrentPlaybackSampleRate (48000.0);
    synth.setChannelEnvelope (1, { 0.0f, 0.0f, 1.0f, 1.0f });   // released notes sound on
    auto* sound = new SamplerSound (rig.zoneFor (halfScaleDc (4000), 48000.0, true), rig.formats, 1);
    synth.addSound (sound);

    juce::Random random (5);
    int compared = 0;

    for (int step = 0; step < 4000; ++step)
    {
        const int note = 30 + random.nextInt (50);
        const int action = random.nextInt (20);

        if (action < 12)
        {
            bool everyVoiceBusy = true;

            for (int v = 0; v < synth.getNumVoices(); ++v)
                everyVoiceBusy = everyVoiceBusy && synth.getVoice (v)->isVoiceActive();

            if (everyVoiceBusy)
            {
                ASSERT_EQ (synth.findVoiceToSteal (sound, 1, note), synth.baseChoice (sound, 1, note)) << "step " << step;
                ++compared;
            }

            synth.noteOn (1, note, 0.8f);
        }
        else if (action < 19)
        {
            synth.noteOff (1, note, 0.5f, true);
        }
        else
        {
            synth.handleSustainPedal (1, random.nextBool());
        }
    }

    EXPECT_GT (compared, 1000);
}

TEST (PolySynth, EachChannelRendersIntoItsOwnBuffer)
{
    SynthRig rig (48000.0, 4);
    const auto zone = rig.zoneFor (halfScaleDc (4000), 48000.0, true);
    rig.add (zone, 3);
    rig.add (zone, 0);   // a sound that only channel 0 would play

    rig.synth.noteOn (3, 60, 1.0f);
    rig.synth.noteOn (0, 60, 1.0f);
    EXPECT_EQ (rig.activeVoices(), 1);

    // A pan change on a sounding note glides (3 ms time constant) instead of jumping.
    rig.render (1000, 3);
    rig.synth.setChannelLevel (3, 0.0f, 1.0f);
    const auto three = rig.render (3000, 3);
    EXPECT_GT (three.getSample (0, 0), 0.2f);
    EXPECT_EQ (three.getSample (0, 2999), 0.0f);             // pan +1: left gain 0
    EXPECT_NEAR (three.getSample (1, 2999), 0.25f, 1e-4f);
    EXPECT_EQ (rig.synth.getChannelState (1).channelBuffers.getMagnitude (0, SynthRig::blockSize), 0.0f);
}

TEST (PolySynth, ChannelSettingsReachNewNotes)
{
    SynthRig rig (48000.0, 4);
    rig.add (rig.zoneFor (halfScaleDc (4000), 48000.0, true));

    // -100 dB: silent; glide time 0 becomes 1 ms.
    rig.synth.setChannelLevel (1, -100.0f, 0.0f);
    rig.synth.setChannelGlide (1, true, 0.0f);
    rig.synth.noteOn (1, 60, 1.0f);

    auto* v = rig.voicePlaying (60);
    ASSERT_NE (v, nullptr);
    EXPECT_EQ (v->glideSeconds, 0.001f);
    EXPECT_EQ (rig.render (500).getMagnitude (0, 500), 0.0f);

    // A note that no zone answers still becomes the origin of the channel's next glide.
    rig.synth.noteOn (1, 200, 1.0f);
    EXPECT_EQ (rig.synth.getChannelState (1).channelLastNote, 200.0);
    rig.synth.noteOn (1, 61, 1.0f);
    EXPECT_EQ (rig.voicePlaying (61)->glideFromNote, 200.0);
}
