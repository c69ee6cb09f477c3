// The header's global controls, the selected part's strip and the page tabs: how the editor builds
// them and what their clicks do.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterTables.h"
#include "ui/OrvoAlert.h"

namespace
{
/** The Scale box's list: headed groups of modes, each item's ID being its mode index + 1, so the
    IDs follow the modes' own order rather than the list's. */
struct ScaleGroup
{
    const char* heading;
    std::vector<std::pair<const char*, int>> items;
};

const std::vector<ScaleGroup>& scaleGroups()
{
    static const std::vector<ScaleGroup> groups {
        { "Standard Western Keys", { { "Major (Ionian)", 1 }, { "Natural Minor (Aeolian)", 2 }, { "Harmonic Minor", 8 },
                                     { "Melodic Minor", 9 } } },
        { "Seven Diatonic Modes", { { "Dorian (Minor w/ #6)", 3 }, { "Phrygian (Minor w/ b2)", 4 }, { "Lydian (Major w/ #4)", 5 },
                                    { "Mixolydian (Major w/ b7)", 6 }, { "Locrian (Dim. w/ b2 & b5)", 7 } } },
        { "Common Advanced Modes", { { "Dorian b2 (Melodic Minor)", 10 }, { "Lydian Dominant (Melodic Minor)", 11 },
                                     { "Altered Scale (Super Locrian)", 12 }, { "Phrygian Dominant (Harmonic Minor)", 13 },
                                     { "Double Harmonic (Byzantine)", 14 } } },
        { "Melodic Minor Modes", { { "Lydian Augmented (Melodic Minor)", 15 }, { "Mixolydian b6 (Melodic Minor)", 16 },
                                   { "Half-Diminished (Melodic Minor)", 17 } } },
        { "Harmonic Minor Modes", { { "Locrian Natural 6 (Harmonic Minor)", 18 }, { "Ionian Augmented (Harmonic Minor)", 19 },
                                    { "Ukrainian Dorian (Harmonic Minor)", 20 }, { "Lydian Sharp 2 (Harmonic Minor)", 21 },
                                    { "Ultra Locrian (Harmonic Minor)", 22 } } },
        { "Pentatonic & Blues", { { "Major Pentatonic", 28 }, { "Minor Pentatonic", 29 }, { "Blues Scale", 30 } } },
        { "Symmetric Scales", { { "Whole Tone", 25 }, { "Whole-Half Diminished", 26 }, { "Half-Whole Diminished", 27 } } },
        { "World & Exotic Scales", { { "Harmonic Major", 23 }, { "Hungarian Minor (Gypsy)", 24 }, { "Hirajoshi (Japanese)", 31 },
                                     { "In Sen (Japanese)", 32 } } },
    };
    return groups;
}

juce::String meterName (int index)
{
    const auto& meter = PartParameterTables::meterOptions[index];
    return juce::String (meter.numerator) + "/" + juce::String (meter.denominator);
}

/** The beats of a meter that a key/scale change may sit on: eighth-note meters count their
    dotted or uneven pulses, so 5/8 has 2 and 7/8 has 3. */
int beatsOfMeter (int index)
{
    const auto& meter = PartParameterTables::meterOptions[index];
    return juce::jmax (1, (int) std::floor (meter.numerator * (4.0 / meter.denominator)));
}

/** A picture of the bundled resources; invalid when the resources or the file are missing. */
juce::Image bundledPicture (const char* fileName)
{
    const auto resources = AppFolders::resourcesFolder();
    return resources == juce::File() ? juce::Image() : juce::ImageCache::getFromFile (resources.getChildFile (fileName));
}

/** The product marks drawn as text, for resources that lack their pictures. */
juce::Image lettering (const juce::String& text, int width, int height, float fontHeight)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (OrvoLookAndFeel::textLight);
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    g.drawFittedText (text, image.getBounds(), juce::Justification::centred, 1);
    return image;
}

void setButtonColours (juce::Button& button, juce::Colour onColour, bool togglesOnClick)
{
    button.setClickingTogglesState (togglesOnClick);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
}
} // namespace

//==============================================================================
// Building.

