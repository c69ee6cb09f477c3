/*
 * Loads instruments in the background: reading and decoding run as jobs on the engine's pool, and
 * results come back to the message thread as posted completions. The two load methods take a
 * number from the engine's loadGeneration when called, and their completion installs sounds only
 * while that number is still the latest. Preparation decodes sounds in the same way, on several
 * threads, but takes no number and hands the result to its caller instead of touching the channel.
 * Completions and progress reports are guarded by a weak lifetime token, so they do nothing once
 * the object that asked for them has gone.
 */
#include "sampler/SamplerEngineAsync.h"

#include "sampler/SamplerSound.h"
#include "sampler/UndecodableSamples.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using SoundList = std::vector<juce::SynthesiserSound::Ptr>;
using Lifetime = std::weak_ptr<int>;

const char* const invalidChannelText = "Invalid channel.";

// Zones that decode to nothing are left out and their files noted, as the synchronous load does.
std::shared_ptr<SoundList> decodeZones (const Instrument& instrument, juce::AudioFormatManager& formats, int channel,
                                        UndecodableSamples& undecodable)
{
    auto sounds = std::make_shared<SoundList>();

    for (const auto& zone : instrument.zones)
    {
        // The raw pointer released below becomes a reference-counted Ptr, which then owns the
        // sound; a sound without frames stays in the unique_ptr and is deleted at the end of its
        // turn.
        auto sound = std::make_unique<SamplerSound> (zone, formats, channel);
        undecodable.noteIfSilent (*sound);

        if (sound->numFrames >= 1)
            sounds->emplace_back (sound.release());
    }

    return sounds;
}

// Completions hold the lifetime token weakly: once the owner has gone they do nothing.
void postToMessageThread (const Lifetime& lifetime, std::function<void()> completion)
{
    juce::MessageManager::callAsync ([lifetime, completion = std::move (completion)]
    {
        // The locked pointer is dropped as soon as the condition is evaluated, so it does not keep
        // the owner alive during the completion. The check therefore relies on the owner being
        // destroyed on the message thread, where nothing can come between the test and the call.
        if (lifetime.lock() != nullptr)
            completion();
    });
}

/** Decodes the zones of one preparation pass on up to four threads and reports progress. */
class PassDecoder
{
public:
    PassDecoder (std::vector<const Zone*> zonesToDecode, juce::AudioFormatManager& formatsToUse, int midiChannel,
                 SamplerEngineAsync::ProgressCallback progress, Lifetime ownerLifetime)
        : zones (std::move (zonesToDecode)), formats (formatsToUse), channel (midiChannel),
          onProgress (std::move (progress)), lifetime (std::move (ownerLifetime)), slots (zones.size())
    {
    }

    /** Decodes every zone and returns the sounds with audio, in zone order, adding their size to
        totalBytes and noting the files of the others in undecodable. */
    SoundList run (int64_t& totalBytes, UndecodableSamples& undecodable)
    {
        const int n = (int) zones.size();
        // hardware_concurrency may return 0 when the count is unknown, which is taken as one
        // processor.
        const int processors = (int) juce::jmax (1u, std::thread::hardware_concurrency());
        int workers = std::min (n, processors);

        std::vector<std::thread> extraThreads;

        if (workers >= 2)
        {
            // The calling thread counts as a worker, hence the loop from 1: with ten zones, eight
            // processors and a limit of four, three threads are started. With one zone or none, no
            // thread is started and work() runs here alone.
            workers = std::min (workers, SamplerEngineAsync::maxDecodingThreads);

            for (int i = 1; i < workers; ++i)
                extraThreads.emplace_back ([this] { work(); });
        }

        work();

        // The slots may be read only after every join, which also makes the workers' writes
        // visible here. The undecodable list is filled after this point by one thread, so it needs
        // no lock.
        for (auto& thread : extraThreads)
            thread.join();

        SoundList sounds;

        for (auto& slot : slots)
        {
            if (slot != nullptr)
                undecodable.noteIfSilent (*slot);

            if (slot == nullptr || slot->numFrames < 1)
                continue;

            // Bytes per sample times frames times channels: 1000 stereo frames at 24 bits count 3
            // * 1000 * 2 = 6000. The cast comes first so that the whole product is computed in 64
            // bits.
            totalBytes += (int64_t) (slot->is24Bit ? 3 : 2) * slot->numFrames * slot->numChannels;
            sounds.emplace_back (slot.release());
        }

        return sounds;
    }

private:
    void work()
    {
        const int n = (int) zones.size();

        // fetch_add hands each index to exactly one thread, so no two threads write the same slot,
        // and a thread that finishes early simply takes the next zone. The slot's position keeps
        // the zone order, whichever thread finishes first.
        for (int i = nextIndex.fetch_add (1); i < n; i = nextIndex.fetch_add (1))
        {
            slots[(size_t) i] = std::make_unique<SamplerSound> (*zones[(size_t) i], formats, channel);
            reportProgress (n);
        }
    }

