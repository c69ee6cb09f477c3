/*
 * Drives a sampler engine directly, with no processor or host around it: the tests write small
 * sine instruments to a temporary folder, load them on MIDI channels, render blocks and compare
 * the buffers. A channel's state is looked at in three places: the engine's record of the
 * instrument, the synthesiser's channel state with its rendered buffer, and the channel's effects
 * chain. Tests that render call prepare first, then load, then send notes; those that only look at
 * loading skip the preparation. Consecutive renders continue the same voices and tails, because
 * that state lives in the engine.
 */
#include "sampler/SamplerEngine.h"
#include "base/FileModificationTime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Sample counts in the tests follow from this rate: 5 ms is 240 samples, and one block of 512
// lasts about 10.7 ms. The sample files default to 44100 Hz, so file and engine rates normally
// differ.
constexpr double engineRate = 48000.0;
constexpr int engineBlock = 512;

/** Writes a 16-bit WAV file holding a sine that starts at phase 0. */
void writeSine (const juce::File& file, double frequency, double seconds, double rate = 44100.0, int channels = 1)
{
    // The old file has to go first, because a FileOutputStream opened on an existing file
    // continues at its end. A failing ASSERT in here leaves only this helper, not the test that
    // called it.
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk()) << file.getFullPathName();

    juce::WavAudioFormat wav;
    // On success the writer owns the stream, so the unique_ptr lets go of it only after the null
    // check. Releasing earlier would leak the stream on failure, and not releasing would delete it
    // twice.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();

    const int frames = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (channels, frames);

    // The sine has an amplitude of 0.5 and is the same in each channel of the file.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    // The WAV header gets its final length when the writer is destroyed at the end of this
    // function, so the file is complete once the helper has returned.
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, frames));
}


/** One zone of a test instrument, with the file it plays (relative to the instrument). */
struct TestZone
{
    // The tests fill these members by position, so their order matters. { "wide.wav", 72, 60, 127,
    // 0, 42, false, 1 } means root 72, keys 60 to 127, velocities 0 to 42, no loop and round-robin
    // position 1. Left-out members make a zone that covers every key and velocity.
    juce::String file;
    int root = 69, loNote = 0, hiNote = 127, loVelocity = 0, hiVelocity = 127;
    bool loop = false;
    int roundRobin = 0;
};

juce::String jsonFor (const juce::String& name, const std::vector<TestZone>& zones)
{
    juce::Array<juce::var> list;

    for (const auto& z : zones)
    {
        // Each object is filled while a unique_ptr owns it, then released into a juce::var, which
        // counts references from there on.
        auto zone = std::make_unique<juce::DynamicObject>();
        zone->setProperty ("file", z.file);
        zone->setProperty ("rootNote", z.root);
        zone->setProperty ("loNote", z.loNote);
        zone->setProperty ("hiNote", z.hiNote);
        zone->setProperty ("loVelocity", z.loVelocity);
        zone->setProperty ("hiVelocity", z.hiVelocity);
        zone->setProperty ("roundRobin", z.roundRobin);

        // The loop points are written even for zones that don't loop. Frame 20000 lies inside the
        // shortest files used here, half a second at 44100 Hz or 22050 frames.
        auto loop = std::make_unique<juce::DynamicObject>();
        loop->setProperty ("enabled", z.loop);
        loop->setProperty ("start", 100);
        loop->setProperty ("end", 20000);
        zone->setProperty ("loop", juce::var (loop.release()));

        list.add (juce::var (zone.release()));
    }

    auto top = std::make_unique<juce::DynamicObject>();
    top->setProperty ("name", name);
    top->setProperty ("zones", list);
    return juce::JSON::toString (juce::var (top.release()), true);
}

/** Writes a JSON instrument whose zones play sines at their root notes. */
juce::File writeJsonInstrument (const juce::File& folder, const juce::String& name, const std::vector<TestZone>& zones)
{
    // A file that is already there is left alone, so a test can first write a sample with its own
    // pitch, length or channel count. When zones share a file, the first zone's root decides its
    // pitch.
    for (const auto& z : zones)
        if (! folder.getChildFile (z.file).existsAsFile())
            writeSine (folder.getChildFile (z.file), juce::MidiMessage::getMidiNoteInHertz (z.root), 1.0);

    auto file = folder.getChildFile (name + ".json");
    orvo::test::writeText (file, jsonFor (name, zones));
    return file;
}

// writeInt puts out four bytes, lowest first, whatever the platform. The cast limits lengths to
// the range of an int, far above what these tests write.
void appendLittleEndian32 (juce::MemoryOutputStream& out, size_t value)
{
    out.writeInt ((int) value);
}

