/*
 * Maps each tab's id to what that tab holds: a list of parameter ids and flags for rule tables and
 * the drum pattern. Part pages are collected from PartSettingsTable, the other single pages are
 * written out, and the ".all" entries are united from those, so they have to be built last. The
 * table is made once and then shared, and isEffectParameterId searches its effect pages.
 */
#include "editor/TabContents.h"

#include "model/PartSettingsTable.h"
#include "processor/ParamIDs.h"

#include <algorithm>

namespace
{
std::map<juce::String, TabContents> buildTabContentsTable()
{
    using namespace ParamIDs;
    std::map<juce::String, TabContents> table;

    // The part pages copy the settings the table puts on them, in the table's order.
    const std::pair<const char*, PartSettingsTable::Page> partPages[] {
        { "gen.performance", PartSettingsTable::generativePerformance },
        { "gen.runs", PartSettingsTable::generativeRuns },
        { "gen.chords", PartSettingsTable::generativeChords },
        { "gen.lookahead", PartSettingsTable::generativeLookAhead },
        { "midi.performance", PartSettingsTable::midiPerformance },
        { "midi.melody", PartSettingsTable::midiMelody },
        { "drum.mix", PartSettingsTable::drumMix },
        { "arrange", PartSettingsTable::arrange },
    };

    for (const auto& [tabId, page] : partPages)
    {
        auto& ids = table[tabId].parameterIds;
        // The init capture is needed because a structured binding cannot be captured by plain name
        // before C++20.
        PartSettingsTable::visitRows ([&ids, page = page] (const auto& setting)
        {
            // pages is a bit mask, so a setting with several page bits is listed under each of
            // those tabs.
            if ((setting.pages & page) != 0)
                ids.push_back (setting.parameterId);
        });
    }

    // These two pages have no parameter ids, only a flag that marks their content.
    table["gen.rules"] = { {}, true, false };
    table["drum.pattern"] = { {}, false, true };
    table["fx.reverb"] = { { generativeReverbEnabled, generativeReverbType, generativeReverbRoomSize, generativeReverbDamping,
                             generativeReverbMix, generativeReverbDiffuseSharp, generativeReverbBeforeDelay, generativeReverbFreeze },
                           false, false };
    table["fx.delay"] = { { generativeDelayEnabled, generativeDelayType, generativeDelayTime, generativeDelayFeedback, generativeDelayMix,
                            generativeDelaySyncEnabled, generativeDelaySyncDivision }, false, false };
    table["fx.chorus"] = { { generativeChorusEnabled, generativeChorusType, generativeChorusRate, generativeChorusDepth,
                             generativeChorusMix, generativeChorusSyncEnabled, generativeChorusSyncDivision }, false, false };

    const auto unite = [&table] (const char* target, std::initializer_list<const char*> sources)
    {
        TabContents united;
        for (const auto* source : sources)
        {
            // at throws for an unknown id, so a misspelled or not yet built source fails here
            // instead of adding an empty row.
            const auto& row = table.at (source);
            // An id already taken is skipped and keeps its first position: A, B united with B, C
            // gives A, B, C.
            for (const auto& id : row.parameterIds)
                if (std::find (united.parameterIds.begin(), united.parameterIds.end(), id) == united.parameterIds.end())
                    united.parameterIds.push_back (id);
            // One source with a flag is enough, so "gen.all" gets ruleTables through "gen.rules".
            united.ruleTables = united.ruleTables || row.ruleTables;
            united.drumPattern = united.drumPattern || row.drumPattern;
        }
        table[target] = united;
    };
    unite ("gen.all", { "gen.performance", "gen.runs", "gen.chords", "gen.lookahead", "gen.rules" });
    unite ("midi.all", { "midi.performance", "midi.melody" });
    unite ("drum.all", { "drum.pattern", "drum.mix" });
    return table;
}
} // namespace

const std::map<juce::String, TabContents>& tabContentsTable()
{
    // Built on the first call; later calls return the same object, so references into it stay
    // valid.
    static const auto table = buildTabContentsTable();
    return table;
}

bool isEffectParameterId (const juce::String& parameterId)
{
    // The pages are named one by one, so a new effect page counts only once its id is added here.
    for (const auto* tabId : { "fx.reverb", "fx.delay", "fx.chorus" })
    {
        const auto& ids = tabContentsTable().at (tabId).parameterIds;
        if (std::find (ids.begin(), ids.end(), parameterId) != ids.end())
            return true;
    }
    return false;
}
