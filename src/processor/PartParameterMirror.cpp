/*
 * Keeps the plugin parameters and the live template in step, in both directions, and hands the
 * outcome to the sound chain. A load shows the selected part in the parameters;
 * updateEngineParameters goes the other way, first storing the parameters into that part, then
 * taking key, tempo and meter, then pushing the parts and the master effects to the sampler and
 * the chains. Both directions share parameterLoadLock and loadingPartParameters, and a write-back
 * is skipped while either says that a load is under way. In master mode the effect parameters
 * stand for the master chain instead of the selected part.
 */
#include "processor/PartParameterMirror.h"

#include "engine/GenerativeEngine.h"
#include "processor/OutputStages.h"
#include "processor/ProcessorTransport.h"
#include "sampler/SamplerEngine.h"

#include "engine/LookAheadLinks.h"

#include "engine/GlideDial.h"
#include "model/ModelNames.h"
#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterTables.h"

#include <cmath>
#include <type_traits>

namespace
{
using Tables = PartParameterTables;

/** Calls visit (parameter ID, its value, member of EffectSettings) for the 21 effect parameters,
    with the reverb freeze switch (which no effect settings record stores) handed to visitFreeze
    between the reverb and the delay. */
template <typename Visit, typename VisitFreeze>
void visitEffectParameters (const ParameterValueTable& v, Visit&& visit, VisitFreeze&& visitFreeze)
{
    using E = EffectSettings;
    // The member pointers differ in type (bool, int or float), so a visitor has to be a generic
    // lambda; it can choose its work by that type, as the constructor does.
    visit (ParamIDs::generativeReverbEnabled, v.generativeReverbEnabled, &E::reverbEnabled);
    visit (ParamIDs::generativeReverbType, v.generativeReverbType, &E::reverbType);
    visit (ParamIDs::generativeReverbRoomSize, v.generativeReverbRoomSize, &E::reverbRoomSize);
    visit (ParamIDs::generativeReverbDamping, v.generativeReverbDamping, &E::reverbDamping);
    visit (ParamIDs::generativeReverbMix, v.generativeReverbMix, &E::reverbMix);
    visit (ParamIDs::generativeReverbDiffuseSharp, v.generativeReverbDiffuseSharp, &E::reverbDiffuseSharp);
    visit (ParamIDs::generativeReverbBeforeDelay, v.generativeReverbBeforeDelay, &E::reverbBeforeDelay);
    visitFreeze (ParamIDs::generativeReverbFreeze, v.generativeReverbFreeze);
    visit (ParamIDs::generativeDelayEnabled, v.generativeDelayEnabled, &E::delayEnabled);
    visit (ParamIDs::generativeDelayType, v.generativeDelayType, &E::delayType);
    visit (ParamIDs::generativeDelayTime, v.generativeDelayTime, &E::delayTimeMs);
    visit (ParamIDs::generativeDelayFeedback, v.generativeDelayFeedback, &E::delayFeedback);
    visit (ParamIDs::generativeDelayMix, v.generativeDelayMix, &E::delayMix);
    visit (ParamIDs::generativeDelaySyncEnabled, v.generativeDelaySyncEnabled, &E::delaySyncEnabled);
    visit (ParamIDs::generativeDelaySyncDivision, v.generativeDelaySyncDivision, &E::delaySyncDivision);
    visit (ParamIDs::generativeChorusEnabled, v.generativeChorusEnabled, &E::chorusEnabled);
    visit (ParamIDs::generativeChorusType, v.generativeChorusType, &E::chorusType);
    visit (ParamIDs::generativeChorusRate, v.generativeChorusRate, &E::chorusRate);
    visit (ParamIDs::generativeChorusDepth, v.generativeChorusDepth, &E::chorusDepth);
    visit (ParamIDs::generativeChorusMix, v.generativeChorusMix, &E::chorusMix);
    visit (ParamIDs::generativeChorusSyncEnabled, v.generativeChorusSyncEnabled, &E::chorusSyncEnabled);
    visit (ParamIDs::generativeChorusSyncDivision, v.generativeChorusSyncDivision, &E::chorusSyncDivision);
}

/** A parameter value truncated toward zero; 0 for a value no int can hold, so that a host's
    stray NaN never becomes undefined behaviour. */
int whole (float value) noexcept
{
    // The bound lies a little under the largest 32-bit int, 2147483647, because casting a float
    // outside the int range is undefined. Both 2.9 and 2.0 give 2, and -0.5 gives 0.
    return std::isfinite (value) && std::abs (value) < 2.0e9f ? (int) value : 0;
}

// A NaN fails the comparison and so reads as off.
bool isOn (float value) noexcept             { return value >= 0.5f; }
// The count has to be at least 1. With 12 choices, 14 gives 11, while -3 and NaN give 0.
int choiceOf (float value, int count) noexcept { return juce::jlimit (0, count - 1, whole (value)); }

// The parameter conversions of the effect fields, chosen by the field's type.
void storeParameter (bool& field, float value) noexcept  { field = isOn (value); }
// Stored without a range check; applyEffects limits the effect types and syncDivisionBeats the
// divisions when the settings are used.
void storeParameter (int& field, float value) noexcept   { field = whole (value); }
// Stored as it comes, even a NaN; applyEffects bounds its own copy before the chain gets it.
void storeParameter (float& field, float value) noexcept { field = value; }

float shownValue (bool field) noexcept  { return field ? 1.0f : 0.0f; }
float shownValue (int field) noexcept   { return (float) field; }
float shownValue (float field) noexcept { return field; }
// Without this overload a double would be ambiguous between bool, int and float.
float shownValue (double field) noexcept { return (float) field; }

// Limited to enums, so that the template never competes with the plain overloads for a number or a
// switch.
template <typename Enum, typename = std::enable_if_t<std::is_enum_v<Enum>>>
float shownValue (Enum field) noexcept
{
    return (float) field;
}

/** The value a setting's parameter shows for a part. */
template <typename Setting>
float shownSetting (const GenerativePart& part, const Setting& setting) noexcept
{
    using View = PartParameterShape::View;
    // The row's member pointer decides the field's type, and the if constexpr branches below
    // compile just the views that make sense for that type.
    const auto& field = part.*(setting.member);
    const auto& shape = setting.parameterShape;

    if constexpr (std::is_same_v<std::decay_t<decltype (field)>, float>)
    {
        // The parameter holds a position in numberChoices, not the number itself; storeSetting
        // turns the position back into a number through chosenNumber.
        if (shape.view == View::numberChoice)
            return (float) Tables::nearestIndex (shape.numberChoices, shape.numChoices, field);

        // The arpeggio's switch and its chance share one knob: a chance of 0.4 with the arpeggio
        // off shows as 0.
        if (shape.view == View::arpeggioChance)
            return part.chordArpeggiate ? field : 0.0f;
    }
    else if constexpr (std::is_same_v<std::decay_t<decltype (field)>, int>)
    {
        if (shape.view == View::watchedPart)
            return (float) juce::jmax (field, 0);

        // Shifted up by one so that 0 can stand for no part: -1 shows as 0 and index 2 as 3.
        // storeSetting takes the one off again.
        if (shape.view == View::pausedPart)
            return (float) (field + 1);
    }

    return shownValue (field);
}

/** Stores a setting's parameter value into the selected part s. */
template <typename Setting>
void storeSetting (GenerativeTemplate& templ, int s, float value, const Setting& setting) noexcept
{
    using View = PartParameterShape::View;
    // The index s must name an existing part; writeSelectedPartBack makes sure of it by checking
    // that there are parts at all.
    auto& part = templ.parts[(size_t) s];
    auto& field = part.*(setting.member);
    using Field = std::decay_t<decltype (field)>;
    const auto& shape = setting.parameterShape;

    if constexpr (std::is_same_v<Field, bool>)
    {
        field = isOn (value);
    }
    else if constexpr (std::is_enum_v<Field>)
    {
        // Held to the named values, so a setting with 4 names stores 3 for a parameter value of 7.
        // This needs enumerators that count up from 0 without gaps.
        field = (Field) choiceOf (value, setting.numNames);
    }
    else if constexpr (std::is_same_v<Field, int>)
    {
        field = whole (value);
        // Links are checked against the parts there are now. For a paused part with 3 parts and s
        // = 1, the value 3 stores index 2; the value 2 names the part itself, and 0 and 4 name no
        // part, so all three store -1.
        const int count = (int) templ.parts.size();

        // A part cannot watch or pause itself.
        if (shape.view == View::watchedPart)
            field = field >= 0 && field < count && field != s ? field : -1;
        else if (shape.view == View::pausedPart)
            field = field - 1 >= 0 && field - 1 < count && field - 1 != s ? field - 1 : -1;
    }
    else if constexpr (std::is_same_v<Field, float>)
    {
        // Kept as it is unless a view below or the row's clamp changes it.
        field = value;

        if (shape.view == View::numberChoice)
        {
            // Returns before parameterClamp, which therefore never applies to a number taken from
            // the list.
            field = Tables::chosenNumber (shape, whole (value));
            return;
        }

        // The counterpart of the shared knob in shownSetting: any value above 0 switches the
        // arpeggio on, and 0 switches it off. The chance the part held before is overwritten
        // either way.
        if (shape.view == View::arpeggioChance)
            part.chordArpeggiate = value > 0.0f;

        if (shape.view == View::lookAheadChance)
        {
            // The switch is derived from the value before it is limited, so 1.5 enables look-ahead
            // with a chance of 1 and 0 disables it.
            part.lookAheadEnabled = value > 0.0f;
            field = juce::jlimit (0.0f, 1.0f, value);
        }
    }
    else
    {
        field = (Field) value;
    }

    // Runs last, on the converted value, so that what the part keeps lies within the row's own
    // limits. A row without a clamp leaves the pointer null.
    if (setting.parameterClamp != nullptr)
        field = setting.parameterClamp (field);
}

double syncDivisionBeats (int division) noexcept
{
    // Divisions reach this point as raw whole numbers, so the index is held inside the table here;
    // one past the end uses the last entry.
    return (double) EffectsChain::syncDivisionBeats[juce::jlimit (0, EffectsChain::numSyncDivisions - 1, division)];
}

/** A tempo-synced modulation rate: one cycle per division at k quarter notes per minute. */
float syncedRateHz (int division, double k) noexcept
{
    // A division of one beat at 120 lasts 0.5 s and gives 2 Hz. The floor of 0.001 s rules out a
    // division by zero and caps the rate at 1000 Hz.
    return (float) (1.0 / juce::jmax (0.001, syncDivisionBeats (division) * 60.0 / k));
}

/** A tempo-synced delay time: one division at k quarter notes per minute. */
float syncedTimeMs (int division, double k) noexcept
{
    // One beat at 120 gives 500 ms. The tempo k must be above 0; both callers of applyEffects pass
    // at least 1.
    return (float) (syncDivisionBeats (division) * 60000.0 / k);
}

/** The chance an automation lane shows: its own while it plays, else 0. */
float shownAutomationChance (const AutomationLane& lane) noexcept
{
    // A lane with a mode but no points has nothing to play, so it counts as off.
    return lane.mode != AutomationLane::Off && ! lane.points.empty() ? lane.chance : 0.0f;
}

/** Sets a chain's reverb, delay and modulation, each continuous value held within its bound;
    synced times follow k quarter notes per minute. */
template <typename Bounds>
void applyEffects (EffectsChain& chain, const EffectSettings& settings, const Bounds& bounds, bool freeze, double k) noexcept
{
    // A working copy: the bounds below shape what the chain receives and leave the stored settings
    // untouched.
    auto e = settings;

    for (const auto& bound : bounds)
    {
        auto& value = e.*(bound.field);
        // NaN needs its own test because jlimit only compares, and a NaN would pass straight
        // through it. Infinities do end up at a bound.
        value = std::isnan (value) ? bound.fallback : juce::jlimit (bound.lowest, bound.highest, value);
    }

    const float rateHz = e.chorusSyncEnabled ? syncedRateHz (e.chorusSyncDivision, k) : e.chorusRate;
    // The delay type's own range limits just the free time; a synced time keeps the length of its
    // division.
    const float timeMs = e.delaySyncEnabled ? syncedTimeMs (e.delaySyncDivision, k)
                                            : EffectsChain::delayTimeRangeMs (e.delayType).clipValue (e.delayTimeMs);

    // The type numbers are limited before the cast, since they were stored unchecked and the enums
    // have no meaning outside their range.
    chain.setReverbParameters (e.reverbEnabled,
                               (ReverbEngine::Type) juce::jlimit (0, ReverbEngine::numTypes - 1, e.reverbType),
                               e.reverbRoomSize, e.reverbDamping, e.reverbMix, e.reverbDiffuseSharp, freeze);
    chain.setReverbBeforeDelay (e.reverbBeforeDelay);
    chain.setDelayParameters (e.delayEnabled,
                              (EffectsChain::DelayType) juce::jlimit (0, EffectsChain::numDelayTypes - 1, e.delayType),
                              timeMs, e.delayFeedback, e.delayMix);
    chain.setChorusParameters (e.chorusEnabled,
                               (ModulationEffect::Type) juce::jlimit (0, ModulationEffect::numTypes - 1, e.chorusType),
                               rateHz, e.chorusDepth, e.chorusMix);
}
} // namespace

