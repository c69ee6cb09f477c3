// The combo box that closes its list on a press anywhere outside it, watched through an injected
// mouse state rather than the real pointer.
#include "support/TestSupport.h"

#include "ui/ClickAwayComboBox.h"

#include <gtest/gtest.h>

namespace clickawaycomboboxtest
{
/** Opens combo lists inside the given component rather than in windows of their own: the test
    display has no window manager, and the list behaves the same either way. */
struct ListsInsideLook : juce::LookAndFeel_V4
{
    explicit ListsInsideLook (juce::Component& p) : parent (p) {}

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override
    {
        return juce::LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withParentComponent (&parent);
    }

    juce::Component& parent;
};

class ClickAwayComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "no X display: run the tests through tests/support/with-display.sh or ./orvo test";

        for (int id = 1; id <= 4; ++id)
            box.addItem ("Choice " + juce::String (id), id);
        box.setSelectedId (2, juce::dontSendNotification);
        box.setMouseStateSource ([this] { return mouse; });

        window.setBounds (100, 100, 300, 200);
        box.setBounds (20, 20, 160, 24);
        box.setLookAndFeel (&listLook);
        window.addAndMakeVisible (box);
        window.setVisible (true);
    }

    void TearDown() override
    {
        box.hidePopup();
        orvo::test::runMessageLoopFor (50);
        box.setLookAndFeel (nullptr);
    }

    /** Opens the list with the given buttons held. The list's window opens at once; the test
        runs no message loop while it expects the list open, since a process without a focused
        window sees its lists close by themselves a moment later. */
    void openList (bool buttonHeld)
    {
        mouse = { buttonHeld, farAway };
        box.showPopup();
    }

    static juce::Component* listWindow() { return juce::ModalComponentManager::getInstance()->getModalComponent (0); }

    /** One look at the mouse with this state. */
    void look (bool down, juce::Point<int> at)
    {
        mouse = { down, at };
        box.timerCallback();
    }

    const juce::Point<int> farAway { 5, 5 };
    juce::Component window;
    ListsInsideLook listLook { window };
    ClickAwayComboBox box;
    ClickAwayComboBox::MouseState mouse;
};

TEST_F (ClickAwayComboBoxTest, ANewPressOutsideClosesTheListWithoutChangingTheChoice)
{
    openList (false);
    ASSERT_NE (listWindow(), nullptr);
    EXPECT_TRUE (box.isTimerRunning());

    look (true, farAway);
    EXPECT_EQ (listWindow(), nullptr);
    ASSERT_TRUE (orvo::test::runMessageLoopUntil ([this] { return ! box.isPopupActive(); }, 1000));
    EXPECT_EQ (box.getSelectedId(), 2);

    // The first look after the list closed ends the watch.
    look (false, farAway);
    EXPECT_FALSE (box.isTimerRunning());
}

TEST_F (ClickAwayComboBoxTest, TheButtonHeldFromOpeningAndPressesInsideTheListCloseNothing)
{
    openList (true);
    auto* list = listWindow();
    ASSERT_NE (list, nullptr);
    look (true, farAway);
    look (true, farAway.translated (40, 0));
    EXPECT_EQ (listWindow(), list) << "still the press that opened the list";

    // Inside reaches up to, not including, the right and bottom edges.
    const auto inside = list->getScreenBounds();
    for (auto at : { inside.getCentre(), inside.getTopLeft(), inside.getBottomRight() - juce::Point<int> (1, 1) })
    {
        look (false, farAway);
        look (true, at);
        EXPECT_EQ (listWindow(), list) << at.toString();
    }

    look (false, farAway);
    look (true, { inside.getRight(), inside.getCentreY() });
    EXPECT_EQ (listWindow(), nullptr);
}

} // namespace clickawaycomboboxtest
