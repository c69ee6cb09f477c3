// The drum chooser: its rows for a kit and for an empty channel, adding a lane and replacing a
// lane's key in key order as one undo step, refusing a key in use, previews through the keyboard
// state, and choices that arrive after the part or lane went.
#include "editor/parts/DrumPanelFixture.h"
#include "editor/parts/DrumChooser.h"

using namespace orvo::test;

/** The chooser's controls, for these tests only. */
struct DrumChooserAccess
{
    static juce::ListBox& list (DrumChooser& c)          { return c.list; }
    static juce::TextButton& chooseButton (DrumChooser& c) { return c.chooseButton; }
    static juce::TextButton& closeButton (DrumChooser& c)  { return c.closeButton; }
};

namespace drumchoosertest
{
using CA = DrumChooserAccess;

/** Every note-on and note-off the keyboard state sees, as "on 1 36" or "off 1 36". */
struct NoteLog : juce::MidiKeyboardStateListener
{
    // In order of arrival, so a test can check that one drum ends before the next begins.
    std::vector<juce::String> events;
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        // The velocity is written with two decimals, so 0.85 can be compared as text without float
        // rounding; the note-off leaves its velocity out.
        events.push_back ("on " + juce::String (channel) + " " + juce::String (note) + " " + juce::String (velocity, 2));
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.push_back ("off " + juce::String (channel) + " " + juce::String (note));
    }
};

// Opens the chooser through the panel and works it by its own controls. The chooser lives in the
// prompts' call-out slot, and its rows are fixed when it opens, so a test can change the lanes or
// the selection afterwards and see how a late choice is handled.
class DrumChooserTest : public DrumPanelFixture
{
protected:
    // Lane -1 opens the chooser for adding a drum; a lane index opens it for replacing that lane's
    // drum. The returned reference lasts until the call-out is reset, which the next open does.
    DrumChooser& open (int lane)
    {
        // Empties the slot first, so a chooser left from an earlier call cannot be taken for the
        // new one.
        callOut().reset();
        panel.showDrumChooser (lane, { 10, 20, 30, 40 });
        auto* chooser = dynamic_cast<DrumChooser*> (callOut().get());
        // A function that returns a reference cannot use the ASSERT macros, which return void; the
        // exception fails the test instead.
        if (chooser == nullptr)
            throw std::runtime_error ("no drum chooser opened");
        return *chooser;
    }

    // The row index, or -1 when the key has no row.
    static int rowOf (DrumChooser& chooser, int note)
    {
        const auto& entries = chooser.getEntries();
        for (size_t row = 0; row < entries.size(); ++row)
            if (entries[row].note == note)
                return (int) row;
        return -1;
    }

    /** Selects the row of a key and presses the choose button; false when it was disabled. */
    static bool choose (DrumChooser& chooser, int note)
    {
        CA::list (chooser).selectRow (rowOf (chooser, note));
        auto& button = CA::chooseButton (chooser);
        // Calling onClick directly goes past the button's disabled state, so that state is checked
        // by hand first.
        if (! button.isEnabled())
            return false;
        button.onClick();
        return true;
    }

    static juce::String rowText (DrumChooser& chooser, int note) { return chooser.getRowText (rowOf (chooser, note)); }
};

