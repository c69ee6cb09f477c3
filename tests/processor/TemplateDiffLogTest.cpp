/*
 * Checks the log that records which lines of a template's JSON changed when it turned unsaved. The
 * fixture starts from a saved template; a test then creates the marker file, changes a value or
 * the saved text, and calls tick() to run one comparison by hand. The resulting log is read back
 * as lines, one header for each entry followed by its differences. Saving again is what allows
 * another entry to be written.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <regex>

using namespace orvo::test;

namespace
{
/** An interactive processor without a device, whose marker and log live in a folder of the
    test. */
struct LoggingProcessor
{
    LoggingProcessor()
    {
        // Both paths are redirected into the temporary folder before anything is changed, so the
        // test does not depend on a marker elsewhere.
        processor.liveTemplate.setTemplateDiffLogFiles (folder.getChildFile (".orvo-log-dirty"),
                                                        folder.getChildFile ("Logs/ORVO/dirty-diff.txt"));
        processor.releaseResources();

        GenerativeTemplate t;
        t.name = "Night Drive";
        t.key = 0;
        t.parts.resize (2);
        installTemplate (processor, t);
        // Comes last so that the installed template is the saved one: only what a test does
        // afterwards counts as a difference.
        processor.liveTemplate.markTemplateSaved();
    }

    /** Sets a template-wide value as the window's control does, through its parameter. */
    void set (const juce::String& paramID, float value) { processor.parameterMirror.writeParameter (paramID, value); }

    void tick() { processor.liveTemplate.checkTemplateDifferences(); }

    juce::StringArray logLines() const
    {
        auto lines = juce::StringArray::fromLines (processor.liveTemplate.getTemplateDiffLogFile().loadFileAsString());
        // The argument false drops lines of length zero but keeps those of spaces. A log that does
        // not exist loads as empty text and so yields no lines at all.
        lines.removeEmptyStrings (false);
        return lines;
    }

    int entryCount() const
    {
        int count = 0;
        // Each entry has exactly one header starting with dashes; its difference lines are
        // indented by two spaces, so they are not counted.
        for (const auto& line : logLines())
            count += line.startsWith ("---- ") ? 1 : 0;
        return count;
    }

    // The order of these members matters: the reference needs the harness to exist, and the
    // folder, declared first, is destroyed last and so outlives the processor that writes into it.
    TemporaryFolder folder;
    ProcessorHarness harness { false };
    OrvoSamplerAudioProcessor& processor = *harness;
};
} // namespace

TEST (TemplateDiffLog, onlyTheMarkerFileSwitchesTheLogOn)
{
    LoggingProcessor logging;
    logging.set (ParamIDs::generativeTempo, 77.0f);
    // The template is already unsaved here, so the missing log in the next steps is due to the
    // marker and not to a lack of changes.
    ASSERT_TRUE (logging.processor.liveTemplate.isTemplateDirty());

    logging.tick();
    EXPECT_FALSE (logging.folder.getChildFile ("Logs").exists()) << "no marker";

    logging.processor.liveTemplate.getTemplateDiffMarkerFile().createDirectory();
    logging.tick();
    EXPECT_FALSE (logging.folder.getChildFile ("Logs").exists()) << "a folder is no marker";

    // The folder has to go first, as a file cannot be created under a name that a folder occupies.
    logging.processor.liveTemplate.getTemplateDiffMarkerFile().deleteRecursively();
    writeText (logging.processor.liveTemplate.getTemplateDiffMarkerFile(), "");
    logging.tick();
    EXPECT_EQ (logging.entryCount(), 1);

    const auto raw = logging.processor.liveTemplate.getTemplateDiffLogFile().loadFileAsString();
    // With every CR LF pair removed, any line feed that is left must have stood alone.
    EXPECT_EQ (raw.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";

    const auto header = logging.logLines()[0].toStdString();
    EXPECT_TRUE (std::regex_match (header, std::regex (R"(---- \d{1,2} [A-Z][a-z]{2} \d{4} \d{1,2}:\d{2}:\d{2}(am|pm)  template "Night Drive" turned unsaved)")))
        << header;
    // One changed value gives one header and one difference line, with the saved text left of the
    // arrow and the current text right of it.
    ASSERT_EQ (logging.logLines().size(), 2);
    EXPECT_EQ (logging.logLines()[1], "  line 4:  \"tempoBpm\": 120.0,   ->   \"tempoBpm\": 77.0,");

    // A second change in the same episode adds nothing; after a save the next change is logged.
    logging.set (ParamIDs::generativeTempo, 78.0f);
    logging.tick();
    EXPECT_EQ (logging.entryCount(), 1);

    logging.processor.liveTemplate.markTemplateSaved();
    logging.set (ParamIDs::generativeKeyRoot, 3.0f);
    logging.tick();
    EXPECT_EQ (logging.entryCount(), 2);

    ProcessorHarness offline { true };
    EXPECT_FALSE (offline->liveTemplate.isTemplateDiffLogRunning());
}

TEST (TemplateDiffLog, linesMissingOnOneSideAreMarkedAndAnEntryHoldsAtMost40)
{
    LoggingProcessor logging;
    writeText (logging.processor.liveTemplate.getTemplateDiffMarkerFile(), "");
    logging.processor.liveTemplate.setSavedTemplateJson ("{ \"name\": \"Night Drive\", \"key\": \"C\" }");
    ASSERT_TRUE (logging.processor.liveTemplate.isTemplateDirty());

    logging.tick();

    const auto lines = logging.logLines();
    ASSERT_EQ (lines.size(), 41) << lines.joinIntoString ("\n");
    // Trailing commas make the last saved entry differ too, though the values agree.
    EXPECT_EQ (lines[1], "  line 2:  \"key\": \"C\"   ->   \"key\": \"C\",");
    EXPECT_TRUE (lines[2].startsWith ("  line 3:  }   ->   ")) << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("  line 4:  <missing>   ->   ")) << lines[3];
    EXPECT_TRUE (lines[40].startsWith ("  line 41:  <missing>   ->   ")) << lines[40];
}
