#include "ui/OrvoAlert.h"

#include "ui/DesktopWorkArea.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/WindowPlacement.h"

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

//==============================================================================
/** What the toolkit's alert window does with its parts, none of which it lets anyone ask: it
    keeps no more than messageLengthKept characters of a message; LookAndFeel_V4 draws the title
    and message from messageTop down; the window puts the bottom of its buttons at buttonsBottom
    of its height, while its fields and panels stack down from the message with panelGap between
    them; a panel takes panelWidth of the window's width; the window is at most displayWidth of
    the display's width wide and screenMargin pixels short of its usable height. */
namespace ToolkitAlertLayout
{
constexpr int messageLengthKept = 2048;
constexpr int messageTop = 30;
constexpr float buttonsBottom = 0.95f;
constexpr int panelGap = 10;
constexpr float panelWidth = 0.8f;
constexpr float displayWidth = 0.7f;
constexpr int screenMargin = 50;
} // namespace ToolkitAlertLayout

/** Where the buttons and the other parts of a window are, as last laid out. */
struct AlertExtent
{
    int buttonsTop = 0;    // the window's height when it has no buttons
    int buttonHeight = 0;
    int contentBottom = 0; // the bottom of the lowest field, text block or panel; 0 without any
};

AlertExtent extentOf (juce::AlertWindow& window, const juce::Component* leftOut)
{
    AlertExtent extent { window.getHeight(), 0, 0 };
    for (auto* child : window.getChildren())
    {
        if (child == leftOut || ! child->isVisible())
            continue;
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            extent.buttonsTop = juce::jmin (extent.buttonsTop, child->getY());
            extent.buttonHeight = juce::jmax (extent.buttonHeight, child->getHeight());
        }
        else if (dynamic_cast<juce::Label*> (child) == nullptr) // the message's twin for screen readers
        {
            extent.contentBottom = juce::jmax (extent.contentBottom, child->getBottom());
        }
    }
    return extent;
}

/** The height of the title and message as the window lays them out, at the width it takes for
    them from the length of the message and the width of the display. */
int titleAndMessageHeight (juce::AlertWindow& window, const juce::String& message)
{
    auto& look = window.getLookAndFeel();
    const auto font = look.getAlertWindowMessageFont();
    const auto longest = juce::jmax (font.getStringWidth (message), font.getStringWidth (window.getName()));
    const auto side = (int) std::sqrt (font.getHeight() * (float) longest);
    const auto width = juce::jmin (300 + side * 2, (int) ((float) window.getParentWidth() * ToolkitAlertLayout::displayWidth));

    juce::AttributedString text;
    text.append (window.getName(), look.getAlertWindowTitleFont());
    if (message.isNotEmpty())
        text.append ("\n\n" + message, font);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, (float) width);
    return (int) layout.getHeight();
}

/** True when the window shows the whole message, inside the limits, with nothing under its buttons. */
bool fitsAsItIs (juce::AlertWindow& window, const juce::String& message, juce::Rectangle<int> limits)
{
    const auto extent = extentOf (window, nullptr);
    return message.length() <= ToolkitAlertLayout::messageLengthKept
        && window.getWidth() <= limits.getWidth() && window.getHeight() <= limits.getHeight()
        && ToolkitAlertLayout::messageTop + titleAndMessageHeight (window, message) <= extent.buttonsTop
        && extent.contentBottom <= extent.buttonsTop;
}

/** The part of a message that does not fit on the screen, in a view that scrolls, and an empty
    panel last in the window whose height lowers the buttons below the panels above it. The
    window does not own its panels: these go with the window. */
class MovedMessage : public juce::ComponentListener
{
public:
    MovedMessage (juce::AlertWindow& window, const juce::String& movedText) : text (movedText)
    {
        // Read like the message it continues; only ever read, so the keys stay with the buttons.
        view.setReadOnly (true);
        view.setMultiLine (true, true);
        view.setScrollbarsShown (true);
        view.setCaretVisible (false);
        // With no caret to follow, it scrolls only when the user scrolls it.
        view.setScrollToShowCursor (false);
        view.setWantsKeyboardFocus (false);
        view.setMouseClickGrabsKeyboardFocus (false);
        for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
            view.setColour (id, juce::Colours::transparentBlack);
        view.setColour (juce::TextEditor::textColourId, window.findColour (juce::AlertWindow::textColourId));
        view.setFont (window.getLookAndFeel().getAlertWindowMessageFont());

        lowerButtons.setInterceptsMouseClicks (false, false);
        window.addComponentListener (this);
    }