//==============================================================================
PartParameterMirror::PartParameterMirror (juce::AudioProcessorValueTreeState& parameterTree, const ParameterValueTable& values,
                                          GenerativeEngine& engine, SamplerEngine& sampler, EffectsChain& master,
                                          const ProcessorTransport& processorTransport, OutputStages& outputStages)
    : parameters (parameterTree), parameterValueTable (values), generativeEngine (engine), samplerEngine (sampler),
      masterEffects (master), transport (processorTransport), output (outputStages)
{
    // Gathers the limits once, so that applyEffects can bound values later without looking up
    // parameters by their string IDs.
    visitEffectParameters (
        parameterValueTable,
        [this] (const juce::String& id, const auto&, auto field)
        {
            // Only the continuous settings get a bound here; switches need none, and choices are
            // limited where they are used.
            if constexpr (std::is_same_v<decltype (field), float EffectSettings::*>)
            {
                // An ID the tree does not know adds no entry, which leaves that field unbounded in
                // applyEffects.
                if (const auto* parameter = parameters.getParameter (id))
                {
                    const auto& range = parameter->getNormalisableRange();
                    // The default comes as a normalised 0..1 value and is converted to real units,
                    // because it replaces a NaN in a field that holds real units.
                    effectBounds.push_back ({ field, range.start, range.end, parameter->convertFrom0to1 (parameter->getDefaultValue()) });
                }
            }
        },
        [] (const juce::String&, const auto&) {});
}

