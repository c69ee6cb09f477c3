// The three control tables of the "/orvo/" address space and the setters that write a row's value
// into the live template when the row's parameter does not show the addressed part.

#include "control/OscCommands.h"

#include "engine/GenerativeEngine.h"
#include "engine/LookAheadLinks.h"
#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

namespace
{
using Setter = OscCommands::Setter;
using Control = OscCommands::Control;

/** A value truncated toward zero; the handler has already clamped it to the parameter's range. */
int whole (float value) noexcept
{
    // Converting a float outside the range of int is undefined, so NaN, infinities and magnitudes
    // from 2.0e9 up, just under the largest int, become 0. Otherwise 2.7 gives 2 and -0.5 gives 0.
    return std::isfinite (value) && std::abs (value) < 2.0e9f ? (int) value : 0;
}

// Switch parameters arrive as 0 or 1; the halfway point decides for values between, and 0.5 itself
// counts as on.
bool isOn (float value) noexcept { return value >= 0.5f; }

// How a converted value is stored, chosen by the type of the setting.
void store (bool& field, float value) noexcept   { field = isOn (value); }
// Choice indexes also travel as floats, so an int field takes the whole part: 3.0 is stored as 3.
void store (int& field, float value) noexcept    { field = whole (value); }
void store (float& field, float value) noexcept  { field = value; }
void store (double& field, float value) noexcept { field = (double) value; }

// Restricted to enums so that it never competes with the overloads above. These take the field by
// non-const reference, so a setting of another type fails to compile instead of being converted
// silently.
template <typename Enum, typename = std::enable_if_t<std::is_enum_v<Enum>>>
void store (Enum& field, float value) noexcept
{
    // The number becomes the enumerator with that value and is not checked here, so the choices of
    // the row's parameter must stand in the order of the enum.
    field = (Enum) whole (value);
}

// Looks the part up at the moment of writing. The setters sit in tables that outlive a template,
// so they keep an index and never a part's address; null means that the live template has no such
// part, and the setters then do nothing.
GenerativePart* partAt (GenerativeEngine& engine, int partIndex) noexcept
{
    auto& parts = engine.getLiveTemplate().parts;
    return partIndex >= 0 && partIndex < (int) parts.size() ? &parts[(size_t) partIndex] : nullptr;
}

/** A setter writing one field of the addressed part of the live template. */
template <typename Field>
Setter onPart (Field GenerativePart::*field)
{
    // Only the pointer to member is captured. The engine and the part come with each call, so one
    // row of the table serves the same setting of whichever part was addressed.
    return [field] (GenerativeEngine& engine, int partIndex, float value)
    {
        if (auto* part = partAt (engine, partIndex))
            store (part->*field, value);
    };
}

/** A setter writing one effect setting of the addressed part of the live template. */
template <typename Field>
Setter onPartEffect (Field EffectSettings::*field)
{
    // Works as onPart does, one level deeper: the member pointer is applied to the part's own
    // effects, while onMaster applies the same kind of pointer to the template's master settings.
    return [field] (GenerativeEngine& engine, int partIndex, float value)
    {
        if (auto* part = partAt (engine, partIndex))
            store (part->effects.*field, value);
    };
}

/** A setter writing one master-effect setting of the live template; the part index is ignored. */
template <typename Field>
Setter onMaster (Field EffectSettings::*field)
{
    // Needs no partAt check, since the template holds the master settings directly; applyControl
    // passes -1 as the part.
    return [field] (GenerativeEngine& engine, int, float value) { store (engine.getLiveTemplate().masterEffectSettings.*field, value); };
}

/** The clock and chord-rate rows: a choice of the row's numbers. */
Setter numberChoiceSetter (float GenerativePart::*field, const PartParameterShape& shape)
{
    // The value is an index into the row's list, not the number itself. It is limited to the list,
    // so with four choices a value of 7 stores the number of choice 3. The list must have at least
    // one entry.
    return [field, choices = shape.numberChoices, count = shape.numChoices] (GenerativeEngine& engine, int partIndex, float value)
    {
        if (auto* part = partAt (engine, partIndex))
            part->*field = choices[juce::jlimit (0, count - 1, whole (value))].value;
    };
}

/** "chord/arp": a chance of 0 turns the arpeggio off. */
void setArpeggioChance (GenerativeEngine& engine, int p, float value)
{
    if (auto* part = partAt (engine, p))
    {
        // Both fields are set together so that the switch and the chance cannot disagree: 0.3
        // turns the arpeggio on with a chance of 0.3, and 0 turns it off and also stores 0, so the
        // earlier chance is not kept.
        part->chordArpeggiate = value > 0.0f;
        part->chordArpeggiateProbability = value;
    }
}

// The target doubles as the index into the part's automation lanes, so the lanes must stand in the
// order of AutomationTarget. Only the lane's chance changes here.
Setter automationChanceSetter (AutomationTarget target)
{
    return [target] (GenerativeEngine& engine, int partIndex, float value)
    {
        if (auto* part = partAt (engine, partIndex))
            part->automation[(size_t) target].chance = value;
    };
}

// Says which setting a lookAheadSetter replaces. The chance row stands for two of them, the link's
// switch and its probability.
enum class LookAheadRow { watch, sync, mode, measures, chance };

/** The look-ahead rows: each replaces one of the part's look-ahead settings and then checks the
    whole link again. A follower that waits on its leader's rhythm (sync) must not be part of a
    chain that leads back to itself, or every part of the loop would wait for the others. */
Setter lookAheadSetter (LookAheadRow row)
{
    // One function serves the five rows because the settings depend on each other: a new watched
    // part, sync switched on or a chance raised from 0 can each complete a loop.
    return [row] (GenerativeEngine& engine, int p, float value)
    {
        auto& parts = engine.getLiveTemplate().parts;
        const int n = (int) parts.size();

        // The index is checked here instead of through partAt because the link check below needs
        // the whole list and its size as well.
        if (p < 0 || p >= n)
            return;

        auto& part = parts[(size_t) p];
        // The present settings are copied first, so the row's change is judged together with the
        // others before anything is written back to the part.
        bool enabled = part.lookAheadEnabled;
        int watched = part.lookAheadWatchPart;
        bool sync = part.lookAheadSyncEnabled;
        int mode = (int) part.lookAheadMode;
        float measures = part.lookAheadMeasures;
        float probability = part.lookAheadProbability;

        switch (row)
        {
            // The watch row takes a part number counted from 1, which nativeValue has already
            // lowered by one: the argument 3 arrives here as 2 and means the third part.
            case LookAheadRow::watch:    watched = whole (value); break;
            case LookAheadRow::sync:     sync = isOn (value); break;
            case LookAheadRow::mode:     mode = whole (value); break;
            case LookAheadRow::measures:
            {
                const auto& choices = PartSettingsTable::lookAheadMeasureChoices;
                // The value is an index into the list of measure choices, limited to its ends, and
                // what gets stored is the number found there.
                measures = choices[juce::jlimit (0, (int) std::size (choices) - 1, whole (value))].value;
                break;
            }
            case LookAheadRow::chance:
                // A chance of 0 switches the link off and anything above switches it on, so this
                // row can also bring a sync setting that was dormant back into play.
                enabled = value > 0.0f;
                probability = value;
                break;
        }

        // A link needs an existing part other than this one. With four parts, part 2 may watch 0,
        // 1 or 3; 2 is itself, and 4 and -1 do not exist.
        const bool linkValid = watched >= 0 && watched < n && watched != p;

        // The validity test comes first so that the walk starts from an existing part. If part 0
        // is to sync to part 1 while part 1 already waits on part 0, only the sync of part 0 is
        // dropped; its watched part, mode and chance stay. A link that is off is not checked, as
        // raising its chance later runs this test again.
        if (linkValid && enabled && sync && LookAheadLinks::watchChainReaches (parts, watched, p))
            sync = false;

        // An invalid link is stored as -1, watching nobody. This happens whichever row was sent,
        // so a link to a part that no longer exists is cleared by the next look-ahead message to
        // this part.
        part.lookAheadWatchPart = linkValid ? watched : -1;
        part.lookAheadSyncEnabled = sync;
        part.lookAheadMode = (GenerativePart::LookAheadMode) mode;
        part.lookAheadMeasures = measures;
        part.lookAheadEnabled = enabled;
        // The rows that leave the chance alone write it back through the same limit, so the stored
        // value ends up between 0 and 1 after each of them.
        part.lookAheadProbability = juce::jlimit (0.0f, 1.0f, probability);
    };
}

/** "pause/target": the choice "None" is 0 and "Part k" is k; a part never pauses itself. */
void setPauseTarget (GenerativeEngine& engine, int p, float value)
{
    auto& parts = engine.getLiveTemplate().parts;
    const int n = (int) parts.size();

    // Without this check the write below would index past the list; a message for an absent part
    // is dropped.
    if (p < 0 || p >= n)
        return;

    // Lowering the choice by one makes "None" -1 and "Part 3" index 2. A target past the last
    // part, or the part itself, is stored as -1 too, so that choosing "Part 3" for part index 2
    // means no target.
    const int t = whole (value) - 1;
    parts[(size_t) p].pauseTargetPart = t >= 0 && t < n && t != p ? t : -1;
}

/** The per-part reverb freeze lives in the engine, not in the template, and is never saved. */
void setPartReverbFreeze (GenerativeEngine& engine, int p, float value)
{
    // The bound is the number of flags the engine holds, not the template's part count, because
    // the flag is kept in the engine. No template edit takes place here.
    if (p >= 0 && p < GenerativeEngine::numFlags)
        engine.setPartReverbFreeze (p, isOn (value));
}

// The ID names the parameter that gives the value its range and type in nativeValue, so it is
// needed even where the setter does the writing. partNumberArg makes a row read its argument as a
// part number from 1 rather than as a choice index from 0 or a name.
Control row (const char* name, const juce::String& paramID, const char* unit, const char* description,
             Setter setter, bool partNumberArg = false)
{
    return { name, paramID, unit, description, std::move (setter), partNumberArg };
}

/** The setter of a part setting's row: the look-ahead rows check the whole link again, the
    number choices store their number, and the rest write the member itself. */
template <typename Setting>
Setter setterFor (const Setting& setting)
{
    using View = PartParameterShape::View;
    using Field = typename Setting::FieldType;
    // The view tells how the parameter's value relates to the stored member, and so which setter
    // can translate it back.
    const auto view = setting.parameterShape.view;

    // The mode row is recognised by the type of its field, before its view is looked at: plain
    // storing through onPart would skip the link check.
    if constexpr (std::is_same_v<Field, GenerativePart::LookAheadMode>)
        return lookAheadSetter (LookAheadRow::mode);

    switch (view)
    {
        // These views need more than one plain store: the value is shifted, checked against other
        // parts or spread over two fields.
        case View::watchedPart:     return lookAheadSetter (LookAheadRow::watch);
        case View::lookAheadSync:   return lookAheadSetter (LookAheadRow::sync);
        case View::lookAheadChance: return lookAheadSetter (LookAheadRow::chance);
        case View::pausedPart:      return setPauseTarget;
        case View::arpeggioChance:  return setArpeggioChance;
        case View::numberChoice:
            // numberChoiceSetter takes a float member, so for other field types this branch must
            // be discarded at compile time or the template would not build. A number choice on
            // such a field falls through to onPart.
            if constexpr (std::is_same_v<Field, float>)
            {
                // The look-ahead measures are a number choice as well, but belong to the link, so
                // they are picked out before the general case.
                if (setting.member == &GenerativePart::lookAheadMeasures)
                    return lookAheadSetter (LookAheadRow::measures);

                return numberChoiceSetter (setting.member, setting.parameterShape);
            }
            break;
        case View::stored:
            break;
    }

    // Reached by stored settings: the parameter's value goes into the member as it is, converted
    // only by store.
    return onPart (setting.member);
}

/** The rows of the part settings that have an address, in their places. */
std::vector<Control> partSettingRows()
{
    // Each row carries its place until the sort is done; the place is not part of a Control.
    std::vector<std::pair<int, Control>> placed;

    PartSettingsTable::visitRows ([&] (const auto& setting)
    {
        if (setting.oscSuffix == nullptr)
            return;

        // The value is read through a parameter, so a setting that has an address must have a
        // parameter ID too.
        jassert (setting.parameterId != nullptr);
        const bool partNumberArg = setting.parameterShape.view == PartParameterShape::View::watchedPart;
        // A negative position means no fixed place and sorts behind the placed rows.
        placed.emplace_back (setting.oscPosition < 0 ? std::numeric_limits<int>::max() : setting.oscPosition,
                             row (setting.oscSuffix, setting.parameterId, setting.oscUnit, setting.oscDescription,
                                  setterFor (setting), partNumberArg));
    });

    // A stable sort keeps rows of equal position in the order of the settings table. Positions 2,
    // -1, 0, -1 give the third row, the first, the second and the fourth.
    std::stable_sort (placed.begin(), placed.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Control> rows;

    // The places have done their work; the rows are moved out in sorted order.
    for (auto& entry : placed)
        rows.push_back (std::move (entry.second));

    return rows;
}
} // namespace

//==============================================================================
juce::String OscCommands::partAddress (int partNumber, const juce::String& suffix)
{
    // The number counts from 1, as users see parts: 3 and "mute" give "/orvo/part/3/mute". Callers
    // holding an index must add one.
    return "/orvo/part/" + juce::String (partNumber) + "/" + suffix;
}

// These rows have no setter, since their parameters do not change meaning with the selected part;
// applyControl writes them through the parameter in each case.
const std::vector<OscCommands::GlobalControl>& OscCommands::globalControls()
{
    // A short form for the list below. It holds references to the ParamIDs constants and is used
    // only while the table is built.
    struct Row
    {
        const char* name;
        const juce::String& paramID;
        const char* unit;
        const char* description;
        bool keyScale;
    };

    // Built at the first call, which C++ lets only one thread do, and constant from then on.
    // Targets in the address table refer to rows by index, so the order must not change while the
    // program runs.
    static const std::vector<GlobalControl> table = []
    {
        using namespace ParamIDs;
        // The last column marks the rows that the Key/Scale Arrangement takes over: applyControl
        // refuses key and scale while its schedule is enabled.
        const Row rows[] {
            { "tempo", generativeTempo, "BPM", "Tempo", false },
            { "key", generativeKeyRoot, "", "Key (flats work: Db Eb Gb Ab Bb)", true },
            { "scale", generativeKeyMode, "", "Scale", true },
            { "meter", generativeMeter, "", "Meter", false },
            { "master/gain", masterGain, "dB", "Master gain", false },
            { "metronome/on", metronomeEnabled, "", "Metronome on/off", false },
            { "metronome/volume", metronomeGain, "dB", "Metronome volume", false },
        };

        std::vector<GlobalControl> list;

        for (const auto& r : rows)
            list.push_back ({ r.name, r.paramID, r.unit, r.description, r.keyScale });

        return list;
    }();

    return table;
}

// The parameter IDs here have a second use: isMasterEffectParameter searches them to tell which
// parameters change owner in Master FX mode. A new row therefore also changes how the same
// parameter is written for the selected part.
const std::vector<OscCommands::Control>& OscCommands::masterControls()
{
    // Only reverb/freeze has an empty setter, because its state is not in the template.
    // applyControl treats a missing setter as the master reverb freeze, so another row without one
    // would switch the freeze too.
    static const std::vector<Control> table = []
    {
        using namespace ParamIDs;
        using E = EffectSettings;

        return std::vector<Control> {
            row ("reverb/on", generativeReverbEnabled, "", "Master reverb on/off", onMaster (&E::reverbEnabled)),
            row ("reverb/type", generativeReverbType, "", "Master reverb type", onMaster (&E::reverbType)),
            row ("reverb/size", generativeReverbRoomSize, "", "Master reverb size", onMaster (&E::reverbRoomSize)),
            row ("reverb/damping", generativeReverbDamping, "", "Master reverb damping", onMaster (&E::reverbDamping)),
            row ("reverb/mix", generativeReverbMix, "", "Master reverb mix", onMaster (&E::reverbMix)),
            row ("reverb/diffuse", generativeReverbDiffuseSharp, "", "Master reverb diffuse/sharp switch", onMaster (&E::reverbDiffuseSharp)),
            row ("reverb/beforedelay", generativeReverbBeforeDelay, "", "Master reverb before delay", onMaster (&E::reverbBeforeDelay)),
            row ("reverb/freeze", generativeReverbFreeze, "", "Freeze the master reverb tail", {}),
            row ("delay/on", generativeDelayEnabled, "", "Master delay on/off", onMaster (&E::delayEnabled)),
            row ("delay/type", generativeDelayType, "", "Master delay type", onMaster (&E::delayType)),
            row ("delay/time", generativeDelayTime, "ms", "Master delay time", onMaster (&E::delayTimeMs)),
            row ("delay/feedback", generativeDelayFeedback, "", "Master delay feedback", onMaster (&E::delayFeedback)),
            row ("delay/mix", generativeDelayMix, "", "Master delay mix", onMaster (&E::delayMix)),
            row ("delay/sync", generativeDelaySyncEnabled, "", "Master delay time follows the tempo", onMaster (&E::delaySyncEnabled)),
            row ("delay/division", generativeDelaySyncDivision, "", "Master delay tempo division", onMaster (&E::delaySyncDivision)),
            row ("chorus/on", generativeChorusEnabled, "", "Master chorus on/off", onMaster (&E::chorusEnabled)),
            row ("chorus/type", generativeChorusType, "", "Master chorus type", onMaster (&E::chorusType)),
            row ("chorus/rate", generativeChorusRate, "Hz", "Master chorus rate", onMaster (&E::chorusRate)),
            row ("chorus/depth", generativeChorusDepth, "", "Master chorus depth", onMaster (&E::chorusDepth)),
            row ("chorus/mix", generativeChorusMix, "", "Master chorus mix", onMaster (&E::chorusMix)),
            row ("chorus/sync", generativeChorusSyncEnabled, "", "Master chorus rate follows the tempo", onMaster (&E::chorusSyncEnabled)),
            row ("chorus/division", generativeChorusSyncDivision, "", "Master chorus tempo division", onMaster (&E::chorusSyncDivision)),
        };
    }();

    return table;
}

// The effect rows share parameter IDs with masterControls and differ in their setters, which write
// into the addressed part.
const std::vector<OscCommands::Control>& OscCommands::partControls()
{
    static const std::vector<Control> table = []
    {
        using namespace ParamIDs;
        using E = EffectSettings;

        // The part settings come first, in the places they ask for, and the effect and automation
        // rows follow in the order written here.
        auto rows = partSettingRows();
        // The freeze row uses a setter of its own because that flag is in the engine. The
        // automation rows have no counterpart in the master table, so their parameters show the
        // selected part even in Master FX mode.
        rows.insert (rows.end(), {
            row ("reverb/on", generativeReverbEnabled, "", "Reverb on/off", onPartEffect (&E::reverbEnabled)),
            row ("reverb/type", generativeReverbType, "", "Reverb type", onPartEffect (&E::reverbType)),
            row ("reverb/size", generativeReverbRoomSize, "", "Reverb size", onPartEffect (&E::reverbRoomSize)),
            row ("reverb/damping", generativeReverbDamping, "", "Reverb damping", onPartEffect (&E::reverbDamping)),
            row ("reverb/mix", generativeReverbMix, "", "Reverb mix", onPartEffect (&E::reverbMix)),
            row ("reverb/diffuse", generativeReverbDiffuseSharp, "", "Reverb diffuse/sharp switch", onPartEffect (&E::reverbDiffuseSharp)),
            row ("reverb/beforedelay", generativeReverbBeforeDelay, "", "Reverb before delay", onPartEffect (&E::reverbBeforeDelay)),
            row ("reverb/freeze", generativeReverbFreeze, "", "Freeze the reverb tail", setPartReverbFreeze),
            row ("delay/on", generativeDelayEnabled, "", "Delay on/off", onPartEffect (&E::delayEnabled)),
            row ("delay/type", generativeDelayType, "", "Delay type", onPartEffect (&E::delayType)),
            row ("delay/time", generativeDelayTime, "ms", "Delay time", onPartEffect (&E::delayTimeMs)),
            row ("delay/feedback", generativeDelayFeedback, "", "Delay feedback", onPartEffect (&E::delayFeedback)),
            row ("delay/mix", generativeDelayMix, "", "Delay mix", onPartEffect (&E::delayMix)),
            row ("delay/sync", generativeDelaySyncEnabled, "", "Delay time follows the tempo", onPartEffect (&E::delaySyncEnabled)),
            row ("delay/division", generativeDelaySyncDivision, "", "Delay tempo division", onPartEffect (&E::delaySyncDivision)),
            row ("chorus/on", generativeChorusEnabled, "", "Modulation on/off", onPartEffect (&E::chorusEnabled)),
            row ("chorus/type", generativeChorusType, "", "Modulation type", onPartEffect (&E::chorusType)),
            row ("chorus/rate", generativeChorusRate, "Hz", "Modulation rate", onPartEffect (&E::chorusRate)),
            row ("chorus/depth", generativeChorusDepth, "", "Modulation depth", onPartEffect (&E::chorusDepth)),
            row ("chorus/mix", generativeChorusMix, "", "Modulation mix", onPartEffect (&E::chorusMix)),
            row ("chorus/sync", generativeChorusSyncEnabled, "", "Modulation rate follows the tempo", onPartEffect (&E::chorusSyncEnabled)),
            row ("chorus/division", generativeChorusSyncDivision, "", "Modulation tempo division", onPartEffect (&E::chorusSyncDivision)),
            row ("automation/cutoff", generativeFilterCutoffAutomationChance, "", "Chance the recorded Cutoff lane plays",
                 automationChanceSetter (AutomationCutoff)),
            row ("automation/resonance", generativeFilterResonanceAutomationChance, "", "Chance the recorded Resonance lane plays",
                 automationChanceSetter (AutomationResonance)),
            row ("automation/volume", generativeVolumeAutomationChance, "", "Chance the Volume lane plays",
                 automationChanceSetter (AutomationVolume)),
            row ("automation/pan", generativePanAutomationChance, "", "Chance the Pan lane plays", automationChanceSetter (AutomationPan)),
        });

        return rows;
    }();

    return table;
}