/** Writes an instrument container holding the given WAV files as its zones' blocks. */
juce::File writeContainer (const juce::File& file, const juce::String& name, const std::vector<std::pair<juce::File, int>>& samplesAndRoots)
{
    juce::Array<juce::var> zones;
    juce::MemoryBlock payloads;

    for (const auto& [sample, root] : samplesAndRoots)
    {
        juce::MemoryBlock bytes;
        // The ASSERT macros need a function returning void, so a sample that can't be read is
        // recorded here and the container is still written.
        EXPECT_TRUE (sample.loadFileAsData (bytes));
        payloads.append (bytes.getData(), bytes.getSize());

        auto zone = std::make_unique<juce::DynamicObject>();
        // The manifest gives each block's length but no offset, so the payloads must be appended
        // in the same order as the zones.
        zone->setProperty ("sampleLength", (juce::int64) bytes.getSize());
        zone->setProperty ("rootNote", root);
        // Twelve keys per zone: roots 60 and 72 give 54 to 65 and 66 to 77, which meet without
        // overlapping.
        zone->setProperty ("loNote", root - 6);
        zone->setProperty ("hiNote", root + 5);
        zones.add (juce::var (zone.release()));
    }

    auto manifest = std::make_unique<juce::DynamicObject>();
    manifest->setProperty ("name", name);
    manifest->setProperty ("zones", zones);
    const auto manifestText = juce::JSON::toString (juce::var (manifest.release()), true).toStdString();
    // Taken as UTF-8 before measuring, because the lengths written below count bytes, not
    // characters.
    const auto nameText = name.toStdString();

    juce::MemoryOutputStream out;
    // The layout is an eight-byte signature, the name's length and text, the manifest's length and
    // text, then the sample blocks one after another with no length in front of them.
    out.write ("ORVOGIN1", 8);
    appendLittleEndian32 (out, nameText.size());
    out.write (nameText.data(), nameText.size());
    appendLittleEndian32 (out, manifestText.size());
    out.write (manifestText.data(), manifestText.size());
    out << payloads;

    orvo::test::writeBytes (file, out.getData(), out.getDataSize());
    return file;
}

/** Gives the engine what the processor's preparation gives it. */
void prepare (SamplerEngine& engine, int channels = 2)
{
    // Voices, effects chains and channel buffers must agree on rate, block size and width before
    // the first render.
    engine.synth.setCurrentPlaybackSampleRate (engineRate);
    engine.resetEffectsChainsState ({ engineRate, (juce::uint32) engineBlock, (juce::uint32) channels });
    engine.synth.prepareChannelBuffers (channels, engineBlock);
}

/** Renders one block into a fresh output of the given width. */
juce::AudioBuffer<float> render (SamplerEngine& engine, const juce::MidiBuffer& midi = {}, int channels = 2,
                                 juce::AudioBuffer<float>* dry = nullptr, float trimGain = 1.0f)
{
    // A new AudioBuffer holds undefined samples, so it is cleared before the engine gets it. Event
    // positions in midi count from the start of this block, and a dry buffer, if given, must hold
    // at least engineBlock samples.
    juce::AudioBuffer<float> output (channels, engineBlock);
    output.clear();
    engine.renderNextBlock (output, midi, 0, engineBlock, dry, trimGain);
    return output;
}

// All channels get the same note at the same position and full velocity, so channels with the same
// instrument can be compared sample by sample.
juce::MidiBuffer noteOn (std::initializer_list<int> channels, int note = 69, int position = 0)
{
    juce::MidiBuffer midi;

    for (int channel : channels)
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, 1.0f), position);

    return midi;
}

// A negative length means up to the end of the buffer. The result is the largest absolute sample
// over all channels, so 0 means exact silence.
float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
{
    float result = 0.0f;
    length = length < 0 ? buffer.getNumSamples() - start : length;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, start, length));

    return result;
}

// Keeps the synthesiser's order, which lets a test pair up the sounds of two channels by index.
// The pointers are borrowed from the synthesiser.
std::vector<const SamplerSound*> channelSounds (const SamplerEngine& engine, int channel)
{
    std::vector<const SamplerSound*> result;

    for (int i = 0; i < engine.synth.getNumSounds(); ++i)
        if (auto* s = dynamic_cast<const SamplerSound*> (engine.synth.getSound (i).get()); s != nullptr && s->midiChannel == channel)
            result.push_back (s);

    return result;
}

// Each test gets its own folder and engine. The engine is declared after the folder and is
// therefore destroyed first, while the sample files still exist.
class SamplerEngineTest : public ::testing::Test
{
protected:
    orvo::test::TemporaryFolder folder;
    SamplerEngine engine;

    // One zone with root 69 over all keys and velocities, playing one second of 440 Hz. It also
    // leaves a4.wav in the folder, which some tests use directly.
    juce::File sine() { return writeJsonInstrument (folder.getFolder(), "Sine", { { "a4.wav" } }); }
};
} // namespace

//==============================================================================
TEST_F (SamplerEngineTest, ChoosesTheReaderByExtension)
{
    const auto root = folder.getFolder();
    writeSine (root.getChildFile ("a4.wav"), 440.0, 0.5);
    // The same text is saved under two extensions to show that the extension decides, not the
    // content. The .txt copy goes to the JSON reader and fails there, while .OIN in capitals is
    // still taken for a container.
    const auto sfzText = juce::String ("<region> sample=a4.wav pitch_keycenter=69\n");

    orvo::test::writeText (root.getChildFile ("Strings.sfz"), sfzText);
    orvo::test::writeText (root.getChildFile ("Strings.txt"), sfzText);
    writeContainer (root.getChildFile ("Boxed.OIN"), "Boxed", { { root.getChildFile ("a4.wav"), 69 } });
    writeJsonInstrument (root, "Described", { { "a4.wav" } });

    const struct { const char* file; bool ok; const char* nameOrError; } cases[] {
        { "Strings.sfz",     true,  "Strings" },
        { "Boxed.OIN",       true,  "Boxed" },
        { "Described.json",  true,  "Described" },
        { "Strings.txt",     false, "Failed to parse JSON: " },
        { "Missing.json",    false, "Instrument file not found: " },
    };

    for (const auto& c : cases)
    {
        // A new engine for each case, so a failed load can't look loaded because of an earlier
        // success.
        SamplerEngine fresh;
        juce::String error;
        const bool ok = fresh.loadInstrumentForChannel (3, root.getChildFile (c.file), error);

        EXPECT_EQ (ok, c.ok) << c.file << ": " << error;
        EXPECT_EQ (fresh.getChannel (3).instrumentLoaded, c.ok) << c.file;

        if (c.ok)
        {
            EXPECT_EQ (fresh.getChannel (3).instrumentNames, c.nameOrError) << c.file;
            EXPECT_EQ (fresh.getInstrumentFactsForChannel (3).zoneCount, 1) << c.file;
        }
        else
        {
            EXPECT_TRUE (error.startsWith (c.nameOrError)) << c.file << ": " << error;
        }
    }
}

