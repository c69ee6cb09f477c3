// Where the editor puts its controls in the fixed window, and what it paints behind them.
#include "EditorFixture.h"

#include "ui/Skin.h"

#include <typeinfo>

// Checks where the editor puts its controls and what it paints, against numbers measured in window
// pixels. LayoutAccess reaches through the editor's bands and pages to the live components and
// pairs them with expected rectangles. The fixture works out the header's slots by its own
// arithmetic, converts component bounds to window coordinates and takes snapshots for the paint
// tests. Where a test changes the content or the size of something, it has to run the matching
// layout call before it reads positions again. The later tests cover overlap between pages, hit
// radii, the keyboard's scroll position, skins and the instrument info button.
struct LayoutAccess
{
    struct Place
    {
        // Used only in failure messages, so that a wrong rectangle can be matched to its control.
        const char* name;
        // Not owned: it points into the editor the list was built from and is valid only as long
        // as that editor's component lives.
        juce::Component* component;
        // In window coordinates, not the parent's, so moving a control to another parent at the
        // same spot does not change it.
        juce::Rectangle<int> expected;
    };

    /** Every control whose place does not depend on the fonts, with its rectangle in the
        1240 x 1000 window. Controls of different pages share places. */
    static std::vector<Place> fixedPlaces (Editor& e)
    {
        // The three effect columns share one arrangement. Modulation is the reverb column moved
        // down by 310 (mix knob y 212 becomes 522), and delay is the reverb column moved right by
        // 850 (mix knob x 20 becomes 870). A change to the shared arrangement therefore needs the
        // same change in all three groups below.
        auto& reverb = e.effectBlock (EffectBlock::Kind::reverb);
        auto& modulation = e.effectBlock (EffectBlock::Kind::modulation);
        auto& delay = e.effectBlock (EffectBlock::Kind::delay);
        // The four envelope sliders are 420 squares whose centres differ only in x: 565, 593, 647
        // and 675, all at y 434. They lie in mirrored pairs around x 620, the middle of the
        // window, so their bounds overlap heavily and hit radii decide which one a click reaches.
        auto& dial = e.masterDial();
        auto& pages = e.partPages();
        // The pages of the right column share a grid of three columns at x 874, 994 and 1114 and
        // two rows at y 523 and 624, with cells of 102 x 70. A box 28 high is centred in its cell,
        // 523 + (70 - 28) / 2 = 544, and an 18-pixel toggle is centred in such a box, 1114 + 42 =
        // 1156 and 544 + 5 = 549.
        auto& g = pages.generative();
        auto& m = pages.midiPage();
        auto& a = pages.arrangeView();
        // The optional parts of an effect block come back as pointers and are dereferenced here
        // without a check. That is why the toggles under the mix knob and above the lower knob are
        // asked of the reverb alone, and the note value knob of modulation and delay alone. The
        // note value knob has the same rectangle as the rate or time knob it stands in for.
        return {
            // Status line, overlays and the bottom band.
            { "MIDI learn status", &e.headerBar().midiLearnStatusLabel(), { 19, 91, 1032, 18 } },
            { "non-finite warning", &e.nonFiniteWarning(), { 1024, 2, 212, 22 } },
            { "reverb readout", &e.reverbReadout(), { 904, 28, 332, 18 } },
            { "Cutoff Freq", &e.keyboardBand().cutoffKnob().slider, { 23, 799, 104, 77 } },
            { "Resonance", &e.keyboardBand().resonanceKnob().slider, { 23, 905, 104, 77 } },
            { "Glide", &e.keyboardBand().glideKnob().slider, { 1113, 799, 104, 77 } },
            { "BPM", &e.keyboardBand().tempoKnob().slider, { 1113, 905, 104, 77 } },
            { "cutoff ring", &e.keyboardBand().cutoffKnob().ring, { 46, 797, 59, 59 } },
            { "resonance ring", &e.keyboardBand().resonanceKnob().ring, { 46, 903, 59, 59 } },
            { "part range strip", &e.keyboardBand().partRangeStrip(), { 155, 773, 930, 70 } },
            { "keyboard", &e.keyboardBand().keyboard(), { 155, 878, 930, 80 } },
            // Centre column.
            { "gain", &dial.gainKnob().slider, { 523, 337, 195, 195 } },
            { "-dB", &dial.gainDownButton(), { 554, 514, 30, 18 } },
            { "+dB", &dial.gainUpButton(), { 656, 514, 30, 18 } },
            { "Attack", &arc (e, 0).slider, { 355, 224, 420, 420 } },
            { "Decay", &arc (e, 1).slider, { 383, 224, 420, 420 } },
            { "Sustain", &arc (e, 2).slider, { 437, 224, 420, 420 } },
            { "Release", &arc (e, 3).slider, { 465, 224, 420, 420 } },
            { "Attack caption", &arc (e, 0).caption, { 399, 548, 80, 18 } },
            { "Decay caption", &arc (e, 1).caption, { 434, 512, 80, 18 } },
            { "Sustain caption", &arc (e, 2).caption, { 726, 512, 80, 18 } },
            { "Release caption", &arc (e, 3).caption, { 761, 548, 80, 18 } },
            { "play/stop", &e.headerBar().playStopButton(), { 528, 120, 185, 45 } },
            { "template name", &e.headerBar().templateNameLabel(), { 450, 171, 340, 28 } },
            { "Master FX", &e.headerBar().masterFxButton(), { 564, 203, 113, 28 } },
            { "<", &e.partStrip().previousPartButton(), { 427, 635, 36, 24 } },
            { ">", &e.partStrip().nextPartButton(), { 777, 635, 36, 24 } },
            { "part readout", &e.partStrip().readout(), { 463, 626, 314, 42 } },
            { "instrument label", &e.partStrip().instrumentLabel(), { 427, 674, 386, 18 } },
            { "MIDI file label", &e.partStrip().midiFileLabel(), { 427, 698, 386, 16 } },
            { "Solo", &e.partStrip().soloButton(), { 427, 722, 66, 24 } },
            { "Mute", &e.partStrip().muteButton(), { 499, 722, 66, 24 } },
            { "clock division", &e.partStrip().clockDivBox(), { 571, 722, 98, 24 } },
            { "- Part", &e.partStrip().removePartButton(), { 675, 722, 66, 24 } },
            { "+ Part", &e.partStrip().addPartButton(), { 747, 722, 66, 24 } },
            // Effect columns.
            { "Reverb switch", &reverb.switchButton(), { 139, 120, 113, 28 } },
            { "reverb type", &reverb.typeBox(), { 120, 156, 150, 22 } },
            { "Rvb Mix %", &reverb.mixKnob().slider, { 20, 212, 110, 88 } },
            { "Rvb Size", &reverb.rightKnob().slider, { 260, 212, 110, 88 } },
            { "Rvb Damp %", &reverb.lowerKnob().slider, { 140, 277, 110, 88 } },
            { "Freeze caption", &reverb.toggleUnderRightKnob().caption, { 255, 320, 120, 12 } },
            { "Freeze", &reverb.toggleUnderRightKnob(), { 306, 334, 18, 18 } },
            { "Diffuse caption", &reverb.toggleUnderMixKnob()->caption, { 45, 320, 60, 12 } },
            { "Diffuse", reverb.toggleUnderMixKnob(), { 66, 334, 18, 18 } },
            { "Rev > Delay caption", &reverb.toggleAboveLowerKnob()->caption, { 165, 207, 60, 12 } },
            { "Rev > Delay", reverb.toggleAboveLowerKnob(), { 186, 221, 18, 18 } },
            { "Modulation switch", &modulation.switchButton(), { 139, 430, 113, 28 } },
            { "modulation type", &modulation.typeBox(), { 120, 466, 150, 22 } },
            { "Mod Mix %", &modulation.mixKnob().slider, { 20, 522, 110, 88 } },
            { "Mod Rate Freq", &modulation.rightKnob().slider, { 260, 522, 110, 88 } },
            { "mod sync division", &modulation.noteValueKnob()->slider, { 260, 522, 110, 88 } },
            { "Mod Depth", &modulation.lowerKnob().slider, { 140, 587, 110, 88 } },
            { "mod Sync caption", &modulation.toggleUnderRightKnob().caption, { 255, 630, 120, 12 } },
            { "mod Sync", &modulation.toggleUnderRightKnob(), { 306, 644, 18, 18 } },
            { "Delay switch", &delay.switchButton(), { 989, 120, 113, 28 } },
            { "delay type", &delay.typeBox(), { 970, 156, 150, 22 } },
            { "Dly Mix %", &delay.mixKnob().slider, { 870, 212, 110, 88 } },
            { "Dly Time", &delay.rightKnob().slider, { 1110, 212, 110, 88 } },
            { "delay sync division", &delay.noteValueKnob()->slider, { 1110, 212, 110, 88 } },
            { "Dly Fdbk", &delay.lowerKnob().slider, { 990, 277, 110, 88 } },
            { "delay Sync caption", &delay.toggleUnderRightKnob().caption, { 1105, 320, 120, 12 } },
            { "delay Sync", &delay.toggleUnderRightKnob(), { 1156, 334, 18, 18 } },
            // Right column: tabs and section tabs.
            { "Generative tab", &pages.tabButton (Editor::TopLevelTab::Generative), { 871, 430, 93, 28 } },
            { "MIDI tab", &pages.tabButton (Editor::TopLevelTab::MIDI), { 956, 430, 93, 28 } },
            { "Drums tab", &pages.tabButton (Editor::TopLevelTab::Drum), { 1041, 430, 93, 28 } },
            { "Arrange tab", &pages.arrangeTabButton(), { 1126, 430, 93, 28 } },
            { "Performance", &pages.generativeSections()[0], { 867, 466, 76, 24 } },
            { "Runs", &pages.generativeSections()[1], { 947, 466, 60, 24 } },
            { "Chords", &pages.generativeSections()[2], { 1011, 466, 64, 24 } },
            { "Look Ahead", &pages.generativeSections()[3], { 1079, 466, 72, 24 } },
            { "Rules", &pages.generativeSections()[4], { 1155, 466, 68, 24 } },
            { "MIDI Performance", &pages.midiSections()[0], { 867, 466, 176, 24 } },
            { "MIDI Melody", &pages.midiSections()[1], { 1047, 466, 176, 24 } },
            { "Drums Mix", &pages.drumSections()[1], { 867, 466, 176, 24 } },
            { "Drums Pattern", &pages.drumSections()[0], { 1047, 466, 176, 24 } },
            { "Generative notice", &pages.noticeLabelFor (Editor::TopLevelTab::Generative), { 865, 519, 360, 179 } },
            { "MIDI notice", &pages.noticeLabelFor (Editor::TopLevelTab::MIDI), { 865, 519, 360, 179 } },
            { "Drum notice", &pages.noticeLabelFor (Editor::TopLevelTab::Drum), { 865, 519, 360, 179 } },
            { "drum pattern panel", &pages.drumPattern(), { 865, 496, 360, 202 } },
            { "rule table panel", &pages.ruleTable(), { 865, 496, 360, 258 } },
            // Generative Performance (the Drums Mix page shows the same knobs).
            { "Rest %", &g.restKnob.slider, { 874, 523, 102, 70 } },
            { "Articulation", &g.articulationKnob.slider, { 994, 523, 102, 70 } },
            { "Micro Delay", &g.microDelayKnob.slider, { 1114, 523, 102, 70 } },
            { "Volume", &g.volumeKnob.slider, { 874, 624, 102, 70 } },
            { "Pan", &g.panKnob.slider, { 994, 624, 102, 70 } },
            { "Vel Range", &g.velocityRangeKnob, { 1114, 624, 102, 70 } },
            { "volume ring", &g.volumeKnob.ring, { 900, 622, 51, 51 } },
            { "pan ring", &g.panKnob.ring, { 1020, 622, 51, 51 } },
            { "drum Pause Part", &pages.drumPauseBox(), { 994, 544, 102, 28 } },
            // Runs.
            { "Run Chance %", &g.runChanceKnob.slider, { 874, 523, 102, 70 } },
            { "Phrase Len", &g.phraseLengthKnob.slider, { 994, 523, 102, 70 } },
            { "Len Range", &g.lengthRangeKnob.slider, { 1114, 523, 102, 70 } },
            { "Repeat Gap", &g.repeatGapKnob.slider, { 874, 624, 102, 70 } },
            { "Note Length", &g.runNoteLengthBox, { 994, 645, 102, 28 } },
            { "Random Length", &g.randomLengthToggle, { 1156, 650, 18, 18 } },
            { "Random Length caption", &g.randomLengthToggle.caption, { 1114, 623, 102, 22 } },
            // Chords.
            { "Chords switch", &g.chordsToggle, { 874, 544, 102, 28 } },
            { "Chord Type", &g.chordTypeBox, { 994, 544, 102, 28 } },
            { "Hold Length", &g.holdLengthBox, { 1114, 544, 102, 28 } },
            { "Arp %", &g.arpChanceKnob.slider, { 874, 624, 102, 70 } },
            { "Arp Type", &g.arpStyleBox, { 994, 645, 102, 28 } },
            { "Voicing", &g.voicingBox, { 1114, 645, 102, 28 } },
            // Look Ahead.
            { "Watch %", &g.watchChanceKnob.slider, { 874, 523, 102, 70 } },
            { "watch part", &g.watchPartBox, { 994, 544, 102, 28 } },
            { "Watch Part # caption", &g.watchPartCaption, { 994, 522, 102, 22 } },
            { "Mode", &g.lookAheadModeBox, { 1114, 544, 102, 28 } },
            { "Sync: OFF", &g.lookAheadSyncToggle, { 874, 645, 102, 28 } },
            { "Measures", &g.lookAheadMeasuresBox, { 994, 645, 102, 28 } },
            { "Pause Part", &g.generativePauseBox, { 1114, 645, 102, 28 } },
            // Arrange.
            { "Enter At Measure", &a.arrangeEnterKnob.slider, { 874, 523, 102, 70 } },
            { "Play For", &a.playLengthKnob.slider, { 994, 523, 102, 70 } },
            { "Rest For", &a.restLengthKnob.slider, { 1114, 523, 102, 70 } },
            { "Key/Scale Arrangement", &a.keyScaleArrangementButton, { 874, 636, 200, 28 } },
            { "Arrangement Grid", &a.arrangementGridButton, { 1080, 636, 136, 28 } },
            { "key/scale summary", &a.keyScaleSummaryLabel, { 874, 678, 342, 16 } },
            // MIDI Performance and Melody.
            { "Play %", &m.midiPlayKnob.slider, { 874, 523, 102, 70 } },
            { "MIDI Articulation", &m.midiArticulationKnob.slider, { 994, 523, 102, 70 } },
            { "MIDI Micro Delay", &m.midiMicroDelayKnob.slider, { 1114, 523, 102, 70 } },
            { "MIDI Volume", &m.midiVolumeKnob.slider, { 874, 624, 102, 70 } },
            { "MIDI Pan", &m.midiPanKnob.slider, { 994, 624, 102, 70 } },
            { "MIDI Vel Range", &m.midiVelocityRangeKnob, { 1114, 624, 102, 70 } },
            { "MIDI volume ring", &m.midiVolumeKnob.ring, { 900, 622, 51, 51 } },
            { "MIDI pan ring", &m.midiPanKnob.ring, { 1020, 622, 51, 51 } },
            { "Melody Only", &m.midiMelodyOnlyToggle, { 1036, 549, 18, 18 } },
            { "Melody Only caption", &m.midiMelodyOnlyToggle.caption, { 994, 499, 102, 24 } },
            { "Snap To Scale", &m.midiSnapToScaleToggle, { 1156, 549, 18, 18 } },
            { "Snap To Scale caption", &m.midiSnapToScaleToggle.caption, { 1114, 499, 102, 24 } },
            { "MIDI Pause Part", &m.midiPauseBox, { 874, 645, 102, 28 } },
            { "Snap to", &m.midiSnapBox, { 994, 645, 102, 28 } },
            { "Triplets", &m.midiTripletsToggle, { 1156, 650, 18, 18 } },
            { "Triplets caption", &m.midiTripletsToggle.caption, { 1114, 623, 102, 22 } },
        };
    }