    void reportProgress (int n)
    {
        if (onProgress == nullptr || n <= 0)
            return;

        const int done = completed.fetch_add (1);
        // Progress in thousandths, counting the zone just finished. With 200 zones the third gives
        // 15, which is below the step of 20, and the fourth gives 20 and is posted as 0.02; with
        // three zones 333 and 666 are posted and 1000 is not.
        const int permille = (int) (((int64_t) done + 1) * 1000 / n);
        int last = lastReported.load();

        // At most one post per step of 2 %, never the final 100 %: the completion tells that.
        if (permille >= 1000 || permille - last < 20)
            return;

        // Of several threads that read the same last value only one succeeds and posts. The others
        // drop their report, and a later zone brings the next one.
        if (lastReported.compare_exchange_strong (last, permille))
        {
            auto callback = onProgress;
            postToMessageThread (lifetime, [callback, permille] { callback ((float) permille / 1000.0f); });
        }
    }

    // Must stay declared before slots, whose size the constructor takes from this vector after the
    // zones were moved into it. The pointers lead into the instrument, which has to outlive the
    // decoder.
    std::vector<const Zone*> zones;
    juce::AudioFormatManager& formats;
    const int channel;
    const SamplerEngineAsync::ProgressCallback onProgress;
    const Lifetime lifetime;
    std::vector<std::unique_ptr<SamplerSound>> slots;
    std::atomic<int> nextIndex { 0 }, completed { 0 }, lastReported { 0 };
};

// Picks the zones that overlap the key range, both ends included: a zone on 48 to 60 is taken for
// keys 60 to 72 because they share key 60.
std::vector<const Zone*> zonesReaching (const Instrument& instrument, int lowKey, int highKey)
{
    std::vector<const Zone*> zones;

    for (const auto& zone : instrument.zones)
        if (zone.hiNote >= lowKey && zone.loNote <= highKey)
            zones.push_back (&zone);

    return zones;
}
} // namespace

SamplerEngineAsync::SamplerEngineAsync (SamplerEngine& engineToServe) : engine (engineToServe) {}

// Jobs already in the engine's pool are neither cancelled nor awaited here; they run on, and their
// completions find the token expired.
SamplerEngineAsync::~SamplerEngineAsync() = default;

