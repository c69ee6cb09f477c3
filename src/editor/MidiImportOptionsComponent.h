#pragma once

#include "ui/ClickAwayComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The panel a MIDI file chooser shows beside its file list: the grid that the notes of the chosen
    file are quantised to when it becomes a new MIDI part. The chooser owns no copy of the choice;
    its completion reads getGrid() from the panel the editor keeps.
*/
class MidiImportOptionsComponent : public juce::FilePreviewComponent
{
public:
    /** "Quantize to Grid" over a box of the five grids, "Off" chosen; 260 x 56 pixels. */
    MidiImportOptionsComponent();
    ~MidiImportOptionsComponent() override;

    void resized() override;
    /** The grid does not depend on the file, so nothing changes here. */
    void selectedFileChanged (const juce::File&) override {}

    /** The chosen grid: 0 "Off", 1 "Quarter", 2 "8th", 3 "16th", 4 "32nd". */
    int getGrid() const { return juce::jmax (0, gridBox.getSelectedId() - 1); }

    juce::Label caption { {}, "Quantize to Grid" };
    ClickAwayComboBox gridBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiImportOptionsComponent)
};
