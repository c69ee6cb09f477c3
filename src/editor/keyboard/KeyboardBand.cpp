/*
 * Builds the keyboard band, lays it out and turns clicks on the tempo knob into a tempo. The
 * constructor binds each knob to its parameter and passes the strip's callbacks on to the window,
 * while resized places everything from fixed column and strip sizes. A tap travels from mouseUp to
 * tap, which averages the stored times and writes the tempo parameter inside one change gesture.
 * That gesture stays open between taps, so endTapGestureWhenIdle has to be called regularly to
 * close it, and followHostTempo to keep the dial in step with the host.
 */
#include "editor/keyboard/KeyboardBand.h"

#include "editor/FollowingHost.h"
#include "editor/PartParameterId.h"
#include "processor/PartParameterMirror.h"
#include "editor/ValueTextFormats.h"
#include "processor/ParamIDs.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
constexpr double tapRunTimeoutSeconds = 2.5;
constexpr size_t maxStoredTaps = 7;
// A little over the longest tap gap the run accepts, so a slow tapper's run is not cut in two.
constexpr juce::uint32 tapGestureIdleMillis = 2601;

/** The strip's height and the gap below it; the keyboard sits centred in what is left. */
constexpr int stripHeight = 70;
constexpr int stripGap = 8;
constexpr int keyboardHeight = 80;
/** The width of a knob column at either end, and how far the keys keep from each end. */
constexpr int columnWidth = 120;
constexpr int keysInset = 140;

// A template because the filter knobs and the glide and tempo knobs are different types; it needs
// just a slider and a caption member. The attached caption follows its slider and sits above it,
// which is why resized places no captions.
template <class Knob>
void styleKnob (juce::Component& band, Knob& knob, const juce::String& parameterId, const juce::String& captionText)
{
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 75, 23);
    knob.slider.setComponentID (parameterId);
    band.addAndMakeVisible (knob.slider);
    knob.caption.setText (captionText, juce::dontSendNotification);
    knob.caption.setJustificationType (juce::Justification::centred);
    knob.caption.setFont (juce::Font (16.0f, juce::Font::bold));
    knob.caption.setInterceptsMouseClicks (false, false);
    knob.caption.attachToComponent (&knob.slider, false);
    band.addAndMakeVisible (knob.caption);
}
} // namespace

// Members are initialised in the order the class declares them, whatever this list says. topics
// must stay before keys, and keys before rangeStrip, since each is used to build the next.
KeyboardBand::KeyboardBand (Topics t, ControlRegistry& r, Window& w)
    : topics (t), registry (r), window (w),
      keys (topics.keyboardState, topics.templateEdits, topics.partColours, topics.parameterMirror),
      rangeStrip ({ topics.templateEdits, topics.partColours, topics.parameterMirror, topics.parameters, topics.undoHistory,
                    topics.engine, topics.sampler },
                  keys)
{
    setInterceptsMouseClicks (false, true);

    const auto cutoffId = partParameterId (&GenerativePart::filterCutoff);
    const auto resonanceId = partParameterId (&GenerativePart::filterResonance);
    styleKnob (*this, cutoff, cutoffId, "Cutoff Freq");
    cutoff.bind (topics.parameters, cutoffId, registry);
    // The format goes on after bind: a JUCE slider attachment made there installs its own text
    // functions and would replace one set earlier.
    ValueTextFormat::wholeHertz().applyTo (cutoff.slider);
    styleKnob (*this, resonance, resonanceId, "Resonance");
    resonance.bind (topics.parameters, resonanceId, registry);
    ValueTextFormat::resonancePercent().applyTo (resonance.slider);

    addAutomationRing (cutoff, AutomationCutoff, ParamIDs::generativeFilterCutoffAutomationChance,
                       "Automation % - how often a recorded Cutoff sweep fires");
    addAutomationRing (resonance, AutomationResonance, ParamIDs::generativeFilterResonanceAutomationChance,
                       "Automation % - how often a recorded Resonance sweep fires");

    addKnob (glide, partParameterId (&GenerativePart::glideAmount), "Glide");
    ValueTextFormat::wholeNumber().applyTo (glide.slider);
    addKnob (tempo, ParamIDs::generativeTempo, "BPM");
    ValueTextFormat::wholeWithSuffix (" BPM").applyTo (tempo.slider);
    tempo.slider.setTooltip ("Tempo. Drag to set it, or click the knob in time to tap in a tempo.");
    // With false the listener hears the slider itself but not its child components, so a click in
    // the text box below the dial does not count as a tap.
    tempo.slider.addMouseListener (&tapTempoListener, false);

    addAndMakeVisible (keys);
    rangeStrip.onPartSelected = [this] { window.stripSelectedPart(); };
    // The strip has just selected the row's part, so the actions apply to the row clicked.
    rangeStrip.onPartMenuRequested = [this] { window.stripRequestedPartActions(); };
    rangeStrip.onOctaveShiftChanged = [this] { window.stripChangedSelectedPart(); };
    rangeStrip.onRangeChanged = [this] { window.stripChangedSelectedPart(); };
    addAndMakeVisible (rangeStrip);
}

