/*
 * Builds the editor's header controls, turns clicks on them into calls on the processor objects
 * held in topics, and keeps what they show in step with the transport, the live template and the
 * parameters. Click handlers write to a topic; the follow and refresh methods read the state back
 * and set boxes and buttons with dontSendNotification, so that an update does not come round again
 * as a user's pick. Key, scale and meter need the most care: a running key/scale plan owns the
 * first two, and a change placed in the plan can rule out a meter, so such picks are put back and
 * explained. The measure and metronome displays compare new values with the shown ones before
 * repainting, which keeps frequent calls cheap.
 */
#include "editor/header/HeaderBar.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "control/OscCommands.h"
#include "editor/FollowingHost.h"
#include "editor/ScaleChoices.h"
#include "editor/parts/SelectedPart.h"
#include "engine/GenerativeEngine.h"
#include "model/ModelNames.h"
#include "processor/AutomationRecording.h"
#include "processor/ExternalControlMap.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/NamedStates.h"
#include "processor/OutputStages.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/PartParameterTables.h"
#include "processor/ProcessorTransport.h"
#include "processor/UndoHistory.h"
#include "ui/OrvoLookAndFeel.h"

#include <cmath>
#include <vector>

namespace
{
const char* const keyTooltip = "Key: the root note the generative engine builds its scales from.";
const char* const scaleTooltip = "Scale: the scale or mode the generative engine plays in, such as Major, Minor or Dorian.";

// The index is not checked here, so it must lie between 0 and numMeters - 1. The constructor loops
// over that range, and meterChosen tests the box id before it subtracts 1 from it.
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
    // This counts whole quarter notes: 7/8 gives 7 * 0.5 = 3.5 and so 3, 6/8 gives 3 and 4/4 gives
    // 4. The lower limit of 1 keeps a meter shorter than a quarter note from ending up with no
    // beat.
    return juce::jmax (1, (int) std::floor (meter.numerator * (4.0 / meter.denominator)));
}

/** A picture of the bundled resources; invalid when the resources or the file are missing. */
juce::Image bundledPicture (const char* fileName)
{
    const auto resources = AppFolders::resourcesFolder();
    // ImageCache hands out the picture it already holds for a file, so asking for it again while
    // it is cached does not decode it a second time.
    return resources == juce::File() ? juce::Image() : juce::ImageCache::getFromFile (resources.getChildFile (fileName));
}

/** The product marks drawn as text, for resources that lack their pictures. */
juce::Image lettering (const juce::String& text, int width, int height, float fontHeight)
{
    // The last argument clears the pixels, so everything around the letters stays transparent over
    // the header.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (OrvoLookAndFeel::textLight);
    g.setFont (juce::Font (fontHeight, juce::Font::bold));
    g.drawFittedText (text, image.getBounds(), juce::Justification::centred, 1);
    return image;
}

// Pass true when the click handler reads the toggle state that the click has just set, as
// playStopClicked does. Pass false when the handler sets the light itself from the real state, as
// masterFxClicked does.
void setHeaderButtonColours (juce::Button& button, bool togglesOnClick)
{
    button.setClickingTogglesState (togglesOnClick);
    button.setColour (juce::TextButton::buttonOnColourId, OrvoLookAndFeel::accentBlue);
}
} // namespace

//==============================================================================
// Building.

