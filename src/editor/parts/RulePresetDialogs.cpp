// Saving the shown rule table, or all four, as one of the user's presets, and deleting saved
// presets again: the name question, the replace and delete questions, the limit and the file.
#include "editor/parts/RuleTablePanel.h"

#include "engine/GenerativeEngine.h"
#include "model/ModelNames.h"
#include "processor/LiveTemplateEdits.h"

#include <algorithm>

namespace
{
// The helpers of this file carry names of their own: the folder is compiled in groups of files.

bool sameKindAndNameIgnoringCase (const UserRulePresets::Entry& a, int kind, const juce::String& name)
{
    return a.kind == kind && a.name.equalsIgnoreCase (name);
}
} // namespace

void RuleTablePanel::askToSavePreset (bool wholeVoice)
{
    const auto view = readModel();
    if (! view.hasParts)
        return;

    juce::String partName;
    int key = 0, mode = 0;
    templateEdits.readLiveTemplate ([&] (const GenerativeTemplate& live)
    {
        key = live.key;
        mode = (int) live.mode;
        if (juce::isPositiveAndBelow (view.partIndex, (int) live.parts.size()))
            partName = live.parts[(size_t) view.partIndex].name;
    });

    const bool defaultName = GenerativeEngine::isDefaultPartName (partName);
    const auto partLabel = defaultName ? "part " + juce::String (view.partIndex + 1) : partName;
    const auto description = "saved from " + partLabel + ", " + pitchClassNames[juce::jlimit (0, 11, key)] + " "
                             + modeNames[juce::jlimit (0, 31, mode)];
    const auto tableName = RulePresets::tableName (shownTable);
    const int kind = wholeVoice ? (int) UserRulePresets::Kind::voice : juce::jlimit (0, 3, (int) shownTable);

    NameQuestion question;
    question.maxLength = UserRulePresets::maximumNameLength;
    question.confirmText = "Save";
    question.parent = getTopLevelComponent();
    question.proposedName = (defaultName ? juce::String ("My") : partName) + (wholeVoice ? " voice" : " " + tableName.toLowerCase());
    question.title = wholeVoice ? juce::String ("Save all four tables as a voice") : "Save this " + tableName + " table as a preset";
    question.message = wholeVoice ? "Name this voice. It will be in the Presets menu under My voices, ready for any part."
                                  : "Name this preset. It will be in the Presets menu, ready for any part.";

    // What is saved is the rules as they are now: edits made while the question is open do not count.
    juce::Component::SafePointer<RuleTablePanel> safeThis (this);
    auto onSave = [safeThis, kind, rules = view.rules, description] (const juce::String& typed)
    {
        if (safeThis != nullptr)
            safeThis->presetNameChosen (kind, rules, description, typed);
    };

    prompts.askForName (question, std::move (onSave));
}

void RuleTablePanel::presetNameChosen (int kind, const PartRules& rules, const juce::String& description, const juce::String& typed)
{
    const auto name = UserRulePresets::cleanName (typed);
    if (name.isEmpty())
        return;

    UserRulePresets::Entry entry;
    entry.kind = kind;
    entry.name = name;
    entry.description = description;

    switch ((UserRulePresets::Kind) kind)
    {
        case UserRulePresets::Kind::voice:
            // A scale that still follows the key is not stored: the voice then gives whatever
            // mode it is applied in its own scale.
            entry.hasScale = ! rules.scaleIsDefault;
            if (entry.hasScale)
                entry.scale = rules.scale;
            entry.nextNote = rules.nextNote;
            entry.harmony = rules.harmony;
            entry.rhythm = rules.rhythm;
            break;
        case UserRulePresets::Kind::scale:
            entry.scale = rules.scale;
            entry.hasScale = true;
            break;
        case UserRulePresets::Kind::nextNote: entry.nextNote = rules.nextNote; break;
        case UserRulePresets::Kind::harmony:  entry.harmony = rules.harmony; break;
        case UserRulePresets::Kind::rhythm:   entry.rhythm = rules.rhythm; break;
    }

    loadUserPresets();

    const bool replaces = std::any_of (userPresets.begin(), userPresets.end(),
                                       [&] (const UserRulePresets::Entry& saved) { return sameKindAndNameIgnoringCase (saved, kind, name); });
    if (! replaces)
    {
        savePreset (entry);
        return;
    }

    juce::Component::SafePointer<RuleTablePanel> safeThis (this);
    ask ({ "Replace this preset?", "You already have a preset called \"" + name + "\". Replace it with this one?", "Replace", true },
         [safeThis, entry]
         {
             if (safeThis != nullptr)
                 safeThis->savePreset (entry);
         });
}

void RuleTablePanel::savePreset (const UserRulePresets::Entry& entry)
{
    auto presets = userPresets;
    const auto match = std::find_if (presets.begin(), presets.end(), [&] (const UserRulePresets::Entry& saved)
                                     { return sameKindAndNameIgnoringCase (saved, entry.kind, entry.name); });

    // A replacement keeps its place in the list and takes the new name's letter case.
    if (match != presets.end())
    {
        *match = entry;
    }
    else if ((int) presets.size() >= UserRulePresets::maximumPresets)
    {
        warn ("Can't save the preset", "You already have " + juce::String (UserRulePresets::maximumPresets)
                                           + " saved presets. Delete one from the Presets menu first.");
        return;
    }
    else
    {
        presets.push_back (entry);
    }

    const auto file = userPresetsFile();
    juce::String error;
    if (! UserRulePresets::save (file, presets, error))
    {
        warn ("Can't save the preset", "ORVO could not write " + file.getFullPathName());
        return;
    }

    userPresets = std::move (presets);
    repaint();
}

void RuleTablePanel::confirmDeleteUserPreset (size_t index)
{
    if (index >= userPresets.size())
        return;

    const auto name = userPresets[index].name;
    const int kind = userPresets[index].kind;

    juce::Component::SafePointer<RuleTablePanel> safeThis (this);
    ask ({ "Delete this preset?", "Delete your saved preset \"" + name + "\"? This can't be undone.", "Delete", false },
         [safeThis, name, kind]
         {
             if (safeThis != nullptr)
                 safeThis->deleteUserPreset (name, kind);
         });
}

void RuleTablePanel::deleteUserPreset (const juce::String& name, int kind)
{
    // The question may have been open a while: the preset goes from the file as it is now.
    loadUserPresets();
    auto presets = userPresets;
    const auto match = std::find_if (presets.begin(), presets.end(), [&] (const UserRulePresets::Entry& saved)
                                     { return saved.kind == kind && saved.name == name; });
    if (match != presets.end())
        presets.erase (match);

    const auto file = userPresetsFile();
    juce::String error;
    if (UserRulePresets::save (file, presets, error))
        userPresets = std::move (presets);
    else
        warn ("Can't delete the preset", "ORVO could not write " + file.getFullPathName());

    // No caption names a preset the user chose to delete, whether or not the file let it go.
    appliedPresets.erase (std::remove_if (appliedPresets.begin(), appliedPresets.end(),
                                          [&] (const AppliedPreset& applied) { return applied.name == name; }),
                          appliedPresets.end());
    repaint();
}

void RuleTablePanel::ask (const Confirmation& question, std::function<void()> onConfirm)
{
    auto asked = question;
    asked.parent = getTopLevelComponent();
    prompts.askToConfirm (asked, std::move (onConfirm));
}

void RuleTablePanel::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, nullptr });
}
