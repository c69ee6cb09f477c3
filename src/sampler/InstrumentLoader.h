#pragma once

#include "sampler/Instrument.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    JSON instrument descriptions: a small hand-written file with a "name" and a "zones" array,
    each zone naming a sample file (relative to the description's folder, or absolute) and its
    key range, velocity range, root, loop, round robin, gain and pan.

    Sample files are only checked to exist here; SamplerSound decodes them when the zone is
    installed. The sampler uses this loader for every instrument file that is neither SFZ nor a
    container.
*/
namespace InstrumentLoader
{
/** Reads a description. Returns nothing, with one sentence in error, when the file is missing,
    is not valid JSON of the expected shape, or a zone's sample is missing. */
std::unique_ptr<Instrument> loadFromJson (const juce::File& file, juce::String& error);
} // namespace InstrumentLoader