TEST_F (SamplerEngineTest, ChannelsOutsideOneToSixteenAreRefused)
{
    const auto file = sine();

    for (int channel : { 0, 17, -1 })
    {
        // The refusal comes before error is written, so a caller sees only the false return and
        // finds its old text unchanged.
        juce::String error = "untouched";
        EXPECT_FALSE (engine.loadInstrumentForChannel (channel, file, error)) << channel;
        EXPECT_EQ (error, "untouched");
        EXPECT_EQ (engine.getInstrumentFactsForChannel (channel).zoneCount, 0);
    }

    juce::String ignoredError;
    juce::StringArray ignoredLeftOut;
    EXPECT_FALSE (engine.applyInstrumentForChannel (17, std::make_unique<Instrument>(), ignoredError, ignoredLeftOut));
    // These two return nothing to check. They must simply leave the engine as it was, which the
    // sound count and the records below confirm.
    engine.clearInstrumentForChannel (0);
    engine.declickStopVoicesForChannel (17);

    EXPECT_EQ (engine.synth.getNumSounds(), 0);

    for (int channel = 0; channel <= 16; ++channel)
        EXPECT_FALSE (engine.getChannel (channel).instrumentLoaded);

    // An invalid channel reads as an empty one, and what is written to its chain or read of its
    // synthesiser record reaches no real channel.
    for (int channel : { 0, 17, -1, 1000 })
    {
        // A low range of -1 marks a record without an instrument.
        EXPECT_EQ (engine.getChannel (channel).instrumentRangeLow, -1) << channel;
        // Compared by address: out-of-range numbers all land on the synthesiser's record 0, which
        // no MIDI channel uses.
        EXPECT_EQ (&engine.synth.getChannelState (channel), &engine.synth.getChannelState (0)) << channel;

        for (int real = 1; real <= 16; ++real)
            EXPECT_NE (&engine.getChannelEffects (channel), &engine.getChannelEffects (real)) << channel;
    }
}

TEST_F (SamplerEngineTest, FailedLoadKeepsTheChannelAndSourcesFollowTheFile)
{
    const auto file = sine();
    juce::String error;
    ASSERT_TRUE (engine.loadInstrumentForChannel (2, file, error)) << error;

    const auto& source = engine.getChannel (2).sources;
    EXPECT_EQ (source.path, file.getFullPathName());
    EXPECT_EQ (source.modificationTime, fileModificationTimeMs (file));
    EXPECT_EQ (source.size, file.getSize());

    // The load fails before anything is replaced, so name, source and sounds all still belong to
    // the first file.
    EXPECT_FALSE (engine.loadInstrumentForChannel (2, folder.getChildFile ("nothing.json"), error));
    EXPECT_TRUE (error.startsWith ("Instrument file not found: ")) << error;
    EXPECT_EQ (engine.getChannel (2).instrumentNames, "Sine");
    EXPECT_EQ (engine.getChannel (2).sources.path, file.getFullPathName());
    EXPECT_EQ (engine.getInstrumentFactsForChannel (2).zoneCount, 1);

    // Sounds installed without a file carry no source record.
    Zone zone;
    // Reuses the sample that sine() wrote. The sounds are built by the caller and handed over
    // ready made, and the range 40 to 80 is stored as given instead of being worked out from the
    // zone.
    zone.sampleFile = folder.getChildFile ("a4.wav");
    std::vector<std::unique_ptr<SamplerSound>> sounds;
    sounds.push_back (std::make_unique<SamplerSound> (zone, engine.formatManager, 2));
    engine.applySoundsForChannel (2, "Ready", "made elsewhere", 40, 80, std::move (sounds));

    EXPECT_TRUE (engine.getChannel (2).sources.path.isEmpty());
    EXPECT_EQ (engine.getChannel (2).sources.size, 0);
    EXPECT_EQ (engine.getChannel (2).instrumentAbouts, "made elsewhere");
    EXPECT_EQ (engine.getChannel (2).instrumentRangeLow, 40);
    EXPECT_EQ (engine.getChannel (2).instrumentRangeHigh, 80);
}

TEST_F (SamplerEngineTest, DecodesOnlyZonesMeetingTheLoadKeyRange)
{
    const auto file = writeJsonInstrument (folder.getFolder(), "Split", {
        { "low.wav",  36, 30, 40 },
        { "mid.wav",  60, 55, 65 },
        { "high.wav", 84, 80, 90 },
    });

    // A zone counts when its key range touches the wanted one. 48 to 72 meets only 55 to 65, while
    // 38 to 82 meets all three, the outer two by just a few keys: 38 to 40 and 80 to 82.
    const struct { SamplerEngine::KeyRange wanted; int zones; SamplerEngine::KeyRange applied; } cases[] {
        { { 48, 72 },   1, { 48, 72 } },
        { { 38, 82 },   3, { 38, 82 } },
        { { 100, 110 }, 3, { 0, 127 } },   // nothing there: every zone rather than silence
        { { 0, 127 },   3, { 0, 127 } },
    };

    for (const auto& c : cases)
    {
        // The counter belongs to the class and keeps running across engines and tests, so only its
        // growth means anything.
        const auto decodedBefore = SamplerSound::stageDecodedZones.load();
        // Has to be set before the load, which is when the zones are chosen. The file is loaded
        // again for each case, and the zones are expected to be decoded anew each time.
        engine.setLoadKeyRange (5, c.wanted);

        juce::String error;
        ASSERT_TRUE (engine.loadInstrumentForChannel (5, file, error)) << error;

        EXPECT_EQ (engine.getInstrumentFactsForChannel (5).zoneCount, c.zones) << c.wanted.low;
        EXPECT_EQ (SamplerSound::stageDecodedZones.load() - decodedBefore, c.zones) << c.wanted.low;
        EXPECT_EQ (engine.getChannel (5).loadedKeyRange.low, c.applied.low) << c.wanted.low;
        EXPECT_EQ (engine.getChannel (5).loadedKeyRange.high, c.applied.high) << c.wanted.low;
    }
}

