// Which menu a press in the editor opens, the part list of the part readout and naming a part.
#include "EditorFixture.h"

#include "processor/PartTestFixtures.h"

using namespace orvo::test;

namespace mouserouting
{
using Route = Editor::MouseRoute;
using Menu = Route::Menu;

/** A press as the toolkit hands it to the editor: on `component`, at a point of that component. */
juce::MouseEvent pressOn (juce::Component& component, juce::Point<int> at, bool right, juce::Time when = juce::Time::getCurrentTime())
{
    const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
    // The component is both the one that hears the press and the one it began on. `when` serves as
    // event time and as press time, so two events with different times are two different presses.
    return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), juce::ModifierKeys (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, when, at.toFloat(), when, 1, false };
}

juce::Point<int> centreOf (const juce::Component& c) { return c.getLocalBounds().getCentre(); }

// Finds the text box as the slider's first Label child, since the slider does not hand it out
// itself.
juce::Label& textBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    ADD_FAILURE() << "the knob has no text box";
    // After the failure is recorded there must still be something to refer to; being static, this
    // label outlives the call.
    static juce::Label none;
    return none;
}

// One line for each entry: the id, a star if ticked, then the text. A separator has id 0 and no
// text, so it reads as "0 " and its place in the menu is checked too. Submenus are not entered.
juce::String menuText (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.add (juce::String (item.itemID) + (item.isTicked ? " * " : " ") + item.text);
    }
    return lines.joinIntoString ("\n");
}
} // namespace mouserouting

using namespace mouserouting;

// routeMouseDown hands back its decision as a Route, so a test can read which menu, control and
// automation target a press leads to without a menu being opened.
class MouseRoutingTest : public EditorTest
{
protected:
    Route rightClick (juce::Component& c, juce::Point<int> at) { return editor->routeMouseDown (pressOn (c, at, true)); }
    Route rightClick (juce::Component& c) { return rightClick (c, centreOf (c)); }

    /** A right-click on the editor's background; each call is a press of its own. */
    Route rightClickOnBackground (juce::Point<int> at)
    {
        // The editor ignores a press on its background that it hears a second time. Without a new
        // time, two calls at the same point would be identical events and the second would route
        // to nothing.
        pressTime += juce::RelativeTime::milliseconds (10);
        return editor->routeMouseDown (pressOn (*editor, at, true, pressTime));
    }

    juce::Time pressTime = juce::Time::getCurrentTime();
};

TEST_F (MouseRoutingTest, RightClickOnATabOrAnEffectSwitchOpensItsSettingsMenu)
{
    openWithParts ({ GenerativePart::Generative });
    auto& e = *editor;
    struct Case { juce::Component& tab; const char* tabId; const char* title; };
    // Two tabs share the title "Performance", so only the id tells their settings apart. The open
    // part is a generative one, yet the MIDI and drum tabs must answer as well.
    const Case cases[] {
        { EditorAccess::generativeSubTab (e, 0), "gen.performance", "Performance" },
        { EditorAccess::generativeSubTab (e, 1), "gen.runs", "Runs" },
        { EditorAccess::generativeSubTab (e, 2), "gen.chords", "Chords" },
        { EditorAccess::generativeSubTab (e, 3), "gen.lookahead", "Look Ahead" },
        { EditorAccess::generativeSubTab (e, 4), "gen.rules", "Rules" },
        { EditorAccess::midiSubTab (e, 0), "midi.performance", "Performance" },
        { EditorAccess::midiSubTab (e, 1), "midi.melody", "Melody" },
        { EditorAccess::arrangeTab (e), "arrange", "Arrange" },
        { EditorAccess::drumSubTabButton (e, 0), "drum.pattern", "Drum Pattern" },
        { EditorAccess::drumSubTabButton (e, 1), "drum.mix", "Drum Mix" },
        { EditorAccess::generativeTab (e), "gen.all", "Generative" },
        { EditorAccess::midiTab (e), "midi.all", "MIDI" },
        { EditorAccess::drumsTab (e), "drum.all", "Drums" },
        { EditorAccess::reverbSwitch (e), "fx.reverb", "Reverb" },
        { EditorAccess::delaySwitch (e), "fx.delay", "Delay" },
        { EditorAccess::modulationSwitch (e), "fx.chorus", "Modulation" },
    };
    for (const auto& c : cases)
    {
        const auto route = rightClick (c.tab);
        EXPECT_EQ (route.menu, Menu::tabSettings) << c.tabId;
        EXPECT_EQ (route.tabId, c.tabId);
        EXPECT_EQ (route.title, c.title) << c.tabId;
    }

    // A left click only presses the tab.
    EXPECT_EQ (editor->routeMouseDown (pressOn (EditorAccess::arrangeTab (e), {}, false)).menu, Menu::none);
}

