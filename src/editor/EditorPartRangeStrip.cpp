// What the window does when the part range strip above the keyboard selects a part.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

void OrvoSamplerAudioProcessorEditor::stripSelectedPart()
{
    strip.updateInstrumentLabel();
    const int index = selectedPartIndex();
    currentTopLevelTab = index >= 0 ? tabOfPartKind (partList().parts[(size_t) index].kind) : TopLevelTab::Generative;
    updateTopLevelTab();
}
