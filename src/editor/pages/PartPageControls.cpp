// Building the pages' controls: the tabs, the section tabs and the controls of the selected part's
// settings, each bound to the parameter that mirrors one setting of the selected part; the
// processor carries parameter changes into the part and reloads the parameters when another part
// is selected. Also the help texts of the controls without a parameter ID.
#include "editor/pages/PartPages.h"

#include "editor/CaptionStyle.h"
#include "editor/PartParameterId.h"
#include "editor/ValueTextFormats.h"
#include "model/ModelNames.h"
#include "processor/AutomationRecording.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoLookAndFeel.h"

#include <tuple>

namespace
{
// Keeps the order of the name array, so with box IDs counted from 1, the name at index i gets item
// ID i + 1. The array must hold at least count entries, as that many are read without a check.
juce::StringArray pageItemsFromNames (const char* const* names, int count)
{
    // StringArray makes its own copies of the texts, so the result doesn't depend on the array it
    // was read from.
    return juce::StringArray (names, count);
}

/** The item texts of a choice parameter, for boxes whose lists exist nowhere else: the box then
    has exactly one item per choice, in the parameter's order. */
juce::StringArray pageItemsFromChoices (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId)
{
    // A dynamic_cast of a null pointer gives null again, so an ID that names no parameter and an
    // ID of a parameter that isn't a choice both end at the assertion below.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (parameterId)))
        return choice->choices;

    // Debug builds stop here. A release build goes on with an empty list, and the box then has
    // nothing to choose from.
    jassertfalse;
    return {};
}

/** "Part 1" to "Part 15", after an optional "None". */
juce::StringArray partNumberItems (bool withNone)
{
    juce::StringArray items;
    // The extra first item shifts the IDs by one: with None, part n is item n + 1, without it item
    // n. Part 3 is therefore item 4 in a pause box and item 3 in the watched-part box, and
    // updatePartLinkChoices counts on both offsets.
    if (withNone)
        items.add ("None");
    // The range has to agree with GenerativeEngine::maxParts, because updatePartLinkChoices walks
    // that many parts to enable and rename the items made here.
    for (int n = 1; n <= 15; ++n)
        items.add ("Part " + juce::String (n));
    return items;
}

// Replaces the font a caption already has, so for knobs and switches it must run after addKnob or
// addToggle, which set sizes of their own.
void setBoldCaptionFont (juce::Label& caption, float height)
{
    caption.setFont (juce::Font (height, juce::Font::bold));
}

/** The parameter that shows the selected part's lane chance of the volume and pan targets. */
const juce::String& chanceParameterIdOf (AutomationTarget target)
{
    // Whatever isn't AutomationPan gets the volume chance, so a further target would need its own
    // case here or its ring would show the wrong parameter.
    return target == AutomationPan ? ParamIDs::generativePanAutomationChance : ParamIDs::generativeVolumeAutomationChance;
}

const char* const automationRingTooltip =
    "Automation % - how often a Loop on this control plays each cycle. Right-click to edit the automation. "
    "An amber dot means you took the knob over: click the dot, or right-click > Resume Automation, to hand it back.";

// Shared by the pause boxes of the Generative and MIDI pages. The drum box has its own wording in
// applyControlHelp, as it speaks of hits rather than notes.
const char* const pausePartHelp = "Pause Part: while this part has a note sounding, the chosen part is silenced. None turns it off.";
} // namespace

//==============================================================================
// The control kits.

template <class SliderType>
void PartPages::addCaptionedKnob (ParameterKnob<SliderType>& knob, const juce::String& captionText, const juce::String& parameterId)
{
    // The false leaves the text box editable, so a value can be typed as well as dialled. The box
    // takes 23 of the 70 pixels that layoutPartSettings gives a knob, and the dial gets what
    // remains.
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 23);
    // The parameter ID doubles as the component ID, so code that holds just the slider can tell
    // which parameter it edits.
    knob.slider.setComponentID (parameterId);
    addAndMakeVisible (knob.slider);
    styleCaption (knob.caption, captionText, 16.0f);
    // An attached label places itself above its component and follows that component's moves and
    // visibility. That is why the layout and the lists in showPartSettingsControls name the slider
    // but not this caption.
    knob.caption.attachToComponent (&knob.slider, false);
    addAndMakeVisible (knob.caption);
    knob.bind (topics.parameters, parameterId, registry);
}

