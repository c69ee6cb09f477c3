/*
 * Converts the line once and hands it to both outputs as an argument, so a percent sign in it
 * prints literally.
 */
#include "base/OrvoLog.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

void OrvoLog::write (const juce::String& line)
{
    static std::once_flag opened;
    std::call_once (opened, [] { ::openlog ("ORVO", LOG_PID, LOG_USER); });

    const auto text = line.toStdString();
    std::fprintf (stderr, "ORVO: %s\n", text.c_str());
    ::syslog (LOG_NOTICE, "%s", text.c_str());
}
