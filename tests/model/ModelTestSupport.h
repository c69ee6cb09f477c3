// Fixtures shared by the template model's tests: JSON texts turned into objects, parts and
// template files on disk.
#pragma once

#include "engine/MidiThemeAnalyzer.h"
#include "model/GenerativeTemplate.h"
#include "model/ModelNames.h"
#include "model/PartJson.h"
#include "sampler/EffectsChain.h"
#include "sampler/ModulationEffect.h"
#include "sampler/ReverbEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace orvo::test
{
inline juce::var parseJson (const juce::String& text)
{
    juce::var json;
    const auto result = juce::JSON::parse (text, json);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage() << "\n" << text;
    return json;
}

/** A part read from a JSON object text on top of `start`, as the template reader does. */
inline GenerativePart readPart (const juce::String& objectText, GenerativePart start = {},
                                const juce::File& folder = juce::File ("/T"))
{
    const auto json = parseJson (objectText);
    juce::String error;

    if (auto* object = json.getDynamicObject())
        readPartFields (*object, start, folder, error);
    else
        ADD_FAILURE() << "not an object: " << objectText;

    return start;
}

/** Writes the text as a template file in the folder and reads it back. */
inline std::optional<GenerativeTemplate> loadTemplateText (const TemporaryFolder& folder, const juce::String& text,
                                                           juce::String& error, const juce::String& fileName = "Test.otp")
{
    const auto file = folder.getChildFile (fileName);
    writeText (file, text);
    return GenerativeTemplate::loadFromJson (file, error, MidiThemeAnalyzer::analyzeThemeFile);
}

/** A template read from the text, failing the test when the read fails. */
inline GenerativeTemplate loadTemplate (const juce::String& text)
{
    TemporaryFolder folder;
    juce::String error;
    auto templ = loadTemplateText (folder, text, error);
    EXPECT_TRUE (templ.has_value()) << error;
    return templ.value_or (GenerativeTemplate {});
}

/** Writes the template to a file and reads it back. */
inline GenerativeTemplate roundTrip (const GenerativeTemplate& templ)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("RoundTrip.otp");
    juce::String error;
    EXPECT_TRUE (templ.writeToJsonFile (file, error)) << error;
    auto read = GenerativeTemplate::loadFromJson (file, error, MidiThemeAnalyzer::analyzeThemeFile);
    EXPECT_TRUE (read.has_value()) << error;
    return read.value_or (GenerativeTemplate {});
}
} // namespace orvo::test
