// The non-modal tool window and where it opens, the switch-off of slider wheels and the
// default-button mark of alerts.
#include "ui/ModelessToolWindow.h"
#include "ui/NoScrollWheel.h"
#include "ui/OrvoAlert.h"
#include "ui/OrvoLookAndFeel.h"
#include "ui/ScopedWorkArea.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace ToolWindowTest
{
/** Content that says when it is deleted, with a slider a level down. */
struct Content : juce::Component
{
    explicit Content (bool& deletedFlag) : deleted (deletedFlag)
    {
        inner.addAndMakeVisible (slider);
        addAndMakeVisible (inner);
        setSize (200, 120);
    }
    ~Content() override { deleted = true; }

    bool& deleted;
    juce::Component inner;
    juce::Slider slider;
};

void fill (juce::DialogWindow::LaunchOptions& options, juce::Component* content, bool escapeCloses)
{
    options.dialogTitle = "Tool";
    options.content.setOwned (content);
    options.escapeKeyTriggersCloseButton = escapeCloses;
    options.useNativeTitleBar = true;
}

bool marked (juce::Button& b)
{
    return b.isColourSpecified (juce::TextButton::buttonColourId);
}

TEST (ModelessToolWindow, OwnsItsContentAndDeletesItOnceAfterClosing)
{
    bool deleted = false;
    auto* content = new Content (deleted);
    juce::DialogWindow::LaunchOptions options;
    fill (options, content, true);
    juce::Component::SafePointer<juce::DialogWindow> window (new ModelessToolWindow (options));

    EXPECT_EQ (options.content.get(), nullptr);
    EXPECT_EQ (window->getContentComponent(), content);
    EXPECT_FALSE (window->isVisible());
    // Scrolling over the window never changes the slider, however deep it sits.
    EXPECT_FALSE (content->slider.isScrollWheelEnabled());

    window->setVisible (true);
    window->closeButtonPressed();
    window->closeButtonPressed();
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_FALSE (window->isVisible());

    runMessageLoopFor (50);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_TRUE (deleted);

    // A deletion posted for a window someone else deleted first does nothing.
    bool deletedAgain = false;
    juce::DialogWindow::LaunchOptions options2;
    fill (options2, new Content (deletedAgain), true);
    auto* second = new ModelessToolWindow (options2);
    second->closeButtonPressed();
    delete second;
    runMessageLoopFor (50);
    EXPECT_TRUE (deletedAgain);
}

TEST (ModelessToolWindow, EscapeClosesItOnlyWhenTheOptionsSaySo)
{
    for (bool escapeCloses : { true, false })
    {
        SCOPED_TRACE (escapeCloses ? "Escape closes" : "Escape ignored");
        bool deleted = false;
        juce::DialogWindow::LaunchOptions options;
        fill (options, new Content (deleted), escapeCloses);
        juce::Component::SafePointer<juce::DialogWindow> window (new ModelessToolWindow (options));
        window->setVisible (true);

        EXPECT_EQ (static_cast<juce::Component*> (window.getComponent())->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)), escapeCloses);
        runMessageLoopFor (50);

        // Gone, so an opener holding a weak pointer builds a new window next time; not a hidden
        // window that its opener would bring forward unseen.
        EXPECT_EQ (window.getComponent() == nullptr, escapeCloses);
        EXPECT_EQ (deleted, escapeCloses);
        delete window.getComponent();
    }
}

