// The controls of the selected part's settings: each moves its parameter and, through the audio
// block, the part; each follows the selection; the page and section choose which are shown; the
// MIDI import options read the part's file again.
#include "EditorFixture.h"

#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"
#include "processor/PartTestFixtures.h"

#include <set>

using namespace orvo::test;

/** The part-setting controls by a short name, and the page state, for these tests only. */
struct PartSettingsAccess
{
    // Builds a new map on each call. Its pointers belong to the given editor's components, so a
    // map must not be used after that editor is gone. Looking up a name that is not listed here
    // with at() throws.
    static std::map<juce::String, juce::Component*> controls (Editor& e)
    {
        auto& pages = e.partPages();
        auto& g = pages.generative();
        auto& m = pages.midiPage();
        auto& a = pages.arrangeView();
        return {
            { "rest", &g.restKnob.slider }, { "articulation", &g.articulationKnob.slider }, { "microDelay", &g.microDelayKnob.slider },
            { "volume", &g.volumeKnob.slider }, { "pan", &g.panKnob.slider }, { "volumeRing", &g.volumeKnob.ring },
            { "velocity", &g.velocityRangeKnob }, { "runChance", &g.runChanceKnob.slider }, { "noteLength", &g.runNoteLengthBox },
            { "randomLength", &g.randomLengthToggle },
            { "chords", &g.chordsToggle }, { "chordType", &g.chordTypeBox }, { "arpType", &g.arpStyleBox },
            { "holdLength", &g.holdLengthBox }, { "voicing", &g.voicingBox }, { "arpChance", &g.arpChanceKnob.slider },
            { "watchPart", &g.watchPartBox }, { "watchPartCaption", &g.watchPartCaption }, { "mode", &g.lookAheadModeBox },
            { "sync", &g.lookAheadSyncToggle }, { "measures", &g.lookAheadMeasuresBox }, { "watchChance", &g.watchChanceKnob.slider },
            { "generativePause", &g.generativePauseBox }, { "midiPause", &m.midiPauseBox }, { "drumPause", &pages.drumPauseBox() },
            { "midiPlay", &m.midiPlayKnob.slider }, { "midiVolume", &m.midiVolumeKnob.slider }, { "midiVolumeRing", &m.midiVolumeKnob.ring },
            { "midiArticulation", &m.midiArticulationKnob.slider }, { "midiSnap", &m.midiSnapBox },
            { "midiTriplets", &m.midiTripletsToggle }, { "midiMelodyOnly", &m.midiMelodyOnlyToggle },
            { "midiSnapToScale", &m.midiSnapToScaleToggle }, { "arrangeEnter", &a.arrangeEnterKnob.slider },
            { "keyScaleArrangement", &a.keyScaleArrangementButton }, { "arrangementGrid", &a.arrangementGridButton },
            { "keyScaleSummary", &a.keyScaleSummaryLabel }, { "midiNotice", &pages.noticeLabelFor (Editor::TopLevelTab::MIDI) },
        };
    }

    // Brings the editor to one page and section without clicks. With arrange set, the arrangement
    // view is shown last, over the chosen tab.
    static void showPage (Editor& e, Editor::TopLevelTab tab, int section, bool arrange)
    {
        auto& pages = e.partPages();
        // All three pages get the same section, so the one chosen next opens at it whichever it
        // is. The view is updated last, when both the section and the tab are in place.
        for (auto page : { Editor::TopLevelTab::Generative, Editor::TopLevelTab::MIDI, Editor::TopLevelTab::Drum })
            pages.section (page) = section;
        pages.choosePage (tab);
        if (arrange)
            pages.showArrange();
        else
            pages.updateGenerativePanel();
    }

    // The three typed lookups dereference the cast directly, so the name must belong to a control
    // of the matching kind.
    static juce::Slider& slider (Editor& e, const juce::String& name) { return *dynamic_cast<juce::Slider*> (controls (e).at (name)); }
    static juce::ComboBox& box (Editor& e, const juce::String& name)  { return *dynamic_cast<juce::ComboBox*> (controls (e).at (name)); }
    static juce::Button& button (Editor& e, const juce::String& name) { return *dynamic_cast<juce::Button*> (controls (e).at (name)); }
};

