/*
 * Checks the cache that keeps decoded instrument sounds for templates expected to be loaded. The
 * first tests work on made-up entries whose paths and byte counts are mere values, to pin down
 * eviction, replacement and counting. The next ones use real files, because an item's validity
 * hangs on the modification time on disk. The last test passes sounds from the asynchronous
 * decoder through the cache into a template load and checks that stale ones are decoded again.
 */
#include "ProcessorHarness.h"
#include "support/TestSupport.h"

#include "processor/TemplatePreloadCache.h"
#include "base/FileModificationTime.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace
{
using Cache = TemplatePreloadCache;

// Kept in 64 bits because the tests multiply it: 2 GiB is 2147483648, one more than a 32-bit int
// can hold.
constexpr int64_t gib = (int64_t) 1024 * 1024 * 1024;

// Carries no audio; it only keeps a sound set from being empty, since an empty one is not usable.
struct Tone : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// The byte count is merely claimed, nothing of that size is allocated, so a test can add 4 GiB at
// no cost. The default range 0 to 127 is the whole keyboard.
std::shared_ptr<Cache::PreparedSounds> soundsOf (int64_t bytes, int low = 0, int high = 127)
{
    auto sounds = std::make_shared<Cache::PreparedSounds>();
    sounds->sounds.push_back (new Tone());
    sounds->totalBytes = bytes;
    sounds->decodedLow = low;
    sounds->decodedHigh = high;
    return sounds;
}

// The file need not exist: in the tests of eviction and lookup by template the path serves as a
// key.
juce::File templateNamed (const juce::String& name)
{
    return juce::File ("/templates/" + name + ".otp");
}

// One item on channel 1 with a sound set of its own, so the sizes of several such entries simply
// add up. Its time of 0 matches no existing file.
Cache::Entry entryOf (const juce::String& name, int64_t bytes)
{
    Cache::Entry entry;
    entry.templateFile = templateNamed (name);
    entry.items.push_back ({ juce::File ("/instruments/" + name + ".oin"), 0, 1, soundsOf (bytes) });
    return entry;
}

// Keeps the cache's own order, which is the order of adding. A touch changes the time of last use
// but not the place in this list.
juce::StringArray cachedNames (const Cache& cache)
{
    juce::StringArray names;
    for (const auto& entry : cache.getEntries())
        names.add (entry.templateFile.getFileNameWithoutExtension());
    return names;
}
} // namespace

TEST (TemplatePreloadCache, evictsByCountAndByBytesButNeverTheNewEntry)
{
    struct Case
    {
        const char* what;
        std::vector<int64_t> sizes;   // added in order as templates "0", "1", ...
        juce::StringArray kept;
    };

    const int64_t small = 1000;
    // The limits are 8 entries and 3 GiB. Three templates of 1.5 GiB make 4.5, so "0" goes and the
    // other two fill exactly 3. Two of 2 GiB make 4, so each new one drives out its predecessor. A
    // 4 GiB template is over the limit by itself, yet stays, because the entry just added is
    // exempt.
    const std::vector<Case> cases {
        { "a 9th small template evicts the oldest", std::vector<int64_t> (9, small), { "1", "2", "3", "4", "5", "6", "7", "8" } },
        { "exactly 3 GiB may stay", { 3 * gib / 2, 3 * gib / 2, 3 * gib / 2 }, { "1", "2" } },
        { "each 2 GiB template pushes the older ones out", { 2 * gib, 2 * gib, 2 * gib }, { "2" } },
        { "one template above the budget stays alone", { small, 4 * gib }, { "1" } },
        { "a single large template is kept", { 4 * gib }, { "0" } },
    };

    for (const auto& c : cases)
    {
        Cache cache;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            cache.add (entryOf (juce::String ((int) i), c.sizes[i]));

        EXPECT_EQ (cachedNames (cache), c.kept) << c.what;
    }
}

TEST (TemplatePreloadCache, evictsTheLeastRecentlyUsedEntry)
{
    Cache cache;
    for (int i = 0; i < 8; ++i)
        cache.add (entryOf (juce::String (i), 1000));

    // From least to most recently used the order is now 2 to 7, then 1, then 0, as the second
    // touch of 0 counts.
    cache.touch (templateNamed ("0"));
    cache.touch (templateNamed ("1"));
    cache.touch (templateNamed ("0"));

    // Touching something that is not cached changes nobody's place.
    const auto before = cache.getEntries();
    cache.touch (templateNamed ("absent"));
    // The earlier list is a copy, so this compares the stamps from before the touch with the
    // current ones.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (cache.getEntries()[i].lastUsed, before[i].lastUsed);

    // With eight entries present, this addition evicts "2" and the next one "3"; the oldest by
    // adding, 0 and 1, were saved by their touches.
    cache.add (entryOf ("8", 1000));
    cache.add (entryOf ("9", 1000));

    EXPECT_EQ (cachedNames (cache), juce::StringArray ({ "0", "1", "4", "5", "6", "7", "8", "9" }));
}

