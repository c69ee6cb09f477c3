/*
 * Binds MIDI controllers to parameters and stores the bindings, along with the OSC switch and
 * port, in a settings file. The message thread owns the mapping list; each edit ends in publish,
 * which swaps in a snapshot with the parameter pointers already looked up, and handleController
 * reads only that. Learning runs the other way: a published pick lets the audio thread post the
 * next controller through learnFifo, and applyLearnedControllers turns it into a row, republishes
 * and saves. Two counters, learnsPosted and appliedLearns, tell the audio thread whether its
 * snapshot already includes what it posted.
 */
#include "processor/ExternalControlMap.h"

#include "base/AppFolders.h"
#include "processor/ParamIDs.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const settingsName = "ORVO External Control";
const char* const mappingsKey = "mappings";
const char* const oscEnabledKey = "oscEnabled";
const char* const oscPortKey = "oscPort";
constexpr int defaultOscPort = 8000;
constexpr int learnPollIntervalMs = 50;

int clampPort (int port) noexcept
{
    // Port 0 becomes 1 and 70000 becomes 65535, both when reading and when writing.
    return juce::jlimit (1, 65535, port);
}

/** Copies the text into a fixed buffer without allocating; false when it does not fit. */
bool copyID (const char* text, char* destination, size_t capacity) noexcept
{
    const auto length = std::strlen (text);

    // The terminator needs a byte too, so a buffer of 8 takes at most 7 bytes of text.
    if (length >= capacity)
        return false;

    std::memcpy (destination, text, length + 1);
    return true;
}
} // namespace

ExternalControlMap::ExternalControlMap()
    : mappings (defaultMappings())
{
    // handleController dereferences the published snapshot without a null check, so one must exist
    // from the start. No tree is attached yet, so its rows point at no parameter and move nothing.
    publish();
}

ExternalControlMap::~ExternalControlMap()
{
    stopTimer();
}

const ExternalControlMap::MappingList& ExternalControlMap::defaultMappings()
{
    // The controller numbers follow the MIDI standard's meaning where it has one (7 volume, 10 pan,
    // 11 expression, 71 resonance, 72 release, 73 attack, 74 brightness, 91 reverb, 93 chorus).
    static const MappingList defaults = []
    {
        const std::pair<int, juce::String> rows[] {
            { 7, ParamIDs::masterGain },
            { 10, ParamIDs::generativePartPan },
            { 11, ParamIDs::generativePartGain },
            { 73, ParamIDs::attack },
            { 80, ParamIDs::decay },
            { 79, ParamIDs::sustain },
            { 72, ParamIDs::release },
            { 71, ParamIDs::generativeFilterResonance },
            { 74, ParamIDs::generativeFilterCutoff },
            { 91, ParamIDs::generativeReverbMix },
            { 93, ParamIDs::generativeChorusMix },
        };

        MappingList list;
        for (const auto& [ccNumber, paramID] : rows)
            list.push_back ({ ExternalControlSource { ExternalControlSource::midiCC, 0, ccNumber, {} }, paramID });

        return list;
    }();

    return defaults;
}

std::unique_ptr<juce::PropertiesFile> ExternalControlMap::openSettings()
{
    return std::make_unique<juce::PropertiesFile> (AppFolders::settingsOptions (settingsName));
}

ExternalControlMap::OscSettings ExternalControlMap::readOscSettings()
{
    const auto settings = openSettings();
    OscSettings result;
    result.enabled = settings->getBoolValue (oscEnabledKey, false);
    result.port = clampPort (settings->getIntValue (oscPortKey, defaultOscPort));
    return result;
}

bool ExternalControlMap::writeOscSettings (bool enabled, int port)
{
    const auto settings = openSettings();
    settings->setValue (oscEnabledKey, enabled);
    settings->setValue (oscPortKey, clampPort (port));
    return settings->saveIfNeeded();
}

