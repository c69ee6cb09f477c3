// Save and Save As from the editor: the Overwrite question, the kind question, the "VX-" naming,
// the question before replacing a template the chooser never asked about, and failed writes.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

#include <deque>

using namespace orvo::test;

class TemplateSavingTest : public EditorTest
{
protected:
    TemporaryFolder library;
    juce::File templates = library.getChildFile ("Templates");

    std::deque<juce::File>& picks = prompts.fileAnswers.answers; // what the chooser returns, in order
    std::vector<ScriptedPrompts::AskedFile>& fileRequests = prompts.files;
    std::vector<ScriptedPrompts::AskedSaveOptions>& optionsRequests = prompts.saveOptions;
    ScriptedPrompts::SaveOptionsReply& optionsReply = prompts.saveOptionsAnswers.whenEmpty.emplace (ScriptedPrompts::SaveOptionsReply { 1, {}, {} });
    int& optionsResult = optionsReply.result;
    std::vector<juce::String>& optionsMoods = optionsReply.moods;
    StateSaveChoice& optionsChoice = optionsReply.choice;
    std::vector<ScriptedPrompts::Question>& alerts = prompts.questions;
    std::deque<int>& alertAnswers = prompts.questionAnswers.answers; // answers to the template alerts, in order

    TemplateSavingTest()
    {
        templates.createDirectory();
        storeLibraryRootSetting (library.getFolder());
        installParts (harness, { GenerativePart::Generative });
        editor = openEditor();
        prompts.fileAnswers.whenEmpty = juce::File();
        prompts.questionAnswers.whenEmpty = 0;
    }

    ~TemplateSavingTest() override
    {
        editor.reset();
        storeLibraryRootSetting ({});
    }

    LiveTemplate& live() { return processor().liveTemplate; }
    bool gameAudio() { return processor().templateEdits.copyLiveTemplate().gameAudio; }

    /** Saves the live template as Templates/<name>/<name>.otp, the way a loaded template sits. */
    juce::File saveAs (const juce::String& name)
    {
        juce::String error;
        EXPECT_TRUE (live().saveGenerativeTemplateAs (templates.getChildFile (name + ".otp"), error)) << error;
        live().markTemplateSaved();
        return juce::File (live().getCurrentTemplateFile());
    }
};

TEST_F (TemplateSavingTest, SaveWithoutPartsDoesNothingAtAll)
{
    installParts (harness, {});
    editor->templates().saveTemplateShortcut ();
    EXPECT_TRUE (fileRequests.empty());
    EXPECT_TRUE (optionsRequests.empty());
    EXPECT_TRUE (alerts.empty());
}

TEST_F (TemplateSavingTest, SaveOverwritesOnlyATemplateInAFolderOfItsOwnName)
{
    // A template whose folder is not named after it, and a template never saved, go to Save As.
    for (const bool neverSaved : { true, false })
    {
        if (! neverSaved)
        {
            const auto loose = templates.getChildFile ("Loose.otp");
            writeText (loose, "{}");
            live().setCurrentTemplateFile (loose.getFullPathName());
        }
        fileRequests.clear();
        optionsRequests.clear();
        editor->templates().saveTemplateShortcut ();
        ASSERT_EQ (fileRequests.size(), 1u) << neverSaved;
        EXPECT_EQ (fileRequests[0].kind, FileRequest::Kind::saveTemplate);
        EXPECT_TRUE (optionsRequests.empty()) << "a cancelled chooser asks nothing more";
    }

    const auto song = saveAs ("Song");
    ASSERT_TRUE (song.replaceWithText ("old"));
    optionsRequests.clear();
    editor->templates().saveTemplateShortcut ();

    ASSERT_EQ (optionsRequests.size(), 1u);
    const auto& overwrite = optionsRequests[0];
    EXPECT_EQ (overwrite.title, "Overwrite \"Song\"?");
    EXPECT_FALSE (overwrite.askGameAudio);
    ASSERT_EQ (overwrite.buttons.size(), 3u);
    EXPECT_EQ (overwrite.buttons[0], std::make_pair (juce::String ("Overwrite"), 1));
    EXPECT_EQ (overwrite.buttons[1], std::make_pair (juce::String ("Save As..."), 2));
    EXPECT_EQ (overwrite.buttons[2], std::make_pair (juce::String ("Cancel"), 0));

    EXPECT_NE (song.loadFileAsString(), "old");
    EXPECT_EQ (live().getCurrentTemplateFile(), song.getFullPathName());
    EXPECT_FALSE (live().isTemplateDirty());
    EXPECT_TRUE (alerts.empty()) << "the open template's own file is replaced without a further question";
}

