#include "processor/LiveTemplate.h"

#include "base/AtomicFile.h"
#include "base/OrvoLibrary.h"
#include "engine/GenerativeEngine.h"
#include "processor/AutomationRecording.h"
#include "processor/ChannelInstruments.h"
#include "processor/EffectLinesKeeper.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/LiveTemplateJobs.h"
#include "processor/NamedStates.h"
#include "processor/OutputStages.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessingSuspender.h"
#include "processor/ProcessorTransport.h"
#include "processor/TemplatePreload.h"
#include "processor/UndoHistory.h"
#include "sampler/EffectsChain.h"
#include "sampler/SamplerEngine.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace
{
/** A template received from elsewhere can name any file as its imported MIDI; only a Standard
    MIDI File is worth carrying into the template's own folder. */
bool beginsWithMidiHeader (const juce::File& file)
{
    juce::FileInputStream in (file);
    char header[4] {};
    return in.openedOk() && in.read (header, 4) == 4 && std::memcmp (header, "MThd", 4) == 0;
}

/** "theme.mid", then "theme (2).mid", "theme (3).mid"... the first name nobody has claimed. */
juce::File unclaimedChild (const juce::File& folder, const juce::File& source, const std::set<juce::String>& claimed)
{
    const auto stem = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();
    auto name = source.getFileName();

    for (int n = 2; claimed.count (name) > 0; ++n)
        name = stem + " (" + juce::String (n) + ")" + extension;

    return folder.getChildFile (name);
}

/** Gives every MIDI-import part of the snapshot a copy of its MIDI file inside the template's
    "MIDI" folder. A part that cannot get one keeps the path it had. Adds to made the MIDI folder
    when it makes it and every copy that took a free name. */
void copyImportedMidiFiles (GenerativeTemplate& snapshot, const juce::File& templateFolder, juce::Array<juce::File>& made)
{
    const auto midiFolder = templateFolder.getChildFile ("MIDI");

    auto isMidiImport = [] (const GenerativePart& part)
    {
        return part.kind == GenerativePart::MidiImport && part.importedMidi.getFullPathName().isNotEmpty();
    };

    // Parts that already read from the MIDI folder (a template saved there before) keep their
    // files: copying another part's theme over one of them would change what that part plays.
    std::set<juce::String> claimedNames;
    std::map<juce::String, juce::File> copyOfSource;

    for (const auto& part : snapshot.parts)
    {
        if (isMidiImport (part) && part.importedMidi.getParentDirectory() == midiFolder)
        {
            claimedNames.insert (part.importedMidi.getFileName());
            copyOfSource[part.importedMidi.getFullPathName()] = part.importedMidi;
        }
    }

    for (auto& part : snapshot.parts)
    {
        if (! isMidiImport (part) || ! part.importedMidi.existsAsFile())
            continue;

        const auto source = part.importedMidi;

        // Several parts may play one file: it is copied once and they all point at that copy.
        if (const auto known = copyOfSource.find (source.getFullPathName()); known != copyOfSource.end())
        {
            part.importedMidi = known->second;
            continue;
        }

        if (! beginsWithMidiHeader (source))
            continue;

        if (! midiFolder.isDirectory())
        {
            if (! midiFolder.createDirectory())
                continue;

            made.add (midiFolder);
        }

        // Different files of one name each get their own copy rather than overwriting each other.
        const auto target = unclaimedChild (midiFolder, source, claimedNames);
        const bool nameWasFree = ! target.exists();

        if (! copyFileAtomically (source, target))
            continue;

        if (nameWasFree)
            made.add (target);

        claimedNames.insert (target.getFileName());
        copyOfSource[source.getFullPathName()] = target;
        part.importedMidi = target;
    }
}

/** The outermost of the folders that creating folder makes, with its missing parents; an empty
    File when it exists already. */
juce::File outermostMissingFolder (const juce::File& folder)
{
    if (folder.exists())
        return {};

    auto missing = folder;

    for (auto parent = missing.getParentDirectory(); parent != missing && ! parent.exists(); parent = missing.getParentDirectory())
        missing = parent;

    return missing;
}

/** Removes, newest first, what a failed save made: a full disk must leave neither an empty
    template folder nor copies that no template names. Nothing that was there before is touched. */
void removeWhatTheSaveMade (const juce::Array<juce::File>& made)
{
    for (int i = made.size(); --i >= 0;)
        made.getReference (i).deleteRecursively();
}

/** Tolerance of the named-state check: loudness and tempo may move by half a percent plus a
    little before the state counts as left, so rounding in the siblings.parameters never marks it dirty. */
bool differsBeyond (double live, double stored, double slack)
{
    return std::abs (live - stored) > std::abs (stored) * 0.005 + slack;
}

/** True when the live parts have moved away from the stored state beyond its tolerances. Mute
    flags, and settings that only one side holds, are not compared. */
bool driftedFromState (const GenerativeTemplate::TemplateState& live, const GenerativeTemplate::TemplateState& stored)
{
    if (live.keyScalePlan != stored.keyScalePlan)
        return true;

    // A running plan sets key and mode itself, so only a state without one pins them.
    const auto& storedPlan = stored.keyScalePlan;

    if ((storedPlan.keyScaleChanges.empty() || ! storedPlan.keyScaleScheduleEnabled)
        && (live.key != stored.key || live.mode != stored.mode))
        return true;

    if (differsBeyond (live.tempoBpm, stored.tempoBpm, 0.06))
        return true;

    const auto count = std::min (live.parts.size(), stored.parts.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto& livePart = live.parts[i];
        const auto& storedPart = stored.parts[i];

        if (differsBeyond (livePart.volumeDb, storedPart.volumeDb, 0.06))
            return true;

        for (const auto& [name, value] : storedPart.values)
            if (const auto found = livePart.values.find (name); found != livePart.values.end())
                if (differsBeyond (found->second, value, 0.006))
                    return true;
    }

    return false;
}

juce::String templateJsonText (const GenerativeTemplate& snapshot)
{
    return juce::JSON::toString (snapshot.toJsonVar(), false);
}

} // namespace