//==============================================================================
void ExternalControlMap::attachParameters (juce::AudioProcessorValueTreeState* tree)
{
    // Snapshots hold parameter pointers resolved when they were built, so a new tree takes effect
    // only through a fresh publish.
    parameterTree = tree;
    publish();
}

void ExternalControlMap::resetToDefaults()
{
    mappings = defaultMappings();
    publish();
}

void ExternalControlMap::clear()
{
    mappings.clear();
    publish();
}

// Drops the parameter's rows of both kinds, MIDI and OSC. Like clear and resetToDefaults, it
// changes only the list in memory; save writes it.
void ExternalControlMap::removeMappingsFor (const juce::String& paramID)
{
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return m.second == paramID; }),
                    mappings.end());
    publish();
}

// A missing file or key gives the defaults with error left untouched; only stored XML that yields
// no valid tree sets it. A list saved empty loads as empty, not as the defaults.
void ExternalControlMap::load (juce::String& error)
{
    const auto settings = openSettings();
    const auto useDefaults = [this]
    {
        mappings = defaultMappings();
        publish();
    };

    if (! settings->getFile().existsAsFile())
        return useDefaults();

    const auto xml = settings->getXmlValue (mappingsKey);

    if (xml == nullptr)
        return useDefaults();

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
    {
        error = "Couldn't parse saved MIDI CC mappings - starting from defaults instead.";
        return useDefaults();
    }

    // Rows are taken as they stand: one naming no parameter is kept, shown and saved, and does nothing.
    mappings.clear();

    for (const auto& child : tree)
    {
        ExternalControlSource source;
        // Any kind other than "osc", even a missing one, reads as a MIDI controller.
        source.kind = child.getProperty ("kind").toString() == "osc" ? ExternalControlSource::osc
                                                                     : ExternalControlSource::midiCC;
        source.midiChannel = (int) child.getProperty ("midiChannel", 0);
        source.ccNumber = (int) child.getProperty ("ccNumber", 0);
        source.oscAddress = child.getProperty ("oscAddress").toString();
        mappings.push_back ({ source, child.getProperty ("paramID").toString() });
    }

    publish();
}

void ExternalControlMap::save (juce::String& error) const
{
    const auto settings = openSettings();

    juce::ValueTree tree ("ExternalControlMappings");

    for (const auto& [source, paramID] : mappings)
    {
        juce::ValueTree row ("Mapping");
        row.setProperty ("kind", source.kind == ExternalControlSource::midiCC ? "midiCC" : "osc", nullptr);
        row.setProperty ("midiChannel", source.midiChannel, nullptr);
        row.setProperty ("ccNumber", source.ccNumber, nullptr);
        row.setProperty ("oscAddress", source.oscAddress, nullptr);
        row.setProperty ("paramID", paramID, nullptr);
        tree.appendChild (row, nullptr);
    }

    const auto xml = tree.createXml();
    settings->setValue (mappingsKey, xml.get());

    // saveIfNeeded also returns true when nothing had changed, so error is set only when a write
    // fails.
    if (! settings->saveIfNeeded())
        error = "Couldn't save MIDI CC mappings to " + settings->getFile().getFullPathName();
}

// The first row in list order wins, as in handleController, so both agree when a controller
// appears twice. The MIDI channel is not compared in either.
juce::String ExternalControlMap::targetForController (int ccNumber) const
{
    for (const auto& [source, paramID] : mappings)
        if (source.kind == ExternalControlSource::midiCC && source.ccNumber == ccNumber)
            return paramID;

    return {};
}

// Binds the controller to the pending parameter and ends the pick. Rows for the same controller
// number on any channel go, and so do the target's other rows, OSC included. From the defaults,
// learning 74 for the pan removes both 10 to pan and 74 to cutoff, leaving the cutoff without a
// controller.
void ExternalControlMap::learnController (int midiChannel, int ccNumber)
{
    if (pendingLearnParamID.isEmpty())
        return;

    const auto target = pendingLearnParamID;
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m)
                                    {
                                        return (m.first.kind == ExternalControlSource::midiCC && m.first.ccNumber == ccNumber)
                                               || m.second == target;
                                    }),
                    mappings.end());

    mappings.push_back ({ ExternalControlSource { ExternalControlSource::midiCC, midiChannel, ccNumber, {} }, target });
    pendingLearnParamID.clear();
    publish();
}