void OrvoSamplerAudioProcessorEditor::buildHeaderControls()
{
    auto mark = bundledPicture ("ORVO_mark_transparent.png");
    if (! mark.isValid())
        mark = lettering ("ORVO", 104, 90, 34.0f);
    productButton.setImages (false, true, true, mark, 1.0f, {}, mark, 1.0f, {}, mark, 0.7f, {});
    if (OrvoLibrary::isConfigured())
        productButton.setTooltip (OrvoLibrary::getRootFolder().getFullPathName());
    addAndMakeVisible (productButton);

    templateButton.setTooltip ("Templates: start a new template, open or save one, or reset the current one.");
    instrumentButton.setTooltip ("Instrument: load an instrument onto the selected part, import samples with Auto-Map, or unload it.");
    settingsButton.setTooltip ("Settings: undo and redo, audio and MIDI setup, MIDI CC mappings, skins and this help.");
    for (auto* button : { &templateButton, &instrumentButton, &settingsButton })
        addAndMakeVisible (*button);

    playStopButton.image = bundledPicture ("ORVO_wordmark.png");
    if (! playStopButton.image.isValid())
        playStopButton.image = lettering ("ORVO  Generative Engine", 370, 90, 40.0f);
    playStopButton.setTooltip ("Generative Engine");
    setButtonColours (playStopButton, OrvoLookAndFeel::accentBlue, true);
    playStopButton.onClick = [this] { playStopClicked(); };
    addAndMakeVisible (playStopButton);

    setButtonColours (metronomeButton, OrvoLookAndFeel::accentBlue, true);
    metronomeButton.setTooltip ("Metronome (right-click for the tempo blink)");
    metronomeButton.onRightClick = [this] (const juce::MouseEvent&) { showTempoBlinkMenu(); };
    addAndMakeVisible (metronomeButton);
    metronomeButton.bind (audioProcessor.parameters, ParamIDs::metronomeEnabled, controlRegistry);

    measureCounter.setTooltip ("Measure: where the music is, counting up from 1 (the same numbers Arrange and the Key/Scale "
                               "Arrangement use). L01, L02... shows how many times the Key/Scale Arrangement has looped back");
    addAndMakeVisible (measureCounter);

    setButtonColours (midiLearnButton, OrvoLookAndFeel::accentBlue, true);
    midiLearnButton.setTooltip ("MIDI Learn - click a control, then move it on your hardware to bind it");
    midiLearnButton.onClick = [this] { midiLearnClicked(); };
    addAndMakeVisible (midiLearnButton);

    midiLearnStatusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    midiLearnStatusLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xcc000000));
    midiLearnStatusLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    midiLearnStatusLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (midiLearnStatusLabel);

    recordFormatBox.addItemList ({ "WAV", "AIFF", "FLAC", "OGG" }, 1);
    recordFormatBox.setSelectedId (1, juce::dontSendNotification);
    recordFormatBox.setTooltip ("Recording format: the type of audio file that recordings are saved as.");
    addAndMakeVisible (recordFormatBox);

    preFxCaption.setFont (juce::Font (10.0f, juce::Font::bold));
    preFxCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (preFxCaption);
    preFxBox.setClickingTogglesState (true);
    preFxBox.setTooltip ("On: record the dry signal before Reverb/Delay/Modulation. Off: record the final mix.");
    addAndMakeVisible (preFxBox);

    recordButton.setClickingTogglesState (false);
    recordButton.setTooltip ("Record");
    addAndMakeVisible (recordButton);

    automationRecordButton.setClickingTogglesState (false);
    automationRecordButton.setTooltip ("Record Automation - move Cutoff, Resonance, Volume or Pan while this is on "
                                       "(right-click a knob to edit its lane)");
    automationRecordButton.onClick = [this]
    {
        auto& automation = audioProcessor.automation;
        if (automation.isRecording())
            automation.stopAutomationRecording();
        else
            automation.startAutomationRecording();
        automationRecordButton.setToggleState (automation.isRecording(), juce::dontSendNotification);
    };
    addAndMakeVisible (automationRecordButton);

    // The key root, scale and meter of the template.
    addCombo (keyRootBox, ParamIDs::generativeKeyRoot, juce::StringArray (pitchClassNames, numPitchClasses));
    keyRootBox.setTooltip ("Key: the root note the generative engine builds its scales from.");

    for (const auto& group : scaleGroups())
    {
        keyModeBox.addSectionHeading (group.heading);
        for (const auto& [name, id] : group.items)
            keyModeBox.addItem (name, id);
    }
    keyModeBox.setSelectedId ((int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode) + 1,
                              juce::dontSendNotification);
    keyModeBox.setTooltip ("Scale: the scale or mode the generative engine plays in, such as Major, Minor or Dorian.");
    keyModeBox.onChange = [this] { scaleChosen(); };
    addAndMakeVisible (keyModeBox);

    juce::StringArray meters;
    for (int i = 0; i < PartParameterTables::numMeters; ++i)
        meters.add (meterName (i));
    addCombo (meterBox, ParamIDs::generativeMeter, meters);
    meterBox.setTooltip ("Meter - sets the generative engine's own rhythm and the metronome's click");
    meterBox.onChange = [this] { meterChosen(); };

    templateNameLabel.setFont (juce::Font (15.0f, juce::Font::italic));
    templateNameLabel.setJustificationType (juce::Justification::centred);
    templateNameLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    templateNameLabel.setColour (juce::Label::outlineColourId, OrvoLookAndFeel::trackColour);
    addAndMakeVisible (templateNameLabel);
    updateGenerativeTemplateLabel();

    setButtonColours (masterFxButton, OrvoLookAndFeel::accentBlue, false);
    masterFxButton.getProperties().set ("skinStyle", "button");
    masterFxButton.setToggleState (audioProcessor.parameterMirror.isMasterFxMode(), juce::dontSendNotification);
    masterFxButton.setTooltip ("Master FX: edit one shared Reverb, Delay and Modulation for all parts, instead of each part's own.");
    masterFxButton.onClick = [this] { masterFxClicked(); };
    addAndMakeVisible (masterFxButton);
}

