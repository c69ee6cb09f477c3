#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/ControlHelp.h"

#include <algorithm>
#include <functional>
#include <iterator>

// The help texts of the editor's controls: the knobs by their parameter IDs, everything else from
// the list below.

namespace
{
/** Sets the text on a control without a tooltip; a control that has one keeps it. */
void offerTooltip (juce::SettableTooltipClient& control, const juce::String& text)
{
    if (text.isNotEmpty() && control.getTooltip().isEmpty())
        control.setTooltip (text);
}
} // namespace

void OrvoSamplerAudioProcessorEditor::applyControlHelp()
{
    // Every knob carries its parameter's ID as its component ID, so one walk finds them all,
    // the two sliders inside each velocity range knob included.
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
                offerTooltip (*client, ControlHelp::forParameter (child->getComponentID()));

            walk (*child);
        }
    };
    walk (*this);

    struct Row
    {
        juce::SettableTooltipClient& control;
        const char* text;
    };

    const Row rows[] {
        { header.templateButton(), "Templates: start a new template, open or save one, or reset the current one." },
        { header.instrumentButton(), "Instrument: load an instrument onto the selected part, import samples with Auto-Map, or unload it." },
        { header.settingsButton(), "Settings: undo and redo, audio and MIDI setup, MIDI CC mappings, skins and this help." },
        { header.keyRootBox(), "Key: the root note the generative engine builds its scales from." },
        { header.keyModeBox(), "Scale: the scale or mode the generative engine plays in, such as Major, Minor or Dorian." },
        { header.metronomeButton(), "Metronome: turns the click on and off. Its volume is in Audio/MIDI Settings." },
        { header.recordButton(), "Record: starts and stops recording ORVO's output to an audio file." },
        { header.recordFormatBox(), "Recording format: the type of audio file that recordings are saved as." },
        { header.playStopButton(), "ORVO: starts and stops the Generative Engine, always from the first measure." },
        { strip.previousPartButton(), "Previous part: selects the part before the selected one." },
        { strip.nextPartButton(), "Next part: selects the part after the selected one." },
        { strip.muteButton(), "Mute: silences this part. Click again to bring it back. A muted part cannot also be soloed. "
                      "Right-click for Clear All Mutes." },
        { strip.soloButton(), "Solo: plays only this part, silencing the others. Solo several parts to hear them together. Click "
                      "again to bring everything back. Soloing a part un-mutes it. Right-click for Clear All Solos." },
        { strip.clockDivBox(), "Clock Div: this part's speed against the beat. x1 is normal, /2 is half speed, x2 is double." },
        { strip.addPartButton(), "+ Part: asks whether to add a Generative, a MIDI or a Drum part to the template." },
        { strip.removePartButton(), "- Part: asks which part of this page's kind to remove from the template." },
        { header.masterFxButton(), "Master FX: edit one shared Reverb, Delay and Modulation for all parts, instead of each part's own." },
        { centreDial.gainDownButton(), "-dB: lowers the master gain by 1 dB." },
        { centreDial.gainUpButton(), "+dB: raises the master gain by 1 dB." },
        { strip.readout(), "Part list: click to pick any part from the list, or to Duplicate, Move or Name the selected part. "
                       "You can also right-click a coloured bar above the keyboard for Duplicate, Move and Name." },
        { strip.midiFileLabel(), "The MIDI file this part plays. Right-click for Replace MIDI File...: swap in a newer version of "
                         "the melody and keep everything else on the part (instrument, Arrange, volume, effects, Snap to)." },
    };

    // The play/stop, metronome and record buttons are built with bare names as tooltips, so that
    // they say something before help exists; their help texts replace those names.
    const juce::SettableTooltipClient* const namedAtConstruction[] { &header.playStopButton(), &header.metronomeButton(), &header.recordButton() };

    for (const auto& row : rows)
    {
        if (std::find (std::begin (namedAtConstruction), std::end (namedAtConstruction), &row.control) != std::end (namedAtConstruction))
            row.control.setTooltip (row.text);
        else
            offerTooltip (row.control, row.text);
    }
    pages.applyControlHelp (offerTooltip);
}
