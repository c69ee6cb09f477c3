#include "app/TemplateCommandLine.h"

namespace
{
bool isEnclosedInQuotes (const juce::String& text)
{
    if (text.length() < 2)
        return false;

    const auto first = text[0];
    return (first == '"' || first == '\'') && text.getLastCharacter() == first;
}
} // namespace

juce::File TemplateCommandLine::templateFileIn (const juce::String& commandLine)
{
    auto text = commandLine.trim();

    // Only one matching pair comes off: a quote inside the path belongs to the path.
    if (isEnclosedInQuotes (text))
        text = text.substring (1, text.length() - 1).trim();

    if (text.isEmpty())
        return {};

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (! file.existsAsFile() || ! file.hasFileExtension (".otp"))
        return {};

    return file;
}
