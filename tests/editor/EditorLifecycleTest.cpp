// The editor window as a whole: its fixed size, the page it opens on, the library question and
// what closing it leaves behind.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"

using namespace orvo::test;

TEST_F (EditorTest, OpensAtItsFixedSizeAndRefusesOthers)
{
    EXPECT_EQ (editor->getWidth(), 1240);
    EXPECT_EQ (editor->getHeight(), 1000);
    EXPECT_FALSE (editor->isResizable());

    editor->setBoundsConstrained ({ 0, 0, 800, 600 });
    EXPECT_EQ (editor->getBounds().getWidth(), 1240);
    EXPECT_EQ (editor->getBounds().getHeight(), 1000);

    // The corner and the host ask the constrainer, which allows this one size only.
    auto* limits = editor->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 1240);
    EXPECT_EQ (limits->getMaximumWidth(), 1240);
    EXPECT_EQ (limits->getMinimumHeight(), 1000);
    EXPECT_EQ (limits->getMaximumHeight(), 1000);
}

TEST_F (EditorTest, ClosingDeletesTheToolWindowsStillOpen)
{
    using Kind = ToolWindowTracker::Kind;
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> opened;

    for (auto kind : { Kind::loudness, Kind::checkTemplate, Kind::oscMapping, Kind::ccMappings, Kind::states, Kind::arrangementGrid })
    {
        auto* window = new juce::DialogWindow ("Tool", juce::Colours::grey, true, false);
        window->setSize (200, 100);
        window->setVisible (true);
        editor->toolWindows().window (kind) = window;
        opened.push_back (window);
    }

    // One closed by the user beforehand is simply gone.
    delete opened[2].getComponent();

    editor.reset();

    for (const auto& window : opened)
        EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (EditorTest, AsksForTheLibraryOnceAfterAMomentWhenNoneIsSetUp)
{
    ASSERT_FALSE (OrvoLibrary::isConfigured());

    // The question's clock starts at the opening (no message has run since) and moves only when
    // the test moves it; every look the window's timer takes at it is counted.
    double clockMs = 0.0;
    int looks = 0;
    editor->librarySetup().setClock ([&clockMs, &looks] { ++looks; return clockMs; });

    // A moment not quite passed: the timer looks and asks nothing.
    clockMs = 699.0;
    const int looksBefore = looks;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return looks > looksBefore; }, 2000));
    EXPECT_EQ (libraryPrompts(), 0);

    clockMs = 700.0;
    EXPECT_TRUE (runMessageLoopUntil ([this] { return libraryPrompts() == 1; }, 2000));

    // Marked as asked in the library settings on the first start.
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    EXPECT_TRUE (settings.getBoolValue ("orvoLibraryPrompted", false));

    // An editor closed before the moment passes never asks.
    openEditor().reset();
    runMessageLoopFor (1000);
    EXPECT_EQ (libraryPrompts(), 1);
}

TEST_F (EditorTest, TheFirstLibraryQuestionWaitsUntilTheWindowOnTheScreenIsAnswered)
{
    ASSERT_FALSE (OrvoLibrary::isConfigured());

    double clockMs = 0.0;
    int looks = 0;
    editor->librarySetup().setClock ([&clockMs, &looks] { ++looks; return clockMs; });

    // The moment has passed, but an alert shown at start still waits for its Return.
    prompts.windowOnScreen = true;
    clockMs = 5000.0;
    for (int look = 0; look < 3; ++look)
    {
        const int looksBefore = looks;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return looks > looksBefore; }, 2000));
    }
    EXPECT_EQ (libraryPrompts(), 0);

    prompts.windowOnScreen = false;
    EXPECT_TRUE (runMessageLoopUntil ([this] { return libraryPrompts() == 1; }, 2000));
}

TEST_F (EditorTest, SecondLibraryRequestWhilePromptIsOpenAsksNothing)
{
    prompts.alertAnswers.holding = true; // the question stays open
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_EQ (libraryPrompts(), 1);

    editor->librarySetup().promptAnswered (false);
    EXPECT_FALSE (editor->librarySetup().requireLibrary());
    EXPECT_EQ (libraryPrompts(), 2);
}

TEST_F (EditorTest, OpensOnThePageOfTheSelectedPart)
{
    installParts (harness, { GenerativePart::Drum, GenerativePart::Generative, GenerativePart::MidiImport });
    processor().parameterMirror.writeParameter ("generativeSelectedPart", 0.0f);
    EXPECT_EQ (openEditor()->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);

    processor().parameterMirror.selectGenerativePartAndLoad (2);
    EXPECT_EQ (openEditor()->getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
}

TEST_F (EditorTest, PageWithoutPartsSaysSo)
{
    ASSERT_TRUE (processor().templateEdits.copyLiveTemplate().parts.empty());
    auto& notice = EditorAccess::generativeNoticeLabel (*editor);
    ASSERT_TRUE (notice.isVisible());

    // The notice's text is painted over the page background.
    const auto area = notice.getBounds();
    const auto snapshot = editor->createComponentSnapshot (area);
    const auto background = snapshot.getPixelAt (1, 1);
    int textPixels = 0;
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            if (snapshot.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.3f)
                ++textPixels;
    EXPECT_GT (textPixels, 50);

    // A template that arrives later (loaded from elsewhere) fills the page at the next refresh;
    // the refresh runs here, so that a busy machine that delays the timer cannot make the test
    // look too early.
    installParts (harness, { GenerativePart::Generative });
    EditorAccess::refreshTick (*editor);
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (EditorAccess::restKnob (*editor).slider.isVisible());
}

TEST_F (EditorTest, ClosingLeavesNoCallbackIntoTheEditor)
{
    EXPECT_TRUE (processor().liveTemplate.hasTemplateFileHandler());
    EXPECT_NE (processor().onHistoryChanged, nullptr);
    editor.reset();
    EXPECT_FALSE (processor().liveTemplate.hasTemplateFileHandler());
    EXPECT_EQ (processor().onHistoryChanged, nullptr);
}

TEST_F (EditorTest, ProcessorMakesTheInstalledEditor)
{
    editor.reset();
    Editor::installAsEditorOf (processor());
    std::unique_ptr<juce::AudioProcessorEditor> made (processor().createEditor());
    auto* ours = dynamic_cast<Editor*> (made.get());
    ASSERT_NE (ours, nullptr);
}

TEST_F (EditorTest, TemplateFileHandedToTheApplicationIsLoadedByTheEditor)
{
    const auto templates = builtResourcesFolder().getChildFile ("StarterContent/Templates");
    const auto files = templates.findChildFiles (juce::File::findFiles, true, "*.otp");
    ASSERT_FALSE (files.isEmpty()) << templates.getFullPathName();

    processor().liveTemplate.requestTemplateFile (files.getFirst());
    const auto live = processor().templateEdits.copyLiveTemplate();
    EXPECT_FALSE (live.parts.empty());
    EXPECT_FALSE (EditorAccess::generativeNoticeLabel (*editor).isVisible() && live.parts.front().kind == GenerativePart::Generative);
}
