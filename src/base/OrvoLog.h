#pragma once

#include <juce_core/juce_core.h>

/**
    The system log of ORVO: each line goes to standard error and to syslog under the name "ORVO".

    Safe to call from any thread except the audio thread.
*/
struct OrvoLog
{
    static void write (const juce::String& line);
};