TEST_F (MouseRoutingTest, RightClickOnAControlOpensItsValueMenuUnlessTheControlAnswersItself)
{
    openWithParts ({ GenerativePart::Generative });
    auto& e = *editor;
    auto& rest = EditorAccess::restKnob (e).slider;
    auto& cutoff = EditorAccess::cutoffKnob (e).slider;
    // Belongs to a page that is hidden while a generative part is selected. A press handed over on
    // the component itself is routed all the same; only captions, which are looked up by place,
    // have to be visible.
    auto& midiPan = EditorAccess::midiPanKnob (e).slider;

    struct Case
    {
        const char* name;
        juce::Component& pressed;
        Menu menu;
        // Null wherever no menu is expected. For a text box this is the knob around it, not the
        // label that was pressed.
        juce::Component* control;
        // Filled only for a control that can be automated: the rest knob leaves it empty even when
        // its menu opens, while the cutoff knob's text box gives AutomationCutoff.
        std::optional<AutomationTarget> target;
    };
    const Case cases[] {
        { "a knob", rest, Menu::controlValues, &rest, std::nullopt },
        { "a knob's text box", textBoxOf (rest), Menu::controlValues, &rest, std::nullopt },
        // The knob's own automation listener answers a press on it; its text box is the editor's.
        { "an automatable knob", cutoff, Menu::none, nullptr, std::nullopt },
        { "an automatable knob's text box", textBoxOf (cutoff), Menu::controlValues, &cutoff, AutomationCutoff },
        { "a hidden page's automatable knob's text box", textBoxOf (midiPan), Menu::controlValues, &midiPan, AutomationPan },
        { "a combo box", EditorAccess::chordTypeBox (e), Menu::none, nullptr, std::nullopt },
        { "a button with its own menu", EditorAccess::metronomeButton (e), Menu::none, nullptr, std::nullopt },
        { "the part readout", EditorAccess::partReadout (e), Menu::none, nullptr, std::nullopt },
        { "the template name", EditorAccess::templateNameLabel (e), Menu::none, nullptr, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto route = rightClick (c.pressed);
        EXPECT_EQ (route.menu, c.menu) << c.name;
        EXPECT_EQ (route.control, c.control) << c.name;
        EXPECT_EQ (route.automationTarget, c.target) << c.name;
    }
}

TEST_F (MouseRoutingTest, RightClickOnACaptionOpensTheMenuOfItsControl)
{
    openWithParts ({ GenerativePart::Generative });
    auto& e = *editor;
    auto& rest = EditorAccess::restKnob (e);
    auto& articulation = EditorAccess::articulationKnob (e);

    // Captions let presses through to the editor; the press finds the caption by its place.
    const auto restCaption = rest.caption.getBounds();
    // Checks the control and not only the menu, because a press that found the wrong caption would
    // open a value menu too.
    EXPECT_EQ (rightClickOnBackground (restCaption.getCentre()).control, &rest.slider);
    EXPECT_EQ (rightClickOnBackground (restCaption.getTopLeft().translated (-2, -2)).control, &rest.slider) << "2 px around counts";
    EXPECT_EQ (rightClickOnBackground (restCaption.getTopLeft().translated (-4, -4)).menu, Menu::none);

    // A caption inside a child component counts by its place in the window, and the child lets
    // the press through to the editor.
    e.setVisible (true);
    auto& reverbMix = EditorAccess::reverbMixKnob (e);
    // The caption's own bounds are relative to the child component it sits in, so they are
    // converted to the editor's coordinates before the press is placed.
    const auto mixCaption = e.getLocalArea (&reverbMix.caption, reverbMix.caption.getLocalBounds()).getCentre();
    // An invisible component finds nothing at any point, which is why the editor is made visible
    // first. Getting the editor itself back shows that neither the caption nor the component
    // around it catches the press.
    EXPECT_EQ (e.getComponentAt (mixCaption), &e);
    EXPECT_EQ (rightClickOnBackground (mixCaption).control, &reverbMix.slider);

    // A combo box's caption opens the box's menu although the box itself does not.
    EditorAccess::generativeSubTab (e, 2).onClick();
    // Sub-tab 2 is Chords. Its page has to be showing, because a hidden caption is not found.
    auto& chordCaption = EditorAccess::chordTypeCaption (e);
    ASSERT_TRUE (chordCaption.isVisible());
    const auto chordRoute = rightClickOnBackground (chordCaption.getBounds().getCentre());
    EXPECT_EQ (chordRoute.menu, Menu::controlValues);
    EXPECT_EQ (chordRoute.control, &EditorAccess::chordTypeBox (e));

    // Hidden captions count for nothing; where two overlap, the smaller wins.
    EXPECT_EQ (rightClickOnBackground (restCaption.getCentre()).menu, Menu::none);
    // Returns to the Performance page, so that the captions of the rest and articulation knobs are
    // visible again for the overlap.
    EditorAccess::generativeSubTab (e, 0).onClick();
    // The rest caption now covers x 100 to 300 and y 100 to 200, and the articulation caption lies
    // wholly inside it. The point (160, 130) is in both and goes to the smaller; (110, 105) is
    // only in the larger.
    rest.caption.setBounds (100, 100, 200, 100);
    articulation.caption.setBounds (150, 120, 40, 20);
    EXPECT_EQ (rightClickOnBackground ({ 160, 130 }).control, &articulation.slider);
    EXPECT_EQ (rightClickOnBackground ({ 110, 105 }).control, &rest.slider);

    // The editor hears a press on its background twice; the second hearing opens nothing.
    const auto press = pressOn (*editor, { 160, 130 }, true, pressTime + juce::RelativeTime::seconds (1.0));
    // The press is dated a second after the last one, so its first hearing counts as new. The very
    // same event is then passed again, as happens when the editor hears it twice.
    EXPECT_EQ (editor->routeMouseDown (press).menu, Menu::controlValues);
    EXPECT_EQ (editor->routeMouseDown (press).menu, Menu::none);
}

TEST_F (MouseRoutingTest, MidiFileLabelOffersAReplacementOnlyForAMidiPart)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::MidiImport });
    auto& label = EditorAccess::midiFileLabel (*editor);

    // The generative part at index 0 is still selected here; the label follows the selected part,
    // not whether the template has a MIDI part somewhere.
    EXPECT_EQ (rightClick (label).menu, Menu::none);
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    EXPECT_EQ (rightClick (label).menu, Menu::replaceMidiFile);
}

