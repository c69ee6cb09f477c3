// An interactive processor with its editor built the way the application builds it, and synthetic
// mouse gestures for driving the editor's controls.
#pragma once

#include "processor/PartTestFixtures.h"
#include "processor/ProcessorHarness.h"
#include "support/TestSupport.h"
#include "editor/ScriptedPrompts.h"

#include "base/AppFolders.h"
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <deque>

using Editor = OrvoSamplerAudioProcessorEditor;

/** The editor's controls and tap state, for the window tests only. */
struct EditorAccess
{
    // The accessors return references into the live editor, so a reference is good only while that
    // editor exists. After the fixture opens a new one, a test has to fetch its controls again; a
    // reference kept from before points at a deleted component.
    static Editor::KnobControl& restKnob (Editor& e)                { return e.partPages().generative().restKnob; }
    static Editor::KnobControl& tempoKnob (Editor& e)               { return e.keyboardBand().tempoKnob(); }
    static Editor::TickKnobControl& volumeKnob (Editor& e)          { return e.partPages().generative().volumeKnob; }
    static CircularKnob& masterGainKnob (Editor& e)                 { return e.masterDial().gainKnob(); }
    static ArcKnob& attackKnob (Editor& e)                          { return e.masterDial().arcKnob (MasterDial::Arc::attack); }
    static juce::Component& arcValueBubble (Editor& e)              { return e.masterDial().valueBubble(); }
    // Returned by value, so the string is a snapshot: a test that moves the arc knob calls this
    // again to see the new text. The bubble itself comes from arcValueBubble, which is enough for
    // checks on visibility and bounds.
    static juce::String arcValueBubbleText (Editor& e)              { return e.masterDial().valueBubble().text; }
    static VelocityRangeKnob& velocityRangeKnob (Editor& e)         { return e.partPages().generative().velocityRangeKnob; }
    static juce::Label& generativeNoticeLabel (Editor& e)           { return e.partPages().noticeLabelFor (Editor::TopLevelTab::Generative); }
    static juce::ComboBox& runNoteLengthBox (Editor& e)             { return e.partPages().generative().runNoteLengthBox; }
    static juce::TextButton& randomLengthToggle (Editor& e)         { return e.partPages().generative().randomLengthToggle; }
    static Editor::TickKnobControl& cutoffKnob (Editor& e)          { return e.keyboardBand().cutoffKnob(); }
    static Editor::TickKnobControl& resonanceKnob (Editor& e)       { return e.keyboardBand().resonanceKnob(); }
    static Editor::TickKnobControl& panKnob (Editor& e)             { return e.partPages().generative().panKnob; }
    // The ring is a member of the knob that cutoffKnob returns, so both accessors reach parts of
    // one control and stay valid equally long. The resonance, volume and pan rings follow the same
    // pattern.
    static AutomationChanceRingSlider& cutoffRing (Editor& e)       { return e.keyboardBand().cutoffKnob().ring; }
    static AutomationChanceRingSlider& resonanceRing (Editor& e)    { return e.keyboardBand().resonanceKnob().ring; }
    static AutomationChanceRingSlider& volumeRing (Editor& e)       { return e.partPages().generative().volumeKnob.ring; }
    // The same object as volumeKnob returns, typed as AutomatableKnob for tests that work on a
    // knob through that type.
    static AutomatableKnob& volumeRingKnob (Editor& e)              { return e.partPages().generative().volumeKnob; }
    static AutomationChanceRingSlider& panRing (Editor& e)          { return e.partPages().generative().panKnob.ring; }
    static void updateAutomationRingStates (Editor& e)              { e.automationKnobs().updateRingStates(); }
    static juce::PopupMenu orvoMenu (Editor& e)                     { return e.headerMenus().buildOrvoMenu(); }
    // The menu builder gets the skins array by reference, and chooseSetting takes an array too. A
    // test passes the array from the build on to the choice, so that an item id is read against
    // the same list of skins the menu was built with.
    static juce::PopupMenu settingsMenu (Editor& e, juce::StringArray& skins) { return e.headerMenus().buildSettingsMenu (skins); }
    static void chooseSetting (Editor& e, int id, const juce::StringArray& skins) { e.headerMenus().settingsMenuChosen (id, skins); }
    static juce::TextButton& arrangementGridButton (Editor& e)      { return e.partPages().arrangeView().arrangementGridButton; }

