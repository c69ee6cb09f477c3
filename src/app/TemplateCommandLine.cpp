#include "app/TemplateCommandLine.h"

#include "engine/MidiThemeAnalyzer.h"
#include "model/GenerativeTemplate.h"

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

TemplateCommandLine::Reading TemplateCommandLine::read (const juce::String& commandLine)
{
    auto text = commandLine.trim();

    // Only one matching pair comes off: a quote inside the path belongs to the path.
    if (isEnclosedInQuotes (text))
        text = text.substring (1, text.length() - 1).trim();

    if (text.isEmpty())
        return {};

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (text);

    if (file.isDirectory())
        return { {}, notOpened (file, "it is a folder, not a template file.") };

    if (! file.existsAsFile())
        return { {}, notOpened (file, "there is no such file.") };

    if (! file.hasFileExtension (".otp"))
        return { {}, notOpened (file, "only an ORVO template file, ending in \".otp\", can be opened.") };

    // A damaged file is read here, before the start decides what to open: named, it would stand in
    // for the session or the starter, and its load would fail with nothing else open.
    juce::String error;
    if (! GenerativeTemplate::loadFromJson (file, error, MidiThemeAnalyzer::analyzeThemeFile).has_value())
        return { {}, notOpened (file, "it could not be read as a template (" + error.trimEnd().trimCharactersAtEnd (".:") + ").") };

    return { file, {} };
}

juce::String TemplateCommandLine::notOpened (const juce::File& file, const juce::String& why)
{
    return "The template " + file.getFullPathName() + " was not opened: " + why;
}
