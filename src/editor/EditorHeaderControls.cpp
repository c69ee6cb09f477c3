// The page tabs: how the editor builds them and what their clicks do.
#include "editor/OrvoSamplerAudioProcessorEditor.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "model/ModelNames.h"
#include "processor/ParamIDs.h"
#include "processor/PartParameterTables.h"
#include "ui/OrvoAlert.h"

namespace
{
void setButtonColours (juce::Button& button, juce::Colour onColour, bool togglesOnClick)
{
    button.setClickingTogglesState (togglesOnClick);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
}
} // namespace

//==============================================================================
// Building.

void OrvoSamplerAudioProcessorEditor::buildTabs()
{
    const std::pair<FolderTabButton*, const char*> topTabs[] {
        { &generativeTab, "Generative: parts that choose their own notes from the rules you set." },
        { &midiTab, "MIDI: parts that play back a melody imported from a MIDI file." },
        { &drumsTab, "Drums: a step-sequencer part that plays a looping drum pattern, one drum per row." },
        { &arrangeTab, "Arrange: decide when this part comes in, how long it plays and when it rests." },
    };
    for (auto [tab, tip] : topTabs)
    {
        setButtonColours (*tab, OrvoLookAndFeel::accentAmber, false);
        tab->setTooltip (tip);
        addAndMakeVisible (*tab);
    }

    const auto showPartPage = [this] (TopLevelTab page)
    {
        arrangeViewShown = false;
        currentTopLevelTab = page;
        updateTopLevelTab();
    };
    generativeTab.onClick = [showPartPage] { showPartPage (TopLevelTab::Generative); };
    midiTab.onClick = [showPartPage] { showPartPage (TopLevelTab::MIDI); };
    drumsTab.onClick = [showPartPage] { showPartPage (TopLevelTab::Drum); };
    arrangeTab.onClick = [this]
    {
        arrangeViewShown = true;
        updateTopLevelTab();
    };

    const auto addSections = [this] (auto& tabs, int& chosen, std::initializer_list<const char*> tips, bool visible)
    {
        auto tip = tips.begin();
        for (int i = 0; i < (int) tabs.size(); ++i, ++tip)
        {
            auto& tab = tabs[(size_t) i];
            setButtonColours (tab, OrvoLookAndFeel::accentAmber, false);
            tab.getProperties().set ("skinStyle", "tab");
            tab.setTooltip (*tip);
            tab.onClick = [this, &chosen, i]
            {
                chosen = i;
                updateGenerativePanel();
            };
            if (visible)
                addAndMakeVisible (tab);
            else
                addChildComponent (tab);
        }
    };
    addSections (generativeSubTabs, generativeSubTab,
                 { "Performance: this part's feel and mix: rests, articulation, volume, pan and velocity.",
                   "Runs: quick bursts of stepwise notes: how often, how long and how varied.",
                   "Chords: play chords instead of single notes, and how they are built and struck.",
                   "Look Ahead: make this part follow another part's notes.",
                   "Rules: edit the weighted tables this part chooses its notes and note lengths from." }, true);
    addSections (midiSubTabs, midiSubTab,
                 { "Performance: this imported melody's mix and how often it plays.",
                   "Melody: how the imported MIDI file is turned into this part's melody." }, true);
    addSections (drumSubTabs, drumSubTab,
                 { "Pattern: the step grid. Click steps on and off, right-click for velocity and chance, E for a Euclidean rhythm.",
                   "Mix: this drum part's rest chance, timing looseness, volume, pan and velocity range." }, false);
}

//==============================================================================
// Actions.

void OrvoSamplerAudioProcessorEditor::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, this });
}

//==============================================================================
// What the header shows.

void OrvoSamplerAudioProcessorEditor::refreshStructure()
{
    if (const int index = selectedPartIndex(); index >= 0)
    {
        switch (partList().parts[(size_t) index].kind)
        {
            case GenerativePart::MidiImport: currentTopLevelTab = TopLevelTab::MIDI; break;
            case GenerativePart::Drum:       currentTopLevelTab = TopLevelTab::Drum; break;
            default:                         currentTopLevelTab = TopLevelTab::Generative; break;
        }
    }

    updateTopLevelTab();
    strip.updateInstrumentLabel();
    header.refreshMasterFxSwitch();
    updateEffectColours();
    repaint();
}
