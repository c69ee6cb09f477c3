// Alert windows on the screen: a message too long for it scrolls inside a window that fits, a
// window that fits is left as it is, message boxes answer as the toolkit's own do, and every
// alert stays clear of a desktop panel.
#include "ui/OrvoAlert.h"

#include "support/TestSupport.h"
#include "ui/MouseEvents.h"
#include "ui/PaintProbe.h"
#include "ui/ScopedWorkArea.h"

#include <gtest/gtest.h>

using namespace orvo::test;

namespace OrvoAlertTest
{
const juce::String skippedTitle ("Some files were skipped");
const juce::String skippedLead ("Couldn't determine a root note for 100 file(s), so they weren't included:");

/** The report of a drum kit folder of which 100 files had no root note. */
juce::String skippedFiles (int count = 100)
{
    juce::StringArray files;
    for (int i = 1; i <= count; ++i)
        files.add ("Kick-Room-Hit-" + juce::String (i).paddedLeft ('0', 3) + ".wav (duplicate root note with another file)");
    return skippedLead + "\n\n" + files.joinIntoString ("\n");
}

/** One paragraph without a blank line, far longer than a screen holds. */
juce::String longParagraph()
{
    juce::StringArray sentences;
    for (int i = 1; i <= 150; ++i)
        sentences.add ("Sentence " + juce::String (i) + " of a paragraph that goes on without a break.");
    return sentences.joinIntoString (" ");
}

/** A first paragraph of the given length, ended as a lead is. */
juce::String leadOf (int length)
{
    return longParagraph().substring (0, length - 1) + ":";
}

/** How many characters of a message the toolkit's alert window keeps, read back from it. */
int charactersKeptOfAMessage()
{
    juce::AlertWindow window (skippedTitle, longParagraph(), juce::MessageBoxIconType::NoIcon);
    return window.getDescription().length() - (skippedTitle + ". ").length();
}

/** An alert built as the editor's questions are: the first of several buttons on Return, the
    last on Escape, optionally a text field. */
juce::AlertWindow* newAlert (const juce::String& message, juce::MessageBoxIconType icon, const juce::StringArray& buttons,
                             bool withField = false)
{
    auto* window = new juce::AlertWindow (skippedTitle, message, icon);
    if (withField)
        window->addTextEditor ("name", "Lead", "Name");
    for (int i = 0; i < buttons.size(); ++i)
    {
        const bool last = i == buttons.size() - 1;
        window->addButton (buttons[i], last ? 0 : i + 1,
                           last ? juce::KeyPress (juce::KeyPress::escapeKey)
                                : i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress());
    }
    return window;
}

/** The view the message moved into: the window's one text editor among its panels. */
juce::TextEditor* movedMessage (juce::AlertWindow& window)
{
    for (int i = 0; i < window.getNumCustomComponents(); ++i)
        if (auto* view = dynamic_cast<juce::TextEditor*> (window.getCustomComponent (i)))
            return view;
    return nullptr;
}

/** How far down the view has scrolled. */
int scrolledTo (juce::TextEditor& view)
{
    for (auto* child : view.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport->getViewPositionY();
    return -1;
}

/** A few notches of the mouse wheel over the middle of the view, to whatever the window shows
    there (the window is made visible for that, as it would be on the screen). */
void turnWheelOver (juce::AlertWindow& window, juce::Component& view)
{
    window.setVisible (true);
    const auto centre = window.getLocalPoint (&view, view.getLocalBounds().getCentre());
    auto* target = window.getComponentAt (centre);
    ASSERT_NE (target, nullptr);
    const juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false };
    target->mouseWheelMove (mouseevents::at (*target, target->getLocalPoint (&window, centre).toFloat(), {}), down);
}

juce::Image snapshotOf (juce::AlertWindow& window)
{
    return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
}

juce::AlertWindow* topAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}
} // namespace OrvoAlertTest

using namespace OrvoAlertTest;

