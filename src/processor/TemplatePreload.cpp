// Template preload: decoding a template's instruments into the preload cache before it is loaded,
// so that switching templates has no gap. Everything here runs on the message thread; the sampler
// decodes on its pool and reports progress and results back on the message thread.

#include "processor/TemplatePreload.h"

#include "processor/RemoteControl.h"
#include "sampler/SamplerEngineAsync.h"

#include "base/FileModificationTime.h"
#include "base/OrvoLog.h"
#include "engine/MidiThemeAnalyzer.h"
#include "model/GenerativeTemplate.h"
#include "sampler/SamplerSound.h"

#include <algorithm>

/** One instrument a preload has to decode. */
struct TemplatePreload::Need
{
    // The full path text of the instrument file. Together with the channel it identifies a need,
    // so the same file on two channels makes two needs.
    juce::String instrumentPath;
    // Read when the need is listed, before its decode starts, so a file rewritten during the
    // decode is still cached under the earlier time.
    int64_t modificationTimeMs = 0;
    int channel = 0;
    // preloadTemplate leaves both keys at these defaults, so its decodes are requested for keys 0
    // to 127.
    int lowKey = 0;
    int highKey = 127;
    double weight = 1.0; // the file's size in bytes, at least 1: progress moves with the bytes decoded
};

/** The state one running preload shares between its decode callbacks. */
struct TemplatePreload::PreloadRun
{
    // Collects the items already found in the cache and those decoded since; it reaches the cache
    // in one piece, when the last need has come back.
    TemplatePreloadCache::Entry entry;
    juce::String key;
    juce::String name;
    // Needs that have not come back yet. A failed decode counts down like a successful one, so a
    // preload ends even when an instrument cannot be loaded.
    int remaining = 0;
    // Replaced by the sum of the needs' weights before decoding starts. Each weight is at least 1,
    // so dividing by the sum is always defined.
    double totalWeight = 1.0;
    double doneWeight = 0.0;
    double startMs = 0.0;
};

juce::String TemplatePreload::decodeKeyOf (const Need& need)
{
    // The template is not part of the key, which is what lets two templates share a decode. File
    // /kits/Bass.sfz on channel 3 gives "/kits/Bass.sfz|3|0-127".
    return need.instrumentPath + "|" + juce::String (need.channel) + "|" + juce::String (need.lowKey) + "-"
           + juce::String (need.highKey);
}

namespace
{
juce::String linePrefix (const juce::String& name)
{
    return "ORVO preload \"" + name + "\"";
}

juce::int64 millisecondsSince (double startMs)
{
    return (juce::int64) (juce::Time::getMillisecondCounterHiRes() - startMs);
}
} // namespace

// The list is copied first: a listener may start or join preloads and so change the listener map
// while it runs.
void TemplatePreload::notifyProgress (const juce::String& key, float progress)
{
    const auto found = preloadListeners.find (key);

    // Normal for a preload that was started without callbacks.
    if (found == preloadListeners.end())
        return;

    const auto listeners = found->second;

    for (const auto& listener : listeners)
        if (listener.onProgress)
            listener.onProgress (progress);
}

void TemplatePreload::completeNeed (PreloadRun& run, const Need& need, std::shared_ptr<PreparedSounds> sounds,
                                    const juce::String& error)
{
    const juce::File instrument (need.instrumentPath);

    // Null sounds mean the decode failed. The instrument is then left out of the entry and
    // reported, and the other instruments are still cached. A later request that finds no usable
    // item for it starts over and tries it again.
    if (sounds != nullptr)
        run.entry.items.push_back ({ instrument, need.modificationTimeMs, need.channel, std::move (sounds) });
    else
        remoteControl.setLastProblem ("/orvo/template/preload: \"" + run.name + "\" uses " + instrument.getFileName()
                                   + ", which could not be loaded (" + error + ")");

    --run.remaining;
    // Added before progress is reported, so the fraction includes this need. With weights of 30
    // and 10, finishing the heavier one first reports 30 / 40 = 0.75.
    run.doneWeight += need.weight;

    if (run.remaining > 0)
    {
        notifyProgress (run.key, (float) (run.doneWeight / run.totalWeight));
        return;
    }

    const auto prefix = linePrefix (run.name);
    logPreloadTiming (prefix + ": all decoded after " + juce::String (millisecondsSince (run.startMs)) + " ms");
    // The counters are divided by 1000 as whole numbers, so 1999 prints as 1. They are shared by
    // all sampler sounds, so decodes of an overlapping preload are counted here too.
    logPreloadTiming (prefix + ": stages in ms: read " + juce::String (SamplerSound::stageReadUs.load() / 1000)
                      + ", decode " + juce::String (SamplerSound::stageDecodeUs.load() / 1000)
                      + ", convert " + juce::String (SamplerSound::stageConvertUs.load() / 1000)
                      + "; zones decoded " + juce::String (SamplerSound::stageDecodedZones.load())
                      + ", shared " + juce::String (SamplerSound::stageSharedZones.load()));

    // The running mark goes before any listener is called, so a listener that asks for the same
    // template again does not join a run that has just ended. The cancel mark goes with it, or it
    // would make the next preload of this template drop its result.
    preloadsInProgress.erase (run.key);
    const bool cancelled = cancelledPreloads.erase (run.key) > 0;

    // Cached before onDone is called, so a listener can load the template from the cache straight
    // away.
    if (! cancelled)
        preloadCache.add (std::move (run.entry));

    std::vector<PreloadListener> listeners;

    // The listeners are taken out of the map before they are called. One that registers again from
    // its onDone therefore waits for the next preload instead of changing the list being walked.
    if (const auto found = preloadListeners.find (run.key); found != preloadListeners.end())
    {
        listeners = std::move (found->second);
        preloadListeners.erase (found);
    }

    // A cancelled preload's listeners are dropped unheard, and its sounds go with the last holder.
    if (! cancelled)
        for (const auto& listener : listeners)
            if (listener.onDone)
                listener.onDone();
}

