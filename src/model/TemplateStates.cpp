/*
 * Converts named states between the template file's JSON and memory. Reading takes the array
 * element by element, checks name, key and mode first, then fills in tempo, restart measure, key
 * plan and part settings, and appends the state only when it is complete. Writing goes the other
 * way with the same property names, leaving out some properties that carry nothing. Both
 * directions keep list order, and the part settings are matched to the template's parts by
 * position alone, so neither may skip or reorder them.
 */
#include "model/TemplateStates.h"

#include "model/JsonFields.h"
#include "model/KeyScalePlan.h"
#include "model/ModelNames.h"

#include <algorithm>

using TemplateState = GenerativeTemplate::TemplateState;

namespace
{
// Fills a plan from its "arrangement" object. Limits are applied value by value, and no check
// relates one field to another, such as a loop's end to its start.
void readStatePlan (const juce::DynamicObject& plan, GenerativeTemplate::KeyScalePlan& out)
{
    using namespace jsonfields;

    out.keyScaleChanges = readKeyScaleChanges (get (plan, "changes"));
    out.keyScaleScheduleEnd
        = (GenerativeTemplate::KeyScaleScheduleEnd) parseKeyScaleScheduleEndName (get (plan, "end").toString());
    out.keyScaleScheduleEnabled = toBool (get (plan, "enabled"));
    out.keyScaleInnerLoopEnabled = toBool (get (plan, "innerLoop"));

    // The loop-back position counts from 1, so smaller values are raised to 1. When the property
    // is absent, the value already in the plan stays.
    if (auto* value = find (plan, "loopBackMeasure"))
        out.keyScaleLoopBackToMeasure = std::max (1, toInt (*value));

    if (auto* value = find (plan, "loopBackBeat"))
        out.keyScaleLoopBackToBeat = std::max (1.0, toDouble (*value));

    // For these counts and positions 0 is the lowest value, so a negative number in the file
    // becomes 0.
    out.keyScaleLoopRepeatCount = std::max (0, toInt (get (plan, "loopRepeat")));
    out.keyScaleLoopBodyEndMeasure = std::max (0, toInt (get (plan, "bodyEndMeasure")));
    out.keyScaleLoopBodyEndBeat = std::max (0.0, toDouble (get (plan, "bodyEndBeat")));
    out.keyScaleLoopFirstPassEndMeasure = std::max (0, toInt (get (plan, "firstPassEndMeasure")));
    out.keyScaleLoopFirstPassEndBeat = std::max (0.0, toDouble (get (plan, "firstPassEndBeat")));
    out.keyScaleOuterDurationMeasures = std::max (0.0, toDouble (get (plan, "outerDuration")));
}

TemplateState::PartSetting readPartSetting (const juce::var& element)
{
    TemplateState::PartSetting setting;

    // An element that is no object still takes its place, so settings stay aligned with parts.
    if (auto* object = jsonfields::objectOf (element))
    {
        // A setting's level is held between -100 and 12 dB; a stored 20 is read as 12.
        setting.muted = jsonfields::toBool (jsonfields::get (*object, "muted"));
        setting.volumeDb = juce::jlimit (-100.0f, 12.0f, jsonfields::toFloat (jsonfields::get (*object, "volumeDb")));

        // The loop runs over the known state fields and not over the file's keys, so an unknown
        // key is dropped and a field missing from the file gets no entry. Numbers are kept here as
        // they are read; a field's limits are applied by its setter in the state field table.
        if (auto* values = jsonfields::objectOf (jsonfields::get (*object, "values")))
            for (const auto& field : GenerativeTemplate::stateFields())
                if (auto* value = jsonfields::find (*values, field.name))
                    setting.values[field.name] = jsonfields::toDouble (*value);
    }

    return setting;
}

// Compares without regard to case, so "Verse" and "verse" count as one name.
bool nameIsTaken (const std::vector<TemplateState>& states, const juce::String& name)
{
    return std::any_of (states.begin(), states.end(),
                        [&name] (const TemplateState& state) { return state.name.equalsIgnoreCase (name); });
}

// Writes every plan field under the key that readStatePlan looks up. A key renamed here must be
// renamed there too, or the value is lost on the next load.
juce::var statePlanToJson (const GenerativeTemplate::KeyScalePlan& keyScalePlan)
{
    auto plan = std::make_unique<juce::DynamicObject>();
    plan->setProperty ("changes", keyScaleChangesToJson (keyScalePlan.keyScaleChanges));
    plan->setProperty ("end", keyScaleScheduleEndName (keyScalePlan.keyScaleScheduleEnd));
    plan->setProperty ("enabled", keyScalePlan.keyScaleScheduleEnabled);
    plan->setProperty ("innerLoop", keyScalePlan.keyScaleInnerLoopEnabled);
    plan->setProperty ("loopBackMeasure", keyScalePlan.keyScaleLoopBackToMeasure);
    plan->setProperty ("loopBackBeat", keyScalePlan.keyScaleLoopBackToBeat);
    plan->setProperty ("loopRepeat", keyScalePlan.keyScaleLoopRepeatCount);
    plan->setProperty ("bodyEndMeasure", keyScalePlan.keyScaleLoopBodyEndMeasure);
    plan->setProperty ("bodyEndBeat", keyScalePlan.keyScaleLoopBodyEndBeat);
    plan->setProperty ("firstPassEndMeasure", keyScalePlan.keyScaleLoopFirstPassEndMeasure);
    plan->setProperty ("firstPassEndBeat", keyScalePlan.keyScaleLoopFirstPassEndBeat);
    plan->setProperty ("outerDuration", keyScalePlan.keyScaleOuterDurationMeasures);
    // The returned var takes over the released object and counts references to it, so the
    // unique_ptr must let go first or the object would be deleted twice.
    return plan.release();
}

juce::var partSettingToJson (const TemplateState::PartSetting& setting)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("muted", setting.muted);
    object->setProperty ("volumeDb", (double) setting.volumeDb);

