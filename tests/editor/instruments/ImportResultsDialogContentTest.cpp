/*
 * Checks the dialog that lists what an auto-map import did with its files. The row text and colour
 * are tested as plain functions of a hand-built result. The other tests fill the result list held
 * by the sampler engine, build the dialog content on top of it and then act through its buttons or
 * methods. Three of them keep a reference to that list, so they can read what an action changed,
 * or change the list themselves and call rebuildRows() to bring the dialog up to date.
 */
#include "editor/instruments/ImportResultsDialogContent.h"

#include "editor/instruments/InstrumentWorkflowFixture.h"

using namespace instrument_workflow;

namespace
{
using Result = AutoMapper::FileResult;

// The default of -2 for wanted means "the same note as placed". It can't be -1, because that
// already stands for "no note". With placed -1 and wanted 62 the result describes a file that was
// meant for D4 but got no key, which the duplicate cases need.
Result fileResult (const char* name, int fromName, int detected, int placed, int outcome, int wanted = -2)
{
    Result r;
    r.file = juce::File ("/samples").getChildFile (name);
    r.noteFromName = fromName;
    r.detectedNote = detected;
    r.rootNote = placed;
    r.outcome = outcome;
    r.autoRootNote = wanted == -2 ? placed : wanted;
    r.autoOutcome = outcome;
    return r;
}

Result byHand (Result r)
{
    r.placedByUser = true;
    return r;
}

// The take number shows up in the text only when it isn't 0: take 2 of layer "mf" reads "[mf
// layer, rr2]", take 0 of "pp" just "[pp layer]".
Result layered (Result r, const char* layer, int take)
{
    r.velocityRank = 0;
    r.velocityToken = layer;
    r.roundRobin = take;
    return r;
}

// Green and red are spelled out here while amber is read from the look and feel, so a new shade of
// green or red in the dialog has to be repeated here.
const juce::Colour green (0xff4fd3ac), red (0xffff7a7a);
} // namespace

TEST (ImportResultsRows, TextAndColourOfEveryStatus)
{
    // Outcomes are given as raw numbers, so renumbering the enum breaks this table. Notes 0 and
    // 127 are real keys (C-1 and G9), and only -1 means none. A hand placement hides the
    // disagreement between name and audio (c.wav), but it doesn't turn a file without a key green
    // (h.wav). Outcome 9 has no wording and expects an empty text in amber.
    const struct { Result result; const char* text; juce::Colour colour; } cases[] {
        { fileResult ("a.wav", 60, 60, 60, 0), "the name and the audio agree", green },
        { fileResult ("b.wav", 67, 69, 69, 1), "the name says G4, the audio sounds like A4 - placed on A4", OrvoLookAndFeel::accentAmber },
        { byHand (fileResult ("c.wav", 67, 69, 70, 1)), "placed by you", green },
        { fileResult ("d.wav", 67, 69, 67, 2), "the name says G4, the audio sounds like A4 - placed by the name", OrvoLookAndFeel::accentAmber },
        { fileResult ("e.wav", 0, -1, 0, 3), "the name says C-1; the audio gave no confident pitch to check it - placed by the name", OrvoLookAndFeel::accentAmber },
        { fileResult ("f.wav", -1, 127, 127, 4), "no note in the name - the audio sounds like G9", OrvoLookAndFeel::accentAmber },
        { fileResult ("g.wav", -1, 62, -1, 5), "left off the keyboard (the audio sounds like D4)", red },
        { byHand (fileResult ("h.wav", -1, -1, -1, 5)), "no note in the name and the audio gave no confident pitch - NOT placed", red },
        { fileResult ("i.wav", 60, 62, -1, 6, 62), "the name says C4, the audio sounds like D4, and another file already sits on D4 - NOT placed", red },
        { fileResult ("j.wav", 60, 60, -1, 6, 60), "another file already sits on C4 - NOT placed", red },
        { layered (fileResult ("k.wav", -1, -1, -1, 6, 64), "mf", 2),
          "another file is already the same layer and take on E4 - NOT placed [mf layer, rr2]", red },
        { layered (fileResult ("l.wav", 60, 60, 60, 0), "pp", 0), "the name and the audio agree [pp layer]", green },
        { fileResult ("m.wav", 60, 60, 60, 9), "", OrvoLookAndFeel::accentAmber },
        { fileResult ("n.wav", 60, -1, -1, 7), "couldn't be read as audio - NOT placed", red },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ImportResultsDialogContent::rowText (c.result), c.text) << c.result.file.getFileName();
        EXPECT_EQ (ImportResultsDialogContent::rowColour (c.result), c.colour) << c.result.file.getFileName();
    }
}

