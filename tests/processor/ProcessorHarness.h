// Builds a processor the way the application does and drives its audio block without a device.
#pragma once

#include "processor/OrvoSamplerAudioProcessor.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvo::test
{
/** A play head whose answers the test sets before each block. */
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    bool hasPosition = true;
    PositionInfo info;
};

/**
    Owns a processor, prepares it like a device would and renders blocks into `output`, honouring
    ScopedProcessingSuspend the way JUCE's audio callback does (a suspended processor renders
    silence).
*/
class ProcessorHarness
{
public:
    explicit ProcessorHarness (bool offline = true, double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2)
        : processor (std::make_unique<OrvoSamplerAudioProcessor> (offline))
    {
        prepare (sampleRate, blockSize, numChannels);
    }

    void prepare (double sampleRate, int blockSize, int numChannels = 2)
    {
        rate = sampleRate;
        maxBlock = blockSize;
        processor->setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        output.setSize (numChannels, blockSize);
    }

    /** Renders one block of numSamples (at most the prepared block size) with the given MIDI. */
    juce::AudioBuffer<float>& renderBlock (int numSamples, juce::MidiBuffer midi = {})
    {
        output.setSize (output.getNumChannels(), numSamples, false, false, true);
        const juce::ScopedLock sl (processor->getCallbackLock());

        if (processor->isSuspended())
            output.clear();
        else
            processor->processBlock (output, midi);

        lastMidi = midi;
        return output;
    }

    /** Renders `seconds` of audio in full blocks and returns it as one buffer. */
    juce::AudioBuffer<float> renderSeconds (double seconds)
    {
        const int total = (int) std::ceil (seconds * rate);
        juce::AudioBuffer<float> all (output.getNumChannels(), total);
        all.clear();

        for (int done = 0; done < total;)
        {
            const int n = juce::jmin (maxBlock, total - done);
            auto& block = renderBlock (n);
            for (int c = 0; c < all.getNumChannels(); ++c)
                all.copyFrom (c, done, block, c, 0, n);
            done += n;
        }
        return all;
    }

    OrvoSamplerAudioProcessor& operator*() { return *processor; }
    OrvoSamplerAudioProcessor* operator->() { return processor.get(); }

    std::unique_ptr<OrvoSamplerAudioProcessor> processor;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer lastMidi;
    double rate = 48000.0;
    int maxBlock = 512;
};

/** Writes a one-zone JSON instrument into folder: a sine at the root note's pitch, looped over the
    whole file and mapped to every key, with its WAV beside it. Held notes sound until something
    stops them. Returns the instrument file, or a default File when the WAV could not be written. */
inline juce::File writeSineInstrument (const juce::File& folder, const juce::String& name = "Sine", int rootNote = 69,
                                       float amplitude = 0.5f, double sampleRate = 44100.0, double seconds = 1.0)
{
    folder.createDirectory();
    const int frames = (int) (seconds * sampleRate);
    const double frequency = 440.0 * std::pow (2.0, (rootNote - 69) / 12.0);
    juce::AudioBuffer<float> audio (1, frames);

    for (int i = 0; i < frames; ++i)
        audio.setSample (0, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    const auto wav = folder.getChildFile (name + ".wav");
    wav.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (wav);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, 1, 32, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    writer.reset();

    const auto json = folder.getChildFile (name + ".json");
    json.replaceWithText ("{ \"name\": \"" + name + "\", \"zones\": [ { \"file\": \"" + wav.getFileName()
                          + "\", \"rootNote\": " + juce::String (rootNote) + ", \"loNote\": 0, \"hiNote\": 127, "
                          + "\"loVelocity\": 0, \"hiVelocity\": 127, "
                          + "\"loop\": { \"enabled\": true, \"start\": 0, \"end\": " + juce::String (frames) + " } } ] }");
    return json;
}

/** Loads the instrument file into the channel as loadInstrumentForChannel does, after edit has
    changed what the file says (a description, a declared range the JSON format cannot hold).
    False when the file cannot be read or none of its samples decoded. */
inline bool loadEditedInstrument (SamplerEngine& engine, int channel, const juce::File& file,
                                  const std::function<void (Instrument&)>& edit)
{
    juce::String error;
    auto instrument = SamplerEngine::readInstrumentFile (file, error);

    if (instrument == nullptr)
        return false;

    edit (*instrument);
    juce::StringArray leftOut;

    if (! engine.applyInstrumentForChannel (channel, std::move (instrument), error, leftOut))
        return false;

    engine.recordInstalledSource (channel, engine.getChannel (channel).loadedKeyRange, SamplerEngine::sourceRecordFor (file));
    return true;
}

/** A part with its name and MIDI channel set and every other field at its default. */
inline GenerativePart partOnChannel (const juce::String& name, int channel)
{
    GenerativePart part;
    part.name = name;
    part.midiChannel = channel;
    return part;
}

/** A volume lane that always plays, looping every measure from 0.3 up to 0.9. */
inline AutomationLane loopingVolumeLane()
{
    AutomationLane lane;
    lane.mode = AutomationLane::Loop;
    lane.length = 1.0f;
    lane.chance = 1.0f;
    lane.points = { { 0.0f, 0.3f }, { 1.0f, 0.9f } };
    return lane;
}

/** Makes the template the live one, the way a load does it: with processing suspended, and the
    parameters showing its first part and its key, tempo and meter, so that the next push of the
    parameters (every block, every snapshot) keeps its values. */
inline void installTemplate (OrvoSamplerAudioProcessor& processor, GenerativeTemplate t)
{
    ScopedProcessingSuspend suspend (processor);
    processor.generativeEngine.installTemplate (std::move (t));
    processor.parameterMirror.selectGenerativePartAndLoad (0);
    processor.parameterMirror.loadTemplateWideParameters();
}
/** Writes a Standard MIDI File of noteCount quarter notes rising by semitones from firstPitch. */
inline juce::File writeMidiTheme (const juce::File& file, int noteCount, int firstPitch = 60)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < noteCount; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, firstPitch + i, (juce::uint8) 100), i * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, firstPitch + i), i * 480.0 + 400.0);
    }
    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}
} // namespace orvo::test
