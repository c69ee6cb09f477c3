/*
 * Turns the sampler's last auto-mapped instrument into a container file without blocking the
 * message thread. Both public saves settle a target and meet in startSave, which copies the
 * instrument, notes the state of its channel and queues a SaveJob. The job writes from its own
 * copy on a pool thread and posts the outcome back to finishSave on the message thread. finishSave
 * compares the noted state with the present one before it changes the channel's record, then calls
 * the caller's callback.
 */
#include "processor/InstrumentLibrarySave.h"

#include "base/OrvoLibrary.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateJobs.h"
#include "sampler/InstrumentContainer.h"
#include "sampler/SamplerEngineAutoMap.h"
#include "sampler/SixteenBit44kConverter.h"

#include <juce_events/juce_events.h>

#include <new>

namespace
{
const char* const libraryNotSetUpText = "Set a ORVO Library location first (see the ORVO menu).";
const char* const notInLibraryText = "That instrument couldn't be found in your ORVO Library.";
const char* const nothingToSaveText = "No auto-mapped instrument to save.";
const char* const noNameText = "Enter a name for the instrument.";

/** A container directly inside the library's instruments folder: the only files an overwrite
    may replace, so that a stale or crafted path cannot write over anything else of the user's. */
bool isLibraryInstrument (const juce::File& target)
{
    // The path and extension tests come first, so a file outside the folder is refused without
    // being opened. A file in a subfolder fails too, because only the direct parent is compared.
    return target.getParentDirectory().getFullPathName().equalsIgnoreCase (OrvoLibrary::getInstrumentsFolder().getFullPathName())
        && target.hasFileExtension (InstrumentContainer::fileExtension)
        && InstrumentContainer::openAndCheckHeader (target) != nullptr;
}
} // namespace

//==============================================================================
/** Writes one container on the saving pool from its own copies and posts the outcome. */
class InstrumentLibrarySave::SaveJob : public juce::ThreadPoolJob
{
public:
    SaveJob (InstrumentLibrarySave& saver, std::shared_ptr<const Instrument> instrumentToWrite, bool convertSamples, Request request)
        : juce::ThreadPoolJob ("ORVO instrument save"),
          owner (&saver),
          alive (saver.alive),
          instrument (std::move (instrumentToWrite)),
          convert (convertSamples),
          request (std::move (request))
    {
    }

    // Runs on a pool thread, so it touches only the job's own members and leaves everything that
    // belongs to the owner to the posted call.
    JobStatus runJob() override
    {
        juce::String error;
        bool ok = false;

        // Whatever goes wrong while writing ends the save with an outcome: an exception must not
        // leave the pool's thread and the caller without one.
        try
        {
            ok = InstrumentContainer::writeInstrumentContainer (*instrument, request.target, error,
                                                                convert ? makeSixteenBit44kConverter() : InstrumentContainer::Converter());
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
            error = "Not enough memory to save the instrument to " + request.target.getFullPathName() + ".";
        }
        catch (...)
        {
            ok = false;
            error = "Couldn't save the instrument to " + request.target.getFullPathName() + ".";
        }

        // The call may run after this job has been deleted, so the lambda captures copies of the
        // members and not the job itself.
        juce::MessageManager::callAsync ([owner = owner, alive = alive, request = request, ok, error]
        {
            // The test is made on the message thread, where the owner is used, and not before
            // posting, because the owner may go while the call is still queued.
            if (alive.lock() != nullptr)
                owner->finishSave (request, ok, error);
        });

        // A failed write finishes the job as well; the failure travels in ok and error.
        return jobHasFinished;
    }

private:
    InstrumentLibrarySave* owner;
    // Weak on purpose: a shared pointer here would keep the token alive and make the check succeed
    // after the owner is gone.
    std::weak_ptr<bool> alive;
    std::shared_ptr<const Instrument> instrument;
    bool convert;
    Request request;
};

//==============================================================================
InstrumentLibrarySave::InstrumentLibrarySave (SamplerEngine& samplerEngine, ChannelInstruments& channels, LiveTemplateJobs& jobs,
                                              juce::RecentlyOpenedFilesList& recents)
    : sampler (samplerEngine), channelInstruments (channels), templateJobs (jobs), recentInstruments (recents)
{
}

