// The header's global controls: transport, metronome blink, MIDI learn, key, scale and meter, Master
// FX and the page tabs.
#include "EditorFixture.h"

#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"
#include "ui/PaintProbe.h"

using namespace orvo::test;

/** The header's controls, for these tests only. */
struct HeaderAccess
{
    // Each accessor hands out a live reference into the open editor, so it is good for as long as
    // that editor is and has to be fetched again after a reopen.
    static WordmarkImageButton& playStop (Editor& e)     { return e.headerBar().playStopButton(); }
    static MetronomeIconButton& metronome (Editor& e)    { return e.headerBar().metronomeButton(); }
    static juce::TextButton& midiLearn (Editor& e)       { return e.headerBar().midiLearnButton(); }
    static juce::ComboBox& keyRoot (Editor& e)           { return e.headerBar().keyRootBox(); }
    static juce::ComboBox& keyMode (Editor& e)           { return e.headerBar().keyModeBox(); }
    static juce::Component& refusalNotice (Editor& e)    { return e.headerBar().keyScaleRefusalNotice(); }
    static juce::ComboBox& meter (Editor& e)             { return e.headerBar().meterBox(); }
    static juce::TextButton& masterFx (Editor& e)        { return e.headerBar().masterFxButton(); }
    static juce::TextButton& generativeTab (Editor& e)   { return e.partPages().tabButton (Editor::TopLevelTab::Generative); }
    static juce::TextButton& midiTab (Editor& e)         { return e.partPages().tabButton (Editor::TopLevelTab::MIDI); }
    static juce::TextButton& arrangeTab (Editor& e)      { return e.partPages().arrangeTabButton(); }
    // The Runs tab is picked by its position, index 1 among the generative section buttons, so
    // reordering those sections would make this return a different tab without any compile error.
    static juce::TextButton& runsTab (Editor& e)         { return e.partPages().generativeSections()[1]; }
    static juce::Component& runChanceKnob (Editor& e)    { return e.partPages().generative().runChanceKnob.slider; }
    static juce::Component& enterAtKnob (Editor& e)      { return e.partPages().arrangeView().arrangeEnterKnob.slider; }
    static juce::Component& midiNotice (Editor& e)       { return e.partPages().noticeLabelFor (Editor::TopLevelTab::MIDI); }
    static OrvoKeyboardComponent& keyboard (Editor& e)   { return e.keyboardBand().keyboard(); }
};

namespace
{
/** A click as the mouse gives it: toggles a toggling button, then runs its click handler. */
void click (juce::Button& button)
{
    // triggerClick posts a message instead of calling the handler, so the message loop has to run
    // before the effect can be seen. A check made straight after this line would still read the
    // old state.
    button.triggerClick();
    runMessageLoopFor (30);
}

/** True when some pixel of the picture is drawn. */
bool hasInk (const juce::Image& image)
{
    // Alpha has to exceed 128 of 255, so faint edge smoothing doesn't count as drawing. An invalid
    // image has zero width and height, skips both loops and gives false.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
                return true;
    return false;
}
} // namespace

class HeaderControlsTest : public EditorTest
{
protected:
    // Replaces the editor, which ends the previous one together with its buttons and boxes. Tests
    // call this after installing parts and before they take references to controls.
    void reopenEditor() { editor = openEditor(); }

    // Installs a plan with a single change in measure 2. Beats count from 1, so a change at 4.0
    // sits on the last beat of a 4/4 measure and has no place in 3/4. The schedule switch keeps
    // its default.
    void placeKeyScaleChangeAtBeat (double beat)
    {
        GenerativeTemplate::KeyScalePlan plan;
        GenerativeTemplate::KeyScaleChange change;
        change.measure = 2;
        change.beat = beat;
        plan.keyScaleChanges.push_back (change);
        processor().templateEdits.setKeyScaleChanges (plan);
    }