TEST (TemplatePreloadCache, addingATemplateAgainReplacesItsEntry)
{
    Cache cache;
    cache.add (entryOf ("A", 10));
    cache.add (entryOf ("B", 10));
    cache.add (entryOf ("A", 30));

    // The replaced entry moves to the end, and its old 10 bytes no longer count: 10 for B and 30
    // for the new A make 40.
    EXPECT_EQ (cachedNames (cache), juce::StringArray ({ "B", "A" }));
    EXPECT_EQ (cache.totalBytes(), 40);
    EXPECT_TRUE (cache.contains (templateNamed ("A")));

    cache.remove (templateNamed ("A"));
    // Removing a template that is not cached must leave the others as they are.
    cache.remove (templateNamed ("absent"));
    EXPECT_EQ (cachedNames (cache), juce::StringArray ({ "B" }));

    // Paths are compared exactly: another spelling is another file.
    EXPECT_FALSE (cache.contains (templateNamed ("b")));
}

TEST (TemplatePreloadCache, totalBytesCountsASharedSoundSetOnce)
{
    Cache cache;
    EXPECT_EQ (cache.totalBytes(), 0);

    // Both entries point to this one object. Counted per entry it would make 4 GiB + 300 bytes,
    // above the budget, and adding B would evict A.
    const auto shared = soundsOf (2 * gib);
    auto first = entryOf ("A", 100);
    first.items.push_back ({ juce::File ("/instruments/shared.oin"), 0, 2, shared });
    // An item may come without sounds; the count has to pass over the null pointer.
    first.items.push_back ({ juce::File ("/instruments/nothing.oin"), 0, 3, nullptr });
    auto second = entryOf ("B", 200);
    second.items.push_back ({ juce::File ("/instruments/shared.oin"), 0, 2, shared });

    cache.add (std::move (first));
    cache.add (std::move (second));

    // Shared 2 GiB counted once: 2 GiB + 300 bytes is within the budget, so both stay.
    EXPECT_EQ (cache.totalBytes(), 2 * gib + 300);
    EXPECT_EQ (cache.getEntries().size(), 2u);
}

TEST (TemplatePreloadCache, findItemConsidersOnlyTheFirstMatch)
{
    TemporaryFolder folder;
    const auto instrument = folder.getChildFile ("Piano.oin");
    writeText (instrument, "x");
    const auto now = fileModificationTimeMs (instrument);
    // A missing file reads as time 0, so a positive time proves that the comparisons below deal
    // with a real file.
    ASSERT_GT (now, 0);

    // Added first and 5 seconds out of date. The newer entry holds a current item for the same
    // file and channel, so the two times tell which was returned.
    Cache::Entry older;
    older.templateFile = templateNamed ("Old");
    older.items.push_back ({ instrument, now - 5000, 1, soundsOf (10) });
    Cache::Entry newer;
    newer.templateFile = templateNamed ("New");
    newer.items.push_back ({ instrument, now, 1, soundsOf (10) });
    newer.items.push_back ({ instrument, now, 2, soundsOf (10) });

    Cache cache;
    cache.add (std::move (older));
    cache.add (std::move (newer));

    const auto onChannel1 = cache.findItem (1, instrument.getFullPathName());
    ASSERT_TRUE (onChannel1.has_value());
    EXPECT_EQ (onChannel1->modificationTimeMs, now - 5000);
    // The search stops at the first match even though it is stale and a usable one follows, so a
    // caller has to test the result before using it.
    EXPECT_FALSE (Cache::isUsable (*onChannel1));

    const auto onChannel2 = cache.findItem (2, instrument.getFullPathName());
    ASSERT_TRUE (onChannel2.has_value());
    EXPECT_TRUE (Cache::isShareable (*onChannel2));

    EXPECT_FALSE (cache.findItem (3, instrument.getFullPathName()).has_value());
    // The path must match exactly, including upper and lower case.
    EXPECT_FALSE (cache.findItem (2, instrument.getFullPathName().toUpperCase()).has_value());
}

