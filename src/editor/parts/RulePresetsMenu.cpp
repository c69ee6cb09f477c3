// The rule table panel's presets menu: built-in voices and table presets, the user's saved ones,
// and applying a choice as one named undo step.
#include "editor/parts/RuleTablePanel.h"

#include "processor/LiveTemplate.h"

namespace
{
// The helpers of this file carry names of their own: the folder is compiled in groups of files.

enum PresetMenuIds
{
    // Each ID is the start of its block plus a position in the matching list, so 3002 stands for
    // userPresets[2]. applyPresetChoice turns an ID back by its range, so a list may have at most
    // 1000 entries before it runs into the next block. No item uses 0, which is what a dismissed
    // menu returns.
    builtInVoiceIds = 1000,
    builtInPresetIds = 2000,
    savedPresetIds = 3000,
    deletePresetIds = 4000,
    // The exclusive end of the delete range, not the ID of an item; the two save commands lie
    // beyond it.
    savePresetsEnd = 5000,
    saveTableId = 5001,
    saveVoiceId = 5002
};

/** The saved-preset kind of a table: its own number, Scale for anything else. */
int presetKindOfTable (RulePresets::Table table)
{
    const int kind = (int) table;
    return kind >= 0 && kind <= 3 ? kind : 0;
}

const char* presetKindKey (int kind)
{
    // The order has to follow the kind numbers 0 to 3. Voices are labelled by the delete submenu
    // before it would ask here.
    static const char* const keys[] { "scale", "nextNote", "harmony", "rhythm" };
    return kind >= 0 && kind < 4 ? keys[kind] : "scale";
}

const std::vector<RulePresets::IntervalPreset>& intervalPresetsOf (RulePresets::Table table)
{
    // Rhythm presets are of another type, so both callers deal with the rhythm table before
    // calling; its case here only completes the switch and ends at the scale presets.
    switch (table)
    {
        case RulePresets::Table::nextNote: return RulePresets::nextNotePresets();
        case RulePresets::Table::harmony:  return RulePresets::harmonyPresets();
        case RulePresets::Table::scale:
        case RulePresets::Table::rhythm:   break;
    }
    return RulePresets::scalePresets();
}

bool isSavedVoice (const UserRulePresets::Entry& entry) { return entry.kind == (int) UserRulePresets::Kind::voice; }
} // namespace

void RuleTablePanel::showPresetsMenu()
{
    if (! readModel().hasParts)
        return;

    // The file is shared with every other window and template: the menu shows what it holds now.
    loadUserPresets();

    // The choice comes back after this method has returned, when the panel may already be deleted;
    // the safe pointer is then null and the choice is dropped.
    juce::Component::SafePointer<RuleTablePanel> safeThis (this);
    auto chosen = [safeThis] (int itemId)
    {
        if (safeThis != nullptr && itemId != 0)
            safeThis->applyPresetChoice (itemId);
    };

    prompts.showMenu ({ buildPresetsMenu(), &presetsButton, juce::PopupMenu::Options().withTargetComponent (&presetsButton) },
                      std::move (chosen));
}

// An ID carries a position, not a name, and a built-in table preset does not say which table it
// belongs to. applyPresetChoice reads it against shownTable and userPresets, so both have to stand
// as they did when the menu was built.
juce::PopupMenu RuleTablePanel::buildPresetsMenu() const
{
    juce::PopupMenu menu;
    const auto tableName = RulePresets::tableName (shownTable);
    const int tableKind = presetKindOfTable (shownTable);
    const auto savedText = [] (const UserRulePresets::Entry& entry) { return entry.name + " - " + entry.description; };

    juce::PopupMenu voices;
    const auto& styles = RulePresets::styles();
    for (int i = 0; i < (int) styles.size(); ++i)
        voices.addItem (builtInVoiceIds + i, RulePresets::menuText (styles[(size_t) i].name, styles[(size_t) i].description,
                                                                    styles[(size_t) i].flavour));
    menu.addSubMenu ("Whole voice: sets all four tables", voices);

    juce::PopupMenu savedVoices;
    // k counts through all saved presets, not just the voices, because the choice indexes the full
    // list: voices at positions 1 and 4 get the IDs 3001 and 3004.
    for (int k = 0; k < (int) userPresets.size(); ++k)
        if (isSavedVoice (userPresets[(size_t) k]))
            savedVoices.addItem (savedPresetIds + k, savedText (userPresets[(size_t) k]));
    if (savedVoices.getNumItems() > 0)
        menu.addSubMenu ("My voices", savedVoices);

    menu.addSeparator();
    menu.addSectionHeader (tableName + " rule: this table only");

    // Every preset is offered whatever the key: the flavour only says which keys it suits.
    if (shownTable == Table::rhythm)
    {
        const auto& presets = RulePresets::rhythmPresets();
        for (int i = 0; i < (int) presets.size(); ++i)
            menu.addItem (builtInPresetIds + i, RulePresets::menuText (presets[(size_t) i].name, presets[(size_t) i].description,
                                                                       presets[(size_t) i].flavour));
    }
    else
    {
        const auto& presets = intervalPresetsOf (shownTable);
        for (int i = 0; i < (int) presets.size(); ++i)
            menu.addItem (builtInPresetIds + i, RulePresets::menuText (presets[(size_t) i].name, presets[(size_t) i].description,
                                                                       presets[(size_t) i].flavour));
    }

    // Looked up beforehand so that the header is not added above an empty section.
    const bool hasSavedOfTable = std::any_of (userPresets.begin(), userPresets.end(),
                                              [tableKind] (const UserRulePresets::Entry& entry) { return entry.kind == tableKind; });
    if (hasSavedOfTable)
    {
        menu.addSeparator();
        menu.addSectionHeader ("My " + tableName + " presets");
        for (int k = 0; k < (int) userPresets.size(); ++k)
            if (userPresets[(size_t) k].kind == tableKind)
                menu.addItem (savedPresetIds + k, savedText (userPresets[(size_t) k]));
    }

    menu.addSeparator();
    menu.addItem (saveTableId, "Save this " + tableName + " table as a preset...");
    menu.addItem (saveVoiceId, "Save all four tables as a voice...");

    if (! userPresets.empty())
    {
        // Deleting is offered for saved presets of every kind, whatever table is shown. The kind
        // in brackets tells apart two presets that share a name.
        juce::PopupMenu deletions;
        for (int k = 0; k < (int) userPresets.size(); ++k)
        {
            const auto& entry = userPresets[(size_t) k];
            deletions.addItem (deletePresetIds + k, entry.name + (isSavedVoice (entry) ? juce::String (" (voice)")
                                                                                       : " (" + juce::String (presetKindKey (entry.kind)) + ")"));
        }
        menu.addSubMenu ("Delete a saved preset", deletions);
    }

    return menu;
}

