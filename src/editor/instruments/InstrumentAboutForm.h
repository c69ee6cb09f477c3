#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    The optional fields of the name dialog that describe an auto-mapped instrument before it is
    saved: what the instrument is, the signal chain it was recorded through, where and when, and
    anything else. Their answers become the instrument's about text, which its about window shows.

    Each field is one captioned row; the signal chain gets a taller row that wraps, because chains
    are long, but Return still ends the dialog rather than the line. Message thread only.
*/
class InstrumentAboutForm : public juce::Component
{
public:
    /** The five rows with their captions and grey examples; 460 x 208 pixels. */
    InstrumentAboutForm();
    ~InstrumentAboutForm() override;

    void resized() override;

    /** Makes the editor a single-line field with a grey placeholder and adds its caption beside it. */
    void addField (juce::TextEditor& editor, const juce::String& caption, const juce::String& placeholder);

    /** The about text of the fields as they stand now. */
    juce::String composeAboutText() const;

    /** The about text of the given answers: one line per answered field, the signal chain's steps
        joined by arrows, place and time on one "Recorded" line; empty when nothing is answered. */
    static juce::String composeAboutText (const juce::String& instrument, const juce::String& signalChain,
                                          const juce::String& recordedAt, const juce::String& when,
                                          const juce::String& anythingElse);

    /** The signal chain with every "->", "=>" or arrow as one arrow between trimmed steps, empty
        steps dropped. */
    static juce::String normaliseSignalChain (const juce::String& typed);

    juce::TextEditor instrument, signalChain, recordedAt, when, anythingElse;

private:
    juce::OwnedArray<juce::Label> labels;
    std::map<juce::TextEditor*, juce::Label*> labelOf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentAboutForm)
};

/**
    The name dialog's switch that converts the saved copy's samples to 16-bit 44.1 kHz, with the
    sentence that explains when that matters. Message thread only.
*/
class ConvertSamplesOption : public juce::Component
{
public:
    /** The switch off, the explanation under it; 460 x 81 pixels. */
    ConvertSamplesOption();
    ~ConvertSamplesOption() override;

    void resized() override;

    juce::ToggleButton toggle { "Convert the samples to 16-bit / 44.1 kHz (for games on older devices)" };
    juce::Label explanation;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConvertSamplesOption)
};