HeaderBar::HeaderBar (Topics t, ControlRegistry& r, EditorPrompts& p, juce::Component& windowComp, Window& w)
    : topics (t), registry (r), prompts (p), windowComponent (windowComp), window (w)
{
    // The bar itself lets clicks through to whatever lies beneath it, while its child controls
    // still receive theirs.
    setInterceptsMouseClicks (false, true);

    auto mark = bundledPicture ("ORVO_mark_transparent.png");
    if (! mark.isValid())
        mark = lettering ("ORVO", 104, 90, 34.0f);
    // The button keeps the size that place gives it and scales the picture to fit in proportion.
    // The same picture serves all three states, dimmed to 0.7 while pressed.
    product.setImages (false, true, true, mark, 1.0f, {}, mark, 1.0f, {}, mark, 0.7f, {});
    if (OrvoLibrary::isConfigured())
        product.setTooltip (OrvoLibrary::getRootFolder().getFullPathName());
    addAndMakeVisible (product);

    templates.setTooltip ("Templates: start a new template, open or save one, or reset the current one.");
    instruments.setTooltip ("Instrument: load an instrument onto the selected part, import samples with Auto-Map, or unload it.");
    settings.setTooltip ("Settings: undo and redo, audio and MIDI setup, MIDI CC mappings, skins and this help.");
    for (auto* button : { &templates, &instruments, &settings })
        addAndMakeVisible (*button);

    playStop.image = bundledPicture ("ORVO_wordmark.png");
    if (! playStop.image.isValid())
        playStop.image = lettering ("ORVO  Generative Engine", 370, 90, 40.0f);
    playStop.setTooltip ("Generative Engine");
    setHeaderButtonColours (playStop, true);
    playStop.onClick = [this] { playStopClicked(); };
    addAndMakeVisible (playStop);

    setHeaderButtonColours (metronome, true);
    metronome.setTooltip ("Metronome (right-click for the tempo blink)");
    metronome.onRightClick = [this] (const juce::MouseEvent&) { showTempoBlinkMenu(); };
    addAndMakeVisible (metronome);
    // Bound to its parameter, so the click needs no handler here; only the right-click has one.
    metronome.bind (topics.parameters, ParamIDs::metronomeEnabled, registry);

    measure.setTooltip ("Measure: where the music is, counting up from 1 (the same numbers Arrange and the Key/Scale "
                        "Arrangement use). L01, L02... shows how many times the Key/Scale Arrangement has looped back");
    addAndMakeVisible (measure);

    setHeaderButtonColours (midiLearn, true);
    midiLearn.setTooltip ("MIDI Learn - click a control, then move it on your hardware to bind it");
    // Switching learning off also forgets the control picked for it.
    midiLearn.onClick = [this] { topics.externalControl.setLearning (midiLearn.getToggleState()); };
    addAndMakeVisible (midiLearn);

    midiLearnStatus.setColour (juce::Label::textColourId, juce::Colours::white);
    midiLearnStatus.setColour (juce::Label::backgroundColourId, juce::Colour (0xcc000000));
    midiLearnStatus.setFont (juce::Font (13.0f, juce::Font::bold));
    midiLearnStatus.setJustificationType (juce::Justification::centred);
    // Added as a hidden child: refreshMidiLearnStatus shows it while learning is on.
    addChildComponent (midiLearnStatus);

    recordFormat.addItemList ({ "WAV", "AIFF", "FLAC", "OGG" }, 1);
    // Item ids run from 1, because JUCE uses 0 for "nothing selected". Throughout this code a box
    // id is therefore the index or parameter value plus 1.
    recordFormat.setSelectedId (1, juce::dontSendNotification);
    recordFormat.setTooltip ("Recording format: the type of audio file that recordings are saved as.");
    addAndMakeVisible (recordFormat);

    preFxLabel.setFont (juce::Font (10.0f, juce::Font::bold));
    preFxLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (preFxLabel);
    preFx.setClickingTogglesState (true);
    preFx.setTooltip ("On: record the dry signal before Reverb/Delay/Modulation. Off: record the final mix.");
    addAndMakeVisible (preFx);

    record.setClickingTogglesState (false);
    record.setTooltip ("Record");
    addAndMakeVisible (record);

    // The click does not flip this button. The handler asks the recorder to start or stop and then
    // lights the button from what the recorder reports, so the light cannot claim a recording that
    // did not begin.
    automationRecord.setClickingTogglesState (false);
    automationRecord.setTooltip ("Record Automation - move Cutoff, Resonance, Volume or Pan while this is on "
                                 "(right-click a knob to edit its lane)");
    automationRecord.onClick = [this]
    {
        auto& automation = topics.automation;
        if (automation.isRecording())
            automation.stopAutomationRecording();
        else
            automation.startAutomationRecording();
        automationRecord.setToggleState (automation.isRecording(), juce::dontSendNotification);
    };
    addAndMakeVisible (automationRecord);

    // The key root, scale and meter of the template.
    addCombo (keyRoot, ParamIDs::generativeKeyRoot, juce::StringArray (pitchClassNames, numPitchClasses));
    keyRoot.setTooltip (keyTooltip);
    // Set after addCombo, so that keyChosen is not yet attached while the box is filled and bound.
    keyRoot.onChange = [this] { keyChosen(); };

    addScaleChoices (keyMode);
    // Unlike the key and meter boxes, this one is not bound to its parameter. It starts from the
    // parameter's value here, scaleChosen writes picks to the parameter, and followEngineKey
    // carries later changes of the parameter back to the box.
    keyMode.setSelectedId ((int) topics.parameterMirror.parameterValue (ParamIDs::generativeKeyMode) + 1, juce::dontSendNotification);
    keyMode.setTooltip (scaleTooltip);
    keyMode.onChange = [this] { scaleChosen(); };
    addAndMakeVisible (keyMode);

    juce::StringArray meters;
    for (int i = 0; i < PartParameterTables::numMeters; ++i)
        meters.add (meterName (i));
    // The entries stand in the order of meterOptions, which is what lets meterChosen and
    // followHostMeter convert between id and table index by adding or subtracting 1.
    addCombo (meter, ParamIDs::generativeMeter, meters);
    meter.setTooltip ("Meter - sets the generative engine's own rhythm and the metronome's click");
    meter.onChange = [this] { meterChosen(); };

    templateName.setFont (juce::Font (15.0f, juce::Font::italic));
    templateName.setJustificationType (juce::Justification::centred);
    templateName.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    templateName.setColour (juce::Label::outlineColourId, OrvoLookAndFeel::trackColour);
    addAndMakeVisible (templateName);
    updateGenerativeTemplateLabel();

    // The click must not flip this button by itself: masterFxClicked changes the mode and then
    // shows the mode that resulted.
    setHeaderButtonColours (masterFx, false);
    masterFx.getProperties().set ("skinStyle", "button");
    masterFx.setToggleState (topics.parameterMirror.isMasterFxMode(), juce::dontSendNotification);
    masterFx.setTooltip ("Master FX: edit one shared Reverb, Delay and Modulation for all parts, instead of each part's own.");
    masterFx.onClick = [this] { masterFxClicked(); };
    addAndMakeVisible (masterFx);
}

