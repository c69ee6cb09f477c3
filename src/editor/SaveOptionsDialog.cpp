/*
 * Builds the alert window in which the user says, before a template is saved, which named state
 * takes the changes, which moods apply and, when asked, what kind of template it is. The
 * constructor creates the picker and the question only where they apply, so a null pointer means
 * that subject was left out. Nothing is recorded while the user clicks: moods and choice read the
 * controls when called, which show does once the modal run has ended.
 */
#include "editor/SaveOptionsDialog.h"

#include "model/GenerativeTemplate.h"
#include "ui/OrvoAlert.h"
#include "ui/OrvoLookAndFeel.h"

#include <algorithm>

//==============================================================================
SaveOptionsDialog::StateSavePicker::StateSavePicker (const juce::StringArray& stateNames, const juce::String& currentStateName)
    : names (stateNames)
{
    title.setText ("States - your changes are saved into:", juce::dontSendNotification);
    title.setFont (juce::Font (13.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, OrvoLookAndFeel::textLight);

    // Starts on "None", whose id is one past the last name: with three names the states have ids 1
    // to 3 and "None" has 4. It stays selected when no name equals the current one.
    int selected = names.size() + 1;
    for (int i = 0; i < names.size(); ++i)
    {
        const bool current = names[i] == currentStateName;
        // Ids start at 1 because a ComboBox uses 0 for no selection. The "(current)" suffix exists
        // only in the shown text; choice goes back to names by id, so the suffix cannot end up in
        // the answer.
        states.addItem (names[i] + (current ? "   (current)" : ""), i + 1);
        if (current)
            selected = i + 1;
    }
    states.addItem ("None - leave the states as they are", names.size() + 1);
    states.setSelectedId (selected, juce::dontSendNotification);

    secondLabel.setText ("or make a new state named:", juce::dontSendNotification);
    secondLabel.setFont (juce::Font (13.0f));
    secondLabel.setColour (juce::Label::textColourId, OrvoLookAndFeel::textDim);

    newName.setTextToShowWhenEmpty ("e.g. Treasure Room", juce::Colours::grey);
    // Limits the length to 40 characters; no set of allowed characters is given, so the limit is
    // on length alone.
    newName.setInputRestrictions (40);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &states, &secondLabel, &newName })
        addAndMakeVisible (c);
    setSize (320, 118);
}

void SaveOptionsDialog::StateSavePicker::resized()
{
    // The rows take 20 + 26 + 6 + 20 + 26 = 98 of the 118 pixels set in the constructor, which
    // leaves 20 free at the bottom.
    auto area = getLocalBounds();
    title.setBounds (area.removeFromTop (20));
    states.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    secondLabel.setBounds (area.removeFromTop (20));
    newName.setBounds (area.removeFromTop (26));
}

//==============================================================================
SaveOptionsDialog::GameAudioQuestion::GameAudioQuestion (bool initiallyOn)
{
    question.setText ("Save this template as a ORVO Core template, meant for Video Game development (prefix VX- template name)?",
                      juce::dontSendNotification);
    question.setFont (juce::Font (15.0f));
    question.setColour (juce::Label::textColourId, juce::Colours::white);
    question.setJustificationType (juce::Justification::topLeft);
    // A minimum scale of 1 forbids squeezing the letters to fit, so the component's width has to
    // be enough for the text.
    question.setMinimumHorizontalScale (1.0f);

    toggle.setButtonText ("Yes, ORVO Core (template will not play in the ORVO Player app)");
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle.setClickingTogglesState (true);
    toggle.setToggleState (initiallyOn, juce::dontSendNotification);

    note.setText ("Changing this saves a NEW template; this one stays as it is.", juce::dontSendNotification);
    note.setFont (juce::Font (11.5f));
    note.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    note.setMinimumHorizontalScale (1.0f);

    for (auto* c : std::initializer_list<juce::Component*> { &question, &toggle, &note })
        addAndMakeVisible (c);
    // Wide enough for the question to fit its two lines in the fonts of this platform; at 360
    // pixels it was cut short.
    setSize (440, 82);
}

void SaveOptionsDialog::GameAudioQuestion::resized()
{
    // The rows add up to 40 + 24 + 18 = 82, the whole height set in the constructor, so a taller
    // row needs a taller component.
    auto area = getLocalBounds();
    question.setBounds (area.removeFromTop (40));
    toggle.setBounds (area.removeFromTop (24));
    note.setBounds (area.removeFromTop (18).withTrimmedLeft (4));
}

//==============================================================================
void SaveOptionsDialog::MoodChecklist::MoodToggle::focusGained (FocusChangeType)
{
    // The ring in paintButton depends on the focus, so gaining or losing it has to repaint the
    // toggle.
    repaint();
}

void SaveOptionsDialog::MoodChecklist::MoodToggle::focusLost (FocusChangeType)
{
    repaint();
}

