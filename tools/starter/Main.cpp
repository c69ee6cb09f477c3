// orvo_starter_synth: makes the parts of the bundled resources that are generated rather than kept
// in the repository.
//
//   orvo_starter_synth instruments <resources folder>   the starter instruments and MIDI themes
//   orvo_starter_synth images <resources folder>        the mark and the wordmark
//   orvo_starter_synth skins <resources folder>         the starter skins
//   orvo_starter_synth all <resources folder>           all three
#include "StarterContent.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "";

    if (argc != 3 || ! (command == "instruments" || command == "images" || command == "skins" || command == "all"))
    {
        std::fprintf (stderr, "Usage: orvo_starter_synth instruments|images|skins|all <resources folder>\n");
        return 2;
    }

    const auto resources = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2]));
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;

    const auto wants = [&command] (const char* step) { return command == step || command == "all"; };
    const bool ok = (! wants ("instruments")
                     || (StarterContent::writeInstruments (resources, error) && StarterContent::writeThemes (resources, error)))
                 && (! wants ("images") || StarterContent::drawImages (resources, error))
                 && (! wants ("skins") || StarterContent::drawSkins (resources, error));

    if (! ok)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    return 0;
}
