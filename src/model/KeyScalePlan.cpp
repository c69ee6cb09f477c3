/*
 * Converts a key/scale plan to and from properties of a template's root object. On reading, each
 * list element goes through a reader that may reject it, the survivors are sorted by position, and
 * the single values follow. Those values keep what the plan already held when their key is
 * missing, apart from the enabled switch, which is then inferred, and the inner loop of a file
 * that says "loop". The order of reading matters: the inner loop depends on the schedule end, and
 * the enabled switch on the finished change list. Writing leaves out values that would say
 * nothing, such as loop details without an inner loop.
 */
#include "model/KeyScalePlan.h"

#include "model/JsonFields.h"
#include "model/ModelNames.h"

#include <algorithm>

using KeyScaleChange = GenerativeTemplate::KeyScaleChange;

void GenerativeTemplate::sortKeyScaleChanges (std::vector<KeyScaleChange>& changes)
{
    // Stable, so changes at the same measure and beat keep their order from the list. The beat
    // only decides within one measure: measure 2 beat 3.5 comes before measure 3 beat 1.
    std::stable_sort (changes.begin(), changes.end(), [] (const KeyScaleChange& a, const KeyScaleChange& b)
    {
        return a.measure < b.measure || (a.measure == b.measure && a.beat < b.beat);
    });
}

bool GenerativeTemplate::KeyScalePlan::operator== (const KeyScalePlan& other) const noexcept
{
    // Compares every field that the JSON form carries, beats exactly and without a tolerance. A
    // new field of a change has to be added here too, or plans that differ only in it count as
    // equal.
    const auto sameChange = [] (const KeyScaleChange& a, const KeyScaleChange& b)
    {
        return a.measure == b.measure && a.beat == b.beat && a.root == b.root && a.mode == b.mode
               && a.section == b.section && a.sectionNumber == b.sectionNumber;
    };

    // With both end iterators given, std::equal also compares the lengths, so a list that merely
    // begins like the other is unequal and neither is read past its end.
    return std::equal (keyScaleChanges.begin(), keyScaleChanges.end(),
                       other.keyScaleChanges.begin(), other.keyScaleChanges.end(), sameChange)
           && keyScaleScheduleEnd == other.keyScaleScheduleEnd
           && keyScaleScheduleEnabled == other.keyScaleScheduleEnabled
           && keyScaleInnerLoopEnabled == other.keyScaleInnerLoopEnabled
           && keyScaleLoopBackToMeasure == other.keyScaleLoopBackToMeasure
           && keyScaleLoopBackToBeat == other.keyScaleLoopBackToBeat
           && keyScaleLoopRepeatCount == other.keyScaleLoopRepeatCount
           && keyScaleLoopBodyEndMeasure == other.keyScaleLoopBodyEndMeasure
           && keyScaleLoopBodyEndBeat == other.keyScaleLoopBodyEndBeat
           && keyScaleLoopFirstPassEndMeasure == other.keyScaleLoopFirstPassEndMeasure
           && keyScaleLoopFirstPassEndBeat == other.keyScaleLoopFirstPassEndBeat
           && keyScaleOuterDurationMeasures == other.keyScaleOuterDurationMeasures;
}

std::optional<KeyScaleChange> readKeyScaleChange (const juce::var& element)
{
    auto* object = jsonfields::objectOf (element);

    if (object == nullptr)
        return std::nullopt;

    // A missing name reads as empty text and parses to -1, just as an unknown one does, so either
    // way the element is rejected below.
    const auto mode = parseModeName (jsonfields::get (*object, "mode").toString());
    const auto root = parsePitchClassName (jsonfields::get (*object, "root").toString());

    if (mode < 0 || root < 0)
        return std::nullopt;

    KeyScaleChange change;
    change.mode = (GenerativeTemplate::Mode) mode;
    change.root = root;

    // An editor inserts a change at measure 1 beat 1 whenever the first change is not there, so
    // nothing may lie before it.
    change.measure = std::max (1, jsonfields::toInt (jsonfields::get (*object, "measure")));
    change.beat = std::max (1.0, jsonfields::toDouble (jsonfields::get (*object, "beat")));
    // An unknown or missing section parses to -1 and is raised to 0, the "None" entry: unlike a
    // bad root or mode, it does not cost the whole change.
    change.section = (GenerativeTemplate::SongSection) std::max (0, parseSongSectionName (jsonfields::get (*object, "section").toString()));

    if (auto* number = jsonfields::find (*object, "sectionNumber"))
        change.sectionNumber = std::max (0, jsonfields::toInt (*number));

    return change;
}