TEST_F (SamplerEngineTest, TwoChannelsLoadingOneContainerShareItsDecodedZones)
{
    const auto root = folder.getFolder();
    writeSine (root.getChildFile ("c4.wav"), juce::MidiMessage::getMidiNoteInHertz (60), 0.5);
    writeSine (root.getChildFile ("c5.wav"), juce::MidiMessage::getMidiNoteInHertz (72), 0.5);
    const auto file = writeContainer (root.getChildFile ("Shared.oin"), "Shared",
                                      { { root.getChildFile ("c4.wav"), 60 }, { root.getChildFile ("c5.wav"), 72 } });

    juce::String error;
    const auto decodedBefore = SamplerSound::stageDecodedZones.load();
    ASSERT_TRUE (engine.loadInstrumentForChannel (1, file, error)) << error;
    EXPECT_EQ (SamplerSound::stageDecodedZones.load() - decodedBefore, 2);

    // The second load must add nothing to the decoded count: both of its zones show up as shared
    // instead.
    const auto sharedBefore = SamplerSound::stageSharedZones.load();
    ASSERT_TRUE (engine.loadInstrumentForChannel (2, file, error)) << error;
    EXPECT_EQ (SamplerSound::stageDecodedZones.load() - decodedBefore, 2);
    EXPECT_EQ (SamplerSound::stageSharedZones.load() - sharedBefore, 2);

    const auto first = channelSounds (engine, 1);
    const auto second = channelSounds (engine, 2);
    ASSERT_EQ (first.size(), 2u);
    ASSERT_EQ (second.size(), 2u);

    for (size_t i = 0; i < first.size(); ++i)
    {
        // Each channel needs sound objects of its own, since a sound carries its MIDI channel;
        // just the decoded audio behind them is common. The null check matters because two missing
        // pointers would compare equal as well.
        EXPECT_NE (first[i], second[i]);
        EXPECT_EQ (first[i]->audio.get(), second[i]->audio.get());
        EXPECT_NE (first[i]->audio, nullptr);
    }
}

TEST_F (SamplerEngineTest, FactsDescribeTheChannelsSounds)
{
    // A channel without sounds reports zeros throughout, not the -1 that its record uses for an
    // empty range.
    const auto empty = engine.getInstrumentFactsForChannel (9);
    EXPECT_EQ (empty.zoneCount, 0);
    EXPECT_EQ (empty.lowestRoot, 0);
    EXPECT_EQ (empty.highestRoot, 0);
    EXPECT_EQ (empty.velocityLayers, 0);
    EXPECT_EQ (empty.maxChannels, 0);
    EXPECT_EQ (empty.maxSampleRate, 0.0);
    EXPECT_FALSE (empty.anyLoop);
    EXPECT_FALSE (empty.anyRoundRobin);
    EXPECT_EQ (empty.longestSeconds, 0.0);

    const auto root = folder.getFolder();
    // Written before the instrument so that writeJsonInstrument keeps it. It alone supplies the
    // two channels, the 48000 Hz and the longest time: 96000 frames at 48000 Hz are 2 seconds.
    writeSine (root.getChildFile ("wide.wav"), 220.0, 2.0, 48000.0, 2);

    // The lower keys have three velocity layers: 0 to 42, 43 to 84 and 85 to 127. The two upper
    // zones share keys and velocities and differ in round-robin position, so they don't raise the
    // count above three. Only mid.wav loops.
    const auto file = writeJsonInstrument (root, "Layers", {
        { "soft.wav", 48, 0, 59, 0, 42 },
        { "mid.wav",  48, 0, 59, 43, 84, true },
        { "loud.wav", 48, 0, 59, 85, 127 },
        { "wide.wav", 72, 60, 127, 0, 42, false, 1 },
        { "a4.wav",   72, 60, 127, 0, 42, false, 2 },
    });

    juce::String error;
    ASSERT_TRUE (engine.loadInstrumentForChannel (9, file, error)) << error;

    const auto facts = engine.getInstrumentFactsForChannel (9);
    EXPECT_EQ (facts.zoneCount, 5);
    EXPECT_EQ (facts.lowestRoot, 48);
    EXPECT_EQ (facts.highestRoot, 72);
    EXPECT_EQ (facts.velocityLayers, 3);
    EXPECT_EQ (facts.maxChannels, 2);
    EXPECT_EQ (facts.maxSampleRate, 48000.0);
    EXPECT_TRUE (facts.anyLoop);
    EXPECT_TRUE (facts.anyRoundRobin);
    EXPECT_NEAR (facts.longestSeconds, 2.0, 1.0e-9);

    engine.clearInstrumentForChannel (9);
    EXPECT_EQ (engine.getInstrumentFactsForChannel (9).zoneCount, 0);
    EXPECT_FALSE (engine.getChannel (9).instrumentLoaded);
    EXPECT_TRUE (engine.getChannel (9).instrumentNames.isEmpty());
    EXPECT_EQ (engine.getChannel (9).instrumentRangeLow, -1);
}

