#pragma once

#include "processor/TemplatePreloadCache.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class RemoteControl;
class SamplerEngine;
class SamplerEngineAsync;

/**
    Decodes the instruments of a template before it is loaded, so that switching templates leaves
    no gap: the decoded sounds wait in the preload cache, and the template load takes each part's
    sounds from there instead of decoding its file again.

    Decoding is shared wherever it can be: an instrument that a cached template already holds for
    the same channel, unchanged on disk, is not decoded again, and two preloads that need the same
    instrument on the same channel at the same time wait for one decode. A preload that is unloaded
    while it runs is not stopped, because its decodes may serve other preloads too; it is marked
    cancelled and its result dropped when it ends, unless a new request revives it first.

    Threads: everything runs on the message thread. The sampler decodes on its pool and delivers
    progress and results back on the message thread; every such callback checks the processor's
    lifetime token first, so none runs into a processor that is being destroyed. Only the timing
    log is locked, because it may be read from anywhere.
*/
class TemplatePreload
{
public:
    using PreparedSounds = TemplatePreloadCache::PreparedSounds;

    /** Nothing preloaded and nothing running. */
    /** Nothing preloaded. Decoding runs on the sampler's loaders and preloaded sounds are installed
        into its channels; a preload's problems are posted to remote control; late callbacks check
        the processor's lifetime token. */
    TemplatePreload (const std::shared_ptr<bool>& lifetimeToken, SamplerEngine& samplerEngine, SamplerEngineAsync& samplerAsync,
                     RemoteControl& remoteControl)
        : lifetimeToken (lifetimeToken), samplerEngine (samplerEngine), samplerAsync (samplerAsync), remoteControl (remoteControl)
    {
    }

    /** Decodes the instruments of a template into the preload cache ahead of its load, or joins
        a running preload of it, or finds it already cached (onDone is then called before the
        return). An empty text when accepted, else why not. onProgress hears fractions below 1;
        onDone is called once the instruments are cached. Either may be empty. */
    juce::String preloadTemplate (const juce::File& templateFile, std::function<void (float)> onProgress,
                                  std::function<void()> onDone);
    /** Cancels a running preload of the template (its result is dropped when it ends) and forgets
        its cached instruments. */
    void unloadPreloadedTemplate (const juce::File& templateFile);
    /** Cancels every running preload and empties the preload cache. */
    void unloadAllPreloadedTemplates();
    /** True while the template's instruments are being decoded. */
    bool isTemplateBeingPreloaded (const juce::File& templateFile) const;
    /** True while a preload of the template runs whose result will be dropped (it was unloaded). */
    bool isTemplatePreloadCancelled (const juce::File& templateFile) const;
    /** Calls callback when the next preload of the template finishes uncancelled; a callback added
        while none runs waits for the next one. */
    void runWhenPreloaded (const juce::File& templateFile, std::function<void()> callback);
    /** Writes one timing line of a preload to the system log and keeps it among the recent lines. */
    void logPreloadTiming (const juce::String& line);

    /** Puts the cached sounds of the instrument into the channel when the cache holds a shareable
        item for them, appending to leftOut the samples its preparation could not decode; false,
        leaving the channel alone, when it does not. */
    bool installPreloadedSounds (const juce::File& instrument, int channel, juce::StringArray& leftOut);
    /** Marks the template's cached preload as the most recently used one, so that eviction takes
        it last; nothing when it has none. */
    void markPreloadUsed (const juce::File& templateFile);
    /** Holds sounds decoded elsewhere as the finished preload of their template, replacing any
        earlier preload of it. */
    void cachePreparedTemplate (TemplatePreloadCache::Entry entry);

    /** The cached preloads, for looking up items and showing the cache's size. */
    const TemplatePreloadCache& getPreloadCache() const noexcept { return preloadCache; }
    /** How many templates are being decoded now, cancelled ones included. */
    size_t getNumPreloadsInProgress() const noexcept { return preloadsInProgress.size(); }
    /** How many decodes are running; preloads that need the same instrument on the same channel
        share one. */
    size_t getNumDecodesRunning() const noexcept { return preparedSoundWaiters.size(); }
    /** True while any running preload is marked to have its result dropped. */
    bool hasCancelledPreloads() const noexcept { return ! cancelledPreloads.empty(); }
    /** True while anybody waits for the end of a preload. */
    bool hasWaitingListeners() const noexcept { return ! preloadListeners.empty(); }
    /** A copy of the recent timing lines, oldest first. Any thread. */
    juce::StringArray getPreloadLog() const;

private:
    /** Somebody waiting for a running template preload. */
    struct PreloadListener
    {
        std::function<void (float)> onProgress;
        std::function<void()> onDone;
    };

    struct Need;
    struct PreloadRun;
    using DecodeCallback = std::function<void (std::shared_ptr<PreparedSounds>, const juce::String&)>;

    /** Two preloads waiting for the same instrument on the same channel and keys share one decode. */
    static juce::String decodeKeyOf (const Need& need);
    /** Calls every onProgress of the template's listeners. */
    void notifyProgress (const juce::String& key, float progress);
    /** One instrument of a preload has come back, decoded or not; the last one ends the preload. */
    void completeNeed (PreloadRun& run, const Need& need, std::shared_ptr<PreparedSounds> sounds, const juce::String& error);

    const std::shared_ptr<bool>& lifetimeToken;
    SamplerEngine& samplerEngine;
    SamplerEngineAsync& samplerAsync;
    RemoteControl& remoteControl;

    TemplatePreloadCache preloadCache;
    std::set<juce::String> preloadsInProgress;
    std::set<juce::String> cancelledPreloads;
    std::map<juce::String, std::vector<DecodeCallback>> preparedSoundWaiters;
    std::map<juce::String, std::vector<PreloadListener>> preloadListeners;

    juce::CriticalSection preloadLogLock;
    juce::StringArray preloadLog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplatePreload)
};