// For plain rotary knobs. Volume and pan are AutomatableKnobs, so they go through addCaptionedKnob
// directly and don't get the amber fill set here.
void PartPages::addKnob (RotaryKnob& control, const juce::String& parameterId, const juce::String& caption)
{
    // Amber is a starting colour. showPartColour replaces it with the part's colour on each knob
    // in its list, so a knob left out of that list would stay amber.
    control.slider.setColour (juce::Slider::rotarySliderFillColourId, OrvoLookAndFeel::accentAmber);
    addCaptionedKnob (control, caption, parameterId);
}

// Adds no caption. It serves the watched-part box, whose caption is built, placed and shown by
// hand.
void PartPages::addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items)
{
    // IDs start at 1 because a ComboBox keeps 0 for having nothing selected, which
    // updatePartLinkChoices relies on when it saves the selections.
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    // The list is filled before this, so an item for the parameter's current choice exists by the
    // time the box is bound.
    box.bind (topics.parameters, parameterId, registry);
}

void PartPages::addCaptionedCombo (CaptionedComboBox& box, const juce::String& captionText, const juce::String& parameterId,
                                   const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    styleCaption (box.caption, captionText, 13.0f);
    // Attached above the box, so unlike the caption of the watched-part box it needs no bounds and
    // no entry in the show lists.
    box.caption.attachToComponent (&box, false);
    addAndMakeVisible (box.caption);
    box.bind (topics.parameters, parameterId, registry);
}

// One control edits two parameters, the lower and the upper end of the range. They are passed in
// that order, and swapping them would bind each end to the other's setting.
void PartPages::addVelocityRangeKnob (VelocityRangeKnob& knob, const juce::String& minParameterId, const juce::String& maxParameterId,
                                      const juce::String& caption)
{
    addAndMakeVisible (knob);
    knob.captionLabel.setText (caption, juce::dontSendNotification);
    knob.captionLabel.attachToComponent (&knob, false);
    // Lets clicks on the caption through to whatever lies beneath it, so the text never takes a
    // press meant for a control.
    knob.captionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (knob.captionLabel);
    knob.bind (topics.parameters, minParameterId, maxParameterId, registry);
}

// The caption is not attached to the button. Each switch made here therefore needs its caption
// placed in layoutPartSettings and listed beside the button in showPartSettingsControls, or the
// text stays behind when the page changes.
void PartPages::addToggle (CaptionedToggle& button, const juce::String& parameterId, std::function<void()> onClick)
{
    auto& caption = button.caption;
    // Without this a click would leave the toggle state as it was, and there would be no change
    // for the bound parameter to take up.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentAmber);
    button.setColour (OrvoLookAndFeel::toggleOutlineColourId, OrvoLookAndFeel::textDim);
    addAndMakeVisible (button);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (11.0f, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    button.bind (topics.parameters, parameterId, registry);
    button.onClick = std::move (onClick);
}

// The state is part of the button's text, as in "Sync: ON", so these buttons have no caption. The
// callback is stored in the button it refers to, so that reference can't outlive its target, while
// the name is copied because the argument may be gone by the next change.
void PartPages::addStateNamingToggle (ParameterToggle<juce::TextButton>& button, const juce::String& name, const juce::String& parameterId)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentAmber);
    button.getProperties().set ("skinStyle", "button");
    addAndMakeVisible (button);
    button.bind (topics.parameters, parameterId, registry);

    // The text follows every change of the state, whether from a click, an undo, the host or
    // another part's values being loaded.
    button.onStateChange = [&button, name]
    {
        const auto text = name + (button.getToggleState() ? ": ON" : ": OFF");
        // A button also reports hovering and pressing as state changes, so this runs far more
        // often than the toggle flips. Comparing first leaves the text alone when nothing about it
        // has changed.
        if (button.getButtonText() != text)
            button.setButtonText (text);
    };
    // Assigning the callback doesn't run it, so it is called once by hand. It comes after the
    // binding so that the first text is taken from the state the button has by then.
    button.onStateChange();
}

