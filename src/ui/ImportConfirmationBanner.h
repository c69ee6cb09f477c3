#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The banner that asks the user to keep or drop an instrument whose samples were mapped
    automatically, with buttons to move the mapping a semitone up or down before deciding.

    It starts hidden. The instrument workflow replaces the four callbacks and the message each time
    it shows the banner; discarding hides it again, while the pitch buttons leave it up so that the
    user can listen and shift further. Confirming leaves it up too: it only offers the ways to save,
    and the workflow hides the banner once the instrument is saved, so that a save the user
    dismisses or cancels leaves the choice still open. It reads, from left to right: the message,
    "Pitch -1", "Pitch +1", "Confirm & Save", "Discard"; a narrow banner gives up the message first,
    then the pitch buttons, and keeps "Discard" longest.
*/
class ImportConfirmationBanner : public juce::Component
{
public:
    ImportConfirmationBanner();
    ~ImportConfirmationBanner() override;

    std::function<void()> onConfirm;
    std::function<void()> onDiscard;
    std::function<void()> onPitchUp;
    std::function<void()> onPitchDown;

    juce::Label messageLabel;
    juce::TextButton confirmButton { "Confirm & Save" };
    juce::TextButton discardButton { "Discard" };
    juce::TextButton pitchUpButton { "Pitch +1" };
    juce::TextButton pitchDownButton { "Pitch -1" };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportConfirmationBanner)
};
