#pragma once

#include "sampler/SamplerEngineAsync.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/**
    The decoded instruments of templates that were loaded ahead of use, one entry per template file.

    A preload decodes the instruments a template needs and adds them here as one Entry; when the
    template is then loaded, each part takes its sounds from the matching Item instead of decoding
    the file again, and a later preload shares every item that is still good for it. The decoded
    sound sets are shared objects: the same set may sit in items of several entries and in the live
    sampler at once, so removing an entry never silences what already plays.

    Memory is bounded after every addition: at most maxEntries entries, and beyond that the least
    recently used entries go while the distinct sound sets take more than maxBytes. The entry just
    added always stays, so one template larger than the budget is still kept on its own.

    Template and instrument paths compare exactly: two spellings that differ in letter case name
    two different files here. Message thread only; nothing here locks.
*/
class TemplatePreloadCache
{
public:
    using PreparedSounds = SamplerEngineAsync::PreparedSounds;

    /** One decoded instrument of a preloaded template, for one sampler channel. */
    struct Item
    {
        juce::File instrumentFile;
        int64_t modificationTimeMs = 0;
        int channel = 0;
        std::shared_ptr<PreparedSounds> sounds;
    };

    /** One preloaded template with the instruments decoded (or shared) for its parts. */
    struct Entry
    {
        juce::File templateFile;
        std::vector<Item> items;
        int64_t lastUsed = 0;
    };

    static constexpr size_t maxEntries = 8;
    static constexpr int64_t maxBytes = (int64_t) 3 * 1024 * 1024 * 1024;

    TemplatePreloadCache() = default;

    /** Adds a finished preload, replacing any entry of the same template, marks it as the most
        recently used one and then evicts down to the limits. */
    void add (Entry entry);

    /** Drops the first entry of the template; nothing when there is none. */
    void remove (const juce::File& templateFile);

    /** Marks the template's entry as the most recently used one; nothing when it has none. */
    void touch (const juce::File& templateFile);

    /** True when a preload of the template is held. */
    bool contains (const juce::File& templateFile) const;

    /** Decoded bytes of the distinct sound sets of all entries; a set shared by several items
        counts once. */
    int64_t totalBytes() const;

    /** The first item of any entry (entries in order, then items in order) for this channel and
        instrument path. Only that first match counts: a stale item found first hides a fresh one
        further on, which the caller then decodes afresh. */
    std::optional<Item> findItem (int channel, const juce::String& instrumentPath) const;

    /** The item still describes the file as it is on disk and holds sounds. */
    static bool isUsable (const Item& item);

    /** A usable item whose sounds cover the whole keyboard, so that any part on its channel can
        play them whatever its pitch range. */
    static bool isShareable (const Item& item);

    const std::vector<Entry>& getEntries() const noexcept   { return entries; }

private:
    std::vector<Entry> entries;
    int64_t useCounter = 0;

    void evictFor (const juce::File& keptTemplate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemplatePreloadCache)
};
