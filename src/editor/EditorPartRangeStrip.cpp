// What the editor does when the part range strip above the keyboard selects a part or changes
// the selected part's range or octave.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

void OrvoSamplerAudioProcessorEditor::wirePartRangeStrip()
{
    partRangeStrip.onPartSelected = [this]
    {
        updateInstrumentLabel();
        const int index = selectedPartIndex();
        currentTopLevelTab = index >= 0 ? tabOfPartKind (partList().parts[(size_t) index].kind) : TopLevelTab::Generative;
        updateTopLevelTab();
    };
    // The strip has just selected the row's part, so the actions apply to the row clicked.
    partRangeStrip.onPartMenuRequested = [this] { showPartActionsMenu(); };
    partRangeStrip.onOctaveShiftChanged = [this] { updateInstrumentLabel(); };
    partRangeStrip.onRangeChanged = [this] { updateInstrumentLabel(); };
}
