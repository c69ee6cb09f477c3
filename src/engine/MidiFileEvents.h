#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

/**
    The events of a Standard MIDI File, with times in seconds, ready for analysis and import.

    MidiThemeAnalyzer and MidiImportParser both start from here: the file is read with
    juce::MidiFile, every timestamp is converted through the file's tempo map, and the tracks are
    merged into one time-ordered list (events of equal time keep the order of their tracks).

    A MIDI file is outside input, so everything that JUCE would do in quadratic time on a hostile
    file (tempo conversion, note-off pairing, merging one track at a time) is done here in
    n log n, meta events are read only when their data is complete, and the file size is bounded
    before anything is allocated for it.
*/
class MidiFileEvents
{
public:
    /** Reads the file. On failure returns nothing and sets error to a sentence that ends with the
        file's full path ("MIDI file not found: ", "Couldn't open MIDI file: ",
        "Not a valid MIDI file: ", "MIDI file is too large: "). */
    static std::unique_ptr<MidiFileEvents> read (const juce::File& file, juce::String& error);

    /** Largest file that is read at all; real MIDI files are far smaller. */
    static constexpr juce::int64 maximumFileBytes = 4 * 1024 * 1024;

    int getNumTracks() const noexcept;

    /** A track's events in file order, timestamps in seconds. */
    const juce::MidiMessageSequence& getTrack (int trackIndex) const;

    /** Number of events of all tracks together. */
    int getNumMergedEvents() const noexcept { return (int) merged.size(); }

    /** The merged event at a position of the time-ordered list. */
    const juce::MidiMessage& getMergedEvent (int index) const;

    /** For every merged event that is a note-on, the merged index of the event that ends it: the
        next note-off or note-on of the same channel and note; -1 for other events and for a
        note-on that nothing ends. */
    std::vector<int> findNoteEnds() const;

    /** A note-on with a velocity above 0. */
    static bool isNoteOn (const juce::MidiMessage& message) noexcept;

    /** A note-off, or a note-on with velocity 0. */
    static bool isNoteOff (const juce::MidiMessage& message) noexcept;

    /** The data bytes of a meta event of the given type when it has at least minimumBytes of
        them, both as declared and as actually present in the file; nothing otherwise. */
    struct MetaData
    {
        const juce::uint8* bytes = nullptr;
        int size = 0;
    };

    static std::optional<MetaData> metaEventData (const juce::MidiMessage& message,
                                                  int metaType,
                                                  int minimumBytes) noexcept;

    /** The meta event type of a tempo change (three bytes of microseconds per quarter note). */
    static constexpr int tempoMetaType = 0x51;

private:
    MidiFileEvents() = default;

    void convertTicksToSeconds();
    void mergeTracks();

    struct MergedIndex
    {
        int track = 0;
        int event = 0;
    };

    juce::MidiFile file;
    std::vector<MergedIndex> merged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFileEvents)
};
