/*
 * Fills and lays out a caption over a box of quantise grids, whose item IDs run one above the grid
 * numbers.
 */
#include "editor/MidiImportOptionsComponent.h"

#include "model/ModelNames.h"

MidiImportOptionsComponent::MidiImportOptionsComponent()
{
    caption.setFont (juce::Font (13.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (caption);

    // A JUCE combo box uses ID 0 for "nothing selected", so grid 0 gets ID 1 and getGrid()
    // subtracts one.
    for (int grid = 0; grid < numMidiQuantizes; ++grid)
        gridBox.addItem (midiQuantizeNames[grid], grid + 1);
    gridBox.setSelectedId (1, juce::dontSendNotification);
    addAndMakeVisible (gridBox);

    setSize (260, 56);
}

MidiImportOptionsComponent::~MidiImportOptionsComponent() = default;

void MidiImportOptionsComponent::resized()
{
    // At 260 x 56 the inside is 244 x 40: 20 for the caption and 20 for the box.
    const int innerWidth = juce::jmax (0, getWidth() - 16);
    const int innerHeight = juce::jmax (0, getHeight() - 16);
    const int labelHeight = juce::jmin (innerHeight, 20);
    caption.setBounds (8, 8, innerWidth, labelHeight);
    gridBox.setBounds (8, 8 + labelHeight, innerWidth, juce::jmin (innerHeight - labelHeight, 24));
}