// Fills the box before binding it, so that the parameter's current value has an item to be shown
// by. The item order must match the parameter's values, starting from 0.
void HeaderBar::addCombo (ParameterComboBox& box, const juce::String& parameterId, const juce::StringArray& items)
{
    box.addItemList (items, 1);
    addAndMakeVisible (box);
    box.bind (topics.parameters, parameterId, registry);
}

//==============================================================================
// Actions.

void HeaderBar::playStopClicked()
{
    // The button has already flipped when this runs, so its state is the user's wish. If the
    // transport already agrees, there is nothing to request.
    const bool play = playStop.getToggleState();
    auto& transport = topics.transport;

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
    // Requested after the stop, so that the keys are faded for a stop that is really under way;
    // the keyboard state still holds the sounding notes at this point.
    fadeSoundingKeys();
}

void HeaderBar::fadeSoundingKeys()
{
    // The notes cut by the stop fade out on the keyboard over their channel's release rather than
    // vanish, with a short fade even for the briefest release so the eye still catches it.
    const auto live = topics.templateEdits.copyLiveTemplate();
    auto& state = topics.keyboardState;

    for (int p = 0; p < (int) live.parts.size(); ++p)
    {
        const int channel = live.parts[(size_t) p].midiChannel;
        const int releaseChannel = juce::jmin (p + 1, 16);
        float releaseSeconds = 0.0f;
        for (const auto& part : live.parts)
            if (part.midiChannel == releaseChannel)
                releaseSeconds = part.release;
        // The release is in seconds and the fade in milliseconds: 0.05 s would give 50 and is
        // raised to 120, while 0.5 s gives 500.
        const double fadeMs = juce::jmax (120.0, 1000.0 * (double) releaseSeconds);

        for (int note = 0; note < 128; ++note)
            if (state.isNoteOn (channel, note))
                window.fadeKeyCutByStop (note, p, fadeMs);
    }

    // This must come after the loop: a cleared state has no notes on, and nothing would be left to
    // fade.
    state.reset();
}

void HeaderBar::showTempoBlinkMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Blink to tempo", true, topics.transport.isTempoBlinkOn());

    // The menu is asynchronous and the editor may close while it is open, so the callback holds a
    // pointer that becomes null when the bar is deleted.
    juce::Component::SafePointer<HeaderBar> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&metronome), [safeThis] (int result)
    {
        // Dismissing the menu without a choice gives 0. The setting is read again when the item is
        // chosen, so the switch flips the state of that moment rather than the one shown when the
        // menu opened.
        if (safeThis != nullptr && result == 1)
        {
            auto& transport = safeThis->topics.transport;
            transport.setTempoBlink (! transport.isTempoBlinkOn());
        }
    });
}

// The answer is a snapshot of one read. Where the plan's key or scale is needed as well, as in
// keyChosen and followEngineKey, both are taken in a single read so that they belong together.
bool HeaderBar::keyScalePlanRuns() const
{
    bool runs = false;
    topics.templateEdits.readLiveTemplate ([&runs] (const GenerativeTemplate& live) { runs = live.keyScalePlan.keyScaleScheduleEnabled; });
    return runs;
}

void HeaderBar::keyChosen()
{
    // The box also hears of every write of its parameter, the refresh following the plan's key
    // among them; only a key other than the plan's is a pick to refuse. The attachment has set the
    // parameter already (the undo history kept no step of it while the plan runs), and the box
    // goes back to the plan's key now rather than at the next refresh.
    bool planRuns = false;
    int key = 0;
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
    {
        planRuns = live.keyScalePlan.keyScaleScheduleEnabled;
        key = live.key;
    });
    // With no plan running, the binding has already stored the pick and nothing is left to do.
    // With the plan on key 0 the box shows id 1: a pick of id 8 is refused, while the plan's own
    // update to id 1 ends here.
    if (! planRuns || keyRoot.getSelectedId() == key + 1)
        return;

    // The text is taken before the write, because the write moves the box back and the notice
    // would then name the plan's key. The box reports that move to this method again, and the test
    // above ends it, as the ids now match.
    const auto picked = keyRoot.getText();
    topics.parameterMirror.writeParameter (ParamIDs::generativeKeyRoot, (float) key);
    refuseKeyScalePick (keyRoot, "Key " + picked);
}