TEST (ModelessToolWindow, EscapeInATextFieldClosesItAsWell)
{
    // A text field takes every key while it has the focus; Escape must still close the window,
    // and stay the field's where the options keep Escape from closing.
    struct FieldContent : juce::Component
    {
        FieldContent()
        {
            addAndMakeVisible (field);
            setSize (240, 60);
        }
        void resized() override { field.setBounds (10, 10, 200, 24); }
        juce::TextEditor field;
    };

    for (bool escapeCloses : { true, false })
    {
        SCOPED_TRACE (escapeCloses ? "Escape closes" : "Escape ignored");
        auto* content = new FieldContent();
        juce::DialogWindow::LaunchOptions options;
        fill (options, content, escapeCloses);
        juce::Component::SafePointer<juce::DialogWindow> window (new ModelessToolWindow (options));
        window->setVisible (true);
        content->field.setText ("typed");
        content->field.grabKeyboardFocus();
        ASSERT_TRUE (runMessageLoopUntil ([content] { return content->field.hasKeyboardFocus (false); }, 2000));

        ASSERT_NE (window->getPeer(), nullptr);
        window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        runMessageLoopFor (50);

        EXPECT_EQ (window.getComponent() == nullptr, escapeCloses);
        if (! escapeCloses)
        {
            EXPECT_EQ (content->field.getText(), "typed");
        }
        delete window.getComponent();
    }
}

TEST (NoScrollWheel, ReachesTheSlidersPresentWhenApplied)
{
    juce::Slider root;
    juce::Component box;
    juce::Slider nested;
    box.addChildComponent (nested);
    root.addChildComponent (box);

    NoScrollWheel::apply (root);
    EXPECT_FALSE (root.isScrollWheelEnabled());
    EXPECT_FALSE (nested.isScrollWheelEnabled());

    juce::Slider later;
    box.addChildComponent (later);
    EXPECT_TRUE (later.isScrollWheelEnabled());
    NoScrollWheel::apply (root);
    EXPECT_FALSE (later.isScrollWheelEnabled());
}

TEST (OrvoAlert, MarksTheReturnButtonOrTheOnlyButton)
{
    const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);
    const auto colourOf = [] (juce::Button& b) { return b.findColour (juce::TextButton::buttonColourId); };
    const auto asDefault = OrvoLookAndFeel::accentBlue.withMultipliedSaturation (1.0f / 0.9f);

    {
        SCOPED_TRACE ("two buttons, neither bound to Return: nothing marked");
        juce::AlertWindow window ("Q", "?", juce::MessageBoxIconType::NoIcon);
        window.addButton ("Yes", 1);
        window.addButton ("No", 0);
        OrvoAlert::refreshHighlight (window, nullptr);
        for (auto* child : window.getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_FALSE (marked (*b)) << b->getButtonText();
            }
        }
    }
    {
        SCOPED_TRACE ("one button: always marked");
        juce::AlertWindow window ("Q", "?", juce::MessageBoxIconType::NoIcon);
        window.addButton ("OK", 0);
        OrvoAlert::refreshHighlight (window, nullptr);
        auto* ok = dynamic_cast<juce::TextButton*> (window.getChildren().getLast());
        ASSERT_NE (ok, nullptr);
        EXPECT_EQ (colourOf (*ok), asDefault);
        EXPECT_EQ (ok->findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    }
    {
        SCOPED_TRACE ("the Return button of two");
        juce::AlertWindow window ("Q", "?", juce::MessageBoxIconType::NoIcon);
        window.addButton ("Credits", 1);
        window.addButton ("OK", 0, returnKey);
        OrvoAlert::refreshHighlight (window, nullptr);
        const auto& children = window.getChildren();
        auto* ok = dynamic_cast<juce::TextButton*> (children.getLast());
        auto* credits = dynamic_cast<juce::TextButton*> (children[children.size() - 2]);
        ASSERT_TRUE (ok != nullptr && credits != nullptr);
        EXPECT_EQ (colourOf (*ok), asDefault);
        EXPECT_FALSE (marked (*credits));
    }
}

