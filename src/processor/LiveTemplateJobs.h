#pragma once

#include "base/SingleThreadPool.h"
#include "engine/MidiImportParser.h"
#include "model/GenerativeTemplate.h"
#include "sampler/SamplerEngineAsync.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ChannelInstruments;
class GenerativeEngine;
class LiveTemplateEdits;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class SamplerEngine;
class UndoHistory;

/**
    The background work that fills a part of the live template: an instrument file loaded into
    the selected part's channel, a folder of samples auto-mapped into it, a MIDI file parsed into
    a MIDI-import part (new or replacing its file), a drum kit reloaded by an undo step, and the
    saving of auto-mapped instruments into the library.

    Each job remembers what it was asked for (the channel, the part, the file) and its request
    number. A template load, a new template, a restored state and every change of the part order
    move the numbers on (supersedePendingJobs; a reorder or a removal reaches this object through
    the part order followers): a result that arrives under another number was asked for places
    that have changed hands since, and is dropped without calling back, so a stale result never
    lands.

    Threads: requests and results on the message thread; decoding and parsing on the sampler's
    loader, the MIDI-import pool and the instrument-save pool. The processor's destructor calls
    drainJobs before anything the jobs touch goes.
*/
class LiveTemplateJobs
{
public:
    /** Called with (ok, notes, warnings, error) once an instrument load or folder import ends. */
    using InstrumentLoadCallback = SamplerEngineAsync::LoadCallback;
    /** Called with (ok, error, warnings, key root 0..11, minor) once a MIDI import ends. */
    using MidiImportCallback = std::function<void (bool, const juce::String&, const juce::String&, int, bool)>;

    /** The siblings the jobs work on: the sampler and its loaders, the engine and the selected
        part's parameters, the channels' records, the edits that fit a part to its new instrument,
        the undo history a kit change records into, and the recent instruments a load adds to. */
    struct Siblings
    {
        ProcessingSuspender& suspender;
        const std::shared_ptr<bool>& lifetimeToken;
        PartOrderFollowers& partOrder;
        SamplerEngine& samplerEngine;
        SamplerEngineAsync& samplerAsync;
        GenerativeEngine& generativeEngine;
        PartParameterMirror& parameterMirror;
        ChannelInstruments& channelInstruments;
        LiveTemplateEdits& templateEdits;
        UndoHistory& undoHistory;
        juce::RecentlyOpenedFilesList& recentInstruments;
        /** Called after a finished job recorded an undo step. */
        const std::function<void()>& onHistoryChanged;
    };

    /** No jobs yet; registers with the part order, whose every change supersedes the jobs. */
    explicit LiveTemplateJobs (const Siblings& siblings);

    //==============================================================================
    // Instruments.

    /** Loads an instrument file into the selected part's channel in the background (adding a part
        first when there is none). A load superseded by a newer one never calls back. A changed kit
        of a Drum part becomes the undo step "Change Drum Kit". */
    void loadInstrumentAsync (const juce::File& file, InstrumentLoadCallback callback);
    /** Reloads a kit into a channel and, once loaded, puts the lanes back into the part. */
    void restoreDrumKit (int partIndex, int channel, const juce::File& file, std::vector<DrumLane> lanes);

    /** Maps a sample folder into the selected part's channel in the background. */
    void loadInstrumentFromFolderAsync (const juce::File& folder, AutoMapper::PitchSource pitchSource,
                                        AutoMapper::MappingMode mappingMode, InstrumentLoadCallback callback);
    /** Throws the last auto-mapped instrument away and reloads what its channel held before. */
    void cancelAutoMapImport();
    /** Forgets the last auto-map, so that a later discard cannot clear a channel that has been
        given to another part since. */
    void forgetLastAutoMap();
    /** The selected channel's instrument path when the last folder auto-map was requested. */
    const juce::String& getPathBeforeAutoMap() const noexcept { return pathBeforeAutoMap; }

    //==============================================================================
    // MIDI imports.

    /** Reads a Standard MIDI File into the selected part in the background; the part becomes a
        MIDI-import part of that file once the notes are installed. Only the latest request calls back. */
    void loadImportedMidiAsync (const juce::File& file, MidiImportCallback callback);
    /** Replaces the selected MIDI-import part's file, keeping the old one when the new one fails. */
    void replaceSelectedPartMidiAsync (const juce::File& file, MidiImportCallback callback);
    /** Called on the import pool with each file just before it is parsed, for the imports asked
        for from now on: tests hold a parse there to see what happens while it runs. */
    void setBeforeMidiParse (std::function<void (const juce::File&)> hook) { beforeMidiParse = std::move (hook); }
    /** The warnings of an import: the key named by the file against its notes, and empty measures
        measured in the given meter; empty when neither applies. */
    static juce::String midiImportWarnings (const juce::File& file, const ParsedMidiImport& import,
                                            int meterNumerator, int meterDenominator);

    //==============================================================================
    // Request numbers and the pools.

    /** Drops the results of every pending instrument load, folder auto-map and MIDI import
        without calling back: they were asked for parts whose channels and indices a template
        load, a new template, a restored state or a reorder is about to give to other parts. */
    void supersedePendingJobs();
    /** Moves on with every supersedePendingJobs: a job that finishes under another number than it
        started with was asked for channels that have changed hands since. */
    uint64_t getJobGeneration() const noexcept { return jobGeneration; }

    /** Runs a job on the MIDI-import pool, which owns and deletes it. */
    void addImportJob (juce::ThreadPoolJob* job);
    /** Runs a job on the instrument-save pool, which owns and deletes it. */
    void addInstrumentSaveJob (juce::ThreadPoolJob* job);
    /** The MIDI-import jobs queued or running; 0 once every import has been parsed. */
    int getNumImportJobs() const { return midiImportPool.getNumJobs(); }
    /** Waits for every running import and instrument-save job: both work on the engine, the
        sampler and the template, so the processor's destructor calls this before any of those goes. */
    void drainJobs();

private:
    const Siblings siblings;

    SingleThreadPool instrumentSavePool { "ORVO instrument save" };
    SingleThreadPool midiImportPool { "ORVO MIDI import" };
    std::atomic<int> midiImportGeneration { 0 };
    uint64_t jobGeneration = 0;

    juce::String pathBeforeAutoMap;
    std::function<void (const juce::File&)> beforeMidiParse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTemplateJobs)
};
