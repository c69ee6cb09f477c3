/*
 * Shows which part of the template is selected, with its instrument, note range and MIDI file, and
 * turns clicks into part changes and solo or mute switches. The controls hold no state of their
 * own: the update methods read the engine, the parameter mirror and the sampler afresh and write
 * the result into labels and buttons without notification. The solo and mute handlers set the
 * engine's switches first and then refresh the readout themselves. Stepping to a neighbouring part
 * just hands an index to the host. The info button's position depends on the instrument label's
 * bounds and text, so it is laid out again after either changes.
 */
#include "editor/parts/PartStrip.h"

#include "editor/parts/SelectedPart.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoLookAndFeel.h"

#include <functional>

namespace
{
/** "1,4" for the parts (of the first count, at most 16) whose switch is on; empty when none is. */
juce::String numbersOfSwitchedParts (int count, const std::function<bool (int)>& isOn)
{
    juce::StringArray numbers;
    // The parts can outnumber the engine's switches, so the loop stops at whichever count is
    // smaller. Numbers are shown from 1: switches 0 and 3 give "1,4".
    for (int i = 0; i < juce::jmin (count, GenerativeEngine::numFlags); ++i)
        if (isOn (i))
            numbers.add (juce::String (i + 1));
    return numbers.joinIntoString (",");
}
} // namespace

PartStrip::PartStrip (Topics t, ControlRegistry& registry, Host& h) : topics (t), host (h)
{
    // Presses between the controls reach what lies under the strip.
    setInterceptsMouseClicks (false, true);

    for (auto* button : std::initializer_list<juce::Button*> { &previous, &next, &solo, &mute, &addPart, &removePart })
    {
        button->getProperties().set ("skinStyle", "button");
        addAndMakeVisible (*button);
    }
    previous.onClick = [this] { selectNeighbourPart (-1); };
    next.onClick = [this] { selectNeighbourPart (1); };
    solo.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentYellow);
    mute.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentPink);
    solo.onClick = [this] { soloClicked(); };
    mute.onClick = [this] { muteClicked(); };
    solo.onRightClick = [this] (const juce::MouseEvent&) { showClearSwitchesMenu (false); };
    mute.onRightClick = [this] (const juce::MouseEvent&) { showClearSwitchesMenu (true); };

    partReadout.setFont (juce::Font (14.0f, juce::Font::bold));
    partReadout.setJustificationType (juce::Justification::centred);
    partReadout.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    // The order is top, left, bottom, right. The wider right border keeps the text clear of that
    // end of the readout and puts its centre 10 pixels left of the label's own.
    partReadout.setBorderSize ({ 0, 12, 0, 32 });
    addAndMakeVisible (partReadout);

    for (auto* label : { &instrument, &midiFile })
    {
        label->setFont (juce::Font (13.0f, juce::Font::italic));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
        addAndMakeVisible (*label);
    }
    // Added without being made visible: layoutInstrumentInfoButton() shows it once the selected
    // channel has an instrument file.
    addChildComponent (instrumentInfo);

    // Item ids start at 1 because a ComboBox uses id 0 for "nothing selected".
    clockDiv.addItemList ({ "/4", "/2 (Cut Time)", "x1", "x2", "x4" }, 1);
    addAndMakeVisible (clockDiv);
    clockDiv.bind (topics.parameters, ParamIDs::generativeClockDiv, registry);
    clockDiv.setTooltip ("Clock Div: this part's speed against the beat. x1 is normal, /2 is half speed, x2 is double.");
}

// Lays the controls out in a block 386 pixels wide, centred on cx and measured upwards from yb,
// both in the strip's own coordinates. With cx = 400 the previous button spans 207 to 243, the
// readout 243 to 557 and the next button 557 to 593. The bottom row fills the same 386 pixels with
// 6-pixel gaps, so changing one width there means moving its neighbours.
void PartStrip::place (juce::Rectangle<int> windowArea, int cx, int yb)
{
    setBounds (windowArea);
    previous.setBounds (cx - 193, yb - 123, 36, 24);
    next.setBounds (cx + 157, yb - 123, 36, 24);
    partReadout.setBounds (cx - 157, yb - 132, 314, 42);
    instrument.setBounds (cx - 193, yb - 84, 386, 18);
    // Has to follow the instrument label's setBounds, since the button is placed from those
    // bounds.
    layoutInstrumentInfoButton();
    midiFile.setBounds (cx - 193, yb - 60, 386, 16);
    solo.setBounds (cx - 193, yb - 36, 66, 24);
    mute.setBounds (cx - 121, yb - 36, 66, 24);
    clockDiv.setBounds (cx - 49, yb - 36, 98, 24);
    removePart.setBounds (cx + 55, yb - 36, 66, 24);
    addPart.setBounds (cx + 127, yb - 36, 66, 24);
}