    /** The header controls in the order of their slots, each with its rectangle inside the slot
        that starts at x (the slot's width is the control's). */
    static std::vector<std::pair<juce::Component*, std::function<juce::Rectangle<int> (int)>>> headerControls (Editor& e)
    {
        // Each entry is a function of x because slot starts depend on the measured key mode width.
        // The inner lambda captures w by value, since it outlives the call that made it. A tall
        // control spans y 30 to 75.
        const auto tall = [] (int w) { return [w] (int x) { return juce::Rectangle<int> (x, 30, w, 45); }; };
        // A box spans y 41 to 63, which puts its middle within a pixel of the tall controls'
        // middle.
        const auto box = [] (int w) { return [w] (int x) { return juce::Rectangle<int> (x, 41, w, 22); }; };
        auto& h = e.headerBar();
        // The order is part of the contract: tests pair entry i with a step number, and also pick
        // entries by index, such as 2 for the instrument button, 7 for the measure counter and 11
        // to 13 for the "Pre FX" pair and the format box. The settings button must stay last
        // because it is read with back(). The "Pre FX" box adds 8 to x to centre its 28 pixels in
        // the 44-pixel slot it shares with the caption.
        return { { &h.productButton(), tall (52) }, { &h.templateButton(), tall (52) }, { &h.instrumentButton(), tall (52) },
                 { &h.keyRootBox(), box (70) }, { &h.keyModeBox(), box (scaleBoxWidth (e)) }, { &h.meterBox(), box (70) },
                 { &h.metronomeButton(), tall (52) },
                 { &h.measureCounter(), [] (int x) { return juce::Rectangle<int> (x, 27, 92, 51); } },
                 { &h.automationRecordButton(), [] (int x) { return juce::Rectangle<int> (x, 33, 36, 39); } },
                 { &h.midiLearnButton(), tall (52) },
                 { &h.recordButton(), [] (int x) { return juce::Rectangle<int> (x, 33, 36, 39); } },
                 { &h.preFxCaption(), [] (int x) { return juce::Rectangle<int> (x, 29, 44, 16); } },
                 { &h.preFxBox(), [] (int x) { return juce::Rectangle<int> (x + 8, 47, 28, 28); } },
                 { &h.recordFormatBox(), box (75) }, { &h.settingsButton(), tall (52) } };
    }

