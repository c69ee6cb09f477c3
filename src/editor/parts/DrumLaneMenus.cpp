/*
 * Builds the popup menus for a step and for a lane, and turns the picked item ID into an edit of
 * the lanes or a call on the panel. Each show method builds its menu from the panel's present
 * state, keeps the lane with keepLane() and passes the later answer to the matching chosen method.
 * That method finds the lane's index again before it acts, since the lanes can change while the
 * menu is open. Edits of a single step or lane mostly go through editLane(), while clearing the
 * grid and removing a lane call editLanes() directly.
 */
#include "editor/parts/DrumLaneMenus.h"

#include <algorithm>

namespace
{
// The position in this table is the offset of the menu ID: 50 is at index 2, so its ID is 12. The
// menu and its handler both read the table, so a reordering reaches both, but the IDs must stay
// below cellRatchetFirst.
constexpr int chanceChoices[] { 100, 75, 50, 25 };

/** What a cleared step holds: off, always played when switched on again, one stroke. */
void clearStep (DrumLane& lane, size_t step)
{
    lane.velocities[step] = 0;
    lane.probabilities[step] = 100;
    lane.ratchets[step] = 1;
}

// Runs over the full storage, so steps beyond the part's present length are cleared too. The
// Euclidean settings, level, mute and solo stay.
void clearAllSteps (DrumLane& lane)
{
    for (size_t step = 0; step < (size_t) DrumLane::numSteps; ++step)
        clearStep (lane, step);
}

/** Applies an edit to the one lane at `index` through the panel, so it is one undo step. */
void editLane (DrumPatternPanel& panel, int index, const std::function<void (DrumLane&)>& edit)
{
    // The edit is captured by reference, so this relies on editLanes() running the lambda before
    // it returns.
    panel.editLanes ([index, &edit] (std::vector<DrumLane>& lanes)
    {
        if (index >= 0 && index < (int) lanes.size())
            edit (lanes[(size_t) index]);
    });
}
} // namespace

//==============================================================================
juce::PopupMenu DrumLaneMenus::buildCellMenu (const DrumPatternPanel& panel, int lane, int step)
{
    juce::PopupMenu menu;
    const auto part = panel.getSelectedDrumPart();

    // The empty menu tells showCellMenu() to show nothing. The checks also guard the lookups
    // below.
    if (! part || lane < 0 || lane >= (int) part->drumLanes.size() || step < 0 || step >= DrumLane::numSteps)
        return menu;

    const auto& l = part->drumLanes[(size_t) lane];
    const int velocity = l.velocities[(size_t) step];
    const int chance = l.probabilities[(size_t) step];
    const int ratchet = l.ratchets[(size_t) step];
    const bool on = velocity != 0;

    // Steps count from 0 in the lane and from 1 on screen.
    menu.addSectionHeader (panel.nameForKey (l.key) + ", step " + juce::String (step + 1));
    // The four ranges meet without gaps, so exactly one item is ticked. The values the menu itself
    // writes, 0, 45, 95 and 127, fall one into each.
    menu.addItem (cellOff, "Off", true, velocity == 0);
    menu.addItem (cellGhost, "Ghost note (soft)", true, velocity >= 1 && velocity <= 60);
    menu.addItem (cellNormal, "Normal", true, velocity >= 61 && velocity <= 119);
    menu.addItem (cellAccent, "Accent (loud)", true, velocity >= 120);

    // An empty step offers no chance or ratchet, and a disabled item shows no tick: only "Off" is
    // ticked, though the step keeps both for when it is switched on again.
    menu.addSeparator();
    menu.addSectionHeader ("Chance it plays");
    // A stored chance that is not in the table, such as 60, ticks none of the items.
    for (int i = 0; i < (int) std::size (chanceChoices); ++i)
        menu.addItem (cellChanceFirst + i, juce::String (chanceChoices[i]) + "%", on, on && chance == chanceChoices[i]);

    menu.addSeparator();
    menu.addSectionHeader ("Ratchet");
    for (int r = 1; r <= 4; ++r)
        menu.addItem (cellRatchetFirst + r - 1, r == 1 ? juce::String ("1x (off)") : juce::String (r) + "x", on, on && ratchet == r);

    menu.addSeparator();
    // Enabled on an empty step too, as it concerns all lanes rather than this cell.
    menu.addItem (cellClearGrid, "Clear Entire Grid");
    return menu;
}

