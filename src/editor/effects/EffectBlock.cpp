/*
 * Builds, lays out and colours one effect block from a table. describe returns the IDs, texts,
 * formats and extras for a kind; the constructor turns them into controls bound to their
 * parameters, and the optional rows decide which extra controls exist at all. After that the
 * parameters drive the controls, with two reactions of the block's own: the Sync toggle swaps the
 * right knob for the note-value knob, and a new delay type refits the time knob's range.
 * placeInColumn and showColours can be called again whenever the position or the colour changes.
 */
#include "editor/effects/EffectBlock.h"

#include "editor/ValueTextFormats.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "sampler/EffectsChain.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
constexpr int columnWidth = 360;
/** How far the switch reaches above the y it is centred on, and how far the lower knob reaches
    below the switch's top. */
constexpr int switchRise = 14;
// The switch's rise of 14, the lower knob's offset of 143 and its height of 88 add up to 245. It
// has to change with the numbers in placeInColumn, or the lower knob is cut off at the block's
// edge.
constexpr int blockHeight = 245;

// Takes the array by reference so that its length is deduced, and the list follows the name table
// when that grows or shrinks.
template <size_t N>
juce::StringArray namesOf (const char* const (&names)[N])
{
    return juce::StringArray (names, (int) N);
}

struct KnobRow
{
    // Refers to the ID without copying it, so the ID string must outlive the row.
    const juce::String& parameterId;
    const char* caption;
    ValueTextFormat format;
};

struct ToggleRow
{
    const juce::String& parameterId;
    const char* caption;
    const char* tooltip;
};

/** What makes one kind of block. */
struct Description
{
    // describe fills these members by position, so their order here and the order of the values in
    // its return statements must change together.
    const char* title;
    juce::Colour colour;
    const juce::String& switchId;
    const char* switchTooltip;
    const juce::String& typeId;
    juce::StringArray typeNames;
    const char* typeTooltip;
    KnobRow mix, right, lower;
    ToggleRow underRight;
    // Its presence is what marks a block as having Sync: the constructor then adds the second knob
    // and hooks up the toggle under the right knob.
    std::optional<KnobRow> noteValue;
    std::optional<ToggleRow> underMix, aboveLower;
};

// A plain lookup that builds a new table on each call and touches no control, which is why the
// constructor's initialiser list can already use it.
Description describe (EffectBlock::Kind kind)
{
    using namespace ParamIDs;

    switch (kind)
    {
        case EffectBlock::Kind::modulation:
            return { "Modulation", OrvoLookAndFeel::accentPink, generativeChorusEnabled,
                     "Modulation: turns this part's modulation effect (Chorus, Flanger, Vibrato or Tremolo) on or off.",
                     generativeChorusType, namesOf (modulationTypeNames),
                     "Modulation type: Chorus, Flanger, Vibrato or Tremolo (Bowing).",
                     { generativeChorusMix, "Mod Mix %", ValueTextFormat::percent() },
                     { generativeChorusRate, "Mod Rate Freq", ValueTextFormat::hertzTwoDecimals() },
                     { generativeChorusDepth, "Mod Depth", ValueTextFormat::hundredths() },
                     { generativeChorusSyncEnabled, "Sync", "Sync: lock the modulation speed to the tempo, set as a note value." },
                     KnobRow { generativeChorusSyncDivision, "Mod Rate Freq", ValueTextFormat::syncDivision() },
                     std::nullopt, std::nullopt };

        case EffectBlock::Kind::delay:
            return { "Delay", OrvoLookAndFeel::accentPurple, generativeDelayEnabled, "Delay: turns this part's delay on or off.",
                     generativeDelayType, namesOf (delayTypeNames),
                     "Delay type: the character of the echoes, such as digital or tape.",
                     { generativeDelayMix, "Dly Mix %", ValueTextFormat::percent() },
                     { generativeDelayTime, "Dly Time", ValueTextFormat::wholeWithSuffix (" ms") },
                     { generativeDelayFeedback, "Dly Fdbk", ValueTextFormat::hundredths() },
                     { generativeDelaySyncEnabled, "Sync", "Sync: lock the echo timing to the tempo, set as a note value." },
                     KnobRow { generativeDelaySyncDivision, "Dly Time", ValueTextFormat::syncDivision() },
                     std::nullopt, std::nullopt };

        // The reverb takes the return after the switch, so every path yields a table.
        case EffectBlock::Kind::reverb:
            break;
    }

    return { "Reverb", OrvoLookAndFeel::accentCyan, generativeReverbEnabled, "Reverb: turns this part's reverb on or off.",
             generativeReverbType, namesOf (reverbTypeNames),
             "Reverb type: the character of the reverb, from small rooms to large halls.",
             { generativeReverbMix, "Rvb Mix %", ValueTextFormat::percent() },
             { generativeReverbRoomSize, "Rvb Size", ValueTextFormat::hundredths() },
             { generativeReverbDamping, "Rvb Damp %", ValueTextFormat::percent() },
             { generativeReverbFreeze, "Freeze", "Freeze: holds the reverb's current sound, so it sustains instead of fading." },
             std::nullopt,
             ToggleRow { generativeReverbDiffuseSharp, "Diffuse",
                         "Diffuse: switches the reverb's early reflections between smooth and pingy." },
             ToggleRow { generativeReverbBeforeDelay, "Rev > Delay",
                         "Rev > Delay: puts the reverb before the delay, so the echoes are reverberated." } };
}
} // namespace