void SamplerEngineAsync::loadInstrumentForChannelAsync (int channel, const juce::File& file, LoadCallback callback)
{
    if (! SamplerEngine::isValidChannel (channel))
    {
        // A refused channel is answered at once, before this call returns, and takes no number, so
        // loads under way stay valid.
        if (callback != nullptr)
            callback (false, {}, {}, invalidChannelText);

        return;
    }

    // Taken at the call and not in the job, so that the numbers follow the order of the requests.
    // The counter is shared by all channels: a later load on any channel makes this result stale.
    const auto generation = engine.loadGeneration.fetch_add (1) + 1;
    auto* target = &engine;
    const Lifetime token = lifetime;

    // The job captures the engine and the token but not this object, which may be gone by the time
    // the job runs. The engine drains its pool before its other members go, so the pointer holds
    // for the job.
    engine.pool.addJob ([target, token, channel, file, callback, generation]
    {
        // Recorded before the file is read: if the file is rewritten meanwhile, the record keeps
        // the earlier time and size and so differs from the newer file.
        const auto source = SamplerEngine::sourceRecordFor (file);
        juce::String error;
        const auto instrument = SamplerEngine::readInstrumentFile (file, error);
        UndecodableSamples undecodable;

        auto sounds = instrument != nullptr ? decodeZones (*instrument, target->formatManager, channel, undecodable)
                                            : std::make_shared<SoundList>();

        // Not one sample decoded: a failure, as for a file that cannot be read, not a silent part.
        if (instrument != nullptr && sounds->empty() && ! undecodable.isEmpty())
            error = undecodable.failureText();

        // An instrument returned together with an error text counts as failed. One without any
        // zones has nothing undecodable, so it succeeds and installs an empty list of sounds.
        const bool ok = instrument != nullptr && error.isEmpty();
        const auto name = ok ? instrument->name : juce::String();
        const auto about = ok ? instrument->about : juce::String();
        const int rangeLow = ok ? instrument->rangeLow : -1;
        const int rangeHigh = ok ? instrument->rangeHigh : -1;
        const auto leftOut = undecodable.entries();

        postToMessageThread (token, [=]
        {
            // A superseded load ends silently: nothing is installed and its callback is not
            // called, not even to report an error.
            if (target->loadGeneration.load() != generation)
                return;

            if (! ok)
            {
                if (callback != nullptr)
                    callback (false, {}, {}, error);

                return;
            }

            target->applySoundsForChannel (channel, name, about, rangeLow, rangeHigh, *sounds);
            // Has to follow applySoundsForChannel, which empties the source record.
            target->channels[(size_t) channel].sources = source;

            // The files left out travel in the list a folder load fills with the files it left out.
            if (callback != nullptr)
                callback (true, leftOut, {}, {});
        });
    });
}

void SamplerEngineAsync::loadInstrumentFromFolderForChannelAsync (int channel, const juce::File& folder,
                                                                  AutoMapper::PitchSource pitchSource,
                                                                  AutoMapper::MappingMode mode, LoadCallback callback)
{
    if (! SamplerEngine::isValidChannel (channel))
    {
        if (callback != nullptr)
            callback (false, {}, {}, invalidChannelText);

        return;
    }

    const auto generation = engine.loadGeneration.fetch_add (1) + 1;
    auto* target = &engine;
    const Lifetime token = lifetime;

    engine.pool.addJob ([target, token, channel, folder, pitchSource, mode, callback, generation]
    {
        juce::StringArray unmatched, notes;
        juce::String error;
        std::unique_ptr<Instrument> instrument;
        auto results = std::make_shared<std::vector<AutoMapper::FileResult>>();

        if (mode != AutoMapper::Melodic)
        {
            // These modes build the instrument directly and leave results empty, so the last
            // auto-map is then stored without file results.
            instrument = AutoMapper::buildFromFolder (folder, target->formatManager, pitchSource, unmatched, notes, error, mode);
        }
        else
        {
            *results = AutoMapper::analyseFolder (folder, target->formatManager, pitchSource, error);

            if (! results->empty())
            {
                AutoMapper::summariseResults (*results, unmatched, notes);
                instrument = AutoMapper::buildFromResults (folder.getFileName(), *results);

                // Every file unplaced still gives the channel an (empty) instrument named after
                // the folder, so the import review can place files by hand.
                if (instrument == nullptr)
                {
                    instrument = std::make_unique<Instrument>();
                    instrument->name = folder.getFileName();
                }
            }
        }

        // The completion is stored in a std::function and must be copyable, which a unique_ptr
        // would prevent, so the instrument travels as a shared copy. A null copy is how the
        // completion recognises a failure.
        std::shared_ptr<const Instrument> copy;
        auto sounds = std::make_shared<SoundList>();

        if (instrument != nullptr)
        {
            // The mapper left out the files no reader opens; what fails only while decoding
            // (a sample too large) is left out here and listed with them.
            UndecodableSamples undecodable;
            sounds = decodeZones (*instrument, target->formatManager, channel, undecodable);
            unmatched.addArray (undecodable.entries());

            if (sounds->empty() && ! undecodable.isEmpty())
            {
                error = undecodable.failureText();
                instrument.reset();
            }
            else
            {
                copy = std::make_shared<const Instrument> (*instrument);
            }
        }

        postToMessageThread (token, [=]
        {
            if (target->loadGeneration.load() != generation)
                return;

            if (copy == nullptr)
            {
                if (callback != nullptr)
                    callback (false, unmatched, notes, error);

                return;
            }

            // The engine gets an instrument of its own, since the travelling copy is const and
            // shared.
            target->lastAutoMappedInstrument = std::make_unique<Instrument> (*copy);
            target->lastAutoMappedChannel = channel;
            target->applySoundsForChannel (channel, copy->name, {}, -1, -1, *sounds);
            target->lastAutoMapResults = *results;
            target->lastAutoMapTranspose = 0;

            if (callback != nullptr)
                callback (true, unmatched, notes, {});
        });
    });
}