void SaveOptionsDialog::MoodChecklist::MoodToggle::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The normal look is painted first so that the ring lies on top of it.
    juce::ToggleButton::paintButton (g, highlighted, down);

    if (hasKeyboardFocus (false))
    {
        g.setColour (juce::Colour (0xff4c8dff));
        // The stroke reaches 0.8 pixels to each side of its path, which the inset of 1 keeps
        // inside the bounds. jmax stops the size from going negative on a toggle narrower than 2
        // pixels.
        g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0), 4.0f, 1.6f);
    }
}

SaveOptionsDialog::MoodChecklist::MoodChecklist (const std::vector<juce::String>& ticked)
{
    for (const auto* mood : GenerativeTemplate::moodNames)
    {
        auto toggle = std::make_unique<MoodToggle> (mood);
        // Names must match exactly. A ticked name that is not among moodNames gets no toggle, and
        // so is missing from tickedMoods too.
        toggle->setToggleState (std::find (ticked.begin(), ticked.end(), juce::String (mood)) != ticked.end(),
                                juce::dontSendNotification);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        addAndMakeVisible (*toggle);
        // The vector owns the toggles, the component only shows them. The move comes last because
        // it leaves the local pointer empty.
        toggles.push_back (std::move (toggle));
    }
    setSize (330, 64);
}

void SaveOptionsDialog::MoodChecklist::resized()
{
    // At 330 by 64 a cell is 110 by 32, so index 4 lands in column 1, row 1, at (110, 32). A
    // seventh toggle would start at y = 64, below the visible area.
    const int w = getWidth() / 3, h = getHeight() / 2;
    for (size_t i = 0; i < toggles.size(); ++i)
        toggles[i]->setBounds ((int) (i % 3) * w, (int) (i / 3) * h, w, h);
}

std::vector<juce::String> SaveOptionsDialog::MoodChecklist::tickedMoods() const
{
    std::vector<juce::String> result;
    // The button text doubles as the mood's name, so changing a toggle's label would change the
    // answer.
    for (const auto& toggle : toggles)
        if (toggle->getToggleState())
            result.push_back (toggle->getButtonText());
    return result;
}

//==============================================================================
SaveOptionsDialog::SaveOptionsDialog (const Start& start, bool askGameAudio)
{
    checklist = std::make_shared<MoodChecklist> (start.moods);

    if (! start.stateNames.isEmpty())
        picker = std::make_shared<StateSavePicker> (start.stateNames, start.currentStateName);

    // A template with states is most likely made for a game, so the question starts at Yes.
    if (askGameAudio)
        question = std::make_shared<GameAudioQuestion> (start.gameAudio || ! start.stateNames.isEmpty());
}

StateSaveChoice SaveOptionsDialog::choice() const
{
    StateSaveChoice result;

    if (picker != nullptr)
    {
        // Id 0 (no selection) and the id of "None" both fail the range test and leave the name
        // empty. With three names, id 2 gives names[1] and id 4 gives nothing.
        const int id = picker->states.getSelectedId();
        if (id >= 1 && id <= picker->names.size())
            result.existingStateName = picker->names[id - 1];
        // A picked state and a typed name can both be filled in; neither is preferred here, so the
        // caller has to settle which one counts.
        result.newStateName = picker->newName.getText().trim();
    }

    if (question != nullptr)
        result.gameAudioAnswer = question->toggle.getToggleState() ? 1 : 0;

    return result;
}

void SaveOptionsDialog::show (const juce::String& title, const juce::String& message,
                              const std::vector<std::pair<juce::String, int>>& buttons, const Start& start, bool askGameAudio,
                              juce::Component* associatedComponent,
                              std::function<void (int, const std::vector<juce::String>&, const StateSaveChoice&)> onEnd)
{
    auto dialog = std::make_shared<SaveOptionsDialog> (start, askGameAudio);
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, associatedComponent);

    // The window does not take ownership of custom components, so it gets raw pointers and the
    // shared dialog must outlive it.
    if (dialog->question != nullptr)
        window->addCustomComponent (dialog->question.get());
    if (dialog->picker != nullptr)
        window->addCustomComponent (dialog->picker.get());
    window->addTextBlock ("Select Moods (optional)?");
    window->addCustomComponent (dialog->checklist.get());

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // A default KeyPress is no shortcut: of three buttons the first gets Return, the middle
        // one nothing and the last Escape.
        juce::KeyPress key;
        if (buttons.size() == 1 || i + 1 == buttons.size())
            key = juce::KeyPress (juce::KeyPress::escapeKey);
        else if (i == 0)
            key = juce::KeyPress (juce::KeyPress::returnKey);
        window->addButton (buttons[i].first, buttons[i].second, key);
    }

    // Comes after the parts and buttons are in, since they determine how much room the window
    // needs.
    OrvoAlert::fitToScreen (*window, message);

    // The window goes first; the callback keeps the parts, so the answer is read from them.
    OrvoAlert::runModal (*window, [dialog, onEnd] (int result)
    {
        // The answers are passed on whichever button ended the dialog, so onEnd has to look at
        // result before using them.
        if (onEnd != nullptr)
            onEnd (result, dialog->moods(), dialog->choice());
    });
}
