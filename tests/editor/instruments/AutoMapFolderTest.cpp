/*
 * Maps folders of generated sine files through the editor's instrument menu and checks the three
 * ways this can end: a banner, a review window or an error dialog. The sounding note is given
 * apart from the note in the file name, so a test decides whether the two agree. The folder
 * chooser is mostly answered by scripted prompts, which must be set before the menu item is
 * chosen. Mapping finishes in the background, so the tests run the message loop until an outcome
 * shows, and run it again after clicks that are delivered asynchronously.
 */
#include "editor/instruments/ImportResultsDialogContent.h"

#include "editor/instruments/InstrumentWorkflowFixture.h"

#include <cmath>

using namespace instrument_workflow;

namespace
{
// Equal temperament around note 69 at 440 Hz: note 60 gives 440 * 2^(-9/12), about 261.6 Hz.
// Dividing by 12.0 matters, as an integer division would turn -9/12 into 0.
double frequencyOf (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// The helpers look up the review and the results anew on every call, because the window can close
// and its rows can be rebuilt while the message loop runs.
class AutoMapFolderTest : public InstrumentWorkflowTest
{
protected:
    /** A folder Samples/<name> with one sine per (file name, sounding note). */
    juce::File writeSampleFolder (const juce::String& name, std::initializer_list<std::pair<const char*, int>> files)
    {
        // The sample folders share the parent "Samples", which a later chooser is expected to
        // start in.
        const auto folder = samples.getChildFile ("Samples").getChildFile (name);
        for (const auto& [file, note] : files)
            orvo::test::writeSineWav (folder.getChildFile (file), frequencyOf (note), 44100.0, 0.5);
        return folder;
    }

    /** Chooses the folder from the instrument menu and waits for the map's outcome. */
    bool autoMap (const juce::File& folder)
    {
        // Set first, because the chooser takes its answer while the menu choice is being handled.
        prompts.fileAnswers.whenEmpty = folder;
        chooseFromInstrumentMenu (3);
        // False means that 20 seconds passed without an outcome. A banner, review or dialog left
        // from an earlier import ends the wait at once, so call this with none of them present.
        return orvo::test::runMessageLoopUntil ([this]
        {
            return EditorAccess::banner (*editor).isVisible() || editor->instruments().importResultsWindow() != nullptr
                   || ! prompts.partDialogs.empty();
        }, 20000);
    }

    ImportResultsDialogContent* review()
    {
        // Gives nullptr both when the window is gone and when it holds other content. Keep the
        // result only until the message loop runs again.
        auto* window = editor->instruments().importResultsWindow().getComponent();
        return window != nullptr ? dynamic_cast<ImportResultsDialogContent*> (window->getContentComponent()) : nullptr;
    }

    int rowOf (const juce::String& fileName)
    {
        // The index serves for the results and for the review's rows alike. It is -1 for an
        // unknown file, so check it before casting it to size_t.
        const auto& results = processor().samplerEngine.getLastAutoMapResults();
        for (size_t i = 0; i < results.size(); ++i)
            if (results[i].file.getFileName() == fileName)
                return (int) i;
        return -1;
    }
};
} // namespace

TEST_F (AutoMapFolderTest, AgreeingFilesShowTheBannerAndPitchButtonsCountTheShift)
{
    // C4 is note 60 in these names, so both files sound what their names say and no review is
    // needed.
    const auto folder = writeSampleFolder ("Piano", { { "Piano_C4.wav", 60 }, { "Piano_E4.wav", 64 } });
    ASSERT_TRUE (autoMap (folder));

    auto& banner = EditorAccess::banner (*editor);
    ASSERT_TRUE (banner.isVisible());
    EXPECT_EQ (review(), nullptr);
    EXPECT_TRUE (prompts.partDialogs.empty());
    const juce::String message = "Imported \"Piano\" - test the keyboard, then Confirm to save it to your ORVO Library, or Discard to skip saving.";
    EXPECT_EQ (banner.messageLabel.getText(), message);
    // Until it is saved, the channel's instrument is recorded under the path of the sample folder.
    EXPECT_EQ (processor().channelInstruments.getInstrumentFile (processor().templateEdits.getSelectedChannel()), folder.getFullPathName());
    EXPECT_EQ (processor().generativeEngine.getLiveTemplate().parts.size(), 1u);   // a part was added to map into

    // The next chooser opens beside the folder just used.
    prompts.fileAnswers.whenEmpty = juce::File();
    // An empty File cancels this chooser; it is opened just to record its start folder.
    chooseFromInstrumentMenu (3);
    EXPECT_EQ (prompts.files.back().startFolder, samples.getChildFile ("Samples"));

    // triggerClick posts the click, so the label changes only once the loop has run. Up, up and
    // down leave +1; one more down returns to 0, where the shift sentence disappears again.
    banner.pitchUpButton.triggerClick();
    banner.pitchUpButton.triggerClick();
    banner.pitchDownButton.triggerClick();
    orvo::test::runMessageLoopFor (50);
    EXPECT_EQ (banner.messageLabel.getText(), message + " Shifted +1 semitone(s) from Auto-Map's own result.");
    banner.pitchDownButton.triggerClick();
    orvo::test::runMessageLoopFor (50);
    EXPECT_EQ (banner.messageLabel.getText(), message);
    EXPECT_TRUE (banner.isVisible());

    // Discard only dismisses: the instrument stays.
    banner.discardButton.triggerClick();
    orvo::test::runMessageLoopFor (50);
    EXPECT_FALSE (banner.isVisible());
    EXPECT_TRUE (channelHasInstrument (processor().templateEdits.getSelectedChannel()));
}

TEST_F (AutoMapFolderTest, ADrumKitSendsBothChoicesAndNeverOpensTheReview)
{
    // Both tones contradict their names: C4 sounds 62 and D4 sounds 50. Such a disagreement opens
    // the review in the tests that keep the default mapping.
    const auto folder = writeSampleFolder ("Kit", { { "Kick_C4.wav", 62 }, { "Snare_D4.wav", 50 } });
    bool pitchSourceEnabled = true;
    // Runs inside autoMap, while the options panel still exists, so what is asserted later has to
    // be copied out into a local.
    prompts.beforeFileAnswer = [&] (const FileRequest& request)
    {
        auto& options = dynamic_cast<AutoMapPitchSourceOptionsComponent&> (*request.options);
        options.pitchSourceBox.setSelectedId (2);
        // Sent synchronously so that the panel has reacted to the drum kit choice before the
        // enabled state is read. The pitch source box is then disabled, but its choice is still
        // reported.
        options.mappingBox.setSelectedId (2, juce::sendNotificationSync);
        pitchSourceEnabled = options.pitchSourceBox.isEnabled();
        EXPECT_EQ (options.getPitchSource(), AutoMapper::FileNames);
        EXPECT_EQ (options.getMappingMode(), AutoMapper::DrumKit);
    };

    ASSERT_TRUE (autoMap (folder));
    EXPECT_FALSE (pitchSourceEnabled);
    EXPECT_TRUE (EditorAccess::banner (*editor).isVisible());
    EXPECT_EQ (review(), nullptr);
}

TEST_F (AutoMapFolderTest, ConfirmOpensTheSaveMenuAtItsButtonAndTheBannerStaysUntilTheInstrumentIsSaved)
{
    // The test's HOME has no Music folder: the first chooser starts in the nearest folder there is.
    chooseFromInstrumentMenu (3);
    ASSERT_EQ (prompts.files.size(), 1u);
    EXPECT_EQ (prompts.files[0].startFolder, orvo::test::temporaryHome());

    const auto folder = writeSampleFolder ("Pluck", { { "Pluck C3.wav", 48 }, { "Pluck G3.wav", 55 } });
    ASSERT_TRUE (autoMap (folder));
    auto& banner = EditorAccess::banner (*editor);
    ASSERT_TRUE (banner.isVisible());

    // The press and release take effect before this returns, so callers can look at the recorded
    // menu without running the message loop.
    const auto clickConfirm = [&]
    {
        SyntheticMouse mouse (banner.confirmButton);
        mouse.press (banner.confirmButton.getLocalBounds().toFloat().getCentre());
        mouse.release (false);
    };
    const auto saveAs = [&] (const juce::String& name)
    {
        clickConfirm();
        pickInLastMenu ("Save as New Instrument...");
        prompts.instrumentNames.back().save (name, {}, false);
        // The notice log holds a "shown" entry followed by "closed", so the slot after this notice
        // tells when the save has ended. indexOf finds the first match, so each save here uses a
        // name of its own.
        const int closed = prompts.savingNotices.indexOf ("shown: Saving \"" + name + "\" to your ORVO Library...") + 1;
        // Reading the slot before it is filled gives an empty string, so the poll simply goes on.
        return orvo::test::runMessageLoopUntil ([&] { return prompts.savingNotices[closed] == "closed"; }, 10000);
    };

    // The menu opens at the button, and dismissed it leaves the banner as it was.
    const auto menusBefore = prompts.menus.size();
    clickConfirm();
    ASSERT_EQ (prompts.menus.size(), menusBefore + 1);
    EXPECT_EQ (prompts.menus.back().target, &banner.confirmButton);
    EXPECT_EQ (prompts.menus.back().options.getTargetComponent(), &banner.confirmButton);
    // 0 is the result a JUCE popup menu gives when it is dismissed without a choice.
    prompts.choose (0);
    EXPECT_TRUE (banner.isVisible());

    // A name dialog that is cancelled (it never answers) leaves it too.
    clickConfirm();
    pickInLastMenu ("Save as New Instrument...");
    ASSERT_EQ (prompts.instrumentNames.size(), 1u);
    EXPECT_TRUE (banner.isVisible());

    // A save that fails keeps it for another try; the saved instrument takes it away.
    ASSERT_TRUE (saveAs ("   "));
    // The blank name is refused with a dialog, although the saving notice was shown and closed as
    // for a good save.
    ASSERT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_EQ (prompts.partDialogs[0].dialog.message, "Enter a name for the instrument.");
    EXPECT_TRUE (banner.isVisible());

    ASSERT_TRUE (saveAs ("Pluck"));
    // Still the one dialog from the blank name: the good save adds none.
    EXPECT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_FALSE (banner.isVisible());
    // One file shows that the refused save wrote no instrument.
    EXPECT_EQ (instrumentsFolder.getNumberOfChildFiles (juce::File::findFiles, "*.oin"), 1);
}

TEST_F (AutoMapFolderTest, TheChoosersOptionsPanelShowsItsTextsWhole)
{
    // The real chooser, as the instrument menu opens it.
    prompts.real.insert (ScriptedPrompts::Kind::file);
    chooseFromInstrumentMenu (3);
    auto* options = editor->instruments().autoMapOptions();
    ASSERT_NE (options, nullptr);
    // A SafePointer, because the dialog may delete itself once it leaves its modal state.
    juce::Component::SafePointer<juce::Component> dialog (options->getTopLevelComponent());
    // getTopLevelComponent returns the component itself when it has no parent, so the second
    // condition proves that the panel sits in a window.
    ASSERT_TRUE (dialog != nullptr && dialog != options);
    EXPECT_EQ (dialog->getName(), "Select a folder of samples to auto-map");
    ASSERT_TRUE (options->isShowing());

    for (auto* label : { &options->mappingLabel, &options->pitchSourceLabel })
        EXPECT_TRUE (showsTextInFull (*label)) << label->getText() << " in " << label->getWidth();
    for (auto* box : { &options->mappingBox, &options->pitchSourceBox })
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            // A combo box draws just its selected item, so each one is selected in turn to be
            // measured. No notification goes out, which keeps the panel from reacting to the
            // choices.
            box->setSelectedItemIndex (i, juce::dontSendNotification);
            EXPECT_TRUE (showsTextInFull (textLabelOf (*box))) << box->getItemText (i) << " in " << box->getWidth();
        }