void DrumLaneMenus::cellItemChosen (DrumPatternPanel& panel, const DrumPatternPanel::KeptLane& kept, int step, int result)
{
    const int index = panel.findKeptLane (kept);

    // A result of 0 means the menu was closed without a choice.
    if (result == 0 || index < 0 || step < 0 || step >= DrumLane::numSteps)
        return;

    const auto s = (size_t) step;

    if (result == cellClearGrid)
    {
        // One editLanes() call around the whole loop makes clearing the grid a single undo step
        // instead of one per lane.
        panel.editLanes ([] (std::vector<DrumLane>& lanes)
        {
            for (auto& lane : lanes)
                clearAllSteps (lane);
        });
        return;
    }

    // Switching a step off keeps its chance and ratchet, so that switching it on brings them back.
    std::function<void (DrumLane&)> edit;

    // The range test needs the four velocity IDs to stay consecutive, and the table below to keep
    // their order: Normal is 3, index 2, velocity 95.
    if (result >= cellOff && result <= cellAccent)
    {
        static constexpr std::uint8_t velocities[] { 0, 45, 95, 127 };
        edit = [s, v = velocities[result - cellOff]] (DrumLane& lane) { lane.velocities[s] = v; };
    }
    else if (result >= cellChanceFirst && result < cellChanceFirst + (int) std::size (chanceChoices))
    {
        // ID 12 gives index 2, a chance of 50.
        edit = [s, c = chanceChoices[result - cellChanceFirst]] (DrumLane& lane) { lane.probabilities[s] = (std::uint8_t) c; };
    }
    else if (result >= cellRatchetFirst && result < cellRatchetFirst + 4)
    {
        // ID 23 gives 23 - 21 + 1 = 3 strokes.
        edit = [s, r = result - cellRatchetFirst + 1] (DrumLane& lane) { lane.ratchets[s] = (std::uint8_t) r; };
    }

    // An ID outside the three groups leaves the function empty, and calling an empty std::function
    // throws.
    if (edit != nullptr)
        editLane (panel, index, edit);
}

void DrumLaneMenus::showCellMenu (DrumPatternPanel& panel, int lane, int step)
{
    auto menu = buildCellMenu (panel, lane, step);

    if (menu.getNumItems() == 0)
        return;

    // The lane is kept now, while its index is still right, and the panel is held weakly because
    // it may be deleted before the menu answers.
    panel.popUpMenu (std::move (menu), [safePanel = juce::Component::SafePointer<DrumPatternPanel> (&panel),
                                        kept = panel.keepLane (lane), step] (int result)
    {
        if (safePanel != nullptr)
            cellItemChosen (*safePanel, kept, step, result);
    });
}

//==============================================================================
juce::PopupMenu DrumLaneMenus::buildLaneMenu (const DrumPatternPanel& panel, int lane)
{
    juce::PopupMenu menu;
    const auto part = panel.getSelectedDrumPart();

    if (! part || lane < 0 || lane >= (int) part->drumLanes.size())
        return menu;

    const auto& l = part->drumLanes[(size_t) lane];
    const bool velocityMode = panel.laneShowsVelocity (lane);

    menu.addSectionHeader (panel.nameForKey (l.key));
    menu.addItem (laneMute, l.muted ? "Unmute" : "Mute");
    menu.addItem (laneSolo, l.solo ? "Unsolo" : "Solo");
    menu.addSeparator();
    menu.addItem (laneClear, "Clear the pattern");
    menu.addItem (laneRandomize, "Randomize the pattern");
    menu.addItem (laneEuclidean, "Euclidean...");
    menu.addSeparator();
    // This item and "Adjust Velocity" show opposite ticks and so act as a pair of radio buttons.
    menu.addItem (laneAdjustVolume, "Adjust Volume", true, ! velocityMode);
    menu.addItem (laneResetVolume, "Reset Volume");
    menu.addSeparator();
    menu.addItem (laneAdjustVelocity, "Adjust Velocity", true, velocityMode);
    menu.addItem (laneResetVelocity, "Reset Velocity");
    menu.addSeparator();
    menu.addItem (laneReplace, "Replace this drum...");
    menu.addItem (laneRemove, "Remove this drum");
    return menu;
}

