#include "processor/LiveTemplate.h"

namespace
{
constexpr int maxDifferenceLines = 40;

/** A JSON value as the multi-line text JUCE writes, one entry per line. */
juce::StringArray jsonLines (const juce::var& value)
{
    return juce::StringArray::fromLines (juce::JSON::toString (value, false));
}

/** "7 Mar 2025 3:04:05pm": day without a leading zero, 12-hour clock. */
juce::String logTimeText (const juce::Time& time)
{
    auto twoDigits = [] (int n) { return juce::String (n).paddedLeft ('0', 2); };

    return juce::String (time.getDayOfMonth()) + " " + time.getMonthName (true) + " " + juce::String (time.getYear()) + " "
           + juce::String (time.getHoursInAmPmFormat()) + ":" + twoDigits (time.getMinutes()) + ":"
           + twoDigits (time.getSeconds()) + (time.isAfternoon() ? "pm" : "am");
}
} // namespace

void LiveTemplate::checkTemplateDifferences()
{
    if (templateDiffLogged || ! templateDiffMarkerFile.existsAsFile() || ! isTemplateDirty())
        return;

    // One entry per unsaved episode, even when it cannot be written.
    templateDiffLogged = true;

    const auto savedLines = jsonLines (juce::JSON::parse (savedTemplateJson));

    // Both sides go through one parse and one write, so that only real differences remain.
    const auto snapshot = buildLiveTemplateSnapshot();
    const auto liveLines = jsonLines (juce::JSON::parse (juce::JSON::toString (snapshot.toJsonVar(), false)));

    juce::String entry;
    entry << "---- " << logTimeText (juce::Time::getCurrentTime()) << "  template \"" << snapshot.name
          << "\" turned unsaved\n";

    const int lineCount = juce::jmax (savedLines.size(), liveLines.size());
    int written = 0;

    for (int i = 0; i < lineCount && written < maxDifferenceLines; ++i)
    {
        const auto saved = i < savedLines.size() ? savedLines[i] : juce::String ("<missing>");
        const auto live = i < liveLines.size() ? liveLines[i] : juce::String ("<missing>");

        if (saved == live)
            continue;

        entry << "  line " << i << ":  " << saved.trim() << "   ->   " << live.trim() << "\n";
        ++written;
    }

    templateDiffLogFile.getParentDirectory().createDirectory();
    juce::FileOutputStream out (templateDiffLogFile, 16384);

    if (out.openedOk())
        out.writeText (entry, false, false, "\r\n");
}