    // The folder list beside it keeps a usable width.
    const auto* browser = options->getParentComponent();
    ASSERT_NE (browser, nullptr);
    // getX counts from the browser's left edge, so it is the width that remains for the list.
    EXPECT_GE (options->getX(), 300) << "the list left of the options";

    // Cancelled: nothing happens, and the dialog goes.
    dialog->exitModalState (0);
    // Leaving the modal state is handled through the message loop, so the checks wait for it.
    orvo::test::runMessageLoopFor (100);
    EXPECT_TRUE (processor().generativeEngine.getLiveTemplate().parts.empty());
    EXPECT_TRUE (dialog == nullptr || ! dialog->isVisible());
}

TEST_F (AutoMapFolderTest, ACancelledChooserChangesNothing)
{
    const auto labelBefore = EditorAccess::instrumentLabel (*editor).getText();
    prompts.fileAnswers.whenEmpty = juce::File();
    chooseFromInstrumentMenu (3);
    // A chosen folder that does not exist has to end like a cancelled chooser, with no dialog or
    // new part.
    prompts.fileAnswers.whenEmpty = samples.getChildFile ("no such folder");
    chooseFromInstrumentMenu (3);
    // Gives a mapping that was wrongly started time to show itself before the checks.
    orvo::test::runMessageLoopFor (100);

    EXPECT_EQ (EditorAccess::instrumentLabel (*editor).getText(), labelBefore);
    EXPECT_TRUE (processor().generativeEngine.getLiveTemplate().parts.empty());
    EXPECT_FALSE (EditorAccess::banner (*editor).isVisible());
}