namespace
{
using PA = PartSettingsAccess;

// Collects the ids from the settings table itself, so a row added there is covered by the test
// below without a second list. Ids that occur in several rows are kept once.
std::set<juce::String> partSettingParameterIds()
{
    std::set<juce::String> ids;
    PartSettingsTable::visitRows ([&ids] (const auto& row)
    {
        // Rows without a parameter carry a null id and are left out.
        if (row.parameterId != nullptr)
            ids.insert (row.parameterId);
    });
    return ids;
}

/** What a control shows, as one number whatever its kind. */
double shownValue (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return slider->getValue();
    // The index counts from 0 and is -1 when nothing is selected, unlike the item ids, which start
    // at 1.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return box->getSelectedItemIndex();
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getToggleState() ? 1.0 : 0.0;
    // Controls of another kind, such as a label, have no number to show.
    return -1.0;
}

/** Moves a control away from what it shows, as the user would, and returns the new value. */
double moveAway (juce::Component& control)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        // The slider snaps the value to its step; a knob already there goes to its end instead.
        const double before = slider->getValue();
        // Aims at 30% of the range: 30 on a knob from 0 to 100. The synchronous notification lets
        // listeners run before setValue returns, so the caller can read the parameter straight
        // away.
        slider->setValue (slider->getMinimum() + 0.3 * (slider->getMaximum() - slider->getMinimum()), juce::sendNotificationSync);
        if (std::abs (slider->getValue() - before) < 1.0e-6)
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
        return slider->getValue();
    }
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        // Never the first part: a part cannot pause or watch itself.
        const int other = box->getNumItems() > 2 ? 2 : 1;
        // A pause box on "None" goes from index 0 to 2, which is "Part 2"; a box already at 2 goes
        // back to 0. A box with two items just swaps between 0 and 1.
        box->setSelectedItemIndex (box->getSelectedItemIndex() == other ? 0 : other, juce::sendNotificationSync);
        return box->getSelectedItemIndex();
    }
    // The reference cast throws for a control that is none of the three kinds, so such a control
    // ends the test instead of passing unnoticed.
    auto& button = dynamic_cast<juce::Button&> (control);
    button.triggerClick();
    // triggerClick only posts the click; without this the old toggle state would be returned.
    runMessageLoopFor (10);
    return button.getToggleState() ? 1.0 : 0.0;
}
} // namespace

class PartSettingsControlsTest : public EditorTest
{
protected:
    // One block of 512 samples carries the parameter values into the selected part, so call it
    // after a change and before selecting another part.
    void renderBlock() { harness.renderBlock (512); }
};

TEST_F (PartSettingsControlsTest, EveryPartSettingControlMovesItsParameterAndTheSelectedPartOnly)
{
    // Three parts, so that the pause and watch boxes have other parts to point at, and part 2
    // keeps the starting values for comparison.
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative, GenerativePart::Generative });
    const auto settingIds = partSettingParameterIds();

    int checked = 0;
    for (const auto& [control, id] : editor->getControlParameterIds())
    {
        // The editor's map also holds controls whose parameters are not part settings; they would
        // not follow the selection.
        if (settingIds.count (id) == 0)
            continue;

        ++checked;
        auto* parameter = processor().parameters.getParameter (id);
        const double before = shownValue (*control);
        const float parameterBefore = parameter->getValue();
        const double moved = moveAway (*control);
        // A control that did not move would make the checks below meaningless, so the test stops
        // here.
        ASSERT_NE (moved, before) << id;
        EXPECT_NE (parameter->getValue(), parameterBefore) << id << ": the parameter did not follow its control";
        const float parameterMoved = parameter->getValue();

        // After a block the part holds the setting: another part shows its own value, and
        // coming back loads the moved one from the part.
        renderBlock();
        processor().parameterMirror.selectGenerativePartAndLoad (1);
        // Both parts started from the same settings, so the untouched one must show what the
        // control showed before the move.
        EXPECT_EQ (shownValue (*control), before) << id << ": the other part does not show its own value";
        processor().parameterMirror.selectGenerativePartAndLoad (0);
        EXPECT_NEAR (shownValue (*control), moved, 1.0e-4) << id << ": the part did not keep the setting";
        EXPECT_NEAR (parameter->getValue(), parameterMoved, 1.0e-4) << id;

        // Put it back so that the controls sharing this parameter start from the same place.
        parameter->setValueNotifyingHost (parameterBefore);
        // Carries the restored value into the part as well; otherwise the part would still hold
        // the moved one.
        renderBlock();
    }
    // Guards against an empty match: if the ids no longer met the table's, the loop would skip
    // every control and still pass.
    EXPECT_GT (checked, 40);
}

