// The page state, the tabs and which controls each page and section shows, their layout and
// colours, the part-link choices, the automation rings and the arrangement editors the Arrange
// view opens. Building the controls is in PartPageControls.cpp.
#include "editor/pages/PartPages.h"

#include "editor/PartParameterId.h"
#include "editor/parts/SelectedPart.h"
#include "editor/structure/ArrangementGridContent.h"
#include "editor/structure/KeyScaleArrangementEditor.h"
#include "engine/GenerativeEngine.h"
#include "processor/AutomationRecording.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartColours.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessorTransport.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"

#include <map>
#include <tuple>

namespace
{
/** "1 change" or "n changes". */
juce::String keyScaleChangesCount (int n)
{
    // The singular is for exactly 1. A count of 0 would read "0 changes", but
    // updateKeyScaleSummary words that case itself.
    return juce::String (n) + (n == 1 ? " change" : " changes");
}
} // namespace

//==============================================================================
PartPages::PartPages (Topics t, ControlRegistry& r, EditorPrompts& p, ToolWindowTracker& tools, juce::Component& windowToUse,
                      Window& w)
    : topics (t), registry (r), prompts (p), toolWindows (tools), windowComponent (windowToUse), window (w),
      drumPatternPanel ({ topics.templateEdits, topics.undoHistory, topics.parameterMirror, topics.engine, topics.transport,
                          topics.partListEdits, topics.sampler, topics.keyboardState, topics.lifetimeToken },
                        prompts),
      ruleTablePanel (topics.templateEdits, topics.parameterMirror, topics.undoHistory, prompts)
{
    // The component ignores clicks on its own area but lets its children have theirs, so a press
    // between two controls reaches whatever lies behind the page.
    setInterceptsMouseClicks (false, true);

    // The constructor creates the controls but chooses no page. Which of them belong on screen is
    // settled by the first showPage or showArrange.
    buildGenerativeControls();
    buildTabs();
    // Both panels start hidden. The drum pattern appears through showDrumPatternPanel and the rule
    // tables through showPartSettingsControlsForSelection, each refreshed as it is shown.
    addChildComponent (drumPatternPanel);
    addChildComponent (ruleTablePanel);
}

const GenerativeTemplate& PartPages::partList() const
{
    return SelectedPart::partList (topics.engine);
}

// A negative result means that no part is selected. Callers must test for it before using the
// index on the part list, as updateGenerativePanel does.
int PartPages::selectedPartIndex() const
{
    return SelectedPart::index (topics.engine, topics.parameterMirror);
}

//==============================================================================
// The page state.

void PartPages::showPage (Tab tab)
{
    // The state has to change first, since updateTopLevelTab reads it to light the tabs and to
    // decide which controls to show.
    choosePage (tab);
    updateTopLevelTab();
}

void PartPages::showArrange()
{
    // currentTopLevelTab keeps its value, so the page that was open stays remembered underneath
    // the Arrange view.
    arrangeViewShown = true;
    updateTopLevelTab();
}

// Returns a reference to the page's own section number, so a caller can set the section as well as
// read it. The change shows after the next updateGenerativePanel.
int& PartPages::section (Tab tab) noexcept
{
    switch (tab)
    {
        case Tab::MIDI: return midiSubTab;
        case Tab::Drum: return drumSubTab;
        // Generative leaves the switch and shares the return below it, which also gives a value
        // outside the enum a valid result. With no default case, compilers can warn when a new tab
        // isn't handled.
        case Tab::Generative: break;
    }
    return generativeSubTab;
}

// The inverse of partKindOfTab, so the two must change together. updateGenerativePanel goes from
// kind to tab and back to find the noun for its notice, which works only while each kind returns
// to itself.
PartPages::Tab PartPages::tabOfPartKind (GenerativePart::PartKind kind) noexcept
{
    switch (kind)
    {
        case GenerativePart::MidiImport: return Tab::MIDI;
        case GenerativePart::Drum:       return Tab::Drum;
        case GenerativePart::Generative: break;
    }
    return Tab::Generative;
}

GenerativePart::PartKind PartPages::partKindOfTab (Tab tab) noexcept
{
    switch (tab)
    {
        case Tab::MIDI: return GenerativePart::MidiImport;
        case Tab::Drum: return GenerativePart::Drum;
        case Tab::Generative: break;
    }
    return GenerativePart::Generative;
}

