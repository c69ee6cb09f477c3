// Skin selection and the skin template export: stand-ins until the skin manager is part of the
// editor. Choosing a skin only remembers the choice, so the menu ticks it; nothing is drawn
// differently and no template is written.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/OrvoLibrary.h"

void OrvoSamplerAudioProcessorEditor::selectSkinFromMenu (const juce::String& skinName)
{
    OrvoLibrary::setSelectedSkinName (skinName);
}

void OrvoSamplerAudioProcessorEditor::exportSkinTemplate()
{
}
