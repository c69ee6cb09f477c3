/*
 * Maps folders of note-named WAV files onto one channel of a sampler engine, then transposes and
 * re-applies the result, checking after each step what the engine holds. MappedFolder writes the
 * samples, loads them and stores the analysis results in its engine. The tests then compare the
 * sounds found in the synthesiser with the instrument and results the engine remembers.
 * Transposing and re-applying work from that remembered state, so a load must come first.
 */
#include "sampler/SamplerEngineAutoMap.h"

#include "sampler/SampleFolderFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Returns raw pointers in the synthesiser's order. They are valid only while something holds the
// sounds, so installing new sounds can make them stale.
std::vector<SamplerSound*> soundsOf (SamplerEngine& engine, int channel)
{
    std::vector<SamplerSound*> sounds;

    for (int i = 0; i < engine.synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<SamplerSound*> (engine.synth.getSound (i).get()))
            if (sound->midiChannel == channel)
                sounds.push_back (sound);

    return sounds;
}

// Keyed by file name, so comparing the whole map also shows that no further file is on the
// channel. Two sounds of one file would fall together, the later one winning.
std::map<juce::String, int> rootsByFile (SamplerEngine& engine, int channel)
{
    std::map<juce::String, int> roots;

    for (auto* sound : soundsOf (engine, channel))
        roots[sound->zone.sampleFile.getFileName()] = sound->zone.rootNote;

    return roots;
}

/** A folder of silent samples named by note, mapped into the engine as an import would leave it. */
struct MappedFolder
{
    orvo::test::TemporaryFolder folder;
    SamplerEngine engine;
    juce::StringArray unmatched, notes;
    juce::String error;

    explicit MappedFolder (std::initializer_list<const char*> names, int channel = 2)
    {
        for (auto* name : names)
            orvo::test::writeSineWav (folder.getChildFile (juce::String ("Keys/") + name), 0.0, 44100.0, 0.1);

        const auto keys = folder.getChildFile ("Keys");
        // A constructor can't use the ASSERT macros, which return from the function, so a failed
        // load is only recorded and the code below must cope with it.
        EXPECT_TRUE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (engine, channel, keys, AutoMapper::FileNames,
                                                                               unmatched, notes, error)) << error;
        juce::String analysisError;
        auto results = AutoMapper::analyseFolder (keys, engine.formatManager, AutoMapper::FileNames, analysisError);
        // Null when no instrument was kept. The engine holds what this points to, while
        // rememberAutoMap is handed an object of its own, hence the copy.
        const auto* kept = engine.getLastAutoMappedInstrument();
        engine.rememberAutoMap (engine.getLastAutoMappedChannel(), kept != nullptr ? std::make_unique<Instrument> (*kept) : nullptr,
                                std::move (results));
    }
};
} // namespace

TEST (SamplerEngineAutoMap, LoadsAFolderSynchronouslyIntoAValidChannelOnly)
{
    // C3 is note 48 and C4 is note 60. K_x carries no note, so it is reported in unmatched instead
    // of being mapped.
    MappedFolder mapped ({ "K_C3.wav", "K_C4.wav", "K_x.wav" }, 6);
    auto& engine = mapped.engine;

    EXPECT_EQ (mapped.unmatched, juce::StringArray ("K_x.wav"));
    EXPECT_EQ (engine.getLastAutoMappedChannel(), 6);
    ASSERT_NE (engine.getLastAutoMappedInstrument(), nullptr);
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->name, "Keys");
    EXPECT_EQ (engine.getChannel (6).instrumentNames, "Keys");
    EXPECT_EQ ((rootsByFile (engine, 6)), (std::map<juce::String, int> { { "K_C3.wav", 48 }, { "K_C4.wav", 60 } }));

    // These are the neighbours of the valid range 1 to 16. A refusal must leave the earlier
    // mapping on channel 6 remembered.
    for (int channel : { 0, 17 })
    {
        juce::StringArray unmatched, notes;
        juce::String error;
        EXPECT_FALSE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (engine, channel, mapped.folder.getChildFile ("Keys"),
                                                                                AutoMapper::FileNames, unmatched, notes, error));
        EXPECT_EQ (engine.getLastAutoMappedChannel(), 6);
    }

    juce::StringArray unmatched, notes;
    juce::String error;
    EXPECT_FALSE (SamplerEngineAutoMap::loadInstrumentFromFolderForChannel (engine, 3, mapped.folder.getChildFile ("none"),
                                                                            AutoMapper::FileNames, unmatched, notes, error));
    EXPECT_TRUE (error.startsWith ("Not a folder: "));
    EXPECT_EQ (engine.getLastAutoMappedChannel(), 6);
}