//==============================================================================
juce::String TemplatePreload::preloadTemplate (const juce::File& templateFile, std::function<void (float)> onProgress,
                                               std::function<void()> onDone)
{
    const auto key = templateFile.getFullPathName();
    // Without this test a request with no callbacks would leave an empty listener behind, and
    // hasWaitingListeners would report somebody waiting.
    const bool hasListener = onProgress != nullptr || onDone != nullptr;

    // Join a running preload; asking again revives one that was cancelled meanwhile.
    if (preloadsInProgress.count (key) > 0)
    {
        cancelledPreloads.erase (key);

        // A joining listener hears only the progress reported from now on, and is called at the
        // end together with the earlier ones.
        if (hasListener)
            preloadListeners[key].push_back ({ std::move (onProgress), std::move (onDone) });

        return {};
    }

    // A cached entry is not enough by itself: the template is read again, and each instrument it
    // names now must still have a usable item. If one has not, the code below builds a new entry,
    // reusing what can be shared.
    if (preloadCache.contains (templateFile))
    {
        // An unreadable or empty template counts as satisfied: there is nothing more to decode.
        juce::String ignored;
        const auto cached = GenerativeTemplate::loadFromJson (templateFile, ignored, MidiThemeAnalyzer::analyzeThemeFile);
        bool satisfied = true;

        if (cached.has_value())
        {
            for (const auto& part : cached->parts)
            {
                const auto path = part.instrument.getFullPathName();

                if (path.isEmpty())
                    continue;

                // Searches by channel and path, not by template, so an item cached for another
                // template satisfies the part as well.
                const auto item = preloadCache.findItem (part.midiChannel, path);

                if (! item.has_value() || ! TemplatePreloadCache::isUsable (*item))
                {
                    satisfied = false;
                    break;
                }
            }
        }

        if (satisfied)
        {
            preloadCache.touch (templateFile);

            // Called before the return, so a caller must be ready for onDone while it is still
            // inside preloadTemplate. No progress is reported on this path.
            if (onDone)
                onDone();

            return {};
        }
    }

    juce::String readError;
    const auto loaded = GenerativeTemplate::loadFromJson (templateFile, readError, MidiThemeAnalyzer::analyzeThemeFile);

    // Nothing has been registered yet, so there is nothing to undo. The callbacks are not called;
    // the returned text is the only answer.
    if (! loaded.has_value())
        return "the template could not be read: " + readError;

    // Shared because the decode callbacks hold it after this call has returned; it goes with the
    // last of them.
    auto run = std::make_shared<PreloadRun>();
    run->entry.templateFile = templateFile;
    run->key = key;
    run->name = templateFile.getFileNameWithoutExtension();

    std::vector<Need> needs;

    for (const auto& part : loaded->parts)
    {
        const auto path = part.instrument.getFullPathName();
        const int channel = part.midiChannel;

        if (path.isEmpty())
            continue;

        const auto alreadyListed = [&] (const juce::String& otherPath, int otherChannel)
        {
            return otherChannel == channel && otherPath == path;
        };

        // Both lists are searched because an earlier part with the same channel and file may have
        // been served from the cache or queued for decoding.
        const bool listed = std::any_of (run->entry.items.begin(), run->entry.items.end(),
                                         [&] (const TemplatePreloadCache::Item& item)
                                         { return alreadyListed (item.instrumentFile.getFullPathName(), item.channel); })
                            || std::any_of (needs.begin(), needs.end(),
                                            [&] (const Need& need) { return alreadyListed (need.instrumentPath, need.channel); });

        if (listed)
            continue;

        const auto found = preloadCache.findItem (channel, path);

        if (found.has_value() && TemplatePreloadCache::isShareable (*found))
        {
            // The new entry holds the sounds already found, so only instruments without a
            // shareable item cost a decode.
            run->entry.items.push_back ({ part.instrument, fileModificationTimeMs (part.instrument), channel, found->sounds });
            continue;
        }

        Need need;
        need.instrumentPath = path;
        need.modificationTimeMs = fileModificationTimeMs (part.instrument);
        need.channel = channel;
        // A missing file, or one of at most one byte, weighs 1, so it still counts in the total
        // and its failure is reported by the decode.
        need.weight = part.instrument.existsAsFile() && part.instrument.getSize() > 1 ? (double) part.instrument.getSize() : 1.0;
        needs.push_back (need);
    }

    // Reached when every instrument was shareable or no part names one. The preload is finished at
    // once and is never listed as running.
    if (needs.empty())
    {
        preloadCache.add (std::move (run->entry));

        if (onDone)
            onDone();

        return {};
    }

    // The running mark, the listeners, the count and the total weight are all set before the first
    // decode is requested, so completeNeed finds them complete whenever a result arrives.
    preloadsInProgress.insert (key);

    if (hasListener)
        preloadListeners[key].push_back ({ std::move (onProgress), std::move (onDone) });

    run->remaining = (int) needs.size();
    run->totalWeight = 0.0;

    for (const auto& need : needs)
        run->totalWeight += need.weight;

    run->startMs = juce::Time::getMillisecondCounterHiRes();

    logPreloadTiming (linePrefix (run->name) + ": " + juce::String ((int) needs.size())
                      + " instruments to decode, low memory off");

    SamplerSound::stageReadUs = 0;
    SamplerSound::stageDecodeUs = 0;
    SamplerSound::stageConvertUs = 0;
    SamplerSound::stageDecodedZones = 0;
    SamplerSound::stageSharedZones = 0;

    // Weak, so that waiting callbacks do not keep the token alive; once it has expired they return
    // without touching this object.
    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (lifetimeToken);

    for (const auto& need : needs)
    {
        // The need is captured by value because the list it comes from ends with this call.
        auto onNeedDone = [this, alive, run, need] (std::shared_ptr<PreparedSounds> sounds, const juce::String& error)
        {
            if (! alive.expired())
                completeNeed (*run, need, std::move (sounds), error);
        };

        const auto decodeKey = decodeKeyOf (need);

        // Another preload is already decoding this instrument for this channel: wait for it.
        if (const auto pending = preparedSoundWaiters.find (decodeKey); pending != preparedSoundWaiters.end())
        {
            // This preload gets the result but not the decode's progress, which goes only to the
            // preload that started it.
            pending->second.push_back (std::move (onNeedDone));
            continue;
        }

        // The entry's presence is what marks the decode as running. The preload that starts it is
        // simply the first waiter.
        preparedSoundWaiters[decodeKey].push_back (std::move (onNeedDone));

        auto onDecoded = [this, alive, run, need, decodeKey] (std::shared_ptr<PreparedSounds> sounds, const juce::String& error)
        {
            if (alive.expired())
                return;

            // Logged once per decode, under the preload that started it. The size is cut to whole
            // megabytes, so 5767168 bytes, or 5.5 MB, prints as 5.
            logPreloadTiming (linePrefix (run->name) + ": " + juce::File (need.instrumentPath).getFileName() + " ("
                              + juce::String ((juce::int64) (need.weight / 1048576.0)) + " MB on disk) "
                              + (sounds != nullptr ? "decoded" : "FAILED") + " after "
                              + juce::String (millisecondsSince (run->startMs)) + " ms");

            const auto waiting = preparedSoundWaiters.find (decodeKey);

            if (waiting == preparedSoundWaiters.end())
                return;

            // The waiters are moved out and the entry erased before any is called. A callback may
            // end a preload whose listener starts another one needing this instrument; it would
            // otherwise queue behind a decode that has already delivered.
            const auto callbacks = std::move (waiting->second);
            preparedSoundWaiters.erase (waiting);

            for (const auto& callback : callbacks)
                callback (sounds, error);
        };

        auto onDecodeProgress = [this, alive, run, weight = need.weight] (float fraction)
        {
            if (alive.expired())
                return;

            // Adds this decode's share to the finished weight; other decodes still running count
            // only once they are done. With 30 of 40 finished and this one of weight 10 half way,
            // it gives (0.5 * 10 + 30) / 40 = 0.875. The cap keeps 1 from being reported while
            // decoding.
            const double overall = ((double) fraction * weight + run->doneWeight) / run->totalWeight;
            notifyProgress (run->key, (float) std::min (overall, 0.999));
        };

        samplerAsync.prepareSoundsAsync (need.channel, juce::File (need.instrumentPath), std::move (onDecoded),
                                         need.lowKey, need.highKey, std::move (onDecodeProgress));
    }

    // Accepted means only that decoding was requested. An instrument that fails later is reported
    // through remote control, not here.
    return {};
}

