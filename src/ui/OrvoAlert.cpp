#include "ui/OrvoAlert.h"

#include "ui/OrvoLookAndFeel.h"

namespace
{
/** The window's buttons in the order they were added: its direct text button children, since
    the alert window lists them nowhere else that can be read. */
std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& window)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    return buttons;
}

bool isBoundToReturn (juce::Button& button)
{
    return button.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

void OrvoAlert::refreshHighlight (juce::AlertWindow& window, juce::Component* focused)
{
    const auto buttons = buttonsOf (window);

    juce::TextButton* target = nullptr;
    bool targetIsFocused = false;

    for (auto* button : buttons)
        if (button == focused)
        {
            target = button;
            targetIsFocused = true;
        }

    if (target == nullptr)
        for (auto* button : buttons)
            if (target == nullptr && isBoundToReturn (*button))
                target = button;

    if (target == nullptr && buttons.size() == 1)
        target = buttons.front();

    // The focused button reads a little softer than the Return button does while the focus is
    // elsewhere, so the two states can be told apart.
    const auto highlight = OrvoLookAndFeel::accentBlue.withMultipliedSaturation (targetIsFocused ? 1.0f / 1.3f : 1.0f / 0.9f);
    const int colourIds[] { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::ComboBox::outlineColourId,
                            juce::TextButton::textColourOffId, juce::TextButton::textColourOnId };

    for (auto* button : buttons)
    {
        if (button == target)
        {
            button->setColour (juce::TextButton::buttonColourId, highlight);
            button->setColour (juce::TextButton::buttonOnColourId, highlight);
            button->setColour (juce::ComboBox::outlineColourId, juce::Colours::white);
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        }
        else
        {
            for (auto id : colourIds)
                button->removeColour (id);
        }
        button->repaint();
    }
}

void OrvoAlert::highlightReturnButton (juce::AlertWindow& window)
{
    /** Follows the focus for one alert window and deletes itself with the window. */
    class Tracker : public juce::FocusChangeListener, public juce::ComponentListener
    {
    public:
        explicit Tracker (juce::AlertWindow& w) : window (&w) {}

        ~Tracker() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (window->isCurrentlyModal() || window->isShowing() || window->isOnDesktop())
                refreshHighlight (*window, focused);
        }

        void componentBeingDeleted (juce::Component& component) override
        {
            component.removeComponentListener (this);
            delete this;
        }

    private:
        juce::AlertWindow* window;
    };

    refreshHighlight (window, nullptr);

    auto* tracker = new Tracker (window);
    window.addComponentListener (tracker);
    juce::Desktop::getInstance().addFocusChangeListener (tracker);
}

void OrvoAlert::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                             juce::Component* associatedComponent)
{
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton ("OK")
                                      .withAssociatedComponent (associatedComponent),
                                  nullptr);
}

void OrvoAlert::askForName (juce::Component* parent, const juce::String& title, const juce::String& message,
                            const juce::String& proposedName, int maxLength, const juce::String& confirmText,
                            std::function<void (const juce::String&)> onNamed)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    window->addTextEditor ("name", proposedName, "Name");
    auto* field = window->getTextEditor ("name");
    field->setInputRestrictions (maxLength);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    highlightReturnButton (*window);

    // The window is deleted only after its callback has run, so the field can still be read.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safeWindow, onNamed = std::move (onNamed)] (int result)
    {
        if (result == 1 && safeWindow != nullptr && onNamed != nullptr)
            onNamed (safeWindow->getTextEditorContents ("name"));
    }), true);
    field->grabKeyboardFocus();
    field->selectAll();
}
