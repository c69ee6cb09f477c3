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
    // The part list carries the part actions below the parts.
    partRangeStrip.onPartMenuRequested = [this] { showPartListMenu(); };
    partRangeStrip.onOctaveShiftChanged = [this] { updateInstrumentLabel(); };
    partRangeStrip.onRangeChanged = [this] { updateInstrumentLabel(); };
}
