// Small fixtures shared by the tests of part content, part order and the import jobs.
#pragma once

#include "ProcessorHarness.h"

#include <vector>

namespace orvo::test
{
/** A template of one part per kind given, named "Part 1", "Part 2"... on channels 1, 2..., each
    with the mode's scale. */
inline GenerativeTemplate templateOfParts (const std::vector<GenerativePart::PartKind>& kinds)
{
    GenerativeTemplate t;

    for (size_t i = 0; i < kinds.size(); ++i)
    {
        GenerativePart part;
        part.name = "Part " + juce::String ((int) i + 1);
        part.midiChannel = (int) i + 1;
        part.kind = kinds[i];
        part.scaleRule = GenerativeTemplate::defaultScaleRule (t.mode);
        t.parts.push_back (part);
    }

    return t;
}

/** Installs the parts of templateOfParts; the first part is selected. */
inline void installParts (ProcessorHarness& h, const std::vector<GenerativePart::PartKind>& kinds)
{
    const auto t = templateOfParts (kinds);

    {
        const ScopedProcessingSuspend suspend (*h);
        h->generativeEngine.installTemplate (t);
    }

    h->parameterMirror.selectGenerativePartAndLoad (0);
}

/** Loads a held sine of amplitude 0.5 (writeSineInstrument, 48 kHz) into sampler channel 1;
    returns the load's error text, empty when it loaded. */
inline juce::String loadSineOnChannelOne (ProcessorHarness& h, const juce::File& folder)
{
    juce::String error;

    if (! h->samplerEngine.loadInstrumentForChannel (1, writeSineInstrument (folder, "Sine", 69, 0.5f, 48000.0), error))
        return error.isEmpty() ? juce::String ("The sine instrument did not load.") : error;

    return {};
}

/** A block's MIDI with one message at its first sample. */
inline juce::MidiBuffer atBlockStart (const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, 0);
    return midi;
}

inline GenerativePart& partAt (ProcessorHarness& h, int index)
{
    return h->generativeEngine.getLiveTemplate().parts[(size_t) index];
}

/** The root notes of the sounds loaded on a sampler channel: which instrument plays there. */
inline std::vector<int> rootsOnChannel (ProcessorHarness& h, int channel)
{
    std::vector<int> roots;
    for (int i = 0; i < h->samplerEngine.synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<SamplerSound*> (h->samplerEngine.synth.getSound (i).get()))
            if (sound->midiChannel == channel)
                roots.push_back (sound->zone.rootNote);
    return roots;
}

/** Every weight of every table at the same value, the scale no longer the mode's. */
inline PartRules flatRules (int weight)
{
    PartRules rules;
    rules.scale.fill (weight);
    rules.nextNote.fill (weight);
    rules.harmony.fill (weight);
    rules.rhythm.fill (weight);
    rules.scaleIsDefault = false;
    return rules;
}

/** Remembers what one instrument load or folder import reported. */
struct LoadResult
{
    bool called = false;
    bool ok = false;
    juce::String error;

    LiveTemplateJobs::InstrumentLoadCallback callback()
    {
        return [this] (bool success, const juce::StringArray&, const juce::StringArray&, const juce::String& text)
        {
            called = true;
            ok = success;
            error = text;
        };
    }
};
} // namespace orvo::test