void TemplatePreload::unloadPreloadedTemplate (const juce::File& templateFile)
{
    // The cancel mark is set only for a running preload. Without one nothing would clear it, and
    // it would make the next preload drop its result.
    const auto key = templateFile.getFullPathName();

    // The running decodes go on; what they bring is dropped when the preload ends.
    if (preloadsInProgress.count (key) > 0)
        cancelledPreloads.insert (key);

    // Done whether or not a preload is running, so an entry from an earlier preload goes at once.
    preloadCache.remove (templateFile);
}

void TemplatePreload::unloadAllPreloadedTemplates()
{
    cancelledPreloads.insert (preloadsInProgress.begin(), preloadsInProgress.end());

    // The list is fetched afresh each round because every removal changes it.
    while (! preloadCache.getEntries().empty())
        preloadCache.remove (preloadCache.getEntries().front().templateFile);
}

bool TemplatePreload::isTemplateBeingPreloaded (const juce::File& templateFile) const
{
    // Stays true for a cancelled preload until its last decode has come back.
    return preloadsInProgress.count (templateFile.getFullPathName()) > 0;
}

bool TemplatePreload::isTemplatePreloadCancelled (const juce::File& templateFile) const
{
    return cancelledPreloads.count (templateFile.getFullPathName()) > 0;
}

