/*
 * Builds, colours and places the controls of three effect blocks, each with an on/off switch, a
 * type box, knobs and small toggles. buildEffectsControls binds them to their parameters and
 * installs the callbacks that later adjust the knobs: a new delay type changes the limits of the
 * time knob, and a Sync toggle swaps a free-running knob for a note-value knob. Each such pair of
 * knobs shares one place, so the visibility methods keep one of them hidden. Colouring and layout
 * are separate passes that touch no parameter and can be repeated.
 */
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "sampler/EffectsChain.h"

#include <tuple>

// The effects section: the modulation, delay and reverb blocks of the selected part, or of the
// master chain while Master FX is on (the processor decides which chain the parameters show).

namespace
{
// These are the blocks' own colours. They are set on the switches at build time, and
// updateEffectColours uses them while Master FX is on.
const juce::Colour modulationColour = OrvoLookAndFeel::accentPink;
const juce::Colour delayColour = OrvoLookAndFeel::accentPurple;
const juce::Colour reverbColour = OrvoLookAndFeel::accentCyan;

// The array is taken by reference so that N is deduced from the name table; a name added to the
// table reaches the combo box without a count to update.
template <size_t N>
juce::StringArray namesOf (const char* const (&names)[N])
{
    return juce::StringArray (names, (int) N);
}

/** The components of one effect block that share one placement rule. */
struct EffectColumn
{
    // All members have the same type, so the compiler cannot catch a wrong order in the braces of
    // layoutEffectsControls; two swapped entries would simply trade places on screen.
    juce::Component& switchButton;
    juce::Component& typeBox;
    // knobA goes to the upper left, knobB to the upper right and knobC lower down in the middle.
    // The small switch is placed from the positions of knobB and knobC.
    juce::Component& knobA;
    juce::Component& knobB;
    juce::Component& knobC;
    juce::Component& smallSwitch;
    juce::Component& smallSwitchCaption;
};

/** Places a block in the column at x of width w, its switch button centred on top at y. */
void layoutEffectColumn (const EffectColumn& c, int x, int w, int y)
{
    c.switchButton.setBounds (x + w / 2 - 56, y - 14, 113, 28);
    c.typeBox.setBounds (x + w / 2 - 75, y + 22, 150, 22);

    // Each upper knob gets at most 120 pixels, less a margin of 5 on both sides; the jmax keeps a
    // very narrow column from producing a negative width. At w = 360, knobA spans x + 5 to x +
    // 115.
    const int a = juce::jmin (w, 120);
    c.knobA.setBounds (x + 5, y + 78, juce::jmax (a, 10) - 10, 88);
    // knobB gets only what knobA left over and is aligned to the right edge. At w = 360 it spans x
    // + 245 to x + 355; at w = 200 only 80 pixels remain, so it is 70 wide and starts at x + 125.
    const int b = juce::jmin (w - a, 120);
    c.knobB.setBounds (x + w + 5 - b, y + 78, juce::jmax (b, 10) - 10, 88);
    c.knobC.setBounds (x + w / 2 - 55, y + 143, 110, 88);

    // The small switch is centred under knobB and hung from the bottom of knobC, so both knobs
    // must have their bounds first. With w = 360, m is x + 300 and e is y + 231, which puts the
    // caption at y + 186 and the switch at y + 200.
    const int m = c.knobB.getBounds().getCentreX();
    const int e = c.knobC.getBottom();
    c.smallSwitchCaption.setBounds (m - 60, e - 45, 120, 12);
    c.smallSwitch.setBounds (m - 9, e - 31, 18, 18);
}
} // namespace

