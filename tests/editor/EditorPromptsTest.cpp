// The real prompts of the editor: every alert with a message keeps a long one on the screen.
#include "editor/EditorPrompts.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace editor_prompts_test
{
// Kept apart from the file list because the test expects the two in different places: the text
// view is to hold the list without this sentence.
const juce::String skippedLead ("Couldn't determine a root note for 100 file(s), so they weren't included:");

juce::String skippedFiles()
{
    juce::StringArray files;
    // Numbers are padded to three digits, so file 7 is "Kick-Room-Hit-007.wav". The lines are
    // joined by single breaks, which leaves the one after the lead as the only blank line.
    for (int i = 1; i <= 100; ++i)
        files.add ("Kick-Room-Hit-" + juce::String (i).paddedLeft ('0', 3) + ".wav (duplicate root note with another file)");
    return skippedLead + "\n\n" + files.joinIntoString ("\n");
}
} // namespace editor_prompts_test

using namespace editor_prompts_test;

TEST (DefaultEditorPrompts, EveryAlertKeepsALongMessageOnTheScreen)
{
    DefaultEditorPrompts prompts;
    const auto message = skippedFiles();
    const juce::String title ("Some files were skipped");

    struct Case
    {
        const char* prompt;
        std::function<void()> open;
    };
    // The lambdas capture the prompts and texts by reference and run within this test. No answer
    // is looked at, so each prompt gets a null callback.
    const Case cases[] {
        { "showMessage", [&] { prompts.showMessage ({ juce::MessageBoxIconType::InfoIcon, title, message, nullptr }); } },
        { "showAlert", [&] { prompts.showAlert (juce::MessageBoxOptions().withTitle (title).withMessage (message)
                                                    .withButton ("Reset").withButton ("Cancel"), nullptr); } },
        { "askQuestion", [&]
          {
              TemplateAlert alert;
              alert.title = title;
              alert.message = message;
              alert.icon = juce::MessageBoxIconType::InfoIcon;
              prompts.askQuestion (alert, nullptr);
          } },
        { "askPartDialog", [&]
          {
              auto dialog = PartDialog::question (title, message, "Remove", "Cancel");
              dialog.fieldName = "partNumber";
              prompts.askPartDialog (dialog, nullptr);
          } },
        { "askToConfirm", [&] { prompts.askToConfirm ({ title, message, "Remove", false }, nullptr); } },
        { "askForName", [&] { prompts.askForName ({ title, message, "Kit" }, nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prompt);
        c.open();
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (window, nullptr);
        // Turns null once the window is deleted, which the end of the loop waits for.
        juce::Component::SafePointer<juce::AlertWindow> safe (window);

        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
        EXPECT_TRUE (screen.contains (window->getScreenBounds()));

        // An AlertWindow does not count its own input fields as custom components, so the name
        // field of askForName cannot be mistaken for the message view.
        juce::TextEditor* view = nullptr;
        for (int i = 0; i < window->getNumCustomComponents(); ++i)
            if (auto* editor = dynamic_cast<juce::TextEditor*> (window->getCustomComponent (i)))
                view = editor;
        // Not fatal, so that the window is still closed below when the view is absent.
        EXPECT_NE (view, nullptr);
        if (view != nullptr)
        {
            EXPECT_EQ (view->getText(), message.fromFirstOccurrenceOf ("\n\n", false, false));
            for (auto* child : window->getChildren())
            {
                if (auto* button = dynamic_cast<juce::Button*> (child))
                {
                    EXPECT_LE (view->getBottom(), button->getY()) << button->getButtonText();
                }
            }
        }

        window->exitModalState (0);
        // The window is deleted later, from the message loop. Without this wait the next case
        // could find the old window still modal and test that one.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 2000));
    }
}
