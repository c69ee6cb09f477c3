// The MIDI CC mappings window and the reset to the built-in mappings.
#include "editor/menus/HeaderMenus.h"

#include "editor/ToolWindowTracker.h"
#include "processor/ExternalControlMap.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoAlert.h"

namespace
{
/** One line per mapping with a "Clear" button, and "Clear All" at the bottom. The lines are a
    snapshot of the map, taken when the window opens and after each of its own changes. The list
    does not scroll: lines past the window's height get no height. */
class CcMappingsListContent : public juce::Component
{
public:
    CcMappingsListContent (ExternalControlMap& map, juce::AudioProcessorValueTreeState& parameterTree, std::function<void()> saveMappings)
        : mappings (map), parameters (parameterTree), save (std::move (saveMappings))
    {
        clearAllButton.onClick = [this]
        {
            mappings.clear();
            save();
            rebuild();
        };
        addAndMakeVisible (clearAllButton);
    }

    ~CcMappingsListContent() override = default;

    int getNumRows() const noexcept { return (int) rows.size(); }

    void rebuild()
    {
        while (! rows.empty())
            rows.pop_back();

        for (const auto& [source, parameterId] : mappings.getMappings())
        {
            auto* parameter = parameters.getParameter (parameterId);
            const auto name = parameter != nullptr ? parameter->getName (64) : parameterId;
            const auto from = source.kind == ExternalControlSource::midiCC ? "CC " + juce::String (source.ccNumber) : source.oscAddress;

            Row row;
            row.label = std::make_unique<juce::Label> (juce::String(), name + " - " + from);
            row.label->setColour (juce::Label::textColourId, juce::Colours::white);
            row.label->setFont (juce::Font (13.0f, juce::Font::plain));
            addAndMakeVisible (*row.label);

            row.clearButton = std::make_unique<juce::TextButton> ("Clear");
            row.clearButton->onClick = [this, id = parameterId] { clearMappingsOf (id); };
            addAndMakeVisible (*row.clearButton);
            rows.push_back (std::move (row));
        }
        resized();
    }

    /** Every line of the parameter goes, whichever of them was clicked. The rebuild deletes the
        clicked button together with the click handler that called this, so the parameter comes
        as a copy and nothing of the handler is used afterwards. */
    void clearMappingsOf (juce::String parameterId)
    {
        mappings.removeMappingsFor (parameterId);
        save();
        rebuild();
        resized();
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);
        clearAllButton.setBounds (area.removeFromBottom (28));
        area.removeFromBottom (8);

        for (auto& row : rows)
        {
            auto strip = area.removeFromTop (26);
            row.clearButton->setBounds (strip.removeFromRight (56));
            row.label->setBounds (strip.withTrimmedRight (6));
            area.removeFromTop (2);
        }
    }

private:
    /** Declared label first, so a removed line loses its button before its label. */
    struct Row
    {
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::TextButton> clearButton;
    };

    ExternalControlMap& mappings;
    juce::AudioProcessorValueTreeState& parameters;
    std::function<void()> save;
    std::vector<Row> rows;
    juce::TextButton clearAllButton { "Clear All" };
};
} // namespace

void HeaderMenus::showCcMappingsDialog()
{
    if (ModelessToolWindow::bringToFront (toolWindows.window (ToolWindowTracker::Kind::ccMappings)))
        return;

    juce::WeakReference<HeaderMenus> safeThis (this);
    auto content = std::make_unique<CcMappingsListContent> (topics.externalControls, topics.parameters, [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->saveCcMappings();
    });
    content->rebuild();
    const int rows = content->getNumRows();
    content->setSize (380, rows == 0 ? 90 : 70 + juce::jmin (28 * rows, 450));

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "MIDI CC Mappings", juce::Colour (0xff1a1a1a), std::move (content), nullptr, false);
    toolWindows.window (ToolWindowTracker::Kind::ccMappings) = ModelessToolWindow::showInFront (options);
}

void HeaderMenus::resetCcMappingsWithConfirmation()
{
    const auto options = juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle ("Reset to CC Defaults?")
        .withMessage ("This discards any MIDI CC mappings you've Learned and restores ORVO's built-in defaults "
                      "(Gain on CC7, Attack on CC73, etc). This cannot be undone.")
        .withButton ("Reset")
        .withButton ("Cancel");

    juce::WeakReference<HeaderMenus> safeThis (this);
    OrvoAlert::showAsync (options, [safeThis] (int result)
    {
        if (safeThis == nullptr || result != 1)
            return;

        safeThis->topics.externalControls.resetToDefaults();
        safeThis->saveCcMappings();
    });
}

void HeaderMenus::saveCcMappings()
{
    juce::String error;
    topics.externalControls.save (error);
    if (error.isNotEmpty())
        warn ("Couldn't save MIDI CC mappings", error + ". The change holds until ORVO quits, then the saved mappings come back.");
}
