// The editor opens the arrangement grid in a tool window of its own.
#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "editor/structure/ArrangementGridContent.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoLookAndFeel.h"

void OrvoSamplerAudioProcessorEditor::showArrangementGrid()
{
    const int parts = (int) partList().parts.size();
    if (parts == 0)
        return;

    // A window that is already open is raised instead of a second one being built.
    if (ModelessToolWindow::bringToFront (toolWindowTracker.window (ToolWindowTracker::Kind::arrangementGrid)))
        return;

    auto content = std::make_unique<ArrangementGridContent> (ArrangementGridContent::Topics {
        audioProcessor.liveTemplate, audioProcessor.generativeEngine, audioProcessor.transport,
        audioProcessor.parameterMirror, audioProcessor.parameters, audioProcessor.undoHistory });
    // Fewer than 5 parts get the minimum height of 300; 5 parts get 322. The part area stops
    // growing at 508, so from 17 parts on the height is 680.
    content->setSize (980, parts < 5 ? 300 : 172 + juce::jmin (30 * parts, 508));
    // About 30 ticks a second.
    content->startTimer (33);

    // The callbacks can run after the editor has gone, so each tests this pointer before using it.
    juce::Component::SafePointer<OrvoSamplerAudioProcessorEditor> safeThis (this);
    content->onPanelChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->updateGenerativePanel();
    };
    content->onStop = [safeThis]
    {
        // Posted, so the grid's own click or key has finished before playback stops.
        if (safeThis != nullptr)
            safeThis->header.playStopButton().triggerClick();
    };
    content->onPlayFrom = [safeThis] (int measure)
    {
        if (safeThis == nullptr)
            return;
        safeThis->audioProcessor.transport.playFromMeasure (juce::jmax (measure, 1));
        // Playback has already been started above, so the button only changes its look; a
        // notification would run its own click handling as well.
        safeThis->header.playStopButton().setToggleState (true, juce::dontSendNotification);
    };
    content->onPartLabelChanged = [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->updateGenerativePartLabel();
    };

    juce::DialogWindow::LaunchOptions options;
    // Takes ownership of the content, so its callbacks have to be set before this call.
    ModelessToolWindow::setUpOptions (options, "Arrangement Grid", OrvoLookAndFeel::panelBg, std::move (content), this, true);
    auto* window = ModelessToolWindow::showInFront (options);
    // Remembered for the bringToFront test at the next call.
    toolWindowTracker.window (ToolWindowTracker::Kind::arrangementGrid) = window;
    window->setResizeLimits (640, 300, 2400, 900);
}
