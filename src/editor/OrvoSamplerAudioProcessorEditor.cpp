/*
 * Builds the window and ties its bands and controllers to the processor. The constructor hands
 * them the processor's objects they work on, routes button clicks to the controllers, lays the
 * window out and starts the two timers; the destructor withdraws the callbacks left on the
 * processor. resized() cuts the window into bands and columns and stores the header and body
 * rectangles that paintBackground() later draws from. paint() keeps that background as a cached
 * picture until the layout or the skin's images change. refreshStructure() brings page, labels and
 * effect colours in line with the processor, once at the end of construction and again at each
 * history callback.
 */
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "editor/EditorLinks.h"
#include "editor/parts/SelectedPart.h"
#include "processor/OrvoSamplerAudioProcessor.h"

namespace
{
constexpr int editorWidth = 1240;
constexpr int editorHeight = 1000;

/** The knobs an automation lane drives: the keyboard band's filter knobs, then the pages'. */
std::vector<AutomationKnobs::Knob> automatableKnobsOf (KeyboardBand& band, PartPages& pages)
{
    // This calls into the band and the pages while automatable is being initialised, so the class
    // must declare both before automatable: C++ initialises members in declaration order, whatever
    // the order of the initialiser list.
    std::vector<AutomationKnobs::Knob> knobs { { &band.cutoffKnob(), AutomationCutoff }, { &band.resonanceKnob(), AutomationResonance } };
    for (auto knob : pages.automatableKnobs())
        knobs.push_back (knob);
    return knobs;
}
} // namespace

//==============================================================================
OrvoSamplerAudioProcessorEditor::OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& p)
    : OrvoSamplerAudioProcessorEditor (p, std::make_unique<DefaultEditorPrompts>(), nullptr)
{
}

// The prompts stay the caller's and are held by reference, so they must outlive the window.
OrvoSamplerAudioProcessorEditor::OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& p, EditorPrompts& given)
    : OrvoSamplerAudioProcessorEditor (p, nullptr, &given)
{
}