std::unique_ptr<Instrument> InstrumentLibrarySave::buildConfirmedInstrumentForSave (const juce::String& name, juce::String& error)
{
    const auto* mapped = sampler.getLastAutoMappedInstrument();

    // Both refusals come before the rename, so a save refused here leaves the auto-mapped
    // instrument's name as it was.
    if (mapped == nullptr || mapped->zones.empty())
    {
        error = nothingToSaveText;
        return {};
    }

    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
    {
        error = noNameText;
        return {};
    }

    SamplerEngineAutoMap::renameLastAutoMapped (sampler, trimmed);

    auto instrument = std::make_unique<Instrument>();
    instrument->name = trimmed;
    instrument->about = mapped->about;
    instrument->zones = mapped->zones;
    return instrument;
}

void InstrumentLibrarySave::saveConfirmedInstrumentToLibrary (const juce::String& name, OutcomeCallback onDone)
{
    if (! OrvoLibrary::isConfigured())
    {
        if (onDone != nullptr)
            onDone (false, libraryNotSetUpText);

        return;
    }

    // The file name comes from a random UUID and not from the instrument's name, so two
    // instruments called "Piano" get separate files and characters that a file name cannot hold do
    // no harm.
    const auto target = OrvoLibrary::getInstrumentsFolder().getChildFile (juce::Uuid().toString() + InstrumentContainer::fileExtension);
    startSave (target, name, std::move (onDone));
}

void InstrumentLibrarySave::overwriteConfirmedInstrumentInLibrary (const juce::File& target, const juce::String& name, OutcomeCallback onDone)
{
    // The library is checked first, since the second test compares the target with the library's
    // own folder.
    const char* refusal = ! OrvoLibrary::isConfigured() ? libraryNotSetUpText
                        : ! isLibraryInstrument (target) ? notInLibraryText
                        : nullptr;

    if (refusal != nullptr)
    {
        if (onDone != nullptr)
            onDone (false, refusal);

        return;
    }

    startSave (target, name, std::move (onDone));
}

void InstrumentLibrarySave::startSave (const juce::File& target, const juce::String& name, OutcomeCallback onDone)
{
    // Read and cleared together, so that the choice applies to one save and does not carry over to
    // the next.
    const bool convert = saveAsSixteenBit44k;
    saveAsSixteenBit44k = false;

    juce::String error;
    std::shared_ptr<const Instrument> instrument = buildConfirmedInstrumentForSave (name, error);

    if (instrument == nullptr)
    {
        if (onDone != nullptr)
            onDone (false, error);

        return;
    }

    const int channel = sampler.getLastAutoMappedChannel();
    // The generation and the channel's file are recorded now as the reference for finishSave. If
    // the channel holds "a" here and "b" when the write ends, the two differ and the record stays
    // "b".
    Request request { target, channel, templateJobs.getJobGeneration(), channelInstruments.getInstrumentFile (channel), std::move (onDone) };
    templateJobs.addInstrumentSaveJob (new SaveJob (*this, std::move (instrument), convert, std::move (request)));
}

void InstrumentLibrarySave::finishSave (const Request& request, bool ok, const juce::String& error)
{
    if (ok)
    {
        // The file exists whatever has happened to the channel meanwhile, so it joins the recent
        // list without the checks below.
        recentInstruments.addFile (request.target);

        // After a template load or a reorder the channel belongs to another part, whose instrument
        // this file is not; after another load into it, or a discarded auto-map, the channel no
        // longer plays what was saved.
        if (request.jobGeneration == templateJobs.getJobGeneration()
            && channelInstruments.getInstrumentFile (request.channel) == request.channelFileAtRequest)
            channelInstruments.setInstrumentFile (request.channel, request.target.getFullPathName());
    }

    // Called last, so the callback already sees the updated recent list and channel record.
    if (request.onDone != nullptr)
        request.onDone (ok, ok ? juce::String() : error);
}