TEST (SamplerEngineAutoMap, TransposesWithNewSoundsLeavingSharedOnesAlone)
{
    MappedFolder mapped ({ "K_C3.wav", "K_C4.wav" });
    auto& engine = mapped.engine;

    // A preloaded template may hold the very same sound objects.
    std::vector<juce::SynthesiserSound::Ptr> heldElsewhere;

    // Counted references keep the old sounds alive past the transposition, so they can still be
    // read, and no new sound can reuse an old address and spoil the comparison below.
    for (auto* sound : soundsOf (engine, 2))
        heldElsewhere.emplace_back (sound);

    juce::String error;
    // Roots 48 and 60 become 50 and 62, both in the remembered instrument and in the sounds. The
    // upper key of K_C3 stays 54, the midpoint of 48 and 60, not 56 as the new roots would give.
    ASSERT_TRUE (SamplerEngineAutoMap::transposeLastAutoMappedInstrument (engine, 2, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (engine.getLastAutoMapTranspose(), 2);
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->zones[0].rootNote, 50);
    EXPECT_EQ ((rootsByFile (engine, 2)), (std::map<juce::String, int> { { "K_C3.wav", 50 }, { "K_C4.wav", 62 } }));
    EXPECT_EQ (engine.getLastAutoMapResults().size(), 2u);

    for (auto& held : heldElsewhere)
    {
        auto* old = dynamic_cast<SamplerSound*> (held.get());
        EXPECT_TRUE (old->zone.rootNote == 48 || old->zone.rootNote == 60);

        bool sharesAudio = false;

        for (auto* now : soundsOf (engine, 2))
        {
            EXPECT_NE (now, old);
            sharesAudio = sharesAudio || now->audio == old->audio;
        }

        EXPECT_TRUE (sharesAudio) << "the shifted sound decodes nothing again";
    }

    // Key ranges stay: each key now plays its sample from two semitones further away.
    EXPECT_EQ (soundsOf (engine, 2)[0]->zone.hiNote, 54);

    // The shift adds to the earlier one: 62 + 66 is 128, one past the top note, while 50 + 66
    // would fit. One sample out of range refuses the whole shift, and the roots and the stored
    // transposition stay as they were.
    EXPECT_FALSE (SamplerEngineAutoMap::transposeLastAutoMappedInstrument (engine, 66, error));
    EXPECT_EQ (error, "Can't shift further - a sample would go out of MIDI range.");
    EXPECT_EQ ((rootsByFile (engine, 2)), (std::map<juce::String, int> { { "K_C3.wav", 50 }, { "K_C4.wav", 62 } }));
    EXPECT_EQ (engine.getLastAutoMapTranspose(), 2);

    SamplerEngine fresh;
    EXPECT_FALSE (SamplerEngineAutoMap::transposeLastAutoMappedInstrument (fresh, 1, error));
    EXPECT_EQ (error, "No auto-mapped instrument to transpose.");
}

TEST (SamplerEngineAutoMap, ReappliesEditedResultsKeepingDecodedAudio)
{
    MappedFolder mapped ({ "K_C3.wav", "K_C4.wav", "K_x.wav" });
    auto& engine = mapped.engine;
    SamplerEngine neverMapped;
    EXPECT_FALSE (SamplerEngineAutoMap::reapplyAutoMapResults (neverMapped));

    std::map<juce::String, std::shared_ptr<const SamplerSound::Audio>> audioBefore;

    for (auto* sound : soundsOf (engine, 2))
        audioBefore[sound->zone.sampleFile.getFileName()] = sound->audio;

    juce::String error;
    ASSERT_TRUE (SamplerEngineAutoMap::transposeLastAutoMappedInstrument (engine, 2, error));
    SamplerEngineAutoMap::setLastAutoMappedAbout (engine, "  Recorded in the hall.\n");
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->about, "Recorded in the hall.");
    EXPECT_EQ (engine.getChannel (2).instrumentAbouts, "Recorded in the hall.");

    // The review moves K_C4 up an octave and places the unnamed file by hand.
    auto& results = engine.getLastAutoMapResultsForReview();
    ASSERT_EQ (results.size(), 3u);
    // The results hold roots without the shift of 2 semitones made above. Re-applying adds it
    // again: 72 comes out as 74, 84 as 86 and the unedited 48 as 50.
    results[1].rootNote = 72;
    results[1].placedByUser = true;
    results[2].rootNote = 84;
    results[2].placedByUser = true;
    AutoMapper::settleDuplicatesInResults (results);

    ASSERT_TRUE (SamplerEngineAutoMap::reapplyAutoMapResults (engine));
    EXPECT_EQ ((rootsByFile (engine, 2)), (std::map<juce::String, int> { { "K_C3.wav", 50 }, { "K_C4.wav", 74 }, { "K_x.wav", 86 } }));
    EXPECT_EQ (engine.getLastAutoMapResults().size(), 3u);
    // The about text set earlier went with the replaced instrument; the one rebuilt from the
    // results starts without it.
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->about, "");
    EXPECT_EQ (engine.getLastAutoMappedInstrument()->zones.size(), 3u);

    for (auto* sound : soundsOf (engine, 2))
    {
        const auto name = sound->zone.sampleFile.getFileName();

        if (audioBefore.count (name) > 0)
            EXPECT_EQ (sound->audio, audioBefore[name]) << name;
        else
            EXPECT_GT (sound->numFrames, 0) << name;
    }

    // Key ranges follow the new roots: 48 + 2 is gone, so K_C3 reaches up to (48 + 72) / 2.
    EXPECT_EQ (soundsOf (engine, 2)[0]->zone.hiNote, 60);
}