    // A setting without stored fields gets no "values" object, and reading it back gives an empty
    // map again.
    if (! setting.values.empty())
    {
        auto values = std::make_unique<juce::DynamicObject>();

        for (const auto& [fieldName, value] : setting.values)
            values->setProperty (fieldName, value);

        object->setProperty ("values", values.release());
    }

    return object.release();
}
} // namespace

std::vector<TemplateState> readTemplateStates (const juce::var& statesValue, double templateTempo)
{
    using namespace jsonfields;

    std::vector<TemplateState> states;
    // A value that is not an array gives no states and is not treated as an error.
    auto* elements = statesValue.getArray();

    if (elements == nullptr)
        return states;

    for (const auto& element : *elements)
    {
        auto* object = objectOf (element);

        // The limit counts the states kept so far, not the elements seen, so dropped elements use
        // up no places. Once the list is full, the remaining elements are passed over.
        if (object == nullptr || (int) states.size() >= GenerativeTemplate::maxStates)
            continue;

        TemplateState state;
        state.name = get (*object, "name").toString().trim();
        // Both parsers report an unknown name as a negative number, which is tested below before
        // the mode is cast to its enumeration.
        const auto key = parsePitchClassName (get (*object, "key").toString());
        const auto mode = parseModeName (get (*object, "mode").toString());

        // The name was trimmed above, so one made of blanks is empty here, and names differing
        // only in outer spaces collide. The earlier of two equal names wins.
        if (state.name.isEmpty() || key < 0 || mode < 0 || nameIsTaken (states, state.name))
            continue;

        state.key = key;
        state.mode = (GenerativeTemplate::Mode) mode;

        // A tempo in the file is limited to 20 to 400 BPM, so 500 becomes 400. The template's own
        // tempo is taken over without that limit.
        if (auto* tempo = find (*object, "tempoBpm"))
            state.tempoBpm = juce::jlimit (20.0f, 400.0f, toFloat (*tempo));
        else
            state.tempoBpm = (float) templateTempo;

        state.restartAtMeasure = juce::jlimit (0, 256, toInt (get (*object, "restartAtMeasure")));

        if (auto* plan = objectOf (get (*object, "arrangement")))
            readStatePlan (*plan, state.keyScalePlan);

        // Entry i belongs to part i. The list may be shorter or longer than the template's parts,
        // so code that uses it has to check the index.
        if (auto* settings = get (*object, "parts").getArray())
            for (const auto& setting : *settings)
                state.parts.push_back (readPartSetting (setting));

        // Appending last means a dropped element never reserves its name: a later valid state may
        // still use it.
        states.push_back (std::move (state));
    }

    return states;
}

juce::var templateStatesToJson (const std::vector<TemplateState>& states)
{
    juce::Array<juce::var> array;

    for (const auto& state : states)
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("name", state.name);
        object->setProperty ("key", clampedName (state.key, pitchClassNames, numPitchClasses));
        object->setProperty ("mode", clampedName (state.mode, modeNames, numModes));
        object->setProperty ("tempoBpm", (double) state.tempoBpm);

        // A restart measure of 0 is left out of the file.
        if (state.restartAtMeasure > 0)
            object->setProperty ("restartAtMeasure", state.restartAtMeasure);

        // A plan is written when it has changes or is enabled. With neither, the whole plan is
        // left out, whatever its loop fields hold.
        if (! state.keyScalePlan.keyScaleChanges.empty() || state.keyScalePlan.keyScaleScheduleEnabled)
            object->setProperty ("arrangement", statePlanToJson (state.keyScalePlan));

        juce::Array<juce::var> settings;

        for (const auto& setting : state.parts)
            settings.add (partSettingToJson (setting));

        // The array is written even when empty, and one entry is added per setting so that
        // positions survive a save and load.
        object->setProperty ("parts", settings);
        array.add (object.release());
    }

    return array;
}