    void componentBeingDeleted (juce::Component& window) override
    {
        window.removeComponentListener (this);
        delete this;
    }

    /** The width that shows the longest line unwrapped beside the scroll bar. */
    int unwrappedWidth()
    {
        float longest = 0.0f;
        for (const auto& line : juce::StringArray::fromLines (text))
            longest = juce::jmax (longest, view.getFont().getStringWidthFloat (line));

        // The editor keeps a little room right of the text for its caret, and a few pixels more
        // cover the rounding of its own measure.
        constexpr int caretRoom = 2, rounding = 6;
        return (int) std::ceil (longest) + view.getLeftIndent() + caretRoom + rounding + view.getBorder().getLeftAndRight()
             + view.getLookAndFeel().getDefaultScrollbarWidth();
    }

    /** Gives the view its text at a height of atMost and returns the height that shows the whole
        text at the view's width without scrolling, when that is no more than atMost; else a
        height past atMost. Given its text while 0 pixels high, the editor would scroll away from
        the first line. */
    int fill (int atMost)
    {
        view.setSize (view.getWidth(), atMost);
        view.setText (text, false);
        return view.getTextHeight() + view.getBorder().getTopAndBottom();
    }

    const juce::String text;
    juce::TextEditor view;
    juce::Component lowerButtons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MovedMessage)
};

/** The toolkit lays a window out afresh, from its message and the sizes of its parts, whenever a
    panel is added; the last panel is added again. */
void layOutAgain (juce::AlertWindow& window, juce::Component& lastPanel)
{
    window.removeCustomComponent (window.getNumCustomComponents() - 1);
    window.addCustomComponent (&lastPanel);
}

/** Gives the view of a window laid out with the view and the empty last panel 0 pixels high the
    height the limit leaves it, and the empty panel the height that keeps the buttons below it.

    The window is as tall as its parts: a pixel more of the view lowers what follows it by one and
    the buttons by buttonsBottom of one, so on a tall window the buttons would reach up over the
    view; a pixel more of the empty panel lowers the buttons alone. */