    // Reads the live template afresh on each call, so it sees edits, undos and redos made since
    // the last one. The index isn't checked and must be below the number of installed parts.
    bool snapToScale (size_t part) { return processor().templateEdits.copyLiveTemplate().parts[part].midiSnapToScale; }
};

TEST_F (HeaderControlsTest, PlayAndStopDriveTheTransport)
{
    auto& transport = processor().transport;
    auto& button = HeaderAccess::playStop (*editor);

    click (button);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (transport.isRestartPending()); // from the first measure
    // The click raises a request, and the next rendered audio block takes it. Without this block
    // the restart flag would still be up.
    harness.renderBlock (512);
    EXPECT_FALSE (transport.isRestartPending());

    click (button);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE (transport.isReleasePending());
    harness.renderBlock (512);
    // One 512-sample block has already run off the three-second countdown, about 0.012 s at 44.1
    // kHz, so the value is allowed to be slightly under 3 but not above it.
    EXPECT_GT (transport.getStopCountdownSeconds(), 2.9);
    EXPECT_LE (transport.getStopCountdownSeconds(), 3.0);

    // A button already showing the transport's state asks nothing of it.
    button.setToggleState (false, juce::sendNotificationSync);
    // The blocks rendered after each click have taken both requests by now, so a raised flag here
    // could come from nothing but the call above. The button was already off, and JUCE sends no
    // notification for an unchanged toggle state.
    EXPECT_FALSE (transport.isRestartPending());
    EXPECT_FALSE (transport.isReleasePending());
}

TEST_F (HeaderControlsTest, StoppingFadesTheLitKeysOverTheirPartsRelease)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Generative });
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        // The two releases fall on either side of the shortest fade: 0.05 s is 50 ms and gets
        // raised to 120 ms, while 0.5 s is kept as 500 ms.
        t.parts[0].release = 0.05f;
        t.parts[1].release = 0.5f;
    });
    reopenEditor();
    HeaderAccess::keyboard (*editor).setClock ([] { return 1000.0; }); // no fade runs out while the test looks
    click (HeaderAccess::playStop (*editor));
    auto& state = processor().keyboardState;
    // The notes go straight into the keyboard state, without the engine playing them. MIDI
    // channels count from 1 and parts from 0, so channel 1 lights a key for part 0 and channel 2
    // for part 1.
    state.noteOn (1, 60, 1.0f);
    state.noteOn (2, 64, 1.0f);

    click (HeaderAccess::playStop (*editor));

    const auto& fades = HeaderAccess::keyboard (*editor).getFadingNotes();
    // Stops the test when the count is wrong, since the checks below index both entries. They also
    // expect the fades in the order 60, then 64.
    ASSERT_EQ (fades.size(), 2u);
    EXPECT_EQ (fades[0].note, 60);
    EXPECT_EQ (fades[0].part, 0);
    EXPECT_DOUBLE_EQ (fades[0].fadeMs, 120.0); // never shorter than 120 ms
    EXPECT_EQ (fades[1].note, 64);
    EXPECT_EQ (fades[1].part, 1);
    EXPECT_NEAR (fades[1].fadeMs, 500.0, 1.0e-3);
    // The mask 0xffff covers all 16 MIDI channels, so the key must be up whichever channel lit it.
    // The fade is drawn from its own list while the note itself is already off.
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 60));
    EXPECT_FALSE (state.isNoteOnForChannels (0xffff, 64));
}