    /** The key mode box's width: its widest item measured in a 16-pixel font, plus room for the arrow. */
    static int scaleBoxWidth (Editor& e)
    {
        // Measured from the items the box holds at the moment of the call, so the result changes
        // once an item is added.
        const auto& modes = e.headerBar().keyModeBox();
        // The width never falls below 120: a text 70 pixels wide gives 70 + 44 = 114 and leaves it
        // at 120, while one of 100 pixels gives 144.
        int width = 120;
        for (int i = 0; i < modes.getNumItems(); ++i)
            width = juce::jmax (width, juce::roundToInt (juce::Font (16.0f).getStringWidthFloat (modes.getItemText (i))) + 44);
        return width;
    }

    // Returned by value, so a copy taken before a layout keeps the old positions; fetch it again
    // after resized().
    static std::array<float, 5> dividers (Editor& e) { return e.headerBar().dividers(); }
    static juce::ComboBox& keyModeBox (Editor& e) { return e.headerBar().keyModeBox(); }
    static OrvoKeyboardComponent& keyboard (Editor& e) { return e.keyboardBand().keyboard(); }
    // The cast to a reference throws std::bad_cast if the editor uses another look and feel, so a
    // wrong setup ends the test instead of returning a null pointer.
    static OrvoLookAndFeel& lookAndFeel (Editor& e) { return dynamic_cast<OrvoLookAndFeel&> (e.getLookAndFeel()); }
    // Index 0 to 3 stands for Attack, Decay, Sustain and Release, as the list above names them.
    // The index is cast unchecked, so callers must stay in that range.
    static ArcKnob& arc (Editor& e, int i) { return e.masterDial().arcKnob ((MasterDial::Arc) i); }
    static float gainHitRadius (Editor& e) { return e.masterDial().gainKnob().slider.hitRadius; }
    static juce::Label& instrumentLabel (Editor& e) { return e.partStrip().instrumentLabel(); }
    static InfoIconButton& infoButton (Editor& e) { return e.partStrip().instrumentInfoButton(); }
};

