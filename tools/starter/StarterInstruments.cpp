/*
 * Synthesises the starter instruments and writes them as .oin files, and writes one melody as a
 * MIDI file. Two tables describe the melodic instruments and the drum kits; writeMelodic and
 * writeKit turn a table entry into zones, calling its recipe for the audio of each. An
 * InstrumentBuilder collects the zones with their takes, then hands the container writer a
 * callback that encodes a take to FLAC when its zone comes up. writeInstruments runs both tables
 * and then links the finished files into a mirror folder, so the links depend on the files being
 * written first. A failure stops the work at once, and what was already written stays on disk.
 */
#include "StarterContent.h"
#include "StarterSynthesis.h"

#include "sampler/InstrumentContainer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <vector>

namespace
{
// InstrumentBuilder adds this as the last line of the about text of every instrument.
constexpr const char* credit = "Synthesised for ORVO by the ORVO project; free to use in any music.";

// One table row. writeMelodic needs roots to be non-empty and in ascending order, as it takes the
// ends of the range from the first and last root and the zone borders from neighbouring ones. The
// recipe is called twice per root, with layer 0 for soft and 1 for hard.
struct MelodicInstrument
{
    const char* folder;
    const char* name;
    const char* about;
    std::vector<int> roots;
    starter::Take (*recipe) (int root, int layer);
};

// One key of a kit. The name must be unique within its kit, because the name and the take number
// together form the zone name under which the audio is stored. Takes are numbered from 1.
struct DrumSound
{
    int key;
    const char* name;
    int takes;
};

// The recipe gets a key and a take number, so it has to know every key listed in sounds. The order
// of the sounds does not matter; writeKit works out the lowest and highest key itself.
struct DrumKit
{
    const char* folder;
    const char* name;
    const char* about;
    std::vector<DrumSound> sounds;
    starter::Take (*recipe) (int key, int take);
};

// Roots about an octave apart: every note is at most half an octave from its sample, which keeps
// the transposition inaudible while the files stay small.
const std::vector<MelodicInstrument>& melodicInstruments()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<MelodicInstrument> table {
        { "Instruments", "Felt Keys", "A soft electric piano: a tine over a round body.", { 41, 53, 65, 77 }, starter::feltKeys },
        { "Instruments", "Glass Pad", "A slow, airy pad of detuned saws. Loops while held.", { 48, 60, 72 }, starter::glassPad },
        { "Instruments", "Round Bass", "A plucked synth bass with a short filter sweep.", { 28, 40, 52 }, starter::roundBass },
        { "Instruments", "Nylon Pluck", "A plucked string made by a tuned delay line.", { 48, 60, 72 }, starter::nylonPluck },
        { "Instruments", "Bowed Strings", "An ensemble of bowed strings with vibrato. Loops while held.", { 43, 55, 67 }, starter::bowedStrings },
        { "Instruments", "Square Lead", "A bright square-wave lead with vibrato. Loops while held.", { 48, 60, 72 }, starter::squareLead },
        { "Extra Instruments", "Wood Mallets", "Struck wooden bars with their inharmonic overtones.", { 48, 60, 72, 84 }, starter::woodMallet },
        { "Extra Instruments", "Chime Bell", "A long-ringing bell made by frequency modulation.", { 60, 72, 84 }, starter::chimeBell },
    };

    return table;
}

const std::vector<DrumKit>& drumKits()
{
    static const std::vector<DrumKit> table {
        { "Instruments", "Studio Kit", "An acoustic-style drum kit on the General MIDI drum keys.",
          { { 36, "Kick", 3 }, { 37, "Side Stick", 3 }, { 38, "Snare", 3 }, { 39, "Clap", 3 },
            { 42, "Closed Hat", 3 }, { 44, "Pedal Hat", 3 }, { 46, "Open Hat", 2 }, { 45, "Low Tom", 2 },
            { 47, "Mid Tom", 2 }, { 50, "High Tom", 2 }, { 49, "Crash", 2 }, { 51, "Ride", 2 } },
          starter::studioDrum },
        { "Extra Instruments", "Electro Kit", "A drum machine kit on the General MIDI drum keys.",
          { { 36, "Kick", 3 }, { 37, "Rim", 3 }, { 38, "Snare", 3 }, { 39, "Clap", 3 },
            { 42, "Closed Hat", 3 }, { 46, "Open Hat", 2 }, { 45, "Low Tom", 2 }, { 50, "High Tom", 2 },
            { 56, "Cowbell", 2 }, { 49, "Crash", 2 } },
          starter::electroDrum },
    };

    return table;
}