void OrvoSamplerAudioProcessorEditor::buildPartStrip()
{
    for (auto* button : std::initializer_list<juce::Button*> { &previousPartButton, &nextPartButton, &soloButton, &muteButton,
                                                               &addPartButton, &removePartButton })
    {
        button->getProperties().set ("skinStyle", "button");
        addAndMakeVisible (*button);
    }
    previousPartButton.onClick = [this] { selectNeighbourPart (-1); };
    nextPartButton.onClick = [this] { selectNeighbourPart (1); };
    soloButton.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentYellow);
    muteButton.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentPink);
    soloButton.onClick = [this] { soloClicked(); };
    muteButton.onClick = [this] { muteClicked(); };
    soloButton.onRightClick = [this] (const juce::MouseEvent&) { showClearSwitchesMenu (false); };
    muteButton.onRightClick = [this] (const juce::MouseEvent&) { showClearSwitchesMenu (true); };
    addPartButton.onClick = [this] { addPartClicked(); };
    removePartButton.onClick = [this] { chooseRemoveGenerativePart(); };

    partReadout.setFont (juce::Font (14.0f, juce::Font::bold));
    partReadout.setJustificationType (juce::Justification::centred);
    partReadout.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
    partReadout.setBorderSize ({ 0, 12, 0, 32 });
    addAndMakeVisible (partReadout);

    // The editor's own mouse handlers see presses on every control.
    addMouseListener (this, true);

    for (auto* label : { &instrumentLabel, &midiFileLabel })
    {
        label->setFont (juce::Font (13.0f, juce::Font::italic));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);
        addAndMakeVisible (*label);
    }
    addChildComponent (instrumentInfoButton);

    addCombo (clockDivBox, ParamIDs::generativeClockDiv, { "/4", "/2 (Cut Time)", "x1", "x2", "x4" });
    clockDivBox.setTooltip ("Clock Div: this part's speed against the beat. x1 is normal, /2 is half speed, x2 is double.");
}

//==============================================================================
// Actions.

void OrvoSamplerAudioProcessorEditor::playStopClicked()
{
    const bool play = playStopButton.getToggleState();
    auto& transport = audioProcessor.transport;

    if (play == transport.isPlaying())
        return;

    // Every start begins again from the first measure; a stop releases the notes and cuts what
    // still sounds three seconds later.
    if (play)
    {
        transport.requestStart();
        return;
    }

    transport.requestStop();
    fadeSoundingKeys();
}

