#pragma once

#include "sampler/Instrument.h"
#include "sampler/SamplerEngine.h"

#include <juce_core/juce_core.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <functional>
#include <memory>

class ChannelInstruments;
class LiveTemplateJobs;

/**
    Keeps an auto-mapped instrument for good: after the user has reviewed the mapping of a sample
    folder and named it, the instrument is written into the library's instruments folder as a
    container file, as a new file or over one of the library's own instruments, optionally with
    every sample converted to 16-bit 44.1 kHz on the way.

    The instrument saved is the sampler's last auto-mapped one, copied when the save is asked for,
    so a new auto-map or another save cannot change a file being written. The file is written on
    the live template jobs' instrument-saving pool; the outcome comes back on the message thread, where
    the file joins the recent instruments and becomes the recorded instrument of the auto-map's
    channel, so that the saved state names the new file instead of the sample folder.

    Threads: the message thread, apart from the writing itself. A template load, a new template, a
    restored state or a part reorder gives the channel to another part while a file may still be
    written (LiveTemplateJobs::supersedePendingJobs), and the channel may be given another
    instrument or have the auto-map discarded; such a save still reports its outcome and joins the
    recent list, but leaves the channel's record alone. An outcome that arrives after this object
    is gone is dropped.
*/
class InstrumentLibrarySave
{
public:
    /** Called once on the message thread with (ok, error); the error is empty on success. */
    using OutcomeCallback = std::function<void (bool, const juce::String&)>;

    /** Saves what the sampler auto-mapped, on the jobs' instrument-save pool; a saved file joins
        the recent instruments and may become its channel's recorded instrument. */
    InstrumentLibrarySave (SamplerEngine& sampler, ChannelInstruments& channelInstruments, LiveTemplateJobs& templateJobs,
                           juce::RecentlyOpenedFilesList& recentInstruments);

    /** Asks the next save or overwrite to convert every sample to 16-bit 44.1 kHz. The flag is
        used up by that operation once it has passed its checks; a refused one leaves it set. */
    void setSaveAsSixteenBit44k (bool shouldConvert) noexcept   { saveAsSixteenBit44k = shouldConvert; }
    bool getSaveAsSixteenBit44k() const noexcept                { return saveAsSixteenBit44k; }

    /** The instrument to save: the last auto-mapped one under the trimmed name, with its about text
        and zones, version 0 and no declared range. The auto-mapped instrument and its channel take
        the name at once, whatever becomes of the save. Nothing, with a sentence in error, when there
        is no auto-mapped instrument with zones or the name is blank. */
    std::unique_ptr<Instrument> buildConfirmedInstrumentForSave (const juce::String& name, juce::String& error);

    /** Writes the confirmed instrument as a new file with a random name into the library's
        instruments folder. */
    void saveConfirmedInstrumentToLibrary (const juce::String& name, OutcomeCallback onDone);

    /** Writes the confirmed instrument over a container that lies directly in the library's
        instruments folder; any other target is refused. */
    void overwriteConfirmedInstrumentInLibrary (const juce::File& target, const juce::String& name, OutcomeCallback onDone);

private:
    /** What a finished write needs to know of the request that started it. */
    struct Request
    {
        juce::File target;
        int channel = 0;
        uint64_t jobGeneration = 0;
        juce::String channelFileAtRequest;
        OutcomeCallback onDone;
    };

    class SaveJob;

    /** The checks and steps that a new save and an overwrite share once the target is settled. */
    void startSave (const juce::File& target, const juce::String& name, OutcomeCallback onDone);
    void finishSave (const Request& request, bool ok, const juce::String& error);

    SamplerEngine& sampler;
    ChannelInstruments& channelInstruments;
    LiveTemplateJobs& templateJobs;
    juce::RecentlyOpenedFilesList& recentInstruments;
    bool saveAsSixteenBit44k = false;

    // Expires with this object; a write's outcome checks it before it touches anything.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentLibrarySave)
};
