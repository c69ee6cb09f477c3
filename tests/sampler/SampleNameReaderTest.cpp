#include "sampler/AutoMapper.h"
#include "sampler/SampleNameReader.h"

#include <gtest/gtest.h>

TEST (SampleNameReader, ReadsNoteNames)
{
    const struct { const char* name; int note; } cases[] {
        { "Piano_C4",  60 },
        { "Piano_c4",  60 },
        { "Cs4",       61 },
        { "C#4",       61 },
        { "Db3",       49 },
        { "B#3",       60 },
        { "Cb4",       59 },
        { "bb2",       46 },   // lower-case letter b, then the flat
        { "C-1",        0 },
        { "G9",       127 },
        { "G#9",       -1 },   // 128 is out of range
        { "A2_to_C4",  60 },   // the last valid note name wins
        { "C4_G#9",    60 },   // an out-of-range match does not replace it
        { "A440",      -1 },   // a note may not run on into a digit
        { "Snare_038", -1 },
        { "",          -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AutoMapper::inferNoteNameFromFilename (c.name), c.note) << c.name;
}

TEST (SampleNameReader, ReadsBareNumbers)
{
    const struct { const char* name; int number; } cases[] {
        { "Snare_038", 38 },
        { "127",      127 },
        { "A440",      -1 },   // out of range
        { "Kick 1000", -1 },   // four digits
        { "Pad_200",   -1 },
        { "x_060_2",   60 },   // the separator before 2 was consumed by the match of 060
        { "x_060__2",   2 },
        { "C4_G#9",     9 },   // the digits of note names count too; the last one wins
        { "Pad",       -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AutoMapper::inferBareNumberFromFilename (c.name), c.number) << c.name;
}

TEST (SampleNameReader, RanksVelocityWords)
{
    const struct { const char* token; int rank; } cases[] {
        { "ppp", 0 }, { "pp", 1 }, { "p", 2 }, { "Soft", 2 }, { "mp", 3 }, { "med", 4 }, { "Medium", 4 },
        { "mid", 4 }, { "mf", 5 }, { "f", 6 }, { "LOUD", 6 }, { "hard", 6 }, { "FF", 7 }, { "fff", 8 },
        { "V3", 13 }, { "v01", 11 }, { "vl2", 12 }, { "vel127", 137 }, { "layer2", 12 },
        { "vel", -1 }, { "v", -1 }, { "layer", -1 }, { "velocity", -1 }, { "vel3x", -1 }, { "ffff", -1 },
        { "rr3a", -1 }, { "", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SampleNameReader::dynamicRankForToken (c.token), c.rank) << c.token;
}

TEST (SampleNameReader, ReadsLayerAndTakeFromNameTokens)
{
    using Rule = SampleNameReader::TakeRule;
    const struct { const char* name; Rule rule; int rank; const char* token; int take; } cases[] {
        { "Piano_C4_mf",       Rule::Melodic,  5, "mf", 0 },
        { "Piano C4-FF.rr2",   Rule::Melodic,  7, "FF", 2 },
        { "Piano_RR3",         Rule::Melodic, -1, "",   3 },
        { "Piano_rr",          Rule::Melodic, -1, "",   0 },   // "rr" alone is no take
        { "Piano_rr3a",        Rule::Melodic, -1, "",   0 },
        { "Piano_rr0_rr4",     Rule::Melodic, -1, "",   4 },   // a melodic take below 1 leaves room
        { "Piano_rr2_rr4",     Rule::Melodic, -1, "",   2 },   // the first take wins
        { "Piano__p__v3",      Rule::Melodic,  2, "p",  0 },   // the first velocity word wins
        { "Kick",              Rule::DrumKit, -1, "",   1 },   // drum kits start at take 1
        { "Kick_rr2_rr0",      Rule::DrumKit, -1, "",   0 },   // and take the last rr token as is
        { "Kick_layer2_rr3",   Rule::DrumKit, 12, "layer2", 3 },
    };

    for (const auto& c : cases)
    {
        const auto tokens = SampleNameReader::readTokens (c.name, c.rule);
        EXPECT_EQ (tokens.velocityRank, c.rank) << c.name;
        EXPECT_EQ (tokens.velocityToken, juce::String (c.token)) << c.name;
        EXPECT_EQ (tokens.take, c.take) << c.name;
    }
}

TEST (SampleNameReader, ClassifiesDrumWords)
{
    const struct { const char* path; int note; } cases[] {
        { "Toms/Tom_Lo.wav",          41 },
        { "Tom 2.wav",                45 },
        { "Tom 3.wav",                48 },
        { "HH_Open.wav",              46 },
        { "Hihat Pedal.wav",          44 },
        { "hats/closed.wav",          42 },   // a folder name counts too
        { "Kit/Snare_Rim-01.wav",     37 },   // side stick comes before snare
        { "Snare Rim.wav",            37 },
        { "BD.wav",                   36 },
        { "Clap.wav",                 39 },
        { "Ride Bell.wav",            53 },
        { "Ride.wav",                 51 },
        { "Cowbell.wav",              56 },
        { "Splash.wav",               55 },
        { "China.wav",                52 },
        { "Crash 2.wav",              49 },
        { "Tambourine.wav",           54 },
        { "Conga.wav",                63 },
        { "Bongo.wav",                60 },
        { "Maracas.wav",              70 },
        { "Claves.wav",               75 },
        { "custom.wav",               45 },   // "tom" is a plain substring
        { "Perc_12.wav",              -1 },
        { "rimshot.wav",              -1 },   // " rim " needs a whole word
    };

    for (const auto& c : cases)
        EXPECT_EQ (SampleNameReader::drumNoteForPath (c.path), c.note) << c.path;
}

TEST (SampleNameReader, WritesNoteNamesWithSharpsAndMiddleCAsC4)
{
    EXPECT_EQ (SampleNameReader::noteName (61), "C#4");
    EXPECT_EQ (SampleNameReader::noteName (36), "C2");
}