TEST_F (HeaderControlsTest, MetronomeBlinksWithTheBeatOnlyWhilePlaying)
{
    auto& metronome = HeaderAccess::metronome (*editor);
    // This must stay a reference to the running count. The loops below wait for its position to
    // move as blocks are rendered, and with a copy they would not end.
    const auto& count = processor().output.getMetronome();
    // Dark means both a zero level and no downbeat flag, so a stale flag left from an earlier beat
    // fails too. The text names the phase that failed.
    const auto expectDark = [&metronome] (const char* when)
    {
        EXPECT_EQ (metronome.blinkLevel, 0.0f) << when;
        EXPECT_FALSE (metronome.blinkOnDownbeat) << when;
    };

    // Before the first audio block no beat has been counted: dark, stopped or started.
    editor->headerBar().updateMetronomeBlink();
    expectDark ("stopped, before the first block");
    click (HeaderAccess::playStop (*editor));
    editor->headerBar().updateMetronomeBlink();
    expectDark ("started, before the first block");

    // The first block brings the count to the first beat of a bar: bright and white.
    harness.renderBlock (512);
    // Makes sure a tempo has been set before the count is used in arithmetic: the remainder taken
    // further down divides by samplesPerBeat. It also makes a beat longer than one 512-sample
    // block.
    ASSERT_GT (count.samplesPerBeat, 1000);
    editor->headerBar().updateMetronomeBlink();
    EXPECT_GT (metronome.blinkLevel, 0.9f);
    EXPECT_TRUE (metronome.blinkOnDownbeat);

    // Half way through the second beat the flash has mostly faded, and it is not a downbeat.
    while (count.position < count.samplesPerBeat * 3 / 2)
        harness.renderBlock (512);
    // The position counts on across beats, so one and a half beats lies in the middle of the
    // second. With 22050 samples to a beat the wait ends at 33075 or less than one block later.
    editor->headerBar().updateMetronomeBlink();
    EXPECT_LT (metronome.blinkLevel, 0.2f);
    EXPECT_GT (metronome.blinkLevel, 0.0f);
    EXPECT_FALSE (metronome.blinkOnDownbeat);

    // The switch is turned off in the middle of a flash that still had some light, so darkness
    // here comes from the switch and not from the fade.
    processor().transport.setTempoBlink (false);
    editor->headerBar().updateMetronomeBlink();
    expectDark ("tempo blink off");

    // Stopping puts the light out at once, wherever the beat was, and it stays out while the
    // count runs on for the click.
    processor().transport.setTempoBlink (true);
    // Renders on until the position is within the first eighth of a beat, where the flash is still
    // strong. With 22050 samples to a beat that is a remainder of 2756 or less, a stretch wider
    // than one block.
    while (count.position % count.samplesPerBeat > count.samplesPerBeat / 8)
        harness.renderBlock (512);
    editor->headerBar().updateMetronomeBlink();
    // The light has to be clearly on just before the stop. Otherwise the darkness checked next
    // could be an ordinary fade.
    ASSERT_GT (metronome.blinkLevel, 0.5f);
    click (HeaderAccess::playStop (*editor));
    editor->headerBar().updateMetronomeBlink();
    expectDark ("stopped");
    // Sixty blocks are 30720 samples, about 0.7 s at 44.1 kHz. At 22050 samples to a beat a new
    // beat begins within the loop, and it must not light the button again.
    for (int block = 0; block < 60; ++block)
    {
        harness.renderBlock (512);
        editor->headerBar().updateMetronomeBlink();
        ASSERT_EQ (metronome.blinkLevel, 0.0f) << "block " << block;
    }
}