// Both callers put their box back to the plan's value themselves; this only explains why. The
// notice points at the box that was used.
void HeaderBar::refuseKeyScalePick (juce::ComboBox& box, const juce::String& picked)
{
    // A pick can arrive before followEngineKey has noticed that the plan started, so the tooltips
    // are brought up to date here as well.
    showKeyScaleOwner (true);

    const auto text = picked + " was ignored: " + OscCommands::keyScaleArrangementRunningReason();
    juce::AttributedString message;
    message.append (text, juce::Font (14.0f), OrvoLookAndFeel::textLight);
    // The notice joins the window at the first refusal and is reused afterwards.
    if (refusalNotice.getParentComponent() == nullptr)
        windowComponent.addChildComponent (refusalNotice);
    refusalNotice.toFront (false);
    refusalNotice.setTitle (text);
    // It disappears after 5000 ms or at a mouse click. The last argument must stay false: the
    // notice is a member of the bar and must not delete itself.
    refusalNotice.showAt (&box, message, 5000, true, false);
}

void HeaderBar::showKeyScaleOwner (bool planRuns)
{
    // followEngineKey comes through here at each refresh, so the tooltips are rebuilt only when
    // ownership really changes.
    if (planRuns == keyScaleOwnedByPlan)
        return;

    keyScaleOwnedByPlan = planRuns;
    const auto owned = "\nA pick here is ignored: " + OscCommands::keyScaleArrangementRunningReason();
    keyRoot.setTooltip (juce::String (keyTooltip) + (planRuns ? owned : juce::String()));
    keyMode.setTooltip (juce::String (scaleTooltip) + (planRuns ? owned : juce::String()));
}

void HeaderBar::scaleChosen()
{
    auto* parameter = topics.parameters.getParameter (ParamIDs::generativeKeyMode);
    const int newMode = keyMode.getSelectedId() - 1;
    // An empty selection has id 0 and so gives mode -1, which is dropped along with a missing
    // parameter.
    if (parameter == nullptr || newMode < 0)
        return;

    auto& mirror = topics.parameterMirror;

    // A running plan owns the scale: the pick changes nothing, so it is no step and switches no
    // imported melody to the scale.
    if (keyScalePlanRuns())
    {
        // As in keyChosen, the picked name is saved before the box is put back. Since this box is
        // unbound, the parameter still holds the old scale and can be used to restore it; no
        // parameter needs to be written.
        const auto picked = keyMode.getText();
        keyMode.setSelectedId ((int) mirror.parameterValue (ParamIDs::generativeKeyMode) + 1, juce::dontSendNotification);
        refuseKeyScalePick (keyMode, "Scale " + picked);
        return;
    }

    auto& live = topics.templateEdits;
    // The parameter has not been touched yet, so this is still the scale in force before the pick.
    const int currentMode = (int) mirror.parameterValue (ParamIDs::generativeKeyMode);
    auto& history = topics.undoHistory;
    const auto stepName = parameter->getName (64);

    // The flags and the mode form one step, so that one undo puts both back.
    history.beginTransaction (stepName);

    if (newMode != currentMode)
    {
        // Imported melodies were written in the old scale: from now on they follow the new one.
        std::vector<size_t> switchedOn;
        live.editLiveTemplate ([&switchedOn] (GenerativeTemplate& t)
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

        // The undo step lives in the processor's history and may run after this window has
        // closed: it holds the processor's topics, never the bar.
        const auto showSelectedMidiPart = [&mirror, &live]
        {
            const int index = mirror.getSelectedPartIndex();
            bool midiImport = false;
            live.readLiveTemplate ([&] (const GenerativeTemplate& t)
            {
                midiImport = index >= 0 && index < (int) t.parts.size() && t.parts[(size_t) index].kind == GenerativePart::MidiImport;
            });
            if (midiImport)
                mirror.loadSelectedPartIntoParameters();
        };
        showSelectedMidiPart();

        if (! switchedOn.empty())
        {
            // The list is captured by value because the lambda outlives this call. It stores
            // indices rather than pointers, and checks each against the current size, since the
            // template may have fewer parts by the time the step is undone.
            const auto setFlags = [&live, switchedOn, showSelectedMidiPart] (bool on)
            {
                live.editLiveTemplate ([&switchedOn, on] (GenerativeTemplate& t)
                {
                    for (auto i : switchedOn)
                        if (i < t.parts.size())
                            t.parts[i].midiSnapToScale = on;
                });
                showSelectedMidiPart();
            };
            // The flags are already on at this point. The first function is the undo and clears
            // them; the second is the redo and sets them again.
            history.pushCustomAction (stepName, [setFlags] { setFlags (false); }, [setFlags] { setFlags (true); });
        }
    }

    // The gesture tells the host that the change is one touch by the user. The host is given a
    // value between 0 and 1, so the mode index has to be converted first.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) newMode));
    parameter->endChangeGesture();

    history.endTransaction();
}

// Checks a picked meter against the beats used by the key/scale plan. If it fits, the box's
// binding has done the work; if not, the template's meter is put back and the user is told which
// conflict to clear.
void HeaderBar::meterChosen()
{
    const int id = meter.getSelectedId();
    if (id < 1 || id > PartParameterTables::numMeters)
        return;

    // A key/scale change placed on a beat the new meter does not have would never be reached.
    const double limit = beatsOfMeter (id - 1) + 0.000001;
    bool changeFallsOff = false;
    int templateMeter = PartParameterTables::commonTimeIndex;
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& t)
    {
        for (const auto& change : t.keyScalePlan.keyScaleChanges)
            changeFallsOff = changeFallsOff || change.beat > limit;
        // The meter to return to comes from the live template and not from the parameter, which
        // the box's binding writes with the pick.
        templateMeter = PartParameterTables::meterIndex (t.meterNumerator, t.meterDenominator);
    });

    if (! changeFallsOff)
        return;

    // Setting the box silently does not reach its parameter, so the parameter is put back
    // separately.
    meter.setSelectedId (templateMeter + 1, juce::dontSendNotification);
    if (auto* parameter = topics.parameters.getParameter (ParamIDs::generativeMeter))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) templateMeter));

    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, "Can't change the meter",
                           meterName (id - 1) + " doesn't have as many beats as a Key/Scale Arrangement change already uses. "
                                                "Move or remove that change on the Arrange tab first, or pick a different meter.",
                           &windowComponent });
}

