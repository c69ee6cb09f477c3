#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "model/ModelNames.h"
#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

namespace
{
constexpr int editorWidth = 1240;
constexpr int editorHeight = 1000;

const juce::Colour accentBlue = OrvoLookAndFeel::accentBlue;
const juce::Colour amber = OrvoLookAndFeel::accentAmber;

/** The parameter that shows one part setting for the selected part, as the part-setting table
    names it, so that no control lists a setting's ID a second time. */
template <typename Field>
juce::String partParameterId (Field GenerativePart::* member)
{
    juce::String id;
    PartSettingsTable::visitRowOf (member, [&id] (const auto& row) { id = row.parameterId; });
    jassert (id.isNotEmpty());
    return id;
}

/** Centres the ring on the knob's dial (the knob less its text box) and sizes its band to the
    dial: the knob keeps the disc inside the band, the ring takes the band itself. Both are
    children of the same parent. */
void placeRingAroundDial (AutomationChanceRingSlider& ring, VelocityInnerKnobSlider& knob)
{
    const auto dial = knob.getLookAndFeel().getSliderLayout (knob).sliderBounds + knob.getPosition();
    const float r = (float) juce::jmin (dial.getWidth(), dial.getHeight()) * 0.5f;
    const int mx = dial.getX() + dial.getWidth() / 2;
    const int my = dial.getY() + dial.getHeight() / 2;
    const int side = (int) (2.2f * r);

    knob.hitRadius = 0.6f * r;
    ring.setBounds (mx - side / 2, my - side / 2, side, side);
    ring.dotOffset = 0.88f * r;
    ring.innerRadius = 0.62f * r;
    ring.outerRadius = 1.02f * r;
}

/** One read-modify-write of the library settings file, under the lock every writer of it holds. */
void storeLibrarySetting (const juce::String& key, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock (OrvoLibrary::getSettingsWriteLock());
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    settings.setValue (key, value);
    settings.saveIfNeeded();
}
} // namespace

//==============================================================================
OrvoSamplerAudioProcessorEditor::OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& p)
    : juce::AudioProcessorEditor (p), audioProcessor (p)
{
    setLookAndFeel (&lookAndFeel);

    audioProcessor.onHistoryChanged = [this] { showPageForSelectedPart(); };

    // Nothing waits for the library: the editor is complete without it, and the question comes a
    // moment after the window has appeared, unless the window is already gone by then.
    if (! OrvoLibrary::isConfigured())
    {
        libraryPromptTimer.startTimer (700);
    }

    audioProcessor.liveTemplate.setTemplateFileRequestHandler ([this] (const juce::File& file) { loadTemplateFileNow (file); });

    buildControls();

    for (auto* label : { &nonFiniteLabel, &preloadDiagnosticLabel })
    {
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0xcc000000));
        label->setJustificationType (juce::Justification::centred);
        addChildComponent (*label);
    }
    nonFiniteLabel.setColour (juce::Label::textColourId, juce::Colours::red);
    nonFiniteLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    preloadDiagnosticLabel.setColour (juce::Label::textColourId, juce::Colours::yellow);
    preloadDiagnosticLabel.setFont (juce::Font (12.0f, juce::Font::bold));

    refreshTimer.startTimer (250);
    animationTimer.startTimer (33);

    setResizable (false, false);
    tooltipWindow.setMillisecondsBeforeTipAppears (OrvoLibrary::getShowControlHelp() ? 500 : std::numeric_limits<int>::max());
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
    setSize (editorWidth, editorHeight);

    showPageForSelectedPart();
    storeLibraryPromptedFlag();
}