TEST_F (InstrumentWorkflowTest, ImportResultsCountsFilesToCheckAndFiltersThem)
{
    // A reference to the engine's own list: the pushes here and the resizes further down change
    // what the dialog reads.
    auto& stored = processor().samplerEngine.getLastAutoMapResultsForReview();
    for (int i = 0; i < 12; ++i)
        stored.push_back (fileResult ("placed.wav", 40 + i, 40 + i, 40 + i, 0));
    // These come after the 12 placed files, so cutting the list to 13 below leaves exactly one
    // file to check.
    for (int i = 0; i < 8; ++i)
        stored.push_back (fileResult ("left.wav", -1, -1, -1, 5));

    ImportResultsDialogContent content (processor().samplerEngine, processor().templateEdits, processor().output);
    EXPECT_EQ (content.titleLabel.getText(), "Import Results: 12 files are on the keyboard, 8 not placed");
    EXPECT_TRUE (content.helpLabel.getText().startsWith ("8 files are worth a look (red or amber)."));
    EXPECT_EQ (content.getRows().size(), 20u);
    EXPECT_TRUE (content.saveButton.isEnabled());

    // The synchronous notification runs the toggle's handler before the row count is read on the
    // next line.
    content.onlyToCheckToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (content.getRows().size(), 8u);

    // The list changes behind the dialog's back, so the rows and labels are stale until
    // rebuildRows() runs. One remaining file also tests the singular wording.
    stored.resize (13);
    content.rebuildRows();
    EXPECT_TRUE (content.helpLabel.getText().startsWith ("1 file is worth a look"));

    // Once nothing is left to check the switch stays usable until it is turned off.
    stored.resize (12);
    content.rebuildRows();
    EXPECT_EQ (content.titleLabel.getText(), "Import Results: 12 files are on the keyboard");
    EXPECT_TRUE (content.onlyToCheckToggle.isEnabled());
    content.onlyToCheckToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (content.onlyToCheckToggle.isEnabled());
}

TEST_F (InstrumentWorkflowTest, ImportResultsCorrectionsKeepHandPlacedFilesAndSettleDuplicates)
{
    auto& stored = processor().samplerEngine.getLastAutoMapResultsForReview();
    // File a is placed on 62 by its audio although its name says 60, b has 62 from both sources,
    // and c sits on 64 by its name although it sounds like 65. So a and b compete for the same
    // key.
    stored = { fileResult ("a_C4.wav", 60, 62, 62, 1), fileResult ("b_D4.wav", 62, 62, 62, 0, 62), fileResult ("c_E4.wav", 64, 65, 64, 2) };
    AutoMapper::settleDuplicatesInResults (stored);
    ASSERT_EQ (stored[0].outcome, AutoMapper::Duplicate);   // b agrees, so it keeps D4

    ImportResultsDialogContent content (processor().samplerEngine, processor().templateEdits, processor().output);
    // The first argument is the position in the stored list, so 2 is file c.
    content.noteChosen (2, 62);   // by hand onto b's note: the hand wins, b is pushed off
    EXPECT_EQ (stored[2].rootNote, 62);
    EXPECT_EQ (stored[1].outcome, AutoMapper::Duplicate);
    EXPECT_TRUE (ImportResultsDialogContent::rowText (stored[1]).endsWith (" - NOT placed"));

    // Note -1 takes the file off the keyboard. File b can return because its wanted note, 62, was
    // kept apart from its placed note while it was pushed off.
    content.noteChosen (2, -1);   // moved away again: b gets its wanted note back
    EXPECT_EQ (stored[2].outcome, AutoMapper::NotPlaced);
    EXPECT_EQ (stored[1].rootNote, 62);
    EXPECT_EQ (stored[1].outcome, AutoMapper::Agreed);

    // Going by the names moves a to 60, where nothing competes with it. Going by the audio sends
    // it back to 62, which b holds, so a keeps 62 as its wanted note but ends up with no key.
    content.useFileNames();
    EXPECT_EQ (stored[0].rootNote, 60);
    EXPECT_EQ (stored[0].outcome, AutoMapper::KeptName);
    content.useAudio();
    EXPECT_EQ (stored[0].autoRootNote, 62);
    EXPECT_EQ (stored[0].rootNote, -1);
    EXPECT_EQ (stored[0].outcome, AutoMapper::Duplicate);   // b agrees and holds D4
    content.useFileNames();
    EXPECT_EQ (stored[0].rootNote, 60);
    EXPECT_EQ (stored[2].rootNote, -1);   // set by hand: through both
    EXPECT_TRUE (stored[2].placedByUser);
}

