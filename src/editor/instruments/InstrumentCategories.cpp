/*
 * Sorts instruments into ten menu groups by looking for keywords in their display names, and
 * builds one submenu per group in use. The group number ties everything together: it is the value
 * in the keyword table, the index of the title and the index of the bucket an instrument falls
 * into. The menu items carry positions in the caller's list, so sorting inside a group does not
 * disturb what a chosen ID means. A separate function gives recent files their menu text.
 */
#include "editor/instruments/InstrumentCategories.h"

#include <algorithm>
#include <array>

namespace
{
// Keywords must be written in lower case, because they are searched for, case-sensitively, in a
// lower-cased name.
struct KeywordRow
{
    const char* keyword;
    int group;
};

// Group numbers, in the order of the menu.
enum Group { pianoKeys, organs, guitarsBass, strings, brass, woodwinds, choirVoices, percussion, synthsPads, other };

// Read from the top; the first hit wins. The instruments that carry another group's word in their
// own name ("contrabass", "bassoon", "string machine") come before that word's row.
constexpr KeywordRow keywordTable[] = {
    { "contrabass", strings }, { "double bass", strings }, { "string machine", strings },
    { "bassoon", woodwinds }, { "clarinet", woodwinds }, { "flute", woodwinds }, { "oboe", woodwinds },
    { "piccolo", woodwinds }, { "sax", woodwinds }, { "recorder", woodwinds }, { "whistle", woodwinds },
    { "choir", choirVoices }, { "voice", choirVoices }, { "vocal", choirVoices }, { "vox", choirVoices },
    { "aah", choirVoices }, { "ooh", choirVoices },
    { "organ", organs },
    { "drum", percussion }, { "percussion", percussion }, { "timpani", percussion }, { "bell", percussion },
    { "glockenspiel", percussion }, { "marimba", percussion }, { "xylophone", percussion }, { "vibraphone", percussion },
    { "kalimba", percussion }, { "tabla", percussion }, { "conga", percussion }, { "cymbal", percussion },
    { "snare", percussion }, { "kick", percussion }, { "tom", percussion }, { "shaker", percussion },
    { "tambourine", percussion }, { "gong", percussion }, { "steel pan", percussion }, { "brush", percussion },
    { "mallet", percussion }, { "808", percussion }, { "909", percussion }, { "bongo", percussion },
    { "cajon", percussion }, { "darbuka", percussion }, { "djembe", percussion }, { "claves", percussion },
    { "woodblock", percussion }, { "cowbell", percussion }, { "guiro", percussion }, { "triangle", percussion },
    { "castanet", percussion }, { "clap", percussion }, { "frame drum", percussion },
    { "piano", pianoKeys }, { "celesta", pianoKeys }, { "rhodes", pianoKeys }, { "wurlitzer", pianoKeys },
    { "clav", pianoKeys }, { "harpsichord", pianoKeys }, { "keys", pianoKeys }, { "keyboard", pianoKeys },
    { "guitar", guitarsBass }, { "bass", guitarsBass }, { "banjo", guitarsBass }, { "ukulele", guitarsBass },
    { "mandolin", guitarsBass }, { "sitar", guitarsBass },
    { "brass", brass }, { "horn", brass }, { "trumpet", brass }, { "trombone", brass }, { "tuba", brass },
    { "cornet", brass }, { "flugel", brass },
    { "violin", strings }, { "viola", strings }, { "cello", strings }, { "string", strings }, { "harp", strings },
    { "pizz", strings }, { "orchestra", strings }, { "fiddle", strings },
    { "synth", synthsPads }, { "saw", synthsPads }, { "sine", synthsPads }, { "pad", synthsPads },
    { "atmosphere", synthsPads }, { "k700", synthsPads }, { "mini", synthsPads }, { "analog", synthsPads },
    { "poly", synthsPads }, { "lead", synthsPads }, { "arp", synthsPads }, { "ambient", synthsPads },
    { "drone", synthsPads }, { "texture", synthsPads },
};
} // namespace

juce::String InstrumentCategories::groupName (int group)
{
    // The order must match the Group enum and the header's constants: percussionGroup is 7 and
    // otherGroup is 9. A new group has to be added in all these places.
    static const std::array<const char*, numGroups> names { "Piano & Keys", "Organs", "Guitars & Bass", "Strings", "Brass",
                                                            "Woodwinds", "Choir & Voices", "Percussion", "Synths & Pads", "Other" };
    return group >= 0 && group < numGroups ? juce::String (names[(size_t) group]) : juce::String();
}

int InstrumentCategories::categoryIndexForName (const juce::String& displayName)
{
    const auto lower = displayName.toLowerCase();

    // The added spaces make this a whole-word test that also works at either end of the name:
    // "Jazz Kit" matches, "Kitchen Piano" does not and goes on to the table. It runs first, so
    // "Vox Kit" is percussion and not a voice.
    if ((" " + lower + " ").contains (" kit "))
        return percussionGroup;

    // A keyword also matches inside a longer word, so row order decides: "Harpsichord" meets
    // "harpsichord" under the keys before "harp" under the strings. A short new keyword can take
    // names from the rows below it.
    for (const auto& row : keywordTable)
        if (lower.contains (row.keyword))
            return row.group;

    return otherGroup;
}

void addInstrumentsGroupedByType (juce::PopupMenu& menu, const std::vector<InstrumentContainer::AvailableInstrument>& instruments,
                                  int baseId)
{
    // Holds positions in the instruments list rather than copies, since the item IDs are made from
    // those positions.
    std::array<std::vector<int>, InstrumentCategories::numGroups> buckets;

    for (int i = 0; i < (int) instruments.size(); ++i)
        buckets[(size_t) InstrumentCategories::categoryIndexForName (instruments[(size_t) i].displayName)].push_back (i);

    for (int group = 0; group < InstrumentCategories::numGroups; ++group)
    {
        auto& bucket = buckets[(size_t) group];
        if (bucket.empty())
            continue;

        // Natural order puts "Piano 2" before "Piano 10". Being stable, the sort leaves
        // instruments of equal name in list order.
        std::stable_sort (bucket.begin(), bucket.end(), [&instruments] (int a, int b)
        {
            return instruments[(size_t) a].displayName.compareNatural (instruments[(size_t) b].displayName, false) < 0;
        });

        juce::PopupMenu submenu;
        // With a baseId of 1000, list entry 3 gets ID 1003 wherever it lands in the menus. The
        // caller must pick a baseId above 0, which a popup menu reports when dismissed, and keep
        // its own IDs out of the range.
        for (const int i : bucket)
            submenu.addItem (baseId + i, instruments[(size_t) i].displayName);

        menu.addSubMenu (InstrumentCategories::groupName (group), submenu);
    }
}

juce::String recentInstrumentLabel (const juce::File& file)
{
    // Only a file with the container extension is opened, and its header is checked before the
    // name is read. If either step yields nothing, the file name is used below.
    if (file.hasFileExtension (InstrumentContainer::fileExtension) && InstrumentContainer::openAndCheckHeader (file) != nullptr)
        if (auto name = InstrumentContainer::readInstrumentDisplayName (file); name.isNotEmpty())
            return name;

    // A file called "instrument" says nothing by itself, so "Warm Rhodes/instrument.sfz" shows as
    // "Warm Rhodes". The comparison ignores case.
    const auto stem = file.getFileNameWithoutExtension();
    return stem.equalsIgnoreCase ("instrument") ? file.getParentDirectory().getFileName() : stem;
}