TEST_F (PartSettingsControlsTest, SectionsShowTheirOwnControls)
{
    struct Case
    {
        const char* name;
        GenerativePart::PartKind kind;
        Editor::TopLevelTab tab;
        int section;
        bool arrange, withParts;
        // Names are keys of PartSettingsAccess::controls. Only the listed controls are checked, so
        // a control in neither list may be in either state.
        std::vector<const char*> shown, hidden;
    };
    using K = GenerativePart::PartKind;
    using T = Editor::TopLevelTab;
    const Case cases[] {
        { "chords", K::Generative, T::Generative, 2, false, true,
          { "chords", "chordType", "holdLength", "arpChance", "arpType", "voicing" }, { "rest", "watchPart", "midiPlay", "drumPause" } },
        { "look ahead", K::Generative, T::Generative, 3, false, true,
          { "watchChance", "watchPart", "watchPartCaption", "mode", "sync", "measures", "generativePause" },
          { "chords", "midiPause", "drumPause", "arrangeEnter" } },
        { "drum mix shares the generative mix", K::Drum, T::Drum, 1, false, true,
          { "rest", "microDelay", "volume", "pan", "volumeRing", "velocity", "drumPause" },
          { "articulation", "generativePause", "midiVolume", "chords" } },
        { "drum pattern", K::Drum, T::Drum, 0, false, true, {}, { "rest", "volume", "drumPause" } },
        { "midi performance", K::MidiImport, T::MIDI, 0, false, true,
          { "midiPlay", "midiVolume", "midiVolumeRing", "midiArticulation" }, { "volume", "volumeRing", "midiSnap" } },
        { "midi melody", K::MidiImport, T::MIDI, 1, false, true,
          { "midiSnap", "midiTriplets", "midiMelodyOnly", "midiSnapToScale", "midiPause" }, { "midiPlay", "generativePause" } },
        { "a generative part on the MIDI page", K::Generative, T::MIDI, 0, false, true,
          { "midiNotice" }, { "midiPlay", "rest", "midiSnap" } },
        { "arrange", K::Generative, T::Generative, 0, true, true,
          { "arrangeEnter", "keyScaleArrangement", "arrangementGrid", "keyScaleSummary" }, { "rest", "chords" } },
        { "arrange without parts", K::Generative, T::Generative, 0, true, false,
          { "keyScaleArrangement", "arrangementGrid", "keyScaleSummary" }, { "arrangeEnter", "rest", "midiNotice" } },
    };

    for (const auto& c : cases)
    {
        if (c.withParts)
            openWithParts ({ c.kind });
        else
            openWithParts ({});
        PA::showPage (*editor, c.tab, c.section, c.arrange);
        // Fetched for each case after its parts are opened, so that the pointers belong to the
        // editor now in use.
        const auto controls = PA::controls (*editor);

        // isVisible reads the control's own flag, not whether its parents are on screen, so the
        // editor needs no visible window for this.
        for (auto* name : c.shown)
            EXPECT_TRUE (controls.at (name)->isVisible()) << c.name << ": " << name << " is hidden";
        for (auto* name : c.hidden)
            EXPECT_FALSE (controls.at (name)->isVisible()) << c.name << ": " << name << " is shown";
    }
}