void shareOutHeight (juce::AlertWindow& window, MovedMessage& moved, int heightLimit)
{
    using namespace ToolkitAlertLayout;
    const auto laidOut = extentOf (window, &moved.lowerButtons);
    // How far the buttons (or, without any, the window's bottom edge) move for a pixel of height.
    const float buttonsMove = laidOut.buttonHeight > 0 ? buttonsBottom : 1.0f;
    const int height = window.getHeight();
    // How far the buttons must come down to clear the content with a gap, and a pixel to spare
    // for the toolkit's rounding.
    const float shortfall = (float) (laidOut.contentBottom + panelGap + laidOut.buttonHeight + 1) - buttonsMove * (float) height;
    const int room = heightLimit - height;
    const int roomForView = juce::jmin (room, (int) std::floor (buttonsMove * (float) room - shortfall));

    // Where the other parts leave less room, the view still shows a few lines.
    const int fewLines = 3 * juce::roundToInt (moved.view.getFont().getHeight()) + moved.view.getTopIndent()
                       + moved.view.getBorder().getTopAndBottom();
    const int viewHeight = juce::jmin (moved.fill (juce::jmax (heightLimit, fewLines)), juce::jmax (roomForView, fewLines));
    moved.view.setSize (moved.view.getWidth(), viewHeight);
    const float lowering = (shortfall + (1.0f - buttonsMove) * (float) viewHeight) / buttonsMove;
    moved.lowerButtons.setSize (0, juce::jmax (0, (int) std::ceil (lowering)));
    layOutAgain (window, moved.lowerButtons);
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

namespace
{
/** Moves a window that is not yet showing, which has no frame, into the usable area given. The
    toolkit centres it afresh whenever it lays it out, inside the whole display. */
void keepInUsableArea (juce::AlertWindow& window, juce::Rectangle<int> usableArea)
{
    const auto area = usableArea.reduced (WindowPlacement::centringMargin);
    window.setTopLeftPosition (WindowPlacement::place (window.getBounds(), {}, area).getPosition());
}

void keepInUsableArea (juce::AlertWindow& window)
{
    keepInUsableArea (window, DesktopWorkArea::usableAreaAround (window.getScreenBounds()));
}
} // namespace

void OrvoAlert::fitToScreen (juce::AlertWindow& window, const juce::String& message)
{
    // Not yet showing, the window stands where the toolkit centred it: over its associated
    // component, else over the active window. Fitting keeps it centred there, on that display.
    const auto usableArea = DesktopWorkArea::usableAreaAround (window.getScreenBounds());
    fitWithin (window, message, usableArea);
    keepInUsableArea (window, usableArea);
}

void OrvoAlert::fitWithin (juce::AlertWindow& window, const juce::String& message, juce::Rectangle<int> usableArea)
{
    using namespace ToolkitAlertLayout;
    const juce::Rectangle<int> limits (juce::jmin (usableArea.getWidth(), window.getParentWidth()) - screenMargin,
                                       juce::jmin (usableArea.getHeight(), window.getParentHeight()) - screenMargin);
    if (fitsAsItIs (window, message, limits))
        return;

    if (&window.getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel())
        window.setLookAndFeel (&fieldAwareAlertLook());

    // A short sentence before the first blank line says what the rest is; it stays above. A lead
    // longer than the window keeps of a message would lose its end there, shown nowhere.
    const auto lead = message.upToFirstOccurrenceOf ("\n\n", false, false);
    const bool keepsLead = lead.isNotEmpty() && lead != message && lead.length() <= messageLengthKept
                        && titleAndMessageHeight (window, lead) <= limits.getHeight() / 3;
    auto* moved = new MovedMessage (window, keepsLead ? message.fromFirstOccurrenceOf ("\n\n", false, false) : message);
    auto& view = moved->view;

    const int widestWindow = juce::jmin ((int) ((float) window.getParentWidth() * displayWidth), limits.getWidth());
    view.setSize (juce::jmin (moved->unwrappedWidth(), (int) ((float) widestWindow * panelWidth)), 0);
    moved->lowerButtons.setSize (0, 0);

    // The view follows the message, before the window's panels.
    window.setMessage (keepsLead ? lead : juce::String());
    juce::Array<juce::Component*> panels;
    while (window.getNumCustomComponents() > 0)
        panels.add (window.removeCustomComponent (0));
    window.addCustomComponent (&view);
    for (auto* panel : panels)
        window.addCustomComponent (panel);
    window.addCustomComponent (&moved->lowerButtons);

    // As wide as the window, which the title, the buttons or a panel may have made wider.
    view.setSize (juce::jmax (view.getWidth(), window.getWidth() - 2 * window.proportionOfWidth ((1.0f - panelWidth) / 2.0f)), 0);
    layOutAgain (window, moved->lowerButtons);

    shareOutHeight (window, *moved, limits.getHeight());
}

void OrvoAlert::showAsync (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    auto* associated = options.getAssociatedComponent();
    auto& look = associated != nullptr ? associated->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    auto* window = look.createAlertWindow (options.getTitle(), options.getMessage(), options.getButtonText (0),
                                           options.getButtonText (1), options.getButtonText (2), options.getIconType(),
                                           options.getNumButtons(), associated);
    fitToScreen (*window, options.getMessage());
    window->enterModalState (true, juce::ModalCallbackFunction::create ([onResult = std::move (onResult)] (int result)
    {
        if (onResult != nullptr)
            onResult (result);
    }), true);
}

void OrvoAlert::runModal (juce::AlertWindow& window, std::function<void (int)> onResult)
{
    // A new look lays the window out again, centred afresh.
    window.setLookAndFeel (&fieldAwareAlertLook());
    keepInUsableArea (window);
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
    showAsync (juce::MessageBoxOptions()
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
    fitToScreen (*window, message);

    // The window is deleted only after its callback has run, so the field can still be read.
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);
    runModal (*window, [safeWindow, onNamed = std::move (onNamed)] (int result)
    {
        if (result == 1 && safeWindow != nullptr && onNamed != nullptr)
            onNamed (safeWindow->getTextEditorContents ("name"));
    });
}