juce::String noteName (int note)
{
    // Sharps, with the octave number, counting middle C as octave 3: 60 gives "C3" and 41 gives
    // "F1".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

/** The take as a 16-bit mono FLAC file. */
bool encode (const starter::Take& take, juce::MemoryBlock& payload)
{
    juce::FlacAudioFormat flac;
    // The writer owns the stream, which fills payload from its start. The FLAC data is complete
    // only once the writer is destroyed on return, so callers must not read payload or its size
    // before encode has returned.
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (payload, false),
                                                                           starter::sampleRate, 1, 16, {}, 5));
    if (writer == nullptr)
        return false;

    juce::AudioBuffer<float> buffer (1, (int) take.samples.size());
    buffer.copyFrom (0, 0, take.samples.data(), (int) take.samples.size());
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** Builds instruments zone by zone and keeps each zone's audio under its (unique) zone name until
    the container writer asks for it. */
class InstrumentBuilder
{
public:
    explicit InstrumentBuilder (const juce::String& name, const juce::String& about)
    {
        instrument.name = name;
        instrument.about = about + "\n" + credit;
        instrument.version = 1;
    }

    // Copies the loop points from the take into the zone, then files the take under the zone's
    // name. A second zone with the same name would replace the first one's audio, and both would
    // then play the later take. The name has to be read before the zone is moved into the
    // instrument.
    void addZone (Zone zone, starter::Take take)
    {
        zone.loopEnabled = take.loop;
        zone.loopStart = take.loopStart;
        zone.loopEnd = take.loopEnd;
        takes[zone.name] = std::move (take);
        instrument.zones.push_back (std::move (zone));
    }

    void setRange (int low, int high)
    {
        instrument.rangeLow = low;
        instrument.rangeHigh = high;
    }

    bool write (const juce::File& target, juce::String& error, int64_t& bytes)
    {
        if (! target.getParentDirectory().createDirectory())
        {
            error = "Couldn't create the folder of: " + target.getFullPathName();
            return false;
        }

        // Finds the take by zone name and encodes it only now, so the FLAC data of all zones need
        // not be held at once. It captures this builder and the byte counter by reference, so it
        // must not outlive this call. The double parameter is left as it came.
        const auto convert = [this, &bytes] (const Zone& zone, juce::MemoryBlock& payload, double&, juce::String& message)
        {
            const auto found = takes.find (zone.name);

            if (found == takes.end() || ! encode (found->second, payload))
            {
                message = "Couldn't encode the zone \"" + zone.name + "\" of " + instrument.name + ".";
                return false;
            }

            // Adds to the caller's running total across instruments; this is the encoded size, not
            // that of the raw samples.
            bytes += (int64_t) payload.getSize();
            return true;
        };

        return InstrumentContainer::writeInstrumentContainer (instrument, target, error, convert);
    }

private:
    Instrument instrument;
    std::map<juce::String, starter::Take> takes;
};

