#include "processor/LiveTemplateJobs.h"

#include "engine/GenerativeEngine.h"
#include "processor/ChannelInstruments.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/PartParameterMirror.h"
#include "processor/UndoHistory.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerEngineAsync.h"

// Loading an instrument file into the selected part's channel in the background, and the
// bookkeeping once the sampler has installed it: the channel's path, the recent instruments, the
// part's range and lanes, and for a changed drum kit one undo step that swaps kit and lanes back.

namespace
{
/** True when a recorded path names an existing file that a kit can be reloaded from. A sample
    folder is no such file: it was mapped with options that were not kept. */
bool isReloadableInstrumentFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;

    const juce::File file (path);
    return file.existsAsFile();
}
} // namespace

void LiveTemplateJobs::loadInstrumentAsync (const juce::File& file, InstrumentLoadCallback callback)
{
    auto& edits = siblings.templateEdits;

    if (siblings.generativeEngine.getLiveTemplate().parts.empty())
        edits.addGenerativePart();

    const auto& parts = siblings.generativeEngine.getLiveTemplate().parts;
    const bool hasPart = ! parts.empty();
    const int channel = hasPart ? edits.getSelectedChannel() : 1;
    const int partIndex = hasPart ? siblings.parameterMirror.getSelectedPartIndex() : 0;

    const auto previousPath = siblings.channelInstruments.getInstrumentFile (channel);
    std::vector<DrumLane> previousLanes;

    if (hasPart && parts[(size_t) partIndex].kind == GenerativePart::Drum)
        previousLanes = parts[(size_t) partIndex].drumLanes;

    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (siblings.lifetimeToken);

    siblings.samplerAsync.loadInstrumentForChannelAsync (channel, file,
        [this, alive, channel, partIndex, file, previousPath, previousLanes, callback]
        (bool ok, const juce::StringArray& notes, const juce::StringArray& warnings, const juce::String& error)
        {
            if (ok && alive.lock() != nullptr)
            {
                siblings.channelInstruments.recordLoaded (channel, file.getFullPathName());
                siblings.recentInstruments.addFile (file);

                // Both act on the part selected now, which may differ from the one at the request.
                siblings.templateEdits.snapPartRangeToInstrument();

                if (siblings.templateEdits.syncDrumLanesToInstrument())
                {
                    if (! isReloadableInstrumentFile (previousPath) || previousLanes.empty())
                    {
                        // Without the old kit's file there is nothing an undo could bring back,
                        // and older steps would refer to lanes that no longer exist.
                        siblings.undoHistory.clear();
                    }
                    else
                    {
                        const auto& partsNow = siblings.generativeEngine.getLiveTemplate().parts;
                        const int index = juce::jlimit (0, juce::jmax (0, (int) partsNow.size() - 1), partIndex);
                        auto newLanes = index < (int) partsNow.size() ? partsNow[(size_t) index].drumLanes : std::vector<DrumLane>();
                        const juce::File previousFile (previousPath);

                        siblings.undoHistory.pushCustomAction ("Change Drum Kit",
                            [this, partIndex, channel, previousFile, previousLanes] { restoreDrumKit (partIndex, channel, previousFile, previousLanes); },
                            [this, partIndex, channel, file, newLanes] { restoreDrumKit (partIndex, channel, file, newLanes); });
                    }
                }
            }

            if (callback != nullptr)
                callback (ok, notes, warnings, error);
        });
}

void LiveTemplateJobs::restoreDrumKit (int partIndex, int channel, const juce::File& file, std::vector<DrumLane> lanes)
{
    const std::weak_ptr<bool> alive = std::weak_ptr<bool> (siblings.lifetimeToken);

    siblings.samplerAsync.loadInstrumentForChannelAsync (channel, file,
        [this, alive, partIndex, channel, file, lanes] (bool ok, const juce::StringArray&, const juce::StringArray&, const juce::String&)
        {
            if (! ok || alive.lock() == nullptr)
                return;

            siblings.channelInstruments.recordLoaded (channel, file.getFullPathName());

            // The part may have been removed since the step was recorded; the kit still returns.
            siblings.templateEdits.setDrumLanes (partIndex, lanes);

            if (siblings.onHistoryChanged)
                siblings.onHistoryChanged();
        });
}
