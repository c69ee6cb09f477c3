/*
 * Turns an incoming OSC message into changes of the processor. apply finds the targets in a cached
 * table of concrete addresses, by direct lookup or by testing a pattern against each entry, and
 * passes them to applyOne. For a control, nativeValue converts the argument to the parameter's own
 * range; the result then goes through the parameter where it shows the target, and through the
 * row's setter into the live template where it does not. Mute and solo go straight to the engine.
 * The first error of a message becomes the last problem, and a message without errors clears it.
 */
#include "control/OscCommands.h"

#include "control/OscPatternMatcher.h"
#include "osc/OscSenderText.h"
#include "processor/OrvoSamplerAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
// Indexed by the command's kind, so the order must be that of the kinds from play to
// templateUnloadAll.
const char* const fixedAddresses[] { "/orvo/play",
                                     "/orvo/play_from",
                                     "/orvo/stop",
                                     "/orvo/keyscale",
                                     "/orvo/state",
                                     "/orvo/template/load",
                                     "/orvo/template/preload",
                                     "/orvo/template/unload",
                                     "/orvo/template/unload_all" };

/** Tags whose argument is a number for every reader. */
bool isNumericTag (char tag) noexcept
{
    // T and F are included so that boolArg can read them through their number. choiceIndexArg has
    // a narrower list without them, so a true or false never picks a choice.
    return tag == 'F' || tag == 'T' || tag == 'c' || tag == 'd' || tag == 'f' || tag == 'h' || tag == 'i';
}

bool isStringTag (char tag) noexcept { return tag == 's' || tag == 'S'; }

/** lround that stays defined for any finite number the network can send. */
int roundedIndex (double number) noexcept
{
    // The limit keeps the result inside int: 5e12 becomes 1000000000. Halves round away from zero,
    // so 2.5 gives 3. Callers still have to limit the index to their list.
    return (int) std::lround (juce::jlimit (-1.0e9, 1.0e9, number));
}

/** A choice or name reduced to what comparing them should look at: lower case letters, digits and '#'. */
juce::String reducedName (const juce::String& text)
{
    // Spaces and punctuation drop out, so "Low Pass" and "low-pass" both become "lowpass". The '#'
    // stays because it alone tells "C#" from "C".
    return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789#");
}

/** True for the effect parameters, which show the master chain while "Master FX" is selected. */
bool isMasterEffectParameter (const juce::String& paramID)
{
    // Asks the master table itself, so there is no second list of effect parameters to keep in
    // step.
    const auto& masters = OscCommands::masterControls();
    return std::any_of (masters.begin(), masters.end(), [&] (const OscCommands::Control& row) { return row.paramID == paramID; });
}
} // namespace

// The three containers describe one list: components[i] belongs to candidates[i], and the map
// holds indexes into it. The candidates must keep their order once these are filled.
struct OscCommands::AddressTable
{
    int partCount = 0;
    std::vector<Concrete> candidates;
    std::vector<std::vector<std::string>> components;              // each candidate's address, split for patterns
    std::unordered_map<juce::String, size_t> byUpperCaseAddress;  // the first candidate of each address
};

//==============================================================================
void OscCommands::attach (OrvoSamplerAudioProcessor& processor)
{
    // The handler keeps a reference, so the processor must outlive its use.
    processor.remoteControl.setMessageHandler ([&processor] (const osc::Message& message) { apply (processor, message); });
}

void OscCommands::apply (OrvoSamplerAudioProcessor& processor, const osc::Message& message)
{
    // The part count is read for each message, so addresses appear and vanish with the template's
    // parts. Holding the shared pointer keeps this table alive even if another call replaces the
    // cached one meanwhile.
    const auto table = addressTable ((int) processor.generativeEngine.getLiveTemplate().parts.size());
    const auto& candidates = table->candidates;
    int applied = 0;
    juce::String error;

    // Targets are independent: one that fails does not stop the rest, and only the first error is
    // kept. A pattern with five hits, two of them refused, applies three and reports the first
    // refusal.
    auto applyCandidate = [&] (const Concrete& target)
    {
        juce::String targetError;

        if (applyOne (processor, target, message, targetError))
            ++applied;
        else if (error.isEmpty())
            error = targetError;
    };

    // A pattern may address many controls, so it is tested against the whole list; a plain address
    // needs a single lookup.
    if (OscPatternMatcher::isPattern (message.address))
    {
        OscPatternMatcher matcher;

        if (matcher.parse (message.address, error))
            for (size_t i = 0; i < candidates.size(); ++i)
                if (matcher.matches (table->components[i]))
                    applyCandidate (candidates[i]);
    }
    else
    {
        // Keyed by the upper-case address: two addresses are equal ignoring case exactly when
        // their upper-case forms are equal, character by character.
        const auto found = table->byUpperCaseAddress.find (message.address.toUpperCase());

        if (found != table->byUpperCaseAddress.end())
            applyCandidate (candidates[found->second]);
    }

    // Only when nothing was hit and no reason has been given yet; a pattern that could not be read
    // or a refused value keeps its own message.
    if (applied == 0 && error.isEmpty())
        error = noControlError (message.address);

    // An error is shown even when other targets of the same message were applied.
    if (error.isNotEmpty())
        processor.remoteControl.setLastProblem (error);
    else if (applied > 0)
        processor.remoteControl.clearLastProblem();
}