FolderTabButton& PartPages::tabButton (Tab tab) noexcept
{
    switch (tab)
    {
        case Tab::MIDI: return midiTab;
        case Tab::Drum: return drumsTab;
        case Tab::Generative: break;
    }
    return generativeTab;
}

// The three labels have identical bounds, so no two may be visible at once. updateGenerativePanel
// sees to that by showing a notice for the current page alone.
juce::Label& PartPages::noticeLabelFor (Tab tab) noexcept
{
    switch (tab)
    {
        case Tab::MIDI: return midiNoticeLabel;
        case Tab::Drum: return drumNoticeLabel;
        case Tab::Generative: break;
    }
    return generativeNoticeLabel;
}

std::optional<std::pair<juce::String, juce::String>> PartPages::tabSettingsOf (const juce::Component* pressed)
{
    // Each row pairs a tab with an identifier and a title. The array indexes are the section
    // numbers set in buildTabs, so reordering sections there means reordering these rows too.
    const std::tuple<const juce::Component*, const char*, const char*> tabs[] {
        { &generativeSubTabs[0], "gen.performance", "Performance" }, { &generativeSubTabs[1], "gen.runs", "Runs" },
        { &generativeSubTabs[2], "gen.chords", "Chords" },           { &generativeSubTabs[3], "gen.lookahead", "Look Ahead" },
        { &generativeSubTabs[4], "gen.rules", "Rules" },             { &midiSubTabs[0], "midi.performance", "Performance" },
        { &midiSubTabs[1], "midi.melody", "Melody" },                { &arrangeTab, "arrange", "Arrange" },
        { &drumSubTabs[0], "drum.pattern", "Drum Pattern" },         { &drumSubTabs[1], "drum.mix", "Drum Mix" },
        { &generativeTab, "gen.all", "Generative" },                 { &midiTab, "midi.all", "MIDI" },
        { &drumsTab, "drum.all", "Drums" },
    };
    // Compares addresses, so the component must be the tab itself and not something inside it. A
    // null pointer or another component matches no row and gives an empty result.
    for (const auto& [tab, tabId, title] : tabs)
        if (pressed == tab)
            return std::make_pair (juce::String (tabId), juce::String (title));
    return std::nullopt;
}

//==============================================================================
// Which page and which controls are shown.

void PartPages::updateTopLevelTab()
{
    // The Arrange flag outranks the page beneath it: with Arrange shown over the MIDI page, the
    // MIDI row is false and just the Arrange row is true.
    const std::pair<FolderTabButton*, bool> tabs[] {
        { &generativeTab, ! arrangeViewShown && currentTopLevelTab == Tab::Generative },
        { &midiTab, ! arrangeViewShown && currentTopLevelTab == Tab::MIDI },
        { &drumsTab, ! arrangeViewShown && currentTopLevelTab == Tab::Drum },
        { &arrangeTab, arrangeViewShown },
    };
    // With a notification, setToggleState would count as a click and run the tab's onClick, which
    // leads straight back into this method.
    for (auto [tab, on] : tabs)
        tab->setToggleState (on, juce::dontSendNotification);

    // The folder tabs overlap: the one that is on lies over its neighbours.
    for (auto [tab, on] : tabs)
        if (on)
            tab->toFront (false);

    // The window hears of the change before the controls are updated, so anything it alters in
    // response is already in the state that updateGenerativePanel reads.
    window.pageShown();
    updateGenerativePanel();
}

void PartPages::updateGenerativePanel()
{
    const auto& live = partList();
    const int selected = selectedPartIndex();
    // With nothing selected this falls back to Generative. That can't bring up settings by
    // mistake, because hasContent also requires a selection.
    const auto selectedTab = selected >= 0 ? tabOfPartKind (live.parts[(size_t) selected].kind) : Tab::Generative;

    for (auto tab : { Tab::Generative, Tab::MIDI, Tab::Drum })
    {
        const bool shown = ! arrangeViewShown && currentTopLevelTab == tab;
        const bool hasContent = shown && selected >= 0 && selectedTab == tab;
        auto& notice = noticeLabelFor (tab);
        // With a drum part selected and the MIDI page open, the tabs differ and the second text
        // sends the user to the drum tab. With nothing selected, the first text asks for a new
        // part. It is also set when the tabs match, but the notice is hidden then.
        notice.setText (selected < 0 || selectedTab == tab
                            ? "No " + SelectedPart::nounOf (partKindOfTab (tab)) + " parts yet - use + Part to add one"
                            : "You have a " + SelectedPart::nounOf (partKindOfTab (selectedTab)) + " part selected\nSwitch to the " + SelectedPart::nounOf (partKindOfTab (selectedTab)) + " tab to edit it",
                        juce::dontSendNotification);
        // A notice and the page's settings exclude each other. In the Arrange view shown is false
        // for each page, so the three notices are hidden.
        notice.setVisible (shown && ! hasContent);
    }

    showPartSettingsControlsForSelection();

    // Reading the plan is left out while the summary label is hidden. Opening the Arrange view
    // passes through here and brings the text up to date.
    if (arrangeViewShown)
        updateKeyScaleSummary();
}