void PartPages::addAutomationRing (AutomatableKnob& knob, AutomationTarget target)
{
    knob.ring.setTooltip (automationRingTooltip);
    // Called after the knob's slider has been added, which puts the ring in front of it. The other
    // way round the slider would cover the ring.
    addAndMakeVisible (knob.ring);
    // The chance belongs to the target, not to the knob, so the Generative and MIDI volume rings
    // show one parameter and the two pan rings another.
    knob.bindRing (topics.parameters, chanceParameterIdOf (target));
    knob.ring.onResume = [this, target] { topics.automation.resumeAutomation (target); };
}

//==============================================================================
// Building.

void PartPages::buildGenerativeControls()
{
    // Creates the controls once, and pages later differ just in what they show. Each text format
    // is applied after its knob has been bound. Keep that order, since a JUCE slider attachment
    // installs text functions of its own.
    auto& g = gen;
    addKnob (g.restKnob, partParameterId (&GenerativePart::restProbability), "Rest %");
    ValueTextFormat::percent().applyTo (g.restKnob.slider);
    addKnob (g.articulationKnob, partParameterId (&GenerativePart::articulation), "Articulation");
    ValueTextFormat::hundredths().applyTo (g.articulationKnob.slider);
    addKnob (g.microDelayKnob, partParameterId (&GenerativePart::microDelayMs), "Micro Delay");
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (g.microDelayKnob.slider);
    addCaptionedKnob (g.volumeKnob, "Volume", partParameterId (&GenerativePart::gainDb));
    ValueTextFormat::decibels().applyTo (g.volumeKnob.slider);
    addCaptionedKnob (g.panKnob, "Pan", partParameterId (&GenerativePart::pan));
    ValueTextFormat::pan().applyTo (g.panKnob.slider);
    addAutomationRing (g.volumeKnob, AutomationVolume);
    addAutomationRing (g.panKnob, AutomationPan);
    addVelocityRangeKnob (g.velocityRangeKnob, partParameterId (&GenerativePart::velocityMin),
                          partParameterId (&GenerativePart::velocityMax), "Vel Range");

    addKnob (g.phraseLengthKnob, partParameterId (&GenerativePart::phraseLength), "Phrase Len");
    ValueTextFormat::wholeWithSuffix ({}).applyTo (g.phraseLengthKnob.slider);
    addKnob (g.lengthRangeKnob, partParameterId (&GenerativePart::phraseLengthRange), "Len Range");
    addKnob (g.runChanceKnob, partParameterId (&GenerativePart::runProbability), "Run Chance %");
    ValueTextFormat::percent().applyTo (g.runChanceKnob.slider);
    addKnob (g.repeatGapKnob, partParameterId (&GenerativePart::runRoundRobinCount), "Repeat Gap");
    ValueTextFormat::wholeWithSuffix ({}).applyTo (g.repeatGapKnob.slider);

    buildArrangeControls();
    buildChordAndLookAheadControls();
    buildMidiControls();

    // The notices stay hidden until updateGenerativePanel finds a page with nothing to edit, hence
    // addChildComponent rather than addAndMakeVisible.
    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (17.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
        addChildComponent (*label);
    }

    // Look-ahead page and the three pause-part boxes.
    addStateNamingToggle (g.lookAheadSyncToggle, "Sync", partParameterId (&GenerativePart::lookAheadSyncEnabled));

    // This caption isn't attached to its box, so it has its own bounds in layoutPartSettings and
    // its own entry among the Look Ahead controls in showPartSettingsControls.
    g.watchPartCaption.setJustificationType (juce::Justification::centred);
    setBoldCaptionFont (g.watchPartCaption, 13.0f);
    g.watchPartCaption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (g.watchPartCaption);
    // There is no None item here, so item n is part n. The pause boxes below do have one and sit
    // one ID higher.
    addCombo (g.watchPartBox, partParameterId (&GenerativePart::lookAheadWatchPart), partNumberItems (false));

    addCaptionedCombo (g.lookAheadModeBox, "Mode", partParameterId (&GenerativePart::lookAheadMode),
                       pageItemsFromNames (lookAheadModeNames, numLookAheadModes));
    // The same ID feeds the binding and the item list, so the items are exactly the choices of the
    // parameter the box edits.
    const auto measuresId = partParameterId (&GenerativePart::lookAheadMeasures);
    addCaptionedCombo (g.lookAheadMeasuresBox, "Measures", measuresId, pageItemsFromChoices (topics.parameters, measuresId));
    addKnob (g.watchChanceKnob, partParameterId (&GenerativePart::lookAheadProbability), "Watch %");
    ValueTextFormat::percentOrOff().applyTo (g.watchChanceKnob.slider);

    // The three pages' boxes are bound to one parameter, so a choice made on one page is the
    // choice on the others. Each has to be built with None first so that equal positions mean
    // equal parts.
    const auto pauseId = partParameterId (&GenerativePart::pauseTargetPart);
    addCaptionedCombo (g.generativePauseBox, "Pause Part", pauseId, partNumberItems (true));
    addCaptionedCombo (midi.midiPauseBox, "Pause Part", pauseId, partNumberItems (true));
    addCaptionedCombo (drumPause, "Pause Part", pauseId, partNumberItems (true));
}