TEST_F (AutoMapFolderTest, AnEmptyFolderReportsWhyItCouldNotBeMapped)
{
    samples.getChildFile ("Samples/Nothing").createDirectory();
    // autoMap returns true here through the error dialog, which is why the first dialog can be
    // read below.
    ASSERT_TRUE (autoMap (samples.getChildFile ("Samples/Nothing")));
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "Couldn't auto-map folder");
    EXPECT_TRUE (prompts.partDialogs[0].dialog.message.isNotEmpty());
    EXPECT_FALSE (EditorAccess::banner (*editor).isVisible());
}

TEST_F (AutoMapFolderTest, ATemplateLoadedMeanwhileKeepsTheStaleResultOut)
{
    const auto folder = writeSampleFolder ("Late", { { "Late_C4.wav", 60 }, { "Late_D4.wav", 62 }, { "Late_E4.wav", 64 } });
    // autoMap is not used, since it would wait for the outcome, and the template has to change
    // while the mapping is still under way.
    prompts.fileAnswers.whenEmpty = folder;
    chooseFromInstrumentMenu (3);
    // Follows the menu choice without running the message loop in between, so no result can have
    // been delivered through it yet.
    processor().liveTemplate.newGenerativeTemplate();

    // An idle pool means that the mapping job is over; the further 200 ms let a result it posted
    // arrive, so the checks below see it dropped and not merely late.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([this] { return processor().samplerEngine.pool.getNumJobs() == 0; }, 20000));
    orvo::test::runMessageLoopFor (200);
    EXPECT_FALSE (EditorAccess::banner (*editor).isVisible());
    EXPECT_EQ (review(), nullptr);
    EXPECT_TRUE (prompts.partDialogs.empty());
    EXPECT_FALSE (channelHasInstrument (1));
    EXPECT_TRUE (processor().samplerEngine.getLastAutoMapResults().empty());
}