void PartPages::showPartSettingsControlsForSelection()
{
    // Works out the selection for itself instead of taking it from updateGenerativePanel, so it
    // can also be called alone, for instance when just the selected part has changed.
    const auto& live = partList();
    const int selected = selectedPartIndex();
    const auto selectedTab = selected >= 0 ? tabOfPartKind (live.parts[(size_t) selected].kind) : Tab::Generative;
    const auto hasContent = [&] (Tab tab)
    {
        // A page has content when it is the current one, Arrange isn't over it and the selected
        // part is of its kind. As there is a single current page, at most one of the three flags
        // below is true.
        return ! arrangeViewShown && currentTopLevelTab == tab && selected >= 0 && selectedTab == tab;
    };
    const bool generativeContent = hasContent (Tab::Generative);
    const bool midiContent = hasContent (Tab::MIDI);
    const bool drumContent = hasContent (Tab::Drum);

    const auto showSections = [] (auto& tabs, int chosen, bool visible)
    {
        for (int i = 0; i < (int) tabs.size(); ++i)
        {
            tabs[(size_t) i].setVisible (visible);
            // The lit section is set even while the tabs are hidden, so the right one is already
            // lit when the page comes back. No notification is sent, as that would run the tab's
            // click handler and update the panel again from within the update.
            tabs[(size_t) i].setToggleState (i == chosen, juce::dontSendNotification);
        }
    };
    showSections (generativeSubTabs, generativeSubTab, generativeContent);
    showSections (midiSubTabs, midiSubTab, midiContent);
    showSections (drumSubTabs, drumSubTab, drumContent);

    showPartSettingsControls (generativeContent, midiContent, drumContent, selected >= 0);

    // The rule tables belong to the Rules section.
    const bool rulesShown = generativeContent && generativeSubTab == 4;
    // Refreshed before it becomes visible, so the tables never appear with the contents of an
    // earlier selection. While hidden they aren't kept up to date.
    if (rulesShown)
        ruleTablePanel.refresh();
    ruleTablePanel.setVisible (rulesShown);
}