void PartPages::buildArrangeControls()
{
    auto& a = arrange;
    addKnob (a.arrangeEnterKnob, partParameterId (&GenerativePart::arrangeEnterMeasure), "Enter At Measure");
    ValueTextFormat::wholeWithZeroWord ({}).applyTo (a.arrangeEnterKnob.slider);
    addKnob (a.playLengthKnob, partParameterId (&GenerativePart::arrangeLengthMeasures), "Play For (measures)");
    // CharPointer_UTF8 says how the escaped bytes are to be read. A juce::String made from a plain
    // char pointer expects ASCII.
    ValueTextFormat::wholeWithZeroWord (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))).applyTo (a.playLengthKnob.slider);
    addKnob (a.restLengthKnob, partParameterId (&GenerativePart::arrangeRestMeasures), "Rest For (measures)");
    ValueTextFormat::wholeWithZeroWord ("OFF").applyTo (a.restLengthKnob.slider);
    // Brings the captions down from the size 16 that addCaptionedKnob passes, so it has to follow
    // the three addKnob calls.
    for (auto* knob : { &a.arrangeEnterKnob, &a.playLengthKnob, &a.restLengthKnob })
        setBoldCaptionFont (knob->caption, 12.0f);

    // The arrangement editors open from the Arrange view.
    for (auto* button : { &a.keyScaleArrangementButton, &a.arrangementGridButton })
        addAndMakeVisible (*button);
    a.arrangementGridButton.onClick = [this] { showArrangementGrid(); };
    a.keyScaleArrangementButton.onClick = [this] { showKeyScaleArrangementEditor(); };
    a.keyScaleSummaryLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    a.keyScaleSummaryLabel.setFont (juce::Font (11.5f));
    a.keyScaleSummaryLabel.setJustificationType (juce::Justification::centred);
    // Has no text yet. updateKeyScaleSummary writes it each time the panel is updated with the
    // Arrange view shown.
    addAndMakeVisible (a.keyScaleSummaryLabel);
}

