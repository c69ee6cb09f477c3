#pragma once

#include "editor/OrvoSamplerAudioProcessorEditor.h"

/**
    What the window's components and controllers ask of the window, and what follows the selected
    part across them. Each component or controller declares the small interface it needs of its
    window; this one object implements them all, so that the window class itself only owns, lays
    out and routes. A header bar that asks for the effect colours, a part strip that selects a part
    and a template load that shows its first page all end up here, where the components meet.

    Nothing here keeps an index of "its" part: every operation looks the selected part up again.
    The window makes it first and destroys it last, so every component may keep a reference to it.

    Message thread only.
*/
class OrvoSamplerAudioProcessorEditor::Links final : public ControlMenus::Window,
                                                     public TemplatesController::Window,
                                                     public LibrarySetup::Window,
                                                     public HeaderMenus::Window,
                                                     public InstrumentsController::Window,
                                                     public KeyboardBand::Window,
                                                     public HeaderBar::Window,
                                                     public PartStrip::Host,
                                                     public PartsController::Host,
                                                     public PartPages::Window
{
public:
    explicit Links (OrvoSamplerAudioProcessorEditor& window) noexcept : w (window) {}

    /** The colours of the selected part's controls, the keyboard's channel, the part-link choices
        and the part strip's readout. */
    void updateGenerativePartLabel();
    /** Gives the controls that edit the selected part its colour. */
    void updateGenerativePartColours();
    /** The effect controls in their block's colour while they edit the master effects, otherwise
        in the selected part's colour. */
    void updateEffectColours();

    // The control and tab menus.
    const GenerativeTemplate& partList() const override { return w.partList(); }
    void showAutomationLaneEditor (AutomationTarget target, juce::Component& anchor) override;
    void updateGenerativePanel() override { w.updateGenerativePanel(); }

    // The template workflow.
    juce::Component& templateMenuAnchor() override { return w.header.templateButton(); }
    void showTemplateName() override { w.header.updateGenerativeTemplateLabel(); }
    void templateSwitchEnded() override;
    void templateReplaced() override { w.partsController.templateReplaced(); }
    void showLoadedTemplate() override;
    void showNewTemplate() override;
    void openTemplateTool (Tool tool) override { w.globalMenus.openTemplateTool (tool); }

    // The library set-up and the header menus.
    void libraryMoved() override;
    void controlHelpSwitched (bool shown) override;

    // The instrument workflow.
    juce::Component& instrumentMenuAnchor() override { return w.header.instrumentButton(); }
    void showInstrumentActivity (const juce::String& text) override { w.strip.showInstrumentActivity (text); }
    void instrumentChanged() override { w.strip.updateInstrumentLabel(); }
    OrvoKeyboardComponent& onScreenKeyboard() override { return w.keyBand.keyboard(); }
    ImportConfirmationBanner& autoMapBanner() override { return w.importBanner; }
    void reportSkippedSamples (const juce::StringArray& files) override { w.templatesController.reportUnmatchedFiles (files); }

    // The part strip and the parts workflow.
    void selectPartAndShowIt (int index) override;
    GenerativePart::PartKind shownPartKind() const override;
    void showAddedPart (GenerativePart::PartKind kind) override;
    void showChangedParts() override;
    void showSelectedPart() override { updateGenerativePartLabel(); }

    // The keyboard band's part range strip.
    void stripSelectedPart() override;
    void stripRequestedPartActions() override { w.partsController.showPartActionsMenu(); }
    void stripChangedSelectedPart() override { w.strip.updateInstrumentLabel(); }

    // The header bar.
    juce::String loadingTemplateName() override { return w.templatesController.loadingTemplateName(); }
    void masterFxSwitched() override { updateEffectColours(); }
    void fadeKeyCutByStop (int note, int part, double fadeMs) override { w.keyBand.keyboard().addFadingNote (note, part, fadeMs); }

    // The part pages.
    void pageShown() override { updateGenerativePartLabel(); }
    void midiImportOptionsChanged() override { w.partsController.reimportSelectedMidiFile(); }
    void stopPlayback() override { w.header.playStopButton().triggerClick(); }
    void showPlaying() override { w.header.playStopButton().setToggleState (true, juce::dontSendNotification); }

private:
    OrvoSamplerAudioProcessorEditor& w;

    JUCE_DECLARE_NON_COPYABLE (Links)
};
