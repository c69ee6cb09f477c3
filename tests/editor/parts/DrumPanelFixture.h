// A drum pattern panel on a processor with drum parts, whose menus and call-outs the scripted
// prompts keep instead of showing, so that tests read a menu's items, answer it later and press
// a call-out's controls without windows.
#pragma once

#include "editor/EditorFixture.h"
#include "editor/ScriptedPrompts.h"
#include "editor/parts/DrumPatternPanel.h"
#include "processor/PartTestFixtures.h"
#include "sampler/SamplerSound.h"

namespace orvo::test
{
/** The processor's topics a drum pattern panel takes. */
inline DrumPatternPanel::Topics drumPanelTopics (OrvoSamplerAudioProcessor& p)
{
    return { p.templateEdits, p.undoHistory, p.parameterMirror, p.generativeEngine, p.transport,
             p.partListEdits, p.samplerEngine, p.keyboardState, p.getLifetimeToken() };
}

class DrumPanelFixture : public ::testing::Test
{
protected:
    juce::AudioFormatManager formats; // before the harness: the kit's sounds keep a reference
    ProcessorHarness harness { true, 48000.0, 512 };
    ScriptedPrompts prompts; // before the panel, which shows its menus and call-outs through it
    DrumPatternPanel panel { drumPanelTopics (*harness), prompts };

    void SetUp() override
    {
        panel.setSize (360, 202);
        panel.setVisible (true);
    }

    /** The last menu shown; an empty one before any. */
    const juce::PopupMenu& menu() const
    {
        static const juce::PopupMenu none;
        return prompts.menus.empty() ? none : prompts.menus.back().menu;
    }
    /** Answers the last menu shown (0: dismissed). */
    void answerMenu (int itemId) { prompts.choose (itemId); }

    /** The last call-out's content, and where it pointed; empty before any. */
    std::unique_ptr<juce::Component>& callOut() { return prompts.callOuts.empty() ? noCallOut : prompts.callOuts.back().content; }
    juce::Rectangle<int> callOutArea() const { return prompts.callOuts.empty() ? juce::Rectangle<int>() : prompts.callOuts.back().screenArea; }

    /** Two drum parts on channels 1 and 2, a Generative part on 3; the first drum part selected. */
    void installDrumParts (std::vector<DrumLane> lanes, std::vector<DrumLane> otherLanes = {}, int steps = 16)
    {
        GenerativeTemplate t;
        t.tempoBpm = 120.0;
        for (auto* laneList : { &lanes, &otherLanes })
        {
            auto drums = partOnChannel ("Drums", (int) t.parts.size() + 1);
            drums.kind = GenerativePart::Drum;
            drums.drumLanes = *laneList;
            drums.drumSteps = steps;
            t.parts.push_back (drums);
        }
        t.parts.push_back (partOnChannel ("Melody", 3));
        installTemplate (*harness, t);
        harness->parameterMirror.loadTemplateWideParameters();
        select (0);
    }

    void select (int part)
    {
        harness->parameterMirror.selectGenerativePartAndLoad (part);
        panel.refresh();
    }

    /** Gives channel 1 a kit with one named sound on each key. */
    void loadKit (std::vector<std::pair<int, const char*>> namedKeys)
    {
        std::vector<std::unique_ptr<SamplerSound>> sounds;
        for (auto [key, name] : namedKeys)
        {
            Zone zone;
            zone.loNote = zone.hiNote = key;
            zone.name = name;
            sounds.push_back (std::make_unique<SamplerSound> (zone, formats, 1));
        }
        harness->samplerEngine.applySoundsForChannel (1, "Kit", {}, -1, -1, std::move (sounds));
    }

    static DrumLane drumLane (int key, std::initializer_list<std::pair<int, int>> stepsOn = {})
    {
        DrumLane lane;
        lane.key = key;
        for (auto [step, velocity] : stepsOn)
            lane.velocities[(size_t) step] = (std::uint8_t) velocity;
        return lane;
    }

    const std::vector<DrumLane>& lanes (int part = 0) { return harness->generativeEngine.getLiveTemplate().parts[(size_t) part].drumLanes; }
    std::vector<int> keys (int part = 0)
    {
        std::vector<int> result;
        for (const auto& lane : lanes (part))
            result.push_back (lane.key);
        return result;
    }
    juce::UndoManager& undoManager() { return harness->undoHistory.getUndoManager(); }
    /** The history's newest step name, "" when nothing can be undone. */
    juce::String lastStep() { return undoManager().canUndo() ? undoManager().getUndoDescription() : juce::String(); }

    /** The items of the last menu (headers and separators left out), by text. */
    struct ShownItem
    {
        int id = 0;
        juce::String text;
        bool enabled = false, ticked = false;
    };
    std::vector<ShownItem> menuItems() const
    {
        std::vector<ShownItem> items;
        for (juce::PopupMenu::MenuItemIterator it (menu()); it.next();)
            if (const auto& item = it.getItem(); item.itemID != 0)
                items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        return items;
    }
    std::vector<juce::String> menuHeaders() const
    {
        std::vector<juce::String> headers;
        for (juce::PopupMenu::MenuItemIterator it (menu()); it.next();)
            if (it.getItem().isSectionHeader)
                headers.push_back (it.getItem().text);
        return headers;
    }
    ShownItem menuItem (const juce::String& text) const
    {
        for (const auto& item : menuItems())
            if (item.text == text)
                return item;
        ADD_FAILURE() << "no item " << text;
        return {};
    }

private:
    std::unique_ptr<juce::Component> noCallOut;
};
} // namespace orvo::test