void OrvoSamplerAudioProcessorEditor::buildEffectsControls()
{
    // The parameter IDs are held as pointers to the ParamIDs strings, so the table makes no copies
    // of them.
    const std::tuple<ParameterToggle<RightClickTextButton>*, const char*, juce::Colour, const juce::String*, const char*> switches[] {
        { &modulationSwitch, "Modulation", modulationColour, &ParamIDs::generativeChorusEnabled,
          "Modulation: turns this part's modulation effect (Chorus, Flanger, Vibrato or Tremolo) on or off." },
        { &delaySwitch, "Delay", delayColour, &ParamIDs::generativeDelayEnabled, "Delay: turns this part's delay on or off." },
        { &reverbSwitch, "Reverb", reverbColour, &ParamIDs::generativeReverbEnabled, "Reverb: turns this part's reverb on or off." },
    };
    for (auto& [button, text, colour, parameterId, tip] : switches)
    {
        button->setButtonText (text);
        // Without this a click would not flip the button's toggle state, which is the state that
        // stands for on or off.
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->getProperties().set ("skinStyle", "button");
        button->setTooltip (tip);
        addAndMakeVisible (*button);
        button->bind (audioProcessor.parameters, *parameterId, controlRegistry);
    }

    addCombo (modulationTypeBox, ParamIDs::generativeChorusType, namesOf (modulationTypeNames));
    modulationTypeBox.setTooltip ("Modulation type: Chorus, Flanger, Vibrato or Tremolo (Bowing).");
    addCombo (delayTypeBox, ParamIDs::generativeDelayType, namesOf (delayTypeNames));
    delayTypeBox.setTooltip ("Delay type: the character of the echoes, such as digital or tape.");
    // Set after addCombo has bound the box, so a change made during binding does not run it. The
    // first range update is the explicit call below, once the time knob has been added.
    delayTypeBox.onChange = [this] { updateDelayTimeRangeForType(); };
    addCombo (reverbTypeBox, ParamIDs::generativeReverbType, namesOf (reverbTypeNames));
    reverbTypeBox.setTooltip ("Reverb type: the character of the reverb, from small rooms to large halls.");

    addToggle (delaySyncToggle, ParamIDs::generativeDelaySyncEnabled, delayColour, [this] { updateDelaySyncVisibility(); });
    delaySyncToggle.setTooltip ("Sync: lock the echo timing to the tempo, set as a note value.");
    addToggle (modulationSyncToggle, ParamIDs::generativeChorusSyncEnabled, modulationColour, [this] { updateChorusSyncVisibility(); });
    modulationSyncToggle.setTooltip ("Sync: lock the modulation speed to the tempo, set as a note value.");
    // These three act through their attachments alone.
    addToggle (diffuseToggle, ParamIDs::generativeReverbDiffuseSharp, reverbColour, [] {});
    diffuseToggle.setTooltip ("Diffuse: switches the reverb's early reflections between smooth and pingy.");
    addToggle (freezeToggle, ParamIDs::generativeReverbFreeze, reverbColour, [] {});
    freezeToggle.setTooltip ("Freeze: holds the reverb's current sound, so it sustains instead of fading.");
    addToggle (reverbBeforeDelayToggle, ParamIDs::generativeReverbBeforeDelay, reverbColour, [] {});
    reverbBeforeDelayToggle.setTooltip ("Rev > Delay: puts the reverb before the delay, so the echoes are reverberated.");

    addKnob (modulationRateKnob, ParamIDs::generativeChorusRate, "Mod Rate Freq", modulationColour);
    ValueTextFormat::hertzTwoDecimals().applyTo (modulationRateKnob.slider);
    addKnob (modulationDepthKnob, ParamIDs::generativeChorusDepth, "Mod Depth", modulationColour);
    ValueTextFormat::hundredths().applyTo (modulationDepthKnob.slider);
    addKnob (modulationMixKnob, ParamIDs::generativeChorusMix, "Mod Mix %", modulationColour);
    ValueTextFormat::percent().applyTo (modulationMixKnob.slider);

    addKnob (delayTimeKnob, ParamIDs::generativeDelayTime, "Dly Time", delayColour);
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (delayTimeKnob.slider);
    // Has to follow addKnob, so that the range for the current delay type is put on a slider that
    // is already bound.
    updateDelayTimeRangeForType();
    addKnob (delayFeedbackKnob, ParamIDs::generativeDelayFeedback, "Dly Fdbk", delayColour);
    ValueTextFormat::hundredths().applyTo (delayFeedbackKnob.slider);

    // A second knob with the same caption as the free-running one, bound to the note-value
    // parameter; the user sees one knob that changes its scale when Sync is switched.
    addKnob (delaySyncDivisionKnob, ParamIDs::generativeDelaySyncDivision, "Dly Time", delayColour);
    ValueTextFormat::syncDivision().applyTo (delaySyncDivisionKnob.slider);
    addKnob (modulationSyncDivisionKnob, ParamIDs::generativeChorusSyncDivision, "Mod Rate Freq", modulationColour);
    ValueTextFormat::syncDivision().applyTo (modulationSyncDivisionKnob.slider);
    // Both knobs of each pair exist by now, so the right one can be shown from the start without
    // waiting for a click on Sync.
    updateDelaySyncVisibility();
    updateChorusSyncVisibility();

    addKnob (delayMixKnob, ParamIDs::generativeDelayMix, "Dly Mix %", delayColour);
    ValueTextFormat::percent().applyTo (delayMixKnob.slider);
    addKnob (reverbSizeKnob, ParamIDs::generativeReverbRoomSize, "Rvb Size", reverbColour);
    ValueTextFormat::hundredths().applyTo (reverbSizeKnob.slider);
    addKnob (reverbDampingKnob, ParamIDs::generativeReverbDamping, "Rvb Damp %", reverbColour);
    ValueTextFormat::percent().applyTo (reverbDampingKnob.slider);
    addKnob (reverbMixKnob, ParamIDs::generativeReverbMix, "Rvb Mix %", reverbColour);
    ValueTextFormat::percent().applyTo (reverbMixKnob.slider);
}

