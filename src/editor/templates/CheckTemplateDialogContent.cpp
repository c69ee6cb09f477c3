/*
 * Runs the template check once a second and on request, and shows the result as a one-line summary
 * above a scrollable report. The constructor, the timer and the "check again" button all go
 * through refresh(), which turns the findings into both texts with two functions that depend only
 * on their arguments. The two text fields hold the last result, and copying reads it from there.
 */
#include "editor/templates/CheckTemplateDialogContent.h"

#include "processor/OrvoSamplerAudioProcessor.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
constexpr int checkRefreshIntervalMs = 1000;

// Adds a plain "s" for every count but 1, zero included: "0 notes", "1 note", "2 notes".
juce::String counted (int count, const char* noun)
{
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}
} // namespace

CheckTemplateDialogContent::CheckTemplateDialogContent (OrvoSamplerAudioProcessor& p) : processor (p)
{
    summaryLabel.setFont (juce::Font (15.0f, juce::Font::bold));
    summaryLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);
    addAndMakeVisible (summaryLabel);

    reportField.setMultiLine (true, true);
    reportField.setReadOnly (true);
    reportField.setScrollbarsShown (true);
    reportField.setCaretVisible (false);
    reportField.setFont (juce::Font (13.0f));
    reportField.setColour (juce::TextEditor::backgroundColourId, OrvoLookAndFeel::panelBg.darker (0.3f));
    reportField.setColour (juce::TextEditor::textColourId, OrvoLookAndFeel::textLight);
    reportField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    reportField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (reportField);

    checkAgainButton.onClick = [this] { refresh(); };
    copyButton.onClick = [this] { copyReport(); };
    addAndMakeVisible (checkAgainButton);
    addAndMakeVisible (copyButton);

    // Fills the texts at once, as the first timer call comes only after a full interval.
    refresh();
    // Triggers resized(), so it comes after the children are set up.
    setSize (700, 460);
    startTimer (checkRefreshIntervalMs);
}

CheckTemplateDialogContent::~CheckTemplateDialogContent()
{
    stopTimer();
}

juce::String CheckTemplateDialogContent::summaryText (const std::vector<TemplateCheckFinding>& findings, bool templateHasParts)
{
    // Tested before the findings, since a template without parts could otherwise get the "Nothing
    // found" text.
    if (! templateHasParts)
        return "There are no parts to check.";

    if (findings.empty())
        return "Nothing found. Every value is inside its knob's range and every part has an instrument.";

    const auto problems = (int) std::count_if (findings.begin(), findings.end(), [] (const auto& f) { return f.isProblem; });
    // Whatever is not a problem counts as a note: three findings with one problem give "1 problem
    // and 2 notes found."
    const auto notes = (int) findings.size() - problems;
    return counted (problems, "problem") + " and " + counted (notes, "note") + " found.";
}

juce::String CheckTemplateDialogContent::reportText (const std::vector<TemplateCheckFinding>& findings)
{
    juce::String report;

    for (const auto& finding : findings)
        report << (finding.isProblem ? "PROBLEM  " : "Note  ") << finding.subject << ": " << finding.text << "\n\n";

    // Drops the blank line after the last finding; without findings the report is empty.
    return report.trimEnd();
}

void CheckTemplateDialogContent::refresh()
{
    const auto findings = processor.checkTemplate();
    bool hasParts = false;
    processor.templateEdits.readLiveTemplate ([&hasParts] (const GenerativeTemplate& t) { hasParts = ! t.parts.empty(); });

    summaryLabel.setText (summaryText (findings, hasParts), juce::dontSendNotification);

    // Setting the same text again would scroll the view back to the top once a second.
    const auto report = reportText (findings);

    if (report != reportField.getText())
    {
        reportField.setText (report, false);
        // A changed report is shown from its start, as the old scroll position may no longer fit
        // it.
        reportField.setCaretPosition (0);
    }
}

void CheckTemplateDialogContent::copyReport()
{
    // Copies what is on screen without running a new check.
    juce::SystemClipboard::copyTextToClipboard (summaryLabel.getText() + "\n\n" + reportField.getText());
}

void CheckTemplateDialogContent::timerCallback()
{
    refresh();
}

void CheckTemplateDialogContent::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (16);
    area.removeFromRight (16);
    area.removeFromTop (14);
    area.removeFromBottom (14);

    summaryLabel.setBounds (area.removeFromTop (26));
    area.removeFromTop (8);

    // The buttons take their row first and the report gets the rest: at 700 by 460 that leaves it
    // 668 by 360.
    auto bottomRow = area.removeFromBottom (30);
    area.removeFromBottom (8);
    reportField.setBounds (area);

    checkAgainButton.setBounds (bottomRow.removeFromLeft (120));
    bottomRow.removeFromLeft (8);
    copyButton.setBounds (bottomRow.removeFromLeft (120));
}