//==============================================================================
TEST_F (SamplerEngineTest, RendersEachPlayingChannelThroughItsOwnChain)
{
    prepare (engine);
    const auto file = sine();

    for (int channel : { 2, 7, 11 })
    {
        juce::String error;
        ASSERT_TRUE (engine.loadInstrumentForChannel (channel, file, error)) << error;
    }

    // Channel 2 plays dry; channels 7 and 11 hear only their own delays of 5 and 10 ms.
    engine.getChannelEffects (7).setDelayParameters (true, EffectsChain::Digital, 5.0f, 0.0f, 1.0f);
    engine.getChannelEffects (7).allocateLines (false, false);   // the message thread's part
    engine.getChannelEffects (11).setDelayParameters (true, EffectsChain::Digital, 10.0f, 0.0f, 1.0f);
    engine.getChannelEffects (11).allocateLines (false, false);   // the message thread's part

    // All three channels start the same note of the same file at sample 0, so their signals before
    // the chains are identical. The comparisons of lag and of the dry sum rest on this.
    juce::MidiBuffer first = noteOn ({ 2, 7, 11 });
    juce::MidiBuffer second;

    // The release falls in the second block, at sample 512 + 300 = 812 of the 1536 recorded.
    for (int channel : { 2, 7, 11 })
        second.addEvent (juce::MidiMessage::noteOff (channel, 69), 300);

    const int length = 3 * engineBlock;
    // Seventeen entries let the MIDI channel number serve as the index; entry 0 stays unused.
    std::array<juce::AudioBuffer<float>, 17> perChannel;

    for (auto& b : perChannel)
        b.setSize (2, length);

    juce::AudioBuffer<float> output (2, length), dry (2, length);

    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> dryBlock (2, engineBlock);
        const auto out = render (engine, block == 0 ? first : block == 1 ? second : juce::MidiBuffer(), 2, &dryBlock);

        for (int c = 0; c < 2; ++c)
        {
            output.copyFrom (c, block * engineBlock, out, c, 0, engineBlock);
            dry.copyFrom (c, block * engineBlock, dryBlock, c, 0, engineBlock);

            // Each render overwrites the channel buffers, so they are copied out after every
            // block. They hold the signal after the channel's chain, which is why the delays can
            // be measured in them.
            for (int channel = 1; channel <= 16; ++channel)
                perChannel[(size_t) channel].copyFrom (c, block * engineBlock, engine.synth.getChannelState (channel).channelBuffers, c, 0, engineBlock);
        }
    }

    for (int channel = 1; channel <= 16; ++channel)
    {
        const bool playing = channel == 2 || channel == 7 || channel == 11;
        EXPECT_EQ (peak (perChannel[(size_t) channel]) > 0.01f, playing) << "channel " << channel;
    }

    const auto& x = perChannel[2];

    // The delayed channels are the dry one shifted by their own delay, nothing else.
    auto bestLag = [&] (const juce::AudioBuffer<float>& y)
    {
        // Tries each shift from 100 to 699 samples and keeps the one with the smallest summed
        // difference, reported per sample. Samples before the shift are left out of the sum, so a
        // channel that sounded too early is caught separately by the peak check below.
        int best = -1;
        double bestError = std::numeric_limits<double>::max();

        for (int lag = 100; lag < 700; ++lag)
        {
            double error = 0.0;

            for (int i = lag; i < length; ++i)
                error += std::abs (y.getSample (0, i) - x.getSample (0, i - lag));

            if (error < bestError)
            {
                bestError = error;
                best = lag;
            }
        }

        return std::make_pair (best, bestError / length);
    };

    const auto [lag7, error7] = bestLag (perChannel[7]);
    const auto [lag11, error11] = bestLag (perChannel[11]);
    // At 48000 Hz, 5 ms is 240 samples and 10 ms is 480; one sample either way is allowed.
    EXPECT_NEAR (lag7, 240, 1);
    EXPECT_NEAR (lag11, 480, 1);
    EXPECT_LT (error7, 1.0e-3);
    EXPECT_LT (error11, 1.0e-3);
    EXPECT_LT (peak (perChannel[7], 0, 200), 1.0e-6f);

    // The mix is the sum of the channels after their chains; the dry sum is three dry channels.
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length; ++i)
        {
            const float sum = x.getSample (c, i) + perChannel[7].getSample (c, i) + perChannel[11].getSample (c, i);
            ASSERT_NEAR (output.getSample (c, i), sum, 1.0e-6f) << i;
            ASSERT_NEAR (dry.getSample (c, i), 3.0f * x.getSample (c, i), 1.0e-6f) << i;
        }
    }
}