TEST (OrvoAlert, AMessageTooLongForTheScreenScrollsInsideAWindowThatFits)
{
    using Icon = juce::MessageBoxIconType;
    const juce::Rectangle<int> laptop (0, 0, 1366, 768), desktop (0, 0, 1600, 1200);
    const int kept = charactersKeptOfAMessage();
    ASSERT_LT (kept, longParagraph().length());

    struct Case
    {
        const char* what;
        juce::String message;
        juce::Rectangle<int> screen;
        Icon icon;
        juce::StringArray buttons;
        bool withField;
        juce::String keptAbove; // what stays of the message above the view
    };
    const Case cases[] {
        { "the skipped files of a drum kit on a laptop", skippedFiles(), laptop, Icon::InfoIcon, { "OK" }, false, skippedLead },
        { "the skipped files of a drum kit on a desktop", skippedFiles(), desktop, Icon::InfoIcon, { "OK" }, false, skippedLead },
        { "one long paragraph", longParagraph(), laptop, Icon::WarningIcon, { "Replace", "Cancel" }, false, "" },
        { "a long first paragraph stays with the rest", longParagraph() + "\n\n" + skippedFiles(), laptop, Icon::QuestionIcon,
          { "Yes", "No", "Cancel" }, false, "" },
        { "a list above a text field", skippedFiles(), laptop, Icon::NoIcon, { "Save", "Cancel" }, true, skippedLead },
        { "a lead as long as the window keeps stays above", leadOf (kept) + "\n\n" + skippedFiles(), desktop, Icon::InfoIcon,
          { "OK" }, false, leadOf (kept) },
        { "a lead a character longer goes with the rest", leadOf (kept + 1) + "\n\n" + skippedFiles(), desktop, Icon::InfoIcon,
          { "OK" }, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<juce::AlertWindow> window (newAlert (c.message, c.icon, c.buttons, c.withField));
        OrvoAlert::fitWithin (*window, c.message, c.screen);

        EXPECT_LE (window->getWidth(), c.screen.getWidth());
        EXPECT_LE (window->getHeight(), c.screen.getHeight());

        auto* view = movedMessage (*window);
        ASSERT_NE (view, nullptr);
        EXPECT_GE (view->getX(), 0);
        EXPECT_LE (view->getRight(), window->getWidth());

        // Word for word: what stays above and what the view holds make the message.
        const auto moved = c.keptAbove.isEmpty() ? c.message : c.message.fromFirstOccurrenceOf ("\n\n", false, false);
        EXPECT_EQ (view->getText(), moved);
        EXPECT_EQ (window->getDescription(), skippedTitle + ". " + c.keptAbove);
        EXPECT_EQ (c.keptAbove + (c.keptAbove.isEmpty() ? "" : "\n\n") + view->getText(), c.message);

        // Nothing reaches under the buttons; a field keeps its place above the view.
        const auto* field = window->getTextEditor ("name");
        EXPECT_LE (field != nullptr ? field->getBottom() : 0, view->getY());
        for (auto* child : window->getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                EXPECT_LE (view->getBottom(), button->getY()) << button->getButtonText();
            }
        }

        // The icon keeps to the band above the view: with the view drawn fully transparent, its
        // place shows nothing but the window's background.
        view->setAlpha (0.0f);
        const auto picture = snapshotOf (*window);
        view->setAlpha (1.0f);
        const auto background = window->findColour (juce::AlertWindow::backgroundColourId);
        int iconPixels = 0;
        for (int y = view->getY(); y < view->getBottom(); ++y)
            for (int x = view->getX(); x < view->getRight(); ++x)
                iconPixels += picture.getPixelAt (x, y) != background ? 1 : 0;
        EXPECT_EQ (iconPixels, 0);

        EXPECT_EQ (scrolledTo (*view), 0);
        turnWheelOver (*window, *view);
        EXPECT_GT (scrolledTo (*view), 0) << "the wheel scrolls the text";
    }
}

