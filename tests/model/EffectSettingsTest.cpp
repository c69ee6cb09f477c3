#include "ModelTestSupport.h"

#include "model/EffectSettings.h"

using orvo::test::loadTemplate;
using orvo::test::readPart;
using orvo::test::roundTrip;

TEST (EffectSettings, NewTemplatesAndPartsStartFromTheSameDefaults)
{
    const GenerativeTemplate templ;
    const GenerativePart part;

    const struct { double master, part, expected; } cases[] {
        { (double) templ.masterReverbEnabled, (double) part.reverbEnabled, 0 },
        { (double) templ.masterReverbType, (double) part.reverbType, 0 },
        { templ.masterReverbRoomSize, part.reverbRoomSize, 0.5 },
        { templ.masterReverbMix, part.reverbMix, 0.3f },
        { templ.masterDelayTimeMs, part.delayTimeMs, 300 },
        { templ.masterDelayFeedback, part.delayFeedback, 0.35f },
        { (double) templ.masterDelaySyncDivision, (double) part.delaySyncDivision, 8 },
        { templ.masterChorusRate, part.chorusRate, 1 },
        { templ.masterChorusDepth, part.chorusDepth, 0.25 },
        { (double) templ.masterChorusSyncDivision, (double) part.chorusSyncDivision, 8 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (c.master, c.expected);
        EXPECT_DOUBLE_EQ (c.part, c.expected);
    }

    const auto read = loadTemplate (R"({"tempoBpm": 90, "parts": [{}]})");
    EXPECT_EQ (read.parts[0].reverbMix, part.reverbMix);
    EXPECT_EQ (read.masterDelayTimeMs, templ.masterDelayTimeMs);
}

TEST (EffectSettings, MasterKeysFallBackToPartStyleKeysAtTheTopLevel)
{
    const auto templ = loadTemplate (R"json({"tempoBpm": 90, "reverbEnabled": true, "masterReverbMix": 0.5, "reverbMix": 0.8,
        "masterDelayType": "tape", "masterChorusType": "Flanger (Electric Mistress)", "masterChorusSyncDivision": "1/4T",
        "parts": [{}, {"reverbMix": 0.6}]})json");

    EXPECT_TRUE (templ.masterReverbEnabled);
    EXPECT_FLOAT_EQ (templ.masterReverbMix, 0.5f);
    EXPECT_EQ (templ.masterDelayType, EffectsChain::Tape);
    EXPECT_EQ (templ.masterChorusType, ModulationEffect::Flanger);
    EXPECT_EQ (templ.masterChorusSyncDivision, 6);
    EXPECT_FALSE (templ.parts[0].reverbEnabled);
    EXPECT_FLOAT_EQ (templ.parts[0].reverbMix, 0.3f);
    EXPECT_FLOAT_EQ (templ.parts[1].reverbMix, 0.6f);

    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    EXPECT_EQ (written->getProperty ("masterReverbEnabled"), juce::var (true));
    EXPECT_FALSE (written->hasProperty ("reverbEnabled"));
    EXPECT_EQ (written->getProperty ("masterChorusType").toString(), "Flanger");
    EXPECT_EQ (written->getProperty ("masterChorusSyncDivision").toString(), "1/4T");

    const auto unmatched = loadTemplate (R"({"tempoBpm": 90, "masterDelayType": "Bucket Brigade"})");
    EXPECT_EQ (unmatched.masterDelayType, EffectsChain::Analog);
}

TEST (EffectSettings, NullHidesTheFallbackForMasterButClearsAPartField)
{
    const auto templ = loadTemplate (R"({"tempoBpm": 90, "masterReverbMix": null, "reverbMix": 0.8})");
    EXPECT_FLOAT_EQ (templ.masterReverbMix, 0.3f);

    GenerativePart start;
    start.reverbEnabled = true;
    start.reverbType = ReverbEngine::Hall;
    const auto part = readPart (R"({"reverbMix": null, "reverbEnabled": null, "reverbType": null, "delaySyncDivision": null})", start);
    EXPECT_FLOAT_EQ (part.reverbMix, 0.0f);
    EXPECT_FALSE (part.reverbEnabled);
    EXPECT_EQ (part.reverbType, ReverbEngine::Hall);
    EXPECT_EQ (part.delaySyncDivision, 8);
}

TEST (EffectSettings, RoundTripKeepsEveryValueAndClampsTypesOnWrite)
{
    GenerativeTemplate templ;
    templ.masterReverbEnabled = true;
    templ.masterReverbType = ReverbEngine::Cathedral;
    templ.masterReverbRoomSize = 0.9f;
    templ.masterReverbDiffuseSharp = true;
    templ.masterDelayTimeMs = 5000.0f;
    templ.masterDelayMix = -0.2f;
    templ.masterChorusSyncDivision = 13;

    GenerativePart part;
    part.delayEnabled = true;
    part.delayType = EffectsChain::Digital;
    part.delaySyncEnabled = true;
    part.delaySyncDivision = 6;
    part.chorusType = ModulationEffect::Tremolo;
    part.chorusDepth = 0.3f;
    part.reverbType = -1;
    part.reverbBeforeDelay = true;
    templ.parts = { part };

    const auto read = roundTrip (templ);
    EXPECT_TRUE (read.masterReverbEnabled);
    EXPECT_EQ (read.masterReverbType, ReverbEngine::Cathedral);
    EXPECT_EQ (read.masterReverbRoomSize, 0.9f);
    EXPECT_TRUE (read.masterReverbDiffuseSharp);
    EXPECT_EQ (read.masterDelayTimeMs, 5000.0f);
    EXPECT_EQ (read.masterDelayMix, -0.2f);
    EXPECT_EQ (read.masterChorusSyncDivision, 12);

    ASSERT_EQ (read.parts.size(), 1u);
    const auto& p = read.parts[0];
    EXPECT_TRUE (p.delayEnabled);
    EXPECT_EQ (p.delayType, EffectsChain::Digital);
    EXPECT_TRUE (p.delaySyncEnabled);
    EXPECT_EQ (p.delaySyncDivision, 6);
    EXPECT_EQ (p.chorusType, ModulationEffect::Tremolo);
    EXPECT_EQ (p.chorusDepth, 0.3f);
    EXPECT_EQ (p.reverbType, ReverbEngine::Room);
    EXPECT_TRUE (p.reverbBeforeDelay);
}
