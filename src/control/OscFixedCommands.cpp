// The nine fixed OSC commands: transport, key and scale, named states and the template commands
// with their replies, and the lookup of a template by name in the library.

#include "control/OscCommands.h"
#include "osc/OscSenderText.h"

#include "osc/OscCodec.h"
#include "base/OrvoLibrary.h"
#include "base/OrvoLog.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "processor/ParamIDs.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace
{
const juce::String templateNameUsage ("a template name, as it appears in the Library");

/** A measure from a number of at least 0.5, rounded to the nearest whole measure and kept in range
    of an int whatever the sender wrote. */
int measureFrom (double number) noexcept
{
    return (int) std::lround (juce::jlimit (1.0, (double) std::numeric_limits<int>::max(), number));
}

/** A name the sender wrote, in quotes. */
juce::String quoted (const juce::String& text)
{
    return "\"" + OscSenderText::shown (text) + "\"";
}

//==============================================================================
// Template lookup. The folder comes from the user's settings and its contents from anywhere, so
// the walk resolves every path it meets and stays inside the real Templates folder.

constexpr int maxFolderDepth = 32;

juce::String realPathOf (const juce::File& file)
{
    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    const auto path = juce::String::fromUTF8 (resolved);
    std::free (resolved);
    return path;
}

bool liesInside (const juce::String& realPath, const juce::String& realRoot)
{
    return realPath.isNotEmpty() && realPath.startsWith (realRoot + "/");
}

/** The children in name order, hidden ones left out: a save that died before its rename leaves
    a hidden temporary file, and a copy of the starter content under way a hidden folder. */
juce::Array<juce::File> sortedChildren (const juce::File& folder)
{
    auto children = folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false);
    children.sort();
    return children;
}

bool isTemplateFileNamed (const juce::File& file, const juce::String& key)
{
    return file.getFileName().endsWith (".otp") && file.getFileNameWithoutExtension().equalsIgnoreCase (key);
}

/** The first ".otp" file named key below folder, depth first in name order. Every folder is entered
    once by its real path, so links that point back up the tree end the walk instead of looping. */
juce::File searchBelow (const juce::File& folder, const juce::String& realRoot, const juce::String& key,
                        std::set<juce::String>& visited, int depth)
{
    const auto realFolder = realPathOf (folder);

    if (depth > maxFolderDepth || (realFolder != realRoot && ! liesInside (realFolder, realRoot))
        || ! visited.insert (realFolder).second)
        return {};

    for (const auto& child : sortedChildren (folder))
    {
        if (child.isDirectory())
        {
            const auto found = searchBelow (child, realRoot, key, visited, depth + 1);

            if (found != juce::File())
                return found;
        }
        else if (isTemplateFileNamed (child, key) && liesInside (realPathOf (child), realRoot))
        {
            return child;
        }
    }

    return {};
}

} // namespace

//==============================================================================
/** A template load that a remote program asked for, run at once or when its preload has finished. */
struct OscCommands::LoadJob
{
    OrvoSamplerAudioProcessor* processor = nullptr;
    juce::File file;
    bool hasMeasure = false;
    double measure = 0.0;
    juce::String senderIp;
    juce::String name;

    /** Loads the template and answers the sender; returns the load's error sentence, empty when it
        loaded or when the editor took the file over. */
    juce::String run() const;
};

//==============================================================================
juce::File OscCommands::findTemplateFile (const juce::String& name)
{
    const auto folder = OrvoLibrary::getTemplatesFolder();
    const auto key = name.trim();

    if (folder == juce::File() || ! folder.isDirectory() || key.isEmpty())
        return {};

    const auto realRoot = realPathOf (folder);

    if (realRoot.isEmpty())
        return {};

    for (const auto& child : sortedChildren (folder))
    {
        if (child.isDirectory() && child.getFileName().equalsIgnoreCase (key))
        {
            const auto file = child.getChildFile (child.getFileName() + ".otp");

            if (file.existsAsFile() && liesInside (realPathOf (file), realRoot))
                return file;
        }
    }

    std::set<juce::String> visited;
    return searchBelow (folder, realRoot, key, visited, 0);
}

//==============================================================================
void OscCommands::sendReply (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp,
                             const juce::String& address, const std::vector<osc::Arg>& args)
{
    processor.remoteControl.sendReply (senderIp, address, args);
}

void OscCommands::sendProgress (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp,
                                const juce::String& name, float progress)
{
    osc::Arg nameArg;
    nameArg.type = 's';
    nameArg.text = name;

    osc::Arg progressArg;
    progressArg.type = 'f';
    progressArg.number = progress;

    sendReply (processor, senderIp, "/orvo/template/progress", { nameArg, progressArg });
}

void OscCommands::sendReady (OrvoSamplerAudioProcessor& processor, const juce::String& senderIp, const juce::String& name)
{
    osc::Arg nameArg;
    nameArg.type = 's';
    nameArg.text = name;

    sendReply (processor, senderIp, "/orvo/template/ready", { nameArg });
}

juce::String OscCommands::LoadJob::run() const
{
    auto& p = *processor;
    juce::String problem;

    if (p.liveTemplate.hasTemplateFileHandler())
    {
        p.liveTemplate.requestTemplateFile (file);
    }
    else
    {
        juce::String error;

        if (p.liveTemplate.loadGenerativeTemplate (file, error, true))
            p.liveTemplate.markTemplateSaved();
        else
            problem = "/orvo/template/load " + quoted (name) + ": " + error;
    }

    if (hasMeasure)
        p.transport.playFromMeasure (measureFrom (measure));

    // The sender waits for these after every attempt, also a failed one: it must never hang.
    sendProgress (p, senderIp, name, 1.0f);
    sendReady (p, senderIp, name);
    return problem;
}

