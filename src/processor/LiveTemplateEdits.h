#pragma once

#include "engine/GenerativeEngine.h"
#include "model/PartRules.h"
#include "processor/LiveTemplateSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

class ChannelInstruments;
class PartOrderFollowers;
class PartParameterMirror;
class ProcessingSuspender;
class SamplerEngine;
class UndoHistory;

/**
    The settings of the live template as the message thread reads and changes them while audio
    renders: a look or a copy between two audio blocks, single settings written between two
    blocks, and the edits that change the template as a whole (its kind and moods, the plan of key
    and scale changes, part names, a part's drum lanes, step settings and rule tables, appending
    and reordering parts).

    Every audio block writes the selected part's knobs, the tempo and the meter into the live
    template, so a reader and a single-setting edit run under the audio callback's lock, and a
    structural edit holds the block off with a ScopedProcessingSuspend. The part order is the
    parts' identity everywhere else, so a reorder tells every keeper of per-part state through
    the part order followers (the channels' instruments, the named states' glides, automation,
    and the background jobs, which drop what they were asked for the old places).

    The lanes and range of a part that follow the instrument on its channel are set here too: the
    background jobs call them once a load has landed.

    Threads: the message thread.
*/
class LiveTemplateEdits : public LiveTemplateSettings
{
public:
    /** The siblings the edits reach: the engine holding the template, the audio processor whose
        callback lock keeps a block out, the parameters and their mirror for the selected part,
        the sampler for the sounds on a part's channel, the channels' records, the part order and
        the undo history that an edit of the part list clears. */
    struct Siblings
    {
        juce::AudioProcessor& audioProcessor;
        ProcessingSuspender& suspender;
        PartOrderFollowers& partOrder;
        juce::AudioProcessorValueTreeState& parameters;
        GenerativeEngine& generativeEngine;
        PartParameterMirror& parameterMirror;
        SamplerEngine& samplerEngine;
        ChannelInstruments& channelInstruments;
        UndoHistory& undoHistory;
    };

    /** Keeps the siblings; touches nothing until asked. */
    explicit LiveTemplateEdits (const Siblings& siblings);

    //==============================================================================
    // Reading and writing single settings between two audio blocks.

    /** The live template as one whole copy taken between two audio blocks: each block writes the
        selected part's knobs, the tempo and the meter into it. */
    GenerativeTemplate copyLiveTemplate() const override;
    /** Lets a reader look at a few settings of the live template between two audio blocks
        without copying it whole; the reader must be short, since the audio block waits for it. */
    void readLiveTemplate (const std::function<void (const GenerativeTemplate&)>& read) const override;
    /** The parsed file of every MIDI-import part, by part index (empty for other parts), to read
        on the message thread without the audio callback's lock: the audio block only reads them,
        and only the message thread replaces them, with the block held off. A scan of thousands
        of notes therefore never keeps a block waiting. */
    const std::vector<ParsedMidiImport>& getMidiImports() const noexcept;
    /** The one write path for changing settings of the live template in place while audio may
        render (remote control, the part panels): the edit runs between two audio blocks, so no
        block reads a half-written setting. For scalar settings only; changes of the part list or
        of anything the engine keeps per part still need a ScopedProcessingSuspend. */
    void editLiveTemplate (const std::function<void (GenerativeTemplate&)>& edit);

    //==============================================================================
    // Template-wide edits, each as one step.

    /** Marks the template as made for game audio or not; either answer settles its kind. */
    void setGenerativeTemplateGameAudio (bool isGameAudio);
    /** True once the template's kind (game audio or not) is settled, so that save-as need not ask:
        a loaded template knows it, a new one does not until the user answers. */
    bool isTemplateKindKnown() const noexcept { return templateKindKnown; }
    /** Settles the template's kind (a load) or unsettles it (a new template). */
    void setTemplateKindKnown (bool known) noexcept { templateKindKnown = known; }
    /** Replaces the template's moods by the normalised list of the given ones. */
    void setGenerativeTemplateMoods (const std::vector<juce::String>& moods);
    /** Replaces the plan of key and scale changes. */
    void setKeyScaleChanges (GenerativeTemplate::KeyScalePlan plan);
    /** Sets the key and scale parameters in one step, so that no block composes with the new root
        in the old mode; does nothing when either parameter is missing. */
    void setKeyAndScaleTogether (int keyRoot, int modeIndex) override;
    /** Names a part between two blocks, cleaned as the engine cleans names (an empty name becomes
        "Part" and its channel); returns the name the part has now, empty for a part that does not
        exist. */
    juce::String setPartName (int partIndex, const juce::String& name);

    //==============================================================================
    // Part content.

    /** Appends a part (at most 15) on a channel cleared of any earlier instrument, selects it and
        clears the undo history; false when the template is full. */
    bool addGenerativePart();
    /** Replaces a part's drum lanes; an invalid index drops them. */
    void setDrumLanes (int partIndex, std::vector<DrumLane> lanes);
    /** Writes a part's drum step count, resolution, swing and swing unit between two audio blocks,
        each brought into its range (a swing unit of 2 or more is 2, else 1); nothing for an
        invalid index. */
    void setDrumStepSettings (int partIndex, int steps, int resolution, float swing, int swingUnit);
    /** Replaces a Generative part's four rule tables, weights clamped to 0..100; other parts and
        invalid indices are left alone. Always true: the edit counts as accepted. */
    bool setPartRules (int partIndex, const PartRules& rules);
    /** Makes the selected Drum part's lanes follow the kit on its channel: starter lanes for a
        part without lanes, else one lane per kit key, kept where it existed. True only when an
        existing lane set changed. */
    bool syncDrumLanesToInstrument();
    /** Sets the selected part's pitch range to its instrument's range when the part follows its
        instrument and the instrument does not cover every key. */
    void snapPartRangeToInstrument();
    /** The selected part's MIDI channel; 1 when the template has no parts. */
    int getSelectedChannel() const;
    /** For every kit key in ascending order the first existing lane of that key, or a default lane. */
    static std::vector<DrumLane> drumLanesForKit (const std::vector<DrumLane>& existing, const std::vector<int>& kitKeys);

    //==============================================================================
    // Part order.

    /** Reorders the parts and everything kept per part or per channel; entry k of the order is the
        old index of the part that goes to place k. False, changing nothing, for anything that is
        not a permutation of the parts. The caller suspends processing. */
    bool applyPartOrder (const std::vector<int>& order);
    /** Moves the part with 1-based number `from` to number `to` and keeps it selected. */
    void moveGenerativePart (int from, int to);

private:
    const Siblings siblings;
    bool templateKindKnown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTemplateEdits)
};
