// orvo_starter_synth: makes the parts of the bundled resources that are generated rather than kept
// in the repository.
//
//   orvo_starter_synth instruments <resources folder>   the starter instruments and MIDI themes
//   orvo_starter_synth images <resources folder>        the mark and the wordmark
//   orvo_starter_synth all <resources folder>           both
#include "StarterContent.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";

    if (argc != 3 || ! (command == "instruments" || command == "images" || command == "all"))
    {
        std::fprintf (stderr, "Usage: orvo_starter_synth instruments|images|all <resources folder>\n");
        return 2;
    }

    const auto resources = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;

    const bool ok = (command == "images"
                         || (StarterContent::writeInstruments (resources, error) && StarterContent::writeThemes (resources, error)))
                 && (command == "instruments" || StarterContent::drawImages (resources, error));

    if (! ok)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    return 0;
}