void OrvoSamplerAudioProcessorEditor::fadeSoundingKeys()
{
    // The notes cut by the stop fade out on the keyboard over their channel's release rather than
    // vanish, with a short fade even for the briefest release so the eye still catches it.
    const auto live = audioProcessor.liveTemplate.copyLiveTemplate();
    auto& state = audioProcessor.keyboardState;

    for (int p = 0; p < (int) live.parts.size(); ++p)
    {
        const int channel = live.parts[(size_t) p].midiChannel;
        const int releaseChannel = juce::jmin (p + 1, 16);
        float releaseSeconds = 0.0f;
        for (const auto& part : live.parts)
            if (part.midiChannel == releaseChannel)
                releaseSeconds = part.release;
        const double fadeMs = juce::jmax (120.0, 1000.0 * (double) releaseSeconds);

        for (int note = 0; note < 128; ++note)
            if (state.isNoteOn (channel, note))
                keyBand.keyboard().addFadingNote (note, p, fadeMs);
    }

    state.reset();
}

void OrvoSamplerAudioProcessorEditor::showTempoBlinkMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Blink to tempo", true, audioProcessor.transport.isTempoBlinkOn());

    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&metronomeButton), [safeThis] (int result)
    {
        if (safeThis != nullptr && result == 1)
        {
            auto& transport = safeThis->audioProcessor.transport;
            transport.setTempoBlink (! transport.isTempoBlinkOn());
        }
    });
}

void OrvoSamplerAudioProcessorEditor::midiLearnClicked()
{
    // Switching learning off also forgets the control picked for it.
    audioProcessor.externalControlMap.setLearning (midiLearnButton.getToggleState());
}

void OrvoSamplerAudioProcessorEditor::scaleChosen()
{
    auto* parameter = audioProcessor.parameters.getParameter (ParamIDs::generativeKeyMode);
    const int newMode = keyModeBox.getSelectedId() - 1;
    if (parameter == nullptr || newMode < 0)
        return;

    const int currentMode = (int) audioProcessor.parameterMirror.parameterValue (ParamIDs::generativeKeyMode);
    auto& history = audioProcessor.undoHistory;
    const auto stepName = parameter->getName (64);

    // The flags and the mode form one step, so that one undo puts both back.
    history.beginTransaction (stepName);

    if (newMode != currentMode)
    {
        // Imported melodies were written in the old scale: from now on they follow the new one.
        std::vector<size_t> switchedOn;
        audioProcessor.liveTemplate.editLiveTemplate ([&switchedOn] (GenerativeTemplate& t)
        {
            for (size_t i = 0; i < t.parts.size(); ++i)
            {
                auto& part = t.parts[i];
                if (part.kind == GenerativePart::MidiImport && ! part.midiSnapToScale)
                {
                    part.midiSnapToScale = true;
                    switchedOn.push_back (i);
                }
            }
        });

        // The undo step lives in the processor's history and may run after this editor has
        // closed: it holds the processor, never the editor.
        auto& processor = audioProcessor;
        const auto showSelectedMidiPart = [&processor]
        {
            const int index = processor.parameterMirror.getSelectedPartIndex();
            bool midiImport = false;
            processor.liveTemplate.readLiveTemplate ([&] (const GenerativeTemplate& t)
            {
                midiImport = index >= 0 && index < (int) t.parts.size() && t.parts[(size_t) index].kind == GenerativePart::MidiImport;
            });
            if (midiImport)
                processor.parameterMirror.loadSelectedPartIntoParameters();
        };
        showSelectedMidiPart();

        if (! switchedOn.empty())
        {
            const auto setFlags = [&processor, switchedOn, showSelectedMidiPart] (bool on)
            {
                processor.liveTemplate.editLiveTemplate ([&switchedOn, on] (GenerativeTemplate& t)
                {
                    for (auto i : switchedOn)
                        if (i < t.parts.size())
                            t.parts[i].midiSnapToScale = on;
                });
                showSelectedMidiPart();
            };
            history.pushCustomAction (stepName, [setFlags] { setFlags (false); }, [setFlags] { setFlags (true); });
        }
    }

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) newMode));
    parameter->endChangeGesture();

    history.endTransaction();
}