bool OscCommands::applyFixedCommand (OrvoSamplerAudioProcessor& processor, const Concrete& target,
                                     const osc::Message& message, juce::String& error)
{
    const auto& args = message.args;
    auto& p = processor;

    const auto start = [&p]
    {
        if (! p.transport.isPlaying())
            p.transport.requestStart();
    };

    const auto stopPlaying = [&p]
    {
        if (p.transport.isPlaying())
            p.transport.requestStop();
    };

    switch (target.kind)
    {
        case play:
        {
            bool on = true;

            // Anything that does not read as a bool starts, like a bare "/orvo/play".
            if (! boolArg (message, 0, on))
                on = true;

            if (on)
                start();
            else
                stopPlaying();

            return true;
        }

        case playFrom:
        {
            double number = 0.0;

            if (! numberArg (message, 0, number) || number < 0.5)
            {
                error = usageError (target, message, "a measure number, 1 or more (counted from 1)");
                return false;
            }

            p.transport.playFromMeasure (measureFrom (number));
            return true;
        }

        case stop:
            stopPlaying();
            return true;

        case keyScale:
        {
            auto* keyParameter = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (ParamIDs::generativeKeyRoot));
            auto* modeParameter = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (ParamIDs::generativeKeyMode));
            int key = 0, mode = 0;

            if (keyParameter == nullptr || modeParameter == nullptr
                || ! choiceIndexArg (message, 0, keyParameter->choices, key)
                || ! choiceIndexArg (message, 1, modeParameter->choices, mode))
            {
                error = usageError (target, message,
                                    "a key and a scale, e.g. \"D\" \"Dorian\" (names, or numbers - see /orvo/key and /orvo/scale)");
                return false;
            }

            if (p.generativeEngine.getLiveTemplate().keyScalePlan.keyScaleScheduleEnabled)
            {
                error = arrangementRunningError (target.address);
                return false;
            }

            p.templateEdits.setKeyAndScaleTogether (key, mode);
            return true;
        }

        case state:
        {
            if (! textArg (message, 0))
            {
                error = usageError (target, message,
                                    "a state's name (made in the Sampler: Template > States...), then optionally a fade time in seconds");
                return false;
            }

            double fade = 0.0;

            if (args.size() > 1 && (! numberArg (message, 1, fade) || fade < 0.0 || fade > 600.0))
            {
                error = usageError (target, message, "a state's name, then optionally a fade time in seconds (0 to 600)");
                return false;
            }

            const auto& name = args[0].text;
            const auto result = p.namedStates.recallTemplateState (name, fade);

            if (result.isNotEmpty())
            {
                // The recall's sentence names a missing state again, whole: there too it shows its start.
                const auto trimmed = name.trim();
                error = target.address + " " + quoted (name) + ": " + result.replace ("\"" + trimmed + "\"", quoted (trimmed));
                return false;
            }

            return true;
        }

        case templateLoad:
        {
            if (! textArg (message, 0))
            {
                error = usageError (target, message, templateNameUsage);
                return false;
            }

            double measure = 0.0;

            if (args.size() > 1 && (! numberArg (message, 1, measure) || measure < 0.5))
            {
                error = usageError (target, message,
                                    "a template name, then optionally a measure number, 1 or more (counted from 1)");
                return false;
            }

            const auto& name = args[0].text;
            const auto file = findTemplateFile (name);

            if (! file.existsAsFile())
            {
                error = "/orvo/template/load: no template named " + quoted (name) + " in the ORVO Library";
                return false;
            }

            const LoadJob job { &p, file, args.size() > 1, measure, message.senderIp, name };

            // A cancelled preload ends without calling anybody, so a load never waits for one.
            if (p.templatePreload.isTemplateBeingPreloaded (file) && ! p.templatePreload.isTemplatePreloadCancelled (file))
            {
                // Loading now would decode everything a second time; the preload's sounds are
                // taken over as soon as it finishes.
                p.templatePreload.runWhenPreloaded (file, [job]
                {
                    const auto problem = job.run();

                    if (problem.isNotEmpty())
                    {
                        job.processor->remoteControl.setLastProblem (problem);
                        OrvoLog::write (problem);
                    }
                });
                return true;
            }

            const auto problem = job.run();

            if (problem.isNotEmpty())
            {
                OrvoLog::write (problem);
                error = problem;
                return false;
            }

            return true;
        }

        case templatePreload:
        case templateUnload:
        {
            if (! textArg (message, 0))
            {
                error = usageError (target, message, templateNameUsage);
                return false;
            }

            const auto& name = args[0].text;
            const auto file = findTemplateFile (name);

            if (! file.existsAsFile())
            {
                error = target.address + ": no template named " + quoted (name) + " in the ORVO Library";
                return false;
            }

            if (target.kind == templateUnload)
            {
                p.templatePreload.unloadPreloadedTemplate (file);
                return true;
            }

            std::function<void (float)> onProgress;
            std::function<void()> onDone;

            if (message.senderIp.isNotEmpty())
            {
                const auto senderIp = message.senderIp;
                auto* owner = &p;
                onProgress = [owner, senderIp, name] (float progress) { sendProgress (*owner, senderIp, name, progress); };
                onDone = [owner, senderIp, name] { sendReady (*owner, senderIp, name); };
            }

            const auto result = p.templatePreload.preloadTemplate (file, std::move (onProgress), std::move (onDone));

            if (result.isNotEmpty())
            {
                error = target.address + " " + quoted (name) + ": " + result;
                return false;
            }

            return true;
        }

        case templateUnloadAll:
            p.templatePreload.unloadAllPreloadedTemplates();
            return true;

        default:
            break;
    }

    error = noControlError (message.address);
    return false;
}