namespace
{

// Holds the expected header arithmetic apart from the editor's own. A changed slot width or gap in
// the header has to be entered here as well, or the header tests fail.
class LayoutTest : public EditorTest
{
protected:
    /** The header's slot starts for a key mode box of width b: fixed slots and gaps, and five
        flexible gaps sharing what the header has spare. Index i is step i + 1. */
    static std::vector<int> headerSlotStarts (int b)
    {
        // 1210 is the row's length, from x 15 to 1225, and 799 is the sum of all fixed entries
        // except b. For b = 120 this leaves 291 pixels; once b passes 411 it stays at 0 instead of
        // going negative, and the flexible gaps vanish.
        const int spare = juce::jmax (0, 1210 - 799 - b);
        int flexUsed = 0;
        // The pixels left over by the division go one each to the first gaps. With 291 spare the
        // widths are 59, 58, 58, 58 and 58, which add up to exactly 291. The counter makes the
        // result depend on the calls, so the lambda must run once per gap, from left to right.
        const auto flex = [&] { const int w = spare / 5 + (flexUsed < spare % 5 ? 1 : 0); ++flexUsed; return w; };
        // A -1 marks a flexible gap. Controls and gaps alternate, so controls stand at the odd
        // steps and gaps at the even ones; adding or removing an entry shifts the step numbers
        // written out in the tests, and changing a width means changing the 799 above.
        const std::vector<int> fixed { 52, 6, 52, 6, 52, -1, 70, 8, b, 8, 70, 8, 52, 8, 92, -1, 36, -1, 52, -1, 36, 10, 44, 10, 75, -1, 52 };
        std::vector<int> starts;
        int x = 15;
        for (int w : fixed)
        {
            // Stored before x moves on, so the next entry is also the end of this one. With b =
            // 120 the first flexible gap starts at 183 and the slot after it at 242.
            starts.push_back (x);
            // flex() runs only for negative entries, which keeps its count in step with the gaps.
            x += w < 0 ? flex() : w;
        }
        return starts;
    }