// Switching learn mode off cancels the pick through setPendingLearnParamID, which first applies
// any learn already posted. The timer is not stopped here; its callback stops it once nothing is
// left to do.
void ExternalControlMap::setLearning (bool shouldLearn)
{
    learning = shouldLearn;

    if (learning)
        startTimer (learnPollIntervalMs);

    if (! learning)
        setPendingLearnParamID ({});
}

void ExternalControlMap::setPendingLearnParamID (const juce::String& paramID)
{
    // A learn already posted belongs to the parameter picked before this one.
    applyLearnedControllers();

    pendingLearnParamID = paramID;
    publish();

    if (pendingLearnParamID.isNotEmpty())
        startTimer (learnPollIntervalMs);
}

// Drains the learns posted by the audio thread into the mapping list, then publishes and saves
// once if there were any. Runs from the timer and before each change of the pick.
void ExternalControlMap::applyLearnedControllers()
{
    auto changed = false;

    while (learnFifo.getNumReady() > 0)
    {
        LearnEvent event;
        {
            const auto scope = learnFifo.read (1);
            event = learnEvents[scope.startIndex1];
        }

        // Counted before learnController publishes, so the snapshot that first holds the new row
        // also carries the matching count. The audio thread would otherwise go on treating the
        // learn as in flight.
        ++appliedLearns;
        changed = true;

        // The audio thread learned for the parameter pending at that moment; a parameter picked
        // since then stays pending.
        const auto learnedID = juce::String::fromUTF8 (event.paramID);
        // If A was learned while B is now picked, A is put back just for learnController and B is
        // restored after it. If the pick is still A, newerPick is empty and the pick ends.
        const auto newerPick = pendingLearnParamID != learnedID ? pendingLearnParamID : juce::String();

        pendingLearnParamID = learnedID;
        learnController (event.midiChannel, event.ccNumber);
        pendingLearnParamID = newerPick;
    }

    if (! changed)
        return;

    // learnController published before the newer pick was restored, so this second snapshot is
    // what makes that pick visible to the audio thread.
    publish();

    juce::String ignoredError;
    save (ignoredError);
}

void ExternalControlMap::timerCallback()
{
    applyLearnedControllers();
    // publish may have found a reader inside and kept the old snapshots, so each tick tries again.
    releaseRetiredSnapshots();

    // Kept running while learn mode is on, so a learn that raced with a cancelled pick still lands.
    if (! learning && pendingLearnParamID.isEmpty() && learnFifo.getNumReady() == 0)
        stopTimer();
}

//==============================================================================
juce::RangedAudioParameter* ExternalControlMap::findParameter (const juce::String& paramID) const
{
    return parameterTree != nullptr ? parameterTree->getParameter (paramID) : nullptr;
}

// Builds a complete snapshot and swaps it in, so a reader sees either the old rows, pick and learn
// count or the new ones, never a mixture. The allocation and the parameter lookups happen here to
// keep them out of handleController.
void ExternalControlMap::publish()
{
    auto snapshot = std::make_unique<Snapshot>();

    for (const auto& [source, paramID] : mappings)
        if (source.kind == ExternalControlSource::midiCC)
            snapshot->midiRows.push_back ({ source.ccNumber, paramID, findParameter (paramID) });

    // An ID too long for the audio thread's buffer names no parameter of ours; it is not learned.
    snapshot->learnPending = pendingLearnParamID.isNotEmpty()
                             && copyID (pendingLearnParamID.toRawUTF8(), snapshot->pendingParamID, maxParamIDBytes);
    snapshot->pendingParameter = snapshot->learnPending ? findParameter (pendingLearnParamID) : nullptr;
    snapshot->appliedLearns = appliedLearns;

    // The old snapshot is retired rather than destroyed, because the audio thread may be reading
    // it. Releasing is tried only after the new pointer is stored; before that, a reader could
    // still arrive and load the old one.
    if (currentSnapshot != nullptr)
        retiredSnapshots.push_back (std::move (currentSnapshot));

    currentSnapshot = std::move (snapshot);
    publishedSnapshot.store (currentSnapshot.get());
    releaseRetiredSnapshots();
}