TEST_F (SamplerEngineTest, ClearingLetsANoteFinishAndDeclickSilencesItWithin5ms)
{
    prepare (engine);
    const auto file = writeJsonInstrument (folder.getFolder(), "Held", { { "a4.wav", 69, 0, 127, 0, 127, true } });

    juce::String error;
    ASSERT_TRUE (engine.loadInstrumentForChannel (3, file, error)) << error;
    ASSERT_TRUE (engine.loadInstrumentForChannel (4, file, error)) << error;
    engine.getChannelEffects (4).setReverbParameters (true, ReverbEngine::Hall, 0.8f, 0.3f, 0.5f, false, false);
    engine.getChannelEffects (4).allocateLines (false, false);   // the message thread's part

    render (engine, noteOn ({ 3, 4 }));

    // Without a declick the voice keeps its sound alive after the channel lost it.
    engine.clearInstrumentForChannel (3);
    render (engine);
    EXPECT_GT (peak (engine.synth.getChannelState (3).channelBuffers), 0.05f);

    // The cast drops any fraction, so the check makes sure that rounding in the product did not
    // turn 240 into 239.
    const int declick = (int) (engineRate * 0.005);
    ASSERT_EQ (declick, 240);

    // The order matters for channel 4: its voice is told to fade first, and only then does the
    // channel lose its instrument.
    for (int channel : { 3, 4 })
        engine.declickStopVoicesForChannel (channel);

    engine.clearInstrumentForChannel (4);
    render (engine);

    // A non-zero first sample shows that the voice fades instead of being cut off, and from sample
    // 240 on the buffer must be exactly zero.
    const auto& held = engine.synth.getChannelState (3).channelBuffers;
    EXPECT_GT (std::abs (held.getSample (0, 0)), 0.0f);
    EXPECT_EQ (peak (held, declick), 0.0f);

    // The cleared channel with a reverb keeps ringing after its voice stopped.
    float tail = 0.0f;

    // Twenty blocks are about 213 ms. Channel 3 is checked to be silent throughout, so whatever
    // the output still holds is the reverb of channel 4.
    for (int block = 0; block < 20; ++block)
    {
        const auto out = render (engine);
        EXPECT_EQ (peak (engine.synth.getChannelState (3).channelBuffers), 0.0f);
        tail = juce::jmax (tail, peak (out));
    }

    EXPECT_GT (tail, 1.0e-3f);

    // A new note on the cleared channel finds no sound.
    render (engine, noteOn ({ 3 }));
    EXPECT_EQ (peak (engine.synth.getChannelState (3).channelBuffers), 0.0f);
}

// A part that changes place takes its channel's state along: the echoes still in its delay, the
// note its next glide starts from, its pitch wheel and where its round-robin groups stand.
TEST_F (SamplerEngineTest, MovedChannelKeepsItsTailsGlideOriginAndRoundRobinTurn)
{
    prepare (engine);

    // Three round-robin members on every key, told apart by their files.
    const std::vector<std::pair<const char*, double>> members { { "rr1.wav", 220.0 }, { "rr2.wav", 440.0 }, { "rr3.wav", 880.0 } };

    // These must exist before the instrument is written, or all three files would be made at the
    // pitch of root 69.
    for (const auto& [name, frequency] : members)
        writeSine (folder.getFolder().getChildFile (name), frequency, 1.0);

    const auto file = writeJsonInstrument (folder.getFolder(), "Turns", { { "rr1.wav", 69, 0, 127, 0, 127, true, 1 },
                                                                          { "rr2.wav", 69, 0, 127, 0, 127, true, 2 },
                                                                          { "rr3.wav", 69, 0, 127, 0, 127, true, 3 } });

    for (int channel : { 1, 3 })
    {
        juce::String error;
        ASSERT_TRUE (engine.loadInstrumentForChannel (channel, file, error)) << error;
    }

    // The short release of 5 ms, or 240 samples, ends the second note by about sample 740. After
    // the two blocks before the move, what still sounds is the delay's echo.
    engine.synth.setChannelEnvelope (1, { 0.001f, 0.001f, 1.0f, 0.005f });
    engine.synth.setChannelGlide (1, true, 0.05f);
    engine.getChannelEffects (1).setDelayParameters (true, EffectsChain::Digital, 10.0f, 0.5f, 1.0f);
    engine.getChannelEffects (1).allocateLines (false, false);   // the message thread's part

    juce::MidiBuffer notes;
    // Two notes use up the first two turns of the round-robin group, and the last one, 57, becomes
    // the origin of the next glide. The pitch wheel is moved off its centre of 8192 so that a
    // reset would show.
    notes.addEvent (juce::MidiMessage::noteOn (1, 69, 1.0f), 0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 69), 200);
    notes.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 300);
    notes.addEvent (juce::MidiMessage::noteOff (1, 57), 500);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 12288), 510);
    render (engine, notes);
    render (engine);

    // The index is the old channel and the value the new one; entries that don't move name
    // themselves. A swap is its own inverse, so only the rotation test below can tell the two
    // directions apart.
    std::array<int, 17> swapOneAndThree {};

    for (int channel = 0; channel <= 16; ++channel)
        swapOneAndThree[(size_t) channel] = channel == 1 ? 3 : channel == 3 ? 1 : channel;

    ASSERT_TRUE (engine.moveChannels (swapOneAndThree));
    render (engine);

    EXPECT_GT (peak (engine.synth.getChannelState (3).channelBuffers), 0.02f) << "the echoes ring on the new channel";
    EXPECT_EQ (peak (engine.synth.getChannelState (1).channelBuffers), 0.0f) << "and nowhere else";

    render (engine, noteOn ({ 3 }));
    SamplerVoice* voice = nullptr;

    // Finds the voice the new note started on channel 3. Were there several, the last one would be
    // kept.
    for (int i = 0; i < engine.synth.getNumVoices(); ++i)
        if (auto* v = dynamic_cast<SamplerVoice*> (engine.synth.getVoice (i)); v->isVoiceActive() && v->isPlayingChannel (3))
            voice = v;

    ASSERT_NE (voice, nullptr);
    // The notes before the move took rr1 and rr2 on channel 1. Channel 3 had played nothing
    // itself, so rr3 can only follow from the turn that moved with the part.
    EXPECT_EQ (voice->sound->zone.sampleFile.getFileName(), "rr3.wav") << "third turn of the group";
    EXPECT_EQ (voice->glideFromNote, 57.0);
    EXPECT_GT (voice->glideSamplesLeft, 0);
    // The wheel event went to channel 1 before this voice started, so the voice must have taken
    // the value from the moved channel state.
    EXPECT_EQ (voice->pitchWheel, 12288);
}