const GenerativeTemplate& PartStrip::partList() const noexcept
{
    return SelectedPart::partList (topics.engine);
}

// A negative result means that no part is selected. Callers test for that, or for an empty part
// list, before using the result as an index.
int PartStrip::selectedPartIndex() const
{
    return SelectedPart::index (topics.engine, topics.parameterMirror);
}

//==============================================================================
// What the strip shows.

void PartStrip::updateGenerativePartLabel()
{
    const auto& live = partList();
    const int count = (int) live.parts.size();
    const int selected = selectedPartIndex();
    auto& engine = topics.engine;

    addPart.setEnabled (count < GenerativeEngine::maxParts);
    const auto shownKind = host.shownPartKind();
    bool anyShown = false;
    for (const auto& part : live.parts)
        anyShown = anyShown || part.kind == shownKind;
    // Removal is offered for the kind of part the host's page shows, so the button is disabled
    // when the template has parts but none of that kind.
    removePart.setEnabled (anyShown);

    // The flag is a plain field that repaints nothing by itself, so the repaint is requested here,
    // and just when the value changes.
    const auto setIndicator = [this] (bool on)
    {
        if (partReadout.showsDropdown != on)
        {
            partReadout.showsDropdown = on;
            partReadout.repaint();
        }
    };

    // Without parts there is nothing to index below, so this branch puts the controls into their
    // empty state and returns early.
    if (count == 0)
    {
        partReadout.setText ("No parts", juce::dontSendNotification);
        previous.setEnabled (false);
        next.setEnabled (false);
        setIndicator (false);
        solo.setEnabled (false);
        mute.setEnabled (false);
        solo.setToggleState (false, juce::dontSendNotification);
        mute.setToggleState (false, juce::dontSendNotification);
        return;
    }

    const auto& part = live.parts[(size_t) selected];
    auto text = SelectedPart::nounOf (part.kind) + " Part " + juce::String (selected + 1) + " / " + juce::String (count);
    if (! GenerativeEngine::isDefaultPartName (part.name))
        text << " - " << part.name;
    if (const auto muted = numbersOfSwitchedParts (count, [&engine] (int i) { return engine.isPartMuted (i); }); muted.isNotEmpty())
        text << "  (muted: " << muted << ")";
    if (const auto soloed = numbersOfSwitchedParts (count, [&engine] (int i) { return engine.isPartSoloed (i); }); soloed.isNotEmpty())
        text << "  (solo: " << soloed << ")";
    partReadout.setText (text, juce::dontSendNotification);

    // The count is at least 1 here, so this enables stepping from two parts upwards, matching the
    // check in selectNeighbourPart().
    previous.setEnabled (count != 1);
    next.setEnabled (count != 1);
    setIndicator (true);

    solo.setEnabled (true);
    // Mute is locked while the part is soloed, the same rule muteClicked() applies.
    mute.setEnabled (! engine.isPartSoloed (selected));
    updateSoloMuteButtons();
}

// Sets the lit state without notification; a notifying setToggleState would run the buttons'
// onClick and flip the switches again.
void PartStrip::updateSoloMuteButtons()
{
    const int part = selectedPartIndex();
    const auto& engine = topics.engine;
    solo.setToggleState (part >= 0 && engine.isPartSoloed (part), juce::dontSendNotification);
    mute.setToggleState (part >= 0 && engine.isPartMuted (part), juce::dontSendNotification);
}

