/*
 * Checks how reverb, delay and chorus settings travel between JSON and the two places that hold
 * them: the template's master settings and each part's effects. Small snippets cover defaults,
 * fallback keys and nulls, and a full write and read covers the values that must survive. Master
 * and part settings share defaults but follow different rules for missing and null keys.
 */
#include "ModelTestSupport.h"

#include "model/EffectSettings.h"

using orvo::test::loadTemplate;
using orvo::test::readPart;
using orvo::test::roundTrip;

TEST (EffectSettings, NewTemplatesAndPartsStartFromTheSameDefaults)
{
    const GenerativeTemplate templ;
    const GenerativePart part;

    // Everything is cast to double so that flags, indices and floats fit one table. The 0.3f and
    // 0.35f literals keep their suffix because a float widened to double differs from the double
    // 0.3 by more than EXPECT_DOUBLE_EQ allows.
    const struct { double master, part, expected; } cases[] {
        { (double) templ.masterEffectSettings.reverbEnabled, (double) part.effects.reverbEnabled, 0 },
        { (double) templ.masterEffectSettings.reverbType, (double) part.effects.reverbType, 0 },
        { templ.masterEffectSettings.reverbRoomSize, part.effects.reverbRoomSize, 0.5 },
        { templ.masterEffectSettings.reverbMix, part.effects.reverbMix, 0.3f },
        { templ.masterEffectSettings.delayTimeMs, part.effects.delayTimeMs, 300 },
        { templ.masterEffectSettings.delayFeedback, part.effects.delayFeedback, 0.35f },
        { (double) templ.masterEffectSettings.delaySyncDivision, (double) part.effects.delaySyncDivision, 8 },
        { templ.masterEffectSettings.chorusRate, part.effects.chorusRate, 1 },
        { templ.masterEffectSettings.chorusDepth, part.effects.chorusDepth, 0.25 },
        { (double) templ.masterEffectSettings.chorusSyncDivision, (double) part.effects.chorusSyncDivision, 8 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (c.master, c.expected);
        EXPECT_DOUBLE_EQ (c.part, c.expected);
    }

    const auto read = loadTemplate (R"({"tempoBpm": 90, "parts": [{}]})");
    EXPECT_EQ (read.parts[0].effects.reverbMix, part.effects.reverbMix);
    EXPECT_EQ (read.masterEffectSettings.delayTimeMs, templ.masterEffectSettings.delayTimeMs);
}

TEST (EffectSettings, MasterKeysFallBackToPartStyleKeysAtTheTopLevel)
{
    // The raw string needs its json delimiter: the text contains a closing bracket followed by a
    // quote, which would end a plain R"( literal early.
    const auto templ = loadTemplate (R"json({"tempoBpm": 90, "reverbEnabled": true, "masterReverbMix": 0.5, "reverbMix": 0.8,
        "masterDelayType": "tape", "masterChorusType": "Flanger (Electric Mistress)", "masterChorusSyncDivision": "1/4T",
        "parts": [{}, {"reverbMix": 0.6}]})json");

    // Only the unprefixed reverbEnabled is given, so the master takes it. Where both spellings
    // exist the prefixed one wins, here 0.5 over 0.8.
    EXPECT_TRUE (templ.masterEffectSettings.reverbEnabled);
    EXPECT_FLOAT_EQ (templ.masterEffectSettings.reverbMix, 0.5f);
    EXPECT_EQ (templ.masterEffectSettings.delayType, EffectsChain::Tape);
    EXPECT_EQ (templ.masterEffectSettings.chorusType, ModulationEffect::Flanger);
    EXPECT_EQ (templ.masterEffectSettings.chorusSyncDivision, 6);
    // Unprefixed effect keys at the top level feed the master only: the empty part stays at 0.3
    // and the other uses its own 0.6.
    EXPECT_FALSE (templ.parts[0].effects.reverbEnabled);
    EXPECT_FLOAT_EQ (templ.parts[0].effects.reverbMix, 0.3f);
    EXPECT_FLOAT_EQ (templ.parts[1].effects.reverbMix, 0.6f);

    const auto writtenJson = templ.toJsonVar();
    auto* written = writtenJson.getDynamicObject();
    // Writing uses the prefixed name even for a value that was read from the fallback key, and
    // shortens the chorus label to its plain type name.
    EXPECT_EQ (written->getProperty ("masterReverbEnabled"), juce::var (true));
    EXPECT_FALSE (written->hasProperty ("reverbEnabled"));
    EXPECT_EQ (written->getProperty ("masterChorusType").toString(), "Flanger");
    EXPECT_EQ (written->getProperty ("masterChorusSyncDivision").toString(), "1/4T");

    const auto unmatched = loadTemplate (R"({"tempoBpm": 90, "masterDelayType": "Bucket Brigade"})");
    EXPECT_EQ (unmatched.masterEffectSettings.delayType, EffectsChain::Analog);
}