void RuleTablePanel::applyPresetChoice (int itemId)
{
    // Saving and deleting only open a question here, so they leave before any rules are read or an
    // undo step is made.
    if (itemId == saveTableId || itemId == saveVoiceId)
    {
        askToSavePreset (itemId == saveVoiceId);
        return;
    }

    if (itemId >= deletePresetIds && itemId < savePresetsEnd)
    {
        confirmDeleteUserPreset ((size_t) (itemId - deletePresetIds));
        return;
    }

    // Without a part both are the mode's stock rules.
    const auto view = readModel();
    const auto& before = view.rules;
    const auto& defaults = view.stock;

    PartRules rules;
    juce::String presetName, stepName;
    bool wholeVoice = false;

    if (itemId >= builtInVoiceIds && itemId < builtInPresetIds)
    {
        const auto& styles = RulePresets::styles();
        const auto index = (size_t) (itemId - builtInVoiceIds);
        if (index >= styles.size())
            return;

        // A built-in voice is built on the stock rules alone, so earlier edits of the part have no
        // say in it. The table presets below are given the part's present rules instead, from
        // which the tables they do not set can carry over.
        rules = RulePresets::applyStyle (styles[index], defaults);
        presetName = styles[index].name;
        stepName = "Rules Voice: " + presetName;
        wholeVoice = true;
    }
    else if (itemId >= savedPresetIds && itemId < deletePresetIds)
    {
        const auto index = (size_t) (itemId - savedPresetIds);
        // The ID range allows for 1000 entries while the list may be shorter, so a position past
        // its end changes nothing.
        if (index >= userPresets.size())
            return;

        const auto& entry = userPresets[index];
        rules = UserRulePresets::apply (entry, before, defaults);
        presetName = entry.name;
        stepName = "My Preset: " + presetName;
        wholeVoice = isSavedVoice (entry);
    }
    else if (itemId >= builtInPresetIds && itemId < savedPresetIds)
    {
        const auto index = (size_t) (itemId - builtInPresetIds);

        if (shownTable == Table::rhythm)
        {
            const auto& presets = RulePresets::rhythmPresets();
            if (index >= presets.size())
                return;
            rules = RulePresets::applyRhythmPreset (presets[index], before);
            presetName = presets[index].name;
        }
        else
        {
            const auto& presets = intervalPresetsOf (shownTable);
            if (index >= presets.size())
                return;
            rules = RulePresets::applyIntervalPreset (shownTable, presets[index], before);
            presetName = presets[index].name;
        }

        stepName = RulePresets::tableName (shownTable) + " Preset: " + presetName;
    }
    else
    {
        return;
    }

    // The order matters: the rules are written first, then read back, and only the read-back state
    // goes into the undo step and the preset record. Were the preset's own weights recorded, one
    // the model had clamped would never match the part, and the caption could not name it.
    applyRules (rules);
    // What the part holds now: the model clamps and may settle the scale flag its own way.
    const auto after = shownRules();
    pushUndo (before, after, stepName);
    // Done even when the preset changed nothing and pushUndo made no step, so the caption still
    // takes the chosen name.
    rememberApplied (presetName, after, wholeVoice);
}