TEST (OrvoAlert, AWindowThatFitsIsLeftAsItIs)
{
    using Icon = juce::MessageBoxIconType;
    const juce::Rectangle<int> laptop (0, 0, 1366, 768);

    struct Case
    {
        const char* what;
        juce::String message;
        Icon icon;
        juce::StringArray buttons;
        bool withField;
    };
    const Case cases[] {
        { "a short message", "The template could not be opened.", Icon::WarningIcon, { "OK" }, false },
        { "a paragraph", longParagraph().substring (0, 900), Icon::QuestionIcon, { "Follow the DAW (120 BPM)", "Use the template's (96 BPM)", "Cancel" }, false },
        { "a list of twelve files", skippedFiles (12), Icon::InfoIcon, { "OK" }, false },
        { "a question with a field", "Name this preset. It will be in the Presets menu, ready for any part.", Icon::NoIcon, { "Save", "Cancel" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<juce::AlertWindow> asBuilt (newAlert (c.message, c.icon, c.buttons, c.withField));
        std::unique_ptr<juce::AlertWindow> fitted (newAlert (c.message, c.icon, c.buttons, c.withField));
        OrvoAlert::fitWithin (*fitted, c.message, laptop);

        EXPECT_EQ (fitted->getBounds(), asBuilt->getBounds());
        EXPECT_EQ (fitted->getNumChildComponents(), asBuilt->getNumChildComponents());
        EXPECT_EQ (movedMessage (*fitted), nullptr);
        EXPECT_TRUE (paintprobe::samePicture (snapshotOf (*fitted), snapshotOf (*asBuilt)));
    }
}

TEST (OrvoAlert, ReturnAndEscapePressTheSameButtonsOfAFittedWindow)
{
    struct Case
    {
        juce::KeyPress key;
        int answer;
    };
    const Case cases[] { { juce::KeyPress (juce::KeyPress::returnKey), 1 }, { juce::KeyPress (juce::KeyPress::escapeKey), 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        auto* window = newAlert (skippedFiles(), juce::MessageBoxIconType::InfoIcon, { "Replace", "Cancel" });
        OrvoAlert::fitWithin (*window, skippedFiles(), { 0, 0, 1366, 768 });
        auto* view = movedMessage (*window);
        ASSERT_NE (view, nullptr);

        int answer = -1;
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([&answer] (int result) { answer = result; }), true);
        ASSERT_NE (window->getPeer(), nullptr);

        // A click into the text leaves the keys with the window, as the display delivers them.
        const auto centre = window->getLocalPoint (view, view->getLocalBounds().getCentre()).toFloat();
        const auto now = juce::Time::currentTimeMillis();
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, mouseevents::left,
                                             juce::MouseInputSource::defaultPressure, 0.0f, now);
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {},
                                             juce::MouseInputSource::defaultPressure, 0.0f, now + 1);
        EXPECT_FALSE (view->hasKeyboardFocus (true));

        window->getPeer()->handleKeyPress (c.key);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 2000));
        EXPECT_EQ (answer, c.answer);
    }
}