TEST_F (MouseRoutingTest, PressOnThePartReadoutListsThePartsAndSelectsTheChosenOne)
{
    // A reference to the recorded menus, so it grows as presses open more of them. Nothing appears
    // on screen; choose() gives the answer.
    const auto& shown = prompts.menus;
    const auto choose = [this] (int item) { prompts.choose (item); };

    // Without parts there is nothing to list.
    editor->mouseDown (pressOn (EditorAccess::partReadout (*editor), {}, false));
    EXPECT_TRUE (shown.empty());

    openWithParts ({ GenerativePart::Generative, GenerativePart::MidiImport, GenerativePart::Drum });
    auto& engine = processor().generativeEngine;
    // Parts count from 0 here but from 1 in the menu: index 1 is muted and shows as part 2, index
    // 2 is soloed and shows as part 3.
    engine.setPartMuted (1, true);
    engine.setPartSoloed (2, true);
    processor().templateEdits.setPartName (2, "Kit");

    editor->mouseDown (pressOn (EditorAccess::partReadout (*editor), {}, false));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.front().target, &EditorAccess::partReadout (*editor));
    // A part's id is 100 plus its index, clear of the commands 1 to 6 and of 0, which means
    // dismissed. The star marks the selected part. A part without a name of its own shows only its
    // kind, while the third adds "Kit".
    EXPECT_EQ (menuText (shown.front().menu), "100 * 1   Generative\n"
                                         "101 2   MIDI  (muted)\n"
                                         "102 3   Drums - Kit  (solo)\n"
                                         "0 \n"
                                         "1 Duplicate Part\n"
                                         "0 \n"
                                         "2 Move Part Up\n"
                                         "3 Move Part Down\n"
                                         "4 Move Part to Top\n"
                                         "5 Move Part to Bottom\n"
                                         "0 \n"
                                         "6 Name Part...");

    choose (102);
    EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 2);
    // Selecting the part also brings up the page for its kind.
    EXPECT_EQ (editor->getCurrentTopLevelTab(), Editor::TopLevelTab::Drum);

    // Dismissing, the selected part and a part that is gone change nothing.
    for (int item : { 0, 102, 103 })
    {
        choose (item);
        EXPECT_EQ (processor().parameterMirror.getSelectedPartIndex(), 2) << item;
    }

    // A right-click on the readout lists nothing.
    editor->mouseDown (pressOn (EditorAccess::partReadout (*editor), {}, true));
    EXPECT_EQ (shown.size(), 1u);
}

