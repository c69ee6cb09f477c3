#include "editor/TabContents.h"

#include "processor/ParamIDs.h"

#include <algorithm>

namespace
{
std::map<juce::String, TabContents> buildTabContentsTable()
{
    using namespace ParamIDs;
    std::map<juce::String, TabContents> table;

    table["gen.performance"] = { { generativeRest, generativeArticulation, generativeMicroDelay, generativePartGain,
                                   generativePartPan, generativeVelocityMin, generativeVelocityMax }, false, false };
    table["gen.runs"] = { { generativePhraseLength, generativePhraseLengthRange, generativeRunProbability,
                            generativeRunRoundRobinCount, generativeRunNoteLength, generativeRandomizeRunNoteLength }, false, false };
    table["gen.chords"] = { { generativeChordMode, generativeChordType, generativeArpStyle, generativeChordRate, generativeVoicing,
                              generativeChordArpProbability }, false, false };
    table["gen.lookahead"] = { { generativeLookAheadWatchPart, generativeLookAheadMode, generativeLookAheadSync,
                                 generativeLookAheadMeasures, generativeLookAheadProbability, generativePauseTargetPart }, false, false };
    table["gen.rules"] = { {}, true, false };
    table["midi.performance"] = { { generativeMidiPlayPercent, generativeMicroDelay, generativeMidiArticulation, generativePartGain,
                                    generativePartPan, generativeMidiVelocityMin, generativeMidiVelocityMax }, false, false };
    table["midi.melody"] = { { generativeMidiMelodyOnly, generativeMidiNoteLengthQuantize, generativeMidiSnapTriplets,
                               generativeMidiSnapToScale, generativePauseTargetPart }, false, false };
    table["drum.pattern"] = { {}, false, true };
    table["drum.mix"] = { { generativeRest, generativeMicroDelay, generativePartGain, generativePartPan, generativeVelocityMin,
                            generativeVelocityMax, generativePauseTargetPart }, false, false };
    table["fx.reverb"] = { { generativeReverbEnabled, generativeReverbType, generativeReverbRoomSize, generativeReverbDamping,
                             generativeReverbMix, generativeReverbDiffuseSharp, generativeReverbBeforeDelay, generativeReverbFreeze },
                           false, false };
    table["fx.delay"] = { { generativeDelayEnabled, generativeDelayType, generativeDelayTime, generativeDelayFeedback, generativeDelayMix,
                            generativeDelaySyncEnabled, generativeDelaySyncDivision }, false, false };
    table["fx.chorus"] = { { generativeChorusEnabled, generativeChorusType, generativeChorusRate, generativeChorusDepth,
                             generativeChorusMix, generativeChorusSyncEnabled, generativeChorusSyncDivision }, false, false };
    table["arrange"] = { { generativeArrangeEnter, generativeArrangeLength, generativeArrangeRest }, false, false };

    const auto unite = [&table] (const char* target, std::initializer_list<const char*> sources)
    {
        TabContents united;
        for (const auto* source : sources)
        {
            const auto& row = table.at (source);
            for (const auto& id : row.parameterIds)
                if (std::find (united.parameterIds.begin(), united.parameterIds.end(), id) == united.parameterIds.end())
                    united.parameterIds.push_back (id);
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
    static const auto table = buildTabContentsTable();
    return table;
}

bool isEffectParameterId (const juce::String& parameterId)
{
    for (const auto* tabId : { "fx.reverb", "fx.delay", "fx.chorus" })
    {
        const auto& ids = tabContentsTable().at (tabId).parameterIds;
        if (std::find (ids.begin(), ids.end(), parameterId) != ids.end())
            return true;
    }
    return false;
}
