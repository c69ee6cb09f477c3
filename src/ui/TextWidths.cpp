#include "ui/TextWidths.h"

#include <cmath>

namespace
{
int widest (const juce::Font& font, const juce::StringArray& texts)
{
    float width = 0.0f;
    for (const auto& text : texts)
        width = juce::jmax (width, font.getStringWidthFloat (text));
    return (int) std::ceil (width);
}
} // namespace

int TextWidths::comboBox (juce::ComboBox& box, int height)
{
    // The look and feel places the text label by the box's size; a wide stand-in with the box's
    // properties shows how much of a box's width the label and its border leave to the text.
    auto& lookAndFeel = box.getLookAndFeel();
    juce::ComboBox standIn;
    standIn.getProperties() = box.getProperties();
    standIn.setSize (1000, height);
    juce::Label text;
    lookAndFeel.positionComboBoxText (standIn, text);
    const auto textArea = lookAndFeel.getLabelBorderSize (text).subtractedFrom (text.getBounds());

    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i));

    return standIn.getWidth() - textArea.getWidth() + widest (lookAndFeel.getLabelFont (text), items);
}

int TextWidths::barSlider (juce::Slider& slider, const juce::StringArray& texts)
{
    auto& lookAndFeel = slider.getLookAndFeel();
    const std::unique_ptr<juce::Label> text (lookAndFeel.createSliderTextBox (slider));
    return lookAndFeel.getLabelBorderSize (*text).getLeftAndRight() + widest (lookAndFeel.getLabelFont (*text), texts);
}

int TextWidths::textButton (juce::TextButton& button, int height, const juce::StringArray& texts)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    // LookAndFeel_V4 indents button text by the smaller of 0.6 font heights and 2 pixels plus a
    // quarter of the button's smaller side, which is its height for any button wider than high.
    const int indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + height / 4);
    return widest (font, texts) + 2 * indent;
}