void HeaderBar::masterFxClicked()
{
    auto& mirror = topics.parameterMirror;
    // The mode is switched before the reload, because the parameters have to be filled for the new
    // mode. The window is told last, when the parameters and the button already agree with it.
    mirror.setMasterFxMode (! mirror.isMasterFxMode());
    mirror.loadSelectedPartIntoParameters();
    masterFx.setToggleState (mirror.isMasterFxMode(), juce::dontSendNotification);
    window.masterFxSwitched();
}

//==============================================================================
// The refresh.

void HeaderBar::followPlayState()
{
    const int playing = topics.transport.isPlaying() ? 1 : 0;
    if (playing != playState)
    {
        playState = playing;
        playStop.setToggleState (playing == 1, juce::dontSendNotification);
    }
}

// Loading comes first, even if an earlier template is still loaded, then "No template loaded",
// then the name. An edited template called Pad that has states but no current one reads "**Pad** -
// State: -".
void HeaderBar::updateGenerativeTemplateLabel()
{
    juce::String text;

    if (const auto loadingTemplateName = window.loadingTemplateName(); loadingTemplateName.isNotEmpty())
    {
        text = loadingTemplateName + "   -   Loading...";
    }
    else if (! topics.engine.isTemplateLoaded())
    {
        text = "No template loaded";
    }
    else
    {
        juce::String name;
        // The name and the flag are copied out under one read, and the text is put together
        // afterwards.
        bool hasStates = false;
        topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
        {
            name = live.name;
            hasStates = ! live.states.empty();
        });

        text = name.isNotEmpty() ? name : "Untitled";
        if (topics.liveTemplate.isTemplateDirty())
            text = "**" + text + "**";

        if (hasStates)
        {
            const auto state = topics.namedStates.getCurrentTemplateStateName();
            text << " - State: " << (state.isNotEmpty() ? state : "-");
        }
    }

    if (templateName.getText() != text)
        templateName.setText (text, juce::dontSendNotification);
}

void HeaderBar::followHostMeter()
{
    const auto& transport = topics.transport;

    // A host meter the box does not list leaves the box as it was.
    const bool meterFollowed = transport.isHostMeterValid();
    if (meterFollowed)
    {
        for (int i = 0; i < PartParameterTables::numMeters; ++i)
        {
            const auto& option = PartParameterTables::meterOptions[i];
            // The selection is silent: the host's meter is displayed without being written to the
            // template's own meter parameter.
            if (option.numerator == transport.getHostNumerator() && option.denominator == transport.getHostDenominator())
                meter.setSelectedId (i + 1, juce::dontSendNotification);
        }
    }
    else if (followingHostMeter)
    {
        // Once the host no longer supplies a meter, the box returns to the parameter's value,
        // which following the host has left alone. This test comes before showFollowingHost is
        // handed the flag.
        meter.setSelectedId ((int) topics.parameterMirror.parameterValue (ParamIDs::generativeMeter) + 1, juce::dontSendNotification);
    }

    showFollowingHost (meter, meterFollowed, followingHostMeter, meterOwnTooltip, "Following the DAW's time signature");
}