void PartStrip::updateInstrumentLabel()
{
    const auto& live = partList();
    const int selected = selectedPartIndex();
    const int channel = topics.templateEdits.getSelectedChannel();
    const auto missing = topics.channelInstruments.getMissingInstrumentFile (channel);
    // The channel is validated first, so the sampler is not asked for a channel outside its range.
    // The same flag guards the instrument name below.
    const bool loaded = SamplerEngine::isValidChannel (channel) && topics.sampler.getChannel (channel).instrumentLoaded;

    juce::String text = loaded                ? "Instrument: " + topics.sampler.getChannel (channel).instrumentNames
                      : missing.isNotEmpty()  ? "Instrument not found: " + juce::File (missing).getFileName()
                                              : juce::String ("No instrument loaded");
    // Red marks a recorded file that was not found. A loaded instrument takes precedence and keeps
    // the normal colour.
    instrument.setColour (juce::Label::textColourId, missing.isNotEmpty() && ! loaded ? juce::Colours::red : OrvoLookAndFeel::textDim);

    const GenerativePart* part = selected >= 0 ? &live.parts[(size_t) selected] : nullptr;
    // Both staying 0 stands for "no range to show", as for a MIDI-import part whose file has no
    // notes; the range text is then left out.
    int low = 0, high = 0;
    if (part != nullptr && part->kind == GenerativePart::MidiImport)
    {
        // The notes play transposed into the template's key, by the shorter way round.
        const auto& imports = topics.templateEdits.getMidiImports();
        const auto* import = selected < (int) imports.size() ? &imports[(size_t) selected] : nullptr;
        if (import != nullptr && ! import->notes.empty())
        {
            const auto [lowest, highest] = pitchSpanOf (*import);
            // C++ keeps the sign of a remainder, hence the second modulo, which brings the
            // difference into 0 to 11. From 7 upwards going down is shorter, so d ends up between
            // -5 and 6. Key 0 with root 5 gives -5, then 7, then -5; a difference of exactly 6
            // goes up.
            int d = ((live.key - import->keyRoot) % 12 + 12) % 12;
            if (d >= 7)
                d -= 12;
            // With d = -5 and an octave shift of 1 the total is 7, so a lowest note of 60 is shown
            // as 67. The limits below keep the shifted notes within MIDI's 0 to 127.
            const int shift = d + 12 * part->midiOctaveShift;
            low = juce::jlimit (0, 127, lowest + shift);
            high = juce::jlimit (0, 127, highest + shift);
        }
    }
    else
    {
        low = (int) topics.parameterMirror.parameterValue (ParamIDs::generativePitchRangeLow);
        high = (int) topics.parameterMirror.parameterValue (ParamIDs::generativePitchRangeHigh);
    }

    // The last argument sets the octave number of middle C, so note 60 reads "C4".
    if (! (low < 1 && high == 0))
        text << ", Range: " << juce::MidiMessage::getMidiNoteName (low, true, true, 4) << "-"
             << juce::MidiMessage::getMidiNoteName (high, true, true, 4);

    instrument.setText (text, juce::dontSendNotification);
    // Comes after setText because the button's place is measured from the new text.
    layoutInstrumentInfoButton();

    juce::String midiText;
    if (part != nullptr && part->kind == GenerativePart::MidiImport)
        midiText = part->importedMidi.getFullPathName().isEmpty() ? juce::String ("No MIDI file loaded")
                                                                  : "MIDI File: " + part->importedMidi.getFileName();
    midiFile.setText (midiText, juce::dontSendNotification);
    midiFile.setVisible (midiText.isNotEmpty());
}

void PartStrip::layoutInstrumentInfoButton()
{
    const int channel = topics.templateEdits.getSelectedChannel();
    if (channel >= 17)
    {
        instrumentInfo.setVisible (false);
        return;
    }

    // A channel plays an instrument exactly while it has an instrument file recorded.
    const bool loaded = topics.channelInstruments.getInstrumentFile (channel).isNotEmpty();
    instrumentInfo.setVisible (loaded);
    if (! loaded)
        return;

    // Just right of the centred name, but never past the label's last 15 pixels.
    const auto label = instrument.getBounds();
    const int textWidth = (int) std::ceil (instrument.getFont().getStringWidthFloat (instrument.getText()));
    // With the 386-pixel label and a 100-pixel text, x is 193 + 50 + 6 = 249 pixels from the
    // label's left. A long text is capped at 371, where the 15-pixel button ends flush with the
    // label.
    const int x = juce::jmin (label.getX() + label.getWidth() / 2 + textWidth / 2 + 6, label.getX() + label.getWidth() - 15);
    instrumentInfo.setBounds (x, label.getY() + label.getHeight() / 2 - 7, 15, 15);
}

// Replaces the instrument line with a passing message in red. It lasts until the next
// updateInstrumentLabel(), which sets both colour and text again.
void PartStrip::showInstrumentActivity (const juce::String& text)
{
    instrument.setColour (juce::Label::textColourId, juce::Colours::red);
    instrument.setText (text, juce::dontSendNotification);
}

//==============================================================================
// Choosing the part.