TEST (TemplatePreloadCache, usableAndShareableFollowTheFileAndTheDecodedRange)
{
    TemporaryFolder folder;
    const auto instrument = folder.getChildFile ("Harp.oin");
    writeText (instrument, "x");
    const auto time = fileModificationTimeMs (instrument);

    struct Case
    {
        const char* what;
        Cache::Item item;
        bool usable, shareable;
    };

    // Still claims 10 bytes and the whole keyboard but holds no sounds, so neither of those values
    // can make it usable.
    auto noSounds = soundsOf (10);
    noSounds->sounds.clear();

    // Shareable asks for more than usable: besides an unchanged file and at least one sound, the
    // whole range 0 to 127 must be decoded, so 36 to 96 is usable only. The times must be equal; a
    // single millisecond is enough to reject an item.
    const std::vector<Case> cases {
        { "unchanged, whole keyboard", { instrument, time, 1, soundsOf (10) }, true, true },
        { "unchanged, part of the keyboard", { instrument, time, 1, soundsOf (10, 36, 96) }, true, false },
        { "file changed since", { instrument, time - 1, 1, soundsOf (10) }, false, false },
        { "no sound set", { instrument, time, 1, nullptr }, false, false },
        { "empty sound set", { instrument, time, 1, noSounds }, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Cache::isUsable (c.item), c.usable) << c.what;
        EXPECT_EQ (Cache::isShareable (c.item), c.shareable) << c.what;
    }

    // A file that disappears reads as time 0 and no longer matches.
    const Cache::Item cached { instrument, time, 1, soundsOf (10) };
    ASSERT_TRUE (instrument.deleteFile());
    EXPECT_FALSE (Cache::isUsable (cached));
}

TEST (TemplatePreloadCache, templateLoadTakesSharedSoundsAndDecodesStaleOnesAgain)
{
    TemporaryFolder folder;
    const auto instrument = writeSineInstrument (folder.getFolder(), "Sine");

    ProcessorHarness harness;
    auto& processor = *harness;

    std::shared_ptr<Cache::PreparedSounds> prepared;
    processor.samplerAsync.prepareSoundsAsync (1, instrument, [&] (auto sounds, const juce::String&) { prepared = sounds; }, 0, 127, nullptr);
    // The callback writes to the local variable while the message loop runs. It stays null if
    // decoding fails, and the wait then ends after 10 seconds with a failed assertion.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return prepared != nullptr; }, 10000));

    GenerativeTemplate t;
    GenerativePart part;
    part.name = "Lead";
    part.midiChannel = 1;
    part.instrument = instrument;
    t.parts = { part };
    const auto templateFile = folder.getChildFile ("Song.otp");
    juce::String error;
    ASSERT_TRUE (t.writeToJsonFile (templateFile, error)) << error;

    Cache::Entry entry;
    entry.templateFile = templateFile;
    // File, current modification time and channel match the template's part, and the range was
    // decoded in full, so the load is free to share these sounds.
    entry.items.push_back ({ instrument, fileModificationTimeMs (instrument), 1, prepared });
    processor.templatePreload.cachePreparedTemplate (std::move (entry));

    // Compares object addresses, not contents: finding the very same sound in the synth means it
    // was shared, while decoding again would give a new object. The search covers all the sounds
    // of the synth.
    auto channelHoldsPrepared = [&]
    {
        auto& synth = processor.samplerEngine.synth;
        for (int i = 0; i < synth.getNumSounds(); ++i)
            if (synth.getSound (i).get() == prepared->sounds.front().get())
                return true;
        return false;
    };

    const auto usedBefore = processor.templatePreload.getPreloadCache().getEntries().front().lastUsed;
    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (templateFile, error, true)) << error;
    // A load that uses the entry must also mark it as used, or a template just played could be
    // evicted first.
    EXPECT_GT (processor.templatePreload.getPreloadCache().getEntries().front().lastUsed, usedBefore);
    EXPECT_TRUE (channelHoldsPrepared());
    EXPECT_EQ (processor.samplerEngine.getChannel (1).sources.path, instrument.getFullPathName());
    EXPECT_EQ (processor.samplerEngine.getChannel (1).instrumentNames, prepared->name);
    EXPECT_EQ (processor.channelInstruments.getInstrumentFile (1), instrument.getFullPathName());

    // The instrument changes on disk after it was preloaded: it is read again instead.
    ASSERT_TRUE (instrument.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10)));
    ASSERT_TRUE (processor.liveTemplate.loadGenerativeTemplate (templateFile, error, true)) << error;
    EXPECT_FALSE (channelHoldsPrepared());
    EXPECT_TRUE (processor.samplerEngine.getChannel (1).instrumentLoaded);
    // The channel must record the time of the file it has just read, not the one in the stale
    // item.
    EXPECT_EQ (processor.samplerEngine.getChannel (1).sources.modificationTime, fileModificationTimeMs (instrument));
}