std::vector<KeyScaleChange> readKeyScaleChanges (const juce::var& array)
{
    std::vector<KeyScaleChange> changes;

    // getArray gives nullptr for anything but an array, which leaves the list empty. An unreadable
    // element is skipped without affecting its neighbours.
    if (auto* elements = array.getArray())
        for (const auto& element : *elements)
            if (auto change = readKeyScaleChange (element))
                changes.push_back (*change);

    GenerativeTemplate::sortKeyScaleChanges (changes);
    return changes;
}

juce::var keyScaleChangeToJson (const KeyScaleChange& change)
{
    // The unique_ptr owns the object until release() hands it to the returned var, which then
    // keeps it alive by reference counting.
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("measure", change.measure);
    object->setProperty ("beat", change.beat);
    object->setProperty ("root", clampedName (change.root, pitchClassNames, numPitchClasses));
    object->setProperty ("mode", clampedName (change.mode, modeNames, numModes));

    if (change.section != GenerativeTemplate::NoSection)
    {
        object->setProperty ("section", clampedName (change.section, songSectionNames, numSongSections));

        // Written only inside the section branch, so a number stored on a change without a section
        // does not survive a save.
        if (change.sectionNumber > 0)
            object->setProperty ("sectionNumber", change.sectionNumber);
    }

    return object.release();
}

juce::var keyScaleChangesToJson (const std::vector<KeyScaleChange>& changes)
{
    juce::Array<juce::var> array;

    for (const auto& change : changes)
        array.add (keyScaleChangeToJson (change));

    return array;
}

void readKeyScalePlan (const juce::DynamicObject& root, GenerativeTemplate::KeyScalePlan& plan)
{
    using namespace jsonfields;

    // Assigned without a check for the key: a root object that has no change list empties the
    // plan's list instead of keeping the old one.
    plan.keyScaleChanges = readKeyScaleChanges (get (root, "keyScaleChanges"));

    // Text other than "loop" or "end" parses to 0, hold, so an unknown name overwrites the old
    // value here.
    if (auto* end = find (root, "keyScaleScheduleEnd"))
        plan.keyScaleScheduleEnd = (GenerativeTemplate::KeyScaleScheduleEnd) parseKeyScaleScheduleEndName (end->toString());

    if (auto* value = find (root, "keyScaleOuterDurationMeasures"))
        plan.keyScaleOuterDurationMeasures = std::max (0.0, toDouble (*value));

    // Older files said "loop" where they meant the inner loop and had no switch for it.
    if (auto* value = find (root, "keyScaleInnerLoopEnabled"))
        plan.keyScaleInnerLoopEnabled = toBool (*value);
    else if (plan.keyScaleScheduleEnd == GenerativeTemplate::ScheduleLoop)
    {
        // Reached only when the switch key is absent. "loop" alone becomes inner loop on with the
        // end set to hold, while "loop" next to a switch, even a false one, stays the schedule
        // end.
        plan.keyScaleInnerLoopEnabled = true;
        plan.keyScaleScheduleEnd = GenerativeTemplate::ScheduleHold;
    }

    // The inference counts the changes that survived reading: three elements of which two are
    // unreadable leave one change, and the schedule stays disabled.
    if (auto* value = find (root, "keyScaleScheduleEnabled"))
        plan.keyScaleScheduleEnabled = toBool (*value);
    else
        plan.keyScaleScheduleEnabled = plan.keyScaleChanges.size() >= 2;

    if (auto* value = find (root, "keyScaleLoopBackToMeasure"))
        plan.keyScaleLoopBackToMeasure = std::max (1, toInt (*value));

    if (auto* value = find (root, "keyScaleLoopBackToBeat"))
        plan.keyScaleLoopBackToBeat = std::max (1.0, toDouble (*value));

    if (auto* value = find (root, "keyScaleLoopRepeatCount"))
        plan.keyScaleLoopRepeatCount = std::max (0, toInt (*value));

    // The floor is 0 here, not 1 as for the loop-back position, because the writer takes an end
    // measure of 0 to mean that there is no end to store.
    if (auto* value = find (root, "keyScaleLoopBodyEndMeasure"))
        plan.keyScaleLoopBodyEndMeasure = std::max (0, toInt (*value));

    if (auto* value = find (root, "keyScaleLoopFirstPassEndMeasure"))
        plan.keyScaleLoopFirstPassEndMeasure = std::max (0, toInt (*value));

    // The end beats are read whether or not their measure is present, and may be 0 as well.
    if (auto* value = find (root, "keyScaleLoopBodyEndBeat"))
        plan.keyScaleLoopBodyEndBeat = std::max (0.0, toDouble (*value));

    if (auto* value = find (root, "keyScaleLoopFirstPassEndBeat"))
        plan.keyScaleLoopFirstPassEndBeat = std::max (0.0, toDouble (*value));
}