// Both public constructors end here, one with prompts of its own and one with the caller's, so one
// of the two pointers is set and the other null. The order of members matters: prompts may refer
// to *ownPrompts, the controllers take *links and library, and recordingController asks the header
// for its buttons, so each of these has to be constructed before whatever uses it.
OrvoSamplerAudioProcessorEditor::OrvoSamplerAudioProcessorEditor (OrvoSamplerAudioProcessor& p, std::unique_ptr<EditorPrompts> own,
                                                                  EditorPrompts* given)
    : juce::AudioProcessorEditor (p),
      links (std::make_unique<Links> (*this)),
      audioProcessor (p),
      ownPrompts (std::move (own)),
      prompts (given != nullptr ? *given : *ownPrompts),
      library (prompts, *this, *links),
      controlAndTabMenus (p.parameters, p.parameterMirror, p.generativeEngine, p.templateEdits, p.undoHistory, controlRegistry, prompts,
                          *this, *links),
      templatesController ({ p.liveTemplate, p.templateEdits, p.templatePreload, p.output, p.transport, p.parameterMirror,
                             p.undoHistory, p.namedStates },
                           prompts, *this, library, *links),
      instrumentsController (p.liveTemplate, p.channelInstruments, p.templateEdits, p.templateJobs, p.samplerEngine, p.librarySave,
                             p.output, prompts, *this, library, *links),
      header ({ p.parameters, p.transport, p.parameterMirror, p.liveTemplate, p.templateEdits, p.namedStates, p.undoHistory,
                p.generativeEngine, p.output, p.externalControlMap, p.automation, p.keyboardState },
              controlRegistry, prompts, *this, *links),
      recordingController (p, prompts, { header.recordButton(), header.recordFormatBox(), header.preFxBox() }, *this),
      strip ({ p.parameters, p.channelInstruments, p.templateEdits, p.parameterMirror, p.generativeEngine, p.samplerEngine },
             controlRegistry, *links),
      partsController ({ p.templateEdits, p.templateJobs, p.partListEdits, p.generativeEngine, p.parameterMirror, p.undoHistory },
                       strip, prompts, *this, *links),
      centreDial (p.parameters, controlRegistry),
      pages ({ p.parameters, p.parameterMirror, p.templateEdits, p.partColours, p.undoHistory, p.generativeEngine, p.transport,
               p.automation, p.namedStates, p.partListEdits, p.samplerEngine, p.keyboardState, p.getLifetimeToken() },
             controlRegistry, prompts, toolWindowTracker, *this, *links),
      modulationBlock (EffectBlock::Kind::modulation, p.parameters, controlRegistry),
      delayBlock (EffectBlock::Kind::delay, p.parameters, controlRegistry),
      reverbBlock (EffectBlock::Kind::reverb, p.parameters, controlRegistry),
      keyBand ({ p.parameters, p.keyboardState, p.templateEdits, p.partColours, p.parameterMirror, p.undoHistory, p.generativeEngine,
                 p.samplerEngine, p.transport, p.automation },
               controlRegistry, *links),
      automatable ({ p.automation, p.generativeEngine, p.undoHistory, p.parameters, p.parameterMirror, p.transport },
                   automatableKnobsOf (keyBand, pages), controlRegistry, prompts, toolWindowTracker, *this),
      skinsController (skinManager, lookAndFeel, prompts, *this, library),
      globalMenus ({ p.parameters, p.undoHistory, p.transport, p.output, p.externalControlMap, p.generativeEngine, p.liveTemplate,
                     p.templateEdits, p.templateJobs, p.namedStates, p },
                   prompts, *this, toolWindowTracker, skinsController, library, *links)
{
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.setSkin (skinManager.getCurrentSkin());
    skinManager.onSkinChanged = [this]
    {
        lookAndFeel.setSkin (skinManager.getCurrentSkin());
        // A repaint is enough: paint() notices that the skin's images differ from the cached ones
        // and drops the old picture.
        repaint();
    };
    setWantsKeyboardFocus (true);

    // The processor outlives the window, so this callback and the file request handler below,
    // which both capture this, are taken back in the destructor.
    audioProcessor.onHistoryChanged = [this] { refreshStructure(); };

    audioProcessor.liveTemplate.setTemplateFileRequestHandler ([this] (const juce::File& file)
    {
        // A request with an empty path or for a file that does not exist is ignored, and the
        // current template stays.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            templatesController.loadTemplateFileNow (file);
    });

    // A drag on a bound control offers its parameter to MIDI learn.
    controlRegistry.onControlTouched = [this] (const juce::String& parameterId) { pickForMidiLearn (parameterId); };

    // The bands, in the order they stack.
    addAndMakeVisible (header);
    addAndMakeVisible (strip);
    // The window's own mouse handlers see presses on every control.
    addMouseListener (this, true);
    addAndMakeVisible (centreDial);
    addAndMakeVisible (pages);
    for (auto* block : { &modulationBlock, &delayBlock, &reverbBlock })
        addAndMakeVisible (*block);
    addAndMakeVisible (keyBand);
    // Added without being shown. Coming after the bands, it lies in front of them once it is made
    // visible.
    addChildComponent (importBanner);

    // The buttons whose workflows are the controllers'.
    header.instrumentButton().onClick = [this] { instrumentsController.showInstrumentMenu(); };
    strip.instrumentInfoButton().onClick = [this] { instrumentsController.showInstrumentAboutWindow(); };
    strip.addPartButton().onClick = [this] { partsController.showAddPartMenu(); };
    strip.removePartButton().onClick = [this] { partsController.chooseRemoveGenerativePart(); };
    header.templateButton().onClick = [this] { templatesController.showTemplateMenu(); };
    header.productButton().onClick = [this] { globalMenus.showOrvoMenu (header.productButton()); };
    header.settingsButton().onClick = [this] { globalMenus.showSettingsMenu (header.settingsButton()); };

    // The knobs an automation lane drives open their control menu themselves, with its target.
    std::map<juce::Component*, AutomationTarget> automatableSliders;
    for (auto [knob, target] : automatable.knobs())
        automatableSliders[&knob->slider] = target;
    // routeMouseDown() returns no route for a press on one of these sliders, so a right-click
    // there opens this menu and not a second one from the window.
    controlAndTabMenus.openOnRightClick (automatableSliders);

    // Both labels start hidden. refreshStatusLines() shows the first while there is a warning, and
    // only updates the text of the second.
    for (auto* label : { &nonFiniteLabel, &preloadDiagnosticLabel })
    {
        // The colour is ARGB: alpha 0xcc is 204 of 255, a black that is 80 % opaque.
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0xcc000000));
        label->setJustificationType (juce::Justification::centred);
        addChildComponent (*label);
    }
    nonFiniteLabel.setColour (juce::Label::textColourId, juce::Colours::red);
    nonFiniteLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    preloadDiagnosticLabel.setColour (juce::Label::textColourId, juce::Colours::yellow);
    preloadDiagnosticLabel.setFont (juce::Font (12.0f, juce::Font::bold));

    // JUCE timers call back on the message thread, which is busy with this constructor, so no tick
    // arrives before the set-up below is finished.
    refreshTimer.startTimer (250);
    animationTimer.startTimer (animationIntervalMs);

    header.recordButton().onClick = [this] { recordingController.recordButtonClicked(); };
    recordingController.refreshRecordControls();

    setResizable (false, false);
    // The help is handed out by walking the child components, so it has to come after the bands
    // and blocks have been added.
    applyControlHelp();
    followWindowForTooltips();
    // Equal minimum and maximum limits hold the window at one size.
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
    // Setting the size calls resized() straight away. The children must exist by now, and
    // headerBounds and bodyBounds get their first values here.
    setSize (editorWidth, editorHeight);

    refreshStructure();
}

