// The page tabs: how the editor builds them and what their clicks do.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterTables.h"
#include "ui/OrvoAlert.h"

//==============================================================================
// Actions.

void OrvoSamplerAudioProcessorEditor::warn (const juce::String& title, const juce::String& message)
{
    // Passing this ties the message box to the editor's own window.
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, this });
}

//==============================================================================
// What the header shows.

void OrvoSamplerAudioProcessorEditor::refreshStructure()
{
    // The index is negative when no part is selected; the page then stays as it is, while the
    // refreshes below still run.
    if (const int index = selectedPartIndex(); index >= 0)
    {
        pages.followPage (PartPages::tabOfPartKind (partList().parts[(size_t) index].kind));
    }

    // Comes after followPage, so that the tab is updated for the page just chosen.
    pages.updateTopLevelTab();
    strip.updateInstrumentLabel();
    header.refreshMasterFxSwitch();
    // Recoloured before the repaint, since the selected part may have changed.
    updateEffectColours();
    repaint();
}
