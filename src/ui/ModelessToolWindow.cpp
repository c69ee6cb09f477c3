#include "ui/ModelessToolWindow.h"

#include "ui/DesktopWorkArea.h"
#include "ui/NoScrollWheel.h"
#include "ui/WindowPlacement.h"

ModelessToolWindow::ModelessToolWindow (juce::DialogWindow::LaunchOptions& options)
    : juce::DialogWindow (options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton, true, 1.0f)
{
    // The frame is chosen before the window is sized to its content: a title bar taken away
    // afterwards would leave its height to the content, which would then lay out for a size it
    // was never given.
    setUsingNativeTitleBar (options.useNativeTitleBar);
    setResizable (options.resizable, options.useBottomRightCornerResizer);

    if (options.content.willDeleteObject())
        setContentOwned (options.content.release(), true);
    else
        setContentNonOwned (options.content.release(), true);

    NoScrollWheel::apply (*this);
    listenToTextFields (true);
    centreAroundComponent (options.componentToCentreAround, getWidth(), getHeight());
    keepInUsableArea (options.componentToCentreAround);
}

void ModelessToolWindow::keepInUsableArea (juce::Component* opener)
{
    // The window manager frames this window only once it is shown, and until it has, takes the
    // position asked for as the frame's. It frames it as it framed the window it opens over, the
    // one the toolkit centres it around, or nearly: a resizable window may get a grip along its
    // bottom edge, which the margin leaves room for.
    if (opener == nullptr)
        opener = juce::TopLevelWindow::getActiveTopLevelWindow();

    auto* openerPeer = opener != nullptr ? opener->getPeer() : nullptr;
    const auto openerFrame = openerPeer != nullptr ? openerPeer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    const auto frame = openerFrame ? *openerFrame : juce::BorderSize<int>();
    const juce::Point<int> insideFrame (frame.getLeft(), frame.getTop());

    const auto shown = getBounds() + insideFrame;
    const auto area = DesktopWorkArea::usableAreaAround (shown).reduced (WindowPlacement::centringMargin);
    setTopLeftPosition (WindowPlacement::place (shown, frame, area).getPosition() - insideFrame);
}

ModelessToolWindow::~ModelessToolWindow()
{
    listenToTextFields (false);
}

namespace
{
void collectTextFields (juce::Component& component, juce::Array<juce::TextEditor*>& fields)
{
    for (auto* child : component.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            fields.add (field);
        collectTextFields (*child, fields);
    }
}
} // namespace

void ModelessToolWindow::listenToTextFields (bool listen)
{
    auto* content = getContentComponent();
    if (content == nullptr)
        return;

    juce::Array<juce::TextEditor*> fields;
    collectTextFields (*content, fields);
    for (auto* field : fields)
    {
        if (listen)
            field->addKeyListener (&escapeFromTextFields);
        else
            field->removeKeyListener (&escapeFromTextFields);
    }
}

bool ModelessToolWindow::EscapeFromTextFields::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Where the options keep Escape from closing, the field gets it as usual.
    return key == juce::KeyPress::escapeKey && window.escapeKeyPressed();
}

void ModelessToolWindow::setUpOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                                       juce::Colour background, std::unique_ptr<juce::Component> content,
                                       juce::Component* centreAround, bool resizable)
{
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setOwned (content.release());
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    options.useBottomRightCornerResizer = false;
}

ModelessToolWindow* ModelessToolWindow::showInFront (juce::DialogWindow::LaunchOptions& options)
{
    auto* window = new ModelessToolWindow (options);
    // Inside a host the editor's window may be kept above ordinary windows: the tool window must
    // not open behind it.
    if (juce::JUCEApplicationBase::getInstance() == nullptr)
        window->setAlwaysOnTop (true);
    window->setVisible (true);
    window->toFront (true);
    return window;
}

bool ModelessToolWindow::bringToFront (juce::DialogWindow* tracked)
{
    if (tracked == nullptr)
        return false;

    tracked->toFront (true);
    return true;
}

void ModelessToolWindow::focusWhenShown (juce::Component& content)
{
    if (! content.isShowing())
        return;

    juce::Component::SafePointer<juce::Component> safeContent (&content);
    juce::MessageManager::callAsync ([safeContent]
    {
        if (safeContent != nullptr)
            safeContent->grabKeyboardFocus();
    });
}

void ModelessToolWindow::closeButtonPressed()
{
    setVisible (false);

    juce::Component::SafePointer<juce::Component> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        // Two closes post two deletions; the first one makes the pointer of the second null.
        if (auto* window = dynamic_cast<ModelessToolWindow*> (safeThis.getComponent()))
            delete window;
    });
}

bool ModelessToolWindow::escapeKeyPressed()
{
    // The base hides the window and answers true only when the options let Escape close it.
    if (! juce::DialogWindow::escapeKeyPressed())
        return false;

    closeButtonPressed();
    return true;
}