OrvoSamplerAudioProcessorEditor::~OrvoSamplerAudioProcessorEditor()
{
    refreshTimer.stopTimer();

    // The import results window and the saving overlay go too: their callbacks reach this window.
    toolWindowTracker.closeAll ({ instrumentsController.importResultsWindow().getComponent(),
                                  instrumentsController.instrumentSavingOverlay().getComponent() });

    // From here on neither a change of history nor a request for a template file can reach the
    // window being destroyed.
    audioProcessor.onHistoryChanged = nullptr;
    audioProcessor.liveTemplate.setTemplateFileRequestHandler (nullptr);

    // A component must let go of its look-and-feel before that object is destroyed, and the
    // members go before the component base class does.
    setLookAndFeel (nullptr);
}

// The factory captures nothing and is handed the processor on each call, so it stays valid however
// long it is kept. Each call makes a new window, which belongs to the caller.
void OrvoSamplerAudioProcessorEditor::installAsEditorOf (OrvoSamplerAudioProcessor& processor)
{
    processor.setEditorFactory ([] (OrvoSamplerAudioProcessor& p) -> juce::AudioProcessorEditor*
    {
        return new OrvoSamplerAudioProcessorEditor (p);
    });
}

// JUCE calls this when the editor is put into a window or taken out of one. The cast gives null
// when the top-level component is not a DocumentWindow, and the title bar is then left alone.
// Keyboard focus can only be taken by a component that is on screen, hence the isShowing() test.
void OrvoSamplerAudioProcessorEditor::parentHierarchyChanged()
{
    if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent()))
        window->setUsingNativeTitleBar (true);

    if (isShowing())
        grabKeyboardFocus();
}

// The reverb case leaves the switch for the final return, so the function returns a block on every
// path.
EffectBlock& OrvoSamplerAudioProcessorEditor::effectBlock (EffectBlock::Kind kind) noexcept
{
    switch (kind)
    {
        case EffectBlock::Kind::modulation: return modulationBlock;
        case EffectBlock::Kind::delay:      return delayBlock;
        case EffectBlock::Kind::reverb:     break;
    }
    return reverbBlock;
}

//==============================================================================
void OrvoSamplerAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The background changes only with the layout (resized() forgets it) and the skin's picture,
    // while the controls in front of it repaint many times a second and each of them needs the
    // background under it again.
    const auto& skin = lookAndFeel.getSkin();
    const auto art = skin != nullptr ? skin->background : Skin::Art {};
    // Comparing two juce::Image objects tests whether they share the same pixel data, not whether
    // the pixels look alike, so the test is cheap enough for every paint. Without a skin, art is
    // empty and matches an empty backgroundArt.
    if (! (art.image1x == backgroundArt.image1x && art.image2x == backgroundArt.image2x))
    {
        backgroundArt = art;
        background.clear();
    }

    background.paint (g, getLocalBounds(), [this] (juce::Graphics& picture) { paintBackground (picture); });
}

void OrvoSamplerAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto& skin = lookAndFeel.getSkin();

    if (skin != nullptr && skin->background.isPresent())
    {
        // The skin's picture replaces the painted background: fitted whole and centred, so a
        // picture of another shape leaves the edges uncovered rather than being distorted.
        const auto& art = skin->background;
        // The double-size image is used from a scale of 1.5 upwards: at 1.25 the normal one is
        // drawn, at 2.0 the double one. If only one of the two is valid, that one is drawn at any
        // scale.
        const bool sharp = g.getInternalContext().getPhysicalPixelScaleFactor() >= 1.5f && art.image2x.isValid();
        const auto& picture = sharp || ! art.image1x.isValid() ? art.image2x : art.image1x;
        // The smaller ratio keeps the whole picture inside the window. For 1240 x 500 in a window
        // of 1240 x 1000 the ratios are 1 and 2, so the scale is 1 and 250 pixels stay uncovered
        // above and below.
        const float scale = juce::jmin (bounds.getWidth() / (float) picture.getWidth(), bounds.getHeight() / (float) picture.getHeight());

        if (! g.getClipBounds().isEmpty())
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (1.0f);
            g.drawImageTransformed (picture, juce::AffineTransform::scale (scale).translated (
                                                 (bounds.getWidth() - (float) picture.getWidth() * scale) * 0.5f,
                                                 (bounds.getHeight() - (float) picture.getHeight() * scale) * 0.5f));
        }
    }
    else
    {
        g.setGradientFill ({ OrvoLookAndFeel::panelBg.brighter (0.02f), 0.0f, 0.0f,
                             OrvoLookAndFeel::panelShadow, 0.0f, bounds.getHeight(), false });
        g.fillAll();
        // A vignette: darker towards the corners.
        g.setGradientFill ({ juce::Colours::transparentBlack, bounds.getCentre(),
                             juce::Colours::black.withAlpha ((juce::uint8) 0x59), bounds.getTopLeft(), true });
        // The radius runs from the centre to a corner, so the black reaches its full 0x59 of 255,
        // about 35 %, just at the corners and stays weaker along the sides.
        g.fillAll();
    }

    // The raised panel behind the middle of the window: a shadow, a shaded face and an outline.
    const auto body = bodyBounds.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x66));
    // The shadow has the size of the face but lies 2 pixels lower, so once the face is drawn over
    // it, it shows only along the bottom edge.
    g.fillRoundedRectangle (body.translated (0.0f, 2.0f), 6.0f);
    g.setGradientFill ({ OrvoLookAndFeel::panelRaised.brighter (0.03f), 0.0f, body.getY(),
                         OrvoLookAndFeel::panelRaised.darker (0.15f), 0.0f, body.getBottom(), false });
    g.fillRoundedRectangle (body, 6.0f);
    g.setColour (OrvoLookAndFeel::trackColour);
    g.drawRoundedRectangle (body, 6.0f, 1.2f);

    g.setColour (OrvoLookAndFeel::textDim);
    // A position of zero or less is skipped. With the header from y 15 to 90, the lines run from
    // 27 to 78.
    for (auto x : header.dividers())
        if (x > 0.0f)
            g.drawLine (x, (float) headerBounds.getY() + 12.0f, x, (float) headerBounds.getBottom() - 12.0f, 1.0f);
}