bool writeMelodic (const MelodicInstrument& spec, const juce::File& starterFolder, juce::String& error, int64_t& bytes)
{
    InstrumentBuilder builder (spec.name, spec.about);
    const auto& roots = spec.roots;
    // The range goes an octave beyond the outer roots, kept within the MIDI notes 0 to 127. Roots
    // 41, 53, 65, 77 give 29 to 89.
    const auto low = juce::jmax (0, roots.front() - 12);
    const auto high = juce::jmin (127, roots.back() + 12);
    builder.setRange (low, high);

    for (size_t i = 0; i < roots.size(); ++i)
    {
        // Each root covers the keys up to half way to its neighbours; the outer ones reach the
        // ends of the declared range.
        const auto loNote = i == 0 ? low : (roots[i - 1] + roots[i]) / 2 + 1;
        // The lower zone ends on the midpoint and the next starts one above it, so zones neither
        // overlap nor leave a gap. With roots 41, 53, 65, 77 the zones are 29-47, 48-59, 60-71 and
        // 72-89.
        const auto hiNote = i + 1 == roots.size() ? high : (roots[i] + roots[i + 1]) / 2;

        for (int layer = 0; layer < 2; ++layer)
        {
            Zone zone;
            zone.rootNote = roots[i];
            zone.loNote = loNote;
            zone.hiNote = hiNote;
            // The two layers split the velocities at 80 and together cover 0 to 127 with no value
            // in both.
            zone.loVelocity = layer == 0 ? 0 : 80;
            zone.hiVelocity = layer == 0 ? 79 : 127;
            // Root and layer make the name unique within the instrument, for example "F1 soft" and
            // "F1 hard".
            zone.name = noteName (roots[i]) + (layer == 0 ? " soft" : " hard");
            builder.addZone (zone, spec.recipe (roots[i], layer));
        }
    }

    return builder.write (starterFolder.getChildFile (spec.folder).getChildFile (juce::String (spec.name) + ".oin"), error, bytes);
}

bool writeKit (const DrumKit& kit, const juce::File& starterFolder, juce::String& error, int64_t& bytes)
{
    InstrumentBuilder builder (kit.name, kit.about);
    // Starts inverted so that the first key replaces both ends. The Studio Kit ends up with 36 to
    // 51, the Electro Kit with 36 to 56.
    int low = 127, high = 0;

    for (const auto& sound : kit.sounds)
    {
        low = juce::jmin (low, sound.key);
        high = juce::jmax (high, sound.key);

        for (int take = 1; take <= sound.takes; ++take)
        {
            Zone zone;
            // A drum zone covers just its own key, so the sound is never transposed.
            zone.rootNote = zone.loNote = zone.hiNote = sound.key;
            // The takes of a sound share one key and differ in this number, which starts at 1. The
            // velocity range keeps the defaults of Zone.
            zone.roundRobin = take;
            zone.name = juce::String (sound.name) + " " + juce::String (take);
            builder.addZone (zone, kit.recipe (sound.key, take));
        }
    }

    builder.setRange (low, high);
    return builder.write (starterFolder.getChildFile (kit.folder).getChildFile (juce::String (kit.name) + ".oin"), error, bytes);
}

/** A note of a theme: start and length in beats, pitch, velocity. */
struct ThemeNote
{
    double start, length;
    int note, velocity;
};

// Builds a single track holding tempo, time signature and notes, and encodes it in memory before
// the target file is replaced. Event times are in ticks, so beats are multiplied by 480: a note at
// beat 1.0 lasting 0.5 starts at tick 480 and ends at 720.
bool writeMidiFile (const juce::File& target, const std::vector<ThemeNote>& notes, double bpm, juce::String& error)
{
    constexpr int ticksPerBeat = 480;
    juce::MidiMessageSequence track;
    // MIDI stores tempo as microseconds per quarter note: 84 bpm gives 60000000 / 84, rounded to
    // 714286.
    track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);

    for (const auto& n : notes)
    {
        // The cast selects the overload that takes a velocity of 0 to 127 rather than the one that
        // takes a float from 0 to 1.
        track.addEvent (juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity), n.start * ticksPerBeat);
        track.addEvent (juce::MidiMessage::noteOff (1, n.note), (n.start + n.length) * ticksPerBeat);
    }

    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerBeat);
    file.addTrack (track);

    juce::MemoryOutputStream bytes;

    if (! file.writeTo (bytes) || ! target.getParentDirectory().createDirectory()
        || ! target.replaceWithData (bytes.getData(), bytes.getDataSize()))
    {
        error = "Couldn't write the MIDI theme: " + target.getFullPathName();
        return false;
    }

    return true;
}
} // namespace