void PartPages::showPartSettingsControls (bool generativeActive, bool midiActive, bool drumActive, bool partsExist)
{
    // Attached captions follow their slider or box and aren't listed below. Captions of switches,
    // the watched-part caption and the automation rings are components of their own and must be
    // listed with their control.
    const auto show = [] (std::initializer_list<juce::Component*> controls, bool visible)
    {
        for (auto* control : controls)
            control->setVisible (visible);
    };
    auto& g = gen;
    auto& m = midi;
    auto& a = arrange;

    // The Drum page's Mix section shows the Generative page's own mix controls, bound to the same
    // parameters, rather than copies of them.
    const bool drumMix = drumActive && drumSubTab == 1;
    // For a drum part with section 1 open, generativeActive is false but drumMix is true, so the
    // rest, micro delay, volume, pan and velocity controls of the Generative page appear in their
    // usual places.
    const bool generativeMix = (generativeActive && generativeSubTab == 0) || drumMix;
    show ({ &g.restKnob.slider, &g.microDelayKnob.slider, &g.volumeKnob.slider, &g.panKnob.slider, &g.volumeKnob.ring, &g.panKnob.ring,
            &g.velocityRangeKnob },
          generativeMix);
    // Articulation is not part of the drum mix. Its place in the grid is free there, and
    // layoutPartSettings gives it to the drum pause box shown by the next line.
    show ({ &g.articulationKnob.slider }, generativeActive && generativeSubTab == 0);
    show ({ &drumPause }, drumMix);
    showDrumPatternPanel (drumActive && drumSubTab == 0);

    show ({ &g.runChanceKnob.slider, &g.phraseLengthKnob.slider, &g.lengthRangeKnob.slider, &g.repeatGapKnob.slider, &g.runNoteLengthBox,
            &g.randomLengthToggle, &g.randomLengthToggle.caption },
          generativeActive && generativeSubTab == 1);
    show ({ &g.chordsToggle, &g.chordTypeBox, &g.holdLengthBox, &g.arpChanceKnob.slider, &g.arpStyleBox, &g.voicingBox },
          generativeActive && generativeSubTab == 2);
    show ({ &g.watchChanceKnob.slider, &g.watchPartBox, &g.watchPartCaption, &g.lookAheadModeBox, &g.lookAheadSyncToggle,
            &g.lookAheadMeasuresBox, &g.generativePauseBox },
          generativeActive && generativeSubTab == 3);

    show ({ &m.midiPlayKnob.slider, &m.midiArticulationKnob.slider, &m.midiMicroDelayKnob.slider, &m.midiVolumeKnob.slider,
            &m.midiPanKnob.slider, &m.midiVolumeKnob.ring, &m.midiPanKnob.ring, &m.midiVelocityRangeKnob },
          midiActive && midiSubTab == 0);
    show ({ &m.midiMelodyOnlyToggle, &m.midiMelodyOnlyToggle.caption, &m.midiSnapToScaleToggle, &m.midiSnapToScaleToggle.caption,
            &m.midiPauseBox, &m.midiSnapBox, &m.midiTripletsToggle, &m.midiTripletsToggle.caption },
          midiActive && midiSubTab == 1);

    // The three knobs edit the selected part, so they need one. The buttons and the summary below
    // stay visible without it, and showArrangementGrid does nothing while the part list is empty.
    show ({ &a.arrangeEnterKnob.slider, &a.playLengthKnob.slider, &a.restLengthKnob.slider }, arrangeViewShown && partsExist);
    show ({ &a.keyScaleArrangementButton, &a.arrangementGridButton, &a.keyScaleSummaryLabel }, arrangeViewShown);

    // Placed here so that the lock is renewed at every panel update, which covers a click on the
    // switch as well as a change of part.
    updateRunNoteLengthLock();
}

void PartPages::showDrumPatternPanel (bool shown)
{
    drumPatternPanel.setVisible (shown);

    // A hidden panel is neither coloured nor refreshed here. Both happen when it is next shown.
    if (! shown)
        return;

    // An index of -1 is raised to 0, so the colour lookup never gets a negative part number.
    drumPatternPanel.setAccentColour (topics.partColours.colourForPart (juce::jmax (0, selectedPartIndex())));
    drumPatternPanel.refresh();
}

// The switch reads as 0 or 1, so a value below 0.5 means that random lengths are off and the box
// can be used.
void PartPages::updateRunNoteLengthLock()
{
    // Random lengths leave the chosen length unused, so the box is locked while they are on.
    gen.runNoteLengthBox.setEnabled (topics.parameterMirror.parameterValue (partParameterId (&GenerativePart::randomizeRunNoteLength)) < 0.5f);
}

void PartPages::updateKeyScaleSummary()
{
    GenerativeTemplate::KeyScalePlan plan;
    // The plan is copied inside the callback and the text is built from the copy, so nothing here
    // refers to the live template once the call has returned.
    topics.templateEdits.readLiveTemplate ([&plan] (const GenerativeTemplate& t) { plan = t.keyScalePlan; });

    const int n = (int) plan.keyScaleChanges.size();
    juce::String text;
    // The cases go from no changes, to changes with the schedule off, to a running schedule. One
    // change with the schedule off reads "1 change, OFF". Three with it on, an inner loop and a
    // looping end read "3 changes, repeats, then loops". An end that is neither loop nor end reads
    // "holds".
    if (n == 0)
        text = "No changes - one Key/Scale for the whole song";
    else if (! plan.keyScaleScheduleEnabled)
        text = keyScaleChangesCount (n) + ", OFF";
    else
        text = keyScaleChangesCount (n) + ", " + (plan.keyScaleInnerLoopEnabled ? "repeats, then " : "")
             + (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop ? "loops"
                : plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleEnd ? "ends" : "holds");
    arrange.keyScaleSummaryLabel.setText (text, juce::dontSendNotification);
}

