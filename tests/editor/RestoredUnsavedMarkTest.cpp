// A session restored from the state of the last quit, as the window shows it: changes that were
// never saved are still marked unsaved, and replacing the template asks first.
#include "EditorFixture.h"

using namespace orvo::test;

TEST_F (EditorTest, ARestoredSessionWithUnsavedChangesShowsTheMarkAndAsksBeforeItIsReplaced)
{
    const auto nightDrive = builtResourcesFolder().getChildFile ("StarterContent/Templates/Grooves/Night Drive/Night Drive.otp");

    // The last session: loaded, then a part muted and never saved.
    ProcessorHarness last;
    juce::String error;
    ASSERT_TRUE (last->liveTemplate.loadGenerativeTemplate (nightDrive, error, false)) << error;
    last->liveTemplate.markTemplateSaved();
    last->generativeEngine.setPartMuted (1, true);
    juce::MemoryBlock state;
    last->getStateInformation (state);

    editor.reset();
    processor().setStateInformation (state.getData(), (int) state.getSize());
    editor = openEditor();
    editor->headerBar().updateGenerativeTemplateLabel();
    EXPECT_EQ (EditorAccess::templateNameLabel (*editor).getText(), "**Night Drive**");

    int replaced = 0;
    prompts.questionAnswers.answers = { 0 };
    editor->templates().confirmDiscardUnsavedChangesThen ([&] { ++replaced; });
    ASSERT_EQ (prompts.questions.size(), 1u);
    EXPECT_EQ (prompts.questions[0].title, "Unsaved changes");
    EXPECT_EQ (replaced, 0) << "Cancel keeps the restored changes";
}
