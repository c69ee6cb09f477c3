#pragma once

#include "sampler/Instrument.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    SFZ import: reads the part of an SFZ file that an Instrument can hold.

    Sections (<control>, <global>, <master>, <group>, <region>) carry opcode=value pairs, and each
    region inherits the opcodes of the sections above it. The importer takes sample paths (with
    "default_path"), key and velocity ranges, root key, volume, pan and loop settings and ignores
    every other opcode and header; it follows no #include, so files that include each other cannot
    make it loop. Sample files are only checked to exist; SamplerSound decodes them later.
*/
namespace SfzLoader
{
/** Reads an SFZ file into an instrument named after the file. Regions without a usable sample
    are dropped silently while at least one region loads; otherwise returns nothing with one
    sentence in error. */
std::unique_ptr<Instrument> loadFromSfz (const juce::File& file, juce::String& error);
} // namespace SfzLoader