void writeKeyScalePlan (const GenerativeTemplate::KeyScalePlan& plan, juce::DynamicObject& root)
{
    // Without changes the loop and duration settings are not saved either, whatever they hold.
    if (plan.keyScaleChanges.empty())
        return;

    root.setProperty ("keyScaleChanges", keyScaleChangesToJson (plan.keyScaleChanges));
    root.setProperty ("keyScaleScheduleEnd", keyScaleScheduleEndName (plan.keyScaleScheduleEnd));

    if (plan.keyScaleOuterDurationMeasures > 0.0)
        root.setProperty ("keyScaleOuterDurationMeasures", plan.keyScaleOuterDurationMeasures);

    // Both switches are written even when false, because the reader infers a missing one: a
    // disabled plan with two changes would otherwise come back enabled.
    root.setProperty ("keyScaleScheduleEnabled", plan.keyScaleScheduleEnabled);
    root.setProperty ("keyScaleInnerLoopEnabled", plan.keyScaleInnerLoopEnabled);

    // Loop details of a switched-off inner loop are not stored, so after a reload those fields
    // hold whatever the plan had before reading.
    if (! plan.keyScaleInnerLoopEnabled)
        return;

    root.setProperty ("keyScaleLoopBackToMeasure", plan.keyScaleLoopBackToMeasure);
    root.setProperty ("keyScaleLoopBackToBeat", plan.keyScaleLoopBackToBeat);

    if (plan.keyScaleLoopRepeatCount > 0)
        root.setProperty ("keyScaleLoopRepeatCount", plan.keyScaleLoopRepeatCount);

    // The measure decides for the pair: an end beat with measure 0 is dropped.
    if (plan.keyScaleLoopBodyEndMeasure > 0)
    {
        root.setProperty ("keyScaleLoopBodyEndMeasure", plan.keyScaleLoopBodyEndMeasure);
        root.setProperty ("keyScaleLoopBodyEndBeat", plan.keyScaleLoopBodyEndBeat);
    }

    if (plan.keyScaleLoopFirstPassEndMeasure > 0)
    {
        root.setProperty ("keyScaleLoopFirstPassEndMeasure", plan.keyScaleLoopFirstPassEndMeasure);
        root.setProperty ("keyScaleLoopFirstPassEndBeat", plan.keyScaleLoopFirstPassEndBeat);
    }
}
