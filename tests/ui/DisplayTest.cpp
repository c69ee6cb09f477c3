#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// The window tests of this folder run on an X display; this one says so plainly when none came up.
TEST (Display, AComponentPaintsIntoASnapshot)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no X display: run the tests through tests/support/with-display.sh or ./orvo test";

    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } filled;

    filled.setBounds (0, 0, 20, 10);
    const auto image = filled.createComponentSnapshot (filled.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (10, 5).getARGB(), juce::Colours::red.getARGB());
}
