#pragma once

#include "sampler/SamplerEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The inside of an instrument's about window: one read-only text with the instrument's name, what
    its maker wrote about it and what can be counted in its samples.

    The text is a snapshot made when the window opens, so the content keeps no reference to the
    sampler and an open window does not change when the part's instrument is replaced. Message
    thread only.
*/
class InstrumentAboutDialogContent : public juce::Component
{
public:
    /** 560 x 420 pixels, showing the given text from its top. */
    explicit InstrumentAboutDialogContent (const juce::String& text);
    ~InstrumentAboutDialogContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The whole text of the window: the name, the maker's words (or a line saying there are
        none), then, for an instrument with zones, its statistics with the values aligned. */
    static juce::String buildText (const juce::String& name, const juce::String& about, const SamplerEngine::InstrumentFacts& facts);

    const juce::TextEditor& getTextEditor() const noexcept { return text; }

private:
    juce::TextEditor text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentAboutDialogContent)
};