void HeaderBar::followEngineKey()
{
    auto& mirror = topics.parameterMirror;

    // Only a running key/scale plan moves the engine's key by itself. Without one the engine
    // takes the key from the parameters at its next block, so a difference is a choice of the
    // user's that the engine has not taken yet, which must not be undone here. The plan changes
    // the key inside the audio block, so it is read between two blocks.
    bool planRuns = false;
    int key = 0, mode = 0;
    topics.templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
    {
        planRuns = live.keyScalePlan.keyScaleScheduleEnabled;
        key = live.key;
        mode = (int) live.mode;
    });

    showKeyScaleOwner (planRuns);

    if (planRuns)
    {
        if (topics.parameters.getParameter (ParamIDs::generativeKeyRoot) != nullptr
            && key != (int) mirror.parameterValue (ParamIDs::generativeKeyRoot))
            mirror.writeParameter (ParamIDs::generativeKeyRoot, (float) key);

        if (topics.parameters.getParameter (ParamIDs::generativeKeyMode) != nullptr
            && mode != (int) mirror.parameterValue (ParamIDs::generativeKeyMode))
        {
            mirror.writeParameter (ParamIDs::generativeKeyMode, (float) mode);
            // Set silently, as otherwise the plan's own scale change would reach scaleChosen and
            // be refused there as a pick.
            keyMode.setSelectedId (mode + 1, juce::dontSendNotification);
        }
    }

    // The Scale box has no attachment: it follows the parameter from here.
    const int shownMode = (int) mirror.parameterValue (ParamIDs::generativeKeyMode) + 1;
    if (keyMode.getSelectedId() != shownMode)
        keyMode.setSelectedId (shownMode, juce::dontSendNotification);
}

void HeaderBar::refreshMidiLearnStatus()
{
    // Learning a controller empties the pending parameter while learning stays on, so the line
    // goes back to its first text for the next control.
    const auto& map = topics.externalControl;
    midiLearnStatus.setVisible (map.isLearning());
    if (! map.isLearning())
        return;

    const auto& pending = map.getPendingLearnParamID();
    if (pending.isEmpty())
    {
        midiLearnStatus.setText ("MIDI Learn: click a control, then move it on your hardware", juce::dontSendNotification);
        return;
    }

    const auto* parameter = topics.parameters.getParameter (pending);
    // If no parameter is found for the pending id, the id itself is shown instead of a name.
    midiLearnStatus.setText ("MIDI Learn: move a control on your hardware now to bind "
                                 + (parameter != nullptr ? parameter->getName (64) : pending),
                             juce::dontSendNotification);
}

// Learning and automation recording can be switched without a click on these buttons, so both
// lights are read back from their owners.
void HeaderBar::refreshSwitches()
{
    midiLearn.setToggleState (topics.externalControl.isLearning(), juce::dontSendNotification);
    automationRecord.setToggleState (topics.automation.isRecording(), juce::dontSendNotification);
}

// Returns true only when the mode had changed without the button knowing it, which lets the caller
// update whatever else depends on the mode. A click has already set the button, so it gives false
// here.
bool HeaderBar::refreshMasterFxSwitch()
{
    const bool on = topics.parameterMirror.isMasterFxMode();
    if (on == masterFx.getToggleState())
        return false;

    masterFx.setToggleState (on, juce::dontSendNotification);
    return true;
}

//==============================================================================
// The animation.

void HeaderBar::pulseTemplateLabelWhileLoading()
{
    // Between 30% and full opacity, once every 2 seconds. The label keeps its alpha in 8 bits and
    // repaints only when those change.
    if (window.loadingTemplateName().isNotEmpty())
    {
        const double t = pulseClock.now() / 1000.0;
        // At 0 s the sine is 0 and the opacity 0.65; at 0.5 s it reaches 1.0, and at 1.5 s it
        // falls to 0.3.
        templateName.setAlpha ((float) ((std::sin (juce::MathConstants<double>::pi * t) * 0.5 + 0.5) * 0.7 + 0.3));
    }
    else if (templateName.getAlpha() < 1.0f)
    {
        templateName.setAlpha (1.0f);
    }
}