void OrvoSamplerAudioProcessorEditor::updateDelayTimeRangeForType()
{
    auto* time = dynamic_cast<juce::AudioParameterFloat*> (audioProcessor.parameters.getParameter (ParamIDs::generativeDelayTime));
    if (time == nullptr)
        return;

    // Only the knob takes the kind's range. The parameter keeps its own, because the audio thread
    // and the host convert its values through that range at any moment; the engine applies the
    // same limits where it uses the time.
    // The kind is read from the parameter itself: the box's change arrives while the parameter
    // still notifies its listeners, before its raw value is brought up to date.
    auto* type = audioProcessor.parameters.getParameter (ParamIDs::generativeDelayType);
    // The parameter stores its choice as a fraction, so it is converted back and rounded: in a
    // list of four, index 2 is held as 2/3 and comes back as 2. Index 1 is used if the parameter
    // is not found.
    const auto limits = EffectsChain::delayTimeRangeMs (type != nullptr ? juce::roundToInt (type->convertFrom0to1 (type->getValue())) : 1);
    // An interval of 0.0 leaves the knob stepless. The skew of 0.3 gives short times more of the
    // travel: on a range of 0 to 1000 ms, the middle position would be about 99 ms.
    delayTimeKnob.slider.setNormalisableRange ({ (double) limits.getStart(), (double) limits.getEnd(), 0.0, 0.3 });

    const float current = time->get();
    const float clamped = limits.clipValue (current);
    // A time outside the new limits is moved to the nearest one, for example 800 ms to 500 ms
    // where the range ends at 500. The conversion uses the parameter's own range, not the knob's,
    // and an unchanged time sends the host nothing.
    if (clamped != current)
        time->setValueNotifyingHost (time->convertTo0to1 (clamped));
}

void OrvoSamplerAudioProcessorEditor::updateDelaySyncVisibility()
{
    // Slider and caption are switched separately, and both knobs use the same bounds, so the two
    // loops must always set opposite states.
    const bool sync = delaySyncToggle.getToggleState();
    for (auto* c : std::initializer_list<juce::Component*> { &delayTimeKnob.slider, &delayTimeKnob.caption })
        c->setVisible (! sync);
    for (auto* c : std::initializer_list<juce::Component*> { &delaySyncDivisionKnob.slider, &delaySyncDivisionKnob.caption })
        c->setVisible (sync);
}

void OrvoSamplerAudioProcessorEditor::updateChorusSyncVisibility()
{
    const bool sync = modulationSyncToggle.getToggleState();
    for (auto* c : std::initializer_list<juce::Component*> { &modulationRateKnob.slider, &modulationRateKnob.caption })
        c->setVisible (! sync);
    for (auto* c : std::initializer_list<juce::Component*> { &modulationSyncDivisionKnob.slider, &modulationSyncDivisionKnob.caption })
        c->setVisible (sync);
}

