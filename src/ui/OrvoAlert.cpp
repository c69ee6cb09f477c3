#include "ui/OrvoAlert.h"

#include "ui/OrvoLookAndFeel.h"

#include <limits>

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

/** The first text field in the window's component tree, in child order: its own fields come
    before those of the panels it shows below them. The window's text blocks are read-only text
    editors too; they are only read, never typed into. */
juce::TextEditor* firstTextField (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
            return field;
        if (auto* field = firstTextField (*child))
            return field;
    }
    return nullptr;
}

/** The toolkit's alert look, except that the icon stays in the band above the window's fields and
    panels: drawn at its full size it reaches down over a text field at its left edge. */
class FieldAwareAlertLook : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override
    {
        // Buttons sit at the bottom; the one label is the message's invisible twin for screen readers.
        int fieldsTop = std::numeric_limits<int>::max();
        for (auto* child : alert.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty() && dynamic_cast<juce::Button*> (child) == nullptr
                && dynamic_cast<juce::Label*> (child) == nullptr)
                fieldsTop = juce::jmin (fieldsTop, child->getY());

        // The base look sizes the icon from this area's height (plus 50) once the window holds
        // anything besides its message, and draws it from a tenth of its size above the corner.
        auto sizing = textArea;
        if (fieldsTop != std::numeric_limits<int>::max())
            sizing.setHeight (juce::jmax (0, juce::jmin (textArea.getHeight(), (fieldsTop - iconGap) * 10 / 9 - 50)));

        juce::LookAndFeel_V4::drawAlertBox (g, alert, sizing, textLayout);
    }

private:
    static constexpr int iconGap = 4;
};

juce::LookAndFeel& fieldAwareAlertLook()
{
    static FieldAwareAlertLook look;
    return look;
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

void OrvoAlert::runModal (juce::AlertWindow& window, std::function<void (int)> onResult)
{
    window.setLookAndFeel (&fieldAwareAlertLook());
    highlightReturnButton (window);

    auto* field = firstTextField (window);

    window.enterModalState (true, juce::ModalCallbackFunction::create ([onResult = std::move (onResult)] (int result)
    {
        if (onResult != nullptr)
            onResult (result);
    }), true);

    // Return and Escape go on to the window's buttons, as they do from the window's own fields.
    if (field != nullptr)
    {
        field->setEscapeAndReturnKeysConsumed (false);
        field->grabKeyboardFocus();
        field->selectAll();
    }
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
                            std::function<void (const juce::String&)> onNamed, const juce::String& fieldLabel)
{
    auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, parent);
    window->addTextEditor ("name", proposedName, fieldLabel);
    auto* field = window->getTextEditor ("name");
    field->setInputRestrictions (maxLength);
    window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window is deleted only after its callback has run, so the field can still be read.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    runModal (*window, [safeWindow, onNamed = std::move (onNamed)] (int result)
    {
        if (result == 1 && safeWindow != nullptr && onNamed != nullptr)
            onNamed (safeWindow->getTextEditorContents ("name"));
    });
}
