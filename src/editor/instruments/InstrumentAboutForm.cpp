/*
 * Holds two parts of the name dialog: a form whose answers are composed into an instrument's about
 * text, and a switch with its explanation for converting the saved samples. In the form, each
 * editor is tied to a caption label through a map, which the layout reads to place the pair on one
 * row. Composing reads the fields and passes plain strings to static functions, so the wording
 * rules work without a form on screen.
 */
#include "editor/instruments/InstrumentAboutForm.h"

namespace
{
// Wrapped as UTF-8 because the juce::String constructor for a plain char pointer expects ASCII.
const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x86\x92"));
} // namespace

InstrumentAboutForm::InstrumentAboutForm()
{
    addField (instrument, "Instrument", "e.g. 1973 Fender Rhodes Stage Piano");
    addField (signalChain, "Signal chain", "e.g. Rhodes -> Teac Model 10 -> Pro Tools");
    addField (recordedAt, "Recorded at", "e.g. Pellmark Studios");
    addField (when, "When", "e.g. October 2026");
    addField (anythingElse, "Anything else", "e.g. tuning, who played it, microphones, quirks");

    // Must follow addField, which makes every editor single-line and would undo the wrapping.
    signalChain.setMultiLine (true, true);
    signalChain.setReturnKeyStartsNewLine (false);
    signalChain.setScrollbarsShown (false);

    // Comes last because it triggers resized(), which needs a label for each editor. The rows take
    // 4 x 34 + 62 = 198 pixels, and the 2-pixel trims at top and bottom make 202, so 6 stay free.
    setSize (460, 208);
}

InstrumentAboutForm::~InstrumentAboutForm() = default;

void InstrumentAboutForm::addField (juce::TextEditor& editor, const juce::String& caption, const juce::String& placeholder)
{
    editor.setMultiLine (false, true);
    editor.setTextToShowWhenEmpty (placeholder, juce::Colours::grey);
    editor.setFont (juce::Font (14.0f, juce::Font::plain));
    addAndMakeVisible (editor);

    // The array owns the label, while the map only points to it. The editors themselves are
    // members of the form.
    auto* label = labels.add (new juce::Label ({}, caption));
    label->setFont (juce::Font (14.0f, juce::Font::bold));
    label->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
    labelOf[&editor] = label;
}

void InstrumentAboutForm::resized()
{
    auto area = getLocalBounds().withTrimmedTop (2).withTrimmedBottom (2);

    for (auto* editor : { &instrument, &signalChain, &recordedAt, &when, &anythingElse })
    {
        // The order of the list above is the order on screen. The signal chain's row is taller, to
        // give its wrapped text room.
        auto row = area.removeFromTop (editor == &signalChain ? 62 : 34);
        labelOf[editor]->setBounds (row.removeFromLeft (juce::jmin (104, row.getWidth())));
        // A margin of 3 pixels above and below makes the editors 28 pixels high, and 56 for the
        // signal chain.
        editor->setBounds (row.getX(), row.getY() + 3, row.getWidth(), juce::jmax (0, row.getHeight() - 6));
    }
}

juce::String InstrumentAboutForm::composeAboutText() const
{
    return composeAboutText (instrument.getText(), signalChain.getText(), recordedAt.getText(), when.getText(), anythingElse.getText());
}

juce::String InstrumentAboutForm::normaliseSignalChain (const juce::String& typed)
{
    // replaceCharacters swaps one character for one, hence two spaces for the two line-break
    // characters. Every accepted arrow becomes "->" first, so that the split has a single form to
    // look for.
    const auto flat = typed.replaceCharacters ("\r\n", "  ").replace ("=>", "->").replace (arrow, "->");

    // Split at the two-character arrow only: a "-" or ">" alone belongs to the step's name.
    juce::StringArray steps;
    // start is the position just after the last arrow found. For "A->B" the arrow is at 1, "A" is
    // added, start becomes 3, and the tail "B" is added after the loop. Text without an arrow is
    // one step.
    int start = 0;
    for (int at = flat.indexOf ("->"); at >= 0; at = flat.indexOf (start, "->"))
    {
        steps.add (flat.substring (start, at));
        start = at + 2;
    }
    steps.add (flat.substring (start));

    // Leading, trailing and doubled arrows leave blank steps, which go here: "Rhodes=>Amp -> ->
    // Desk" keeps Rhodes, Amp and Desk. Input of arrows alone gives an empty text, so
    // composeAboutText writes no signal chain line.
    juce::StringArray kept;
    for (const auto& step : steps)
        if (step.trim().isNotEmpty())
            kept.add (step.trim());

    return kept.joinIntoString (" " + arrow + " ");
}

juce::String InstrumentAboutForm::composeAboutText (const juce::String& instrumentText, const juce::String& signalChainText,
                                                    const juce::String& recordedAtText, const juce::String& whenText,
                                                    const juce::String& anythingElseText)
{
    juce::StringArray lines;

    if (const auto value = instrumentText.trim(); value.isNotEmpty())
        lines.add ("Instrument: " + value);

    if (const auto chain = normaliseSignalChain (signalChainText); chain.isNotEmpty())
        lines.add ("Signal chain: " + chain);

    // Place and time share one line, and its wording depends on which are given: "Recorded at
    // Pellmark Studios, October 2026", "Recorded at Pellmark Studios" or "Recorded October 2026".
    const auto place = recordedAtText.trim();
    const auto time = whenText.trim();
    if (place.isNotEmpty() && time.isNotEmpty())
        lines.add ("Recorded at " + place + ", " + time);
    else if (place.isNotEmpty())
        lines.add ("Recorded at " + place);
    else if (time.isNotEmpty())
        lines.add ("Recorded " + time);

    if (const auto value = anythingElseText.trim(); value.isNotEmpty())
        lines.add (value);

    return lines.joinIntoString ("\n");
}

//==============================================================================
ConvertSamplesOption::ConvertSamplesOption()
{
    addAndMakeVisible (toggle);

    explanation.setText ("Off keeps your samples exactly as you recorded them. Samples above 16-bit / 44.1 kHz use more memory, "
                         "so a game that uses this instrument may not run on an older device unless they are converted. "
                         "Only the saved copy is converted; your original files are not touched.",
                         juce::dontSendNotification);
    explanation.setFont (juce::Font (12.5f, juce::Font::plain));
    explanation.setColour (juce::Label::textColourId, juce::Colours::grey);
    explanation.setJustificationType (juce::Justification::topLeft);
    // A scale of 1 keeps the label from squeezing its letters together to fit the text in.
    explanation.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (explanation);

    // 24 pixels for the switch and a gap of 2 leave 55 for the explanation.
    setSize (460, 81);
}

ConvertSamplesOption::~ConvertSamplesOption() = default;

void ConvertSamplesOption::resized()
{
    auto area = getLocalBounds();
    toggle.setBounds (area.removeFromTop (juce::jmin (24, area.getHeight())));
    area.removeFromTop (2);
    explanation.setBounds (area);
}