// A reorder that is a cycle, not a plain swap, must still land every field of each channel's
// record on the channel its part goes to; channels outside the cycle keep theirs.
TEST_F (SamplerEngineTest, ARotationMovesEveryInstrumentRecordToItsNewChannel)
{
    // Every field is derived from the channel number, so a misplaced value tells where it came
    // from. Channel 2 gets range 20 to 25, load range 2 to 102, loaded range 22 to 122 and a size
    // of 2002.
    for (int channel : { 1, 2, 3, 4 })
    {
        const auto name = "Instrument " + juce::String (channel);
        // An empty list of sounds still counts as a loaded instrument, which is enough here
        // because only the records are compared.
        engine.applySoundsForChannel (channel, name, "about " + name, 10 * channel, 10 * channel + 5,
                                      std::vector<std::unique_ptr<SamplerSound>>());
        engine.setLoadKeyRange (channel, { channel, 100 + channel });
        // Comes after the sounds are installed, since installing them without a file leaves the
        // source record empty.
        engine.recordInstalledSource (channel, { 20 + channel, 120 + channel }, { "/samples/" + name, 1000 + channel, 2000 + channel });
    }

    engine.clearInstrumentForChannel (4);   // an empty record moves as well
    engine.setLoadKeyRange (4, { 4, 104 });

    std::array<int, 17> rotation {};

    for (int channel = 0; channel <= 16; ++channel)
        rotation[(size_t) channel] = channel;

    // The cycle runs from 1 to 2, 2 to 4 and 4 back to 1, while channel 3 stays. Done as plain
    // copies in place, one record would overwrite another before it had been moved.
    rotation[1] = 2;
    rotation[2] = 4;
    rotation[4] = 1;
    ASSERT_TRUE (engine.moveChannels (rotation));

    // Channel 4 is left out because its record was cleared; it is checked below at its new place,
    // channel 1.
    for (int from : { 1, 2, 3 })
    {
        const auto& record = engine.getChannel (rotation[(size_t) from]);
        const auto name = "Instrument " + juce::String (from);
        SCOPED_TRACE (name);

        EXPECT_EQ (record.instrumentNames, name);
        EXPECT_EQ (record.instrumentAbouts, "about " + name);
        EXPECT_EQ (record.instrumentRangeLow, 10 * from);
        EXPECT_EQ (record.instrumentRangeHigh, 10 * from + 5);
        EXPECT_TRUE (record.instrumentLoaded);
        EXPECT_EQ (record.loadKeyRange.low, from);
        EXPECT_EQ (record.loadKeyRange.high, 100 + from);
        EXPECT_EQ (record.loadedKeyRange.low, 20 + from);
        EXPECT_EQ (record.loadedKeyRange.high, 120 + from);
        EXPECT_EQ (record.sources.path, "/samples/" + name);
        EXPECT_EQ (record.sources.modificationTime, 1000 + from);
        EXPECT_EQ (record.sources.size, 2000 + from);
    }

    // No instrument arrives here, but the load key range 4 to 104 does: it is a setting of the
    // channel's part and moves even without anything loaded.
    const auto& emptied = engine.getChannel (1);
    EXPECT_FALSE (emptied.instrumentLoaded);
    EXPECT_TRUE (emptied.instrumentNames.isEmpty());
    EXPECT_EQ (emptied.instrumentRangeLow, -1);
    EXPECT_TRUE (emptied.sources.path.isEmpty());
    EXPECT_EQ (emptied.loadKeyRange.low, 4);
    EXPECT_EQ (emptied.loadKeyRange.high, 104);
}

TEST_F (SamplerEngineTest, NonFiniteSoundIsReportedAndKeptFromTheOtherChannels)
{
    prepare (engine);
    const auto file = sine();
    EXPECT_TRUE (engine.getNonFiniteDiagnostic().isEmpty());

    juce::String error;
    ASSERT_TRUE (engine.loadInstrumentForChannel (6, file, error)) << error;

    // Built in memory, because JSON has no way to write a NaN. The sample itself is sound; just
    // the pan is not a number, so the trouble starts when the voice is rendered.
    auto broken = std::make_unique<Instrument>();
    broken->name = "Broken";
    Zone zone;
    zone.sampleFile = folder.getChildFile ("a4.wav");
    zone.rootNote = 69;
    zone.pan = std::numeric_limits<double>::quiet_NaN();
    broken->zones.push_back (zone);
    juce::StringArray leftOut;
    // The instrument is accepted in spite of its pan, which leaves it to rendering to catch the
    // bad values.
    ASSERT_TRUE (engine.applyInstrumentForChannel (4, std::move (broken), error, leftOut)) << error;

    // A reverb feeds its output back, so a NaN let into it would stay there. The check for stage
    // -1 at the end of the loop shows that none got that far.
    engine.getChannelEffects (4).setReverbParameters (true, ReverbEngine::Room, 0.5f, 0.5f, 0.5f, false, false);
    engine.getChannelEffects (4).allocateLines (false, false);   // the message thread's part

    for (int block = 0; block < 4; ++block)
    {
        juce::AudioBuffer<float> dry (2, engineBlock);
        const auto out = render (engine, block == 0 ? noteOn ({ 4, 6 }) : juce::MidiBuffer(), 2, &dry);

        EXPECT_EQ (SamplerEngine::sideLetter (-1), "?");
        EXPECT_TRUE (engine.nonFiniteSeen.load());
        // The report names where the bad value first showed, the synthesis on the left side, and
        // it stays the same in each of the four blocks.
        EXPECT_EQ (engine.getNonFiniteDiagnostic(), "NaN/Inf: Synthesis L");

        // The healthy channel reaches the mix untouched; the broken one not at all.
        const auto& healthy = engine.synth.getChannelState (6).channelBuffers;
        EXPECT_GT (peak (healthy), 0.05f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < engineBlock; ++i)
            {
                // Exact equality is meant: at unity gain with one healthy channel, the mix must be
                // that channel's buffer and nothing added.
                ASSERT_EQ (out.getSample (c, i), healthy.getSample (c, i)) << block << " " << i;
                ASSERT_TRUE (std::isfinite (dry.getSample (c, i)));
            }

        EXPECT_EQ (engine.getChannelEffects (4).getFirstNonFiniteStage(), -1);
        EXPECT_EQ (engine.getChannelEffects (6).getFirstNonFiniteStage(), -1);
    }
}