OrvoSamplerAudioProcessorEditor::~OrvoSamplerAudioProcessorEditor()
{
    refreshTimer.stopTimer();

    // The refresh that would close a tapping run's gesture stops with the editor; an open gesture
    // would leave the host and the undo history waiting for its end.
    if (tapGestureOpen)
        if (auto* tempo = audioProcessor.parameters.getParameter (ParamIDs::generativeTempo))
            tempo->endChangeGesture();

    // A template switch waiting for its fade-out is abandoned: bring the output back up quickly
    // rather than leave it silent with nobody left to finish the switch.
    if (templateFadeWaiter.isTimerRunning())
    {
        templateFadeWaiter.stopTimer();
        templateFadeWaiter.pendingAction = nullptr;
        audioProcessor.output.startFade (1.0f, 0.05f);
    }

    // All six are read before the first deletion, since closing one window may close another.
    const juce::Component::SafePointer<juce::DialogWindow> windows[] = { loudnessWindow, checkTemplateWindow, statesWindow,
                                                                        arrangementGridWindow, oscMappingWindow, ccMappingsWindow };
    for (const auto& window : windows)
        if (window != nullptr)
            delete window.getComponent();

    audioProcessor.onHistoryChanged = nullptr;
    audioProcessor.liveTemplate.setTemplateFileRequestHandler (nullptr);

    setLookAndFeel (nullptr);
}

void OrvoSamplerAudioProcessorEditor::parentHierarchyChanged()
{
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent()))
        window->setUsingNativeTitleBar (true);

    if (isShowing())
        grabKeyboardFocus();
}

juce::Component::SafePointer<juce::DialogWindow>& OrvoSamplerAudioProcessorEditor::toolWindow (ToolWindow kind)
{
    switch (kind)
    {
        case ToolWindow::loudness:        return loudnessWindow;
        case ToolWindow::checkTemplate:   return checkTemplateWindow;
        case ToolWindow::oscMapping:      return oscMappingWindow;
        case ToolWindow::ccMappings:      return ccMappingsWindow;
        case ToolWindow::states:          return statesWindow;
        case ToolWindow::arrangementGrid: break;
    }
    return arrangementGridWindow;
}

//==============================================================================
// The library prompt.

bool OrvoSamplerAudioProcessorEditor::requireOrvoLibrary()
{
    if (OrvoLibrary::isConfigured())
        return true;

    if (! libraryPromptOpen)
    {
        libraryPromptOpen = true;

        if (showLibraryPrompt != nullptr)
        {
            showLibraryPrompt();
        }
        else
        {
            const auto options = juce::MessageBoxOptions()
                .withIconType (juce::MessageBoxIconType::QuestionIcon)
                .withTitle ("Choose your ORVO Library")
                .withMessage ("ORVO keeps its templates and instruments together in one folder, the ORVO Library.\n\n"
                              "Choose where it should live (your Documents folder is a good place). ORVO cannot load "
                              "or save a template or an instrument until you do.")
                .withButton ("Choose Location...")
                .withButton ("Not Now")
                .withAssociatedComponent (this);

            juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
            juce::AlertWindow::showAsync (options, [safeThis] (int result)
            {
                if (safeThis != nullptr)
                    safeThis->libraryPromptClosed (result == 1);
            });
        }
    }
    return false;
}

void OrvoSamplerAudioProcessorEditor::libraryPromptClosed (bool chooseLocation)
{
    libraryPromptOpen = false;
    if (chooseLocation)
        chooseOrvoLibraryLocation();
}

void OrvoSamplerAudioProcessorEditor::chooseOrvoLibraryLocation()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Choose a location for your ORVO Library",
                                                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [safeThis] (const juce::FileChooser& chooser)
    {
        const auto folder = chooser.getResult();
        if (safeThis == nullptr || folder == juce::File())
            return;

        const auto root = folder.getFileName() == "ORVO Library" ? folder : folder.getChildFile ("ORVO Library");
        if (! root.createDirectory())
            return;

        storeLibrarySetting ("orvoLibraryRoot", root.getFullPathName());
        OrvoLibrary::installBundledInstrumentsInBackground();
    });
}

