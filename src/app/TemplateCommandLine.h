#pragma once

#include <juce_core/juce_core.h>

/**
    Which template, if any, a command line names.

    The application receives its arguments as one text (JUCE quotes an argument that holds spaces),
    and an open-document request arrives in the same form. The whole text must name one template:
    an existing file, not a folder, whose extension is ".otp" in any letter case. A relative path is
    taken from the current working folder. Anything else names no template and is ignored quietly,
    because a stray argument is no reason to stop the program from starting.
*/
struct TemplateCommandLine
{
    /** The template file named by the command line, or an empty File when it names none. */
    static juce::File templateFileIn (const juce::String& commandLine);
};
