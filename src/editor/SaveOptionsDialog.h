#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** The save options dialog's answer about named states and the template's kind. */
struct StateSaveChoice
{
    juce::String existingStateName; // the state picked in the list; empty for "None" or without states
    juce::String newStateName;      // the typed new name, trimmed; empty when nothing was typed
    int gameAudioAnswer = -1;       // -1 not asked, 0 no, 1 yes
};

/**
    The dialog a template save shows before it writes: which named state takes the current part
    settings, whether the template is an ORVO Core template (only when asked), and its moods.

    The three parts are shared objects: the alert window only shows them, while the completion
    holds them, so the answer can still be read once the window has gone. Message thread only.
*/
class SaveOptionsDialog
{
public:
    /** What the dialog starts from: the live template's moods, named states and kind. */
    struct Start
    {
        std::vector<juce::String> moods;
        juce::StringArray stateNames;
        juce::String currentStateName; // compared exactly with the state names
        bool gameAudio = false;
    };

    /** The state list, "None", and a field for a new state's name. */
    class StateSavePicker : public juce::Component
    {
    public:
        StateSavePicker (const juce::StringArray& stateNames, const juce::String& currentStateName);
        void resized() override;

        juce::Label title, secondLabel;
        juce::ComboBox states;
        juce::TextEditor newName;
        juce::StringArray names; // item id i + 1 names names[i]
    };

    /** Whether the template is for a video game. */
    class GameAudioQuestion : public juce::Component
    {
    public:
        explicit GameAudioQuestion (bool initiallyOn);
        void resized() override;

        juce::Label question, note;
        juce::ToggleButton toggle;
    };

    /** The six moods as toggles, three to a row. */
    class MoodChecklist : public juce::Component
    {
    public:
        /** A mood toggle that takes no key, so Return and Escape reach the dialog's buttons, and
            shows a ring while it has the focus. */
        class MoodToggle : public juce::ToggleButton
        {
        public:
            using juce::ToggleButton::ToggleButton;
            bool keyPressed (const juce::KeyPress&) override { return false; }
            void focusGained (FocusChangeType) override;
            void focusLost (FocusChangeType) override;
            void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
        };

        explicit MoodChecklist (const std::vector<juce::String>& ticked);
        void resized() override;
        /** The ticked moods in checklist order. */
        std::vector<juce::String> tickedMoods() const;

        std::vector<std::unique_ptr<MoodToggle>> toggles;
    };

    /** Builds the parts: the state picker only for a template with states, the question only when asked. */
    SaveOptionsDialog (const Start& start, bool askGameAudio);

    /** The state and kind answer as the parts show it now. */
    StateSaveChoice choice() const;
    /** The ticked moods in checklist order. */
    std::vector<juce::String> moods() const { return checklist->tickedMoods(); }

    /** A modal alert window holding the parts, the buttons as (text, result) pairs: the first
        answers Return unless it is the only one, the last of several and a single one answer
        Escape. The window deletes itself once dismissed, after onEnd has run with the result,
        the ticked moods and the choice. */
    static void show (const juce::String& title, const juce::String& message,
                      const std::vector<std::pair<juce::String, int>>& buttons, const Start& start, bool askGameAudio,
                      juce::Component* associatedComponent,
                      std::function<void (int, const std::vector<juce::String>&, const StateSaveChoice&)> onEnd);

    std::shared_ptr<GameAudioQuestion> question;
    std::shared_ptr<StateSavePicker> picker;
    std::shared_ptr<MoodChecklist> checklist;
};