TEST_F (HeaderControlsTest, TheMarkAndTheWordmarkAreTheBundledPicturesOrLetteringWithoutThem)
{
    const auto resources = orvo::test::builtResourcesFolder();
    const auto mark = juce::ImageFileFormat::loadFrom (resources.getChildFile ("ORVO_mark_transparent.png"));
    const auto wordmark = juce::ImageFileFormat::loadFrom (resources.getChildFile ("ORVO_wordmark.png"));
    ASSERT_TRUE (mark.isValid() && wordmark.isValid()) << "the build draws both into " << resources.getFullPathName();

    {
        // The override lasts until the end of this inner block, and the editor is opened while it
        // holds. The block ends before the second override is set up, so the two don't overlap.
        ScopedResourcesFolder bundled (resources);
        reopenEditor();
        EXPECT_TRUE (paintprobe::samePicture (EditorAccess::productButton (*editor).getNormalImage(), mark));
        EXPECT_TRUE (paintprobe::samePicture (HeaderAccess::playStop (*editor).image, wordmark));
    }

    // Resources without the pictures: the header still shows both marks, drawn as lettering.
    orvo::test::TemporaryFolder bare;
    // Declared after the temporary folder and therefore destroyed before it, so the override is
    // lifted while the folder object still exists.
    ScopedResourcesFolder missing (bare.getFolder());
    reopenEditor();
    for (const auto& shown : { EditorAccess::productButton (*editor).getNormalImage(), HeaderAccess::playStop (*editor).image })
    {
        // An empty picture would also differ from both bundled ones, so the comparison below
        // proves nothing until something is known to be drawn.
        EXPECT_TRUE (hasInk (shown));
        EXPECT_FALSE (paintprobe::samePicture (shown, mark) || paintprobe::samePicture (shown, wordmark));
    }
}

TEST_F (HeaderControlsTest, MidiLearnButtonArmsAndDisarmsLearning)
{
    auto& map = processor().externalControlMap;

    click (HeaderAccess::midiLearn (*editor));
    EXPECT_TRUE (map.isLearning());
    // Sets the parameter waiting for a controller by hand, so that the second click has something
    // to drop. Disarming must clear it as well as end learning, or the next round would begin with
    // an old target.
    map.setPendingLearnParamID (ParamIDs::masterGain);

    click (HeaderAccess::midiLearn (*editor));
    EXPECT_FALSE (map.isLearning());
    EXPECT_TRUE (map.getPendingLearnParamID().isEmpty());
}

TEST_F (HeaderControlsTest, MeterThatDropsAKeyScaleChangeIsRefused)
{
    // The meter's beats: 2/4 2, 3/4 3, 4/4 4, 5/8 2, 6/8 3, 7/8 3, 9/8 4.
    struct Case
    {
        double changeBeat;
        const char* meter;
        // The id of the item in the box, which counts from 1, while the parameter counts from 0.
        // 4/4 has id 3 and parameter value 2.
        int meterId;
        bool accepted;
    };
    // The cases sit on both sides of the limit: a change on beat 3 fits 7/8, which has exactly
    // three beats, but not 5/8 with two. A change on beat 1 fits even the shortest meters.
    const Case cases[] {
        { 4.0, "3/4", 2, false }, { 4.0, "4/4", 3, true }, { 4.0, "9/8", 7, true },
        { 3.0, "5/8", 4, false }, { 3.0, "7/8", 6, true },
        { 1.0, "2/4", 1, true }, { 1.0, "5/8", 4, true },
    };

    auto& box = HeaderAccess::meter (*editor);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.meter) + " with a change at beat " + juce::String (c.changeBeat));
        placeKeyScaleChangeAtBeat (c.changeBeat);
        // Every case starts from 4/4, whatever the case before it left. The box must follow the
        // parameter at once, because no message loop runs before the next check.
        processor().parameterMirror.writeParameter (ParamIDs::generativeMeter, 2.0f);
        ASSERT_EQ (box.getSelectedId(), 3);
        prompts.messages.clear();

        // Runs the box's handler before returning. In the 4/4 case the box already shows that
        // item, so JUCE announces no change and the case passes without a warning.
        box.setSelectedId (c.meterId, juce::sendNotificationSync);

        if (c.accepted)
        {
            EXPECT_TRUE (prompts.warnings().empty());
            EXPECT_EQ (box.getSelectedId(), c.meterId);
            EXPECT_EQ ((int) plainValue (ParamIDs::generativeMeter), c.meterId - 1);
        }
        else
        {
            ASSERT_EQ (prompts.warnings().size(), 1u);
            EXPECT_EQ (prompts.warnings()[0].title, "Can't change the meter");
            EXPECT_TRUE (prompts.warnings()[0].message.startsWith (juce::String (c.meter) + " doesn't have as many beats"));
            // A refusal has to undo the pick in the box too, since the box had already moved to
            // the new item when its handler ran.
            EXPECT_EQ (box.getSelectedId(), 3);
            EXPECT_EQ ((int) plainValue (ParamIDs::generativeMeter), 2);
        }
    }
}