namespace StarterContent
{
// Files are written table by table, then linked. The byte total grows through both loops and is
// only used for the closing message.
bool writeInstruments (const juce::File& resources, juce::String& error)
{
    const auto starterFolder = resources.getChildFile ("StarterContent");
    int64_t bytes = 0;

    for (const auto& spec : melodicInstruments())
        if (! writeMelodic (spec, starterFolder, error, bytes))
            return false;

    for (const auto& kit : drumKits())
        if (! writeKit (kit, starterFolder, error, bytes))
            return false;

    // The starter templates name their instruments where a library keeps them, relative to the
    // template: "../../../ORVO Sample Libraries/Instruments/<name>.oin". The same folder beside
    // the bundled templates, of links to the bundled files, lets a starter template opened
    // straight from the resources find them too.
    const auto mirror = starterFolder.getChildFile ("ORVO Sample Libraries/Instruments");
    if (! mirror.createDirectory())
    {
        error = "Couldn't create " + mirror.getFullPathName() + ".";
        return false;
    }

    // Both source folders are linked into one flat folder, so a file name must not occur in both.
    // Whatever .oin files lie in these folders are linked, whether or not this run wrote them.
    for (const auto* source : { "Instruments", "Extra Instruments" })
    {
        for (const auto& file : starterFolder.getChildFile (source).findChildFiles (juce::File::findFiles, false, "*.oin"))
        {
            const auto link = mirror.getChildFile (file.getFileName());
            // The target is relative to the link's own folder: two levels up from "ORVO Sample
            // Libraries/Instruments" is StarterContent. The links therefore survive moving the
            // resources folder as a whole. An existing link is replaced, so the step can be
            // repeated.
            if (! juce::File::createSymbolicLink (link, "../../" + juce::String (source) + "/" + file.getFileName(), true))
            {
                error = "Couldn't link " + link.getFullPathName() + " to " + file.getFullPathName() + ".";
                return false;
            }
        }
    }

    std::printf ("Starter instruments: %d files, %.2f MB of audio.\n",
                 (int) (melodicInstruments().size() + drumKits().size()), (double) bytes / (1024.0 * 1024.0));
    return true;
}

// The melody has one voice without rests: each note starts on the beat where the one before it
// ends, and the last ends on beat 32, which is eight bars of four.
bool writeThemes (const juce::File& resources, juce::String& error)
{
    // The melody that the keys of "Harbour Lights" replay: eight bars in D major, phrased in two
    // halves that answer each other.
    const std::vector<ThemeNote> harbour {
        { 0.0, 1.0, 66, 84 }, { 1.0, 0.5, 69, 76 }, { 1.5, 0.5, 71, 72 }, { 2.0, 2.0, 74, 90 },
        { 4.0, 1.5, 73, 80 }, { 5.5, 0.5, 71, 70 }, { 6.0, 2.0, 69, 82 },
        { 8.0, 1.0, 67, 80 }, { 9.0, 1.0, 69, 74 }, { 10.0, 1.0, 71, 78 }, { 11.0, 1.0, 66, 70 },
        { 12.0, 3.0, 64, 84 }, { 15.0, 1.0, 62, 66 },
        { 16.0, 1.0, 66, 84 }, { 17.0, 0.5, 69, 76 }, { 17.5, 0.5, 71, 72 }, { 18.0, 2.0, 74, 92 },
        { 20.0, 1.0, 76, 86 }, { 21.0, 1.0, 74, 78 }, { 22.0, 2.0, 71, 80 },
        { 24.0, 1.0, 69, 78 }, { 25.0, 1.0, 67, 72 }, { 26.0, 1.0, 64, 74 }, { 27.0, 1.0, 69, 76 },
        { 28.0, 4.0, 62, 86 },
    };

    const auto target = resources.getChildFile ("StarterContent/Templates/Cinematic/Harbour Lights/Harbour Theme in D Major.mid");
    return writeMidiFile (target, harbour, 84.0, error);
}
} // namespace StarterContent