void HeaderBar::updateMeasureCounter()
{
    int shownMeasure = 0, loops = 0;

    if (topics.transport.isPlaying())
    {
        const auto& engine = topics.engine;
        const auto position = engine.getPublishedRenderPosition();
        const double samplesPerMeasure = engine.getPublishedSamplesPerMeasure();
        // With 96000 samples to a measure, positions 0 to 95999 show 1 and 96000 shows 2. The
        // limit of 1 prevents a division by zero before a measure length has been published.
        shownMeasure = (int) (position / juce::jmax ((int64_t) samplesPerMeasure, (int64_t) 1) + 1);

        // The loop counter counts complete passes through a key/scale plan that loops.
        const auto& plan = SelectedPart::partList (engine).keyScalePlan;
        if (plan.keyScaleScheduleEnabled && plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop && ! plan.keyScaleChanges.empty())
        {
            double cycle = 0.0;
            engine.effectiveKeyScaleMeasuresSinceStart (position, cycle);
            // With a cycle of 8 measures, a position 17 measures in gives 17 / 8 = 2.125 and so 2
            // loops. The tiny addition keeps an exact multiple such as 16 / 8 from rounding down
            // to 1, and the test above rules out dividing by an empty cycle.
            if (cycle > 0.000001)
                loops = (int) std::floor ((double) position / samplesPerMeasure / cycle + 0.000000001);
        }
    }

    // Zero means that there is nothing to show, both while the transport stands and for a position
    // before the start.
    shownMeasure = shownMeasure >= 1 ? shownMeasure : 0;
    loops = loops >= 1 ? loops : 0;

    if (shownMeasure != measure.measure || loops != measure.loopCount)
    {
        measure.measure = shownMeasure;
        measure.loopCount = loops;
        measure.repaint();
    }
}

void HeaderBar::updateMetronomeBlink()
{
    float level = 0.0f;
    bool downbeat = false;

    // The light follows the beat of the music only. While the transport stands, the metronome's
    // count runs on for the click, but nothing plays; and one sample per beat is the count before
    // any audio block has measured a beat. In both cases the button stays dark.
    const auto& transport = topics.transport;
    const auto beatCount = topics.output.getPublishedBeat();
    const auto samplesPerBeat = beatCount.samplesPerBeat;

    if (transport.isTempoBlinkOn() && transport.isPlaying() && samplesPerBeat > 1)
    {
        const auto position = beatCount.position;
        const auto beat = position / samplesPerBeat;
        // The phase runs from 0 on the beat to just under 1 before the next one. The test for more
        // than one sample per beat also protects this division and remainder.
        const double phase = (double) (position % samplesPerBeat) / (double) samplesPerBeat;
        // A bar of fewer than two beats counts as one, which makes every beat a downbeat and
        // avoids a remainder by zero.
        const int beatsPerBar = beatCount.beatsPerBar >= 2 ? beatCount.beatsPerBar : 1;
        downbeat = beat % beatsPerBar == 0;

        // Quantised, so that the 33 ms ticks within one step repaint nothing.
        const double decay = juce::jlimit (0.0, 1.0, std::pow (1.0 - phase, 3.0));
        // The light is full on the beat and fades with the cube of what remains: halfway through
        // the beat 0.5 cubed is 0.125, or step 3 of 24. At a quarter, 0.421875 * 24 = 10.125
        // rounds to step 10.
        level = (float) std::round (decay * 24.0) / 24.0f;
    }

    // The downbeat is compared too, since it can change while the level stays in the same step.
    if (juce::approximatelyEqual (level, metronome.blinkLevel) && downbeat == metronome.blinkOnDownbeat)
        return;

    metronome.blinkLevel = level;
    metronome.blinkOnDownbeat = downbeat;
    metronome.repaint();
}

//==============================================================================
// Places: the header row has fixed slots with five flexible gaps that share the spare width,
// each gap holding a divider.