TEST_F (SamplerEngineTest, OutputGainAndChannelLayouts)
{
    const auto file = sine();

    // Each case renders the same note on its own engine; the reference plays at unity.
    auto renderWith = [&] (float master, float trim, int outputChannels, juce::AudioBuffer<float>* dry = nullptr)
    {
        // A fresh engine for each call starts the note from the same state, so the results differ
        // by nothing but the arguments. The engine is prepared for two channels even when the
        // output is mono.
        SamplerEngine e;
        prepare (e);
        juce::String error;
        EXPECT_TRUE (e.loadInstrumentForChannel (1, file, error)) << error;
        EXPECT_TRUE (e.loadInstrumentForChannel (2, file, error)) << error;
        e.synth.setChannelLevel (2, 0.0f, 1.0f);    // channel 2 hard right
        e.setMasterGain (master);
        return render (e, noteOn ({ 1, 2 }), outputChannels, dry, trim);
    };

    juce::AudioBuffer<float> dry (2, engineBlock);
    const auto reference = renderWith (1.0f, 1.0f, 2, &dry);
    ASSERT_GT (peak (reference), 0.05f);

    // The expected scale is master times trim, so 2.0 and 0.5 cancel out. decibelsToGain treats
    // -100 dB as silence and returns exactly 0, hence the last case.
    const struct { float master, trim, expectedScale; } cases[] {
        { 1.0f, 1.0f, 1.0f },
        { 2.0f, 0.5f, 1.0f },
        { 0.5f, 1.0f, 0.5f },
        { 1.0f, juce::Decibels::decibelsToGain (-6.0f), juce::Decibels::decibelsToGain (-6.0f) },
        { juce::Decibels::decibelsToGain (-100.0f), 1.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto out = renderWith (c.master, c.trim, 2);

        // ASSERT_FLOAT_EQ allows a few units in the last place, which covers the rounding of the
        // two multiplications.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < engineBlock; ++i)
                ASSERT_FLOAT_EQ (out.getSample (ch, i), reference.getSample (ch, i) * c.expectedScale) << c.master << " " << i;
    }

    // The dry sum holds both sounding channels before their chains: here the output itself.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < engineBlock; ++i)
            ASSERT_FLOAT_EQ (dry.getSample (ch, i), reference.getSample (ch, i));

    // A mono output takes the left side of each channel: the hard-right channel 2 adds nothing.
    const auto mono = renderWith (1.0f, 1.0f, 1);

    for (int i = 0; i < engineBlock; ++i)
        ASSERT_FLOAT_EQ (mono.getSample (0, i), reference.getSample (0, i));

    // The right side of the stereo reference holds both channels and so peaks higher than the mono
    // render, which proves that channel 2 was really sounding.
    EXPECT_GT (peak (reference, 0, engineBlock) , peak (mono));
}

//==============================================================================
TEST (SamplerEngineLifetime, RunningPoolJobsFinishBeforeTheMembersTheyUseGo)
{
    // A loading job that is still running when the engine goes: it stops only when asked, and
    // then still reads the engine's format manager, as a decoding job does.
    struct LingeringJob : juce::ThreadPoolJob
    {
        explicit LingeringJob (SamplerEngine& e) : juce::ThreadPoolJob ("lingering"), engine (e) {}

        JobStatus runJob() override
        {
            // Tells the test that the job is running. A job still waiting in the queue could be
            // dropped without ever reaching the engine.
            started.signal();

            while (! shouldExit())
                juce::Thread::sleep (1);

            // Read after the request to stop, so while the engine is already being destroyed. The
            // count is right only if the pool waits for its jobs before the format manager goes.
            formatsSeenAtExit = engine.formatManager.getNumKnownFormats();
            return jobHasFinished;
        }

        SamplerEngine& engine;
        juce::WaitableEvent started;
        // Stays at -1 unless the job gets to its last step, so a job that was cut off can't pass
        // for one that finished.
        int formatsSeenAtExit = -1;
    };

    auto engine = std::make_unique<SamplerEngine>();
    const int formats = engine->formatManager.getNumKnownFormats();
    ASSERT_GE (formats, 4);

    LingeringJob job (*engine);
    // The false keeps the pool from deleting the job, which lives on this function's stack.
    engine->pool.addJob (&job, false);
    ASSERT_TRUE (job.started.wait (10000));

    // Destroying the engine asks the job to exit and must wait until it has finished, so the
    // result can be read next without a lock.
    engine.reset();
    EXPECT_EQ (job.formatsSeenAtExit, formats);
}