// Builds the Chords section and the two note length controls of the Runs section. The look-ahead
// controls are made in buildGenerativeControls.
void PartPages::buildChordAndLookAheadControls()
{
    auto& g = gen;
    addStateNamingToggle (g.chordsToggle, "Chords", partParameterId (&GenerativePart::chordMode));

    addCaptionedCombo (g.chordTypeBox, "Chord Type", partParameterId (&GenerativePart::chordType),
                       pageItemsFromNames (chordTypeNames, numChordTypes));
    addCaptionedCombo (g.arpStyleBox, "Arp Type", partParameterId (&GenerativePart::arpStyle),
                       pageItemsFromNames (arpStyleNames, numArpStyles));
    // The box captioned Hold Length edits chordRate, so the two names stand for one setting.
    const auto chordRateId = partParameterId (&GenerativePart::chordRate);
    addCaptionedCombo (g.holdLengthBox, "Hold Length", chordRateId, pageItemsFromChoices (topics.parameters, chordRateId));
    addCaptionedCombo (g.voicingBox, "Voicing", partParameterId (&GenerativePart::voicing), pageItemsFromNames (voicingNames, numVoicings));
    addKnob (g.arpChanceKnob, partParameterId (&GenerativePart::chordArpeggiateProbability), "Arp %");
    ValueTextFormat::percent().applyTo (g.arpChanceKnob.slider);

    addCaptionedCombo (g.runNoteLengthBox, "Note Length", partParameterId (&GenerativePart::runNoteLength),
                       pageItemsFromNames (runNoteLengthNames, numRunNoteLengths));
    // The click updates the panel because that ends in updateRunNoteLengthLock, which locks or
    // frees the Note Length box beside this switch.
    addToggle (g.randomLengthToggle, partParameterId (&GenerativePart::randomizeRunNoteLength), [this] { updateGenerativePanel(); });
    setBoldCaptionFont (g.randomLengthToggle.caption, 13.0f);
    g.randomLengthToggle.getProperties().set ("skinStyle", "button");
}

void PartPages::buildMidiControls()
{
    auto& m = midi;
    addKnob (m.midiPlayKnob, partParameterId (&GenerativePart::midiPlayPercent), "Play %");
    ValueTextFormat::percent().applyTo (m.midiPlayKnob.slider);

    // The import options shape the notes read from the file, so changing them reads it again;
    // Snap To Scale works on the notes as they play and needs no new import.
    addCaptionedCombo (m.midiSnapBox, "Snap to", partParameterId (&GenerativePart::midiNoteLengthQuantize),
                       pageItemsFromNames (midiQuantizeNames, numMidiQuantizes));
    m.midiSnapBox.onChange = [this] { window.midiImportOptionsChanged(); };

    // The last field says whether flipping the switch has to read the file again. It is true for
    // the two options that shape the imported notes and false for the one applied during playback.
    const std::tuple<CaptionedToggle*, juce::String, bool> toggles[] {
        { &m.midiTripletsToggle, partParameterId (&GenerativePart::midiSnapTriplets), true },
        { &m.midiMelodyOnlyToggle, partParameterId (&GenerativePart::midiMelodyOnly), true },
        { &m.midiSnapToScaleToggle, partParameterId (&GenerativePart::midiSnapToScale), false },
    };
    for (const auto& [toggle, parameterId, reimports] : toggles)
    {
        // The flag is copied under its own name because C++17 doesn't let a lambda capture a
        // structured binding directly.
        addToggle (*toggle, parameterId, [this, reimports = reimports]
        {
            if (reimports)
                window.midiImportOptionsChanged();
        });
        setBoldCaptionFont (toggle->caption, 13.0f);
        toggle->getProperties().set ("skinStyle", "button");
    }

    // Volume, pan and micro delay use the same parameters as the Generative page's knobs. Velocity
    // range and articulation have MIDI settings of their own, so changing them here leaves the
    // Generative values alone.
    addCaptionedKnob (m.midiVolumeKnob, "Volume", partParameterId (&GenerativePart::gainDb));
    ValueTextFormat::decibels().applyTo (m.midiVolumeKnob.slider);
    addAutomationRing (m.midiVolumeKnob, AutomationVolume);
    addVelocityRangeKnob (m.midiVelocityRangeKnob, partParameterId (&GenerativePart::midiVelocityMin),
                          partParameterId (&GenerativePart::midiVelocityMax), "Vel Range");
    addKnob (m.midiMicroDelayKnob, partParameterId (&GenerativePart::microDelayMs), "Micro Delay");
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (m.midiMicroDelayKnob.slider);
    addKnob (m.midiArticulationKnob, partParameterId (&GenerativePart::midiArticulation), "Articulation");
    // Shown in percent, where 100% keeps the written length. The Generative page's articulation is
    // a separate setting shown in hundredths.
    ValueTextFormat::percent().applyTo (m.midiArticulationKnob.slider);
    addCaptionedKnob (m.midiPanKnob, "Pan", partParameterId (&GenerativePart::pan));
    ValueTextFormat::pan().applyTo (m.midiPanKnob.slider);
    addAutomationRing (m.midiPanKnob, AutomationPan);
}

