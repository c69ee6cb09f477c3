#include "sampler/ModulationEffect.h"

#include <gtest/gtest.h>

TEST (ModulationEffect, NamesCurrentAndLegacyTypes)
{
    const struct { const char* text; int expected; } cases[] {
        { "Chorus", 0 },
        { "chorus (ce-1)", 0 },
        { "Flanger (Power Paramour)", 1 },
        { "Flanger (Electric Mistress)", 1 },
        { "VIBRATO", 2 },
        { "Tremolo (Bowing)", 3 },
        { "Tremolo", -1 },
        { " Chorus", -1 },
        { "", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ModulationEffect::indexForName (c.text), c.expected) << c.text;
}