//==============================================================================
// Prepares the master and channel effects chains again, which drops the old template's delay and
// reverb tails. A processor that was never prepared has no rate yet; prepareToPlay does it then.
void LiveTemplate::clearEffectTails()
{
    if (siblings.audioProcessor.getSampleRate() <= 0.0)
        return;

    const juce::dsp::ProcessSpec spec { siblings.audioProcessor.getSampleRate(),
                                        (juce::uint32) juce::jmax (1, siblings.audioProcessor.getBlockSize()),
                                        (juce::uint32) juce::jmax (1, siblings.audioProcessor.getTotalNumOutputChannels()) };
    siblings.masterEffects.prepare (spec);
    siblings.samplerEngine.resetEffectsChainsState (spec);
    siblings.effectLines.allocateFor (siblings.generativeEngine.getLiveTemplate(), 0);
}

// Everything still under way for the parts of the template being replaced: pending jobs and a
// running knob recording would land in the new template's parts and channels, and discarding an
// auto-map would clear a new part's channel and load the old instrument back into it.
void LiveTemplate::forgetWorkOfTheOldParts()
{
    siblings.templateJobs.supersedePendingJobs();
    // A recording still armed was made for a part of the old template.
    siblings.automation.followPartOrder ({});

    siblings.templateJobs.forgetLastAutoMap();
}

//==============================================================================
bool LiveTemplate::isUsableTemplateName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.startsWithChar ('~'))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '/' || *p < 0x20 || *p == 0x7f)
            return false;

    return true;
}

bool LiveTemplate::loadGenerativeTemplate (const juce::File& file, juce::String& error, bool addToRecents,
                                           const std::function<bool()>& shouldStop)
{
    const ScopedProcessingSuspend suspend (siblings.suspender);

    if (! siblings.generativeEngine.loadTemplate (file, error))
        return false;

    forgetWorkOfTheOldParts();

    currentTemplateFile = file.getFullPathName();
    siblings.templatePreload.markPreloadUsed (file);
    siblings.namedStates.forgetRampsAndCurrentState();
    siblings.undoHistory.clear();

    // The old template's notes stop dead: their release tails would play over the new template.
    siblings.samplerEngine.synth.allNotesOff (0, false);

    clearEffectTails();

    if (addToRecents)
        recentTemplates.addFile (file);

    if (siblings.transport.isPlaying())
        siblings.output.moveMetronomeTo (siblings.generativeEngine.getRenderPosition());

    siblings.parameterMirror.writeParameter (ParamIDs::generativeSelectedPart, 1.0f);
    siblings.parameterMirror.loadSelectedPartIntoParameters();
    siblings.parameterMirror.loadTemplateWideParameters();

    unmatchedFiles.clear();
    missingInstrumentFiles.clear();
    clearChannelsOfPartsWithoutInstrument();
    loadEachPartsOwnInstrument (shouldStop);

    auto& live = siblings.generativeEngine.getLiveTemplate();

    if (! live.states.empty())
    {
        // A first state without a plan of its own plays the template's plan; it keeps a copy so
        // that a later save writes that plan into the state.
        auto& first = live.states.front();

        if (first.keyScalePlan.keyScaleChanges.empty() && ! first.keyScalePlan.keyScaleScheduleEnabled
            && ! live.keyScalePlan.keyScaleChanges.empty())
            first.keyScalePlan = live.keyScalePlan;

        // A copy: applying the state may change the live template's list of states.
        const auto state = first;
        siblings.namedStates.applyTemplateState (state, 0.0, false, true);
    }

    siblings.templateEdits.setTemplateKindKnown (true);
    return true;
}

