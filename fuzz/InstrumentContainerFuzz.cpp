// Fuzz target of the instrument container reader: header, name and manifest parsing, and the
// decoding of the zones' audio blocks that a loaded container points at.

#include "FuzzInput.h"
#include "sampler/InstrumentContainer.h"
#include "sampler/SamplerSound.h"

#include <juce_audio_formats/juce_audio_formats.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    const auto file = orvo::fuzz::writeInput (data, size, ".oin");

    juce::ignoreUnused (InstrumentContainer::readInstrumentDisplayName (file));

    juce::String error;

    if (auto instrument = InstrumentContainer::loadInstrumentContainer (file, error))
    {
        int decoded = 0;

        for (const auto& zone : instrument->zones)
        {
            if (++decoded > 4)
                break;

            SamplerSound sound (zone, formats, 1);
            juce::ignoreUnused (sound);
        }
    }

    return 0;
}
