#include "sampler/UndecodableSamples.h"

#include "sampler/SamplerSound.h"

#include <algorithm>

void UndecodableSamples::noteIfSilent (const SamplerSound& sound)
{
    if (sound.numFrames < 1)
        note (sound.zone.usesContainerBlock() ? sound.zone.containerFile : sound.zone.sampleFile, sound.loadProblem);
}

void UndecodableSamples::add (const juce::File& file)
{
    note (file, {});
}

void UndecodableSamples::note (const juce::File& file, const juce::String& problem)
{
    if (std::none_of (samples.begin(), samples.end(), [&] (const Sample& s) { return s.file == file; }))
        samples.push_back ({ file, problem });
}

juce::StringArray UndecodableSamples::entries() const
{
    juce::StringArray list;

    for (const auto& sample : samples)
        list.add (sample.problem.isNotEmpty() ? sample.problem : entryFor (sample.file.getFullPathName()));

    return list;
}

juce::String UndecodableSamples::failureText() const
{
    if (samples.empty())
        return {};

    const auto& first = samples.front();
    const auto reason = first.problem.isNotEmpty() ? first.problem
                                                   : "Couldn't read " + first.file.getFullPathName() + " as audio.";
    return "None of the instrument's samples could be played. " + reason;
}

juce::String UndecodableSamples::entryFor (const juce::String& fileName)
{
    return fileName + " (couldn't be read as audio)";
}
