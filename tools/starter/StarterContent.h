#pragma once

#include <juce_core/juce_core.h>

/**
    The starter content that the build makes instead of keeping it in the repository: the
    synthesised starter instruments, written as instrument containers into the resources'
    "StarterContent/Instruments" and "StarterContent/Extra Instruments", the MIDI theme that a
    starter template replays, and the starter skins in "StarterContent/Skins".

    Every run writes the same bytes, so a rebuild never changes what the library receives.
*/
namespace StarterContent
{
/** Writes every starter instrument below resources/StarterContent. False with a sentence naming
    the file when one cannot be written. */
bool writeInstruments (const juce::File& resources, juce::String& error);

/** Writes the MIDI themes into the starter template folders that use them. */
bool writeThemes (const juce::File& resources, juce::String& error);

/** Draws the mark and the wordmark as PNG files into the resources folder. */
bool drawImages (const juce::File& resources, juce::String& error);

/** Draws the starter skins, each a folder of pictures with its skin.json, into
    resources/StarterContent/Skins. */
bool drawSkins (const juce::File& resources, juce::String& error);
} // namespace StarterContent
