/*
 * Checks how a freshly auto-mapped instrument is saved to the library, either as a new file or
 * over an existing one. Each test starts with a remembered Cello instrument, picks an item from
 * the save menu and then calls the save callback of the name prompt, as the form would. The
 * writing goes on while the message loop runs, so tests wait for the saving overlay to close
 * before they look at the files. The text built from the description form is tested on its own,
 * without an editor.
 */
#include "editor/instruments/InstrumentAboutForm.h"

#include "editor/instruments/InstrumentWorkflowFixture.h"

using namespace instrument_workflow;

namespace
{
// JUCE expects plain char literals to be ASCII, so the arrow is given as UTF-8 bytes and wrapped
// in the matching pointer type.
const juce::String arrowSign (juce::CharPointer_UTF8 ("\xe2\x86\x92"));

class InstrumentSaveTest : public InstrumentWorkflowTest
{
protected:
    // Puts the state after an auto-map in place: an instrument with one zone, remembered by the
    // engine for channel 1. The sample is really written, because a save needs audio to store. Its
    // 130.81 Hz is C3, which matches the root note 48.
    InstrumentSaveTest()
    {
        Zone zone;
        zone.sampleFile = samples.getChildFile ("Cello/Cello_C3.wav");
        orvo::test::writeSineWav (zone.sampleFile, 130.81, 44100.0, 0.3);
        zone.rootNote = 48;

        auto mapped = std::make_unique<Instrument>();
        mapped->name = "Cello";
        mapped->zones = { zone };
        processor().samplerEngine.rememberAutoMap (1, std::move (mapped));
    }

    /** Opens the save menu for the Cello folder at the banner's button and picks an item. */
    void chooseSaveItem (const juce::String& text)
    {
        editor->instruments().showAutoMapSaveOrOverwriteMenu (samples.getChildFile ("Cello"), nullptr);
        EXPECT_EQ (prompts.menus.back().target, &EditorAccess::banner (*editor).confirmButton);
        pickInLastMenu (text);
    }

    // Looks for "closed" anywhere in the notices, so it works for the first save of a test only.
    // After that the old entry would satisfy it at once.
    bool waitForOverlayToClose()
    {
        return orvo::test::runMessageLoopUntil ([this] { return prompts.savingNotices.contains ("closed"); }, 10000);
    }

    juce::Array<juce::File> savedFiles() const
    {
        return instrumentsFolder.findChildFiles (juce::File::findFiles, false, "*.oin");
    }
};
} // namespace

TEST (InstrumentAboutFormText, FieldsBecomeLinesAndTheChainIsJoinedByArrows)
{
    // Both "->" and "=>" separate the links of the chain, an empty link is dropped, and a line
    // break inside a field becomes a space so that a field stays on one line. Place and date share
    // one sentence when both are given, and either can stand alone.
    const struct { const char* instrument; const char* chain; const char* place; const char* when; const char* other; juce::String about; } cases[] {
        { "", "", "", "", "", "" },
        { " 1973 Rhodes ", "Rhodes->Teac => Pro Tools", "", "", "",
          "Instrument: 1973 Rhodes\nSignal chain: Rhodes " + arrowSign + " Teac " + arrowSign + " Pro Tools" },
        { "", "Rhodes -> -> Tape", "", "", "", "Signal chain: Rhodes " + arrowSign + " Tape" },
        { "", "Mic\ninto desk", "", "", "", "Signal chain: Mic into desk" },
        { "", "", "", "May 2020", "", "Recorded May 2020" },
        { "", "", "Home", "", "", "Recorded at Home" },
        { "", "", "Home", "May 2020", "  tuned low  ", "Recorded at Home, May 2020\ntuned low" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (InstrumentAboutForm::composeAboutText (c.instrument, c.chain, c.place, c.when, c.other), c.about) << c.chain;
}

TEST_F (InstrumentSaveTest, SavingAsNewWritesARandomlyNamedFileAndClosesTheOverlay)
{
    chooseSaveItem ("Save as New Instrument...");
    ASSERT_EQ (prompts.instrumentNames.size(), 1u);
    EXPECT_EQ (prompts.instrumentNames[0].title, "Name This Instrument");
    EXPECT_EQ (prompts.instrumentNames[0].defaultName, "Cello");

    // The arguments are the name, the description and whether to convert to 16 bit and 44.1 kHz.
    prompts.instrumentNames[0].save ("Dark Cello", "Recorded at Home", false);
    EXPECT_EQ (prompts.savingNotices[0], "shown: Saving \"Dark Cello\" to your ORVO Library...");
    EXPECT_EQ (processor().samplerEngine.getChannel (1).instrumentNames, "Dark Cello");   // at once, before the file exists
    ASSERT_TRUE (waitForOverlayToClose());
    EXPECT_TRUE (prompts.partDialogs.empty());

    // A second save of the same instrument is a second file.
    prompts.instrumentNames[0].save ("Dark Cello", "Recorded at Home", false);
    // Each save adds two notices, "shown" and "closed", so four of them mean that the second save
    // is done too.
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([this] { return prompts.savingNotices.size() == 4; }, 10000));
    const auto files = savedFiles();
    ASSERT_EQ (files.size(), 2);
    EXPECT_NE (files[0].getFileName(), files[1].getFileName());
    // The file name is 32 characters long and unrelated to the instrument's name, which is read
    // from inside the file. That is how two instruments called "Dark Cello" can sit side by side.
    EXPECT_EQ (files[0].getFileNameWithoutExtension().length(), 32);
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (files[0]), "Dark Cello");
    EXPECT_EQ (processor().samplerEngine.getLastAutoMappedInstrument()->about, "Recorded at Home");
}