std::shared_ptr<const OscCommands::AddressTable> OscCommands::addressTable (int partCount)
{
    // One table, for the part count last asked about: templates change rarely, messages often.
    static std::mutex lock;
    // Shared by every caller, so it is read and replaced only under the lock.
    static std::shared_ptr<const AddressTable> current;

    const std::lock_guard<std::mutex> guard (lock);

    if (current != nullptr && current->partCount == partCount)
        return current;

    const auto& globals = globalControls();
    const auto& masters = masterControls();
    const auto& partRows = partControls();

    // A new table is built instead of changing the old one, which callers may still be reading
    // without the lock.
    auto table = std::make_shared<AddressTable>();
    table->partCount = partCount;
    auto& list = table->candidates;
    // The two extra entries for each part are mute and solo. A negative count adds nothing instead
    // of wrapping round to a huge size.
    list.reserve (std::size (fixedAddresses) + globals.size() + masters.size()
                  + (size_t) juce::jmax (0, partCount) * (partRows.size() + 2));

    // Relies on the kinds being consecutive. A part of -1 marks a target that belongs to no part.
    for (int kind = play; kind <= templateUnloadAll; ++kind)
        list.push_back ({ fixedAddresses[kind], kind, -1, 0 });

    for (size_t i = 0; i < globals.size(); ++i)
        list.push_back ({ "/orvo/" + globals[i].name, globalControl, -1, (int) i });

    for (size_t i = 0; i < masters.size(); ++i)
        list.push_back ({ "/orvo/master/" + masters[i].name, masterControl, -1, (int) i });

    // Addresses count parts from 1 and targets from 0, so "/orvo/part/1/mute" carries part 0.
    for (int n = 1; n <= partCount; ++n)
    {
        list.push_back ({ partAddress (n, "mute"), partMute, n - 1, 0 });
        list.push_back ({ partAddress (n, "solo"), partSolo, n - 1, 0 });

        // The row's index is stored and not the row, which applyControl fetches again from
        // partControls.
        for (size_t i = 0; i < partRows.size(); ++i)
            list.push_back ({ partAddress (n, partRows[i].name), partControl, n - 1, (int) i });
    }

    table->components.reserve (list.size());
    table->byUpperCaseAddress.reserve (list.size());

    // Runs only once the list is complete, since both containers refer to its indexes. emplace
    // leaves an existing key alone, so the first of two equal addresses wins.
    for (size_t i = 0; i < list.size(); ++i)
    {
        table->components.push_back (OscPatternMatcher::splitAddress (list[i].address));
        table->byUpperCaseAddress.emplace (list[i].address.toUpperCase(), i);
    }

    current = std::move (table);
    return current;
}

bool OscCommands::applyOne (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                            const osc::Message& message, juce::String& error)
{
    // The fixed commands must come before the control kinds in the enum, or this comparison would
    // send them the wrong way.
    if (target.kind <= templateUnloadAll)
        return applyFixedCommand (processor, target, message, error);

    return applyControl (processor, target, message, error);
}

