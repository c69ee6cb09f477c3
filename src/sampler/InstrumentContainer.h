#pragma once

#include "sampler/Instrument.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

/**
    The instrument container (".oin"): one file that holds an instrument's name, a JSON manifest of
    the instrument and its zones, and every zone's audio as a complete encoded audio file.

    Layout: the magic "ORVOGIN1"; a 32-bit little-endian length and the name (UTF-8); a 32-bit
    length and the manifest (JSON, one line); then the zones' audio blocks back to back in the
    order of the manifest's "zones" array.

    Loading reads only the header and the manifest and records where each zone's block lies;
    SamplerSound decodes the blocks later. The instrument menus list a folder by the names near
    the start of each file without reading anything else. Every function opens and closes its own
    files and may run on any thread.
*/
namespace InstrumentContainer
{
/** The extension of container files. */
extern const juce::String fileExtension;

/** The eight bytes every container starts with. */
constexpr char magicHeader[8] = { 'O', 'R', 'V', 'O', 'G', 'I', 'N', '1' };

/** One entry of a folder listing: the container file and the name stored in it. */
struct AvailableInstrument
{
    juce::File file;
    juce::String displayName;
};

/** Turns a zone's audio into the payload bytes to store; sets the rate ratio (new rate / old
    rate) when it resamples; on failure writes a sentence into the error text and returns false. */
using Converter = std::function<bool (const Zone&, juce::MemoryBlock&, double&, juce::String&)>;

/** The file opened for reading just past its magic; nothing when the file is missing or does not
    start with the container's magic. */
std::unique_ptr<juce::FileInputStream> openAndCheckHeader (const juce::File& file);

/** Reads a container's name and manifest. Returns nothing, with one sentence ending in the
    file's path in error, when the file is not a container, is cut short or is inconsistent. */
std::unique_ptr<Instrument> loadInstrumentContainer (const juce::File& file, juce::String& error);

/** The name stored in the container; empty when the file cannot be read as a container. */
juce::String readInstrumentDisplayName (const juce::File& file);

/** Writes the instrument as a container. Each zone's payload comes from convert, or without one
    from the zone's whole sample file. The file is written beside the target and moved over it
    only when complete, so a failure leaves an existing target as it was. */
bool writeInstrumentContainer (const Instrument& instrument, const juce::File& target,
                               juce::String& error, const Converter& convert);

/** The containers directly inside the folder with a non-empty name, sorted by name ignoring case. */
std::vector<AvailableInstrument> listAvailableInstruments (const juce::File& folder);
} // namespace InstrumentContainer
