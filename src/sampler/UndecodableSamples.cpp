#include "sampler/UndecodableSamples.h"

#include "sampler/SamplerSound.h"

void UndecodableSamples::noteIfSilent (const SamplerSound& sound)
{
    if (sound.numFrames >= 1)
        return;

    const auto& zone = sound.zone;
    const auto file = zone.usesContainerBlock() ? zone.containerFile : zone.sampleFile;

    if (files.contains (file))
        return;

    files.add (file);
    problems.add (sound.loadProblem);
}

void UndecodableSamples::add (const juce::File& file)
{
    if (files.contains (file))
        return;

    files.add (file);
    problems.add ({});
}

juce::StringArray UndecodableSamples::entries() const
{
    juce::StringArray list;

    for (int i = 0; i < files.size(); ++i)
        list.add (problems[i].isNotEmpty() ? problems[i] : entryFor (files[i].getFullPathName()));

    return list;
}

juce::String UndecodableSamples::failureText() const
{
    if (files.isEmpty())
        return {};

    const auto reason = problems[0].isNotEmpty() ? problems[0]
                                                 : "Couldn't read " + files[0].getFullPathName() + " as audio.";
    return "None of the instrument's samples could be played. " + reason;
}

juce::String UndecodableSamples::entryFor (const juce::String& fileName)
{
    return fileName + " (couldn't be read as audio)";
}
