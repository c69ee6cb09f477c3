#pragma once

#include "editor/ControlHelp.h"
#include "engine/GenerativeEngine.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "sampler/SamplerEngine.h"
#include "ui/ControlRegistry.h"
#include "ui/InfoIconButton.h"
#include "ui/ParameterControls.h"
#include "ui/PartReadoutLabel.h"
#include "ui/RightClickTextButton.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The selected part's strip under the master dial: the "<" and ">" buttons either side of the
    part readout, the instrument label with its round info button, the MIDI file label, Solo and
    Mute, the clock division box, "- Part" and "+ Part".

    The strip owns those controls, their layout and what they show of the selected part; Solo and
    Mute set the engine's switches directly (no undo step, no parameter), and their right-click
    menus clear every part's. Choosing a neighbour part and knowing which kind of part the shown
    page lists go through Host; the window wires the readout's presses, "+ Part", "- Part" and the
    info button to the workflows that answer them. The clock division box binds itself and enters
    the registry it is given.

    The strip spans the whole window and takes no clicks of its own, so its controls keep their
    window coordinates and a press between them reaches whatever lies under it. Nothing here keeps
    an index of "its" part: every operation looks the selected part up again.

    Message thread only.
*/
class PartStrip : public juce::Component
{
public:
    /** What the strip needs of the window. */
    struct Host
    {
        virtual ~Host() = default;
        /** The kind of part the shown page lists (the page "- Part" removes from). */
        virtual GenerativePart::PartKind shownPartKind() const = 0;
        /** Selects the part at index and shows the page of its kind. */
        virtual void selectPartAndShowIt (int index) = 0;
    };

    /** The processor topics the strip reads and writes; all must outlive it. */
    struct Topics
    {
        juce::AudioProcessorValueTreeState& parameters;
        const ChannelInstruments& channelInstruments;
        const LiveTemplateEdits& templateEdits;
        const PartParameterMirror& parameterMirror;
        GenerativeEngine& engine;
        const SamplerEngine& sampler;
    };

    /** Builds, styles and binds the controls. */
    PartStrip (Topics topics, ControlRegistry& registry, Host& host);

    /** Takes the window's area and places the controls centred on centreX, above bodyBottom. */
    void place (juce::Rectangle<int> windowArea, int centreX, int bodyBottom);

    /** Shows which part is selected in the readout, with the parts' mutes and solos, and enables
        the buttons that have something to act on. */
    void updateGenerativePartLabel();
    /** Shows what the selected part plays (its instrument and note range) and, for a MIDI part,
        its file. */
    void updateInstrumentLabel();
    /** Shows the round "i" button just right of the instrument name while the selected part's
        channel has an instrument, and hides it otherwise. */
    void layoutInstrumentInfoButton();
    /** Shows the switches of the selected part on the Solo and Mute buttons. */
    void updateSoloMuteButtons();
    /** Shows an instrument load or unload under way in the instrument label, in red. */
    void showInstrumentActivity (const juce::String& text);

    /** Switches the mutes, or the solos, of every part off. */
    void clearPartSwitches (bool mutes);
    /** Selects the part step places after (or before) the selected one, round the list. */
    void selectNeighbourPart (int step);
    /** Gives the strip's controls their help texts through offer. */
    void applyControlHelp (const ControlHelp::Offer& offer);

    juce::TextButton& previousPartButton() noexcept { return previous; }
    juce::TextButton& nextPartButton() noexcept { return next; }
    PartReadoutLabel& readout() noexcept { return partReadout; }
    juce::Label& instrumentLabel() noexcept { return instrument; }
    InfoIconButton& instrumentInfoButton() noexcept { return instrumentInfo; }
    juce::Label& midiFileLabel() noexcept { return midiFile; }
    RightClickTextButton& soloButton() noexcept { return solo; }
    RightClickTextButton& muteButton() noexcept { return mute; }
    ParameterComboBox& clockDivBox() noexcept { return clockDiv; }
    juce::TextButton& addPartButton() noexcept { return addPart; }
    juce::TextButton& removePartButton() noexcept { return removePart; }

private:
    /** The selected part's mute and solo switches: a part is never both muted and soloed. */
    void soloClicked();
    void muteClicked();
    /** The right-click menu of Solo or Mute with its one "Clear All" item. */
    void showClearSwitchesMenu (bool mutes);
    const GenerativeTemplate& partList() const noexcept;
    int selectedPartIndex() const;

    Topics topics;
    Host& host;

    juce::TextButton previous { "<" }, next { ">" };
    PartReadoutLabel partReadout;
    juce::Label instrument, midiFile;
    InfoIconButton instrumentInfo { "Instrument Info" };
    RightClickTextButton solo { "Solo" }, mute { "Mute" };
    juce::TextButton addPart { "+ Part" }, removePart { "- Part" };
    ParameterComboBox clockDiv;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PartStrip)
};