TEST (OrvoAlert, TheMarkFollowsTheKeyboardFocus)
{
    juce::Component::SafePointer<juce::AlertWindow> window (new juce::AlertWindow ("Q", "?", juce::MessageBoxIconType::NoIcon));
    window->addTextEditor ("name", "x");
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0);
    juce::TextButton *save = nullptr, *cancel = nullptr;
    for (auto* child : window->getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            (b->getButtonText() == "Save" ? save : cancel) = b;
    }
    ASSERT_TRUE (save != nullptr && cancel != nullptr);

    OrvoAlert::highlightReturnButton (*window);
    window->setVisible (true);
    window->addToDesktop (0);
    window->toFront (true);
    EXPECT_TRUE (marked (*save));

    // Tab onto Cancel: the mark moves there, in the softer focused colour, and Save loses all five
    // colours so it looks like any other button.
    cancel->setWantsKeyboardFocus (true);
    cancel->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return marked (*cancel); }, 1000));
    EXPECT_EQ (cancel->findColour (juce::TextButton::buttonColourId),
               OrvoLookAndFeel::accentBlue.withMultipliedSaturation (1.0f / 1.3f));
    const int markColours[] { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::ComboBox::outlineColourId,
                              juce::TextButton::textColourOffId, juce::TextButton::textColourOnId };
    for (auto id : markColours)
        EXPECT_FALSE (save->isColourSpecified (id)) << id;

    // Into the text field: back to the Return button.
    window->getTextEditor ("name")->grabKeyboardFocus();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return marked (*save) && ! marked (*cancel); }, 1000));

    // The focus tracker goes with its window; later focus changes reach nothing.
    delete window.getComponent();
    juce::TextEditor other;
    other.grabKeyboardFocus();
    runMessageLoopFor (50);
}
TEST (OrvoAlert, TextBlocksAreNeverTakenForTheFieldToTypeIn)
{
    // A text block above a field: the field gets the focus and its text is selected.
    {
        auto* window = new juce::AlertWindow ("Q", "?", juce::MessageBoxIconType::NoIcon);
        window->addTextBlock ("Name it:");
        window->addTextEditor ("name", "Lead");
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        OrvoAlert::runModal (*window, {});

        auto* field = window->getTextEditor ("name");
        for (auto* child : window->getChildren())
        {
            if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block != field)
            {
                EXPECT_EQ (block->getHighlightedText(), "") << "the text block is not selected";
            }
        }
        EXPECT_FALSE (field->isReadOnly());
        EXPECT_EQ (field->getHighlightedText(), "Lead");

        window->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 1000));
    }

    // Only a text block and buttons: nothing is selected, and Escape still answers with the
    // button it belongs to.
    {
        int answer = -1;
        auto* window = new juce::AlertWindow ("Q", "?", juce::MessageBoxIconType::NoIcon);
        window->addTextBlock ("Select Moods (optional)?");
        window->addButton ("Overwrite", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        OrvoAlert::runModal (*window, [&answer] (int result) { answer = result; });

        for (auto* child : window->getChildren())
        {
            if (auto* block = dynamic_cast<juce::TextEditor*> (child))
            {
                EXPECT_EQ (block->getHighlightedText(), "");
                EXPECT_FALSE (block->hasKeyboardFocus (true));
            }
        }

        EXPECT_TRUE (static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 1000));
        EXPECT_EQ (answer, 0);
    }
}

TEST (OrvoAlert, TheNameQuestionHandsOverTheTypedNameOnlyWhenConfirmed)
{
    for (const int answer : { 1, 0 })
    {
        SCOPED_TRACE (answer == 1 ? "confirmed" : "cancelled");
        juce::StringArray named;
        OrvoAlert::askForName (nullptr, "Name", "?", "Lead", 6, "Save", [&] (const juce::String& name) { named.add (name); });

        juce::Component::SafePointer<juce::AlertWindow> window (
            dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()));
        ASSERT_NE (window.getComponent(), nullptr);
        auto* field = window->getTextEditor ("name");
        ASSERT_NE (field, nullptr);

        // The field's proposed text reaches it through an asynchronous value message: typing
        // starts once that has passed, as a person's would.
        runMessageLoopFor (50);

        // The proposal is selected, so typing replaces it, and the field stops at the limit.
        EXPECT_EQ (field->getHighlightedText(), "Lead");
        field->insertTextAtCaret ("Strings");
        EXPECT_EQ (field->getText(), "String");

        for (auto* child : window->getChildren())
        {
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
            {
                EXPECT_EQ (marked (*b), b->getButtonText() == "Save") << b->getButtonText();
            }
        }

        window->exitModalState (answer);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }, 1000)) << "the window deletes itself";
        EXPECT_EQ (named.joinIntoString ("|"), answer == 1 ? "String" : "");
    }
}