TEST_F (AutoMapFolderTest, AFileOffItsNameOpensTheReviewWhereItCanBeCorrectedAndAuditioned)
{
    // The G4 file sounds an A4: checked against the audio it goes to A4 and is worth a look.
    const auto folder = writeSampleFolder ("Keys", { { "Keys_C4.wav", 60 }, { "Keys_E4.wav", 64 }, { "Keys_G4.wav", 69 } });
    ASSERT_TRUE (autoMap (folder));

    auto* content = review();
    ASSERT_NE (content, nullptr);
    EXPECT_FALSE (EditorAccess::banner (*editor).isVisible());
    EXPECT_TRUE (prompts.partDialogs.empty());
    EXPECT_EQ (prompts.toolWindows.back()->getName(), "Auto-Map Import Results");
    EXPECT_EQ (content->titleLabel.getText(), "Import Results: 3 files are on the keyboard");
    EXPECT_TRUE (content->helpLabel.getText().startsWith ("1 file is worth a look (red or amber)."));
    // While the review is open the keyboard plays on channel 16 in mode 1. Closing it must bring
    // back channel 1 and mode 0, as checked at the end.
    EXPECT_EQ (processor().output.getKeysPlayMode(), 1);
    EXPECT_EQ (EditorAccess::keyboard (*editor).getMidiChannel(), 16);

    // Looked up by name, so the test does not depend on the order in which files were mapped.
    const int g4 = rowOf ("Keys_G4.wav");
    ASSERT_GE (g4, 0);
    const auto& rows = content->getRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[(size_t) g4]->statusLabel.getText(), "the name says G4, the audio sounds like A4 - placed on A4");
    // Menu IDs are the note plus 2, so A4 is 71. A ComboBox reserves ID 0 for no selection, so
    // note 0 could not be its own ID.
    EXPECT_EQ (rows[(size_t) g4]->noteMenu.getSelectedId(), 69 + 2);
    EXPECT_TRUE (content->useFileNamesButton.isEnabled());

    // Selecting the row lights its key; choosing the name's note moves it there by hand.
    rows[(size_t) g4]->noteMenu.setSelectedId (67 + 2, juce::sendNotificationSync);
    // The engine already holds 67 at this point, but the lit key stays on 69 until the message
    // loop has run.
    EXPECT_EQ (EditorAccess::keyboard (*editor).getAuditionNote(), 69);
    const auto& result = processor().samplerEngine.getLastAutoMapResults()[(size_t) g4];
    EXPECT_TRUE (result.placedByUser);
    EXPECT_EQ (result.rootNote, 67);
    // The note set by hand is the one in the name, so the outcome counts as the name being kept.
    EXPECT_EQ (result.outcome, AutoMapper::KeptName);
    // The roots are now 60, 64 and 67; had the file stayed on A4, the highest would be 69.
    EXPECT_EQ (processor().samplerEngine.getInstrumentFactsForChannel (1).highestRoot, 67);   // the keyboard plays it there

    orvo::test::runMessageLoopFor (50);   // the rows are rebuilt after the menu has returned
    // Fetched again because the loop has run; the earlier pointer and row references must not be
    // relied on after the rebuild.
    content = review();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->helpLabel.getText().substring (0, 40), "Every file agrees with its name or is pl");
    EXPECT_EQ (content->getRows()[(size_t) g4]->statusColour, juce::Colour (0xff4fd3ac));
    EXPECT_EQ (EditorAccess::keyboard (*editor).getAuditionNote(), 67);

    // Play sounds the file through the processor's auditioner; Play again stops it.
    auto& auditioner = processor().output.getFileAuditioner();
    content->getRows()[0]->playButton.triggerClick();
    orvo::test::runMessageLoopFor (20);
    EXPECT_TRUE (auditioner.isPlaying.load());
    EXPECT_EQ (auditioner.filePath, processor().samplerEngine.getLastAutoMapResults()[0].file.getFullPathName());
    EXPECT_EQ (content->getRows()[0]->playButton.getButtonText(), "Stop");
    EXPECT_EQ (content->getRows()[1]->playButton.getButtonText(), "Play");
    // Called directly, so it acts at once. The same row is playing, so this call stops it.
    content->playOrStop (0);
    EXPECT_FALSE (auditioner.isPlaying.load());
    EXPECT_EQ (content->getRows()[0]->playButton.getButtonText(), "Play");

    // A file that is not audio says so and changes nothing.
    std::vector<juce::String> errors;
    // Replaces the review's error handler with one that records the text. The vector is captured
    // by reference and must live as long as the handler can be called.
    content->onError = [&] (const juce::String& text) { errors.push_back (text); };
    // The file is overwritten after mapping, so it fails when it is opened for playing although
    // its result still stands.
    processor().samplerEngine.getLastAutoMapResults()[1].file.replaceWithText ("not audio");
    content->playOrStop (1);
    ASSERT_EQ (errors.size(), 1u);
    EXPECT_EQ (errors[0], "Could not play \"" + processor().samplerEngine.getLastAutoMapResults()[1].file.getFileName() + "\".");

    // Cancel Import throws the map away, closes the review and gives the keys back.
    content->cancelImportButton.triggerClick();
    // The loop closes the window here, so content must not be used after this line.
    orvo::test::runMessageLoopFor (50);
    EXPECT_EQ (review(), nullptr);
    EXPECT_FALSE (channelHasInstrument (1));
    EXPECT_EQ (processor().output.getKeysPlayMode(), 0);
    EXPECT_EQ (EditorAccess::keyboard (*editor).getMidiChannel(), 1);
    // -1 means that no key is lit.
    EXPECT_EQ (EditorAccess::keyboard (*editor).getAuditionNote(), -1);
}

TEST_F (AutoMapFolderTest, TheReviewClosesOnceItsResultsAreGone)
{
    // The E4 file sounds a D4, note 62, which is what makes the review open instead of the banner.
    const auto folder = writeSampleFolder ("Gone", { { "Gone_C4.wav", 60 }, { "Gone_E4.wav", 62 } });
    ASSERT_TRUE (autoMap (folder));
    ASSERT_NE (review(), nullptr);
    review()->keysPlayMenu.setSelectedId (3, juce::sendNotificationSync);   // square tone
    // The menu ID is the mode plus 1, so ID 3 sets mode 2. Choosing another mode here shows that
    // closing resets whatever was chosen.
    EXPECT_EQ (processor().output.getKeysPlayMode(), 2);

    chooseFromInstrumentMenu (2);   // unload
    // Nobody closes the review here: it has to notice that the unload took its results away, so
    // its closing is polled for up to two seconds.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([this] { return review() == nullptr; }, 2000));
    EXPECT_EQ (processor().output.getKeysPlayMode(), 0);
    EXPECT_EQ (EditorAccess::keyboard (*editor).getMidiChannel(), 1);
}