void PartPages::updatePartLinkChoices (int count, int selected)
{
    // count must not exceed the size of this list, which is indexed up to count - 1. selected is a
    // zero-based index, and -1 matches no part, so then none is ruled out as being the selected
    // one.
    const auto& parts = partList().parts;
    auto& watchPartBox = gen.watchPartBox;
    juce::ComboBox* const pauseBoxes[] { &gen.generativePauseBox, &midi.midiPauseBox, &drumPause };

    // Only a part that plays pitched notes can be watched; any other part can be paused on.
    for (int k = 1; k <= GenerativeEngine::maxParts; ++k)
    {
        const bool exists = k <= count;
        const bool other = exists && k - 1 != selected;
        // The kind is looked up after other has been tested, so parts beyond count are never read.
        // With three parts and index 1 selected, items 1 and 3 are enabled here unless they are
        // drum parts, and item 2 is disabled.
        watchPartBox.setItemEnabled (k, other && parts[(size_t) k - 1].kind != GenerativePart::Drum);
        // The pause boxes start with None, so part k is item k + 1. None itself is item 1, which
        // this loop never reaches, so pausing can always be turned off.
        for (auto* box : pauseBoxes)
            box->setItemEnabled (k + 1, other);
    }

    juce::ComboBox* const boxes[] { &watchPartBox, pauseBoxes[0], pauseBoxes[1], pauseBoxes[2] };
    int shownIds[4] {};
    // Read before any item is renamed. ComboBox reports an ID only while its shown text still
    // matches the item, so after the renaming these calls could return 0 and the selection could
    // not be restored.
    for (size_t b = 0; b < 4; ++b)
        shownIds[b] = boxes[b]->getSelectedId();

    // Counts the parts of each kind as the loop passes them. A missing entry starts at 0 and is
    // raised before use, so the kinds generative, drum, generative get the numbers 1, 1 and 2, and
    // the third part reads "Part 3 (Gen 2)".
    std::map<Tab, int> ordinals;
    for (int n = 1; n <= GenerativeEngine::maxParts; ++n)
    {
        // Numbers above count keep this plain text, which clears the kind and name a removed part
        // has left in its item.
        auto text = "Part " + juce::String (n);
        if (n <= count)
        {
            const auto& part = parts[(size_t) n - 1];
            const auto tab = tabOfPartKind (part.kind);
            text << " (" << (tab == Tab::Generative ? juce::String ("Gen") : SelectedPart::nounOf (partKindOfTab (tab))) << " " << ++ordinals[tab] << ")";
            // A name the engine counts as default would add nothing to the number. A first
            // generative part named Bass reads "Part 1 (Gen 1): Bass".
            if (! GenerativeEngine::isDefaultPartName (part.name))
                text << ": " << part.name;
        }

        watchPartBox.changeItemText (n, text);
        for (auto* box : pauseBoxes)
            box->changeItemText (n + 1, text);
    }

    // A box shows its item's text as it was when selected; selecting again shows the new one.
    for (size_t b = 0; b < 4; ++b)
        if (shownIds[b] != 0)
            boxes[b]->setSelectedId (shownIds[b], juce::dontSendNotification);
}

void PartPages::showPartColour (juce::Colour colour)
{
    auto& g = gen;
    auto& m = midi;
    auto& a = arrange;
    // Volume, pan and the velocity ranges have more than one slider each, and each needs its own
    // entry. A new knob has to be added here too, or it keeps its first colour when another part
    // is selected.
    juce::Slider* const knobs[] {
        &g.restKnob.slider, &g.articulationKnob.slider, &g.microDelayKnob.slider, &g.phraseLengthKnob.slider, &g.lengthRangeKnob.slider,
        &g.runChanceKnob.slider, &g.repeatGapKnob.slider, &g.arpChanceKnob.slider, &g.watchChanceKnob.slider,
        &m.midiPlayKnob.slider, &m.midiMicroDelayKnob.slider, &m.midiArticulationKnob.slider,
        &a.arrangeEnterKnob.slider, &a.playLengthKnob.slider, &a.restLengthKnob.slider,
        &g.velocityRangeKnob.ringSlider, &g.velocityRangeKnob.innerSlider, &m.midiVelocityRangeKnob.ringSlider, &m.midiVelocityRangeKnob.innerSlider,
        &g.volumeKnob.slider, &g.panKnob.slider, &m.midiVolumeKnob.slider, &m.midiPanKnob.slider,
        &g.volumeKnob.ring, &g.panKnob.ring, &m.midiVolumeKnob.ring, &m.midiPanKnob.ring,
    };
    for (auto* knob : knobs)
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);

    // A vector, because the section tabs are appended from their arrays. The four top tabs are
    // left out and keep the amber they got in buildTabs.
    std::vector<juce::Button*> buttons { &g.randomLengthToggle, &g.chordsToggle, &g.lookAheadSyncToggle,
                                         &m.midiMelodyOnlyToggle, &m.midiSnapToScaleToggle, &m.midiTripletsToggle };
    for (auto& tab : generativeSubTabs) buttons.push_back (&tab);
    for (auto& tab : midiSubTabs)       buttons.push_back (&tab);
    for (auto& tab : drumSubTabs)       buttons.push_back (&tab);
    for (auto* button : buttons)
        button->setColour (juce::TextButton::buttonOnColourId, colour);

    drumPatternPanel.setAccentColour (colour);
    ruleTablePanel.setAccentColour (colour);
}

