#pragma once

#include "sampler/AutoMapper.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/**
    Turns what the auto-mapper learned about a folder into an Instrument.

    For a melodic folder it spreads the placed FileResults of FolderAnalyzer across the keyboard
    (each root reaching halfway to its neighbours), stacks velocity layers by rank and numbers
    round-robin takes. For a drum kit it reads the names, and of each file only whether it holds
    audio: each file goes on the key its name gives or its drum word names, one file per key and
    velocity layer. The sampler engine
    uses it for folder loads and for re-applying results edited in the import review;
    AutoMapper is the face the rest of the system calls.
*/
class FolderInstrumentBuilder
{
public:
    using FileResult = AutoMapper::FileResult;

    /** Maps a folder in one call; see AutoMapper::buildFromFolder. */
    static std::unique_ptr<Instrument> fromFolder (const juce::File& folder, juce::AudioFormatManager& formats,
                                                   AutoMapper::PitchSource pitchSource, juce::StringArray& unmatched,
                                                   juce::StringArray& notes, juce::String& error,
                                                   AutoMapper::MappingMode mode);

    /** Maps a drum folder from its file names; see AutoMapper::buildDrumKit. */
    static std::unique_ptr<Instrument> drumKit (const juce::File& folder, juce::AudioFormatManager& formats,
                                                juce::StringArray& unmatched, juce::StringArray& notes,
                                                juce::String& error);

    /** Builds a melodic instrument from placed results; see AutoMapper::buildFromResults. */
    static std::unique_ptr<Instrument> fromResults (const juce::String& name, const std::vector<FileResult>& results);

    /** The velocity range of layer k (0-based, ranks ascending) of a key with F layers:
        two layers are 0..63 and 64..127. */
    static juce::Range<int> velocityLayer (int k, int layerCount) noexcept;

    /** The error text of a drum folder where no file got a key. */
    static const char* const noDrumKeyText;
};