    // At scale 1, over the editor's whole local bounds, a pixel's coordinates in the image are the
    // same as its window coordinates.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    /** Where the component sits in the window, whichever component holds it. */
    juce::Rectangle<int> windowBoundsOf (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); }

    // Sums the differences of red, green and blue, from 0 for equal colours to 765 for black
    // against white. Alpha is ignored, so a test about transparency has to look at it separately.
    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }
};

TEST_F (LayoutTest, EveryControlSitsAtItsFixedPlace)
{
    // Every expected rectangle assumes this size, so a different one stops the test here rather
    // than failing once for each control.
    ASSERT_EQ (editor->getBounds().getWidth(), 1240);
    ASSERT_EQ (editor->getBounds().getHeight(), 1000);

    // Bounds are compared whether or not a control is showing, which lets one pass cover pages
    // that are never on screen together.
    for (const auto& place : LayoutAccess::fixedPlaces (*editor))
        EXPECT_EQ (windowBoundsOf (*place.component), place.expected) << place.name;

    // A second layout moves nothing.
    editor->resized();
    // The list is built afresh, so its pointers come from the editor as it stands after the second
    // layout.
    for (const auto& place : LayoutAccess::fixedPlaces (*editor))
        EXPECT_EQ (windowBoundsOf (*place.component), place.expected) << place.name << " after a second layout";
}