KeyboardBand::~KeyboardBand()
{
    // The refresh that would close a tapping run's gesture stops with the window; an open gesture
    // would leave the host and the undo history waiting for its end.
    if (gestureOpen)
        if (auto* parameter = topics.parameters.getParameter (ParamIDs::generativeTempo))
            parameter->endChangeGesture();
}

void KeyboardBand::addKnob (RotaryKnob& knob, const juce::String& parameterId, const juce::String& captionText)
{
    knob.slider.setColour (juce::Slider::rotarySliderFillColourId, OrvoLookAndFeel::accentBlue);
    styleKnob (*this, knob, parameterId, captionText);
    knob.bind (topics.parameters, parameterId, registry);
}

void KeyboardBand::addAutomationRing (AutomatableKnob& knob, AutomationTarget target, const juce::String& chanceParameterId,
                                      const juce::String& tooltip)
{
    knob.ring.setTooltip (tooltip);
    addAndMakeVisible (knob.ring);
    knob.bindRing (topics.parameters, chanceParameterId);
    knob.ring.onResume = [this, target] { topics.automation.resumeAutomation (target); };
    // A recorded filter sweep is cleared at once: the filter knobs keep whatever the sweep left.
    knob.ring.onClear = [this, &knob, target]
    {
        topics.automation.clearAutomationLane (target);
        // The synchronous notification lets the ring's listeners hear of the zero before onClear
        // returns.
        knob.ring.setValue (0.0, juce::sendNotificationSync);
    };
}

void KeyboardBand::resized()
{
    // The filter knobs on the left, glide and tempo on the right.
    const auto placeColumn = [] (int x, juce::Slider& upper, juce::Slider& lower)
    {
        // The upper dial covers y 26 to 103 and the lower one 132 to 209; the 29 px between them
        // hold the lower knob's caption.
        upper.setBounds (x + 8, 23 + 3, 104, 77);
        lower.setBounds (x + 8, 23 + 83 + 23 + 3, 104, 77);
    };
    placeColumn (0, cutoff.slider, resonance.slider);
    placeColumn (getWidth() - columnWidth, glide.slider, tempo.slider);
    cutoff.placeRingAroundDial();
    resonance.placeRingAroundDial();

    const auto keysArea = getLocalBounds().reduced (keysInset, 0);
    rangeStrip.setBounds (keysArea.withHeight (juce::jmin (stripHeight, keysArea.getHeight())));
    // In a band 220 px high, 220 - 70 - 8 - 80 leaves 62 px, so the keys start at 70 + 8 + 31 =
    // 109. From a height of 158 px upwards the keys stay clear of the strip.
    keys.setBounds (keysArea.getX(),
                    keysArea.getY() + stripHeight + stripGap + (keysArea.getHeight() - stripHeight - stripGap - keyboardHeight) / 2,
                    keysArea.getWidth(), keyboardHeight);
    keys.centreMiddleC();
}