// Loads dropped this way never call their callbacks. Preparations carry no number and still
// deliver their result.
void SamplerEngineAsync::supersedePendingLoads()
{
    // Every pending result compares its number with the latest one before it installs anything.
    engine.loadGeneration.fetch_add (1);
}

void SamplerEngineAsync::prepareSoundsAsync (int channel, const juce::File& file, PreparedCallback onDone,
                                             int lowKey, int highKey, ProgressCallback onProgress)
{
    if (! SamplerEngine::isValidChannel (channel))
    {
        if (onDone != nullptr)
            onDone (nullptr, invalidChannelText);

        return;
    }

    auto* target = &engine;
    const Lifetime token = lifetime;

    engine.pool.addJob ([target, token, channel, file, onDone, lowKey, highKey, onProgress]
    {
        // For a folder this record is empty, since only an existing file gets one; the prepared
        // sounds then carry no source path.
        const auto source = SamplerEngine::sourceRecordFor (file);
        juce::String error;
        std::unique_ptr<Instrument> instrument;

        if (file.isDirectory())
        {
            juce::StringArray unmatched, notes;
            instrument = AutoMapper::buildFromFolder (file, target->formatManager, AutoMapper::FileNames,
                                                      unmatched, notes, error, AutoMapper::Melodic);
        }
        else
        {
            instrument = SamplerEngine::readInstrumentFile (file, error);
        }

        std::shared_ptr<PreparedSounds> prepared;

        if (instrument != nullptr)
        {
            prepared = std::make_shared<PreparedSounds>();
            prepared->channel = channel;
            prepared->sourcePath = source.path;
            prepared->modificationTime = source.modificationTime;
            prepared->size = source.size;
            prepared->name = instrument->name;
            prepared->about = instrument->about;
            prepared->rangeLow = instrument->rangeLow;
            prepared->rangeHigh = instrument->rangeHigh;

            UndecodableSamples undecodable;
            PassDecoder firstPass (zonesReaching (*instrument, lowKey, highKey), target->formatManager,
                                   channel, onProgress, token);
            prepared->sounds = firstPass.run (prepared->totalBytes, undecodable);
            prepared->decodedLow = lowKey;
            prepared->decodedHigh = highKey;

            // A part whose range reaches no zone still gets the whole instrument rather than silence.
            if (prepared->sounds.empty() && ! (lowKey == 0 && highKey == 127))
            {
                // The second pass visits the zones of the first again, so the list starts afresh
                // to avoid naming their files twice. totalBytes needs no reset: the first pass
                // kept no sound and added nothing.
                undecodable = {};
                PassDecoder everyZone (zonesReaching (*instrument, 0, 127), target->formatManager,
                                       channel, onProgress, token);
                prepared->sounds = everyZone.run (prepared->totalBytes, undecodable);
                prepared->decodedLow = 0;
                prepared->decodedHigh = 127;
            }

            prepared->leftOut = undecodable.entries();

            // Unlike a folder load, which may install an empty instrument for the review, a
            // preparation without a single sound fails, and the caller receives null with this
            // sentence.
            if (prepared->sounds.empty())
            {
                prepared.reset();
                error = "No playable samples in " + file.getFileName();
            }
        }

        if (onDone != nullptr)
            postToMessageThread (token, [onDone, prepared, error] { onDone (prepared, error); });
    });
}
