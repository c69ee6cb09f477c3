/*
 * Reads a MIDI file into memory, rewrites its tick timestamps as seconds and builds one
 * time-ordered index over all tracks. Reading checks path, size and time format in turn before the
 * conversion, and merging follows it. The merged list holds track and event positions instead of
 * copies, so it relies on the tracks staying unchanged afterwards. Note ends are then found on
 * that list, with the raw-byte tests for note-on and note-off deciding what counts.
 */
#include "engine/MidiFileEvents.h"

#include <algorithm>

namespace
{
juce::String sentence (const char* start, const juce::File& file)
{
    return juce::String (start) + file.getFullPathName();
}

/** A time format of 0 ticks per quarter, or SMPTE frames without subframes, would turn every
    timestamp into a division by zero. */
bool isUsableTimeFormat (short timeFormat) noexcept
{
    if (timeFormat > 0)
        return true;

    // In an SMPTE format the high byte is the negated frame rate and the low byte the ticks per
    // frame: 0xE728 holds -25 and 40.
    if (timeFormat < 0)
        return (-(timeFormat >> 8)) > 0 && (timeFormat & 0xff) > 0;

    return false;
}
} // namespace

std::unique_ptr<MidiFileEvents> MidiFileEvents::read (const juce::File& source, juce::String& error)
{
    error.clear();

    if (source.getFullPathName().isEmpty() || ! source.existsAsFile())
    {
        error = sentence ("MIDI file not found: ", source);
        return {};
    }

    // Checked before the stream is opened, so an oversized file is not parsed at all; one of
    // exactly the maximum size still passes.
    if (source.getSize() > maximumFileBytes)
    {
        error = sentence ("MIDI file is too large: ", source);
        return {};
    }

    juce::FileInputStream stream (source);

    if (! stream.openedOk())
    {
        error = sentence ("Couldn't open MIDI file: ", source);
        return {};
    }

    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<MidiFileEvents> events (new MidiFileEvents());

    // Note-offs are paired later on the merged list, in linear time; JUCE's own pairing is
    // quadratic in the number of unmatched note-ons.
    if (! events->file.readFrom (stream, false) || ! isUsableTimeFormat (events->file.getTimeFormat()))
    {
        error = sentence ("Not a valid MIDI file: ", source);
        return {};
    }

    // Must run once only: it overwrites the timestamps in place, and a second pass would take
    // seconds for ticks.
    events->convertTicksToSeconds();
    events->mergeTracks();
    return events;
}

int MidiFileEvents::getNumTracks() const noexcept
{
    return file.getNumTracks();
}

const juce::MidiMessageSequence& MidiFileEvents::getTrack (int trackIndex) const
{
    // The pointer is dereferenced directly, so the index must lie between 0 and getNumTracks() -
    // 1.
    return *file.getTrack (trackIndex);
}

const juce::MidiMessage& MidiFileEvents::getMergedEvent (int index) const
{
    const auto& where = merged[(size_t) index];
    return file.getTrack (where.track)->getEventPointer (where.event)->message;
}

bool MidiFileEvents::isNoteOn (const juce::MidiMessage& message) noexcept
{
    const auto* raw = message.getRawData();
    // The size is tested first so that raw[1] and raw[2] exist. Both data bytes must be below
    // 0x80, and a velocity of 0 is left to isNoteOff.
    return message.getRawDataSize() >= 3 && (raw[0] & 0xf0) == 0x90 && raw[1] < 0x80 && raw[2] != 0 && raw[2] < 0x80;
}

bool MidiFileEvents::isNoteOff (const juce::MidiMessage& message) noexcept
{
    const auto* raw = message.getRawData();

    // Besides guarding the reads, this keeps the note number below 128, which findNoteEnds needs
    // to index its table.
    if (message.getRawDataSize() < 3 || raw[1] >= 0x80)
        return false;

    return (raw[0] & 0xf0) == 0x80 || ((raw[0] & 0xf0) == 0x90 && raw[2] == 0);
}

std::optional<MidiFileEvents::MetaData> MidiFileEvents::metaEventData (const juce::MidiMessage& message,
                                                                      int metaType,
                                                                      int minimumBytes) noexcept
{
    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    // Three bytes are the least a meta event has here: 0xff, the type and one length byte. An
    // end-of-track event, FF 2F 00, just passes.
    if (size < 3 || raw[0] != 0xff || raw[1] != metaType)
        return std::nullopt;

    const auto length = juce::MidiMessage::readVariableLengthValue (raw + 2, size - 2);

    if (! length.isValid())
        return std::nullopt;

    // What remains after the two header bytes and the length field. For FF 51 03 07 A1 20 that is
    // 6 - 2 - 1 = 3, equal to the declared 3. If the declared length is larger, the smaller real
    // count is used.
    const auto present = size - 2 - length.bytesUsed;
    const auto available = std::min (present, length.value);

    if (available < minimumBytes)
        return std::nullopt;

    // The result points into the message and is valid only as long as the message's data is.
    return MetaData { raw + 2 + length.bytesUsed, available };
}

