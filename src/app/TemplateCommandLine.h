#pragma once

#include <juce_core/juce_core.h>

/**
    Which template, if any, a command line names.

    The application receives its arguments as one text (JUCE quotes an argument that holds spaces),
    and an open-document request arrives in the same form. The whole text must name one template:
    an existing file, not a folder, whose extension is ".otp" in any letter case, and which reads as
    a template. A relative path is taken from the current working folder. A text that names
    anything else, a damaged file included, is no reason to stop the program from starting, but the
    user is told why the file did not open: a mistyped name would otherwise look as if it had
    opened.
*/
struct TemplateCommandLine
{
    /** What a command line names. */
    struct Reading
    {
        /** The template file, or an empty File when the command line names none. */
        juce::File file;
        /** Empty when the text is empty or names a template; else a sentence naming the file and
            why it is not opened. */
        juce::String problem;
    };

    /** Reads the command line. */
    static Reading read (const juce::String& commandLine);

    /** The sentence that says a named template was not opened, and why. */
    static juce::String notOpened (const juce::File& file, const juce::String& why);
};