TEST_F (HeaderControlsTest, ScaleChangeSnapsEveryMidiPartToTheScaleAsOneUndoStep)
{
    installParts (harness, { GenerativePart::MidiImport, GenerativePart::Generative, GenerativePart::MidiImport });
    reopenEditor();
    // Drops the steps left by the setup. With an empty history, one undo followed by canUndo being
    // false shows that the scale and both parts' switches went in as a single step.
    processor().undoHistory.clear();
    auto& box = HeaderAccess::keyMode (*editor);
    ASSERT_EQ (box.getSelectedId(), 1);

    box.setSelectedId (3, juce::sendNotificationSync); // Dorian

    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyMode), 2);
    EXPECT_TRUE (snapToScale (0));
    // Part 1 is a generative part between two MIDI ones, so this shows that the change goes by the
    // kind of part and doesn't stop at the first one it finds.
    EXPECT_FALSE (snapToScale (1));
    EXPECT_TRUE (snapToScale (2));
    EXPECT_EQ (plainValue ("generativeMidiSnapToScale"), 1.0f); // the selected MIDI part's control shows it

    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_EQ ((int) plainValue (ParamIDs::generativeKeyMode), 0);
    EXPECT_FALSE (snapToScale (0));
    EXPECT_FALSE (snapToScale (2));
    EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());

    // Choosing the scale already in place leaves the parts alone.
    box.setSelectedId (2, juce::dontSendNotification);
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (snapToScale (0));
    EXPECT_FALSE (snapToScale (2));
}

TEST_F (HeaderControlsTest, TheScaleStepStillUndoesAndRedoesAfterTheEditorClosed)
{
    // The undo history belongs to the processor and outlives the window that made the step.
    installParts (harness, { GenerativePart::MidiImport });
    reopenEditor();
    processor().undoHistory.clear();
    HeaderAccess::keyMode (*editor).setSelectedId (3, juce::sendNotificationSync);
    ASSERT_TRUE (snapToScale (0));

    // From here on the step must work without the editor. An undo action that kept a reference to
    // it or to one of its controls would now reach a destroyed object.
    editor.reset();
    ASSERT_TRUE (processor().undoHistory.undo());
    EXPECT_FALSE (snapToScale (0));
    // Undo has to bring back the part's setting in the template and the parameter that shows it.
    // If one of them lagged behind, the control would disagree with the part.
    EXPECT_EQ (plainValue ("generativeMidiSnapToScale"), 0.0f);
    ASSERT_TRUE (processor().undoHistory.redo());
    EXPECT_TRUE (snapToScale (0));
    EXPECT_EQ (plainValue ("generativeMidiSnapToScale"), 1.0f);
}