void PartParameterMirror::writeParameterFromModel (const juce::String& paramID, float value)
{
    // The flag spans the listener calls as well, since writeParameter notifies before it returns.
    // Unlike the loads below, this write does not take parameterLoadLock.
    const ScopedLoadingFlag loading (*this);
    writeParameter (paramID, value);
}

int PartParameterMirror::getSelectedPartIndex() const
{
    // With no parts the result is 0 as well, which is not a valid index then, so callers have to
    // check for an empty list themselves.
    const int count = (int) generativeEngine.getLiveTemplate().parts.size();

    if (count == 0)
        return 0;

    // The parameter counts from 1 and the result from 0. With 3 parts, 2 gives index 1, 5 gives
    // index 2, and 0 or a NaN gives index 0.
    const int v = whole (parameterValueTable.generativeSelectedPart.get());
    return v < 1 ? 0 : juce::jmin (v, count) - 1;
}

void PartParameterMirror::selectGenerativePartAndLoad (int index)
{
    // Held across the new number and the load together. In between, the parameters still show the
    // old part, and a write-back then would store its knobs into the newly selected one.
    const juce::ScopedLock sl (parameterLoadLock);
    const ScopedLoadingFlag loading (*this);

    // The number has to be written first, because the load finds its part through
    // getSelectedPartIndex.
    writeParameter (ParamIDs::generativeSelectedPart, (float) index + 1.0f);
    loadSelectedPartIntoParameters();
}

