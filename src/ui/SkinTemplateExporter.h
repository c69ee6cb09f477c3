#pragma once

#include <juce_core/juce_core.h>

/**
    Writes a skin template: a starter folder for skin authors that is already a complete, valid
    skin. Every picture is a labelled placeholder at 1x and 2x (32 PNG files), "skin.json" names
    them all in the manifest format that SkinManifest reads, and "README.txt" explains the rules.

    The editor's export command picks the folder and the name, calls this, and then adds its
    labelled picture of the window ("layout.png") to the same folder. Nothing is kept between
    calls; there are no instances.

    Message thread only: the export is synchronous.
*/
struct SkinTemplateExporter
{
    /** Fills the folder (created when missing; refused when it exists and holds anything) and puts
        skinName into the manifest. False with one sentence in error on failure; the files written
        before the failure stay. */
    static bool exportTemplate (const juce::File& folder, const juce::String& skinName, juce::String& error);
};