TEST_F (InstrumentSaveTest, FailuresCloseTheOverlayAndSayWhy)
{
    chooseSaveItem ("Save as New Instrument...");
    // A name of spaces counts as no name. The overlay is already up when this is noticed, so it
    // has to close again before the error makes sense to the user.
    prompts.instrumentNames[0].save ("   ", {}, false);
    ASSERT_TRUE (waitForOverlayToClose());
    ASSERT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "Couldn't save to ORVO Library");
    EXPECT_EQ (prompts.partDialogs[0].dialog.message, "Enter a name for the instrument.");

    // Without a library "Overwrite" is off, and saving fails at once.
    useLibraryRoot ({});
    editor->instruments().showAutoMapSaveOrOverwriteMenu (samples.getChildFile ("Cello"), nullptr);
    const auto lines = menuLines (prompts.menus.back().menu);
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_TRUE (lines[0].enabled);
    EXPECT_FALSE (lines[1].enabled);
    pickInLastMenu ("Save as New Instrument...");
    // The newest prompt has to be used, since the one at index 0 belongs to the first attempt. No
    // wait follows, because this failure is reported before the call returns.
    prompts.instrumentNames.back().save ("Cello", {}, true);
    ASSERT_EQ (prompts.partDialogs.size(), 2u);
    EXPECT_EQ (prompts.partDialogs[1].dialog.message, "Set a ORVO Library location first (see the ORVO menu).");
    // Every "shown" is followed by its "closed", so neither failure leaves the overlay covering
    // the editor.
    EXPECT_EQ (prompts.savingNotices, juce::StringArray ({ "shown: Saving \"   \" to your ORVO Library...", "closed",
                                                   "shown: Saving \"Cello\" to your ORVO Library...", "closed" }));
    EXPECT_TRUE (savedFiles().isEmpty());
}

TEST_F (InstrumentSaveTest, OverwritingAsksFirstAndReplacesTheChosenFile)
{
    const auto old = writeContainer (instrumentsFolder, "old", "Old Cello");
    chooseSaveItem ("Overwrite Existing Instrument...");
    // The picker for the file to replace opens at the instrument button, not at the banner button
    // where the save menu was.
    EXPECT_EQ (prompts.menus.back().target, &EditorAccess::instrumentButton (*editor));
    pickInLastMenu ("Old Cello");
    ASSERT_EQ (prompts.instrumentNames.size(), 1u);
    EXPECT_EQ (prompts.instrumentNames[0].title, "Overwrite \"Old Cello\"");
    EXPECT_EQ (prompts.instrumentNames[0].defaultName, "Old Cello");

    // For an overwrite the callback doesn't write yet. It first raises the question checked below.
    prompts.instrumentNames[0].save ("New Cello", "Bowed", true);
    ASSERT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_EQ (prompts.partDialogs[0].dialog.title, "Overwrite Instrument?");
    EXPECT_EQ (prompts.partDialogs[0].dialog.message,
               "This permanently replaces \"Old Cello\" with the newly Auto-Mapped instrument. This cannot be undone.");
    EXPECT_EQ (prompts.partDialogs[0].dialog.buttons, juce::StringArray ({ "Overwrite", "Cancel" }));

    // Cancelled: nothing is written, but the description and the conversion stay asked for.
    prompts.partDialogs[0].answer (0, {});
    EXPECT_TRUE (prompts.savingNotices.isEmpty());
    EXPECT_EQ (processor().samplerEngine.getLastAutoMappedInstrument()->about, "Bowed");
    EXPECT_TRUE (processor().librarySave.getSaveAsSixteenBit44k());
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (old), "Old Cello");

    // The same question is answered again, this time with Overwrite. The new name is then found
    // under the old path and the file count stays at 1, so the file was replaced and not added
    // beside the old one.
    prompts.partDialogs[0].answer (1, {});
    ASSERT_TRUE (waitForOverlayToClose());
    EXPECT_EQ (prompts.partDialogs.size(), 1u);
    EXPECT_EQ (InstrumentContainer::readInstrumentDisplayName (old), "New Cello");
    EXPECT_EQ (savedFiles().size(), 1);
}
