// The editor's side of the drum pattern panel: showing it on the Drum page's Pattern section.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

void OrvoSamplerAudioProcessorEditor::showDrumPatternPanel (bool shown)
{
    drumPatternPanel.setVisible (shown);

    if (! shown)
        return;

    drumPatternPanel.setAccentColour (audioProcessor.liveTemplate.colourForPart (juce::jmax (0, selectedPartIndex())));
    drumPatternPanel.refresh();
}