void DrumLaneMenus::laneItemChosen (DrumPatternPanel& panel, const DrumPatternPanel::KeptLane& kept, int result, juce::Rectangle<int> chooserArea)
{
    const int index = panel.findKeptLane (kept);

    if (result == 0 || index < 0)
        return;

    switch (result)
    {
        // Mute and solo flip the value the lane has now, not the one the menu label was built
        // from.
        case laneMute:          editLane (panel, index, [] (DrumLane& l) { l.muted = ! l.muted; }); break;
        case laneSolo:          editLane (panel, index, [] (DrumLane& l) { l.solo = ! l.solo; }); break;
        case laneClear:         editLane (panel, index, clearAllSteps); break;
        case laneResetVolume:   editLane (panel, index, [] (DrumLane& l) { l.volume = 1.0f; }); break;
        case laneResetVelocity: editLane (panel, index, [] (DrumLane& l) { l.velocityLevel = 127; }); break;

        case laneRandomize:
        {
            // Hits on about three steps in ten of the pattern's length, accented on the beats;
            // steps past the length keep what they hold.
            juce::Random random;
            random.setSeedRandomly();
            // The clamp keeps the loop below inside the step arrays whatever length the part
            // holds.
            const int length = juce::jlimit (0, DrumLane::numSteps, panel.getSelectedDrumPart()->drumSteps);

            editLane (panel, index, [&random, length] (DrumLane& l)
            {
                std::fill (l.ratchets.begin(), l.ratchets.end(), (std::uint8_t) 1);

                // nextInt (10) gives 0 to 9, so 0, 1 and 2 are hits. Steps 0, 4, 8 and so on get
                // 127 and the others 95. A miss writes 0, so the old hits within the length are
                // replaced rather than added to; chances are left alone.
                for (int i = 0; i < length; ++i)
                    l.velocities[(size_t) i] = random.nextInt (10) < 3 ? (std::uint8_t) (i % 4 == 0 ? 127 : 95) : (std::uint8_t) 0;
            });
            break;
        }

        case laneEuclidean:
            // Switched on before the editor opens, as a click on the lane's switch does. The
            // painted velocities are not touched, so they show again once the mode is switched
            // off.
            editLane (panel, index, [] (DrumLane& l) { l.euclidean = true; });
            panel.showEuclideanEditor (index);
            break;

        case laneAdjustVolume:
            // The panel only offers a toggle, so picking the mode that is already on must do
            // nothing.
            if (panel.laneShowsVelocity (index))
                panel.toggleLaneLevelMode (index);
            break;

        case laneAdjustVelocity:
            if (! panel.laneShowsVelocity (index))
                panel.toggleLaneLevelMode (index);
            break;

        case laneReplace:
            panel.showDrumChooser (index, chooserArea);
            break;

        case laneRemove:
            panel.editLanes ([index] (std::vector<DrumLane>& lanes)
            {
                // Only the upper bound needs testing, as a negative index has already returned
                // above.
                if (index < (int) lanes.size())
                    lanes.erase (lanes.begin() + index);
            });
            break;

        default:
            break;
    }
}

void DrumLaneMenus::showLaneMenu (DrumPatternPanel& panel, int lane)
{
    auto menu = buildLaneMenu (panel, lane);

    if (menu.getNumItems() == 0)
        return;

    panel.popUpMenu (std::move (menu), [safePanel = juce::Component::SafePointer<DrumPatternPanel> (&panel),
                                        kept = panel.keepLane (lane)] (int result)
    {
        if (safePanel == nullptr)
            return;

        // The chooser of "Replace this drum..." points at where the menu item was clicked.
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
        // A cancelled menu also arrives here, with result 0, and is dropped by laneItemChosen().
        laneItemChosen (*safePanel, kept, result, { mouse.x, mouse.y, 1, 1 });
    });
}
