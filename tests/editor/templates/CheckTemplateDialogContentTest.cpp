// The Check Template window: its summary and report of the check's findings, the refresh that
// follows the template without disturbing an unchanged report, and the copied report.
#include "editor/EditorFixture.h"
#include "processor/PartTestFixtures.h"

#include "editor/templates/CheckTemplateDialogContent.h"

using namespace orvo::test;

struct CheckTemplateDialogAccess
{
    static juce::String summary (const CheckTemplateDialogContent& c) { return c.summaryLabel.getText(); }
    static juce::TextEditor& report (CheckTemplateDialogContent& c)    { return c.reportField; }
    /** The refresh's interval while it runs, 0 when it does not. */
    static int refreshIntervalMs (const CheckTemplateDialogContent& c) { return c.isTimerRunning() ? c.getTimerInterval() : 0; }
    /** One tick of the refresh, run by the test so that a busy machine that delays the timer
        cannot make the test look too early. */
    static void refreshTick (CheckTemplateDialogContent& c)            { c.timerCallback(); }
};

namespace check_template_dialog_test
{
using Access = CheckTemplateDialogAccess;

TemplateCheckFinding problem (const juce::String& subject, const juce::String& text) { return { true, subject, text }; }
TemplateCheckFinding note (const juce::String& subject, const juce::String& text) { return { false, subject, text }; }

TEST (CheckTemplateDialogContent, SummaryCountsProblemsAndNotesWithTheirPlurals)
{
    const auto p = problem ("Part 1 (Lead)", "No instrument.");
    const auto n = note ("Whole template", "Every part repeats the same reverb.");

    struct Case
    {
        std::vector<TemplateCheckFinding> findings;
        bool hasParts;
        const char* summary;
    };
    const Case cases[] = {
        { {}, false, "There are no parts to check." },
        { {}, true, "Nothing found. Every value is inside its knob's range and every part has an instrument." },
        { { p, n }, true, "1 problem and 1 note found." },
        { { p, p }, true, "2 problems and 0 notes found." },
        { { n, n, n }, true, "0 problems and 3 notes found." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CheckTemplateDialogContent::summaryText (c.findings, c.hasParts), c.summary);
}

TEST (CheckTemplateDialogContent, ReportSeparatesEntriesWithAnEmptyLineButNeverEndsWithOne)
{
    EXPECT_EQ (CheckTemplateDialogContent::reportText ({}), "");
    EXPECT_EQ (CheckTemplateDialogContent::reportText ({ problem ("Part 1 (Lead)", "No instrument.\n"),
                                                         note ("Whole template", "Same reverb everywhere.") }),
               "PROBLEM  Part 1 (Lead): No instrument.\n\n\nNote  Whole template: Same reverb everywhere.");
}

class CheckTemplateWindowTest : public EditorTest
{
protected:
    CheckTemplateWindowTest() { installParts (harness, { GenerativePart::Generative, GenerativePart::Generative }); }
};

TEST_F (CheckTemplateWindowTest, FollowsTheTemplateButLeavesAnUnchangedReportWhereTheUserLeftIt)
{
    CheckTemplateDialogContent content (processor());
    auto& field = Access::report (content);
    const auto first = field.getText();

    // Two parts without instruments: the report says so, as the processor's check does.
    EXPECT_EQ (first, CheckTemplateDialogContent::reportText (processor().checkTemplate()));
    EXPECT_TRUE (first.startsWith ("PROBLEM  "));
    EXPECT_EQ (Access::summary (content), CheckTemplateDialogContent::summaryText (processor().checkTemplate(), true));

    // The same findings leave the text alone, so the caret (and with it the view) stays put.
    field.setCaretPosition (first.length());
    content.refresh();
    EXPECT_EQ (field.getCaretPosition(), first.length());

    // A third part without an instrument changes the report: the once-a-second refresh shows it
    // from the top.
    EXPECT_EQ (Access::refreshIntervalMs (content), 1000);
    installParts (harness, { GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    Access::refreshTick (content);
    ASSERT_NE (field.getText(), first);
    EXPECT_EQ (field.getCaretPosition(), 0);

    // "Copy report" puts the summary, an empty line and the report on the clipboard.
    content.copyReport();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), Access::summary (content) + "\n\n" + field.getText());

    installParts (harness, {});
    content.refresh();
    EXPECT_EQ (Access::summary (content), "There are no parts to check.");
    EXPECT_EQ (field.getText(), "");
}

TEST_F (CheckTemplateWindowTest, OneResizableWindowThatChecksAgainWhenAskedForOnceMore)
{
    auto& window = editor->toolWindows().window (ToolWindowTracker::Kind::checkTemplate);
    editor->headerMenus().showCheckTemplateWindow();
    ASSERT_NE (window, nullptr);
    auto* first = window.getComponent();
    auto* content = dynamic_cast<CheckTemplateDialogContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (window->getName(), "Check Template");

    // A drag on the frame goes through the constrainer.
    window->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (window->getWidth(), 460);
    EXPECT_EQ (window->getHeight(), 260);
    window->setBoundsConstrained ({ 0, 0, 5000, 5000 });
    EXPECT_EQ (window->getWidth(), 1600);
    EXPECT_EQ (window->getHeight(), 1000);

    // Asked for again: the same window, with a report that is current at once.
    installParts (harness, { GenerativePart::Generative });
    editor->headerMenus().showCheckTemplateWindow();
    EXPECT_EQ (window.getComponent(), first);
    EXPECT_EQ (Access::report (*content).getText(), CheckTemplateDialogContent::reportText (processor().checkTemplate()));

    window->closeButtonPressed();
    runMessageLoopFor (50);
    EXPECT_EQ (window, nullptr);
}
} // namespace check_template_dialog_test
