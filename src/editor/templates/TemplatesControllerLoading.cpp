// Switching templates: the wait for a template's instruments and the output fade, the reports
// after a load, the tempo and unsaved-changes questions, Reset Template and New Template.
#include "editor/templates/TemplatesController.h"

#include "base/OrvoLog.h"
#include "processor/LiveTemplate.h"
#include "processor/LiveTemplateEdits.h"
#include "processor/OutputStages.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterMirror.h"
#include "processor/ProcessorTransport.h"
#include "processor/TemplatePreload.h"

#include <cmath>

namespace
{
/** A tempo as the questions write it: one decimal only when it is not close to a whole number. */
juce::String tempoText (double bpm)
{
    const bool whole = std::abs (bpm - std::round (bpm)) < 0.05;
    return juce::String (bpm, whole ? 0 : 1) + " BPM";
}
} // namespace

//==============================================================================
bool TemplatesController::TemplateFadeWaiter::decodeFinished() const
{
    if (pendingFile.isEmpty())
        return true;

    if (! controller.topics.templatePreload.isTemplateBeingPreloaded (juce::File (pendingFile)))
        return true;

    return clock.now() - waitStartMs > decodeTimeoutMs;
}

void TemplatesController::TemplateFadeWaiter::dropPendingLoad()
{
    pendingLoad = nullptr;

    // Its decoded instruments would otherwise stay in the preload cache for the rest of the run.
    if (unloadAfterLoad && pendingFile.isNotEmpty())
        controller.topics.templatePreload.unloadPreloadedTemplate (juce::File (pendingFile));

    pendingFile.clear();
    unloadAfterLoad = false;
}

void TemplatesController::TemplateFadeWaiter::timerCallback()
{
    auto& output = controller.topics.output;

    if (! decodeDone)
    {
        if (! decodeFinished())
            return;

        decodeDone = true;
        waitStartMs = clock.now();
        if (fadeRequested)
            output.startFade (0.0f, juce::jmax (fadeSeconds, 0.01f));
    }

    // The fade-out ends when the audio thread reports silence, or after its time and a margin when
    // no audio runs to report it.
    if (fadeRequested && output.getPublishedFadeGain() > 0.003f
        && clock.now() - waitStartMs < fadeSeconds * 1000.0 + 400.0)
        return;

    // A newer request may name a template whose instruments are still being decoded.
    if (! decodeFinished())
        return;

    stopTimer();
    auto load = std::move (pendingLoad);
    pendingLoad = nullptr;
    if (load != nullptr)
        load();

    if (unloadAfterLoad && pendingFile.isNotEmpty())
        controller.topics.templatePreload.unloadPreloadedTemplate (juce::File (pendingFile));

    pendingFile.clear();
    controller.loadingName.clear();
    controller.window.templateSwitchEnded();

    if (fadeRequested)
        output.startFade (1.0f, juce::jmax (fadeSeconds, 0.01f));
}