TEST_F (HeaderControlsTest, AKeyOrScalePickARunningPlanOverridesIsNoStepAndTheBoxSaysWhy)
{
    // The words of the remote control's refusal of the key and scale commands.
    const juce::String reason ("the Key/Scale Arrangement is running and owns the key and scale "
                               "(switch its Schedule off to set them by hand)");
    installParts (harness, { GenerativePart::MidiImport });
    reopenEditor();

    struct Case
    {
        bool scaleBox;
        bool planRuns;
        int pickedId;
        const char* notice;
    };
    // Ids count from 1, so key id 5 is root 4, which is E with C as 0, and scale id 3 is mode 2,
    // Dorian. Both differ from the D Lydian in place. The rows without a plan carry no notice
    // text, and the code below doesn't read it for them.
    const Case cases[] {
        { false, true, 5, "Key E was ignored: " }, { true, true, 3, "Scale Dorian (Minor w/ #6) was ignored: " },
        { false, false, 5, nullptr }, { true, false, 3, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scaleBox ? "scale" : "key") + (c.planRuns ? " while the plan runs" : " without a plan"));

        // The template plays in D Lydian; the plan's first change says the same.
        processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
        {
            t.key = 2;
            t.mode = GenerativeTemplate::Lydian;
            // Taking a scale turns this on for MIDI parts, so it is put back to false for each
            // case. A value left over would spoil the refusal check.
            t.parts[0].midiSnapToScale = false;
        });
        processor().parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, 2.0f);
        processor().parameterMirror.writeParameter (ParamIDs::generativeKeyMode, (float) GenerativeTemplate::Lydian);
        GenerativeTemplate::KeyScalePlan plan;
        plan.keyScaleChanges.resize (2);
        plan.keyScaleChanges[0].root = 2;
        plan.keyScaleChanges[0].mode = GenerativeTemplate::Lydian;
        plan.keyScaleChanges[1].measure = 9;
        // The plan's changes are the same in every case and this switch alone differs, so a
        // refusal is tied to the plan running and not to its mere presence.
        plan.keyScaleScheduleEnabled = c.planRuns;
        processor().templateEdits.setKeyScaleChanges (plan);
        processor().undoHistory.clear();
        auto& notice = HeaderAccess::refusalNotice (*editor);
        // Hidden by hand, because the notice of an earlier refusal may still be showing and would
        // pass for this case's own.
        notice.setVisible (false);
        // Lets the editor take in the new template and plan before the box's selection and tooltip
        // are read. For the key box the selection is then id 3, root 2 plus 1.
        EditorAccess::refreshTick (*editor);

        auto& box = c.scaleBox ? HeaderAccess::keyMode (*editor) : HeaderAccess::keyRoot (*editor);
        const auto parameter = c.scaleBox ? ParamIDs::generativeKeyMode : ParamIDs::generativeKeyRoot;
        const int shownBefore = box.getSelectedId();
        EXPECT_EQ (box.getTooltip().contains (reason), c.planRuns) << box.getTooltip();

        box.setSelectedId (c.pickedId, juce::sendNotificationSync);

        if (c.planRuns)
        {
            EXPECT_FALSE (processor().undoHistory.getUndoManager().canUndo());
            EXPECT_EQ (box.getSelectedId(), shownBefore);
            EXPECT_EQ ((int) plainValue (parameter), shownBefore - 1);
            EXPECT_FALSE (snapToScale (0));
            EXPECT_TRUE (notice.isVisible());
            // The accessor returns a plain component, so the words are read from its accessibility
            // title.
            EXPECT_EQ (notice.getTitle(), c.notice + reason);
        }
        else
        {
            EXPECT_TRUE (processor().undoHistory.getUndoManager().canUndo());
            EXPECT_EQ ((int) plainValue (parameter), c.pickedId - 1);
            EXPECT_FALSE (notice.isVisible());
        }
    }
}

