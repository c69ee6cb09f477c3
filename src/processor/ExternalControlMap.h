#pragma once

#include "processor/ExternalControlSource.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

/**
    Binds MIDI controllers (and, as stored data only, OSC addresses) to processor parameters by
    parameter ID, and runs MIDI learn.

    The list is ordered: the first MIDI row with a controller's number decides what that controller
    moves, and learned rows are appended at the end. It starts as the built-in defaults and is kept
    in the "ORVO External Control" settings file, which also holds the OSC switch and port.

    Threads: the list and the learn state belong to the message thread. The audio thread reads
    only an immutable snapshot of them, published by the message thread after every change; when a
    controller arrives while a learn is pending, the audio thread posts the (channel, controller)
    pair through a lock-free FIFO and a timer on the message thread applies it, publishes the new
    snapshot and saves the file. Until then the audio thread already acts as if the learned row were
    in place, so the next controller message uses the new binding; the learning message itself
    moves nothing.
*/
class ExternalControlMap : private juce::Timer
{
public:
    /** One row: where the control comes from and the ID of the parameter it moves. */
    using Mapping = std::pair<ExternalControlSource, juce::String>;
    using MappingList = std::vector<Mapping>;

    /** The switch and port of the OSC receiver as the settings file holds them. */
    struct OscSettings
    {
        bool enabled = false;
        int port = 8000;
    };

    /** Holds the built-in defaults, learning off, nothing pending, no parameters attached. */
    ExternalControlMap();
    ~ExternalControlMap() override;

    /** The built-in MIDI controller rows, built once and shared. */
    static const MappingList& defaultMappings();

    /** A new property-file object for the external-control settings file; released by the caller. */
    static std::unique_ptr<juce::PropertiesFile> openSettings();

    /** The OSC switch (off when absent) and port (8000 when absent, limited to 1..65535). */
    static OscSettings readOscSettings();

    /** Stores the OSC switch and the port (limited to 1..65535) and saves the file at once; false
        when the file could not be written. */
    static bool writeOscSettings (bool enabled, int port);

    //==============================================================================
    // Message thread.

    /** Resolves parameter IDs through this tree from now on, so that mapped controllers move its
        parameters; pass nullptr to detach. The tree must outlive the map or be detached first. */
    void attachParameters (juce::AudioProcessorValueTreeState* tree);

    /** The rows in list order. */
    const MappingList& getMappings() const noexcept { return mappings; }

    /** Replaces the rows by the built-in defaults. */
    void resetToDefaults();

    /** Removes every row. */
    void clear();

    /** Removes every row, of any kind, whose parameter ID equals this one exactly. */
    void removeMappingsFor (const juce::String& paramID);

    /** Replaces the rows by the saved list. Without a settings file, without a "mappings" value or
        when that value is not XML the defaults are used silently; when the XML gives no usable tree
        the defaults are used and `error` says so. */
    void load (juce::String& error);

    /** Writes the rows into the settings file and saves it at once, keeping the file's other keys.
        On failure `error` names the file; the rows in memory stay as they are. */
    void save (juce::String& error) const;

    /** The parameter ID of the first MIDI row with this controller number, or empty. */
    juce::String targetForController (int ccNumber) const;

    /** Binds the controller to the pending parameter: drops every MIDI row of that controller and
        every row of that parameter, appends the new row and empties the pending parameter. Does
        nothing when no parameter is pending. The caller saves. */
    void learnController (int midiChannel, int ccNumber);

    /** True while the editor's MIDI learn switch is on. */
    bool isLearning() const noexcept { return learning; }

    /** Switches learn mode; switching it off also forgets the pending parameter. */
    void setLearning (bool shouldLearn);

    /** The parameter that the next controller message will be bound to; empty when none. */
    const juce::String& getPendingLearnParamID() const noexcept { return pendingLearnParamID; }

    /** Picks the parameter for the next controller message to be bound to (empty cancels). */
    void setPendingLearnParamID (const juce::String& paramID);

    /** Applies the controllers learned on the audio thread since the last call, publishes the new
        list and saves it. A timer calls this while a learn is pending; calling it directly brings
        the list up to date at once. */
    void applyLearnedControllers();

    //==============================================================================
    // Audio thread: no allocation, no lock, no file access.

    /** Runs handleController for every controller message of the buffer, in buffer order. */
    void handleControllerMessages (const juce::MidiBuffer& midi) noexcept;

    /** One controller message (channel 1..16): learns it when a parameter is pending, otherwise
        sets the mapped parameter's normalised value to value / 127 and notifies its listeners. */
    void handleController (int midiChannel, int ccNumber, int value) noexcept;

private:
    static constexpr size_t maxParamIDBytes = 128;

    /** What the audio thread sees of the list: built on the message thread, never changed after. */
    struct Snapshot
    {
        struct Row
        {
            int ccNumber = 0;
            juce::String paramID;
            juce::RangedAudioParameter* parameter = nullptr;
        };

        std::vector<Row> midiRows;
        bool learnPending = false;
        char pendingParamID[maxParamIDBytes] {};
        juce::RangedAudioParameter* pendingParameter = nullptr;
        juce::uint64 appliedLearns = 0;
    };

    /** A controller learned on the audio thread, on its way to the message thread. */
    struct LearnEvent
    {
        int midiChannel = 0;
        int ccNumber = 0;
        char paramID[maxParamIDBytes] {};
    };

    void timerCallback() override;
    void publish();
    void releaseRetiredSnapshots();
    juce::RangedAudioParameter* findParameter (const juce::String& paramID) const;
    static void moveParameter (juce::RangedAudioParameter* parameter, int value) noexcept;

    MappingList mappings;
    bool learning = false;
    juce::String pendingLearnParamID;
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;
    juce::uint64 appliedLearns = 0;

    std::unique_ptr<Snapshot> currentSnapshot;
    std::vector<std::unique_ptr<Snapshot>> retiredSnapshots;
    std::atomic<const Snapshot*> publishedSnapshot { nullptr };
    std::atomic<int> snapshotReaders { 0 };

    static constexpr int fifoSize = 8;
    juce::AbstractFifo learnFifo { fifoSize };
    LearnEvent learnEvents[fifoSize];

    // Audio thread only: the learn posted but not yet part of a published snapshot.
    juce::uint64 learnsPosted = 0;
    int postedCcNumber = -1;
    char postedParamID[maxParamIDBytes] {};
    juce::RangedAudioParameter* postedParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExternalControlMap)
};