// Each case checks and converts before it writes, so a refusal leaves the processor as it was.
bool OscCommands::applyControl (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                                const osc::Message& message, juce::String& error)
{
    auto& engine = processor.generativeEngine;
    const juce::String valueUsage ("a value (see Settings > OSC Mapping...)");
    float value = 0.0f;

    switch (target.kind)
    {
        case globalControl:
        {
            const auto& row = globalControls()[(size_t) target.index];

            // Tested before the argument, so the sender learns that the arrangement is running
            // even if the value was wrong as well.
            if (row.keyScale && engine.getLiveTemplate().keyScalePlan.keyScaleScheduleEnabled)
            {
                error = arrangementRunningError (target.address);
                return false;
            }

            if (! nativeValue (processor, row.paramID, message, false, value))
            {
                error = usageError (target, message, valueUsage);
                return false;
            }

            setParameter (processor, row.paramID, value);
            return true;
        }

        case partControl:
        {
            const auto& row = partControls()[(size_t) target.index];

            if (! nativeValue (processor, row.paramID, message, row.partNumberArg, value))
            {
                error = usageError (target, message, valueUsage);
                return false;
            }

            // The selected part is shown by the parameters, and each audio block copies them
            // back into the part; writing the part directly would be undone at the next block.
            // While the part list shows "Master FX" the effect parameters belong to the master
            // chain instead, so an effect row of the selected part is written into the part.
            const bool shownByParameter = target.part == processor.parameterMirror.getSelectedPartIndex()
                                          && ! (processor.parameterMirror.isMasterFxMode() && isMasterEffectParameter (row.paramID));

            // With part index 1 selected in Master FX mode, "/orvo/part/2/reverb/mix" goes through
            // the setter, while "/orvo/part/2/automation/pan" still goes through its parameter.
            if (shownByParameter)
                setParameter (processor, row.paramID, value);
            else if (row.setter)
                processor.templateEdits.editLiveTemplate ([&] (GenerativeTemplate&) { row.setter (engine, target.part, value); });

            return true;
        }

        case partMute:
        case partSolo:
        {
            bool on = false;

            if (! boolArg (message, 0, on))
            {
                error = usageError (target, message, "true or false");
                return false;
            }

            // The engine has a fixed number of flags; a part beyond them is accepted without
            // effect.
            if (target.part >= 0 && target.part < GenerativeEngine::numFlags)
            {
                // A part is never muted and soloed at once: switching one on switches the other off.
                if (target.kind == partMute)
                {
                    engine.setPartMuted (target.part, on);

                    // Only switching on touches the other flag: unmuting a part does not change
                    // its solo, and ending a solo does not change its mute.
                    if (on)
                        engine.setPartSoloed (target.part, false);
                }
                else
                {
                    engine.setPartSoloed (target.part, on);

                    if (on)
                        engine.setPartMuted (target.part, false);
                }
            }

            return true;
        }

        case masterControl:
        {
            // Outside Master FX mode the parameters show a part, so the setter writes the master
            // settings directly, with -1 as the unused part. The freeze row has no setter and goes
            // to the mirror.
            const auto& row = masterControls()[(size_t) target.index];

            if (! nativeValue (processor, row.paramID, message, false, value))
            {
                error = usageError (target, message, valueUsage);
                return false;
            }

            // While the part list shows "Master FX" the effect parameters are the master chain's,
            // and the audio block copies them into the template's master settings.
            if (processor.parameterMirror.isMasterFxMode())
                setParameter (processor, row.paramID, value);
            else if (row.setter)
                processor.templateEdits.editLiveTemplate ([&] (GenerativeTemplate&) { row.setter (engine, -1, value); });
            else
                processor.parameterMirror.setMasterReverbFreeze (value >= 0.5f);

            return true;
        }

        default:
            break;
    }

    error = noControlError (message.address);
    return false;
}

//==============================================================================
bool OscCommands::numberArg (const osc::Message& message, size_t index, double& out)
{
    if (index >= message.args.size())
        return false;

    const auto& arg = message.args[index];

    // A NaN or an infinity has no place in any setting; it is read as the wrong type.
    if (! isNumericTag (arg.type) || ! std::isfinite (arg.number))
        return false;

    // Written only on success, so a caller's default survives a false return.
    out = arg.number;
    return true;
}

bool OscCommands::textArg (const osc::Message& message, size_t index)
{
    // Looks at the type alone: an empty string is text too.
    return index < message.args.size() && isStringTag (message.args[index].type);
}

bool OscCommands::boolArg (const osc::Message& message, size_t index, bool& out)
{
    if (index >= message.args.size())
        return false;

    const auto& arg = message.args[index];
    double number = 0.0;

    // Numbers come first, which also covers T and F. Any number but zero is on, so 0.2 counts as
    // on here, unlike in isOn, where the limit is 0.5.
    if (numberArg (message, index, number))
    {
        out = number != 0.0;
        return true;
    }

    if (! isStringTag (arg.type))
        return false;

    // Spaces around the word and its case do not matter: " ON " is read as on. Other words, "2"
    // among them, are refused, not taken as off.
    const auto text = arg.text.trim().toLowerCase();

    if (text == "true" || text == "on" || text == "yes" || text == "1")
    {
        out = true;
        return true;
    }

    if (text == "false" || text == "off" || text == "no" || text == "0")
    {
        out = false;
        return true;
    }

    return false;
}