void PartParameterMirror::loadSelectedPartIntoParameters()
{
    const auto& templ = generativeEngine.getLiveTemplate();
    // Read once, so that the early return and the master block below act on the same answer even
    // if the mode changes meanwhile.
    const bool masterMode = masterFxMode.load();

    if (templ.parts.empty() && ! masterMode)
        return;

    // From here on the parameters change one by one. JUCE's CriticalSection is re-entrant, which
    // selectGenerativePartAndLoad relies on when it calls this with the lock already held.
    const juce::ScopedLock sl (parameterLoadLock);
    const ScopedLoadingFlag loading (*this);

    auto show = [this] (const juce::String& id, float value)
    {
        partParameterIds.insert (id);
        writeParameter (id, value);
    };

    if (! templ.parts.empty())
    {
        const int selected = getSelectedPartIndex();
        const auto& part = templ.parts[(size_t) selected];

        PartSettingsTable::visitRows ([&] (const auto& setting)
        {
            // Rows without a parameter ID are settings that no parameter shows.
            if (setting.parameterId != nullptr)
                show (setting.parameterId, shownSetting (part, setting));
        });

        visitEffectParameters (
            parameterValueTable,
            [&] (const juce::String& id, const auto&, auto field) { show (id, shownValue (part.effects.*field)); },
            [&] (const juce::String& id, const auto&) { show (id, shownValue (generativeEngine.isPartReverbFreeze (selected))); });

        // The automation chances are not rows of the settings table, so they are shown here and
        // stored by hand in writeSelectedPartBack.
        show (ParamIDs::generativeFilterCutoffAutomationChance, shownAutomationChance (part.automation[AutomationCutoff]));
        show (ParamIDs::generativeFilterResonanceAutomationChance, shownAutomationChance (part.automation[AutomationResonance]));
        show (ParamIDs::generativeVolumeAutomationChance, shownAutomationChance (part.automation[AutomationVolume]));
        show (ParamIDs::generativePanAutomationChance, shownAutomationChance (part.automation[AutomationPan]));
    }

    // Must come after the part's block: both write the same effect parameters, and in master mode
    // the master's values have to be the ones that remain.
    if (masterMode)
    {
        visitEffectParameters (
            parameterValueTable,
            [&] (const juce::String& id, const auto&, auto field) { show (id, shownValue (templ.masterEffectSettings.*field)); },
            [&] (const juce::String& id, const auto&) { show (id, shownValue (masterReverbFreeze.load())); });
    }
}

