/*
 * Converts a part's automation lanes to and from JSON. Reading fills the cutoff and resonance
 * lanes from the older curves first, then replaces a lane as a whole wherever the automation value
 * holds one under its target's name. Each lane read that way is moved onto the part's clock if
 * needed and then normalised. Writing marks timeline lanes as already moved, so loading them again
 * does not shift them twice.
 */
#include "model/AutomationJson.h"

#include "model/JsonFields.h"
#include "model/ModelNames.h"

namespace
{
void readOlderFilterCurves (const juce::DynamicObject& object, GenerativePart& part)
{
    using namespace jsonfields;

    auto length = 1.0f;

    if (auto* value = find (object, "filterAutomationLengthMeasures"))
        length = juce::jmax (0.01f, toFloat (*value));

    const struct { int target; const char* chanceKey; const char* curveKey; } older[] {
        { AutomationCutoff, "filterCutoffAutomationChance", "filterCutoffAutomationCurve" },
        { AutomationResonance, "filterResonanceAutomationChance", "filterResonanceAutomationCurve" },
    };

    for (const auto& keys : older)
    {
        auto& lane = part.automation[(size_t) keys.target];

        if (auto* chance = find (object, keys.chanceKey))
            lane.chance = juce::jlimit (0.0f, 1.0f, toFloat (*chance));

        auto* curve = get (object, keys.curveKey).getArray();

        // Without a curve the lane keeps its mode, length and points, but a chance read just above
        // still applies.
        if (curve == nullptr || curve->isEmpty())
            continue;

        const auto& range = automationTargetRanges[keys.target];
        const auto n = curve->size();

        lane.mode = AutomationLane::Loop;
        lane.length = length;
        lane.points.clear();

        for (int i = 0; i < n; ++i)
        {
            // Spreads the levels evenly with the last one at the loop's end: five levels over a
            // length of 2 land at 0, 0.5, 1, 1.5 and 2. A single level sits at 0, which avoids
            // dividing by n - 1 = 0.
            const auto position = n == 1 ? 0.0f : (float) i * length / (float) (n - 1);
            lane.points.push_back ({ position, range.normalise (toFloat (curve->getReference (i))) });
        }
    }
}

AutomationLane readLane (const juce::var& laneValue, const juce::DynamicObject& partObject)
{
    using namespace jsonfields;

    AutomationLane lane;
    bool follow = false;

    // An array counts as a lane value too, and rebuilds the lane from the defaults alone.
    if (auto* object = objectOf (laneValue))
    {
        lane.mode = (AutomationLane::Mode) parseAutomationModeName (get (*object, "mode").toString());

        if (auto* value = find (*object, "length"))
            lane.length = juce::jmax (0.01f, toFloat (*value));

        if (auto* value = find (*object, "chance"))
            lane.chance = juce::jlimit (0.0f, 1.0f, toFloat (*value));

        lane.snap = get (*object, "end").toString() == "snap";
        follow = toBool (get (*object, "follow"));

        if (auto* points = get (*object, "points").getArray())
        {
            for (const auto& element : *points)
            {
                auto* pair = element.getArray();

                if (pair != nullptr && pair->size() == 2)
                    lane.points.push_back ({ toFloat (pair->getReference (0)), toFloat (pair->getReference (1)) });
            }
        }
    }

    if (lane.mode == AutomationLane::Timeline && ! follow)
    {
        const auto enterMeasure = has (partObject, "arrangeEnterMeasure") ? toInt (get (partObject, "arrangeEnterMeasure")) : 1;
        // An entry of 5 gives a shift of 4, so bar 7 of the song becomes bar 3 of the part.
        // Entries below 1 count as 1 and shift nothing.
        const auto shift = (float) (juce::jmax (enterMeasure, 1) - 1);

        for (auto& point : lane.points)
            point.position -= shift;

        // Points from before the entry now lie below bar 1. They must be cut before normalise
        // runs, which would otherwise clamp them onto bar 1 and lose the level the curve has on
        // reaching it.
        if (enterMeasure >= 2)
            lane.points = AutomationLane::startingAtBarOne (std::move (lane.points));
    }

    // File points may come in any order and out of bounds, while valueAt needs them sorted.
    lane.normalise();
    return lane;
}

juce::var laneToJson (const AutomationLane& lane)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("mode", automationModeName (lane.mode));
    object->setProperty ("length", (double) lane.length);
    object->setProperty ("chance", (double) lane.chance);

    if (lane.snap)
        object->setProperty ("end", "snap");

    if (lane.mode == AutomationLane::Timeline)
        object->setProperty ("follow", true);

    juce::Array<juce::var> points;

    for (const auto& point : lane.points)
        points.add (juce::Array<juce::var> { (double) point.position, (double) point.value });

    object->setProperty ("points", points);
    // The returned var holds the object by reference count, so the unique_ptr has to let go of it.
    return object.release();
}
} // namespace

void readAutomationFields (const juce::DynamicObject& object, GenerativePart& part)
{
    readOlderFilterCurves (object, part);

    const auto automation = jsonfields::get (object, "automation");
    auto* lanes = jsonfields::objectOf (automation);

    if (lanes == nullptr)
        return;

    for (int target = 0; target < numAutomationTargets; ++target)
    {
        auto* laneValue = jsonfields::find (*lanes, automationTargetName (target));

        // A target without a usable value keeps the lane it had, including one just built from the
        // older keys.
        if (laneValue != nullptr && laneValue->isObject())
            part.automation[(size_t) target] = readLane (*laneValue, object);
    }
}

void writeAutomationFields (const GenerativePart& part, juce::DynamicObject& object)
{
    auto lanes = std::make_unique<juce::DynamicObject>();

    for (int target = 0; target < numAutomationTargets; ++target)
    {
        const auto& lane = part.automation[(size_t) target];

        // A lane that is off but still has points is written too, so switching automation off does
        // not lose its curve on saving.
        if (lane.mode != AutomationLane::Off || ! lane.points.empty())
            lanes->setProperty (automationTargetName (target), laneToJson (lane));
    }

    if (! lanes->getProperties().isEmpty())
        object.setProperty ("automation", lanes.release());
}