//==============================================================================
// Layout.

void PartPages::layOut (int x0, int width, int frameBottom, int bodyBottom)
{
    const int rx = x0 + width / 2;
    // Four tabs of 93 pixels set 85 apart overlap by 8 and span 3 * 85 + 93 = 348 pixels. Starting
    // 174 left of the middle centres the row.
    int tabX = rx - 174;
    for (auto* tab : { &generativeTab, &midiTab, &drumsTab, &arrangeTab })
    {
        tab->setBounds (tabX, frameBottom - 276, 93, 28);
        tabX += 85;
    }

    const auto layoutSections = [&] (auto& tabs, std::initializer_list<int> widths)
    {
        int x = x0 + 2;
        auto w = widths.begin();
        for (auto& tab : tabs)
        {
            // Each width includes a gap of 4 pixels. The first generative tab runs from x0 + 2 to
            // x0 + 78 and the next starts at x0 + 82. The five widths add up to 360, the width of
            // the settings area, and a list needs one entry per tab.
            tab.setBounds (x, frameBottom - 240, juce::jmax (0, *w - 4), 24);
            x += *w++;
        }
    };
    layoutSections (generativeSubTabs, { 80, 64, 68, 76, 72 });
    layoutSections (midiSubTabs, { 180, 180 });
    // The drum page lists its mix before its pattern.
    drumSubTabs[1].setBounds (x0 + 2, frameBottom - 240, 176, 24);
    // These are the places the MIDI sections get from their widths of 180, taken in reverse order
    // of index.
    drumSubTabs[0].setBounds (x0 + 182, frameBottom - 240, 176, 24);

    layoutPartSettings (x0, frameBottom);
    // The rule table starts where the drum pattern does and reaches down to just above the
    // body's bottom edge, as no other control of the Rules page lies below it.
    const int ruleTableTop = juce::jmin (bodyBottom - 4, frameBottom - 210);
    // With frameBottom 500 and bodyBottom 520, the table starts at 290 and is 226 high. With
    // bodyBottom 280, the top is held at 276 and the height is 0, so it never turns negative.
    ruleTablePanel.setBounds (x0, ruleTableTop, width, juce::jmax (0, bodyBottom - 4 - ruleTableTop));
}

