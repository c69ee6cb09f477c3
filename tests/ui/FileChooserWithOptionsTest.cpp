// The file chooser with an options panel beside its list: the panel's width, and the one answer
// the dialog gives.
#include "ui/FileChooserWithOptions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvo::test;

namespace
{
struct Options : juce::FilePreviewComponent
{
    Options() { setSize (300, 100); }
    void selectedFileChanged (const juce::File&) override {}
};

TEST (FileChooserWithOptions, KeepsThePanelsWidthAndAnswersOnceWithTheFolderOrNothing)
{
    TemporaryFolder folder;
    Options options;

    for (const int result : { 1, 0 })
    {
        SCOPED_TRACE (result == 1 ? "confirmed" : "cancelled");
        std::optional<juce::File> answer;
        int answers = 0;
        FileChooserWithOptions chooser ("Pick", folder.getFolder(),
                                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, options);
        chooser.launchAsync ([&] (const juce::File& chosen) { answer = chosen; ++answers; });

        auto& dialog = chooser.getDialog();
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_EQ (dialog.getName(), "Pick");
        EXPECT_EQ (options.getWidth(), 300) << "beside a list of " << options.getX();
        EXPECT_GE (options.getX(), 200);

        // Confirmed with nothing picked in the list, the folder shown is the answer.
        dialog.exitModalState (result);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return answers > 0; }, 2000));
        EXPECT_EQ (*answer, result == 1 ? folder.getFolder() : juce::File());
        EXPECT_FALSE (dialog.isVisible());
        runMessageLoopFor (50);
        EXPECT_EQ (answers, 1);
    }

    // A chooser that goes while its dialog is open never answers.
    int answers = 0;
    {
        FileChooserWithOptions chooser ("Pick", folder.getFolder(), juce::FileBrowserComponent::openMode
                                                                        | juce::FileBrowserComponent::canSelectDirectories, options);
        chooser.launchAsync ([&answers] (const juce::File&) { ++answers; });
    }
    runMessageLoopFor (100);
    EXPECT_EQ (answers, 0);
}
} // namespace
