/*
 * Feeds hand-made mouse events straight into a ring slider and checks what a press does, depending
 * on where it lands, which button is held and what state the ring is in. The fixture takes the
 * menu in place of the screen: it keeps the menu and its result callback, so a test can read the
 * items and then play the user's choice itself. A drag starts from the point of the last press, so
 * a press has to come first. Outcomes show in the call counters and in the slider's value.
 */
#include "MouseEvents.h"

#include "ui/AutomationChanceRingSlider.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Ring = AutomationChanceRingSlider;

// A 120 px ring with its default band (44..60 px from the centre at 60, 60) and its state dot at
// 60, 115; its menu is caught instead of shown, and every callback counts its calls.
struct RingFixture : Ring::MenuShower
{
    // Starts at 0.5, the middle of the range, so that an upward drag has room to raise the value
    // and an unchanged value is easy to tell. The callbacks and the menu shower point back at this
    // fixture.
    RingFixture()
    {
        ring.setSize (120, 120);
        ring.setRange (0.0, 1.0);
        ring.setValue (0.5, juce::dontSendNotification);
        ring.onClear = [this] { ++clears; };
        ring.onEdit = [this] { ++edits; };
        ring.onResume = [this] { ++resumes; };
        ring.onDragStart = [this] { ++dragStarts; };
        ring.setMenuShower (this);
    }

    // Returns at once without choosing anything; the choice happens when a test calls menuResult
    // with an item id.
    void showRingMenu (Ring& shownAt, juce::PopupMenu menu, std::function<void (int)> chosen) override
    {
        EXPECT_EQ (&shownAt, &ring);
        shownMenus.push_back (std::move (menu));
        menuResult = std::move (chosen);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = mouseevents::left)
    {
        ring.mouseDown (mouseevents::at (ring, at, mods));
        pressedAt = at;
    }

    // Moves up from the last press and lets go there; up is positive here, while y grows downwards
    // on screen. The drag reports the left button even after a popup press, so only the press
    // itself can keep the ring from turning.
    void dragBy (float up)
    {
        ring.mouseDrag (mouseevents::at (ring, pressedAt.translated (0.0f, -up), mouseevents::left, pressedAt));
        ring.mouseUp (mouseevents::at (ring, pressedAt.translated (0.0f, -up), {}, pressedAt));
    }

    static const juce::Point<float> onBand, onDot;

    Ring ring;
    int clears = 0, edits = 0, resumes = 0, dragStarts = 0;
    std::vector<juce::PopupMenu> shownMenus;
    std::function<void (int)> menuResult;
    juce::Point<float> pressedAt;
};

// Both points lie 52 px from the centre at 60, 60, well inside the band, so only the direction
// tells them apart: onBand is straight up, and onDot is straight down, 3 px from the dot's centre.
const juce::Point<float> RingFixture::onBand { 60.0f, 8.0f };
const juce::Point<float> RingFixture::onDot { 60.0f, 112.0f };

struct Item
{
    int id;
    juce::String text;
    bool enabled;
};

// Flattens the top level of a menu into comparable values. A separator gets the id -1, which keeps
// it apart from the ids of real items.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.isSeparator ? -1 : item.itemID, item.text, item.isEnabled });
    }
    return items;
}
} // namespace