void OrvoSamplerAudioProcessorEditor::storeLibraryPromptedFlag()
{
    juce::PropertiesFile settings (AppFolders::settingsOptions ("ORVO Library"));
    if (! settings.getBoolValue ("orvoLibraryPrompted", false))
        storeLibrarySetting ("orvoLibraryPrompted", true);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::loadTemplateFileNow (const juce::File& file)
{
    juce::String error;
    if (audioProcessor.liveTemplate.loadGenerativeTemplate (file, error))
    {
        audioProcessor.liveTemplate.markTemplateSaved();
        midiFileImported = false;
        showPageForSelectedPart();
        return;
    }

    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Template Not Loaded")
                                      .withMessage (error.isNotEmpty() ? error : "The template " + file.getFullPathName() + " could not be opened.")
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

//==============================================================================
// Controls and pages.

void OrvoSamplerAudioProcessorEditor::buildControls()
{
    addArcKnob (attackKnob, ParamIDs::attack, "Attack", OrvoLookAndFeel::accentDarkOrange, true, true);
    addArcKnob (decayKnob, ParamIDs::decay, "Decay", OrvoLookAndFeel::accentDarkYellow, true, false);
    addArcKnob (sustainKnob, ParamIDs::sustain, "Sustain", OrvoLookAndFeel::accentDarkGreen, false, true);
    addArcKnob (releaseKnob, ParamIDs::release, "Release", OrvoLookAndFeel::accentDarkOrange, false, false);

    addTickKnob (cutoffKnob, partParameterId (&GenerativePart::filterCutoff), "Cutoff Freq");
    ValueTextFormat::wholeHertz().applyTo (cutoffKnob.slider);
    addTickKnob (resonanceKnob, partParameterId (&GenerativePart::filterResonance), "Resonance");
    ValueTextFormat::resonancePercent().applyTo (resonanceKnob.slider);

    addAutomationRing (cutoffRing, cutoffKnob, AutomationCutoff, cutoffRingAttachment, cutoffRingDisplay);
    cutoffRing.setTooltip ("Automation % - how often a recorded Cutoff sweep fires");
    addAutomationRing (resonanceRing, resonanceKnob, AutomationResonance, resonanceRingAttachment, resonanceRingDisplay);
    resonanceRing.setTooltip ("Automation % - how often a recorded Resonance sweep fires");

    // A recorded filter sweep is cleared at once: the filter knobs keep whatever the sweep left.
    for (auto [ring, target] : { std::pair (&cutoffRing, AutomationCutoff), std::pair (&resonanceRing, AutomationResonance) })
    {
        ring->onClear = [this, ring = ring, target = target]
        {
            audioProcessor.automation.clearAutomationLane (target);
            ring->setValue (0.0, juce::sendNotificationSync);
        };
    }

    addCircularKnob (masterGainKnob, ParamIDs::masterGain, "Gain", accentBlue, 48.0f);
    masterGainKnob.slider.bottomHitStrip = 18;
    ValueTextFormat::decibels().applyTo (masterGainKnob.slider);

    arcValueBubble.setAlwaysOnTop (true);
    arcValueBubble.setInterceptsMouseClicks (false, false);
    addChildComponent (arcValueBubble);

    for (auto* button : { &gainDownButton, &gainUpButton })
    {
        button->getProperties().set ("skinStyle", "button");
        addAndMakeVisible (*button);
    }
    gainDownButton.onClick = [this] { nudgeParameter (-1.0f); };
    gainUpButton.onClick = [this] { nudgeParameter (1.0f); };

    addKnob (glideKnob, partParameterId (&GenerativePart::glideAmount), "Glide", accentBlue);
    ValueTextFormat::wholeNumber().applyTo (glideKnob.slider);
    addKnob (tempoKnob, ParamIDs::generativeTempo, "BPM", accentBlue);
    ValueTextFormat::wholeWithSuffix (" BPM").applyTo (tempoKnob.slider);
    tempoKnob.slider.setTooltip ("Tempo. Drag to set it, or click the knob in time to tap in a tempo.");
    tempoKnob.slider.addMouseListener (&tapTempoListener, false);

    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setFont (juce::Font (16.0f));
        addChildComponent (*label);
    }

    buildPartControls();
}

void OrvoSamplerAudioProcessorEditor::buildPartControls()
{
    addKnob (restKnob, partParameterId (&GenerativePart::restProbability), "Rest %", amber);
    ValueTextFormat::percent().applyTo (restKnob.slider);
    addKnob (articulationKnob, partParameterId (&GenerativePart::articulation), "Articulation", amber);
    ValueTextFormat::hundredths().applyTo (articulationKnob.slider);
    addKnob (microDelayKnob, partParameterId (&GenerativePart::microDelayMs), "Micro Delay", amber);
    ValueTextFormat::wholeWithSuffix (" ms").applyTo (microDelayKnob.slider);
    addTickKnob (volumeKnob, partParameterId (&GenerativePart::gainDb), "Volume");
    ValueTextFormat::decibels().applyTo (volumeKnob.slider);
    addTickKnob (panKnob, partParameterId (&GenerativePart::pan), "Pan");
    ValueTextFormat::pan().applyTo (panKnob.slider);
    addAutomationRing (volumeRing, volumeKnob, AutomationVolume, volumeRingAttachment, volumeRingDisplay);
    addAutomationRing (panRing, panKnob, AutomationPan, panRingAttachment, panRingDisplay);
    addVelocityRangeKnob (velocityRangeKnob, partParameterId (&GenerativePart::velocityMin),
                          partParameterId (&GenerativePart::velocityMax), "Vel Range");

    addKnob (phraseLengthKnob, partParameterId (&GenerativePart::phraseLength), "Phrase Len", amber);
    ValueTextFormat::wholeWithSuffix ({}).applyTo (phraseLengthKnob.slider);
    addKnob (lengthRangeKnob, partParameterId (&GenerativePart::phraseLengthRange), "Len Range", amber);
    addKnob (runChanceKnob, partParameterId (&GenerativePart::runProbability), "Run Chance %", amber);
    ValueTextFormat::percent().applyTo (runChanceKnob.slider);
    addKnob (repeatGapKnob, partParameterId (&GenerativePart::runRoundRobinCount), "Repeat Gap", amber);
    ValueTextFormat::wholeWithSuffix ({}).applyTo (repeatGapKnob.slider);
    addKnob (arrangeEnterKnob, partParameterId (&GenerativePart::arrangeEnterMeasure), "Enter At", amber);
    addKnob (playLengthKnob, partParameterId (&GenerativePart::arrangeLengthMeasures), "Play For", amber);
    ValueTextFormat::wholeWithZeroWord (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))).applyTo (playLengthKnob.slider);
    addKnob (restLengthKnob, partParameterId (&GenerativePart::arrangeRestMeasures), "Rest For", amber);
    ValueTextFormat::wholeWithZeroWord ("OFF").applyTo (restLengthKnob.slider);

    addCaptionedCombo (runNoteLengthBox, runNoteLengthCaption, "Note Length", partParameterId (&GenerativePart::runNoteLength),
                       runNoteLengthAttachment, juce::StringArray (runNoteLengthNames, numRunNoteLengths));
    addToggle (randomLengthToggle, randomLengthCaption, partParameterId (&GenerativePart::randomizeRunNoteLength),
               randomLengthAttachment, amber, [this] { updateRunNoteLengthLock(); });
    randomLengthCaption.setFont (juce::Font (13.0f, juce::Font::bold));
    randomLengthToggle.getProperties().set ("skinStyle", "button");
    updateRunNoteLengthLock();
}