TEST_F (LayoutTest, HeaderFollowsTheMeasuredKeyModeWidth)
{
    // The same measuring helper feeds both the slot starts and the expected box width, so the test
    // follows the font's real metrics instead of assuming a number.
    const int b = LayoutAccess::scaleBoxWidth (*editor);
    // Past this limit the spare width is clamped to 0 and the row no longer ends at 1225, so the
    // expectations below would not hold.
    ASSERT_LE (b + 799, 1210) << "the shipped key modes fit the header";
    const auto starts = headerSlotStarts (b);
    // Control slots are the odd steps: 1, 3, 5, 7, ... 27, with the "Pre FX" pair sharing step 23.
    const int controlSteps[] { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 23, 25, 27 };
    const auto controls = LayoutAccess::headerControls (*editor);
    // Subtracting 1 turns a step into an index. The key mode box is entry 4 at step 9, so it takes
    // starts[8]; with b = 120 that is 320 and the expected rectangle is 320, 41, 120 x 22.
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ (windowBoundsOf (*controls[i].first), controls[i].second (starts[(size_t) controlSteps[i] - 1])) << "header control " << i;


    // Dividers sit in the middle of the flexible gaps (steps 6, 16, 18, 20, 26).
    const int gapSteps[] { 6, 16, 18, 20, 26 };
    const auto dividers = LayoutAccess::dividers (*editor);
    for (size_t i = 0; i < 5; ++i)
    {
        // The gap's own start, then the start of the step after it as its end. For b = 120 the
        // first gap runs from 183 to 242 and its divider belongs at 212.5; the arithmetic is in
        // floats so that the half pixel survives.
        const int start = starts[(size_t) gapSteps[i] - 1];
        const int end = starts[(size_t) gapSteps[i]];
        EXPECT_FLOAT_EQ (dividers[i], (float) start + (float) (end - start) * 0.5f) << "divider " << i + 1;
    }
    // 1225 is 15 + 1210. It is reached only if the leftover pixels of the division are handed out
    // too.
    EXPECT_EQ (controls.back().first->getRight(), 1225) << "the row fills the header exactly";
}

TEST_F (LayoutTest, AWideKeyModeItemClosesTheGapsAndSqueezesTheRightEnd)
{
    // A reference to the live box, so the item added next is part of what the editor lays out and
    // what the width is measured from.
    auto& modes = LayoutAccess::keyModeBox (*editor);
    modes.addItem (juce::String::repeatedString ("W", 40), 999);
    // Has to come after the item is added, or b would still be the shipped width.
    const int b = LayoutAccess::scaleBoxWidth (*editor);
    // The margin of 100 makes the overflow larger than the 52 pixels of the settings button, so
    // that button can be expected to lose its whole width.
    ASSERT_GE (b + 799, 1210 + 100) << "the test item must overflow the header";
    // Controls and dividers are read only after this call, which lays the row out for the wider
    // box.
    editor->resized();

    // Every flexible gap is empty, and its divider touches the control before it but is still drawn.
    const auto controls = LayoutAccess::headerControls (*editor);
    const auto dividers = LayoutAccess::dividers (*editor);
    // An empty gap starts and ends at the right edge of the control before it, so its middle is
    // that edge too. Entries 2, 7 and 8 are the controls just before the first three gaps, at
    // steps 5, 15 and 17.
    EXPECT_FLOAT_EQ (dividers[0], (float) controls[2].first->getRight());
    EXPECT_FLOAT_EQ (dividers[1], (float) controls[7].first->getRight());
    EXPECT_FLOAT_EQ (dividers[2], (float) controls[8].first->getRight());
    for (auto x : dividers)
        EXPECT_GT (x, 0.0f);

    // The key mode box keeps its width even past the header; the boxes and the "Pre FX" group at
    // the right end keep theirs and centre on what is left of their slots; the settings button
    // has no room left at all.
    EXPECT_EQ (modes.getWidth(), b);
    // The x passed in moves only the rectangle, not its width, so 0 will do. The widths expected
    // are 44, 28 and 75.
    for (size_t i : { 11u, 12u, 13u })
        EXPECT_EQ (controls[i].first->getWidth(), controls[i].second (0).getWidth()) << "header control " << i;
    EXPECT_EQ (controls.back().first->getWidth(), 0);
}

TEST_F (LayoutTest, ThePanelsOfTheRulesAndPatternPagesFillTheirPlacesUncovered)
{
    // The order sets the indices used below: part 0 is the generative one, part 1 the drum part.
    orvo::test::installParts (harness, { GenerativePart::Generative, GenerativePart::Drum });
    // Called after the parts change, and again after the selection changes, so that the editor's
    // pages match the parts before anything is looked up.
    editor->refreshStructure();
    editor->setVisible (true); // points are looked up only in visible components

    // Every point of the place reaches the panel (or a control of it), so nothing of another page
    // or of the centre column lies over it, and the panel reaches as far as its place.
    const auto expectUncovered = [this] (juce::Component& panel, juce::Rectangle<int> place)
    {
        // A fatal assertion returns from the lambda only; the test goes on with the next panel.
        ASSERT_TRUE (panel.isVisible());
        // Misses are counted and reported once, since the rule table alone is sampled at 120 x 86
        // points and a covered panel would otherwise flood the output.
        int misses = 0;
        juce::String first;
        for (int y = place.getY(); y < place.getBottom(); y += 3)
            for (int x = place.getX(); x < place.getRight(); x += 3)
            {
                // Gives the deepest component under the point, which may be a control inside the
                // panel, or null if nothing is hit. Null counts as a miss.
                auto* hit = editor->getComponentAt (x, y);
                // The counter comes last in the condition, so it rises only on a miss, and its old
                // value is 0 only for the first one, whose position and component are kept for the
                // message.
                if (hit != &panel && ! panel.isParentOf (hit) && misses++ == 0)
                    first << x << ", " << y << ": " << (hit != nullptr ? hit->getName() + " " + typeid (*hit).name() : "nothing");
            }
        EXPECT_EQ (misses, 0) << "first at " << first;
    };

    // Entry 4 is the Rules section. Calling the handler directly switches the page without a mouse
    // event.
    EditorAccess::generativeSubTab (*editor, 4).onClick();
    expectUncovered (EditorAccess::ruleTablePanel (*editor), { 865, 496, 360, 258 });

    // The pattern page belongs to drum parts, so the drum part has to be selected before its panel
    // can be expected on screen.
    processor().parameterMirror.selectGenerativePartAndLoad (1);
    editor->refreshStructure();
    expectUncovered (EditorAccess::drumPatternPanel (*editor), { 865, 496, 360, 202 });
}

