// The controls of the selected part's settings: the Generative, MIDI and Drum pages, the Arrange
// view and the notice labels of pages without a part of their kind. Every control is bound to the
// parameter that mirrors one setting of the selected part; the processor carries parameter changes
// into the part and reloads the parameters when another part is selected, so no control here
// reads or writes a part itself.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/PartParameterId.h"
#include "model/ModelNames.h"

#include <tuple>

namespace
{
juce::StringArray itemsFromNames (const char* const* names, int count)
{
    return juce::StringArray (names, count);
}

/** The item texts of a choice parameter, for boxes whose lists exist nowhere else: the box then
    has exactly one item per choice, in the parameter's order. */
juce::StringArray itemsFromChoices (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (parameterId)))
        return choice->choices;

    jassertfalse;
    return {};
}

/** "Part 1" to "Part 15", after an optional "None". */
juce::StringArray partNumberItems (bool withNone)
{
    juce::StringArray items;
    if (withNone)
        items.add ("None");
    for (int n = 1; n <= 15; ++n)
        items.add ("Part " + juce::String (n));
    return items;
}

void setBoldCaptionFont (juce::Label& caption, float height)
{
    caption.setFont (juce::Font (height, juce::Font::bold));
}
} // namespace

//==============================================================================
void OrvoSamplerAudioProcessorEditor::addStateNamingToggle (ParameterToggle<juce::TextButton>& button, const juce::String& name,
                                                            const juce::String& parameterId)
{
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentAmber);
    button.getProperties().set ("skinStyle", "button");
    addAndMakeVisible (button);
    button.bind (audioProcessor.parameters, parameterId, controlRegistry);

    // The text follows every change of the state, whether from a click, an undo, the host or
    // another part's values being loaded.
    button.onStateChange = [&button, name]
    {
        const auto text = name + (button.getToggleState() ? ": ON" : ": OFF");
        if (button.getButtonText() != text)
            button.setButtonText (text);
    };
    button.onStateChange();
}