void PartPages::buildTabs()
{
    const auto amberTab = [] (juce::Button& tab)
    {
        // A click doesn't light a tab by itself. The lit state is set from the page state in
        // updateTopLevelTab and showPartSettingsControlsForSelection. If clicks toggled it too,
        // pressing the lit tab would switch it off.
        tab.setClickingTogglesState (false);
        tab.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentAmber);
    };

    const std::pair<FolderTabButton*, const char*> topTabs[] {
        { &generativeTab, "Generative: parts that choose their own notes from the rules you set." },
        { &midiTab, "MIDI: parts that play back a melody imported from a MIDI file." },
        { &drumsTab, "Drums: a step-sequencer part that plays a looping drum pattern, one drum per row." },
        { &arrangeTab, "Arrange: decide when this part comes in, how long it plays and when it rests." },
    };
    for (auto [tab, tip] : topTabs)
    {
        amberTab (*tab);
        tab->setTooltip (tip);
        addAndMakeVisible (*tab);
    }

    generativeTab.onClick = [this] { showPage (Tab::Generative); };
    midiTab.onClick = [this] { showPage (Tab::MIDI); };
    drumsTab.onClick = [this] { showPage (Tab::Drum); };
    arrangeTab.onClick = [this] { showArrange(); };

    const auto addSections = [this, amberTab] (auto& tabs, int& chosen, std::initializer_list<const char*> tips, bool visible)
    {
        auto tip = tips.begin();
        // The tips are walked in step with the tabs, so a list needs one text per tab. A shorter
        // one would be read past its end.
        for (int i = 0; i < (int) tabs.size(); ++i, ++tip)
        {
            auto& tab = tabs[(size_t) i];
            amberTab (tab);
            tab.getProperties().set ("skinStyle", "tab");
            tab.setTooltip (*tip);
            // The reference to chosen outlives this call because the callers pass members of the
            // page. A local variable passed here would be dangling by the time of the first click.
            tab.onClick = [this, &chosen, i]
            {
                chosen = i;
                updateGenerativePanel();
            };
            // Just the starting state: the drum sections begin hidden, the others visible.
            // showSections sets the visibility anew at each panel update.
            if (visible)
                addAndMakeVisible (tab);
            else
                addChildComponent (tab);
        }
    };
    // The order fixes the section numbers used elsewhere: showPartSettingsControls tests 0 to 3
    // for the first four, the rule tables appear at 4, and tabSettingsOf lists the tabs by the
    // same indexes.
    addSections (generativeSubTabs, generativeSubTab,
                 { "Performance: this part's feel and mix: rests, articulation, volume, pan and velocity.",
                   "Runs: quick bursts of stepwise notes: how often, how long and how varied.",
                   "Chords: play chords instead of single notes, and how they are built and struck.",
                   "Look Ahead: make this part follow another part's notes.",
                   "Rules: edit the weighted tables this part chooses its notes and note lengths from." }, true);
    addSections (midiSubTabs, midiSubTab,
                 { "Performance: this imported melody's mix and how often it plays.",
                   "Melody: how the imported MIDI file is turned into this part's melody." }, true);
    // Pattern is section 0 and Mix section 1, although layOut places Mix on the left.
    addSections (drumSubTabs, drumSubTab,
                 { "Pattern: the step grid. Click steps on and off, right-click for velocity and chance, E for a Euclidean rhythm.",
                   "Mix: this drum part's rest chance, timing looseness, volume, pan and velocity range." }, false);
}

