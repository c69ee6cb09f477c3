// What the window does when the part range strip above the keyboard selects a part.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

void OrvoSamplerAudioProcessorEditor::stripSelectedPart()
{
    strip.updateInstrumentLabel();
    const int index = selectedPartIndex();
    pages.followPage (index >= 0 ? PartPages::tabOfPartKind (partList().parts[(size_t) index].kind) : TopLevelTab::Generative);
    pages.updateTopLevelTab();
}
