#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SamplerSound;

/**
    The sample files of an instrument that hold no playable audio, gathered while its sounds are
    built or its folder is mapped, so that a load says which files it left out instead of leaving
    their keys silent.

    A file holds no playable audio when no registered format reader opens it (a text or empty file
    named ".wav", or a FLAC file named ".wav": the format manager picks the reader by the
    extension) or when its reader gives no frame (a WAV header without samples); see
    SamplerSound::readerHoldsAudio. A load in which not one sample could be decoded is refused
    with failureText, which names the first such file, and the channel keeps what it played; a
    load that keeps some sounds hands entries() to the list of files left out, the same list the
    folder auto-map fills with the files it could not place.
*/
class UndecodableSamples
{
public:
    /** Notes the source of a sound that came out without frames; a sound with audio is ignored. */
    void noteIfSilent (const SamplerSound& sound);

    /** Notes a file that holds no playable audio; a file already noted is kept once. */
    void add (const juce::File& file);

    bool isEmpty() const noexcept       { return samples.empty(); }

    /** One entry per file, in the order noted: the full path and why it was left out. */
    juce::StringArray entries() const;

    /** The sentence of a load where no sample could be decoded, naming the first file noted. */
    juce::String failureText() const;

    /** The entry of a left-out file in the list the user is shown, by the name given. */
    static juce::String entryFor (const juce::String& fileName);

private:
    struct Sample
    {
        juce::File file;
        juce::String problem;   // the decoder's own sentence (too large, out of memory), or empty
    };

    std::vector<Sample> samples;

    void note (const juce::File& file, const juce::String& problem);
};