/** Content of the size of "Auto-Map Import Results", which the editor opens centred over itself. */
struct ImportResultsSized : juce::Component
{
    ImportResultsSized() { setSize (760, 520); }
};

std::unique_ptr<ModelessToolWindow> importResultsOver (juce::Component& opener)
{
    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "Auto-Map Import Results", OrvoLookAndFeel::panelBg,
                                      std::make_unique<ImportResultsSized>(), &opener, true);
    return std::make_unique<ModelessToolWindow> (options);
}

TEST (ToolWindowUnderAPanel, OpensInsideTheDesktopsWorkArea)
{
    if (! onOwnLaptopScreen())
        GTEST_SKIP() << needsOwnLaptopScreen;

    struct Case
    {
        const char* what;
        juce::Rectangle<int> workArea;
        juce::Rectangle<int> opener;
    };

    // Centred over its opener, the window would lie over the panel, or 12 pixels off the screen's edge.
    const Case cases[] {
        { "a panel along the top, over an opener at the top of the screen", { 0, 30, 1366, 738 }, { 63, 0, 1240, 200 } },
        { "a panel along the bottom, over the application's window",        { 0, 0, 1366, 738 },  { 63, 0, 1240, 1000 } },
    };

    for (const auto& c : cases)
    {
        ScopedWorkArea panel (c.workArea);
        juce::Component opener;
        opener.setBounds (c.opener);

        const auto window = importResultsOver (opener);
        EXPECT_TRUE (c.workArea.contains (window->getBounds())) << c.what << ": " << window->getBounds().toString();
    }
}

/** The position and size of a window as the X server has it, read with xwininfo. */
juce::Rectangle<int> onServer (juce::Component& window)
{
    juce::ChildProcess xwininfo;
    const auto id = "0x" + juce::String::toHexString ((juce::pointer_sized_int) window.getPeer()->getNativeHandle());
    if (! xwininfo.start (juce::StringArray { "xwininfo", "-id", id }))
        return {};

    const auto info = juce::StringArray::fromLines (xwininfo.readAllProcessOutput());
    const auto value = [&info] (const char* label)
    {
        for (const auto& line : info)
            if (line.trim().startsWith (label))
                return line.fromFirstOccurrenceOf (label, false, false).trim().getIntValue();
        return -1;
    };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:"), value ("Width:"), value ("Height:") };
}

TEST (FramedToolWindow, OpensWithItsFrameOnALaptopScreen)
{
    if (! onOwnLaptopScreen() || std::getenv ("ORVO_TEST_WINDOW_MANAGER") == nullptr)
        GTEST_SKIP() << needsOwnLaptopScreen << ", with a window manager";

    // The application's window as it stands on this screen: framed, the frame's top at the screen's.
    // The toolkit learns the window's frame and place from the window manager's events, in
    // whatever order they come; the tool window is centred on the place it has, so that must be
    // the server's.
    juce::DocumentWindow application ("ORVO Sampler", juce::Colours::black, 0, false);
    application.setUsingNativeTitleBar (true);
    application.setBounds (63, 0, 1240, 1000);
    application.addToDesktop();
    application.setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&]
    {
        return application.getPeer()->getFrameSizeIfPresent() && application.getBounds() == onServer (application);
    }, 30000));

    const auto window = importResultsOver (application);
    window->setVisible (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (bool) window->getPeer()->getFrameSizeIfPresent(); }, 30000));

    const auto frame = *window->getPeer()->getFrameSizeIfPresent();
    const auto framed = frame.addedTo (onServer (*window));
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1366, 768).contains (framed)) << "the window in a frame at " << framed.toString();
}

} // namespace ToolWindowTest
