/*
 * Converts a part's drum pattern and its lanes to and from JSON. Reading starts each lane from its
 * defaults and overwrites what the file supplies, clamping numbers on the way, so a partial lane
 * object still gives a complete lane. At part level, absent keys leave the part's current values
 * alone. Writing uses the same keys and stores the resolution by name, which is the form that
 * reading matches.
 */
#include "model/DrumJson.h"

#include "model/JsonFields.h"
#include "model/ModelNames.h"

namespace
{
template <typename Steps>
void readSteps (const juce::DynamicObject& object, const char* key, Steps& steps, int lowest, int highest)
{
    if (auto* array = jsonfields::get (object, key).getArray())
    {
        // Elements beyond the lane's steps are ignored, and a shorter array leaves the remaining
        // steps as they were.
        const auto count = juce::jmin (array->size(), (int) steps.size());

        // The clamp has to come before the narrowing cast: a stored 300 becomes 127 for a
        // velocity, whereas casting it first would wrap it to 44.
        for (int i = 0; i < count; ++i)
            steps[(size_t) i] = (std::uint8_t) juce::jlimit (lowest, highest, jsonfields::toInt (array->getReference (i)));
    }
}
} // namespace

DrumLane readDrumLane (const juce::DynamicObject& object)
{
    using namespace jsonfields;

    // Whatever the object leaves out keeps the value set here, apart from the key, which is
    // assigned in any case.
    DrumLane lane;
    lane.key = juce::jlimit (0, 127, toInt (get (object, "key")));

    if (auto* value = find (object, "euclidean"))
        lane.euclidean = toBool (*value);

    if (auto* value = find (object, "euclideanSteps"))
        lane.euclideanSteps = juce::jlimit (1, 32, toInt (*value));

    if (auto* value = find (object, "euclideanPulses"))
        lane.euclideanPulses = juce::jlimit (0, 32, toInt (*value));

    if (auto* value = find (object, "euclideanRotation"))
        lane.euclideanRotation = juce::jlimit (0, 31, toInt (*value));

    if (auto* value = find (object, "euclideanVelocity"))
        lane.euclideanVelocity = (std::uint8_t) juce::jlimit (1, 127, toInt (*value));

    if (auto* value = find (object, "muted"))
        lane.muted = toBool (*value);

    if (auto* value = find (object, "solo"))
        lane.solo = toBool (*value);

    if (auto* value = find (object, "volume"))
        lane.volume = juce::jlimit (0.0f, 4.0f, toFloat (*value));

    if (auto* value = find (object, "velocityLevel"))
        lane.velocityLevel = juce::jlimit (1, 127, toInt (*value));

    // A step's velocity and probability may be 0, but its ratchet count starts at 1.
    readSteps (object, "velocities", lane.velocities, 0, 127);
    readSteps (object, "probabilities", lane.probabilities, 0, 100);
    readSteps (object, "ratchets", lane.ratchets, 1, 4);
    return lane;
}

void readDrumFields (const juce::DynamicObject& object, GenerativePart& part)
{
    using namespace jsonfields;

    if (auto* value = find (object, "drumSteps"))
        part.drumSteps = juce::jlimit (1, 32, toInt (*value));

    if (auto* value = find (object, "drumSwing"))
        part.drumSwing = juce::jlimit (0.0f, 1.0f, toFloat (*value));

    // There are only two units: 2 and anything above it become 2, everything else becomes 1.
    if (auto* value = find (object, "drumSwingUnit"))
        part.drumSwingUnit = toInt (*value) >= 2 ? 2 : 1;

    if (auto* value = find (object, "drumResolution"))
    {
        const auto resolution = matchName (value->toString(), drumResolutionNames, numDrumResolutions);

        // A name that is not in the table leaves the part's resolution unchanged.
        if (resolution >= 0)
            part.drumResolution = resolution;
    }

    if (auto* lanes = get (object, "drumLanes").getArray())
    {
        // The old lanes go only once an array has been found, so a missing key keeps them while an
        // empty array removes them all.
        part.drumLanes.clear();

        for (const auto& element : *lanes)
            if (auto* laneObject = objectOf (element))
                if ((int) part.drumLanes.size() < DrumLane::maxLanesPerPart)
                    part.drumLanes.push_back (readDrumLane (*laneObject));
    }
}

juce::var drumLaneToJson (const DrumLane& lane)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("key", lane.key);
    object->setProperty ("euclidean", lane.euclidean);
    object->setProperty ("euclideanSteps", lane.euclideanSteps);
    object->setProperty ("euclideanPulses", lane.euclideanPulses);
    object->setProperty ("euclideanRotation", lane.euclideanRotation);
    object->setProperty ("euclideanVelocity", (int) lane.euclideanVelocity);
    object->setProperty ("muted", lane.muted);
    object->setProperty ("solo", lane.solo);
    object->setProperty ("volume", (double) lane.volume);
    object->setProperty ("velocityLevel", lane.velocityLevel);
    object->setProperty ("velocities", jsonfields::intArray (lane.velocities));
    object->setProperty ("probabilities", jsonfields::intArray (lane.probabilities));
    object->setProperty ("ratchets", jsonfields::intArray (lane.ratchets));
    // The returned var shares ownership of the object by reference count, so the unique_ptr must
    // release it rather than delete it.
    return object.release();
}

void writeDrumFields (const GenerativePart& part, juce::DynamicObject& object)
{
    // Drum settings held by a part of another kind are therefore not saved with it.
    if (part.kind != GenerativePart::Drum)
        return;

    object.setProperty ("drumSteps", part.drumSteps);
    object.setProperty ("drumResolution", clampedName (part.drumResolution, drumResolutionNames, numDrumResolutions));
    object.setProperty ("drumSwing", (double) part.drumSwing);
    object.setProperty ("drumSwingUnit", part.drumSwingUnit);

    juce::Array<juce::var> lanes;

    for (const auto& lane : part.drumLanes)
        lanes.add (drumLaneToJson (lane));

    // Written even when there are no lanes, so that reading it back clears the lanes of the part
    // it is read into.
    object.setProperty ("drumLanes", lanes);
}
