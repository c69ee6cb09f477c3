/*
 * Runs TemplateCommandLine::read over a table of command lines and checks the two halves of its
 * result: the file to open and the problem to report. The fixture fills a temporary folder with
 * good, broken and misnamed templates and makes it the working folder, so that absolute and
 * relative paths can name the same files. A row expects a file, a problem or, for a command line
 * with nothing in it, neither.
 */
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
    // Read while the fixture is constructed, before SetUp changes the working folder, so it still
    // holds the one to go back to.
    juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();

    void SetUp() override
    {
        const auto aTemplate = R"({ "tempoBpm": 96 })";
        writeText (folder.getChildFile ("My Templates/Night Drive.otp"), aTemplate);
        writeText (folder.getChildFile ("Loud.OTP"), aTemplate);
        writeText (folder.getChildFile ("Night Drive.json"), aTemplate);
        // A double quote is a legal character in a file name here, so only quotes around the whole
        // path may be stripped.
        writeText (folder.getChildFile ("quoted\"name.otp"), aTemplate);
        writeText (folder.getChildFile ("Broken.otp"), "this is { not json");
        writeText (folder.getChildFile ("List.otp"), "[]");
        // Valid JSON whose MIDI file is never written, so the failure comes from loading the theme
        // and not from parsing.
        writeText (folder.getChildFile ("Theme.otp"), "{ \"themeMidi\": \"Gone.mid\" }");
        ASSERT_TRUE (folder.getChildFile ("Folder.otp").createDirectory());
        ASSERT_TRUE (folder.getFolder().setAsCurrentWorkingDirectory());
    }

    // The working folder belongs to the whole process; it is put back here, before the fixture's
    // members are destroyed and the temporary folder with them.
    void TearDown() override { previousWorkingFolder.setAsCurrentWorkingDirectory(); }

    juce::String path (const juce::String& relative) const { return folder.getChildFile (relative).getFullPathName(); }
};

TEST_F (TemplateCommandLineTest, TakesOnlyAnExistingReadableOtpFileAndSaysWhyAnythingElseIsNotOpened)
{
    const juce::String noFile ("there is no such file."), folderNamed ("it is a folder, not a template file."),
                       notOtp ("only an ORVO template file, ending in \".otp\", can be opened.");

    struct Case
    {
        const char* what;
        juce::String commandLine;
        juce::String expected; // relative to the folder; empty = no template
        juce::String named;    // the file a problem names, relative to the folder
        juce::String why;      // the end of the problem; empty = none
    };

    // In the row with two pairs of quotes only the outer pair goes; what is left starts with a
    // quote, so it is no absolute path and is looked for under the working folder. Two templates
    // at once are read as one long path with a space in it, which no file has.
    const Case cases[] {
        { "quoted path with spaces",         path ("My Templates/Night Drive.otp").quoted(),            "My Templates/Night Drive.otp", {}, {} },
        { "unquoted path with spaces",       path ("My Templates/Night Drive.otp"),                     "My Templates/Night Drive.otp", {}, {} },
        { "white space around the quotes",   "  " + path ("My Templates/Night Drive.otp").quoted() + "\n", "My Templates/Night Drive.otp", {}, {} },
        { "single quotes",                   path ("My Templates/Night Drive.otp").quoted ('\''),       "My Templates/Night Drive.otp", {}, {} },
        { "relative to the working folder",  "\"My Templates/Night Drive.otp\"",                        "My Templates/Night Drive.otp", {}, {} },
        { "extension in capitals",           path ("Loud.OTP"),                                         "Loud.OTP", {}, {} },
        { "quote inside the name kept",      path ("quoted\"name.otp"),                                 "quoted\"name.otp", {}, {} },
        { "empty",                           "",                                                        {}, {}, {} },
        { "only quotes and spaces",          " \"  \" ",                                                {}, {}, {} },
        { "folder named .otp",               path ("Folder.otp"),                                       {}, "Folder.otp", folderNamed },
        { "another extension",               path ("Night Drive.json").quoted(),                        {}, "Night Drive.json", notOtp },
        { "missing file",                    path ("Missing.otp").quoted(),                             {}, "Missing.otp", noFile },
        { "missing file, relative",          "Missing.otp",                                             {}, "Missing.otp", noFile },
        { "two pairs of quotes",             "\"" + path ("Loud.OTP").quoted() + "\"",                  {}, "\"" + path ("Loud.OTP") + "\"", noFile },
        { "not JSON",                        path ("Broken.otp"),                                       {}, "Broken.otp", "it could not be read as a template (Failed to parse template JSON: 1:1: error: Expected '{' or '[')." },
        { "JSON but no object",              path ("List.otp"),                                         {}, "List.otp", "it could not be read as a template (Failed to parse template JSON)." },
        { "its theme missing",               path ("Theme.otp"),                                        {}, "Theme.otp", "it could not be read as a template (MIDI file not found: " + path ("Gone.mid") + ")." },
        { "two templates at once",           path ("Loud.OTP") + " " + path ("Loud.OTP"),               {}, path ("Loud.OTP") + " " + path ("Loud.OTP"), noFile },
    };

    for (const auto& c : cases)
    {
        const auto reading = TemplateCommandLine::read (c.commandLine);
        // An empty relative path would give the folder itself, so a row without a template is
        // compared with an empty File instead.
        const auto expected = c.expected.isEmpty() ? juce::File() : folder.getChildFile (c.expected);
        EXPECT_EQ (reading.file, expected) << c.what;

        // getChildFile returns an absolute path as it is, so the row with two templates keeps its
        // text unchanged while Missing.otp gains the folder in front.
        const auto problem = c.why.isEmpty() ? juce::String()
                                             : "The template " + folder.getChildFile (c.named).getFullPathName() + " was not opened: " + c.why;
        EXPECT_EQ (reading.problem, problem) << c.what;
    }
}
} // namespace