void PartPages::layoutPartSettings (int x0, int frameBottom)
{
    // Places the controls of every page whether they are visible or not. Many share the same
    // rectangle, so it is the visibility set in showPartSettingsControls that keeps them apart.
    auto& g = gen;
    auto& m = midi;
    auto& a = arrange;
    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
        label->setBounds (x0, frameBottom - 187, 360, 179);
    drumPatternPanel.setBounds (x0, frameBottom - 210, 360, 202);

    // Pages share the places of one grid of three columns; captions of knobs and boxes are
    // attached above them, those of switches and the watched-part box are placed by hand.
    const int columns[] { x0 + 9, x0 + 129, x0 + 249 };
    // Knobs are 70 high, boxes 28 and switches 18, and the offsets put their middles on common
    // lines: 148 above frameBottom in the first row and 47 in the second. Changing one row's
    // offset or height means adjusting the others.
    const int knobRow1 = frameBottom - 183, knobRow2 = frameBottom - 82;
    const int boxRow1 = frameBottom - 162, boxRow2 = frameBottom - 61;
    const int switchRow1 = frameBottom - 157, switchRow2 = frameBottom - 56;
    // Centres the 18 pixel switches in columns of 102: the second column starts at x0 + 129, so
    // its middle is x0 + 180 and the switch starts 9 to the left of that.
    const int switchX2 = x0 + 171, switchX3 = x0 + 291;
    const auto knob = [&] (juce::Component& c, int column, int y) { c.setBounds (columns[column], y, 102, 70); };
    const auto box = [&] (juce::Component& c, int column, int y) { c.setBounds (columns[column], y, 102, 28); };
    const auto toggle = [] (juce::Component& c, int x, int y) { c.setBounds (x, y, 18, 18); };

    using PerformancePage = std::array<juce::Component*, 6>;
    const PerformancePage performancePages[] {
        { &g.restKnob.slider, &g.articulationKnob.slider, &g.microDelayKnob.slider, &g.volumeKnob.slider, &g.panKnob.slider,
          &g.velocityRangeKnob },
        { &m.midiPlayKnob.slider, &m.midiArticulationKnob.slider, &m.midiMicroDelayKnob.slider, &m.midiVolumeKnob.slider,
          &m.midiPanKnob.slider, &m.midiVelocityRangeKnob },
    };
    // Fills the grid row by row, so the order in the arrays is the position: entry 4, the pan
    // knob, goes to column 1 of the second row. Both pages list matching knobs in the same order
    // and so keep them in the same place.
    for (const auto& page : performancePages)
        for (size_t i = 0; i < page.size(); ++i)
            knob (*page[i], (int) i % 3, i < 3 ? knobRow1 : knobRow2);
    // Comes after the loop above because the rings are placed around dials that must already have
    // their bounds.
    for (auto [automatable, target] : automatableKnobs())
        automatable->placeRingAroundDial();
    // Takes the place of the articulation knob, which the drum page's Mix section doesn't show.
    box (drumPause, 1, boxRow1);

    knob (g.runChanceKnob.slider, 0, knobRow1);
    knob (g.phraseLengthKnob.slider, 1, knobRow1);
    knob (g.lengthRangeKnob.slider, 2, knobRow1);
    knob (g.repeatGapKnob.slider, 0, knobRow2);
    box (g.runNoteLengthBox, 1, boxRow2);
    toggle (g.randomLengthToggle, switchX3, switchRow2);
    // Ends 61 above frameBottom, level with the top of the box beside it and 5 pixels above the
    // switch.
    g.randomLengthToggle.caption.setBounds (columns[2], frameBottom - 83, 102, 22);

    box (g.chordsToggle, 0, boxRow1);
    box (g.chordTypeBox, 1, boxRow1);
    box (g.holdLengthBox, 2, boxRow1);
    knob (g.arpChanceKnob.slider, 0, knobRow2);
    box (g.arpStyleBox, 1, boxRow2);
    box (g.voicingBox, 2, boxRow2);

    knob (g.watchChanceKnob.slider, 0, knobRow1);
    box (g.watchPartBox, 1, boxRow1);
    g.watchPartCaption.setBounds (columns[1], boxRow1 - 22, 102, 22);
    box (g.lookAheadModeBox, 2, boxRow1);
    box (g.lookAheadSyncToggle, 0, boxRow2);
    box (g.lookAheadMeasuresBox, 1, boxRow2);
    box (g.generativePauseBox, 2, boxRow2);

    toggle (m.midiMelodyOnlyToggle, switchX2, switchRow1);
    m.midiMelodyOnlyToggle.caption.setBounds (columns[1], knobRow1 - 24, 102, 24);
    toggle (m.midiSnapToScaleToggle, switchX3, switchRow1);
    m.midiSnapToScaleToggle.caption.setBounds (columns[2], knobRow1 - 24, 102, 24);
    box (m.midiPauseBox, 0, boxRow2);
    box (m.midiSnapBox, 1, boxRow2);
    toggle (m.midiTripletsToggle, switchX3, switchRow2);
    m.midiTripletsToggle.caption.setBounds (columns[2], boxRow2 - 22, 102, 22);

    knob (a.arrangeEnterKnob.slider, 0, knobRow1);
    knob (a.playLengthKnob.slider, 1, knobRow1);
    knob (a.restLengthKnob.slider, 2, knobRow1);
    const int rowEnd = x0 + 351;
    const int rowWidth = rowEnd - columns[0];
    // The row is 342 wide, so the grid button gets 2 * 342 / 5 = 136 and starts at x0 + 215. The
    // other button gets 342 - 136 - 6 = 200 and ends at x0 + 209, which leaves a gap of 6 between
    // them.
    const int gridWidth = juce::jmin (rowWidth, 2 * rowWidth / 5);
    a.arrangementGridButton.setBounds (rowEnd - gridWidth, frameBottom - 70, gridWidth, 28);
    a.keyScaleArrangementButton.setBounds (columns[0], frameBottom - 70,
                                           rowWidth - gridWidth - juce::jmin (rowWidth - gridWidth, 6), 28);
    a.keyScaleSummaryLabel.setBounds (columns[0], frameBottom - 28, rowWidth, 16);
}