void OrvoSamplerAudioProcessorEditor::meterChosen()
{
    const int id = meterBox.getSelectedId();
    if (id < 1 || id > PartParameterTables::numMeters)
        return;

    // A key/scale change placed on a beat the new meter does not have would never be reached.
    const double limit = beatsOfMeter (id - 1) + 0.000001;
    bool changeFallsOff = false;
    int templateMeter = PartParameterTables::commonTimeIndex;
    audioProcessor.liveTemplate.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        for (const auto& change : t.keyScalePlan.keyScaleChanges)
            changeFallsOff = changeFallsOff || change.beat > limit;
        templateMeter = PartParameterTables::meterIndex (t.meterNumerator, t.meterDenominator);
    });

    if (! changeFallsOff)
        return;

    meterBox.setSelectedId (templateMeter + 1, juce::dontSendNotification);
    if (auto* parameter = audioProcessor.parameters.getParameter (ParamIDs::generativeMeter))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) templateMeter));

    warn ("Can't change the meter",
          meterName (id - 1) + " doesn't have as many beats as a Key/Scale Arrangement change already uses. "
                               "Move or remove that change on the Arrange tab first, or pick a different meter.");
}

void OrvoSamplerAudioProcessorEditor::masterFxClicked()
{
    auto& mirror = audioProcessor.parameterMirror;
    mirror.setMasterFxMode (! mirror.isMasterFxMode());
    mirror.loadSelectedPartIntoParameters();
    masterFxButton.setToggleState (mirror.isMasterFxMode(), juce::dontSendNotification);
    updateEffectColours();
}

void OrvoSamplerAudioProcessorEditor::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, this });
}

void OrvoSamplerAudioProcessorEditor::inform (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::InfoIcon, title, message, this });
}

void OrvoSamplerAudioProcessorEditor::showFolder (const juce::File& folder)
{
    prompts.revealFolder (folder);
}

//==============================================================================
// What the header shows.

void OrvoSamplerAudioProcessorEditor::refreshStructure()
{
    if (const int index = selectedPartIndex(); index >= 0)
    {
        pages.followPage (PartPages::tabOfPartKind (partList().parts[(size_t) index].kind));
    }

    pages.updateTopLevelTab();
    updateInstrumentLabel();
    masterFxButton.setToggleState (audioProcessor.parameterMirror.isMasterFxMode(), juce::dontSendNotification);
    updateEffectColours();
    repaint();
}

void OrvoSamplerAudioProcessorEditor::layoutInstrumentInfoButton()
{
    const int channel = audioProcessor.liveTemplate.getSelectedChannel();
    if (channel >= 17)
    {
        instrumentInfoButton.setVisible (false);
        return;
    }

    // A channel plays an instrument exactly while it has an instrument file recorded.
    const bool loaded = audioProcessor.liveTemplate.getChannelInstrumentFile (channel).isNotEmpty();
    instrumentInfoButton.setVisible (loaded);
    if (! loaded)
        return;

    // Just right of the centred name, but never past the label's last 15 pixels.
    const auto label = instrumentLabel.getBounds();
    const int textWidth = (int) std::ceil (instrumentLabel.getFont().getStringWidthFloat (instrumentLabel.getText()));
    const int x = juce::jmin (label.getX() + label.getWidth() / 2 + textWidth / 2 + 6, label.getX() + label.getWidth() - 15);
    instrumentInfoButton.setBounds (x, label.getY() + label.getHeight() / 2 - 7, 15, 15);
}