const GenerativeTemplate& OrvoSamplerAudioProcessorEditor::partList() const
{
    // Parts are added, removed and reordered only here on the message thread (with processing
    // suspended); the audio block writes knob values into them, never their number or kind.
    // Reading those two needs neither the callback lock nor a copy.
    return audioProcessor.generativeEngine.getLiveTemplate();
}

void OrvoSamplerAudioProcessorEditor::showPageForSelectedPart()
{
    const auto& live = partList();
    if (! live.parts.empty())
    {
        const int index = juce::jlimit (0, (int) live.parts.size() - 1, audioProcessor.parameterMirror.getSelectedPartIndex());
        switch (live.parts[(size_t) index].kind)
        {
            case GenerativePart::MidiImport: currentTopLevelTab = TopLevelTab::MIDI; break;
            case GenerativePart::Drum:       currentTopLevelTab = TopLevelTab::Drum; break;
            default:                         currentTopLevelTab = TopLevelTab::Generative; break;
        }
    }
    updatePageVisibility();
}

void OrvoSamplerAudioProcessorEditor::updateRunNoteLengthLock()
{
    // Random lengths leave the chosen length unused, so the box is locked while they are on.
    runNoteLengthBox.setEnabled (audioProcessor.parameterMirror.parameterValue (partParameterId (&GenerativePart::randomizeRunNoteLength)) < 0.5f);
}