    // Mouse routing and the periodic refresh.
    static void refreshTick (Editor& e)                             { e.refreshNow(); }
    // Separate from refreshTick: this one calls animateNow and that one refreshNow. Both run at
    // once on the calling thread, so a test need not wait for a timer before it checks the result.
    static void animationTick (Editor& e)                           { e.animateNow(); }
    static MeasureCounterDisplay& measureCounter (Editor& e)        { return e.headerBar().measureCounter(); }
    static juce::ComboBox& meterBox (Editor& e)                     { return e.headerBar().meterBox(); }
    static juce::ComboBox& keyModeBox (Editor& e)                   { return e.headerBar().keyModeBox(); }
    static juce::Label& midiFileLabel (Editor& e)                   { return e.partStrip().midiFileLabel(); }
    static juce::Label& templateNameLabel (Editor& e)               { return e.headerBar().templateNameLabel(); }
    static juce::Label& midiLearnStatusLabel (Editor& e)            { return e.headerBar().midiLearnStatusLabel(); }
    static void setLoadingTemplateName (Editor& e, const juce::String& name) { e.templates().setLoadingTemplateName (name); }
    static Editor::TickKnobControl& midiPanKnob (Editor& e)         { return e.partPages().midiPage().midiPanKnob; }
    static juce::ComboBox& chordTypeBox (Editor& e)                 { return e.partPages().generative().chordTypeBox; }
    // The caption belongs to the box itself. chordTypeBox hands out the same box as a plain
    // juce::ComboBox, a type that has no caption member, hence the separate accessor.
    static juce::Label& chordTypeCaption (Editor& e)                { return e.partPages().generative().chordTypeBox.caption; }
    // The index counts from 0 and has to name an existing section. It is cast to size_t, so a
    // negative number turns into a huge index instead of being refused here. The same holds for
    // drumSubTabButton and generativeSubTab.
    static juce::Button& midiSubTab (Editor& e, int i)              { return e.partPages().midiSections()[(size_t) i]; }
    static juce::Button& drumSubTabButton (Editor& e, int i)        { return e.partPages().drumSections()[(size_t) i]; }
    static juce::Button& generativeTab (Editor& e)                  { return e.partPages().tabButton (Editor::TopLevelTab::Generative); }
    static juce::Button& midiTab (Editor& e)                        { return e.partPages().tabButton (Editor::TopLevelTab::MIDI); }
    static juce::Button& drumsTab (Editor& e)                       { return e.partPages().tabButton (Editor::TopLevelTab::Drum); }
    // The arrange page is reached apart from the three TopLevelTab pages: it has its own button
    // accessor here, and showArrange opens it where showTab takes a tab value.
    static juce::Button& arrangeTab (Editor& e)                     { return e.partPages().arrangeTabButton(); }
    static juce::Button& reverbSwitch (Editor& e)                   { return e.effectBlock (EffectBlock::Kind::reverb).switchButton(); }
    static juce::Button& delaySwitch (Editor& e)                    { return e.effectBlock (EffectBlock::Kind::delay).switchButton(); }
    static juce::Button& modulationSwitch (Editor& e)               { return e.effectBlock (EffectBlock::Kind::modulation).switchButton(); }
    // The part strip, adding and removing parts, and MIDI imports.
    static juce::String readoutText (Editor& e)                     { return e.partStrip().readout().getText(); }
    static PartReadoutLabel& partReadout (Editor& e)                { return e.partStrip().readout(); }
    static juce::Button& previousPartButton (Editor& e)             { return e.partStrip().previousPartButton(); }
    static juce::Button& nextPartButton (Editor& e)                 { return e.partStrip().nextPartButton(); }
    static juce::Button& soloButton (Editor& e)                     { return e.partStrip().soloButton(); }
    static juce::Button& muteButton (Editor& e)                     { return e.partStrip().muteButton(); }
    static juce::Button& removePartButton (Editor& e)               { return e.partStrip().removePartButton(); }
    static juce::ComboBox& watchPartBox (Editor& e)                 { return e.partPages().generative().watchPartBox; }
    static juce::Label& instrumentLabel (Editor& e)                 { return e.partStrip().instrumentLabel(); }
    static juce::Label& drumNoticeLabel (Editor& e)                 { return e.partPages().noticeLabelFor (Editor::TopLevelTab::Drum); }
    // The same object as banner returns, here as a plain component for checks that need nothing of
    // the banner's own type.
    static juce::Component& importBanner (Editor& e)                { return e.confirmationBanner(); }
    static void showTab (Editor& e, Editor::TopLevelTab tab)        { e.partPages().showPage (tab); }
    static void showArrange (Editor& e)                             { e.partPages().showArrange(); }
    // This and the two file calls after it take the choice as an argument, so a test supplies the
    // menu item or the file itself and continues from the point where the user has already chosen.
    static void addPartChosen (Editor& e, int item)                 { e.parts().addPartChosen (item); }
    static void newMidiPartFileChosen (Editor& e, const juce::File& f, int grid, bool melodyOnly) { e.parts().newMidiPartFileChosen (f, grid, melodyOnly); }
    static void replacementMidiFileChosen (Editor& e, const juce::File& f, int selectedAtOpen)   { e.parts().replacementMidiFileChosen (f, selectedAtOpen); }
    static bool keyTakenFromMidiFile (Editor& e)                    { return e.parts().keyTakenFromMidiFile(); }
    static bool midiReimportPending (Editor& e)                     { return e.parts().isReimportPending(); }
    static juce::Button& midiTripletsToggle (Editor& e)             { return e.partPages().midiPage().midiTripletsToggle; }
    static juce::Button& midiSnapToScaleToggle (Editor& e)          { return e.partPages().midiPage().midiSnapToScaleToggle; }
    static RuleTablePanel& ruleTablePanel (Editor& e)               { return e.partPages().ruleTable(); }
    static juce::TextButton& generativeSubTab (Editor& e, int i)    { return e.partPages().generativeSections()[(size_t) i]; }
    static RecordIconButton& recordButton (Editor& e)               { return e.headerBar().recordButton(); }
    static juce::ComboBox& recordFormatBox (Editor& e)              { return e.headerBar().recordFormatBox(); }
    static juce::Button& preFxBox (Editor& e)                       { return e.headerBar().preFxBox(); }
    static juce::Button& playStopButton (Editor& e)                 { return e.headerBar().playStopButton(); }
    static juce::Button& metronomeButton (Editor& e)                { return e.headerBar().metronomeButton(); }
    static Editor::KnobControl& articulationKnob (Editor& e)        { return e.partPages().generative().articulationKnob; }
    static Editor::KnobControl& midiArticulationKnob (Editor& e)    { return e.partPages().midiPage().midiArticulationKnob; }
    static VelocityRangeKnob& midiVelocityRangeKnob (Editor& e)     { return e.partPages().midiPage().midiVelocityRangeKnob; }
    static juce::ComboBox& generativePauseBox (Editor& e)           { return e.partPages().generative().generativePauseBox; }
    static juce::ComboBox& midiPauseBox (Editor& e)                 { return e.partPages().midiPage().midiPauseBox; }
    static juce::ComboBox& drumPauseBox (Editor& e)                 { return e.partPages().drumPauseBox(); }
    static DrumPatternPanel& drumPatternPanel (Editor& e)           { return e.partPages().drumPattern(); }
    // A reference to the stored section number, so a test can write it as well as read it.
    // Assigning to it only changes the number; no button is clicked and no handler runs, unlike a
    // click on drumSubTabButton.
    static int& drumSubTab (Editor& e)                              { return e.partPages().section (Editor::TopLevelTab::Drum); }
    // The instrument workflow.
    static juce::Component& instrumentButton (Editor& e)            { return e.headerBar().instrumentButton(); }
    static juce::Component& instrumentInfoButton (Editor& e)        { return e.partStrip().instrumentInfoButton(); }
    static ImportConfirmationBanner& banner (Editor& e)             { return e.confirmationBanner(); }
    static OrvoKeyboardComponent& keyboard (Editor& e)              { return e.keyboardBand().keyboard(); }
    // Templates and the library.
    static juce::Component& templateButton (Editor& e)              { return e.headerBar().templateButton(); }
    static juce::ImageButton& productButton (Editor& e)             { return e.headerBar().productButton(); }
    // The range strip, tab settings and control value menus.
    static PartRangeStrip& partRangeStrip (Editor& e)               { return e.keyboardBand().partRangeStrip(); }
    static Editor::TickKnobControl& midiVolumeKnob (Editor& e)      { return e.partPages().midiPage().midiVolumeKnob; }
    static Editor::KnobControl& reverbMixKnob (Editor& e)           { return e.effectBlock (EffectBlock::Kind::reverb).mixKnob(); }
    // Adds a component of the test's own to the editor's registry under a parameter id. The
    // registry is handed the component by reference, and unbindControl needs it again, so a test
    // unbinds while the component still exists.
    static void bindControl (Editor& e, juce::Component& c, const juce::String& id) { e.getControlRegistry().add (c, id); }
    static void unbindControl (Editor& e, juce::Component& c)       { e.getControlRegistry().remove (c); }
};

