#pragma once

#include "processor/TemplateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class OrvoSamplerAudioProcessor;

/**
    The content of the Check Template window: the report of the processor's template check, a
    summary line above it, and buttons to run the check again and to copy the report.

    The check runs once a second for as long as the window is open, so the report follows the
    template while the user fixes what it names. The report field's text is the window's only
    memory of earlier checks: it is replaced only when the new report differs, so the scroll
    position and a selection survive the checks that find the same things.

    It holds the whole processor because the check does: the live settings, every named state and
    the sampler's channels.

    Message thread only: the check reads the live template and the sampler's channels there.
*/
class CheckTemplateDialogContent : public juce::Component,
                                   private juce::Timer
{
public:
    /** Runs the check once and starts the once-a-second refresh. */
    explicit CheckTemplateDialogContent (OrvoSamplerAudioProcessor& processor);
    ~CheckTemplateDialogContent() override;

    /** Runs the check and shows its summary and report. */
    void refresh();
    /** Puts the summary, an empty line and the report on the system clipboard as plain text. */
    void copyReport();

    /** The summary line for the findings of a template with or without parts. */
    static juce::String summaryText (const std::vector<TemplateCheckFinding>& findings, bool templateHasParts);
    /** One entry per finding, each followed by an empty line inside the text, but none at its end. */
    static juce::String reportText (const std::vector<TemplateCheckFinding>& findings);

    void resized() override;

private:
    void timerCallback() override;

    OrvoSamplerAudioProcessor& processor;

    juce::Label summaryLabel;
    juce::TextEditor reportField;
    juce::TextButton checkAgainButton { "Check again" };
    juce::TextButton copyButton { "Copy report" };

    friend struct CheckTemplateDialogAccess; // the window's tests read its controls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckTemplateDialogContent)
};