void PartParameterMirror::loadTemplateWideParameters()
{
    // Without a loaded template the parameters keep what they show.
    if (! generativeEngine.isTemplateLoaded())
        return;

    const auto& templ = generativeEngine.getLiveTemplate();

    // These four belong to the whole template; writeSelectedPartBack does not touch them, and
    // updateEngineParameters reads them directly.
    writeParameter (ParamIDs::generativeKeyRoot, (float) templ.key);
    writeParameter (ParamIDs::generativeKeyMode, (float) templ.mode);
    writeParameter (ParamIDs::generativeTempo, (float) templ.tempoBpm);
    writeParameter (ParamIDs::generativeMeter, (float) Tables::meterIndex (templ.meterNumerator, templ.meterDenominator));
}

//==============================================================================
void PartParameterMirror::updateEngineParameters() noexcept
{
    auto& templ = generativeEngine.getLiveTemplate();
    const auto& v = parameterValueTable;

    // The two gains do not depend on the selected part, so they follow their sources even when the
    // write-back is skipped.
    samplerEngine.setMasterGain (PolySynth::gainForDb (v.masterGain.get()));
    output.setTrimGainLinear (PolySynth::gainForDb (templ.loudnessTrimDb));

    // The message thread holds this lock while it fills the parameters from a part; writing the
    // parameters back then would store a mix of the old part and the new one.
    const juce::ScopedTryLock loadLock (parameterLoadLock);

    // The try-lock keeps this from waiting on a load. A skipped write-back loses nothing, as the
    // next call reads the parameters again. The flag is checked too, because
    // writeParameterFromModel raises no lock.
    if (loadLock.isLocked() && ! loadingPartParameters.load())
        writeSelectedPartBack();

    // While the key/scale plan runs, it owns the key.
    if (! templ.keyScalePlan.keyScaleScheduleEnabled)
        generativeEngine.setKey (choiceOf (v.generativeKeyRoot.get(), numPitchClasses),
                                           (GenerativeTemplate::Mode) choiceOf (v.generativeKeyMode.get(), numModes));

    const double tempo = transport.isFollowingHostTempo() ? transport.getHostTempo() : (double) v.generativeTempo.get();
    // Written as a negated comparison so that a NaN also becomes 20. A tempo of 0 gives 20 and one
    // of 500 gives 300.
    templ.tempoBpm = ! (tempo >= 20.0) ? 20.0 : juce::jmin (300.0, tempo);

    const auto meter = transport.isHostMeterValid() ? Tables::Meter { transport.getHostNumerator(), transport.getHostDenominator() }
                                                       : Tables::meterOptions[choiceOf (v.generativeMeter.get(), Tables::numMeters)];
    // At least 1 for both numbers; pushPartSoundSettings divides by the denominator.
    templ.meterNumerator = meter.numerator < 2 ? 1 : meter.numerator;
    templ.meterDenominator = meter.denominator < 2 ? 1 : meter.denominator;

    // Comes after the write-back, tempo and meter, which the pushes read from the template. Every
    // part is pushed, since tempo and automation reach the unselected ones too.
    for (int i = 0; i < (int) templ.parts.size(); ++i)
        pushPartSoundSettings (i);

    pushMasterEffects();
}