TEST (EffectSettings, NullHidesTheFallbackForMasterButClearsAPartField)
{
    // A null still counts as present, so the lookup stops there and the default 0.3 stays instead
    // of the fallback 0.8.
    const auto templ = loadTemplate (R"({"tempoBpm": 90, "masterReverbMix": null, "reverbMix": 0.8})");
    EXPECT_FLOAT_EQ (templ.masterEffectSettings.reverbMix, 0.3f);

    // The start values differ from the defaults, which separates clearing from keeping: a null
    // zeroes the mix and switches the flag off, but leaves the type at Hall and the division at 8.
    GenerativePart start;
    start.effects.reverbEnabled = true;
    start.effects.reverbType = ReverbEngine::Hall;
    const auto part = readPart (R"({"reverbMix": null, "reverbEnabled": null, "reverbType": null, "delaySyncDivision": null})", start);
    EXPECT_FLOAT_EQ (part.effects.reverbMix, 0.0f);
    EXPECT_FALSE (part.effects.reverbEnabled);
    EXPECT_EQ (part.effects.reverbType, ReverbEngine::Hall);
    EXPECT_EQ (part.effects.delaySyncDivision, 8);
}

TEST (EffectSettings, RoundTripKeepsEveryValueAndClampsTypesOnWrite)
{
    GenerativeTemplate templ;
    templ.masterEffectSettings.reverbEnabled = true;
    templ.masterEffectSettings.reverbType = ReverbEngine::Cathedral;
    templ.masterEffectSettings.reverbRoomSize = 0.9f;
    templ.masterEffectSettings.reverbDiffuseSharp = true;
    // Times and mixes aren't limited on the way through, so 5000 and -0.2 return unchanged. The
    // division index is: 13 comes back as 12.
    templ.masterEffectSettings.delayTimeMs = 5000.0f;
    templ.masterEffectSettings.delayMix = -0.2f;
    templ.masterEffectSettings.chorusSyncDivision = 13;

    GenerativePart part;
    part.effects.delayEnabled = true;
    part.effects.delayType = EffectsChain::Digital;
    part.effects.delaySyncEnabled = true;
    part.effects.delaySyncDivision = 6;
    part.effects.chorusType = ModulationEffect::Tremolo;
    part.effects.chorusDepth = 0.3f;
    part.effects.reverbType = -1;
    part.effects.reverbBeforeDelay = true;
    templ.parts = { part };

    const auto read = roundTrip (templ);
    EXPECT_TRUE (read.masterEffectSettings.reverbEnabled);
    EXPECT_EQ (read.masterEffectSettings.reverbType, ReverbEngine::Cathedral);
    // Exact comparison on purpose: the JSON text must carry enough digits to restore the same
    // float.
    EXPECT_EQ (read.masterEffectSettings.reverbRoomSize, 0.9f);
    EXPECT_TRUE (read.masterEffectSettings.reverbDiffuseSharp);
    EXPECT_EQ (read.masterEffectSettings.delayTimeMs, 5000.0f);
    EXPECT_EQ (read.masterEffectSettings.delayMix, -0.2f);
    EXPECT_EQ (read.masterEffectSettings.chorusSyncDivision, 12);

    ASSERT_EQ (read.parts.size(), 1u);
    const auto& p = read.parts[0];
    EXPECT_TRUE (p.effects.delayEnabled);
    EXPECT_EQ (p.effects.delayType, EffectsChain::Digital);
    EXPECT_TRUE (p.effects.delaySyncEnabled);
    EXPECT_EQ (p.effects.delaySyncDivision, 6);
    EXPECT_EQ (p.effects.chorusType, ModulationEffect::Tremolo);
    EXPECT_EQ (p.effects.chorusDepth, 0.3f);
    EXPECT_EQ (p.effects.reverbType, ReverbEngine::Room);
    EXPECT_TRUE (p.effects.reverbBeforeDelay);
}