void HeaderBar::place (juce::Rectangle<int> header, juce::Rectangle<int> statusLine, int cx, int bodyTop)
{
    const juce::Font itemFont (16.0f);
    int scaleWidth = 120;
    // The scale box is made wide enough for its longest name plus 44 pixels, and at least 120.
    for (int i = 0; i < keyMode.getNumItems(); ++i)
        scaleWidth = juce::jmax (scaleWidth, juce::roundToInt (itemFont.getStringWidthFloat (keyMode.getItemText (i))) + 44);

    // The sum of all the fixed slots below except the scale box, small spaces included. Adding,
    // removing or resizing a slot means changing this number too, or the row no longer fills the
    // header exactly.
    constexpr int fixedWidths = 799;
    const int spare = juce::jmax (0, header.getWidth() - fixedWidths - scaleWidth);
    int flexibleGapsUsed = 0;
    int x = header.getX();
    const int top = header.getY();
    const int height = header.getHeight();

    const auto slot = [&] (int width)
    {
        // A slot takes no more than what is left, so in a narrow header the later slots shrink,
        // down to nothing, instead of running past the right edge.
        const int taken = juce::jmin (width, juce::jmax (0, header.getRight() - x));
        const int start = x;
        x += taken;
        return juce::Rectangle<int> (start, top, taken, height);
    };
    const auto flexibleGap = [&]
    {
        // The remainder goes to the first gaps, one pixel each: a header 1000 wide with a scale
        // box of 120 leaves 81, shared as 17, 16, 16, 16 and 16. The shares add up only if this is
        // called five times, and each call also fills the next entry of dividerX.
        const int width = spare / 5 + (flexibleGapsUsed < spare % 5 ? 1 : 0);
        const auto gap = slot (width);
        dividerX[(size_t) flexibleGapsUsed++] = (float) gap.getX() + (float) gap.getWidth() * 0.5f;
    };
    const auto tall = [&] (juce::Rectangle<int> s) { return s.withTrimmedTop (15).withTrimmedBottom (15); };
    // Boxes keep their width and sit centred on a slot squeezed narrower than them.
    const auto boxRow = [&] (juce::Rectangle<int> s, int width)
    {
        return juce::Rectangle<int> (s.getX() + (s.getWidth() - width) / 2, top + (height - 22) / 2, width, 22);
    };
    const auto recordSize = [&] (juce::Rectangle<int> s) { return s.withTrimmedTop (18).withTrimmedBottom (18); };

    product.setBounds (tall (slot (52)));
    slot (6);
    templates.setBounds (tall (slot (52)));
    slot (6);
    instruments.setBounds (tall (slot (52)));
    flexibleGap();
    keyRoot.setBounds (boxRow (slot (70), 70));
    slot (8);
    keyMode.setBounds (boxRow (slot (scaleWidth), scaleWidth));
    slot (8);
    meter.setBounds (boxRow (slot (70), 70));
    slot (8);
    metronome.setBounds (tall (slot (52)));
    slot (8);
    measure.setBounds (slot (92).withTrimmedTop (12).withTrimmedBottom (12));
    flexibleGap();
    automationRecord.setBounds (recordSize (slot (36)));
    flexibleGap();
    midiLearn.setBounds (tall (slot (52)));
    flexibleGap();
    record.setBounds (recordSize (slot (36)));
    slot (10);
    const auto preFxSlot = slot (44);
    const int preFxX = preFxSlot.getX() + (preFxSlot.getWidth() - 44) / 2;
    // The label and the button form one block of 46 pixels, 16 for the label, 2 between and 28 for
    // the button, centred in the height. The 8 below centres the 28-pixel button in its 44-pixel
    // column.
    const int t = (height - 46) / 2;
    preFxLabel.setBounds (preFxX, top + t, 44, 16);
    preFx.setBounds (preFxX + 8, top + 18 + t, 28, 28);
    slot (10);
    recordFormat.setBounds (boxRow (slot (75), 75));
    flexibleGap();
    settings.setBounds (tall (slot (52)));

    // The rightmost 170 pixels of the status line are left free.
    midiLearnStatus.setBounds (statusLine.withTrimmedRight (170).reduced (4, 1));

    // These three sit below the header row, centred on cx and stacked from bodyTop: 10 to 55, 61
    // to 89 and 93 to 121.
    playStop.setBounds (cx - 92, bodyTop + 10, 185, 45);
    templateName.setBounds (cx - 170, bodyTop + 61, 340, 28);
    masterFx.setBounds (cx - 56, bodyTop + 93, 113, 28);
}

// Three controls get their help text directly, replacing the tooltips from the constructor. The
// others are passed to the given function, which decides what to do with each text.
void HeaderBar::applyControlHelp (const ControlHelp::Offer& offer)
{
    playStop.setTooltip ("ORVO: starts and stops the Generative Engine, always from the first measure.");
    metronome.setTooltip ("Metronome: turns the click on and off. Its volume is in Audio/MIDI Settings.");
    record.setTooltip ("Record: starts and stops recording ORVO's output to an audio file.");

    const std::pair<juce::SettableTooltipClient*, const char*> rows[] {
        { &templates, "Templates: start a new template, open or save one, or reset the current one." },
        { &instruments, "Instrument: load an instrument onto the selected part, import samples with Auto-Map, or unload it." },
        { &settings, "Settings: undo and redo, audio and MIDI setup, MIDI CC mappings, skins and this help." },
        { &keyRoot, keyTooltip },
        { &keyMode, scaleTooltip },
        { &recordFormat, "Recording format: the type of audio file that recordings are saved as." },
        { &masterFx, "Master FX: edit one shared Reverb, Delay and Modulation for all parts, instead of each part's own." },
    };
    for (auto [control, text] : rows)
        offer (*control, text);
}