//==============================================================================
void TemplatesController::loadTemplateFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    auto& preload = topics.templatePreload;
    const bool wasCached = preload.getPreloadCache().contains (file);
    const float fade = topics.transport.isPlaying() ? topics.output.getTemplateFade() : 0.0f;

    if (preload.preloadTemplate (file, {}, {}).isNotEmpty())
    {
        // The load says why the template cannot be read.
        loadTemplateFileNow (file);
        return;
    }

    auto& waiter = fadeWaiter;

    if (fade <= 0.0f && ! preload.isTemplateBeingPreloaded (file) && ! waiter.isTimerRunning())
    {
        loadTemplateFileNow (file);
        if (! wasCached)
            preload.unloadPreloadedTemplate (file);
        return;
    }

    loadingName = file.getFileNameWithoutExtension();
    window.showTemplateName();

    // The same file picked again was cached by its own first pick; a template whose switch is
    // replaced goes with its preload.
    bool unloadAfterLoad = ! wasCached;
    if (waiter.pendingFile == file.getFullPathName())
        unloadAfterLoad = waiter.unloadAfterLoad;
    else
        waiter.dropPendingLoad();

    juce::WeakReference<TemplatesController> safeThis (this);
    waiter.pendingLoad = [safeThis, file]
    {
        if (safeThis != nullptr)
            safeThis->loadTemplateFileNow (file);
    };
    waiter.pendingFile = file.getFullPathName();
    waiter.unloadAfterLoad = unloadAfterLoad;

    // A switch already waiting keeps its fade and its clock: only what it loads changes.
    if (waiter.isTimerRunning())
        return;

    waiter.fadeSeconds = fade;
    waiter.fadeRequested = fade > 0.0f;
    waiter.decodeDone = false;
    waiter.waitStartMs = waiter.clock.now();

    if (waiter.decodeFinished())
    {
        waiter.decodeDone = true;
        if (waiter.fadeRequested)
            topics.output.startFade (0.0f, juce::jmax (fade, 0.01f));
    }

    waiter.startTimer (TemplateFadeWaiter::intervalMs);
}

void TemplatesController::tellTemplateNotOpened (const juce::String& problem)
{
    warn ("Couldn't load template", problem);
}

void TemplatesController::loadTemplateFileNow (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    auto& live = topics.liveTemplate;
    juce::String error;

    const bool loaded = live.loadGenerativeTemplate (file, error, true);

    if (loaded)
    {
        reportUnmatchedFiles (live.getUnmatchedFiles());

        if (const auto& missing = live.getMissingInstrumentFiles(); ! missing.isEmpty())
        {
            TemplateAlert alert;
            alert.icon = juce::MessageBoxIconType::WarningIcon;
            alert.title = "Instrument(s) not found";
            alert.message = "Couldn't find the instrument for " + juce::String (missing.size())
                          + " part(s) - they've been left disabled (silent) rather than failing the whole template load. "
                            "Use Load Instrument to point each one at its original file (if it moved) or a different one:\n\n"
                          + missing.joinIntoString ("\n");
            ask (alert, nullptr);
        }

        window.templateReplaced();
        live.markTemplateSaved();
        askTempoChoiceIfNeeded();
    }
    else
    {
        tellTemplateNotOpened (error.isNotEmpty() ? error : "The template " + file.getFullPathName() + " could not be opened.");
    }

    window.showLoadedTemplate();

    // Outside the window the end of a load shows nowhere else; whoever drives the window from
    // outside (the end-to-end scripts) waits for this line before it uses the loaded template.
    if (loaded)
        OrvoLog::write ("Loaded the template " + file.getFullPathName() + ".");
}

void TemplatesController::reportUnmatchedFiles (const juce::StringArray& files)
{
    if (files.isEmpty())
        return;

    TemplateAlert alert;
    alert.icon = juce::MessageBoxIconType::InfoIcon;
    alert.title = "Some files were skipped";
    alert.message = "Couldn't determine a root note for " + juce::String (files.size()) + " file(s), so they weren't included:\n\n"
                  + files.joinIntoString ("\n");
    ask (alert, nullptr);
}

void TemplatesController::askTempoChoiceIfNeeded()
{
    auto& transport = topics.transport;
    if (! transport.isHostTempoValid())
        return;

    const double host = transport.getHostTempo();
    const double tempo = topics.parameterMirror.parameterValue (ParamIDs::generativeTempo);

    if (std::abs (host - tempo) < 0.5)
    {
        transport.chooseTemplateTempo (false);
        return;
    }

    TemplateAlert alert;
    alert.title = "Which tempo?";
    alert.message = "This template is at " + tempoText (tempo) + " and your DAW is at " + tempoText (host) + ".\n\n"
                  + "Follow the DAW and ORVO plays at " + tempoText (host) + ", in step with your session. Use the template's tempo "
                  + "and ORVO plays at " + tempoText (tempo) + ", the way the template was made, but no longer in step with the DAW. "
                  + "If you then change the DAW's tempo, ORVO follows it again. (ORVO cannot change the DAW's own tempo.) "
                  + "You can also change this in Settings > Follow DAW Tempo.";
    alert.buttons = { "Follow the DAW (" + tempoText (host) + ")", "Use the template's (" + tempoText (tempo) + ")", "Cancel" };

    juce::WeakReference<TemplatesController> safeThis (this);
    ask (alert, [safeThis] (int answer)
    {
        // Cancel follows the host, like the first answer.
        if (safeThis != nullptr)
            safeThis->topics.transport.chooseTemplateTempo (answer == 2);
    });
}