//==============================================================================
EffectBlock::EffectBlock (Kind kindToShow, juce::AudioProcessorValueTreeState& parameterTree, ControlRegistry& controlRegistry)
    : kind (kindToShow),
      colour (describe (kindToShow).colour),
      parameters (parameterTree),
      registry (controlRegistry),
      underRight (describe (kindToShow).underRight.caption)
{
    const auto d = describe (kind);
    setInterceptsMouseClicks (false, true);

    onOffSwitch.setButtonText (d.title);
    onOffSwitch.setClickingTogglesState (true);
    onOffSwitch.setColour (juce::TextButton::buttonOnColourId, colour);
    onOffSwitch.getProperties().set ("skinStyle", "button");
    onOffSwitch.setTooltip (d.switchTooltip);
    addAndMakeVisible (onOffSwitch);
    onOffSwitch.bind (parameters, d.switchId, registry);

    // Item IDs start at 1 because a combo box uses 0 for "nothing selected". The items go in
    // before bind, so that the parameter's current choice has an entry to select.
    type.addItemList (d.typeNames, 1);
    addAndMakeVisible (type);
    type.bind (parameters, d.typeId, registry);
    type.setTooltip (d.typeTooltip);
    // The time knob is not bound yet at this point; the constructor makes the first call itself
    // once it is.
    if (kind == Kind::delay)
        type.onChange = [this] { fitTimeKnobToDelayKind(); };

    // Freeze, Diffuse and Rev > Delay act through their attachments alone.
    addToggle (underRight, d.underRight.parameterId, d.underRight.tooltip);
    if (d.noteValue)
        underRight.onClick = [this] { updateSyncVisibility(); };
    // The toggles are constructed only for rows that exist. For the modulation and the delay both
    // optionals stay empty, so their accessors return nullptr and the layout skips them.
    for (auto [toggle, row] : { std::pair (&underMix, d.underMix), std::pair (&aboveLower, d.aboveLower) })
        if (row)
            addToggle (toggle->emplace (row->caption), row->parameterId, row->tooltip);

    for (auto [knob, row] : { std::pair (&right, d.right), std::pair (&lower, d.lower) })
    {
        addKnob (*knob, row.parameterId, row.caption);
        // Has to follow addKnob: binding gives the slider the attachment's text functions, and in
        // the other order those would replace the format.
        row.format.applyTo (knob->slider);
    }
    // Also after binding, because the attachment sets the slider to the parameter's full range,
    // which would undo the narrower one.
    if (kind == Kind::delay)
        fitTimeKnobToDelayKind();

    if (d.noteValue)
    {
        addKnob (noteValue.emplace(), d.noteValue->parameterId, d.noteValue->caption);
        d.noteValue->format.applyTo (noteValue->slider);
        // Sets the starting state from the Sync toggle, which was bound above and so already shows
        // its parameter. Both knobs must exist by now.
        updateSyncVisibility();
    }

    addKnob (mix, d.mix.parameterId, d.mix.caption);
    d.mix.format.applyTo (mix.slider);
}