TEST_F (TemplateSavingTest, SaveOfABundledStarterTemplateGoesIntoTheLibraryAsANewTemplate)
{
    // A starter template opened where the application keeps it: its folder is writable and named
    // after it, yet the build replaces it, so Save never writes there. That holds however its
    // path is written, and for the starter content of another build (a session saved by it).
    TemporaryFolder resources, otherBuild;
    const ScopedResourcesFolder bundled (resources.getFolder());
    const auto link = otherBuild.getChildFile ("resources link");
    ASSERT_TRUE (resources.getFolder().createSymbolicLink (link, true));
    writeText (otherBuild.getChildFile ("resources/InstrumentCredits.txt"), "credits");
    const auto starter = saveAs ("Calm");

    const struct { const char* what; juce::File bundledStarter, namedAs; } cases[] {
        { "as the resources name it", resources.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"), {} },
        { "through a link", resources.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp"),
          link.getChildFile ("StarterContent/Templates/Ambient/Calm/Calm.otp") },
        { "another build's", otherBuild.getChildFile ("resources/StarterContent/Templates/Ambient/Calm/Calm.otp"), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (c.bundledStarter.getParentDirectory().createDirectory());
        ASSERT_TRUE (starter.copyFileTo (c.bundledStarter));
        const auto bundledText = c.bundledStarter.loadFileAsString();
        const auto named = c.namedAs == juce::File() ? c.bundledStarter : c.namedAs;
        live().setCurrentTemplateFile (named.getFullPathName());
        fileRequests.clear();
        optionsRequests.clear();

        picks = { templates.getChildFile ("Calm Evening") };
        editor->templates().saveTemplateShortcut();

        ASSERT_EQ (fileRequests.size(), 1u) << "Save went to Save As, not to the Overwrite question";
        EXPECT_EQ (fileRequests[0].kind, FileRequest::Kind::saveTemplate);
        EXPECT_EQ (fileRequests[0].startFolder, templates);
        ASSERT_EQ (optionsRequests.size(), 1u);
        EXPECT_EQ (optionsRequests[0].title, "Save \"Calm Evening\"");

        const auto written = templates.getChildFile ("Calm Evening/Calm Evening.otp");
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_EQ (live().getCurrentTemplateFile(), written.getFullPathName());
        EXPECT_EQ (c.bundledStarter.loadFileAsString(), bundledText);
        EXPECT_EQ (fileNamesIn (c.bundledStarter.getParentDirectory()), juce::StringArray { "Calm.otp" });
        EXPECT_TRUE (written.getParentDirectory().deleteRecursively());
    }
}

TEST_F (TemplateSavingTest, OverwriteAppliesMoodsAndStateButCancelDropsThem)
{
    const auto song = saveAs ("Song");

    optionsResult = 0;
    optionsMoods = { "Calm" };
    editor->templates().saveTemplateShortcut ();
    EXPECT_TRUE (processor().templateEdits.copyLiveTemplate().moods.empty());

    optionsResult = 1;
    optionsChoice.newStateName = "Cave";
    editor->templates().saveTemplateShortcut ();
    const auto saved = processor().templateEdits.copyLiveTemplate();
    EXPECT_EQ (saved.moods, std::vector<juce::String> { "Calm" });
    ASSERT_EQ (saved.states.size(), 1u);
    EXPECT_EQ (saved.states[0].name, "Cave");
    EXPECT_TRUE (song.loadFileAsString().contains ("Cave"));
}

TEST_F (TemplateSavingTest, AnOverwriteAnsweredAfterAnotherTemplateCameLeavesTheAskedFileAlone)
{
    // Another template may come while the question is open (opened from the desktop, by remote
    // control): the answer was given for the old one, whose file must not get the new one's parts.
    const auto other = saveAs ("Other");
    installParts (harness, { GenerativePart::Generative, GenerativePart::Drum });
    const auto song = saveAs ("Song");
    const auto songText = song.loadFileAsString();

    prompts.saveOptions.clear();
    prompts.saveOptionsAnswers.holding = true;
    editor->templates().saveTemplateShortcut ();
    ASSERT_EQ (prompts.saveOptions.size(), 1u);
    const auto answer = prompts.saveOptions[0].completion;

    juce::String error;
    ASSERT_TRUE (live().loadGenerativeTemplate (other, error)) << error;
    answer (1, {}, {});

    EXPECT_EQ (song.loadFileAsString(), songText);
    EXPECT_EQ (live().getCurrentTemplateFile(), other.getFullPathName());
}

TEST_F (TemplateSavingTest, ResolveSaveTargetAppliesTheCorePrefixRule)
{
    templates.getChildFile ("Song").createDirectory();
    const struct
    {
        const char* chosen;
        bool gameAudio, removePrefix;
        const char* expected;
    } cases[] {
        { "Song.otp", true, false, "VX-Song.otp" },
        { "Song/Song.otp", true, false, "VX-Song.otp" },     // the template's own folder is left for a new one
        { "Other/Song.otp", true, false, "Other/VX-Song.otp" },
        { "vx-Song.otp", true, false, "vx-Song.otp" },
        { "VX-Song.otp", false, true, "Song.otp" },
        { "VX-Song.otp", false, false, "VX-Song.otp" },      // the prefix is never removed unasked
        { "VX-.otp", false, true, "VX-.otp" },               // nothing would be left of the name
        { "Tune.otp", false, true, "Tune.otp" },
    };

    for (const auto& c : cases)
    {
        if (juce::String (c.expected) == "Song.otp")
            continue; // taken below
        const auto target = editor->templates().resolveSaveTarget (templates.getChildFile (c.chosen), c.gameAudio, c.removePrefix);
        ASSERT_TRUE (target.has_value()) << c.chosen;
        EXPECT_EQ (target->getRelativePathFrom (templates), juce::String (c.expected).replaceCharacter ('/', juce::File::getSeparatorChar())) << c.chosen;
    }
    EXPECT_TRUE (prompts.warnings().empty());

    // Renaming onto a template that exists (the folder Templates/Song) is refused with a reason.
    EXPECT_FALSE (editor->templates().resolveSaveTarget (templates.getChildFile ("VX-Song.otp"), false, true).has_value());
    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "That name is taken");
    EXPECT_TRUE (prompts.warnings()[0].message.contains ("\"Song\""));
}

TEST_F (TemplateSavingTest, SaveAsOfANewTemplateAsksTheKindAndWritesTheCoreTemplateIntoItsOwnFolder)
{
    // A template whose kind nobody settled: the options dialog carries the kind question.
    picks = { templates.getChildFile ("Song") };
    optionsChoice.gameAudioAnswer = 1;
    optionsMoods = { "tense", "Nope" };
    editor->templates().launchSaveTemplateChooser (true);

    ASSERT_EQ (optionsRequests.size(), 1u);
    EXPECT_EQ (optionsRequests[0].title, "Save \"Song\"");
    EXPECT_TRUE (optionsRequests[0].askGameAudio);
    EXPECT_EQ (fileRequests[0].startFolder, templates);

    const auto written = templates.getChildFile ("VX-Song/VX-Song.otp");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_FALSE (templates.getChildFile ("Song").exists());
    EXPECT_EQ (live().getCurrentTemplateFile(), written.getFullPathName());
    EXPECT_TRUE (gameAudio());
    EXPECT_EQ (processor().templateEdits.copyLiveTemplate().moods, std::vector<juce::String> { "Tense" });
    EXPECT_EQ (live().getRecentTemplates().getFile (0), written);
    EXPECT_FALSE (live().isTemplateDirty());
    EXPECT_TRUE (prompts.warnings().empty());
}

TEST_F (TemplateSavingTest, SaveAsWithoutOptionsAsksTheKindOnlyWhenItIsOpen)
{
    // Saving a loaded template elsewhere always asks; answering ORVO Sampler drops the prefix.
    processor().templateEdits.setGenerativeTemplateGameAudio (true);
    saveAs ("VX-Cave");
    picks = { templates.getChildFile ("VX-Tunnel.otp") };
    alertAnswers = { 1 };
    editor->templates().launchSaveTemplateChooser (false);

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Save As");
    EXPECT_EQ (alerts[0].buttons, juce::StringArray ({ "ORVO Sampler template", "ORVO Core template (now)", "Cancel" }));
    EXPECT_TRUE (templates.getChildFile ("Tunnel/Tunnel.otp").existsAsFile());
    EXPECT_FALSE (gameAudio());

    // A new template whose kind the New Template flow settled is not asked again.
    live().newGenerativeTemplate();
    processor().templateEdits.setGenerativeTemplateGameAudio (false);
    installParts (harness, { GenerativePart::Generative });
    alerts.clear();
    picks = { templates.getChildFile ("Fresh.otp") };
    editor->templates().launchSaveTemplateChooser (false);
    EXPECT_TRUE (alerts.empty());
    EXPECT_TRUE (templates.getChildFile ("Fresh/Fresh.otp").existsAsFile());
}

TEST_F (TemplateSavingTest, ATemplateTheChooserNeverShowedIsReplacedOnlyAfterAQuestion)
{
    // Templates/Song/Song.otp exists; the user picks Templates/Song.otp, which does not.
    saveAs ("Song");
    const auto existing = templates.getChildFile ("Song/Song.otp");
    live().newGenerativeTemplate();
    processor().templateEdits.setGenerativeTemplateGameAudio (false);
    installParts (harness, { GenerativePart::Drum });
    ASSERT_TRUE (existing.replaceWithText ("someone else's song"));

    for (const int answer : { 0, 1 })
    {
        alerts.clear();
        alertAnswers = { answer };
        picks = { templates.getChildFile ("Song.otp") };
        editor->templates().launchSaveTemplateChooser (true);

        ASSERT_EQ (alerts.size(), 1u) << answer;
        EXPECT_EQ (alerts[0].title, "Replace \"Song\"?");
        EXPECT_TRUE (alerts[0].message.contains (existing.getFullPathName()));
        EXPECT_EQ (existing.loadFileAsString() == "someone else's song", answer == 0);
    }
    EXPECT_EQ (live().getCurrentTemplateFile(), existing.getFullPathName());

    // The file the chooser itself warned about is replaced without a second question.
    live().newGenerativeTemplate();
    processor().templateEdits.setGenerativeTemplateGameAudio (false);
    installParts (harness, { GenerativePart::Drum });
    alerts.clear();
    picks = { existing };
    editor->templates().launchSaveTemplateChooser (false);
    EXPECT_TRUE (alerts.empty());
}

TEST_F (TemplateSavingTest, AFailedWriteLeavesTheOldFileAndTheBaseline)
{
    const auto song = saveAs ("Song");
    const auto before = song.loadFileAsString();
    processor().parameterMirror.writeParameter (ParamIDs::generativeTempo, 97.0f);
    harness.renderBlock (harness.maxBlock);
    ASSERT_TRUE (live().isTemplateDirty());

    // A folder in the final file's place makes the write fail.
    templates.getChildFile ("Song2/Song2.otp").createDirectory();
    picks = { templates.getChildFile ("Song2/Song2.otp") };
    alertAnswers = { 1 };
    editor->templates().launchSaveTemplateChooser (false);

    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't save template");
    EXPECT_EQ (song.loadFileAsString(), before);
    EXPECT_EQ (live().getCurrentTemplateFile(), song.getFullPathName());
    EXPECT_TRUE (live().isTemplateDirty());
    EXPECT_TRUE (templates.getChildFile ("Song2/Song2.otp").isDirectory());
}

TEST_F (TemplateSavingTest, NamesThatAreNoPlainFolderNameNeverLeaveTheChosenFolder)
{
    const auto outside = library.getFolder().getParentDirectory();
    const auto outsideBefore = outside.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    for (const auto* picked : { "VX-...otp", "...otp" })
    {
        prompts.messages.clear();
        alertAnswers = { 1 };
        picks = { templates.getChildFile (picked) };
        editor->templates().launchSaveTemplateChooser (false);
        EXPECT_EQ (prompts.warnings().size(), 1u) << picked;
    }
    EXPECT_EQ (library.getFolder().findChildFiles (juce::File::findFiles, true, "*.otp").size(), 0);
    EXPECT_EQ (outside.findChildFiles (juce::File::findFilesAndDirectories, false).size(), outsideBefore);
    EXPECT_TRUE (live().getCurrentTemplateFile().isEmpty());
}

TEST_F (TemplateSavingTest, AStateThatCannotBeCapturedStopsTheSave)
{
    saveAs ("Song");
    for (int i = 0; i < 16; ++i)
    {
        juce::String error;
        ASSERT_TRUE (harness->namedStates.captureTemplateState ("S" + juce::String (i), error)) << error;
    }
    const auto song = templates.getChildFile ("Song/Song.otp");
    ASSERT_TRUE (song.replaceWithText ("kept"));
    optionsChoice.newStateName = "One Too Many";
    editor->templates().saveTemplateShortcut ();

    ASSERT_EQ (prompts.warnings().size(), 1u);
    EXPECT_EQ (prompts.warnings()[0].title, "Couldn't save the state");
    EXPECT_EQ (song.loadFileAsString(), "kept");
}

TEST_F (TemplateSavingTest, HeaderLabelShowsNameUnsavedMarkStateAndPendingLoad)
{
    auto& label = EditorAccess::templateNameLabel (*editor);
    live().newGenerativeTemplate();
    installParts (harness, { GenerativePart::Generative });
    live().markTemplateSaved();
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.tempoBpm = 133.0; });
    editor->headerBar().updateGenerativeTemplateLabel();
    EXPECT_EQ (label.getText(), "**Untitled**");

    saveAs ("Song");
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t) { t.states.push_back ({}); t.states.back().name = "Loose"; });
    live().markTemplateSaved();
    editor->headerBar().updateGenerativeTemplateLabel();
    EXPECT_EQ (label.getText(), "Song - State: -");

    EditorAccess::setLoadingTemplateName (*editor, "Next");
    editor->headerBar().updateGenerativeTemplateLabel();
    EXPECT_EQ (label.getText(), "Next   -   Loading...");
}

