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

const char* const pausePartHelp = "Pause Part: while this part has a note sounding, the chosen part is silenced. None turns it off.";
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
        { midiArticulationKnob.slider,
          "Articulation: how long each note sounds, as a percentage of its recorded length. 100% plays the notes exactly as "
          "written; lower is shorter and more detached; above 100% each note rings on into the next ones, so a steady "
          "arpeggio flows instead of switching on and off." },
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
        { generativeTab, "Generative: parts that choose their own notes from the rules you set." },
        { midiTab, "MIDI: parts that play back a melody imported from a MIDI file." },
        { drumsTab, "Drums: a step-sequencer part that plays a looping drum pattern, one drum per row." },
        { drumSubTabs[0], "Pattern: the step grid. Click steps on and off, right-click for velocity and chance, E for a "
                          "Euclidean rhythm." },
        { drumSubTabs[1], "Mix: this drum part's rest chance, timing looseness, volume, pan and velocity range." },
        { arrangeTab, "Arrange: decide when this part comes in, how long it plays and when it rests." },
        { generativeSubTabs[0], "Performance: this part's feel and mix: rests, articulation, volume, pan and velocity." },
        { generativeSubTabs[1], "Runs: quick bursts of stepwise notes: how often, how long and how varied." },
        { strip.readout(), "Part list: click to pick any part from the list, or to Duplicate, Move or Name the selected part. "
                       "You can also right-click a coloured bar above the keyboard for Duplicate, Move and Name." },
        { generativeSubTabs[2], "Chords: play chords instead of single notes, and how they are built and struck." },
        { generativeSubTabs[3], "Look Ahead: make this part follow another part's notes." },
        { generativeSubTabs[4], "Rules: edit the weighted tables this part chooses its notes and note lengths from." },
        { midiSubTabs[0], "Performance: this imported melody's mix and how often it plays." },
        { midiSubTabs[1], "Melody: how the imported MIDI file is turned into this part's melody." },
        { chordsToggle, "Chords: turns chord mode on for this part, so it plays chords instead of single notes." },
        { chordTypeBox, "Chord Type: which notes make up each chord: triad, seventh, sus2/sus4, 6th, add9, 9th, 11th, 13th, "
                        "power chord, stacked 4ths or 5ths, or just root and fifth or octave. Every tone comes from the "
                        "part's own scale; one with no in-scale note is left out." },
        { arpStyleBox, "Arp Style: how an arpeggiated chord is played. Strum rolls the notes in quickly and lets them ring "
                       "together; Spread plays them one at a time across the chord's length." },
        { holdLengthBox, "Chord Rate: how often a chord is struck, in measures." },
        { voicingBox, "Voicing: how the chord's notes are spread. Close is tight; Open spreads them wide." },
        { runNoteLengthBox, "Note Length: the length of each note in a run." },
        { randomLengthToggle, "Randomize: when on, runs use random note lengths instead of the chosen one." },
        { watchPartBox, "Watch Part #: the part whose notes this part follows." },
        { lookAheadModeBox, "Mode: Unison copies the watched part's exact pitch. Harmonize picks notes that fit with it." },
        { lookAheadSyncToggle, "Sync: when on, this part also copies the watched part's rhythm, not just its pitch." },
        { lookAheadMeasuresBox, "Measures: how often the Watch % chance is rolled again." },
        { generativePauseBox, pausePartHelp },
        { midiSnapBox, "Note Length: rounds the imported notes to a grid of this length. Off keeps them as recorded." },
        { midiTripletsToggle, "Snap Triplets: rounds the imported timing to triplets." },
        { midiSnapToScaleToggle, "Snap To Scale: moves imported notes that fall outside the current key and scale onto it." },
        { midiMelodyOnlyToggle, "Melody Only: plays just the top note of the imported music, dropping chords and accompaniment." },
        { midiPauseBox, pausePartHelp },
        { strip.midiFileLabel(), "The MIDI file this part plays. Right-click for Replace MIDI File...: swap in a newer version of "
                         "the melody and keep everything else on the part (instrument, Arrange, volume, effects, Snap to)." },
        { drumPauseBox, "Pause Part: while a drum hit is sounding, the chosen part is silenced. None turns it off." },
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
}