TEST_F (LayoutTest, WidgetsGetTheirRadiiAndTheKeyboardCentresMiddleC)
{
    EXPECT_FLOAT_EQ (LayoutAccess::gainHitRadius (*editor), 80.64f);
    // Rows follow the arc index; columns are the drawn radius, then the inner and outer limits of
    // the hit ring. Attack and Release share the outer ring, 140.7 to 168, and Decay and Sustain
    // the inner one, 117.6 to 140.7. The rings meet at 140.7, so changing that limit for one pair
    // means changing it for the other.
    const float arcRadii[][3] { { 154.35f, 140.7f, 168.0f }, { 129.15f, 117.6f, 140.7f }, { 129.15f, 117.6f, 140.7f }, { 154.35f, 140.7f, 168.0f } };
    for (int i = 0; i < 4; ++i)
    {
        const auto& arc = LayoutAccess::arc (*editor, i).slider;
        EXPECT_NEAR (arc.arcRadius, arcRadii[i][0], 1e-3f) << i;
        EXPECT_NEAR (arc.hitInnerRadius, arcRadii[i][1], 1e-3f) << i;
        EXPECT_NEAR (arc.hitOuterRadius, arcRadii[i][2], 1e-3f) << i;
    }

    auto& keyboard = LayoutAccess::keyboard (*editor);
    // The key width is a divisor in the next step.
    ASSERT_GT (keyboard.getKeyWidth(), 0.0f);
    // The keyboard shows width / key width white keys. An octave has 7 white keys and 12
    // semitones, so half the visible span is that number times 12 / 7 / 2, or 6 / 7, in semitones.
    // With 930 pixels and keys 31 wide, 30 white keys give about 25.7, and 60 - 25.7 rounds to 34
    // as the lowest key.
    const int expected = juce::roundToInt (60.0 - (double) keyboard.getWidth() / keyboard.getKeyWidth() * 6.0 / 7.0);
    // Near the ends of the keyboard's range the centred value can fall outside it, so the
    // expectation is clamped to the range.
    EXPECT_EQ (keyboard.getLowestVisibleKey(), juce::jlimit (keyboard.getRangeStart(), keyboard.getRangeEnd(), expected));
}

TEST_F (LayoutTest, PaintsTheBackgroundTheBodyPanelAndTheDividers)
{
    // All checks below read this one picture, taken with the editor's default look.
    const auto image = snapshot();

    // The corner shows the background gradient's top under the full darkness of the vignette.
    const auto corner = OrvoLookAndFeel::panelBg.brighter (0.02f).overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // The tolerance of 6 is for the three channels together and leaves room for rounding in the
    // gradient and the blending.
    EXPECT_LE (distance (image.getPixelAt (0, 0), corner), 6) << image.getPixelAt (0, 0).toDisplayString (true);

    // The body's face starts from the raised colour brightened; its outline is the track colour.
    const auto faceTop = OrvoLookAndFeel::panelRaised.brighter (0.03f);
    EXPECT_LE (distance (image.getPixelAt (300, 112), faceTop), 6) << image.getPixelAt (300, 112).toDisplayString (true);
    // One pixel on the body's left edge and one 4 pixels further in. Only their closeness to the
    // track colour is compared, so the outline may be blended with what lies under it.
    const auto outline = image.getPixelAt (15, 400);
    const auto insideFace = image.getPixelAt (19, 400);
    EXPECT_LT (distance (outline, OrvoLookAndFeel::trackColour), distance (insideFace, OrvoLookAndFeel::trackColour));
    // Below the body, 2 pixels of shadow darken the gap.
    EXPECT_LT (image.getPixelAt (300, 759).getBrightness(), image.getPixelAt (300, 765).getBrightness());

    // Every divider is a light line between y 27 and 78 on the dark header.
    for (auto x : LayoutAccess::dividers (*editor))
    {
        // Dividers can lie on half pixels, such as 212.5, so the column is rounded down to the
        // pixel the line covers.
        const int column = (int) std::floor (x);
        // Compared with a spot 3 pixels to the left at the same height, so the header's own
        // shading does not count as a line.
        EXPECT_GT (image.getPixelAt (column, 50).getBrightness(), image.getPixelAt (column - 3, 50).getBrightness() + 0.1f) << x;
        // At y 20, above the line, both columns must look alike, which shows that the line does
        // not run up to the top of the window.
        EXPECT_LT (std::abs (image.getPixelAt (column, 20).getBrightness() - image.getPixelAt (column - 3, 20).getBrightness()), 0.02f) << x;
    }
}