void LiveTemplate::newGenerativeTemplate()
{
    const ScopedProcessingSuspend suspend (siblings.suspender);

    siblings.namedStates.forgetRampsAndCurrentState();

    forgetWorkOfTheOldParts();
    siblings.generativeEngine.newBlankTemplate();

    currentTemplateFile = {};
    siblings.templateEdits.setTemplateKindKnown (false);

    siblings.undoHistory.clear();

    clearEffectTails();

    siblings.transport.stopForNewTemplate();

    siblings.samplerEngine.synth.allNotesOff (0, false);
    siblings.keyboardState.reset();

    siblings.parameterMirror.writeParameter (ParamIDs::metronomeEnabled, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeReverbFreeze, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::masterGain, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeClockDiv, 2.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeFilterCutoffAutomationChance, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeVolumeAutomationChance, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativePanAutomationChance, 0.0f);
    siblings.parameterMirror.writeParameter (ParamIDs::generativeFilterResonanceAutomationChance, 0.0f);

    for (int channel = 1; channel <= SamplerEngine::numChannels; ++channel)
        siblings.channelInstruments.clearChannel (channel);

    siblings.parameterMirror.writeParameter (ParamIDs::generativeSelectedPart, 1.0f);
    siblings.parameterMirror.loadSelectedPartIntoParameters();
    siblings.parameterMirror.loadTemplateWideParameters();

    siblings.parameterMirror.writeParameter (ParamIDs::generativeChordArpProbability, 0.0f);

    unmatchedFiles.clear();
    missingInstrumentFiles.clear();
}

//==============================================================================
bool LiveTemplate::saveGenerativeTemplateAs (const juce::File& file, juce::String& error)
{
    auto snapshot = buildLiveTemplateSnapshot();

    const auto name = file.getFileNameWithoutExtension();

    if (! isUsableTemplateName (name))
    {
        error = "Couldn't save the template as " + file.getFullPathName() + ": \"" + name
                + "\" cannot be used as a template name.";
        return false;
    }

    snapshot.name = name;

    // A starter template opened from the application's own copy plays the bundled instruments;
    // the saved template names the library's instead, which outlive the next build. They are
    // settled before anything is written, so that a save that cannot name them leaves nothing.
    for (auto& part : snapshot.parts)
    {
        juce::String instrumentError;
        part.instrument = OrvoLibrary::libraryCopyOfStarterInstrument (part.instrument, instrumentError);

        if (instrumentError.isNotEmpty())
        {
            error = "Couldn't save the template as " + file.getFullPathName() + ": " + instrumentError;
            return false;
        }
    }

    const auto chosenFolder = file.getParentDirectory();
    const auto folder = chosenFolder.getFileName() == name ? chosenFolder : chosenFolder.getChildFile (name);

    juce::Array<juce::File> made;

    if (const auto newFolder = outermostMissingFolder (folder); newFolder != juce::File())
        made.add (newFolder);

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        // The parents made before the creation failed go again.
        removeWhatTheSaveMade (made);
        error = "Couldn't create folder: " + folder.getFullPathName();
        return false;
    }

    const auto target = folder.getChildFile (name + ".otp");

    copyImportedMidiFiles (snapshot, folder, made);

    if (! snapshot.writeToJsonFile (target, error))
    {
        removeWhatTheSaveMade (made);
        return false;
    }

    // The blocks read the parts' kind to choose how each part plays.
    siblings.templateEdits.editLiveTemplate ([&] (GenerativeTemplate& live)
    {
        live.name = name;

        for (const auto& part : snapshot.parts)
        {
            const auto index = (size_t) (part.midiChannel - 1);

            if (part.kind == GenerativePart::MidiImport && part.midiChannel >= 1 && index < live.parts.size())
            {
                live.parts[index].kind = GenerativePart::MidiImport;
                live.parts[index].importedMidi = part.importedMidi;
            }
        }
    });

    recentTemplates.addFile (target);
    currentTemplateFile = target.getFullPathName();
    return true;
}

void LiveTemplate::markTemplateSaved()
{
    savedTemplateJson = templateJsonText (buildLiveTemplateSnapshot());
    templateDiffLogged = false;
}

bool LiveTemplate::isTemplateDirty() const
{
    if (! siblings.generativeEngine.isTemplateLoaded())
        return false;

    pushParametersIntoLiveTemplate (ParameterPush::unlessAudioRuns);
    const auto current = templateJsonText (snapshotOfLiveTemplate (SnapshotFor::file));

    if (current != savedTemplateJson
        && ! GenerativeTemplate::jsonEquivalent (juce::JSON::parse (current), juce::JSON::parse (savedTemplateJson)))
        return true;

    const auto& live = siblings.generativeEngine.getLiveTemplate();

    // While a state fades in, its ramps are still on their way: judging the parts now would call
    // the recall itself a change.
    if (live.states.empty() || siblings.namedStates.hasRunningRamps() || siblings.namedStates.getCurrentTemplateStateName().isEmpty())
        return false;

    const auto wanted = siblings.namedStates.getCurrentTemplateStateName();

    for (const auto& state : live.states)
        if (state.name.equalsIgnoreCase (wanted))
            return driftedFromState (siblings.namedStates.captureLiveState (state.name), state);

    return false;
}