TEST (AutomationChanceRingSlider, OnlyTheBandTakesTheMouse)
{
    Ring ring;
    ring.setSize (120, 120);

    struct Case
    {
        int x, y;
        bool hits;
    };
    const Case cases[] = {
        { 60, 60, false },  // the knob's disc in the middle
        { 60, 17, false },  // 43 px out
        { 60, 16, true },   // exactly on the inner radius
        { 8, 60, true },    // in the band
        { 60, 0, true },    // exactly on the outer radius
        { 0, 0, false },    // the square's corner lies outside the ring
        { 119, 119, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ring.hitTest (c.x, c.y), c.hits) << c.x << ", " << c.y;

    // The hit test has to follow the radii as they are now: 60, 50 is 10 px out, exactly on the
    // new inner edge, while 60, 16 at 44 px was a hit before and now lies beyond 20.
    ring.innerRadius = 10.0f;
    ring.outerRadius = 20.0f;
    EXPECT_TRUE (ring.hitTest (60, 50));
    EXPECT_FALSE (ring.hitTest (60, 16));
}

TEST (AutomationChanceRingSlider, PopupClicksOpenTheLaneMenuAndItsItemsRunTheCallbacks)
{
    for (const auto mods : { mouseevents::right, mouseevents::ctrlLeft })
    {
        RingFixture f;
        f.press (RingFixture::onBand, mods);
        // Without a drag after the press, an unchanged value would not show that the popup click
        // kept the slider from starting one.
        f.dragBy (40.0f);
        ASSERT_EQ (f.shownMenus.size(), 1u);
        EXPECT_EQ (f.dragStarts, 0) << "a popup click is no drag";
        EXPECT_EQ (f.ring.getValue(), 0.5);

        // Each item's id appears once, followed by 0, which JUCE reports for a menu dismissed
        // without a choice, and 99, which belongs to no item. Counts of exactly 1 below show that
        // the last two ran nothing.
        const int results[] = { Ring::clearItem, Ring::editItem, Ring::resumeItem, 0, 99 };
        for (int result : results)
            f.menuResult (result);
        EXPECT_EQ (f.clears, 1);
        EXPECT_EQ (f.edits, 1);
        EXPECT_EQ (f.resumes, 1);
    }

    // The menu can outlive its ring.
    std::function<void (int)> lateResult;
    {
        RingFixture f;
        f.press (RingFixture::onBand, mouseevents::right);
        // Copied out because the fixture's own callback goes with it. The call after the block has
        // no expectation: it only has to return without touching the destroyed ring.
        lateResult = f.menuResult;
    }
    lateResult (Ring::clearItem);
}

TEST (AutomationChanceRingSlider, TheMenuOffersWhatTheStateAndTheCallbacksAllow)
{
    struct Case
    {
        const char* name;
        int state;
        bool withEdit, withResume;
        std::vector<Item> items;
    };
    // The two items that end the menu in each state; a missing edit callback greys out the first
    // rather than removing it.
    const std::vector<Item> plain { { Ring::editItem, "Edit Automation...", true }, { Ring::clearItem, "Clear Recorded Automation", true } };
    const Case cases[] = {
        { "no automation", 0, true, true, plain },
        { "playing", 2, true, true, plain },
        { "taken over",
          3,
          true,
          true,
          { { Ring::resumeItem, "Resume Automation", true }, { -1, {}, true }, plain[0], plain[1] } },
        { "taken over without resume", 3, true, false, plain },
        { "no lane editor", 0, false, true, { { Ring::editItem, "Edit Automation...", false }, plain[1] } },
    };

    for (const auto& c : cases)
    {
        RingFixture f;
        f.ring.state = c.state;
        if (! c.withEdit)
            f.ring.onEdit = nullptr;
        // Without a resume callback the resume item goes, and its separator with it, so the menu
        // equals the plain one even in state 3.
        if (! c.withResume)
            f.ring.onResume = nullptr;

        f.press (RingFixture::onBand, mouseevents::right);
        ASSERT_EQ (f.shownMenus.size(), 1u) << c.name;
        const auto items = itemsOf (f.shownMenus.front());
        // Stops the test on a different count, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ (items.size(), c.items.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].id, c.items[i].id) << c.name << " item " << i;
            EXPECT_EQ (items[i].text, c.items[i].text) << c.name << " item " << i;
            // A separator's enabled flag means nothing to the user, so it is not compared.
            if (items[i].id >= 0)
            {
                EXPECT_EQ (items[i].enabled, c.items[i].enabled) << c.name << " item " << i;
            }
        }
    }

    // Without a clear callback there is no lane menu: the click is the slider's own.
    RingFixture f;
    f.ring.onClear = nullptr;
    f.press (RingFixture::onBand, mouseevents::right);
    EXPECT_TRUE (f.shownMenus.empty());
}

TEST (AutomationChanceRingSlider, TheDotHandsATakenOverKnobBackAndTheRestOfTheBandDrags)
{
    struct Case
    {
        const char* name;
        int state;
        bool withResume;
        juce::Point<float> at;
        bool resumes;
    };
    const Case cases[] = {
        { "dot, taken over", 3, true, RingFixture::onDot, true },
        { "band, taken over", 3, true, RingFixture::onBand, false },
        { "dot, playing", 2, true, RingFixture::onDot, false },
        { "dot, taken over, no resume", 3, false, RingFixture::onDot, false },
    };

    for (const auto& c : cases)
    {
        RingFixture f;
        f.ring.state = c.state;
        if (! c.withResume)
            f.ring.onResume = nullptr;

        // The hover comes before any press: the pointing hand has to appear exactly where a click
        // would resume.
        f.ring.mouseMove (mouseevents::at (f.ring, c.at));
        EXPECT_EQ (f.ring.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.resumes) << c.name;

        // A drag on the band first, so that the slider has drag state from an earlier press.
        f.press (RingFixture::onBand);
        f.dragBy (20.0f);
        // Taken after the first drag, so the second is judged by its own effect. The first must
        // stop short of 1.0, or a further rise could not show.
        const double before = f.ring.getValue();
        ASSERT_GT (before, 0.5) << c.name;

        f.press (c.at);
        f.dragBy (40.0f);
        EXPECT_EQ (f.resumes, c.resumes ? 1 : 0) << c.name;
        if (c.resumes)
        {
            EXPECT_EQ (f.ring.getValue(), before) << c.name << ": a click on the dot does not turn the ring";
            // The one start counted is the earlier drag on the band; the press on the dot adds
            // none.
            EXPECT_EQ (f.dragStarts, 1) << c.name;
        }
        else
        {
            EXPECT_GT (f.ring.getValue(), before) << c.name;
            EXPECT_EQ (f.dragStarts, 2) << c.name;
        }
    }
}
