/*
 * Builds the two labelled menus shown beside the folder chooser and turns their selected ids into
 * the auto-mapper's values. The ids given to addItem in the constructor are the whole state: both
 * getters compare against them, and the mapping menu's change handler uses them to enable or
 * disable the pitch source menu. The constructor sets the size last, once both menus hold the
 * items it measures, and that size leads to resized(), which stacks the rows from the top.
 */
#include "editor/instruments/AutoMapPitchSourceOptionsComponent.h"

#include "ui/TextWidths.h"

namespace
{
// The rows take 20 + 24 + 6 + 20 + 24 = 94 pixels and the insets 16, which fits the panel's fixed
// height of 112; larger values need a larger height in the constructor.
constexpr int inset = 8, labelHeight = 20, menuHeight = 24, gap = 6;
} // namespace

AutoMapPitchSourceOptionsComponent::AutoMapPitchSourceOptionsComponent()
{
    for (auto* label : { &mappingLabel, &pitchSourceLabel })
    {
        label->setFont (juce::Font (13.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
    }

    mappingBox.addItem ("Instrument (spread across the keys)", 1);
    mappingBox.addItem ("Drum Kit (each sample on its own key)", 2);
    mappingBox.setSelectedId (1, juce::dontSendNotification);
    mappingBox.setTooltip ("Drum Kit keeps every sample on one key only, reads velocity layers from the file names, and looks in "
                           "subfolders. Files without a key in their name are placed by what they are called (kick, snare, hihat...).");
    // The selection above is made without a notification, so this runs only for later changes; id
    // 1 leaves the pitch source menu enabled, as it starts.
    mappingBox.onChange = [this] { pitchSourceBox.setEnabled (mappingBox.getSelectedId() != 2); };

    pitchSourceBox.addItem ("Check Names Against the Audio (recommended)", 1);
    pitchSourceBox.addItem ("Trust the File Names' Notes", 2);
    pitchSourceBox.setSelectedId (1, juce::dontSendNotification);
    pitchSourceBox.setTooltip ("Every file is listened to. If a name says one note and the audio sounds like another, \"Check Names "
                               "Against the Audio\" puts the file where the audio says (and lists it); \"Trust the File Names' Notes\" "
                               "keeps the name (and lists the disagreement).");

    addAndMakeVisible (mappingLabel);
    addAndMakeVisible (mappingBox);
    addAndMakeVisible (pitchSourceLabel);
    addAndMakeVisible (pitchSourceBox);

    // Wide enough for the longest item of either menu in the look and feel the chooser shows the
    // panel with, which is the one it has now: the chooser's dialog takes the default one.
    const int menuWidth = juce::jmax (TextWidths::comboBox (mappingBox, menuHeight), TextWidths::comboBox (pitchSourceBox, menuHeight));
    // A widest menu of 300 pixels gives 316 and so the minimum of 320; one of 350 gives 366.
    setSize (juce::jmax (320, menuWidth + 2 * inset), 112);
}

AutoMapPitchSourceOptionsComponent::~AutoMapPitchSourceOptionsComponent() = default;

void AutoMapPitchSourceOptionsComponent::resized()
{
    auto area = getLocalBounds().reduced (inset);
    mappingLabel.setBounds (area.removeFromTop (labelHeight));
    mappingBox.setBounds (area.removeFromTop (menuHeight));
    area.removeFromTop (gap);
    pitchSourceLabel.setBounds (area.removeFromTop (labelHeight));
    pitchSourceBox.setBounds (area.removeFromTop (menuHeight));
}

AutoMapper::PitchSource AutoMapPitchSourceOptionsComponent::getPitchSource() const
{
    return pitchSourceBox.getSelectedId() == 1 ? AutoMapper::CheckAgainstAudio : AutoMapper::FileNames;
}

AutoMapper::MappingMode AutoMapPitchSourceOptionsComponent::getMappingMode() const
{
    return mappingBox.getSelectedId() == 2 ? AutoMapper::DrumKit : AutoMapper::Melodic;
}