juce::Label& OrvoSamplerAudioProcessorEditor::noticeLabelFor (TopLevelTab tab)
{
    switch (tab)
    {
        case TopLevelTab::MIDI: return midiNoticeLabel;
        case TopLevelTab::Drum: return drumNoticeLabel;
        case TopLevelTab::Generative: break;
    }
    return generativeNoticeLabel;
}

void OrvoSamplerAudioProcessorEditor::updatePageVisibility()
{
    const auto& live = partList();
    const int index = live.parts.empty() ? -1
                                         : juce::jlimit (0, (int) live.parts.size() - 1, audioProcessor.parameterMirror.getSelectedPartIndex());
    const bool generativeActive = index >= 0 && ! arrangeViewShown && currentTopLevelTab == TopLevelTab::Generative
                                  && live.parts[(size_t) index].kind == GenerativePart::Generative;

    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
        label->setVisible (false);

    const bool pageHasPart = index >= 0 && ! arrangeViewShown
                             && ((currentTopLevelTab == TopLevelTab::MIDI && live.parts[(size_t) index].kind == GenerativePart::MidiImport)
                                 || (currentTopLevelTab == TopLevelTab::Drum && live.parts[(size_t) index].kind == GenerativePart::Drum)
                                 || generativeActive);
    if (! arrangeViewShown && ! pageHasPart)
        noticeLabelFor (currentTopLevelTab).setVisible (true);

    for (auto* knob : { &restKnob, &articulationKnob, &microDelayKnob, &phraseLengthKnob, &lengthRangeKnob, &runChanceKnob,
                        &repeatGapKnob, &arrangeEnterKnob, &playLengthKnob, &restLengthKnob })
        knob->slider.setVisible (generativeActive);
    for (auto* knob : { &volumeKnob, &panKnob })
        knob->slider.setVisible (generativeActive);
    for (auto* ring : { &volumeRing, &panRing })
        ring->setVisible (generativeActive);
    velocityRangeKnob.setVisible (generativeActive);
    for (auto* control : std::initializer_list<juce::Component*> { &runNoteLengthBox, &runNoteLengthCaption, &randomLengthToggle,
                                                                   &randomLengthCaption })
        control->setVisible (generativeActive);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);
    g.setColour (OrvoLookAndFeel::panelRaised);
    g.fillRect (getLocalBounds().removeFromTop (300));
}