void OrvoSamplerAudioProcessorEditor::resized()
{
    // The cached picture contains the body panel and the dividers, whose places are worked out
    // again below.
    background.clear();
    importBanner.setBounds (15, 6, getWidth() - 30, juce::jmin (54, getHeight()));

    // Bands: the header, the MIDI-learn status line, the body and the bottom band.
    auto area = getLocalBounds().reduced (15);
    headerBounds = area.removeFromTop (75);
    auto statusLine = area.removeFromTop (20);
    auto bottomBand = area.removeFromBottom (212);
    area.removeFromBottom (15);
    bodyBounds = area;

    // The header covers the whole window, as the pages do further down, so the window coordinates
    // passed to place() and layOut() are also their own.
    header.setBounds (getLocalBounds());

    keyBand.setBounds (bottomBand);

    // Centre column: the master gain knob inside the envelope arcs, the transport above them and
    // the selected part's strip below.
    auto columns = bodyBounds;
    columns.removeFromLeft (360);
    columns.removeFromLeft (25);
    const auto rightColumn = columns.removeFromRight (360);
    columns.removeFromRight (25);
    const auto centreColumn = columns;
    // The dial is limited by the column, the body and 420 pixels. The centre column runs from x
    // 400 to 840, so this is the smallest of 440, 648 and 420, which is 420, centred on (620,
    // 434).
    const auto v = (float) juce::jmin (centreColumn.getWidth(), bodyBounds.getHeight(), 420);
    const int dial = juce::roundToInt (v);
    const int cx = centreColumn.getCentreX();
    const int cy = bodyBounds.getCentreY();
    centreDial.placeAround ({ cx, cy }, v);

    const int bodyTop = bodyBounds.getY();
    const int yb = bodyBounds.getBottom();
    header.place (headerBounds, statusLine, cx, bodyTop);
    strip.place (getLocalBounds(), cx, yb);

    // Right column: the tabs and the page grid, measured up from the bottom of the dial frame.
    const int x0 = rightColumn.getX();
    // The frame is at least 544 high even round a small dial, and is clipped to stay 10 pixels
    // inside the body. Here it is 432 x 544, from y 162 to 706, and nothing is clipped.
    const auto dialFrame = juce::Rectangle<int> (dial + 12, juce::jmax (dial + 12, 544)).withCentre ({ cx, cy })
                               .getIntersection (bodyBounds.reduced (10));
    const int frameBottom = dialFrame.getBottom();
    pages.setBounds (getLocalBounds());
    pages.layOut (x0, rightColumn.getWidth(), frameBottom, yb);
    reverbBlock.placeInColumn (bodyBounds.getX(), bodyTop + 24);
    // Placed up from the bottom of the frame, at 706 - 262 = 444, while the other two blocks start
    // 24 pixels below the top of the body, at 134.
    modulationBlock.placeInColumn (bodyBounds.getX(), frameBottom - 262);
    delayBlock.placeInColumn (x0, bodyTop + 24);

    // The diagnostic lines lie over the header's right end.
    const int width = getWidth(), height = getHeight();
    const int warningWidth = juce::jmin (220, width);
    nonFiniteLabel.setBounds (width - warningWidth + 4, 2, warningWidth - 8, juce::jmin (26, height) - 4);
    const int readoutWidth = juce::jmin (340, width);
    // The readout sits under the warning: the warning takes y 2 to 24, this one 28 to 46. The
    // inner maximum of 4 keeps the height from going below zero in a very low window.
    preloadDiagnosticLabel.setBounds (width - readoutWidth + 4, 28, readoutWidth - 8, juce::jmin (juce::jmax (height - 26, 4), 22) - 4);
}

//==============================================================================
// The parts as the window shows them, and following a change made outside the window.

const GenerativeTemplate& OrvoSamplerAudioProcessorEditor::partList() const
{
    return SelectedPart::partList (audioProcessor.generativeEngine);
}

// A negative result means that there is no part to show; it has to be ruled out before the value
// is used as an index into partList().
int OrvoSamplerAudioProcessorEditor::selectedPartIndex() const
{
    return SelectedPart::index (audioProcessor.generativeEngine, audioProcessor.parameterMirror);
}

// Called for each touched control, but the parameter is passed on only while the map is learning;
// otherwise a drag has no effect on the mapping.
void OrvoSamplerAudioProcessorEditor::pickForMidiLearn (const juce::String& parameterId)
{
    auto& map = audioProcessor.externalControlMap;
    if (map.isLearning())
        map.setPendingLearnParamID (parameterId);
}

void OrvoSamplerAudioProcessorEditor::updateGenerativePanel()
{
    pages.updateGenerativePanel();
}

// Unlike the timer's refreshPartStructure(), this compares nothing with the last state and updates
// everything it covers. Without parts the page stays where it is. The page is chosen before
// updateTopLevelTab(), the same order as in followSelectedPartKind().
void OrvoSamplerAudioProcessorEditor::refreshStructure()
{
    if (const int index = selectedPartIndex(); index >= 0)
    {
        pages.followPage (PartPages::tabOfPartKind (partList().parts[(size_t) index].kind));
    }

    pages.updateTopLevelTab();
    strip.updateInstrumentLabel();
    header.refreshMasterFxSwitch();
    // Done whether or not the master effects switch moved, since the selected part may have
    // changed as well; refresh() does it there only when the switch reports a change.
    links->updateEffectColours();
    repaint();
}