void ExternalControlMap::releaseRetiredSnapshots()
{
    // A reader that began before the new snapshot was stored may still hold an old one; once no
    // reader is inside, none can, because a later reader loads the new pointer.
    if (snapshotReaders.load() == 0)
        retiredSnapshots.clear();
}

//==============================================================================
void ExternalControlMap::handleControllerMessages (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;

        // The upper four bits 0xb mark a control change and the lower four hold the channel from
        // 0, so status 0xb2 is channel 3. Other messages and shorter ones are skipped.
        if (metadata.numBytes >= 3 && (data[0] & 0xf0) == 0xb0)
            handleController ((data[0] & 0x0f) + 1, data[1], data[2]);
    }
}

// Either teaches the pending parameter this controller or moves the parameter bound to it. Between
// posting a learn and receiving the snapshot that contains it, the posted fields stand in for the
// missing row.
void ExternalControlMap::handleController (int midiChannel, int ccNumber, int value) noexcept
{
    // The count must go up before the pointer is loaded. In the other order, the message thread
    // could see no readers and free the snapshot just loaded. Every way out has to take the count
    // down again.
    snapshotReaders.fetch_add (1);
    const auto* snapshot = publishedSnapshot.load();

    // A posted learn that the message thread has not yet folded into a snapshot still binds.
    const auto learnInFlight = learnsPosted > snapshot->appliedLearns;

    // While a learn is in flight, the snapshot may still show the old pick as pending; the first
    // test keeps a second controller from being bound to it.
    if (! learnInFlight && snapshot->learnPending)
    {
        const auto scope = learnFifo.write (1);

        // With the queue full nothing is posted and learnsPosted stays as it was, so a later
        // message can try again.
        if (scope.blockSize1 > 0)
        {
            auto& event = learnEvents[scope.startIndex1];
            event.midiChannel = midiChannel;
            event.ccNumber = ccNumber;
            std::memcpy (event.paramID, snapshot->pendingParamID, maxParamIDBytes);

            ++learnsPosted;
            // These copies outlast both the queue slot, which the message thread takes over once
            // scope ends, and the snapshot, which may be freed.
            postedCcNumber = ccNumber;
            std::memcpy (postedParamID, snapshot->pendingParamID, maxParamIDBytes);
            postedParameter = snapshot->pendingParameter;
        }

        // The message that teaches the binding moves nothing.
        snapshotReaders.fetch_sub (1);
        return;
    }

    juce::RangedAudioParameter* target = nullptr;

    // With learnsPosted at 1 and appliedLearns at 0, the learned controller already moves its new
    // parameter, whatever the old rows say about that number.
    if (learnInFlight && ccNumber == postedCcNumber)
    {
        target = postedParameter;
    }
    else
    {
        for (const auto& row : snapshot->midiRows)
        {
            // Rows that the learn in flight removes no longer count.
            if (learnInFlight && row.paramID == postedParamID)
                continue;

            if (row.ccNumber == ccNumber)
            {
                target = row.parameter;
                break;
            }
        }
    }

    // target points to the parameter itself, not into the snapshot, so the count can drop before
    // the host is notified.
    snapshotReaders.fetch_sub (1);
    moveParameter (target, value);
}

// Does nothing for null, which covers both an unbound controller and a row whose ID named no
// parameter. Value 0 gives 0.0, 64 about 0.504 and 127 exactly 1.0.
void ExternalControlMap::moveParameter (juce::RangedAudioParameter* parameter, int value) noexcept
{
    if (parameter == nullptr)
        return;

    // The controller spans the parameter's whole normalised range, following its skew.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, (float) value / 127.0f));
}