TEST (OrvoAlert, MessageBoxesAnswerAsTheToolkitsOwnDo)
{
    using Open = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;
    const Open toolkits = [] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
    { juce::AlertWindow::showAsync (options, std::move (onResult)); };
    const Open ours = [] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
    { OrvoAlert::showAsync (options, std::move (onResult)); };

    /** What the box does with a press: whether a key is taken, and the answer that follows (-2
        for a key nothing takes; the box is then dismissed). */
    const auto answerTo = [] (const Open& open, const juce::MessageBoxOptions& options,
                              const std::function<bool (juce::AlertWindow&)>& press)
    {
        int answer = -1;
        open (options, [&answer] (int result) { answer = result; });
        auto* window = topAlert();
        if (window == nullptr)
            return std::make_pair (false, -3);
        juce::Component::SafePointer<juce::AlertWindow> safe (window);
        const bool taken = press (*window);
        if (! taken)
            window->exitModalState (-2);
        runMessageLoopUntil ([&] { return safe == nullptr && answer != -1; }, 2000);
        return std::make_pair (taken, answer);
    };

    const juce::StringArray buttonSets[] { { "OK" }, { "Reset", "Cancel" }, { "Yes", "No", "Cancel" } };
    for (const auto& buttons : buttonSets)
    {
        auto options = juce::MessageBoxOptions().withTitle ("Reset to CC Defaults?").withMessage ("This cannot be undone.");
        for (const auto& text : buttons)
            options = options.withButton (text);

        std::vector<std::pair<juce::String, std::function<bool (juce::AlertWindow&)>>> presses;
        for (const auto& text : buttons)
        {
            presses.push_back ({ "click " + text, [text] (juce::AlertWindow& window)
            {
                window.triggerButtonClick (text);
                return true;
            } });
            const auto letter = juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (text[0]), {}, 0);
            presses.push_back ({ "key " + text.substring (0, 1), [letter] (juce::AlertWindow& window)
            { return static_cast<juce::Component&> (window).keyPressed (letter); } });
        }
        for (const auto code : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
            presses.push_back ({ juce::KeyPress (code).getTextDescription(), [code] (juce::AlertWindow& window)
            { return static_cast<juce::Component&> (window).keyPressed (juce::KeyPress (code)); } });

        for (const auto& [what, press] : presses)
        {
            SCOPED_TRACE (buttons.joinIntoString (", ") + ": " + what);
            const auto expected = answerTo (toolkits, options, press);
            EXPECT_NE (expected.second, -3);
            EXPECT_EQ (answerTo (ours, options, press), expected);
        }
    }

    // A long message is fitted to the display the box opens on.
    ours (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::InfoIcon).withTitle (skippedTitle)
              .withMessage (skippedFiles()).withButton ("OK"), nullptr);
    auto* window = topAlert();
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    EXPECT_LE (window->getHeight(), window->getParentMonitorArea().getHeight());
    auto* view = movedMessage (*window);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getText(), skippedFiles().fromFirstOccurrenceOf ("\n\n", false, false));
    window->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 2000));
}

TEST (AlertUnderAPanel, StaysInsideTheDesktopsWorkArea)
{
    if (! onOwnLaptopScreen())
        GTEST_SKIP() << needsOwnLaptopScreen;

    struct Case
    {
        const char* what;
        juce::Rectangle<int> workArea;
        juce::Rectangle<int> over; // the component the toolkit centres the alert on
    };

    // The toolkit would centre each alert over the panel, or keep it 12 pixels off the screen's edge.
    const Case cases[] {
        { "a panel along the top, an alert over the top of the screen",       { 0, 30, 1366, 738 }, { 63, 0, 1240, 60 } },
        { "a panel along the bottom, an alert over the bottom of the screen", { 0, 0, 1366, 738 },  { 63, 708, 1240, 60 } },
    };

    for (const auto& c : cases)
    {
        ScopedWorkArea panel (c.workArea);
        juce::Component over;
        over.setBounds (c.over);

        for (const auto& message : { juce::String ("This cannot be undone."), skippedFiles() })
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + (message == skippedFiles() ? "a message too long for it" : "a short message"));
            auto* window = new juce::AlertWindow (skippedTitle, message, juce::MessageBoxIconType::InfoIcon, &over);
            window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
            juce::Component::SafePointer<juce::AlertWindow> safe (window);

            OrvoAlert::fitToScreen (*window, message);
            EXPECT_TRUE (c.workArea.contains (window->getBounds())) << window->getBounds().toString();

            OrvoAlert::runModal (*window, nullptr);
            EXPECT_TRUE (c.workArea.contains (window->getBounds())) << "shown: " << window->getBounds().toString();
            window->exitModalState (0);
            EXPECT_TRUE (runMessageLoopUntil ([&] { return safe == nullptr; }, 2000));
        }
    }
}