void PartStrip::selectNeighbourPart (int step)
{
    const int count = (int) partList().parts.size();
    if (count < 2)
        return;

    const int selected = selectedPartIndex();
    // Wraps round at both ends. With 4 parts, stepping back from index 0 gives -1, and adding the
    // count before the second modulo turns that into 3 instead of a negative index.
    const int index = ((selected + step) % count + count) % count;
    if (index != selected)
        host.selectPartAndShowIt (index);
}

//==============================================================================
// Solo and mute: the engine's switches, set directly; no undo step, no parameter.

void PartStrip::soloClicked()
{
    const int part = selectedPartIndex();
    if (part < 0)
        return;

    auto& engine = topics.engine;
    const bool soloOn = ! engine.isPartSoloed (part);
    // Soloing clears the part's mute first, so this handler never leaves both switches on. The
    // earlier mute is not remembered: ending the solo leaves the part unmuted.
    if (soloOn)
        engine.setPartMuted (part, false);
    engine.setPartSoloed (part, soloOn);
    // The full refresh is needed, not just the button states: the muted and soloed lists in the
    // readout and the mute button's enabled state change too.
    updateGenerativePartLabel();
}

void PartStrip::muteClicked()
{
    const int part = selectedPartIndex();
    auto& engine = topics.engine;

    // A soloed part plays whatever its mute says; muting it would only be a hidden surprise later.
    if (part < 0 || engine.isPartSoloed (part))
        return;

    engine.setPartMuted (part, ! engine.isPartMuted (part));
    updateGenerativePartLabel();
}

void PartStrip::clearPartSwitches (bool mutes)
{
    auto& engine = topics.engine;
    const int count = juce::jmin ((int) partList().parts.size(), GenerativeEngine::numFlags);
    for (int part = 0; part < count; ++part)
    {
        if (mutes)
            engine.setPartMuted (part, false);
        else
            engine.setPartSoloed (part, false);
    }
    // One refresh after the loop covers every switch cleared in it.
    updateGenerativePartLabel();
}

// Offers a single clearing item, greyed out when no switch of that kind is on. The menu returns at
// once and clears later through clearPartSwitches().
void PartStrip::showClearSwitchesMenu (bool mutes)
{
    const auto& engine = topics.engine;
    bool anyOn = false;
    const int limit = mutes ? juce::jmin ((int) partList().parts.size(), GenerativeEngine::numFlags) : GenerativeEngine::numFlags;
    for (int part = 0; part < limit; ++part)
        anyOn = anyOn || (mutes ? engine.isPartMuted (part) : engine.isPartSoloed (part));

    juce::PopupMenu menu;
    menu.addItem (1, mutes ? "Clear All Mutes" : "Clear All Solos", anyOn);

    // The menu's callback runs after this method has returned, when the strip may already be
    // deleted; the SafePointer then reads as null. Dismissing the menu gives result 0, which
    // changes nothing.
    juce::Component::SafePointer<PartStrip> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (mutes ? &mute : &solo), [safeThis, mutes] (int result)
    {
        if (safeThis != nullptr && result == 1)
            safeThis->clearPartSwitches (mutes);
    });
}

// Passes controls and their help texts to the given callback, which decides what to do with them.
// The table uses SettableTooltipClient as the common base, so buttons, labels and the combo box
// can share one list.
void PartStrip::applyControlHelp (const ControlHelp::Offer& offer)
{
    const std::pair<juce::SettableTooltipClient*, const char*> rows[] {
        { &previous, "Previous part: selects the part before the selected one." },
        { &next, "Next part: selects the part after the selected one." },
        { &mute, "Mute: silences this part. Click again to bring it back. A muted part cannot also be soloed. "
                 "Right-click for Clear All Mutes." },
        { &solo, "Solo: plays only this part, silencing the others. Solo several parts to hear them together. Click "
                 "again to bring everything back. Soloing a part un-mutes it. Right-click for Clear All Solos." },
        { &clockDiv, "Clock Div: this part's speed against the beat. x1 is normal, /2 is half speed, x2 is double." },
        { &addPart, "+ Part: asks whether to add a Generative, a MIDI or a Drum part to the template." },
        { &removePart, "- Part: asks which part of this page's kind to remove from the template." },
        { &partReadout, "Part list: click to pick any part from the list, or to Duplicate, Move or Name the selected part. "
                        "You can also right-click a coloured bar above the keyboard for Duplicate, Move and Name." },
        { &midiFile, "The MIDI file this part plays. Right-click for Replace MIDI File...: swap in a newer version of "
                     "the melody and keep everything else on the part (instrument, Arrange, volume, effects, Snap to)." },
    };
    for (auto [control, text] : rows)
        offer (*control, text);
}