TEST_F (InstrumentWorkflowTest, ImportResultsKeepAFileWithoutAudioOffTheKeyboard)
{
    auto& stored = processor().samplerEngine.getLastAutoMapResultsForReview();
    // The second file has a usable note in its name, 74, but no audio. That makes it the one a
    // correction by name could wrongly put on a key.
    stored = { fileResult ("Keys_C4.wav", 60, 60, 60, AutoMapper::Agreed),
               fileResult ("Keys_D5.wav", 74, -1, -1, AutoMapper::Unreadable) };

    // Put on a key by its name, the file would sound as silence there.
    ImportResultsDialogContent content (processor().samplerEngine, processor().templateEdits, processor().output);
    ASSERT_EQ (content.getRows().size(), 2u);
    EXPECT_TRUE (content.getRows()[0]->noteMenu.isEnabled());
    EXPECT_FALSE (content.getRows()[1]->noteMenu.isEnabled());
    EXPECT_FALSE (content.getRows()[1]->playButton.isEnabled());
    EXPECT_FALSE (content.useFileNamesButton.isEnabled());

    // Both methods are called directly, past the disabled controls, so the refusal has to come
    // from the methods themselves. Neither a bulk correction nor a choice by hand may place the
    // unreadable file or mark it as placed by the user.
    content.useFileNames();
    content.noteChosen (1, 74);
    EXPECT_EQ (stored[1].rootNote, -1);
    EXPECT_EQ (stored[1].outcome, AutoMapper::Unreadable);
    EXPECT_FALSE (stored[1].placedByUser);
}

TEST_F (InstrumentWorkflowTest, ImportResultsPitchStepsShowTheShiftOrTheRefusal)
{
    Zone zone;
    // Two semitones below the top MIDI note: the steps to 126 and 127 fit, and the third would
    // reach 128 and has to be refused.
    zone.rootNote = 125;
    auto mapped = std::make_unique<Instrument>();
    mapped->zones = { zone };
    processor().samplerEngine.rememberAutoMap (1, std::move (mapped), { fileResult ("a.wav", 60, 60, 60, 0) });

    ImportResultsDialogContent content (processor().samplerEngine, processor().templateEdits, processor().output);
    juce::StringArray errors;
    content.onError = [&] (const juce::String& text) { errors.add (text); };
    EXPECT_EQ (content.pitchShiftLabel.getText(), "Pitch shift: none");

    content.pitchUpButton.triggerClick();
    // triggerClick() only posts the click, so the message loop must run before the label can
    // change.
    orvo::test::runMessageLoopFor (20);
    EXPECT_EQ (content.pitchShiftLabel.getText(), "Pitch shift: +1 semitone on every file");
    content.pitchUpButton.triggerClick();
    orvo::test::runMessageLoopFor (20);
    EXPECT_EQ (content.pitchShiftLabel.getText(), "Pitch shift: +2 semitones on every file");
    EXPECT_TRUE (errors.isEmpty());

    content.pitchUpButton.triggerClick();
    orvo::test::runMessageLoopFor (20);
    // A refused step reports one error and leaves the shift at the last value that fitted.
    EXPECT_EQ (errors, juce::StringArray ("Can't shift further - a sample would go out of MIDI range."));
    EXPECT_EQ (content.pitchShiftLabel.getText(), "Pitch shift: +2 semitones on every file");
}