void PartParameterMirror::storeSelectedPartFromParameters() noexcept
{
    // A thread that already holds the lock gets through here, so within one thread it is the flag
    // that stops a write-back in the middle of a load. When either check fails the part stays as
    // it was, without any report to the caller.
    const juce::ScopedTryLock loadLock (parameterLoadLock);

    if (loadLock.isLocked() && ! loadingPartParameters.load())
        writeSelectedPartBack();
}

void PartParameterMirror::writeSelectedPartBack() noexcept
{
    // Callers must hold parameterLoadLock and have found the loading flag down.
    auto& templ = generativeEngine.getLiveTemplate();
    const auto& v = parameterValueTable;

    const int count = (int) templ.parts.size();
    const int s = getSelectedPartIndex();

    if (count > 0)
    {
        size_t rowIndex = 0;

        PartSettingsTable::visitRows ([&] (const auto& setting)
        {
            if (setting.parameterId != nullptr)
                storeSetting (templ, s, v.partSetting (rowIndex).get(), setting);

            // Counts rows without a parameter as well, because partSetting goes by the row's place
            // in the table. Counting only rows that have one would make each later setting read
            // its neighbour's value.
            ++rowIndex;
        });

        // The check across several fields waits until the loop has stored every row, so that it
        // does not judge a mix of new and old look-ahead settings.
        auto& part = templ.parts[(size_t) s];

        // A part must not wait on a chain of synced parts that in the end waits on it.
        if (part.lookAheadSyncEnabled && part.lookAheadEnabled && part.lookAheadWatchPart >= 0)
            part.lookAheadSyncEnabled = ! LookAheadLinks::watchChainReaches (templ.parts, part.lookAheadWatchPart, s);

        // Only the chance is written; the lane's mode and points stay as they are.
        part.automation[AutomationCutoff].chance = juce::jlimit (0.0f, 1.0f, v.generativeFilterCutoffAutomationChance.get());
        part.automation[AutomationResonance].chance = juce::jlimit (0.0f, 1.0f, v.generativeFilterResonanceAutomationChance.get());
        part.automation[AutomationVolume].chance = juce::jlimit (0.0f, 1.0f, v.generativeVolumeAutomationChance.get());
        part.automation[AutomationPan].chance = juce::jlimit (0.0f, 1.0f, v.generativePanAutomationChance.get());
    }

    // The effect parameters go to exactly one owner. In master mode the selected part's effects
    // and freeze stay untouched, and the master's are stored even when there are no parts.
    if (masterFxMode.load())
    {
        visitEffectParameters (
            v,
            [&] (const juce::String&, const auto& value, auto field) { storeParameter (templ.masterEffectSettings.*field, value.get()); },
            [&] (const juce::String&, const auto& value) { masterReverbFreeze.store (isOn (value.get())); });
    }
    else if (count > 0)
    {
        auto& part = templ.parts[(size_t) s];

        visitEffectParameters (
            v,
            [&] (const juce::String&, const auto& value, auto field) { storeParameter (part.effects.*field, value.get()); },
            [&] (const juce::String&, const auto& value) { generativeEngine.setPartReverbFreeze (s, isOn (value.get())); });
    }
}

