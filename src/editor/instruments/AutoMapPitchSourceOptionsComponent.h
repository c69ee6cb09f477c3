#pragma once

#include "sampler/AutoMapper.h"
#include "ui/ClickAwayComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The panel beside the folder chooser of an auto-map: whether the folder becomes a melodic
    instrument or a drum kit, and whether the notes in the file names are checked against the
    audio. The chooser keeps no copy of the choices; its completion reads them from this panel,
    which the editor keeps alive after the chooser has closed.

    A drum kit places each sample by its name, so the pitch source is switched off for it, but its
    value is still read: the request always carries both choices. Message thread only.
*/
class AutoMapPitchSourceOptionsComponent : public juce::FilePreviewComponent
{
public:
    /** "Instrument" and "Check Names Against the Audio" chosen; 112 pixels high and at least 320
        wide, wider where the fonts need it to show every menu item whole. */
    AutoMapPitchSourceOptionsComponent();
    ~AutoMapPitchSourceOptionsComponent() override;

    void resized() override;
    /** The choices do not depend on the folder under the cursor. */
    void selectedFileChanged (const juce::File&) override {}

    AutoMapper::PitchSource getPitchSource() const;
    AutoMapper::MappingMode getMappingMode() const;

    juce::Label mappingLabel { {}, "Mapping" };
    ClickAwayComboBox mappingBox;
    juce::Label pitchSourceLabel { {}, "Pitch Source" };
    ClickAwayComboBox pitchSourceBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoMapPitchSourceOptionsComponent)
};