TEST_F (PartSettingsControlsTest, BoxesListTheChoicesOfTheirParametersInOrder)
{
    struct Case { const char* control; int items; const char* first; const char* last; };
    const Case cases[] {
        { "noteLength", 3, "Quarter", "16th" },           { "chordType", 15, "Triad", "13th" },
        { "arpType", 2, "Strum", "Spread" },              { "holdLength", 5, "1/4 Measure", "4 Measures" },
        { "voicing", 4, "Close", "Open" },                { "watchPart", 15, "Part 1", "Part 15" },
        { "mode", 2, "Harmonize", "Unison" },             { "measures", 4, "1 Measure", "8 Measures" },
        { "generativePause", 16, "None", "Part 15" },     { "midiPause", 16, "None", "Part 15" },
        { "drumPause", 16, "None", "Part 15" },           { "midiSnap", 5, "Off", "32nd" },
    };

    for (const auto& c : cases)
    {
        auto& box = PA::box (*editor, c.control);
        const auto id = editor->getControlParameterIds().at (&box);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor().parameters.getParameter (id));
        ASSERT_NE (choice, nullptr) << c.control;

        EXPECT_EQ (box.getNumItems(), c.items) << c.control;
        // Box and parameter are matched by position, so a difference in length would leave choices
        // that cannot be picked or items that stand for nothing.
        EXPECT_EQ (choice->choices.size(), c.items) << c.control << ": the box and its parameter differ in length";
        EXPECT_EQ (box.getItemText (0), c.first) << c.control;
        // With "None" in front, 16 items end in "Part 15" at index 15; the watch box has no "None"
        // and reaches it at index 14.
        EXPECT_EQ (box.getItemText (c.items - 1), c.last) << c.control;
        // JUCE keeps id 0 for "nothing selected", so the first item has id 1.
        EXPECT_EQ (box.getItemId (0), 1) << c.control;
    }
}

TEST_F (PartSettingsControlsTest, KnobsShowTheirValuesInTheirOwnWords)
{
    // The sign is spelled as its UTF-8 bytes and passed through CharPointer_UTF8, because a
    // juce::String made from a plain char pointer expects ASCII.
    const juce::String infinity (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));
    struct Case { const char* control; bool atMinimum; juce::String text; };
    const Case cases[] {
        { "watchChance", true, "OFF" },
        { "volume", true, "-" + infinity + " dB" },
        { "midiArticulation", true, "10%" },
        { "midiArticulation", false, "400%" },
        { "articulation", false, "100" },
        { "arrangeEnter", true, "1" },
    };

    for (const auto& c : cases)
    {
        auto& slider = PA::slider (*editor, c.control);
        // Each text is checked at one end of the range, where special words such as "OFF" replace
        // the number. Reading the value back from the slider includes any snapping to its step.
        slider.setValue (c.atMinimum ? slider.getMinimum() : slider.getMaximum(), juce::sendNotificationSync);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), c.text) << c.control;
    }

    auto& watch = PA::slider (*editor, "watchChance");
    // Text typed without the percent sign must be understood too. Comparing the resulting text
    // keeps the check independent of the scale the slider uses inside.
    watch.setValue (watch.getValueFromText ("25"), juce::sendNotificationSync);
    EXPECT_EQ (watch.getTextFromValue (watch.getValue()), "25%");
}

TEST_F (PartSettingsControlsTest, ChordsAndSyncButtonsSayTheirStateWhateverChangesIt)
{
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative });
    auto& chords = PA::button (*editor, "chords");
    auto& sync = PA::button (*editor, "sync");
    EXPECT_EQ (chords.getButtonText(), "Chords: OFF");
    EXPECT_EQ (sync.getButtonText(), "Sync: OFF");

    // Empties the history so that the undo loop at the end goes back to this point, where both
    // buttons are off, and no further.
    processor().undoHistory.clear();
    chords.triggerClick();
    sync.triggerClick();
    runMessageLoopFor (30);
    EXPECT_EQ (chords.getButtonText(), "Chords: ON");
    EXPECT_EQ (sync.getButtonText(), "Sync: ON");

    // The text follows the selection and the undo history, not only clicks.
    renderBlock();
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    EXPECT_EQ (chords.getButtonText(), "Chords: OFF");
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    EXPECT_EQ (chords.getButtonText(), "Chords: ON");

    // Moves the parameter as a host would, without touching the button, so the text has to come
    // from the parameter and not from a click handler.
    processor().parameters.getParameter (ParamIDs::generativeLookAheadSync)->setValueNotifyingHost (0.0f);
    EXPECT_EQ (sync.getButtonText(), "Sync: OFF");
    // undo() returns false once nothing is left, which ends the loop; by then the click that
    // switched the chords on has been taken back.
    while (processor().undoHistory.undo()) {}
    EXPECT_EQ (chords.getButtonText(), "Chords: OFF");
}