/** The text label of a combo box or of a bar slider: the one label among its children. */
inline juce::Label& textLabelOf (juce::Component& control)
{
    // Only direct children are searched, and the first label found is returned. That suits
    // juce::ComboBox and a juce::Slider with a text box, which both show their text in a child
    // label.
    for (auto* child : control.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;

    // The function has to return a reference, so it records a non-fatal failure and goes on; a
    // fatal gtest assertion is possible only in a function returning void. The static label keeps
    // the returned reference valid, and every failed call shares it.
    ADD_FAILURE() << control.getName() << " has no text label";
    static juce::Label none;
    return none;
}

/** True when the label draws its text at the font's own width: neither squeezed nor cut short. */
inline bool showsTextInFull (juce::Label& label)
{
    // Border and font come from the label's own look and feel, which is also what draws it, so a
    // skin with another font or border is measured with its own values.
    auto& lookAndFeel = label.getLookAndFeel();
    const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // Compares the unsqueezed text width with the room inside the border. With a label 100 pixels
    // wide and a border of 5 on the left and right, 90 pixels remain: a text of 90.0 fits, one of
    // 90.5 does not. Height plays no part, and an empty text passes in any label that has room
    // left inside its border.
    return lookAndFeel.getLabelFont (label).getStringWidthFloat (label.getText()) <= (float) area.getWidth();
}

/** Stores the library root in the library settings, or removes it for an empty File. */
inline void storeLibraryRootSetting (const juce::File& root)
{
    // A default juce::File has an empty path. It is turned into a void var, not into an empty
    // string, because an entry holding an empty path would differ from having no entry.
    orvo::test::storeLibrarySetting ("orvoLibraryRoot", root == juce::File() ? juce::var() : juce::var (root.getFullPathName()));
}

/** A menu's items as "id text" lines, separators left out and disabled items marked "(off)". */
inline juce::StringArray menuItemLines (const juce::PopupMenu& menu)
{
    // A disabled item 3 named "Save" becomes "3 Save (off)". The iterator stays on the top level:
    // a submenu gives one line for its parent item and none for its contents. Section headers are
    // not separators, so they are listed too, with the id 0 that JUCE gives them.
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            lines.add (juce::String (it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
    return lines;
}

// Each test gets its own processor, prompts and open editor, since gtest builds a new fixture
// object per test. The members are destroyed in reverse order of declaration, so the editor closes
// while the processor and the prompts it was given still exist.
class EditorTest : public ::testing::Test
{
protected:
    orvo::test::ProcessorHarness harness { false };
    ScriptedPrompts prompts;
    // Has to stay the last of the three members: its initialiser calls openEditor, which uses
    // harness and prompts, and members are built in the order they are declared. The editor is
    // therefore already open when the constructor's body sets the default answer.
    std::unique_ptr<Editor> editor = openEditor();

    /** The library question is answered "Not Now" at once; every other question stays open. */
    EditorTest() { prompts.alertAnswers.whenEmpty = 0; }

    /** A new editor that asks through the test's prompts. */
    std::unique_ptr<Editor> openEditor() { return std::make_unique<Editor> (*harness, prompts); }

    /** How often the editor asked for the library. */
    int libraryPrompts() const { return prompts.alertsTitled ("Choose your ORVO Library"); }

    /** Installs one part per kind (the first selected) and opens a new editor on them. */
    void openWithParts (const std::vector<GenerativePart::PartKind>& kinds)
    {
        // The parts go in first, so the editor finds them when it is built. The new editor is
        // complete before the assignment deletes the old one, which means that both exist on the
        // same processor for a moment.
        orvo::test::installParts (harness, kinds);
        editor = openEditor();
    }

    OrvoSamplerAudioProcessor& processor() { return *harness; }

    // Gives the value in the parameter's own unit, not in the host's 0 to 1: a delay time of 250
    // ms reads as 250.0f, and a switch that is on as 1.0f.
    float plainValue (const juce::String& id) { return processor().parameterMirror.parameterValue (id); }
};

/** Mouse events for a component, as the mouse source would deliver them. */
struct SyntheticMouse
{
    // Keeps a reference, so the component has to outlive this object.
    explicit SyntheticMouse (juce::Component& c) : component (c) {}

    // Positions are relative to the component, because it is both the event's component and its
    // originator. The press position and time come from the last press, which is what a control
    // uses to work out how far it was dragged. A test that needs a double click builds an event
    // with clicks set to 2 and delivers it itself.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, bool dragged, int clicks = 1) const
    {
        // The five numbers after the modifiers are full pressure, then orientation, rotation and
        // the two tilts at zero.
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged };
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // The start has to be stored before event is called, since event copies downAt and
        // downTime into what it builds. Otherwise the press would carry the start of the previous
        // gesture.
        downAt = at;
        downTime = juce::Time::getCurrentTime();
        // The handler is called directly, so JUCE's own dispatch is skipped: there is no hit test,
        // no check for a modal window in front, and listeners added with addMouseListener hear
        // nothing.
        component.mouseDown (event (at, mods, false));
    }

    void dragTo (juce::Point<float> at)
    {
        // Needs a press before it, because the event measures from that start. The drag reports
        // the left button whatever modifiers the press was given.
        component.mouseDrag (event (at, juce::ModifierKeys::leftButtonModifier, true));
        last = at;
    }

    // After a press without a drag, pass false: the event then ends where it began and counts as a
    // click. With the default it ends at the last dragTo, which would be a leftover position, or
    // the origin, if this gesture had none.
    void release (bool dragged = true) { component.mouseUp (event (dragged ? last : downAt, {}, dragged)); }

    /** Press at the centre, drag straight up by the given pixels, release. */
    void dragUp (float pixels)
    {
        // Y grows downwards, so going up subtracts. In a component 100 pixels high the centre is
        // at 50, and dragUp (30) ends at 20; a negative distance drags down. The whole way is one
        // drag event, with no positions in between.
        const auto centre = component.getLocalBounds().toFloat().getCentre();
        press (centre);
        dragTo (centre.translated (0.0f, -pixels));
        release();
    }

    juce::Component& component;
    // Both keep their values after a release, until the next press or drag overwrites them.
    juce::Point<float> downAt, last;
    juce::Time downTime;
};