void OrvoSamplerAudioProcessorEditor::resized()
{
    // Header: the master gain knob in its ring of envelope arcs, with tempo, glide and the filter.
    const juce::Rectangle<int> gainArea (470, 0, 300, 300);
    masterGainKnob.slider.setBounds (gainArea.withSizeKeepingCentre (100, 118).translated (0, 4));
    for (auto* arc : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob })
        arc->slider.setBounds (gainArea);
    const auto centre = gainArea.getCentre();
    attackKnob.caption.setBounds (centre.x - 150, centre.y - 120, 60, 16);
    decayKnob.caption.setBounds (centre.x - 100, centre.y - 80, 60, 16);
    sustainKnob.caption.setBounds (centre.x + 40, centre.y - 80, 60, 16);
    releaseKnob.caption.setBounds (centre.x + 90, centre.y - 120, 60, 16);
    gainDownButton.setBounds (centre.x - 60, gainArea.getBottom() - 40, 44, 22);
    gainUpButton.setBounds (centre.x + 16, gainArea.getBottom() - 40, 44, 22);

    tempoKnob.slider.setBounds (820, 40, 90, 100);
    glideKnob.slider.setBounds (930, 40, 90, 100);
    cutoffKnob.slider.setBounds (240, 40, 90, 100);
    resonanceKnob.slider.setBounds (350, 40, 90, 100);
    placeRingAroundDial (cutoffRing, cutoffKnob.slider);
    placeRingAroundDial (resonanceRing, resonanceKnob.slider);

    // The selected part's page.
    const juce::Rectangle<int> page (20, 320, editorWidth - 40, 400);
    for (auto* label : { &midiNoticeLabel, &drumNoticeLabel, &generativeNoticeLabel })
        label->setBounds (page.withHeight (40));

    int x = page.getX();
    for (auto* slider : std::initializer_list<juce::Slider*> { &restKnob.slider, &articulationKnob.slider, &microDelayKnob.slider,
                                                               &volumeKnob.slider, &panKnob.slider })
    {
        slider->setBounds (x, page.getY() + 30, 90, 100);
        x += 110;
    }
    velocityRangeKnob.setBounds (x, page.getY() + 30, 110, 120);
    placeRingAroundDial (volumeRing, volumeKnob.slider);
    placeRingAroundDial (panRing, panKnob.slider);
    x = page.getX();
    for (auto* knob : { &phraseLengthKnob, &lengthRangeKnob, &runChanceKnob, &repeatGapKnob, &arrangeEnterKnob,
                        &playLengthKnob, &restLengthKnob })
    {
        knob->slider.setBounds (x, page.getY() + 190, 90, 100);
        x += 110;
    }

    runNoteLengthBox.setBounds (page.getX() + 10, page.getY() + 350, 100, 26);
    randomLengthToggle.setBounds (page.getX() + 140, page.getY() + 352, 22, 22);
    randomLengthCaption.setBounds (page.getX() + 170, page.getY() + 352, 120, 22);

    nonFiniteLabel.setBounds (0, editorHeight - 44, editorWidth, 22);
    preloadDiagnosticLabel.setBounds (0, editorHeight - 22, editorWidth, 22);
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::AutomationKnobAnimationTimer::timerCallback()
{
    editor.updateAutomationRingStates();
}

void OrvoSamplerAudioProcessorEditor::updateAutomationRingStates()
{
    const std::pair<AutomationChanceRingSlider*, AutomationTarget> rings[] {
        { &cutoffRing, AutomationCutoff }, { &resonanceRing, AutomationResonance },
        { &volumeRing, AutomationVolume }, { &panRing, AutomationPan },
    };

    for (auto [ring, target] : rings)
    {
        const int state = audioProcessor.automation.automationLaneState (target);
        if (ring->state != state)
        {
            ring->state = state;
            ring->repaint();
        }
    }
}

void OrvoSamplerAudioProcessorEditor::NonFiniteDiagnosticTimer::timerCallback()
{
    editor.refresh();
}

void OrvoSamplerAudioProcessorEditor::refresh()
{
    // Templates load and parts are selected from outside the editor too (OSC, undo, a finished
    // job): the page follows the selected part's kind whenever the part list or the selection moved.
    const int partCount = (int) partList().parts.size();
    const int selected = audioProcessor.parameterMirror.getSelectedPartIndex();
    if (partCount != shownPartCount || selected != shownSelectedPart)
    {
        shownPartCount = partCount;
        shownSelectedPart = selected;
        showPageForSelectedPart();
    }

    endTapGestureWhenIdle (juce::Time::getMillisecondCounter());
}

void OrvoSamplerAudioProcessorEditor::installAsEditorOf (OrvoSamplerAudioProcessor& processor)
{
    processor.setEditorFactory ([] (OrvoSamplerAudioProcessor& p) -> juce::AudioProcessorEditor*
    {
        return new OrvoSamplerAudioProcessorEditor (p);
    });
}