TEST_F (DrumChooserTest, RowsComeFromTheKitOrElseFromGeneralMidi)
{
    installDrumParts ({});

    // An empty channel: every General MIDI drum key.
    auto& empty = open (-1);
    // Keys 35 to 84 with both ends included make 50 rows, so row 3 is key 38, the Snare.
    ASSERT_EQ (empty.getEntries().size(), 50u);
    EXPECT_EQ (empty.getEntries().front().note, 35);
    EXPECT_EQ (empty.getEntries().front().name, "Kick 2");
    EXPECT_EQ (empty.getEntries()[3].name, "Snare");
    EXPECT_EQ (empty.getEntries().back().note, 84);
    EXPECT_EQ (empty.getEntries().back().name, "Bell Tree");
    EXPECT_EQ (empty.getBounds(), juce::Rectangle<int> (0, 0, 250, 340));
    EXPECT_EQ (callOutArea(), juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_EQ (CA::chooseButton (empty).getButtonText(), "Add");
    EXPECT_FALSE (CA::chooseButton (empty).isEnabled()) << "nothing selected yet";

    // A kit naming only keys outside the list: still every key, by General MIDI name.
    loadKit ({ { 30, "Low Boom" }, { 90, "Zap" } });
    EXPECT_EQ (open (-1).getEntries().size(), 50u);

    // A kit naming three keys: exactly those, by the kit's names.
    loadKit ({ { 42, "Tight Hat" }, { 36, "Deep Kick" }, { 38, "Crack" }, { 20, "Outside" } });
    std::vector<std::pair<int, juce::String>> rows;
    for (const auto& entry : open (-1).getEntries())
        rows.emplace_back (entry.note, entry.name);
    EXPECT_EQ (rows, (std::vector<std::pair<int, juce::String>> { { 36, "Deep Kick" }, { 38, "Crack" }, { 42, "Tight Hat" } }));

    // No drum part: nothing opens.
    select (2);
    // Emptied first, or the check below would find the chooser of the previous step.
    callOut().reset();
    panel.showDrumChooser (-1, {});
    EXPECT_EQ (callOut(), nullptr);
}

TEST_F (DrumChooserTest, AddingOffersOnlyKeysThePatternLacks)
{
    // Key 36 has a hit and 42 has none: a lane marks its key as used even when its steps are
    // empty.
    installDrumParts ({ drumLane (36, { { 0, 100 } }), drumLane (42) });
    auto& chooser = open (-1);

    EXPECT_EQ (rowText (chooser, 36), "Kick  (in the pattern)");
    EXPECT_EQ (rowText (chooser, 42), "Closed Hat  (in the pattern)");
    EXPECT_EQ (rowText (chooser, 38), "Snare");
    // The row can be selected, but the button stays disabled, so the lanes are untouched.
    EXPECT_FALSE (choose (chooser, 36));
    EXPECT_EQ (lanes().size(), 2u);

    ASSERT_TRUE (choose (chooser, 38));
    // 38 goes between 36 and 42, not at the end: lanes stay in key order.
    EXPECT_EQ (keys(), (std::vector<int> { 36, 38, 42 }));
    EXPECT_EQ (lanes()[1], drumLane (38)) << "a new lane has the defaults";
    EXPECT_EQ (lastStep(), "Drum Pattern");
    ASSERT_TRUE (harness->undoHistory.undo());
    EXPECT_EQ (keys(), (std::vector<int> { 36, 42 }));
}

TEST_F (DrumChooserTest, ReplacingMovesTheLaneToItsNewKeysPlace)
{
    // Steps, mute and volume differ from the defaults, so a lane rebuilt from scratch instead of
    // moved would fail the comparison below.
    auto kick = drumLane (36, { { 0, 120 }, { 8, 90 } });
    kick.muted = true;
    kick.volume = 0.5f;
    installDrumParts ({ kick, drumLane (38), drumLane (42) });

    auto& chooser = open (0);
    EXPECT_EQ (chooser.getCurrentNote(), 36);
    EXPECT_EQ (CA::chooseButton (chooser).getButtonText(), "Replace");
    EXPECT_EQ (rowText (chooser, 36), "Kick  (this drum)");
    EXPECT_EQ (rowText (chooser, 38), "Snare  (in the pattern)");
    // Both the lane's own drum and a drum held by another lane are refused.
    EXPECT_FALSE (choose (chooser, 36));
    EXPECT_FALSE (choose (chooser, 42));

    ASSERT_TRUE (choose (chooser, 49));
    // Changing 36 to 49 takes the lane from first to last place.
    EXPECT_EQ (keys(), (std::vector<int> { 38, 42, 49 }));
    auto moved = kick;
    moved.key = 49;
    EXPECT_EQ (lanes()[2], moved) << "the lane keeps its steps and levels";
    ASSERT_TRUE (harness->undoHistory.undo());
    // One undo restores both the old key and the old place.
    EXPECT_EQ (lanes(), (std::vector<DrumLane> { kick, drumLane (38), drumLane (42) }));
}

TEST_F (DrumChooserTest, TheReplacedDrumsRowIsScrolledIntoView)
{
    installDrumParts ({ drumLane (36), drumLane (80) });
    auto& chooser = open (1);
    auto& list = CA::list (chooser);
    // Rows run from key 35, so key 80 is row 45, far enough down that the list has to scroll to
    // show it.
    const int rowTop = rowOf (chooser, 80) * list.getRowHeight();
    const int viewTop = list.getViewport()->getViewPositionY();

    // Shows that the list did scroll; the next two checks need the whole row, top and bottom,
    // inside the view.
    EXPECT_GT (viewTop, 0);
    EXPECT_LE (viewTop, rowTop);
    EXPECT_LE (rowTop + list.getRowHeight(), viewTop + list.getViewport()->getViewHeight());
    // The row is shown but not selected, so nothing is ready to be chosen yet.
    EXPECT_EQ (list.getSelectedRow(), -1);
}

TEST_F (DrumChooserTest, AKeyTakenMeanwhileIsRefused)
{
    // Once for adding a drum and once for replacing lane 0's.
    for (const int lane : { -1, 0 })
    {
        installDrumParts ({ drumLane (36), drumLane (38) });
        auto& chooser = open (lane);
        // Takes key 40 after the chooser built its rows, so the row still looks free and the
        // button works; the refusal has to come from the lanes as they are at the moment of
        // choosing.
        panel.editLanes ([] (std::vector<DrumLane>& l) { l.push_back (drumLane (40)); });
        // The edit above may have recorded a step of its own; without it, anything left to undo
        // would come from the choice.
        undoManager().clearUndoHistory();

        ASSERT_TRUE (choose (chooser, 40)) << "free when the chooser opened";
        EXPECT_EQ (keys(), (std::vector<int> { 36, 38, 40 })) << "lane " << lane;
        EXPECT_FALSE (undoManager().canUndo());
    }

    std::vector<DrumLane> lanesWithDuplicate { drumLane (36), drumLane (38) };
    // Lane 1 may not take 36, which lane 0 holds; the function returns false and leaves the lanes
    // as they were.
    EXPECT_FALSE (DrumChooser::chooseKey (lanesWithDuplicate, 1, 36));
    EXPECT_FALSE (DrumChooser::chooseKey (lanesWithDuplicate, 5, 40)) << "no such lane";
    EXPECT_EQ (lanesWithDuplicate, (std::vector<DrumLane> { drumLane (36), drumLane (38) }));
}

TEST_F (DrumChooserTest, AChoiceAfterItsPartOrLaneWentDoesNothing)
{
    const struct
    {
        const char* what;
        int lane;
        std::function<void()> meanwhile;
    } changes[] {
        { "another drum part selected (add)", -1, [this] { select (1); } },
        { "another drum part selected (replace)", 1, [this] { select (1); } },
        { "a Generative part selected", 1, [this] { select (2); } },
        { "the lane removed", 1, [this] { panel.editLanes ([] (std::vector<DrumLane>& l) { l.pop_back(); }); } },
    };

    for (const auto& change : changes)
    {
        // Part 0 has two lanes and part 1 has one; index 2 is the Generative part. Key 50 is free
        // in both drum parts, so a choice that landed in the wrong one would be visible.
        installDrumParts ({ drumLane (36), drumLane (38) }, { drumLane (36) });
        auto& chooser = open (change.lane);
        change.meanwhile();
        // Taken after the change, since removing the lane alters part 0 itself.
        const auto before0 = lanes (0);
        undoManager().clearUndoHistory();

        // The button still works, because the chooser keeps the rows it opened with; it is the
        // choice that comes to nothing.
        ASSERT_TRUE (choose (chooser, 50)) << change.what;
        EXPECT_EQ (lanes (0), before0) << change.what;
        EXPECT_EQ (keys (1), (std::vector<int> { 36 })) << change.what;
        EXPECT_FALSE (undoManager().canUndo()) << change.what;
    }

    // A lane added before the replaced one: the choice follows its drum.
    installDrumParts ({ drumLane (36), drumLane (38, { { 3, 99 } }) });
    auto& chooser = open (1);
    // Inserting 35 shifts the chosen lane from index 1 to 2. Going by the old index would have
    // replaced 36 instead of 38.
    panel.editLanes ([] (std::vector<DrumLane>& l) { l.insert (l.begin(), drumLane (35)); });
    ASSERT_TRUE (choose (chooser, 50));
    EXPECT_EQ (keys(), (std::vector<int> { 35, 36, 50 }));
    // The hit at step index 3 came from the 38 lane, so this is that lane with a new key.
    EXPECT_EQ (lanes()[2].velocities[3], 99);

    // The panel gone.
    auto gone = std::make_unique<DrumPatternPanel> (drumPanelTopics (*harness), prompts);
    const auto callOutsBefore = prompts.callOuts.size();
    gone->showDrumChooser (-1, {});
    ASSERT_EQ (prompts.callOuts.size(), callOutsBefore + 1);
    // Takes the chooser out of the prompts' slot, so the test owns it and it outlives the panel
    // deleted below.
    const auto orphan = std::move (callOut());
    ASSERT_NE (orphan, nullptr);
    gone.reset();
    ASSERT_TRUE (choose (dynamic_cast<DrumChooser&> (*orphan), 60));
    EXPECT_EQ (keys(), (std::vector<int> { 35, 36, 50 }));
}

TEST_F (DrumChooserTest, ARowPlaysItsDrumOnThePartsChannelUntilTheNextOrTheEnd)
{
    installDrumParts ({}, { drumLane (36) });
    // The second part plays MIDI channel 2, the channel seen in the log.
    select (1);
    NoteLog log;
    harness->keyboardState.addListener (&log);

    {
        auto& chooser = open (-1);
        auto& list = CA::list (chooser);
        const auto noEvent = SyntheticMouse (chooser).event ({}, {}, false);
        const auto click = [&] (int note) { chooser.listBoxItemClicked (rowOf (chooser, note), noEvent); };

        click (36);
        EXPECT_TRUE (chooser.isTimerRunning());
        list.selectRow (rowOf (chooser, 36));
        EXPECT_FALSE (CA::chooseButton (chooser).isEnabled()) << "a used row plays but cannot be chosen";
        click (38);
        // Called directly so the note ends now, without waiting for the timer.
        chooser.timerCallback();
        EXPECT_FALSE (chooser.isTimerRunning());
        // Rows run from 0 to 49, so -1 and 50 lie just outside; neither leaves a trace in the log.
        chooser.listBoxItemClicked (-1, noEvent);
        chooser.listBoxItemClicked (50, noEvent);

        // Two further ways for a note to end: the close button for 40, and the deletion of the
        // chooser for 42.
        click (40);
        CA::closeButton (chooser).onClick();
        click (42);
        callOut().reset(); // the call-out closing deletes the chooser
    }

    // Each note-on is followed by its own note-off: 36 is ended by the click on 38, and 38 by the
    // timer. Selecting a row adds no event.
    EXPECT_EQ (log.events, (std::vector<juce::String> { "on 2 36 0.85", "off 2 36", "on 2 38 0.85", "off 2 38",
                                                        "on 2 40 0.85", "off 2 40", "on 2 42 0.85", "off 2 42" }));
    // The log is a local that goes before the harness does, so the keyboard state must not keep a
    // pointer to it.
    harness->keyboardState.removeListener (&log);
}
} // namespace drumchoosertest

namespace drumchoosertest
{
TEST (DrumChooserLifetime, AChooserOutlivingItsProcessorClosesQuietly)
{
    // The application quits with the call-out open: the processor goes first.
    auto processor = std::make_unique<OrvoSamplerAudioProcessor> (true);
    // Built without a panel, so the test alone decides which goes first, the chooser or the
    // processor whose keyboard state it was given.
    auto chooser = std::make_unique<DrumChooser> (processor->keyboardState, processor->getLifetimeToken(), 10,
                                                  std::vector<DrumChooser::Entry> { { 36, "Kick", false } }, -1, "Add", [] (int) {});
    chooser->listBoxItemClicked (0, SyntheticMouse (*chooser).event ({}, {}, false));
    // The note has to be sounding, or the chooser would have nothing to end when it is deleted.
    EXPECT_TRUE (processor->keyboardState.isNoteOn (10, 36));

    // This order is the point of the test: deleting the chooser would normally end its note, but
    // the keyboard state is gone by then. Nothing is checked afterwards; getting through the
    // deletion is the result.
    processor.reset();
    chooser.reset();
}
} // namespace drumchoosertest