void PartParameterMirror::pushPartSoundSettings (int partIndex) noexcept
{
    const auto& templ = generativeEngine.getLiveTemplate();

    if (partIndex < 0 || partIndex >= (int) templ.parts.size())
        return;

    const auto& part = templ.parts[(size_t) partIndex];
    const int channel = part.midiChannel;
    const double tempo = templ.tempoBpm;
    // Synced effects run at the part's own pace: with a multiplier of 2 at tempo 120, k is 240 and
    // a one-beat delay lasts 250 ms instead of 500.
    const double k = juce::jmax (1.0, (double) part.tempoMultiplier * tempo);
    // The length of one measure at the template's tempo, without the part's multiplier: 4/4 at 120
    // gives 2 s, and 6/8 at 120 gives 1.5 s.
    const double measureSeconds = 4.0 / templ.meterDenominator * templ.meterNumerator * 60.0 / juce::jmax (1.0, tempo);
    // The index test comes first so that the switch is never looked up past the number of flags.
    const bool freeze = partIndex < GenerativeEngine::numFlags && generativeEngine.isPartReverbFreeze (partIndex);

    // The engine evaluated the part's automation for this block; an active lane takes the place
    // of the part's own setting without changing it.
    auto automated = [&] (AutomationTarget target, float own)
    {
        // There may be fewer part states than parts; a part without one uses its own setting.
        if (partIndex < (int) generativeEngine.getNumPartStates())
        {
            const auto& output = generativeEngine.getPartState ((size_t) partIndex).automation[target];

            if (output.active.load (std::memory_order_relaxed))
                return output.value.load (std::memory_order_relaxed);
        }

        return own;
    };

    // A part on an invalid channel sets nothing of its own, yet it can still reach the preview
    // channel below.
    if (SamplerEngine::isValidChannel (channel))
    {
        auto& synth = samplerEngine.synth;

        synth.setChannelEnvelope (channel, { part.attack, part.decay, part.sustain, part.release });
        synth.setChannelLevel (channel, automated (AutomationVolume, part.gainDb), automated (AutomationPan, part.pan));
        synth.setChannelFilter (channel, automated (AutomationCutoff, part.filterCutoff),
                                automated (AutomationResonance, part.filterResonance));
        // The dial gives a length in measures, so the glide time follows tempo and meter: half a
        // measure of 2 s glides for 1 s. An amount of 0 switches the glide off.
        synth.setChannelGlide (channel, part.glideAmount > 0.0f,
                               (float) (glideDialToMeasures ((double) part.glideAmount) * measureSeconds));

        applyEffects (samplerEngine.getChannelEffects (channel), part.effects, effectBounds, freeze, k);
    }

    // Channel 16 previews the selected part's sound, so it carries that part's effects as well.
    if (partIndex == getSelectedPartIndex())
        applyEffects (samplerEngine.getChannelEffects (SamplerEngine::numChannels), part.effects, effectBounds, freeze, k);
}

void PartParameterMirror::pushMasterEffects() noexcept
{
    const auto& templ = generativeEngine.getLiveTemplate();

    // The master chain follows the template's tempo itself; no part's clock division applies.
    applyEffects (masterEffects, templ.masterEffectSettings, effectBounds, masterReverbFreeze.load(),
                  juce::jmax (1.0, templ.tempoBpm));
}

//==============================================================================
float PartParameterMirror::parameterValue (const juce::String& paramID) const noexcept
{
    // An unknown ID gives 0, which a caller cannot tell from a parameter that really stands at 0.
    if (auto* value = parameters.getRawParameterValue (paramID))
        return value->load (std::memory_order_relaxed);

    return 0.0f;
}

void PartParameterMirror::writeParameter (const juce::String& paramID, float value)
{
    // Unknown IDs are ignored.
    if (auto* parameter = parameters.getParameter (paramID))
    {
        // Callers pass real units, while setValue and the listeners expect the normalised 0..1
        // value.
        const float normalised = parameter->convertTo0to1 (value);
        parameter->setValue (normalised);
        // setValue alone tells nobody. The value tree refreshes its raw values from this message,
        // so without it a load that has just written the selected number would still read the old
        // one.
        parameter->sendValueChangedMessageToListeners (normalised);
    }
}