//==============================================================================
void PartPages::applyControlHelp (const ControlHelp::Offer& offer)
{
    // The tabs and section tabs carry their texts from the start.
    auto& g = gen;
    auto& m = midi;
    // SettableTooltipClient is the base that sliders, boxes and buttons share, which lets one
    // table hold them all. The texts are string literals, so the pointers stay valid after this
    // call.
    const std::pair<juce::SettableTooltipClient*, const char*> rows[] {
        { &m.midiArticulationKnob.slider,
          "Articulation: how long each note sounds, as a percentage of its recorded length. 100% plays the notes exactly as "
          "written; lower is shorter and more detached; above 100% each note rings on into the next ones, so a steady "
          "arpeggio flows instead of switching on and off." },
        { &g.chordsToggle, "Chords: turns chord mode on for this part, so it plays chords instead of single notes." },
        { &g.chordTypeBox, "Chord Type: which notes make up each chord: triad, seventh, sus2/sus4, 6th, add9, 9th, 11th, 13th, "
                           "power chord, stacked 4ths or 5ths, or just root and fifth or octave. Every tone comes from the "
                           "part's own scale; one with no in-scale note is left out." },
        { &g.arpStyleBox, "Arp Style: how an arpeggiated chord is played. Strum rolls the notes in quickly and lets them ring "
                          "together; Spread plays them one at a time across the chord's length." },
        { &g.holdLengthBox, "Chord Rate: how often a chord is struck, in measures." },
        { &g.voicingBox, "Voicing: how the chord's notes are spread. Close is tight; Open spreads them wide." },
        { &g.runNoteLengthBox, "Note Length: the length of each note in a run." },
        { &g.randomLengthToggle, "Randomize: when on, runs use random note lengths instead of the chosen one." },
        { &g.watchPartBox, "Watch Part #: the part whose notes this part follows." },
        { &g.lookAheadModeBox, "Mode: Unison copies the watched part's exact pitch. Harmonize picks notes that fit with it." },
        { &g.lookAheadSyncToggle, "Sync: when on, this part also copies the watched part's rhythm, not just its pitch." },
        { &g.lookAheadMeasuresBox, "Measures: how often the Watch % chance is rolled again." },
        { &g.generativePauseBox, pausePartHelp },
        { &m.midiSnapBox, "Note Length: rounds the imported notes to a grid of this length. Off keeps them as recorded." },
        { &m.midiTripletsToggle, "Snap Triplets: rounds the imported timing to triplets." },
        { &m.midiSnapToScaleToggle, "Snap To Scale: moves imported notes that fall outside the current key and scale onto it." },
        { &m.midiMelodyOnlyToggle, "Melody Only: plays just the top note of the imported music, dropping chords and accompaniment." },
        { &m.midiPauseBox, pausePartHelp },
        { &drumPause, "Pause Part: while a drum hit is sounding, the chosen part is silenced. None turns it off." },
    };
    // Each row is offered once, and what becomes of the text is up to the callback. A control
    // added to a page gets a text from here when it has a row above.
    for (auto [control, text] : rows)
        offer (*control, text);
}