void EffectBlock::addKnob (RotaryKnob& knob, const juce::String& parameterId, const juce::String& captionText)
{
    auto& slider = knob.slider;
    slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 23);
    slider.setComponentID (parameterId);
    addAndMakeVisible (slider);

    auto& caption = knob.caption;
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (16.0f, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
    // An attached label keeps itself directly above its slider and follows its moves, so
    // placeInColumn sets no bounds for knob captions.
    caption.attachToComponent (&slider, false);
    addAndMakeVisible (caption);

    knob.bind (parameters, parameterId, registry);
}

void EffectBlock::addToggle (CaptionedToggle& toggle, const juce::String& parameterId, const juce::String& tooltip)
{
    toggle.setClickingTogglesState (true);
    toggle.setColour (juce::TextButton::buttonOnColourId, colour);
    toggle.setColour (OrvoLookAndFeel::toggleOutlineColourId, OrvoLookAndFeel::textDim);
    addAndMakeVisible (toggle);

    // Unlike a knob's caption this label is not attached to its control, so placeInColumn has to
    // position it separately.
    auto& caption = toggle.caption;
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (11.0f, juce::Font::bold));
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);

    toggle.bind (parameters, parameterId, registry);
    toggle.setTooltip (tooltip);
}

//==============================================================================
void EffectBlock::placeInColumn (int x, int switchY)
{
    // For a switchY of 100 the block's top is at 86 in the parent, and the switch, 28 high, spans
    // 86 to 114 with its middle at 100.
    setBounds (x, switchY - switchRise, columnWidth, blockHeight);

    // From here on in the block's own coordinates, with the switch centred on top at y.
    constexpr int w = columnWidth;
    constexpr int y = switchRise;
    onOffSwitch.setBounds (w / 2 - 56, y - 14, 113, 28);
    type.setBounds (w / 2 - 75, y + 22, 150, 22);

    // With a 360 px column both a and b are 120, so the mix knob spans 5 to 115 and the right knob
    // 245 to 355. The inner jmax keeps a width from going negative should the column be made very
    // narrow.
    const int a = juce::jmin (w, 120);
    mix.slider.setBounds (5, y + 78, juce::jmax (a, 10) - 10, 88);
    const int b = juce::jmin (w - a, 120);
    right.slider.setBounds (w + 5 - b, y + 78, juce::jmax (b, 10) - 10, 88);
    lower.slider.setBounds (w / 2 - 55, y + 143, 110, 88);
    // Same bounds as the right knob, so switching Sync swaps the two in place.
    if (noteValue)
        noteValue->slider.setBounds (right.slider.getBounds());

    // The positions below are read back from the knobs, so the sliders must be placed first. Here
    // the middle is 300 and the bottom 245, which puts the caption at 200 to 212 and the toggle at
    // 214 to 232, clear of the right knob's end at 180.
    const int rightMiddle = right.slider.getBounds().getCentreX();
    const int bottom = lower.slider.getBottom();
    underRight.caption.setBounds (rightMiddle - 60, bottom - 45, 120, 12);
    underRight.setBounds (rightMiddle - 9, bottom - 31, 18, 18);

    // Under the mix knob at the height of the toggle under the right knob.
    if (underMix)
    {
        const int mixMiddle = mix.slider.getBounds().getCentreX();
        underMix->caption.setBounds (mixMiddle - 30, underRight.caption.getBounds().getCentreY() - 6, 60, 12);
        underMix->setBounds (mixMiddle - 9, underRight.getY(), 18, 18);
    }

    // Just above the lower knob, between the two upper ones.
    if (aboveLower)
    {
        // The knob captions end where their sliders begin, at 14 + 78 = 92, so the toggle spans
        // 101 to 119 and stays above the lower knob, which starts at 157.
        const int f = juce::jmax (right.caption.getBottom(), mix.caption.getBottom());
        const int lowerMiddle = lower.slider.getBounds().getCentreX();
        aboveLower->caption.setBounds (lowerMiddle - 30, f - 5, 60, 12);
        aboveLower->setBounds (lowerMiddle - 9, f + 9, 18, 18);
    }
}