void TemplatePreload::runWhenPreloaded (const juce::File& templateFile, std::function<void()> callback)
{
    // Registered without an onProgress, which notifyProgress skips. If the preload ends cancelled,
    // the callback is dropped without being called.
    preloadListeners[templateFile.getFullPathName()].push_back ({ {}, std::move (callback) });
}

void TemplatePreload::logPreloadTiming (const juce::String& line)
{
    // Written before the lock is taken, so readers of the recent lines do not wait for the system
    // log.
    OrvoLog::write (line);

    // The recent lines stay readable inside the program (the OSC dialog, tests); older ones go.
    constexpr int keptLines = 200;
    const juce::ScopedLock sl (preloadLogLock);
    preloadLog.add (line);

    // With 201 lines held, 201 - 200 = 1 line is removed from the front, where the oldest is.
    if (preloadLog.size() > keptLines)
        preloadLog.removeRange (0, preloadLog.size() - keptLines);
}

juce::StringArray TemplatePreload::getPreloadLog() const
{
    const juce::ScopedLock sl (preloadLogLock);
    return preloadLog;
}

void TemplatePreload::markPreloadUsed (const juce::File& templateFile)
{
    preloadCache.touch (templateFile);
}

void TemplatePreload::cachePreparedTemplate (TemplatePreloadCache::Entry entry)
{
    preloadCache.add (std::move (entry));
}

bool TemplatePreload::installPreloadedSounds (const juce::File& instrument, int channel, juce::StringArray& leftOut)
{
    // Only the first cached item for the channel and file is considered: when it is stale the
    // instrument is decoded afresh rather than taken from an older entry further on.
    const auto item = preloadCache.findItem (channel, instrument.getFullPathName());

    if (! item.has_value() || ! TemplatePreloadCache::isShareable (*item))
        return false;

    // Refers to sounds held by the local item, so it stays valid until the return.
    const auto& prepared = *item->sounds;

    samplerEngine.applySoundsForChannel (channel, prepared.name, prepared.about,
                                         prepared.rangeLow, prepared.rangeHigh, prepared.sounds);
    // The path, time and size are those kept with the prepared sounds, not read from disk now, so
    // the record describes the file that was actually decoded.
    samplerEngine.recordInstalledSource (channel, { prepared.decodedLow, prepared.decodedHigh },
                                         { prepared.sourcePath, prepared.modificationTime, prepared.size });
    // Appended rather than assigned, so a caller can collect the samples left out over several
    // channels in one list.
    leftOut.addArray (prepared.leftOut);
    return true;
}
