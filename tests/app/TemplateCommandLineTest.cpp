#include "app/TemplateCommandLine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using orvo::test::TemporaryFolder;
using orvo::test::writeText;

// A folder with the files and folders a command line may point at; relative paths are resolved
// from it, as from the folder the program was started in.
class TemplateCommandLineTest : public ::testing::Test
{
protected:
    TemporaryFolder folder;
    juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();

    void SetUp() override
    {
        writeText (folder.getChildFile ("My Templates/Night Drive.otp"), "{}");
        writeText (folder.getChildFile ("Loud.OTP"), "{}");
        writeText (folder.getChildFile ("Night Drive.json"), "{}");
        writeText (folder.getChildFile ("quoted\"name.otp"), "{}");
        ASSERT_TRUE (folder.getChildFile ("Folder.otp").createDirectory());
        ASSERT_TRUE (folder.getFolder().setAsCurrentWorkingDirectory());
    }

    void TearDown() override { previousWorkingFolder.setAsCurrentWorkingDirectory(); }

    juce::String path (const juce::String& relative) const { return folder.getChildFile (relative).getFullPathName(); }
};

TEST_F (TemplateCommandLineTest, TakesOnlyAnExistingOtpFile)
{
    struct Case
    {
        const char* what;
        juce::String commandLine;
        juce::String expected; // relative to the folder; empty = no template
    };

    const Case cases[] {
        { "quoted path with spaces",         path ("My Templates/Night Drive.otp").quoted(),            "My Templates/Night Drive.otp" },
        { "unquoted path with spaces",       path ("My Templates/Night Drive.otp"),                     "My Templates/Night Drive.otp" },
        { "white space around the quotes",   "  " + path ("My Templates/Night Drive.otp").quoted() + "\n", "My Templates/Night Drive.otp" },
        { "single quotes",                   path ("My Templates/Night Drive.otp").quoted ('\''),       "My Templates/Night Drive.otp" },
        { "relative to the working folder",  "\"My Templates/Night Drive.otp\"",                        "My Templates/Night Drive.otp" },
        { "extension in capitals",           path ("Loud.OTP"),                                         "Loud.OTP" },
        { "quote inside the name kept",      path ("quoted\"name.otp"),                                 "quoted\"name.otp" },
        { "folder named .otp",               path ("Folder.otp"),                                       {} },
        { "another extension",               path ("Night Drive.json").quoted(),                        {} },
        { "missing file",                    path ("Missing.otp").quoted(),                             {} },
        { "empty",                           "",                                                        {} },
        { "only quotes and spaces",          " \"  \" ",                                                {} },
        { "two pairs of quotes",             "\"" + path ("Loud.OTP").quoted() + "\"",                  {} },
        { "an opening quote alone",          "\"" + path ("Loud.OTP"),                                  {} },
        { "two templates at once",           path ("Loud.OTP") + " " + path ("Loud.OTP"),               {} },
    };

    for (const auto& c : cases)
    {
        const auto expected = c.expected.isEmpty() ? juce::File() : folder.getChildFile (c.expected);
        EXPECT_EQ (TemplateCommandLine::templateFileIn (c.commandLine), expected) << c.what;
    }
}
} // namespace