TEST_F (LayoutTest, ASkinBackgroundIsFittedAndCentredWithoutTheGradient)
{
    // Half the window's width and 0.4 of its height: fitted at scale 2, it covers 1240 x 800 and
    // leaves 100 rows uncovered at the top and the bottom.
    auto skin = std::make_shared<Skin>();
    // The fit takes the smaller of 1240 / 620 = 2 and 1000 / 400 = 2.5. The remaining 1000 - 800
    // rows are split evenly, so the picture covers rows 100 to 899; the rows sampled below, 50,
    // 150, 895 and 905, lie on either side of those edges.
    skin->background.image2x = juce::Image (juce::Image::ARGB, 620, 400, true);
    skin->background.image2x.clear (skin->background.image2x.getBounds(), juce::Colours::darkgreen);
    LayoutAccess::lookAndFeel (*editor).setSkin (skin);

    const auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (5, 150), juce::Colours::darkgreen) << "only a 2x picture is drawn at scale 1";
    EXPECT_EQ (image.getPixelAt (5, 895), juce::Colours::darkgreen);
    EXPECT_NE (image.getPixelAt (5, 50), juce::Colours::darkgreen);
    // A painted gradient would leave this pixel opaque, so zero alpha shows that nothing was drawn
    // there. A colour check alone could not tell that.
    EXPECT_EQ (image.getPixelAt (5, 50).getAlpha(), 0) << "no gradient under the uncovered edge";
    EXPECT_NE (image.getPixelAt (5, 905), juce::Colours::darkgreen);

    // With both pictures, scale 1 draws the 1x one.
    skin->background.image1x = juce::Image (juce::Image::ARGB, 620, 400, true);
    // The skin is changed through the shared pointer without another setSkin call, so the next
    // snapshot relies on the look and feel reading this same object.
    skin->background.image1x.clear (skin->background.image1x.getBounds(), juce::Colours::darkred);
    EXPECT_EQ (snapshot().getPixelAt (5, 150), juce::Colours::darkred);
    // Takes the test skin off again, so nothing after this test body paints from it.
    LayoutAccess::lookAndFeel (*editor).setSkin (nullptr);
}

TEST_F (LayoutTest, InfoButtonFollowsTheInstrumentNameWhileAnInstrumentIsLoaded)
{
    auto& channels = processor().channelInstruments;
    auto& label = LayoutAccess::instrumentLabel (*editor);
    auto& info = LayoutAccess::infoButton (*editor);
    // The info button depends on the instrument of the selected channel, so the files below are
    // set on that one.
    const int channel = processor().templateEdits.getSelectedChannel();
    // An empty path stands for no instrument. The label and button are brought up to date by the
    // explicit calls that follow each change.
    channels.setInstrumentFile (channel, {});
    editor->partStrip().updateInstrumentLabel();
    EXPECT_FALSE (info.isVisible());

    channels.setInstrumentFile (channel, "/nowhere/Soft Piano.sfz");
    editor->partStrip().updateInstrumentLabel();
    ASSERT_TRUE (info.isVisible());
    // Measured with the label's own font and text, so the expected place follows whatever name the
    // label shows.
    const int textWidth = (int) std::ceil (label.getFont().getStringWidthFloat (label.getText()));
    // The label starts at 427 and is 386 wide, so its centred text ends at 427 + 193 + half the
    // text width, and the button follows after 6 pixels. A text 81 pixels wide gives 427 + 193 +
    // 40 + 6 = 666, with the division dropping the half pixel.
    EXPECT_EQ (info.getBounds(), juce::Rectangle<int> (427 + 193 + textWidth / 2 + 6, 676, 15, 15)) << label.getText();

    // However long the name, the button stays inside the label's right end.
    label.setText (juce::String::repeatedString ("Long Name ", 20), juce::dontSendNotification);
    // Only the button is laid out here, from the long text just set by hand on the label.
    editor->partStrip().layoutInstrumentInfoButton();
    // The label ends at 427 + 386 = 813, so a button 15 wide can start no further right than 798.
    EXPECT_EQ (info.getBounds(), juce::Rectangle<int> (798, 676, 15, 15));

    // Without an instrument it hides and keeps its last place.
    channels.setInstrumentFile (channel, {});
    editor->partStrip().layoutInstrumentInfoButton();
    EXPECT_FALSE (info.isVisible());
    EXPECT_EQ (info.getBounds(), juce::Rectangle<int> (798, 676, 15, 15));
}

} // namespace