void OrvoSamplerAudioProcessorEditor::buildPartControls()
{
    addKnob (restKnob, partParameterId (&GenerativePart::restProbability), "Rest %", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percent().applyTo (restKnob.slider);
    addKnob (articulationKnob, partParameterId (&GenerativePart::articulation), "Articulation", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::hundredths().applyTo (articulationKnob.slider);
    addKnob (microDelayKnob, partParameterId (&GenerativePart::microDelayMs), "Micro Delay", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (microDelayKnob.slider);
    addTickKnob (volumeKnob, partParameterId (&GenerativePart::gainDb), "Volume");
    ValueTextFormat::decibels().applyTo (volumeKnob.slider);
    addTickKnob (panKnob, partParameterId (&GenerativePart::pan), "Pan");
    ValueTextFormat::pan().applyTo (panKnob.slider);
    addAutomationRing (volumeKnob, AutomationVolume);
    addAutomationRing (panKnob, AutomationPan);
    addVelocityRangeKnob (velocityRangeKnob, partParameterId (&GenerativePart::velocityMin),
                          partParameterId (&GenerativePart::velocityMax), "Vel Range");

    addKnob (phraseLengthKnob, partParameterId (&GenerativePart::phraseLength), "Phrase Len", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithSuffix ({}).applyTo (phraseLengthKnob.slider);
    addKnob (lengthRangeKnob, partParameterId (&GenerativePart::phraseLengthRange), "Len Range", OrvoLookAndFeel::accentAmber);
    addKnob (runChanceKnob, partParameterId (&GenerativePart::runProbability), "Run Chance %", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percent().applyTo (runChanceKnob.slider);
    addKnob (repeatGapKnob, partParameterId (&GenerativePart::runRoundRobinCount), "Repeat Gap", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithSuffix ({}).applyTo (repeatGapKnob.slider);

    addKnob (arrangeEnterKnob, partParameterId (&GenerativePart::arrangeEnterMeasure), "Enter At Measure", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithZeroWord ({}).applyTo (arrangeEnterKnob.slider);
    addKnob (playLengthKnob, partParameterId (&GenerativePart::arrangeLengthMeasures), "Play For (measures)", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithZeroWord (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))).applyTo (playLengthKnob.slider);
    addKnob (restLengthKnob, partParameterId (&GenerativePart::arrangeRestMeasures), "Rest For (measures)", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithZeroWord ("OFF").applyTo (restLengthKnob.slider);
    for (auto* knob : { &arrangeEnterKnob, &playLengthKnob, &restLengthKnob })
        setBoldCaptionFont (knob->caption, 12.0f);

    // The arrangement editors open from the Arrange view.
    for (auto* button : { &keyScaleArrangementButton, &arrangementGridButton })
        addAndMakeVisible (*button);
    arrangementGridButton.onClick = [this] { showArrangementGrid(); };
    keyScaleArrangementButton.onClick = [this] { showKeyScaleArrangementEditor(); };
    keyScaleSummaryLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    keyScaleSummaryLabel.setFont (juce::Font (11.5f));
    keyScaleSummaryLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (keyScaleSummaryLabel);

    buildChordAndLookAheadControls();
    buildMidiPartControls();

    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (17.0f, juce::Font::bold));
        label->setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
        addChildComponent (*label);
    }

    // Look-ahead page and the three pause-part boxes.
    addStateNamingToggle (lookAheadSyncToggle, "Sync", partParameterId (&GenerativePart::lookAheadSyncEnabled));

    watchPartCaption.setJustificationType (juce::Justification::centred);
    setBoldCaptionFont (watchPartCaption, 13.0f);
    watchPartCaption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (watchPartCaption);
    addCombo (watchPartBox, partParameterId (&GenerativePart::lookAheadWatchPart), partNumberItems (false));

    addCaptionedCombo (lookAheadModeBox, "Mode", partParameterId (&GenerativePart::lookAheadMode),
                       itemsFromNames (lookAheadModeNames, numLookAheadModes));
    const auto measuresId = partParameterId (&GenerativePart::lookAheadMeasures);
    addCaptionedCombo (lookAheadMeasuresBox, "Measures", measuresId, itemsFromChoices (audioProcessor.parameters, measuresId));
    addKnob (watchChanceKnob, partParameterId (&GenerativePart::lookAheadProbability), "Watch %", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percentOrOff().applyTo (watchChanceKnob.slider);

    const auto pauseId = partParameterId (&GenerativePart::pauseTargetPart);
    addCaptionedCombo (generativePauseBox, "Pause Part", pauseId, partNumberItems (true));
    addCaptionedCombo (midiPauseBox, "Pause Part", pauseId, partNumberItems (true));
    addCaptionedCombo (drumPauseBox, "Pause Part", pauseId, partNumberItems (true));
}

void OrvoSamplerAudioProcessorEditor::buildChordAndLookAheadControls()
{
    addStateNamingToggle (chordsToggle, "Chords", partParameterId (&GenerativePart::chordMode));

    addCaptionedCombo (chordTypeBox, "Chord Type", partParameterId (&GenerativePart::chordType),
                       itemsFromNames (chordTypeNames, numChordTypes));
    addCaptionedCombo (arpStyleBox, "Arp Type", partParameterId (&GenerativePart::arpStyle),
                       itemsFromNames (arpStyleNames, numArpStyles));
    const auto chordRateId = partParameterId (&GenerativePart::chordRate);
    addCaptionedCombo (holdLengthBox, "Hold Length", chordRateId, itemsFromChoices (audioProcessor.parameters, chordRateId));
    addCaptionedCombo (voicingBox, "Voicing", partParameterId (&GenerativePart::voicing), itemsFromNames (voicingNames, numVoicings));
    addKnob (arpChanceKnob, partParameterId (&GenerativePart::chordArpeggiateProbability), "Arp %", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percent().applyTo (arpChanceKnob.slider);

    addCaptionedCombo (runNoteLengthBox, "Note Length", partParameterId (&GenerativePart::runNoteLength),
                       itemsFromNames (runNoteLengthNames, numRunNoteLengths));
    addToggle (randomLengthToggle, partParameterId (&GenerativePart::randomizeRunNoteLength), OrvoLookAndFeel::accentAmber,
               [this] { updateGenerativePanel(); });
    setBoldCaptionFont (randomLengthToggle.caption, 13.0f);
    randomLengthToggle.getProperties().set ("skinStyle", "button");
}

void OrvoSamplerAudioProcessorEditor::buildMidiPartControls()
{
    addKnob (midiPlayKnob, partParameterId (&GenerativePart::midiPlayPercent), "Play %", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percent().applyTo (midiPlayKnob.slider);

    // The import options shape the notes read from the file, so changing them reads it again;
    // Snap To Scale works on the notes as they play and needs no new import.
    addCaptionedCombo (midiSnapBox, "Snap to", partParameterId (&GenerativePart::midiNoteLengthQuantize),
                       itemsFromNames (midiQuantizeNames, numMidiQuantizes));
    midiSnapBox.onChange = [this] { reimportSelectedMidiFile(); };

    const std::tuple<CaptionedToggle*, juce::String, bool> toggles[] {
        { &midiTripletsToggle, partParameterId (&GenerativePart::midiSnapTriplets), true },
        { &midiMelodyOnlyToggle, partParameterId (&GenerativePart::midiMelodyOnly), true },
        { &midiSnapToScaleToggle, partParameterId (&GenerativePart::midiSnapToScale), false },
    };
    for (const auto& [toggle, parameterId, reimports] : toggles)
    {
        addToggle (*toggle, parameterId, OrvoLookAndFeel::accentAmber, [this, reimports = reimports]
        {
            if (reimports)
                reimportSelectedMidiFile();
        });
        setBoldCaptionFont (toggle->caption, 13.0f);
        toggle->getProperties().set ("skinStyle", "button");
    }

    addTickKnob (midiVolumeKnob, partParameterId (&GenerativePart::gainDb), "Volume");
    ValueTextFormat::decibels().applyTo (midiVolumeKnob.slider);
    addAutomationRing (midiVolumeKnob, AutomationVolume);
    addVelocityRangeKnob (midiVelocityRangeKnob, partParameterId (&GenerativePart::midiVelocityMin),
                          partParameterId (&GenerativePart::midiVelocityMax), "Vel Range");
    addKnob (midiMicroDelayKnob, partParameterId (&GenerativePart::microDelayMs), "Micro Delay", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (midiMicroDelayKnob.slider);
    addKnob (midiArticulationKnob, partParameterId (&GenerativePart::midiArticulation), "Articulation", OrvoLookAndFeel::accentAmber);
    ValueTextFormat::percent().applyTo (midiArticulationKnob.slider);
    addTickKnob (midiPanKnob, partParameterId (&GenerativePart::pan), "Pan");
    ValueTextFormat::pan().applyTo (midiPanKnob.slider);
    addAutomationRing (midiPanKnob, AutomationPan);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::showPartSettingsControls (bool generativeActive, bool midiActive, bool drumActive, bool partsExist)
{
    const auto show = [] (std::initializer_list<juce::Component*> controls, bool visible)
    {
        for (auto* control : controls)
            control->setVisible (visible);
    };

    // The Drum page's Mix section shows the Generative page's own mix controls, bound to the same
    // parameters, rather than copies of them.
    const bool drumMix = drumActive && drumSubTab == 1;
    const bool generativeMix = (generativeActive && generativeSubTab == 0) || drumMix;
    show ({ &restKnob.slider, &microDelayKnob.slider, &volumeKnob.slider, &panKnob.slider, &volumeKnob.ring, &panKnob.ring, &velocityRangeKnob },
          generativeMix);
    show ({ &articulationKnob.slider }, generativeActive && generativeSubTab == 0);
    show ({ &drumPauseBox }, drumMix);
    showDrumPatternPanel (drumActive && drumSubTab == 0);

    show ({ &runChanceKnob.slider, &phraseLengthKnob.slider, &lengthRangeKnob.slider, &repeatGapKnob.slider, &runNoteLengthBox,
            &randomLengthToggle, &randomLengthToggle.caption },
          generativeActive && generativeSubTab == 1);
    show ({ &chordsToggle, &chordTypeBox, &holdLengthBox, &arpChanceKnob.slider, &arpStyleBox, &voicingBox },
          generativeActive && generativeSubTab == 2);
    show ({ &watchChanceKnob.slider, &watchPartBox, &watchPartCaption, &lookAheadModeBox, &lookAheadSyncToggle, &lookAheadMeasuresBox,
            &generativePauseBox },
          generativeActive && generativeSubTab == 3);

    show ({ &midiPlayKnob.slider, &midiArticulationKnob.slider, &midiMicroDelayKnob.slider, &midiVolumeKnob.slider, &midiPanKnob.slider,
            &midiVolumeKnob.ring, &midiPanKnob.ring, &midiVelocityRangeKnob },
          midiActive && midiSubTab == 0);
    show ({ &midiMelodyOnlyToggle, &midiMelodyOnlyToggle.caption, &midiSnapToScaleToggle, &midiSnapToScaleToggle.caption, &midiPauseBox, &midiSnapBox,
            &midiTripletsToggle, &midiTripletsToggle.caption },
          midiActive && midiSubTab == 1);

    show ({ &arrangeEnterKnob.slider, &playLengthKnob.slider, &restLengthKnob.slider }, arrangeViewShown && partsExist);
    show ({ &keyScaleArrangementButton, &arrangementGridButton, &keyScaleSummaryLabel }, arrangeViewShown);

    updateRunNoteLengthLock();
}

void OrvoSamplerAudioProcessorEditor::layoutPartSettings (int x0, int frameBottom)
{
    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
        label->setBounds (x0, frameBottom - 187, 360, 179);
    drumPatternPanel.setBounds (x0, frameBottom - 210, 360, 202);

    // Pages share the places of one grid of three columns; captions of knobs and boxes are
    // attached above them, those of switches and the watched-part box are placed by hand.
    const int columns[] { x0 + 9, x0 + 129, x0 + 249 };
    const int knobRow1 = frameBottom - 183, knobRow2 = frameBottom - 82;
    const int boxRow1 = frameBottom - 162, boxRow2 = frameBottom - 61;
    const int switchRow1 = frameBottom - 157, switchRow2 = frameBottom - 56;
    const int switchX2 = x0 + 171, switchX3 = x0 + 291;
    const auto knob = [&] (juce::Component& c, int column, int y) { c.setBounds (columns[column], y, 102, 70); };
    const auto box = [&] (juce::Component& c, int column, int y) { c.setBounds (columns[column], y, 102, 28); };
    const auto toggle = [] (juce::Component& c, int x, int y) { c.setBounds (x, y, 18, 18); };

    using PerformancePage = std::array<juce::Component*, 6>;
    const PerformancePage performancePages[] {
        { &restKnob.slider, &articulationKnob.slider, &microDelayKnob.slider, &volumeKnob.slider, &panKnob.slider, &velocityRangeKnob },
        { &midiPlayKnob.slider, &midiArticulationKnob.slider, &midiMicroDelayKnob.slider, &midiVolumeKnob.slider, &midiPanKnob.slider,
          &midiVelocityRangeKnob },
    };
    for (const auto& page : performancePages)
        for (size_t i = 0; i < page.size(); ++i)
            knob (*page[i], (int) i % 3, i < 3 ? knobRow1 : knobRow2);
    volumeKnob.placeRingAroundDial();
    panKnob.placeRingAroundDial();
    midiVolumeKnob.placeRingAroundDial();
    midiPanKnob.placeRingAroundDial();
    box (drumPauseBox, 1, boxRow1);

    knob (runChanceKnob.slider, 0, knobRow1);
    knob (phraseLengthKnob.slider, 1, knobRow1);
    knob (lengthRangeKnob.slider, 2, knobRow1);
    knob (repeatGapKnob.slider, 0, knobRow2);
    box (runNoteLengthBox, 1, boxRow2);
    toggle (randomLengthToggle, switchX3, switchRow2);
    randomLengthToggle.caption.setBounds (columns[2], frameBottom - 83, 102, 22);

    box (chordsToggle, 0, boxRow1);
    box (chordTypeBox, 1, boxRow1);
    box (holdLengthBox, 2, boxRow1);
    knob (arpChanceKnob.slider, 0, knobRow2);
    box (arpStyleBox, 1, boxRow2);
    box (voicingBox, 2, boxRow2);

    knob (watchChanceKnob.slider, 0, knobRow1);
    box (watchPartBox, 1, boxRow1);
    watchPartCaption.setBounds (columns[1], boxRow1 - 22, 102, 22);
    box (lookAheadModeBox, 2, boxRow1);
    box (lookAheadSyncToggle, 0, boxRow2);
    box (lookAheadMeasuresBox, 1, boxRow2);
    box (generativePauseBox, 2, boxRow2);

    toggle (midiMelodyOnlyToggle, switchX2, switchRow1);
    midiMelodyOnlyToggle.caption.setBounds (columns[1], knobRow1 - 24, 102, 24);
    toggle (midiSnapToScaleToggle, switchX3, switchRow1);
    midiSnapToScaleToggle.caption.setBounds (columns[2], knobRow1 - 24, 102, 24);
    box (midiPauseBox, 0, boxRow2);
    box (midiSnapBox, 1, boxRow2);
    toggle (midiTripletsToggle, switchX3, switchRow2);
    midiTripletsToggle.caption.setBounds (columns[2], boxRow2 - 22, 102, 22);

    knob (arrangeEnterKnob.slider, 0, knobRow1);
    knob (playLengthKnob.slider, 1, knobRow1);
    knob (restLengthKnob.slider, 2, knobRow1);
    const int rowEnd = x0 + 351;
    const int rowWidth = rowEnd - columns[0];
    const int gridWidth = juce::jmin (rowWidth, 2 * rowWidth / 5);
    arrangementGridButton.setBounds (rowEnd - gridWidth, frameBottom - 70, gridWidth, 28);
    keyScaleArrangementButton.setBounds (columns[0], frameBottom - 70,
                                         rowWidth - gridWidth - juce::jmin (rowWidth - gridWidth, 6), 28);
    keyScaleSummaryLabel.setBounds (columns[0], frameBottom - 28, rowWidth, 16);
}