void OrvoSamplerAudioProcessorEditor::updateEffectColours()
{
    const bool master = audioProcessor.parameterMirror.isMasterFxMode();
    // With no part selected the index is negative; it is raised to 0 so that colourForPart still
    // gets a valid number.
    const auto partColour = audioProcessor.liveTemplate.colourForPart (juce::jmax (0, selectedPartIndex()));
    const auto colourOf = [&] (juce::Colour block) { return master ? block : partColour; };

    // The note-value knobs are listed even though they may be hidden, so that switching Sync never
    // reveals a knob in the previous part's colour.
    const std::pair<KnobControl*, juce::Colour> knobs[] {
        { &modulationRateKnob, modulationColour }, { &modulationDepthKnob, modulationColour }, { &modulationMixKnob, modulationColour },
        { &modulationSyncDivisionKnob, modulationColour },
        { &delayTimeKnob, delayColour }, { &delayFeedbackKnob, delayColour }, { &delayMixKnob, delayColour },
        { &delaySyncDivisionKnob, delayColour },
        { &reverbSizeKnob, reverbColour }, { &reverbDampingKnob, reverbColour }, { &reverbMixKnob, reverbColour },
    };
    for (auto [knob, colour] : knobs)
        knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colourOf (colour));

    // Only the colour of the switched-on state changes here; a button that is off shows the new
    // colour once it is turned on.
    const std::pair<juce::Button*, juce::Colour> buttons[] {
        { &modulationSwitch, modulationColour }, { &modulationSyncToggle, modulationColour },
        { &delaySwitch, delayColour }, { &delaySyncToggle, delayColour },
        { &reverbSwitch, reverbColour }, { &diffuseToggle, reverbColour }, { &freezeToggle, reverbColour },
        { &reverbBeforeDelayToggle, reverbColour },
    };
    for (auto [button, colour] : buttons)
        button->setColour (juce::TextButton::buttonOnColourId, colourOf (colour));
}

void OrvoSamplerAudioProcessorEditor::layoutEffectsControls (int leftX, int rightX, int topY, int modulationY)
{
    constexpr int columnWidth = 360;
    // In all three blocks the mix knob is upper left. The second knob decides what the small
    // switch sits under: here Freeze under Size, and in the other two blocks Sync under the rate
    // or time knob it swaps.
    layoutEffectColumn ({ reverbSwitch, reverbTypeBox, reverbMixKnob.slider, reverbSizeKnob.slider, reverbDampingKnob.slider,
                          freezeToggle, freezeToggle.caption },
                        leftX, columnWidth, topY);
    layoutEffectColumn ({ modulationSwitch, modulationTypeBox, modulationMixKnob.slider, modulationRateKnob.slider,
                          modulationDepthKnob.slider, modulationSyncToggle, modulationSyncToggle.caption },
                        leftX, columnWidth, modulationY);
    layoutEffectColumn ({ delaySwitch, delayTypeBox, delayMixKnob.slider, delayTimeKnob.slider, delayFeedbackKnob.slider,
                          delaySyncToggle, delaySyncToggle.caption },
                        rightX, columnWidth, topY);

    // Copies bounds that the column layout has just set, so these two lines must stay after it.
    delaySyncDivisionKnob.slider.setBounds (delayTimeKnob.slider.getBounds());
    modulationSyncDivisionKnob.slider.setBounds (modulationRateKnob.slider.getBounds());

    // Diffuse sits under the reverb's mix knob at the height of Freeze; Rev > Delay just above
    // the damping knob, between the two upper knobs.
    const int mixMiddle = reverbMixKnob.slider.getBounds().getCentreX();
    // Subtracting 6, half the caption's height of 12, lines its centre up with Freeze's caption.
    diffuseToggle.caption.setBounds (mixMiddle - 30, freezeToggle.caption.getBounds().getCentreY() - 6, 60, 12);
    diffuseToggle.setBounds (mixMiddle - 9, freezeToggle.getY(), 18, 18);

    // f is the lower of the two caption bottoms. The toggle starts 9 pixels beneath it, and its
    // caption, 60 pixels wide, fits in the gap of 130 between the upper knobs.
    const int f = juce::jmax (reverbSizeKnob.caption.getBottom(), reverbMixKnob.caption.getBottom());
    const int dampMiddle = reverbDampingKnob.slider.getBounds().getCentreX();
    reverbBeforeDelayToggle.caption.setBounds (dampMiddle - 30, f - 5, 60, 12);
    reverbBeforeDelayToggle.setBounds (dampMiddle - 9, f + 9, 18, 18);
}