//==============================================================================
// The save options dialog's parts and the answer read from them.

TEST (SaveOptionsDialogTest, WithoutStatesOrQuestionTheAnswerTouchesNothing)
{
    const SaveOptionsDialog dialog ({ { "Calm", "Horror" }, {}, {}, false }, false);
    EXPECT_EQ (dialog.picker, nullptr);
    EXPECT_EQ (dialog.question, nullptr);
    EXPECT_EQ (dialog.moods(), (std::vector<juce::String> { "Calm", "Horror" }));

    const auto choice = dialog.choice();
    EXPECT_TRUE (choice.existingStateName.isEmpty());
    EXPECT_TRUE (choice.newStateName.isEmpty());
    EXPECT_EQ (choice.gameAudioAnswer, -1);

    for (auto& toggle : dialog.checklist->toggles)
        toggle->setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (dialog.moods().empty());
}

TEST (SaveOptionsDialogTest, StatePickerStartsAtTheCurrentStateAndATypedNameWins)
{
    SaveOptionsDialog dialog ({ {}, { "Cave", "Boss" }, "Boss", false }, true);
    ASSERT_NE (dialog.picker, nullptr);
    auto& states = dialog.picker->states;
    EXPECT_EQ (states.getNumItems(), 3);
    EXPECT_EQ (states.getItemText (1), "Boss   (current)");
    EXPECT_EQ (states.getSelectedId(), 2);
    EXPECT_EQ (dialog.choice().existingStateName, "Boss");

    // A template with states starts the kind question at Yes.
    ASSERT_NE (dialog.question, nullptr);
    EXPECT_EQ (dialog.choice().gameAudioAnswer, 1);

    const struct
    {
        const char* typed;
        int selectedId;
        const char* existing;
        const char* newName;
    } cases[] {
        { "  Treasure Room ", 1, "Cave", "Treasure Room" },
        { "   ", 1, "Cave", "" },  // spaces are no name: the list's pick counts
        { "", 3, "", "" },         // "None" and nothing typed: no state
    };
    for (const auto& c : cases)
    {
        dialog.picker->newName.setText (c.typed, false);
        states.setSelectedId (c.selectedId, juce::dontSendNotification);
        const auto choice = dialog.choice();
        EXPECT_EQ (choice.existingStateName, c.existing) << c.typed;
        EXPECT_EQ (choice.newStateName, c.newName) << c.typed;
    }

    // Without states and not game audio the question starts at No.
    EXPECT_EQ (SaveOptionsDialog ({ {}, {}, {}, false }, true).choice().gameAudioAnswer, 0);
    EXPECT_EQ (SaveOptionsDialog ({ {}, {}, {}, true }, true).choice().gameAudioAnswer, 1);
}

TEST (SaveOptionsDialogTest, MoodTogglesLeaveEveryKeyToTheDialog)
{
    SaveOptionsDialog dialog ({ { "Fantasy" }, {}, {}, false }, false);
    auto& toggle = *dialog.checklist->toggles[0];
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::spaceKey })
        EXPECT_FALSE (toggle.keyPressed (juce::KeyPress (key)));
    EXPECT_TRUE (toggle.getToggleState());
}