void MidiFileEvents::convertTicksToSeconds()
{
    const auto timeFormat = file.getTimeFormat();

    if (timeFormat < 0)
    {
        // SMPTE time runs at a fixed rate, so tempo events play no part: 25 frames of 40 ticks
        // make 1000 ticks per second, and tick 1500 becomes 1.5 s.
        const auto ticksPerSecond = (double) (-(timeFormat >> 8)) * (double) (timeFormat & 0xff);

        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto* holder : *file.getTrack (t))
                holder->message.setTimeStamp (holder->message.getTimeStamp() / ticksPerSecond);

        return;
    }

    // The tempo map: every complete Set Tempo event, ordered by tick; of several at one tick the
    // last in track order counts. A tempo of 0 would stop time and is ignored.
    struct TempoChange
    {
        double tick = 0.0;
        double secondsPerTick = 0.0;
        // Left at 0 while the changes are collected, and worked out when the map is built, since
        // it depends on all earlier tempos.
        double secondsAtTick = 0.0;
    };

    // The length of a tick in quarter notes, 1/480 for a format of 480.
    const auto tickLength = 1.0 / (double) (timeFormat & 0x7fff);
    std::vector<TempoChange> changes;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (const auto* holder : *file.getTrack (t))
        {
            if (const auto data = metaEventData (holder->message, tempoMetaType, 3))
            {
                // The three bytes are big-endian: 07 A1 20 gives 500000 microseconds per quarter
                // note, which is 120 BPM.
                const auto microseconds = ((int) data->bytes[0] << 16) | ((int) data->bytes[1] << 8) | (int) data->bytes[2];

                if (microseconds > 0)
                    changes.push_back ({ holder->message.getTimeStamp(), tickLength * microseconds / 1000000.0, 0.0 });
            }
        }
    }

    std::stable_sort (changes.begin(), changes.end(),
                      [] (const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    std::vector<TempoChange> map;
    map.push_back ({ 0.0, 0.5 * tickLength, 0.0 });   // 120 BPM until the first change

    for (const auto& change : changes)
    {
        auto& last = map.back();

        // A change at the same tick replaces the tempo but keeps the segment's start time. This is
        // also how a change at tick 0 takes the place of the default.
        if (change.tick <= last.tick)
        {
            last.secondsPerTick = change.secondsPerTick;
            continue;
        }

        // The new segment starts where the previous tempo has led: at 480 ticks per quarter and
        // 120 BPM, a change at tick 960 lies at 1.0 s. If it sets 250000 microseconds, tick 1440
        // lies at 1.25 s.
        map.push_back ({ change.tick, change.secondsPerTick,
                         last.secondsAtTick + (change.tick - last.tick) * last.secondsPerTick });
    }

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        for (auto* holder : *file.getTrack (t))
        {
            const auto tick = holder->message.getTimeStamp();
            // Finds the first change after the tick, so the one before it is in force, and an
            // event on the very tick of a change already belongs to the new segment. The entry at
            // tick 0 gives every tick from 0 on a predecessor.
            auto segment = std::upper_bound (map.begin(), map.end(), tick,
                                             [] (double value, const TempoChange& change) { return value < change.tick; });
            const auto& from = *std::prev (segment);
            holder->message.setTimeStamp (from.secondsAtTick + (tick - from.tick) * from.secondsPerTick);
        }
    }

}

void MidiFileEvents::mergeTracks()
{
    merged.clear();

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (int e = 0; e < file.getTrack (t)->getNumEvents(); ++e)
            merged.push_back ({ t, e });

    // The list was filled track by track, and a stable sort keeps that order among events of equal
    // time.
    std::stable_sort (merged.begin(), merged.end(), [this] (const MergedIndex& a, const MergedIndex& b)
    {
        return file.getTrack (a.track)->getEventPointer (a.event)->message.getTimeStamp()
             < file.getTrack (b.track)->getEventPointer (b.event)->message.getTimeStamp();
    });
}

// One backward pass with a table per channel and note, so the time grows linearly with the number
// of events.
std::vector<int> MidiFileEvents::findNoteEnds() const
{
    std::vector<int> ends (merged.size(), -1);

    // Walking backwards, nextOfKey holds the first later note-on or note-off of each channel and
    // note: a note-on ends there, whichever of the two it is.
    std::array<std::array<int, 128>, 16> nextOfKey;

    for (auto& channel : nextOfKey)
        channel.fill (-1);

    for (int i = (int) merged.size(); --i >= 0;)
    {
        const auto& message = getMergedEvent (i);
        const auto on = isNoteOn (message);

        if (! on && ! isNoteOff (message))
            continue;

        const auto* raw = message.getRawData();
        auto& next = nextOfKey[(size_t) (raw[0] & 0x0f)][(size_t) raw[1]];

        // Read before the entry is overwritten below, or the note would end at itself. For on, on,
        // off of one key at 0, 1 and 2, the second note ends at 2 and the first at 1.
        if (on)
            ends[(size_t) i] = next;

        next = i;
    }

    return ends;
}
