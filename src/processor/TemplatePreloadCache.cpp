/*
 * Holds preloaded templates in a plain vector and finds them with linear scans over full paths.
 * Recency is a running counter, not a clock: adding or touching an entry stamps it with the next
 * number, and eviction drops the lowest stamp. A lookup hands back an item without judging it; the
 * two static checks decide separately whether its sounds still fit the file and the keyboard.
 */
#include "processor/TemplatePreloadCache.h"

#include "base/FileModificationTime.h"

#include <algorithm>
#include <set>

namespace
{
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName() == b.getFullPathName();
}
} // namespace

void TemplatePreloadCache::add (Entry entry)
{
    // Removing first keeps one entry per template, which remove and touch rely on because they
    // stop at the first match.
    remove (entry.templateFile);

    entry.lastUsed = ++useCounter;
    // Copied before the move, since evictFor still needs the path once entry has been moved from.
    const auto kept = entry.templateFile;
    entries.push_back (std::move (entry));

    evictFor (kept);
}

void TemplatePreloadCache::evictFor (const juce::File& keptTemplate)
{
    // The size is measured again on each pass, because erasing an entry lowers the total only by
    // sets no other entry shares.
    while (entries.size() >= 2)
    {
        if (entries.size() <= maxEntries && totalBytes() <= maxBytes)
            return;

        auto victim = entries.end();

        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (! samePath (it->templateFile, keptTemplate) && (victim == entries.end() || it->lastUsed < victim->lastUsed))
                victim = it;

        if (victim == entries.end())
            return;

        entries.erase (victim);
    }
}

void TemplatePreloadCache::remove (const juce::File& templateFile)
{
    const auto it = std::find_if (entries.begin(), entries.end(),
                                  [&] (const Entry& e) { return samePath (e.templateFile, templateFile); });

    if (it != entries.end())
        entries.erase (it);
}

void TemplatePreloadCache::touch (const juce::File& templateFile)
{
    for (auto& entry : entries)
    {
        if (samePath (entry.templateFile, templateFile))
        {
            entry.lastUsed = ++useCounter;
            return;
        }
    }
}

bool TemplatePreloadCache::contains (const juce::File& templateFile) const
{
    return std::any_of (entries.begin(), entries.end(),
                        [&] (const Entry& e) { return samePath (e.templateFile, templateFile); });
}

int64_t TemplatePreloadCache::totalBytes() const
{
    std::set<const PreparedSounds*> counted;
    int64_t total = 0;

    for (const auto& entry : entries)
        for (const auto& item : entry.items)
            if (item.sounds != nullptr && counted.insert (item.sounds.get()).second)
                total += item.sounds->totalBytes;

    return total;
}

std::optional<TemplatePreloadCache::Item> TemplatePreloadCache::findItem (int channel, const juce::String& instrumentPath) const
{
    for (const auto& entry : entries)
        for (const auto& item : entry.items)
            if (item.channel == channel && item.instrumentFile.getFullPathName() == instrumentPath)
                return item;

    return std::nullopt;
}

bool TemplatePreloadCache::isUsable (const Item& item)
{
    // Any difference in time makes the item stale, even a file replaced by an older one.
    return item.sounds != nullptr && ! item.sounds->sounds.empty()
           && item.modificationTimeMs == fileModificationTimeMs (item.instrumentFile);
}

bool TemplatePreloadCache::isShareable (const Item& item)
{
    // Sounds decoded for notes 36 to 96 are usable but not shareable.
    return isUsable (item) && item.sounds->decodedLow <= 0 && item.sounds->decodedHigh >= 127;
}