TEST_F (PartSettingsControlsTest, RandomLengthLocksTheRunNoteLengthButKeepsItsChoice)
{
    openWithParts ({ GenerativePart::Generative });
    PA::showPage (*editor, Editor::TopLevelTab::Generative, 1, false);
    auto& noteLength = PA::box (*editor, "noteLength");
    // Index 2 is the last of the three lengths, "16th". It differs from the first item, so a box
    // that was reset rather than locked would show in the text below.
    noteLength.setSelectedItemIndex (2, juce::sendNotificationSync);

    auto& random = PA::button (*editor, "randomLength");
    random.triggerClick();
    runMessageLoopFor (30);
    EXPECT_FALSE (noteLength.isEnabled());
    EXPECT_EQ (noteLength.getText(), "16th");

    random.triggerClick();
    runMessageLoopFor (30);
    EXPECT_TRUE (noteLength.isEnabled());
}

TEST_F (PartSettingsControlsTest, MidiImportOptionsReadThePartsFileAgainButSnapToScaleDoesNot)
{
    TemporaryFolder folder;
    const auto file = writeMidiTheme (folder.getChildFile ("Theme.mid"), 6);
    openWithParts ({ GenerativePart::Generative, GenerativePart::Generative });
    // Gives the second part another quantize setting, so that selecting it moves the snap box
    // without any user action.
    partAt (harness, 1).midiNoteLengthQuantize = GenerativePart::QuantizeQuarter;
    bool imported = false;
    processor().templateJobs.loadImportedMidiAsync (file, [&] (bool ok, const juce::String&, const juce::String&, int, bool) { imported = ok; });
    // The import finishes on the message loop, so the notes may only be read after the callback. A
    // failed import leaves the flag false and runs into the 10 s limit.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return imported; }, 10000));
    // Looks the import up again on each call, because reading the file again changes what the slot
    // of the first part holds.
    const auto notes = [this] { return processor().generativeEngine.getMidiImports()[0].notes.size(); };
    ASSERT_EQ (notes(), 6u);

    // A changed file shows whether the part's file was read again.
    writeMidiTheme (file, 3);

    PA::button (*editor, "midiSnapToScale").triggerClick();
    // The wait has to outlast the delay before an import; with a shorter one, a read that should
    // not happen would go unseen.
    runMessageLoopFor (900);
    EXPECT_EQ (notes(), 6u) << "Snap To Scale read the file again";

    // Selecting a part with other options moves the box there and back without reading anything.
    harness.renderBlock (512);
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    // Shows that the selection really moved the box; otherwise the check that nothing was read
    // would prove nothing.
    ASSERT_EQ (PA::box (*editor, "midiSnap").getText(), "Quarter");
    processor().parameterMirror.selectGenerativePartAndLoad (0);
    runMessageLoopFor (900);
    EXPECT_EQ (notes(), 6u) << "selecting a part read its file again";

    struct Change { const char* control; size_t notesBefore; };
    // The counts follow the file: it holds 3 notes now, so the snap change goes from 6 to 3. The
    // file is then written with 4, which Melody Only reads, and then with 5, which Triplets reads.
    for (const auto& change : { Change { "midiSnap", 6 }, Change { "midiMelodyOnly", 3 }, Change { "midiTriplets", 4 } })
    {
        runMessageLoopFor (10);
        auto* control = PA::controls (*editor).at (change.control);
        moveAway (*control);
        // Nothing is read at once: the import waits a moment after the change.
        runMessageLoopFor (150);
        EXPECT_EQ (notes(), change.notesBefore) << change.control << " read the file at once";
        // Any new count ends the wait, because the file always differs in length from what was
        // last imported.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return notes() != change.notesBefore; }, 5000)) << change.control;
        // One note more than was just read, so the next option's import can be told from no import
        // at all.
        writeMidiTheme (file, (int) notes() + 1);
    }
}