//==============================================================================
void KeyboardBand::TapTempoListener::mouseUp (const juce::MouseEvent& e)
{
    // A drag has already set the tempo through the slider, so its release must not count as a tap
    // as well.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    tap (juce::Time::getMillisecondCounterHiRes() / 1000.0, juce::Time::getMillisecondCounter());
}

void KeyboardBand::TapTempoListener::tap (double now, juce::uint32 nowMillis)
{
    // lastTap is left alone here, so a gesture still open when the host takes over runs into its
    // idle limit and closes.
    if (band.topics.transport.isFollowingHostTempo())
        return;

    auto* parameter = band.topics.parameters.getParameter (ParamIDs::generativeTempo);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    auto& taps = band.tapTimes;

    // Without this a pause would be averaged in as one very slow beat. Gaps of up to 2.5 s also
    // mean that tapping cannot go below 60 / 2.5 = 24 BPM.
    if (! taps.empty() && now - taps.back() > tapRunTimeoutSeconds)
        taps.clear();

    // Faster than a beat at the top tempo is a bounce of the button, not a tap.
    const bool dropped = ! taps.empty() && now - taps.back() < 60.0 / range.end;
    double tempo = 0.0;

    if (! dropped)
    {
        taps.push_back (now);
        while (taps.size() > maxStoredTaps)
            taps.pop_front();

        if (taps.size() >= 2)
        {
            // The mean gap depends on the first and last stored tap alone: taps at 0, 0.52 and 1.0
            // s give 1.0 / 2 = 0.5 s, so 120 BPM. With at most seven taps stored, it spans six
            // gaps and follows a change of pace.
            const double interval = (taps.back() - taps.front()) / (double) (taps.size() - 1);
            if (interval > 0.0)
                tempo = juce::jlimit ((double) range.start, (double) range.end, std::round (60.0 / interval));
        }
    }

    // Even a first or dropped tap counts as activity and keeps an open gesture from closing.
    band.lastTap = nowMillis;

    // Zero means there is no tempo yet, after a first or dropped tap; nothing is written and no
    // gesture opens.
    if (tempo <= 0.0)
        return;

    if (! band.gestureOpen)
    {
        parameter->beginChangeGesture();
        band.gestureOpen = true;
    }
    const float v = parameter->convertTo0to1 ((float) tempo);
    parameter->setValue (v);
    parameter->sendValueChangedMessageToListeners (v);
}

void KeyboardBand::endTapGestureWhenIdle (juce::uint32 nowMillis)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: a last tap at
    // 4294967000 and a present of 2305 are still 2601 ms apart.
    if (! gestureOpen || nowMillis - lastTap < tapGestureIdleMillis)
        return;

    if (auto* parameter = topics.parameters.getParameter (ParamIDs::generativeTempo))
        parameter->endChangeGesture();
    gestureOpen = false;
}

// followingHostTempo still holds the previous refresh's state when it is read here, so the
// parameter's value is put back just once, on the change from following to not following. With the
// parameter at 100 and the host at 128 the dial shows 128, then returns to 100. On later refreshes
// the slider is left alone.
void KeyboardBand::followHostTempo()
{
    auto& slider = tempo.slider;
    const bool followed = topics.transport.isFollowingHostTempo();
    if (followed)
        slider.setValue (topics.transport.getHostTempo(), juce::dontSendNotification);
    else if (followingHostTempo)
        slider.setValue (topics.parameterMirror.parameterValue (ParamIDs::generativeTempo), juce::dontSendNotification);

    showFollowingHost (slider, followed, followingHostTempo, tempoOwnTooltip, "Following the DAW's tempo");
}