void TemplatesController::confirmDiscardUnsavedChangesThen (std::function<void()> action)
{
    if (! topics.liveTemplate.isTemplateDirty())
    {
        action();
        return;
    }

    TemplateAlert alert;
    alert.icon = juce::MessageBoxIconType::WarningIcon;
    alert.title = "Unsaved changes";
    alert.message = "This template has unsaved changes. Continuing will discard them. Continue?";
    alert.buttons = { "Discard Changes", "Cancel" };

    ask (alert, [action = std::move (action)] (int answer)
    {
        if (answer != 0)
            action();
    });
}

//==============================================================================
void TemplatesController::resetGenerativeTemplate()
{
    TemplateAlert alert;
    alert.icon = juce::MessageBoxIconType::WarningIcon;
    alert.title = "Reset Template?";
    alert.message = "This reverts the template to how it was when it was last loaded or saved. "
                    "Any changes since then will be lost. Continue?";
    alert.buttons = { "Reset", "Cancel" };

    juce::WeakReference<TemplatesController> safeThis (this);
    ask (alert, [safeThis] (int answer)
    {
        if (safeThis == nullptr || answer == 0)
            return;

        auto& controller = *safeThis;
        auto& live = controller.topics.liveTemplate;
        auto& transport = controller.topics.transport;
        const auto baseline = live.getSavedTemplateJson();

        if (baseline.isEmpty())
        {
            controller.warn ("Couldn't reset template", "Nothing to reset to.");
            return;
        }

        // The baseline goes through the ordinary reader, from a file of its own that is removed
        // again whatever the load does.
        const auto temporary = juce::File::createTempFile ("orvoResetTemplate");
        juce::String error;
        bool ok = false;

        if (temporary.replaceWithText (baseline, false, false, "\r\n"))
        {
            const auto keep = live.getCurrentTemplateFile();
            ok = live.loadGenerativeTemplate (temporary, error, false);
            if (ok)
                live.setCurrentTemplateFile (keep);
        }
        else
        {
            error = "Couldn't write a temporary copy of the template to " + temporary.getFullPathName() + ".";
        }
        temporary.deleteFile();

        if (! ok)
        {
            controller.warn ("Couldn't reset template", error);
            return;
        }

        live.markTemplateSaved();
        controller.window.templateReplaced();

        // No question here: a revert keeps the template's own tempo when it differs from the host's.
        if (transport.isHostTempoValid())
        {
            const double tempo = controller.topics.parameterMirror.parameterValue (ParamIDs::generativeTempo);
            transport.chooseTemplateTempo (std::abs (tempo - transport.getHostTempo()) >= 0.5);
        }

        controller.window.showLoadedTemplate();
    });
}

void TemplatesController::startNewTemplate()
{
    juce::WeakReference<TemplatesController> safeThis (this);
    askTemplateType ("New Template", "What are you making?", false, [safeThis] (int answer)
    {
        if (safeThis == nullptr || answer == 0)
            return;

        auto& live = safeThis->topics.liveTemplate;

        live.newGenerativeTemplate();
        // Either answer settles the kind; a blank template is not game audio until told so.
        safeThis->topics.templateEdits.setGenerativeTemplateGameAudio (answer == 2);
        safeThis->window.templateReplaced();
        live.markTemplateSaved();

        safeThis->window.showNewTemplate();
    });
}