void OrvoSamplerAudioProcessorEditor::updateMetronomeBlink()
{
    float level = 0.0f;
    bool downbeat = false;

    // The light follows the beat of the music only. While the transport stands, the metronome's
    // count runs on for the click, but nothing plays; and one sample per beat is the count before
    // any audio block has measured a beat. In both cases the button stays dark.
    const auto& transport = audioProcessor.transport;
    const auto metronome = audioProcessor.output.getPublishedBeat();
    const auto samplesPerBeat = metronome.samplesPerBeat;

    if (transport.isTempoBlinkOn() && transport.isPlaying() && samplesPerBeat > 1)
    {
        const auto position = metronome.position;
        const auto beat = position / samplesPerBeat;
        const double phase = (double) (position % samplesPerBeat) / (double) samplesPerBeat;
        const int beatsPerBar = metronome.beatsPerBar >= 2 ? metronome.beatsPerBar : 1;
        downbeat = beat % beatsPerBar == 0;

        // Quantised, so that the 33 ms ticks within one step repaint nothing.
        const double decay = juce::jlimit (0.0, 1.0, std::pow (1.0 - phase, 3.0));
        level = (float) std::round (decay * 24.0) / 24.0f;
    }

    if (juce::approximatelyEqual (level, metronomeButton.blinkLevel) && downbeat == metronomeButton.blinkOnDownbeat)
        return;

    metronomeButton.blinkLevel = level;
    metronomeButton.blinkOnDownbeat = downbeat;
    metronomeButton.repaint();
}

//==============================================================================
// The header row: fixed slots with five flexible gaps that share the spare width, each gap
// holding a divider.

void OrvoSamplerAudioProcessorEditor::layoutHeaderRow (juce::Rectangle<int> header)
{
    const juce::Font itemFont (16.0f);
    int scaleWidth = 120;
    for (int i = 0; i < keyModeBox.getNumItems(); ++i)
        scaleWidth = juce::jmax (scaleWidth, juce::roundToInt (itemFont.getStringWidthFloat (keyModeBox.getItemText (i))) + 44);

    constexpr int fixedWidths = 799;
    const int spare = juce::jmax (0, header.getWidth() - fixedWidths - scaleWidth);
    int flexibleGapsUsed = 0;
    int x = header.getX();
    const int top = header.getY();
    const int height = header.getHeight();

    const auto slot = [&] (int width)
    {
        const int taken = juce::jmin (width, juce::jmax (0, header.getRight() - x));
        const int start = x;
        x += taken;
        return juce::Rectangle<int> (start, top, taken, height);
    };
    const auto flexibleGap = [&]
    {
        const int width = spare / 5 + (flexibleGapsUsed < spare % 5 ? 1 : 0);
        const auto gap = slot (width);
        headerDividerX[(size_t) flexibleGapsUsed++] = (float) gap.getX() + (float) gap.getWidth() * 0.5f;
    };
    const auto tall = [&] (juce::Rectangle<int> s) { return s.withTrimmedTop (15).withTrimmedBottom (15); };
    // Boxes keep their width and sit centred on a slot squeezed narrower than them.
    const auto boxRow = [&] (juce::Rectangle<int> s, int width)
    {
        return juce::Rectangle<int> (s.getX() + (s.getWidth() - width) / 2, top + (height - 22) / 2, width, 22);
    };
    const auto recordSize = [&] (juce::Rectangle<int> s) { return s.withTrimmedTop (18).withTrimmedBottom (18); };

    productButton.setBounds (tall (slot (52)));
    slot (6);
    templateButton.setBounds (tall (slot (52)));
    slot (6);
    instrumentButton.setBounds (tall (slot (52)));
    flexibleGap();
    keyRootBox.setBounds (boxRow (slot (70), 70));
    slot (8);
    keyModeBox.setBounds (boxRow (slot (scaleWidth), scaleWidth));
    slot (8);
    meterBox.setBounds (boxRow (slot (70), 70));
    slot (8);
    metronomeButton.setBounds (tall (slot (52)));
    slot (8);
    measureCounter.setBounds (slot (92).withTrimmedTop (12).withTrimmedBottom (12));
    flexibleGap();
    automationRecordButton.setBounds (recordSize (slot (36)));
    flexibleGap();
    midiLearnButton.setBounds (tall (slot (52)));
    flexibleGap();
    recordButton.setBounds (recordSize (slot (36)));
    slot (10);
    const auto preFx = slot (44);
    const int preFxX = preFx.getX() + (preFx.getWidth() - 44) / 2;
    const int t = (height - 46) / 2;
    preFxCaption.setBounds (preFxX, top + t, 44, 16);
    preFxBox.setBounds (preFxX + 8, top + 18 + t, 28, 28);
    slot (10);
    recordFormatBox.setBounds (boxRow (slot (75), 75));
    flexibleGap();
    settingsButton.setBounds (tall (slot (52)));
}