//==============================================================================
// The automation rings.

std::array<std::pair<AutomatableKnob*, AutomationTarget>, 4> PartPages::automatableKnobs() noexcept
{
    // Lists the volume and pan knobs of both pages with their targets. layoutPartSettings places
    // the rings from this list, so a further knob with a ring must be added here. The pointers are
    // to members and are valid while the page exists.
    return { { { &gen.volumeKnob, AutomationVolume }, { &midi.midiVolumeKnob, AutomationVolume },
               { &gen.panKnob, AutomationPan },       { &midi.midiPanKnob, AutomationPan } } };
}

//==============================================================================
// The arrangement editors of the Arrange view.

void PartPages::showArrangementGrid()
{
    const int parts = (int) partList().parts.size();
    if (parts == 0)
        return;

    // The slot remembers the open grid window, so a second press brings that one forward instead
    // of building another.
    auto& slot = toolWindows.window (ToolWindowTracker::Kind::arrangementGrid);
    if (ModelessToolWindow::bringToFront (slot))
        return;

    auto content = std::make_unique<ArrangementGridContent> (ArrangementGridContent::Topics {
        topics.templateEdits, topics.partColours, topics.engine, topics.transport, topics.parameterMirror, topics.parameters,
        topics.undoHistory });
    // Up to four parts get a fixed height of 300, which is also the smallest the window allows;
    // the formula would give four parts just 292. Five parts get 172 + 150 = 322, and growth stops
    // at 172 + 508 = 680.
    content->setSize (980, parts < 5 ? 300 : 172 + juce::jmin (30 * parts, 508));
    // Ticks every 33 milliseconds, about 30 times a second.
    content->startTimer (33);

    // The grid is in a window of its own and may still call back when this page is gone. The safe
    // pointer turns null once the page is deleted, so each callback tests it before use.
    juce::Component::SafePointer<PartPages> safeThis (this);
    content->onPanelChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->updateGenerativePanel();
    };
    content->onStop = [safeThis]
    {
        // Posted, so the grid's own click or key has finished before playback stops.
        if (safeThis != nullptr)
            safeThis->window.stopPlayback();
    };
    content->onPlayFrom = [safeThis] (int measure)
    {
        if (safeThis == nullptr)
            return;
        // Measures count from 1 here, so 0 or a negative number starts at the first one.
        safeThis->topics.transport.playFromMeasure (juce::jmax (measure, 1));
        safeThis->window.showPlaying();
    };
    content->onPartLabelChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->window.pageShown();
    };

    juce::DialogWindow::LaunchOptions options;
    // Hands the content over, which leaves the local pointer empty. Its size, timer and callbacks
    // therefore have to be set before this line.
    ModelessToolWindow::setUpOptions (options, "Arrangement Grid", OrvoLookAndFeel::panelBg, std::move (content), &windowComponent, true);
    auto* toolWindow = ModelessToolWindow::showInFront (options);
    // Stored so that the next call finds the window through bringToFront.
    slot = toolWindow;
    toolWindow->setResizeLimits (640, 300, 2400, 900);
}

void PartPages::showKeyScaleArrangementEditor()
{
    auto& button = arrange.keyScaleArrangementButton;
    // The call-out box takes ownership of the editor and deletes it on closing, so nothing is kept
    // here. As the box becomes a child of the window component, the button's area has to be
    // converted to that component's coordinates for the arrow to point at it.
    juce::CallOutBox::launchAsynchronously (std::make_unique<KeyScaleArrangementEditor> (topics.templateEdits, topics.namedStates,
                                                                                         topics.undoHistory, topics.engine),
                                            windowComponent.getLocalArea (&button, button.getLocalBounds()), &windowComponent);
}