void EffectBlock::showColours (bool masterEffects, juce::Colour partColour)
{
    const auto shown = masterEffects ? colour : partColour;

    // The note-value knob is coloured even while hidden, so it already matches when Sync brings it
    // up. The pointer is null for the reverb.
    for (auto* knob : { &mix, &right, &lower, noteValueKnob() })
        if (knob != nullptr)
            knob->slider.setColour (juce::Slider::rotarySliderFillColourId, shown);

    // The array names the common base class because the buttons are of different types.
    juce::Button* const buttons[] { &onOffSwitch, &underRight, toggleUnderMixKnob(), toggleAboveLowerKnob() };
    for (auto* button : buttons)
        if (button != nullptr)
            button->setColour (juce::TextButton::buttonOnColourId, shown);
}

//==============================================================================
void EffectBlock::updateSyncVisibility()
{
    if (! noteValue)
        return;

    // Reads the toggle rather than the parameter, so the toggle must already hold the new state
    // when this runs.
    const bool sync = underRight.getToggleState();
    // The captions are siblings of the sliders, not their children, so each is switched along with
    // its slider.
    for (auto* c : std::initializer_list<juce::Component*> { &right.slider, &right.caption })
        c->setVisible (! sync);
    for (auto* c : std::initializer_list<juce::Component*> { &noteValue->slider, &noteValue->caption })
        c->setVisible (sync);
}

void EffectBlock::fitTimeKnobToDelayKind()
{
    // The cast gives access to the time in milliseconds through get(); if the parameter is absent
    // or of another type, the knob keeps the range it has.
    auto* time = dynamic_cast<juce::AudioParameterFloat*> (parameters.getParameter (ParamIDs::generativeDelayTime));
    if (time == nullptr)
        return;

    // Only the knob takes the kind's range. The parameter keeps its own, because the audio thread
    // and the host convert its values through that range at any moment; the engine applies the
    // same limits where it uses the time.
    // The kind is read from the parameter itself: the box's change arrives while the parameter
    // still notifies its listeners, before its raw value is brought up to date.
    auto* delayType = parameters.getParameter (ParamIDs::generativeDelayType);
    // The parameter's value is normalised, so it is converted back to a type index and rounded:
    // with five types, 0.5 would be index 2. Index 1 is used when there is no type parameter.
    const auto limits = EffectsChain::delayTimeRangeMs (delayType != nullptr ? juce::roundToInt (delayType->convertFrom0to1 (delayType->getValue())) : 1);
    // The interval of 0 means no snapping. The skew of 0.3 gives short times more of the travel:
    // on a range of 0 to 1000 ms, the middle of the knob would be about 99 ms.
    right.slider.setNormalisableRange ({ (double) limits.getStart(), (double) limits.getEnd(), 0.0, 0.3 });

    // A time left over from another type can lie outside the new limits: 800 ms under a limit of
    // 500 becomes 500. It is written only when clipping changed it, so a time that already fits
    // sends the host no change.
    const float current = time->get();
    const float clamped = limits.clipValue (current);
    if (clamped != current)
        time->setValueNotifyingHost (time->convertTo0to1 (clamped));
}