TEST_F (MouseRoutingTest, DoubleClickOnThePartReadoutNamesThePartAsOneUndoStep)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative });
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    auto& history = processor().undoHistory;
    // Drops the steps left by the setup, so that the check further down for an empty history
    // counts only the namings.
    history.clear();
    // Takes a new copy of the live template at each call, so the name is the current one after
    // every edit, undo and redo.
    const auto nameOfPart = [this] { return processor().templateEdits.copyLiveTemplate().parts[1].name; };

    auto& answer = prompts.nameAnswers.whenEmpty;
    const auto doubleClick = [&] (juce::Component& c)
    {
        // Read before the double-click, since the answer may change the name that the prompt was
        // expected to propose.
        const auto current = nameOfPart();
        const auto asked = prompts.names.size();
        editor->mouseDoubleClick (pressOn (c, {}, false));
        // A double-click elsewhere asks for nothing, so the prompt is checked only when a new one
        // was recorded.
        if (prompts.names.size() > asked)
        {
            EXPECT_TRUE (prompts.names.back().message.startsWith ("Give part 2 a name")) << prompts.names.back().message;
            // The default name is proposed as an empty field, while a name that was given comes
            // back for editing: blank the first time, "Lead" the second.
            EXPECT_EQ (prompts.names.back().proposedName, current == "Part 2" ? juce::String() : current);
        }
    };

    doubleClick (EditorAccess::templateNameLabel (*editor));
    EXPECT_TRUE (prompts.names.empty());

    answer = juce::String ("  Lead  ");
    doubleClick (EditorAccess::partReadout (*editor));
    // The blanks around the answer are trimmed before the name is stored.
    EXPECT_EQ (nameOfPart(), "Lead");
    EXPECT_EQ (history.getUndoManager().getUndoDescription(), "Part Name");

    // The same name again is no step.
    answer = juce::String ("Lead");
    doubleClick (EditorAccess::partReadout (*editor));
    // One undo must reach "Part 2" and leave nothing further to undo. Had the repeated name made a
    // step, this undo would still show "Lead".
    ASSERT_TRUE (history.undo());
    EXPECT_EQ (nameOfPart(), "Part 2");
    EXPECT_FALSE (history.getUndoManager().canUndo());
    ASSERT_TRUE (history.redo());
    EXPECT_EQ (nameOfPart(), "Lead");
}
