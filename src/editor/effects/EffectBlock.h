#pragma once

#include "ui/ParameterControls.h"
#include "ui/RightClickTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    One block of the effects section: the modulation, the delay or the reverb of the selected part,
    or of the master chain while Master FX is on (the processor decides which chain the parameters
    show, so the block never asks).

    A block owns its on/off switch, its type box, its three knobs (the mix knob on the left, the
    block's main knob on the right and the third one below between them) and a small toggle under
    the right knob. The three kinds differ only by a table of parameter IDs, captions, help texts,
    colours and extras in EffectBlock.cpp: the delay and the modulation add a note-value knob that
    takes the right knob's place while their toggle (Sync) is on; the reverb's toggle is Freeze,
    and it adds Diffuse under its mix knob and Rev > Delay above its lower knob. The delay's time
    knob takes the range of the chosen delay kind.

    Every control binds itself to its parameter and enters the registry it is given, so help texts,
    MIDI learn and the control menus find it. The block takes no clicks of its own: a press between
    its controls reaches whatever lies under it, as if the controls were the window's own.

    Message thread only.
*/
class EffectBlock : public juce::Component
{
public:
    enum class Kind { modulation, delay, reverb };

    /** Builds, binds and styles the block's controls. parameters and registry must outlive it. */
    EffectBlock (Kind kind, juce::AudioProcessorValueTreeState& parameters, ControlRegistry& registry);

    Kind getKind() const noexcept { return kind; }

    /** Places the block in its parent: its 360 px column starts at x, its switch is centred on
        top of it at switchY. */
    void placeInColumn (int x, int switchY);

    /** Colours the controls in the block's own colour while they edit the master effects,
        otherwise in the colour of the part they edit. */
    void showColours (bool masterEffects, juce::Colour partColour);

    juce::TextButton& switchButton() noexcept { return onOffSwitch; }
    juce::ComboBox& typeBox() noexcept { return type; }
    RotaryKnob& mixKnob() noexcept { return mix; }
    /** The reverb's size, the delay's time or the modulation's rate. */
    RotaryKnob& rightKnob() noexcept { return right; }
    /** The reverb's damping, the delay's feedback or the modulation's depth. */
    RotaryKnob& lowerKnob() noexcept { return lower; }
    /** Sync for the delay and the modulation, Freeze for the reverb. */
    CaptionedToggle& toggleUnderRightKnob() noexcept { return underRight; }
    /** The note value that stands in for the right knob while Sync is on; none for the reverb. */
    RotaryKnob* noteValueKnob() noexcept { return noteValue ? &*noteValue : nullptr; }
    /** The reverb's Diffuse; none for the others. */
    CaptionedToggle* toggleUnderMixKnob() noexcept { return underMix ? &*underMix : nullptr; }
    /** The reverb's Rev > Delay; none for the others. */
    CaptionedToggle* toggleAboveLowerKnob() noexcept { return aboveLower ? &*aboveLower : nullptr; }

private:
    /** Shows the right knob, or the note-value knob in its place while Sync is on. */
    void updateSyncVisibility();
    /** Gives the delay time knob the range of the chosen delay kind and brings the time inside it;
        the time parameter keeps its own range. */
    void fitTimeKnobToDelayKind();

    void addKnob (RotaryKnob& knob, const juce::String& parameterId, const juce::String& captionText);
    void addToggle (CaptionedToggle& toggle, const juce::String& parameterId, const juce::String& tooltip);

    const Kind kind;
    const juce::Colour colour;
    juce::AudioProcessorValueTreeState& parameters;
    ControlRegistry& registry;

    ParameterToggle<RightClickTextButton> onOffSwitch;
    ParameterComboBox type;
    RotaryKnob mix, right, lower;
    CaptionedToggle underRight;
    std::optional<RotaryKnob> noteValue;
    /** The reverb's Diffuse and Rev > Delay. */
    std::optional<CaptionedToggle> underMix, aboveLower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectBlock)
};