bool OscCommands::choiceIndexArg (const osc::Message& message, size_t index, const juce::StringArray& choices, int& out)
{
    // An empty list would make the upper limit below -1.
    if (index >= message.args.size() || choices.isEmpty())
        return false;

    const auto& arg = message.args[index];

    if (arg.type == 'c' || arg.type == 'd' || arg.type == 'f' || arg.type == 'h' || arg.type == 'i')
    {
        if (! std::isfinite (arg.number))
            return false;

        // A number is an index from 0 and is pulled into the list: with four choices 1.6 picks 2
        // and 9 picks 3.
        out = juce::jlimit (0, choices.size() - 1, roundedIndex (arg.number));
        return true;
    }

    if (! isStringTag (arg.type))
        return false;

    auto wanted = reducedName (arg.text);

    // Flat names mean the sharp a semitone lower, so that "Bb" finds the choice "A#".
    if (wanted.length() == 2 && wanted[1] == 'b' && wanted[0] >= 'a' && wanted[0] <= 'g')
    {
        // Indexed by the letter from a to g: "Eb" gives index 4 and so "d#". C flat and F flat are
        // plain notes, B and E.
        static const char* const sharpOfFlat[] { "g#", "a#", "b", "c#", "d#", "e", "f#" };
        wanted = sharpOfFlat[wanted[0] - 'a'];
    }

    // Names must agree in full once reduced, so "min" does not find "Minor"; the first equal
    // choice wins.
    for (int i = 0; i < choices.size(); ++i)
    {
        if (reducedName (choices[i]) == wanted)
        {
            out = i;
            return true;
        }
    }

    return false;
}

bool OscCommands::nativeValue (OrvoSamplerAudioProcessor& processor, const juce::String& paramID,
                               const osc::Message& message, bool partNumberArg, float& out)
{
    auto* parameter = processor.parameters.getParameter (paramID);

    // An unknown ID looks to the caller like an unsuitable argument and ends in the same usage
    // error.
    if (parameter == nullptr)
        return false;

    float value = 0.0f;

    // The parameter's type decides which arguments are understood: a name or index for a choice, a
    // truth value for a switch, and only a number for the rest.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        int index = 0;

        if (partNumberArg)
        {
            double number = 0.0;

            if (! numberArg (message, 0, number))
                return false;

            // Part 3 is choice 2. Part 0 gives -1, which the limit below raises to the first
            // choice.
            index = roundedIndex (number) - 1;
        }
        else if (! choiceIndexArg (message, 0, choice->choices, index))
        {
            return false;
        }

        // The inner limit keeps the upper bound at 0 for an empty list.
        value = (float) juce::jlimit (0, juce::jmax (0, choice->choices.size() - 1), index);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        bool on = false;

        if (! boolArg (message, 0, on))
            return false;

        value = on ? 1.0f : 0.0f;
    }
    else
    {
        double number = 0.0;

        if (! numberArg (message, 0, number))
            return false;

        // A double beyond the range of float must be limited before the conversion, which would
        // otherwise be undefined: 1e300 becomes the largest float and then the parameter's
        // maximum.
        value = (float) juce::jlimit ((double) -std::numeric_limits<float>::max(),
                                      (double) std::numeric_limits<float>::max(), number);
    }

    // Through the normalised range and back: clamped to the parameter's range, snapped to its step.
    out = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
    return true;
}

void OscCommands::setParameter (OrvoSamplerAudioProcessor& processor, const juce::String& paramID, float value)
{
    // Takes the value in the parameter's own units, as nativeValue returns it, not in the range
    // from 0 to 1.
    processor.parameterMirror.writeParameter (paramID, value);
}

juce::String OscCommands::usageError (const Concrete& target, const osc::Message& message, const juce::String& usage)
{
    const auto got = message.args.empty() ? juce::String ("nothing")
                                          : juce::String ((int) message.args.size()) + " argument(s) of the wrong type";

    // Names the concrete target and not the address received, so an error from a pattern shows
    // which control refused the value.
    return target.address + " needs " + usage + " (got " + got + ")";
}

juce::String OscCommands::noControlError (const juce::String& address)
{
    // The address is the sender's own text and not an entry of the table, so it goes through shown
    // before it is put in the message.
    return "No ORVO control at " + OscSenderText::shown (address) + " (see Settings > OSC Mapping...)";
}

juce::String OscCommands::keyScaleArrangementRunningReason()
{
    return "the Key/Scale Arrangement is running and owns the key and scale (switch its Schedule off to set them by hand)";
}

juce::String OscCommands::arrangementRunningError (const juce::String& address)
{
    // The reason has a function of its own, so its wording can be used without an address.
    return address + " was ignored: " + keyScaleArrangementRunningReason();
}
