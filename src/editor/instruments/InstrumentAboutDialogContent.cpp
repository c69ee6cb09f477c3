/*
 * Turns an instrument's name, its maker's words and its counted sample facts into one plain text,
 * and shows such a text in a read-only box that scrolls. The text is composed by a static function
 * that needs no component, and the constructor takes the finished string, so data runs one way:
 * facts, text, editor. Small helpers format the note names, the sample rates and the aligned
 * statistics lines.
 */
#include "editor/instruments/InstrumentAboutDialogContent.h"

#include "ui/OrvoLookAndFeel.h"

#include <cmath>

namespace
{
// A negative note means there is no root to name. The 4 sets the octave of middle C, so 60 reads
// "C4" and 61 reads "C#4".
juce::String rootName (int note)
{
    return note < 0 ? juce::String ("no note") : juce::MidiMessage::getMidiNoteName (note, true, true, 4);
}

/** A statistics line: the label padded to 20 characters, so that the values form one column. */
juce::String statLine (const juce::String& label, const juce::String& value)
{
    // The two leading spaces count towards the 20, so "Velocity layers:" fills 18 and leaves a gap
    // of two. Padding does not shorten, so a label of 18 characters or more would touch its value
    // or push it out of the column.
    return ("  " + label).paddedRight (' ', 20) + value + "\n";
}

juce::String kiloHertz (double rate)
{
    // Whole rates drop their decimal: 48000 gives "48", 44100 gives "44.1". The tolerance absorbs
    // rounding in the division.
    const double khz = rate / 1000.0;
    return std::abs (khz - std::round (khz)) < 1.0e-9 ? juce::String ((int) std::round (khz)) : juce::String (khz, 1);
}
} // namespace

InstrumentAboutDialogContent::InstrumentAboutDialogContent (const juce::String& textToShow)
{
    text.setMultiLine (true, true);
    text.setReadOnly (true);
    text.setScrollbarsShown (true);
    text.setCaretVisible (false);
    // Monospaced, so that the statistics' padded labels really put the values in one column.
    text.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain));
    const auto background = OrvoLookAndFeel::panelBg;
    text.setColour (juce::TextEditor::backgroundColourId,
                    juce::Colour::fromFloatRGBA (background.getFloatRed() / 1.3f, background.getFloatGreen() / 1.3f,
                                                 background.getFloatBlue() / 1.3f, background.getFloatAlpha()));
    text.setColour (juce::TextEditor::textColourId, OrvoLookAndFeel::textLight);
    text.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // Set after the font and the text colour, because a TextEditor applies those to text added
    // later. The false keeps the editor from sending a change message.
    text.setText (textToShow, false);
    addAndMakeVisible (text);

    setSize (560, 420);
}

InstrumentAboutDialogContent::~InstrumentAboutDialogContent() = default;

void InstrumentAboutDialogContent::paint (juce::Graphics& g)
{
    g.fillAll (OrvoLookAndFeel::panelBg);
}

void InstrumentAboutDialogContent::resized()
{
    text.setBounds (12, 12, juce::jmax (0, getWidth() - 24), juce::jmax (0, getHeight() - 24));
}

juce::String InstrumentAboutDialogContent::buildText (const juce::String& name, const juce::String& about,
                                                      const SamplerEngine::InstrumentFacts& facts)
{
    juce::String result = name + "\n\n";
    result += about.isNotEmpty() ? about.trim() + "\n\n"
                                 : juce::String ("The maker of this instrument has not written anything about it.\n\n");

    // Without zones there is nothing to count, so the text ends after the maker's words.
    if (facts.zoneCount <= 0)
        return result;

    result += "ORVO Stats:\n";
    result += statLine ("Samples:", juce::String (facts.zoneCount) + (facts.zoneCount == 1 ? " sample" : " samples")
                                        + ", from " + rootName (facts.lowestRoot) + " to " + rootName (facts.highestRoot));
    result += statLine ("Velocity layers:", juce::String (juce::jmax (1, facts.velocityLayers)));
    result += statLine ("Channels:", facts.maxChannels >= 2 ? "stereo" : "mono");
    // An unknown rate of 0 leaves the line out rather than showing "0 kHz"; the longest sample
    // below is treated the same way.
    if (facts.maxSampleRate > 0.0)
        result += statLine ("Sample rate:", kiloHertz (facts.maxSampleRate) + " kHz");
    result += statLine ("Loops:", facts.anyLoop ? "yes" : "none (every note rings out and stops)");
    result += statLine ("Round robins:", facts.anyRoundRobin ? "yes" : "none");
    if (facts.longestSeconds > 0.0)
        result += statLine ("Longest sample:", juce::String (facts.longestSeconds, 1) + " seconds");

    return result;
}