TEST_F (HeaderControlsTest, MasterFxSwitchesWhatTheEffectKnobsShow)
{
    installParts (harness, { GenerativePart::Generative });
    processor().templateEdits.editLiveTemplate ([] (GenerativeTemplate& t)
    {
        // The part and the master get values far apart, 0.1 and 0.8, so the knob's value tells
        // which of the two is being shown.
        t.parts[0].effects.reverbMix = 0.1f;
        t.masterEffectSettings.reverbMix = 0.8f;
    });
    // Carries the selected part's edited values into the parameters, which the knobs show. The
    // editor is opened after that and starts out with 0.1.
    processor().parameterMirror.loadSelectedPartIntoParameters();
    reopenEditor();
    auto& button = HeaderAccess::masterFx (*editor);
    ASSERT_FALSE (button.getToggleState());

    click (button);
    EXPECT_TRUE (processor().parameterMirror.isMasterFxMode());
    EXPECT_TRUE (button.getToggleState());
    EXPECT_NEAR (plainValue (ParamIDs::generativeReverbMix), 0.8f, 1.0e-4f);

    click (button);
    EXPECT_FALSE (processor().parameterMirror.isMasterFxMode());
    EXPECT_FALSE (button.getToggleState());
    // Going back must read the part's own value again. It would be 0.8 here if leaving the mode
    // had written the master's setting into the part.
    EXPECT_NEAR (plainValue (ParamIDs::generativeReverbMix), 0.1f, 1.0e-4f);
}

TEST_F (HeaderControlsTest, TabsSwitchThePage)
{
    installParts (harness, { GenerativePart::Generative, GenerativePart::Drum });
    reopenEditor();
    auto& e = *editor;
    // The window's first look, which a person's first click always comes after: it takes in the
    // selected part, and would otherwise take it for a change made elsewhere and follow it.
    EditorAccess::refreshTick (e);
    const auto& rest = EditorAccess::restKnob (e).slider;
    ASSERT_TRUE (rest.isVisible());
    ASSERT_FALSE (HeaderAccess::runChanceKnob (e).isVisible());

    click (HeaderAccess::runsTab (e));
    EXPECT_TRUE (HeaderAccess::runChanceKnob (e).isVisible());
    EXPECT_FALSE (rest.isVisible());
    EXPECT_TRUE (HeaderAccess::runsTab (e).getToggleState());

    click (HeaderAccess::arrangeTab (e));
    EXPECT_TRUE (e.isArrangeViewShown());
    // Arrange is shown on top of the current tab and doesn't replace it, so the tab underneath
    // stays Generative while its section buttons and knobs are hidden.
    EXPECT_EQ (e.getCurrentTopLevelTab(), Editor::TopLevelTab::Generative);
    EXPECT_TRUE (HeaderAccess::enterAtKnob (e).isVisible());
    EXPECT_FALSE (HeaderAccess::runChanceKnob (e).isVisible());
    EXPECT_FALSE (HeaderAccess::runsTab (e).isVisible());

    // A MIDI page without a MIDI part selected says how to get one.
    click (HeaderAccess::midiTab (e));
    EXPECT_FALSE (e.isArrangeViewShown());
    EXPECT_EQ (e.getCurrentTopLevelTab(), Editor::TopLevelTab::MIDI);
    EXPECT_TRUE (HeaderAccess::midiNotice (e).isVisible());
    EXPECT_FALSE (HeaderAccess::enterAtKnob (e).isVisible());
    EXPECT_TRUE (HeaderAccess::midiTab (e).getToggleState());
    EXPECT_FALSE (HeaderAccess::generativeTab (e).getToggleState());

    // A change of the parts made elsewhere shows the selected part's kind, and keeps Arrange.
    click (HeaderAccess::arrangeTab (e));
    // Selects the drum part behind the tabs' back. The refresh on the next line is what makes the
    // editor notice it and move to the Drum tab under Arrange.
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    e.refreshStructure();
    EXPECT_EQ (e.getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);
    EXPECT_TRUE (e.isArrangeViewShown());
}

TEST_F (HeaderControlsTest, TemplateRequestsForNothingLoadableAreIgnored)
{
    auto& live = processor().liveTemplate;
    // Three requests with nothing to load: an empty path, a folder that exists but isn't a file,
    // and a file that doesn't exist. Each has to end without a warning to the user.
    live.requestTemplateFile (juce::File());
    live.requestTemplateFile (juce::File::getSpecialLocation (juce::File::tempDirectory));
    live.requestTemplateFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no such template.otp"));
    EXPECT_TRUE (prompts.warnings().empty());
}
