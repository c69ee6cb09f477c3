// The header's two global menus: the product menu with the About box and the instrument credits,
// and the settings menu with what each of its items does.
#include "editor/menus/HeaderMenus.h"

#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "editor/library/LibrarySetup.h"
#include "editor/skins/SkinsController.h"
#include "processor/OutputStages.h"
#include "processor/ParamIDs.h"
#include "processor/ProcessorTransport.h"
#include "processor/UndoHistory.h"
#include "ui/ModelessToolWindow.h"
#include "ui/OrvoAlert.h"
#include "ui/OrvoLookAndFeel.h"

namespace
{
namespace SettingsItem
{
// A popup menu answers with one integer, so the items share a single number space, and 0 stays
// unused because it is the answer of a dismissed menu. The five fades take firstFade plus their
// index, 13 to 17, directly below followHostTempo at 18: a sixth fade would collide with it unless
// the ids are moved. Skins count upwards from 1000 without a limit, so other items must stay below
// that.
enum : int
{
    audioMidiSettings = 1,
    ccMappings = 2,
    resetCcMappings = 3,
    libraryLocation = 4,
    openSkinsFolder = 5,
    undo = 6,
    redo = 7,
    exportSkinTemplate = 8,
    hostTransport = 9,
    controlHelp = 10,
    oscMapping = 11,
    firstFade = 13,
    followHostTempo = 18,
    defaultSkin = 999,
    firstSkin = 1000
};
}

/** The template change fades offered, in seconds, in item order from SettingsItem::firstFade. */
constexpr float fadeChoices[] { 0.0f, 0.5f, 1.0f, 2.0f, 4.0f };
// Read by the same index as fadeChoices, in a loop bounded by the size of fadeChoices: both arrays
// must keep the same length and order.
const char* const fadeNames[] { "Off", "0.5 seconds", "1 second", "2 seconds", "4 seconds" };
// Upper bound applied when a fade is chosen. The longest choice offered is 4 seconds, so it takes
// effect only if a choice above 10 is added.
constexpr float longestTemplateFade = 10.0f;

const juce::String productName { "ORVO Sampler" };

/** The folders of the Skins folder that hold a "skin.json" file, by name in natural order
    (letter case ignored, numbers by value). Hidden folders are a copy still under way, or one
    that died halfway, and no skin. */
juce::StringArray skinFolderNames (const juce::File& skinsFolder)
{
    juce::StringArray names;
    // The search does not descend, so a skin must lie directly in the Skins folder. A folder that
    // does not exist yields an empty list.
    for (const auto& folder : skinsFolder.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        if (folder.getChildFile ("skin.json").existsAsFile())
            names.add (folder.getFileName());
    // The order matters beyond looks: a name's position here becomes its menu item id, counted
    // from SettingsItem::firstSkin.
    names.sortNatural();
    return names;
}

/** The day the program was linked, as year-month-day. The compiler's date would be that of the
    first compile the compiler cache kept, which can be long before the build. */
juce::String buildDate()
{
    // currentExecutableFile is the binary that holds this code, so inside a host the date is the
    // plug-in's, not the host's.
    const auto linked = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getLastModificationTime();
    return linked.formatted ("%Y-%m-%d");
}

// Asks the running JUCE application for its version. A plug-in inside a host usually has no such
// application object, and then the fixed text is returned.
juce::String applicationVersion()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();
    return "1.1.0";
}

/** The compatibility logo of the About box, drawn from the bundled picture when there is one. */
class VstLogoPanel : public juce::Component
{
public:
    VstLogoPanel()
    {
        // A picture that cannot be loaded gives an invalid image. The panel keeps its size all the
        // same, so the About box is laid out alike with and without the logo.
        logo = juce::ImageCache::getFromFile (AppFolders::resourcesFolder().getChildFile ("VST_Compatible_logo.png"));
        setSize (440, 142);
    }

    ~VstLogoPanel() override = default;

    void paint (juce::Graphics& g) override
    {
        if (! logo.isValid())
            return;

        // Centred across the panel: at 440 wide the left edge is (440 - 112) / 2 = 164. From 28
        // down, 105 high, the area ends at 133 and leaves 9 of the 142 below it. The placement
        // keeps the picture's proportions within the area.
        const juce::Rectangle<float> area ((float) (getWidth() - 112) / 2.0f, 28.0f, 112.0f, 105.0f);
        g.drawImage (logo, area, juce::RectanglePlacement::centred);
    }

private:
    juce::Image logo;
};

/** The About box, which owns the logo panel it shows: an alert window keeps only a pointer to
    its custom components. */
class AboutBox : public juce::AlertWindow
{
public:
    AboutBox (const juce::String& message, juce::Component* associated)
        : juce::AlertWindow ({}, message, juce::MessageBoxIconType::NoIcon, associated)
    {
        // The logo has set its own size by now, which the alert window needs to make room for it.
        // As a member it is destroyed before the base class, and a component leaves its parent in
        // its own destructor.
        addCustomComponent (&logo);
    }

private:
    VstLogoPanel logo;
};
} // namespace

// Topics is taken by value but consists of references, so the menus work on the same objects as
// their creator.
HeaderMenus::HeaderMenus (Topics t, EditorPrompts& p, juce::Component& component, ToolWindowTracker& tracker, SkinsController& skinsController,
                          LibrarySetup& librarySetup, Window& w)
    : topics (t), prompts (p), windowComponent (component), toolWindows (tracker), skins (skinsController), library (librarySetup),
      window (w)
{
}

void HeaderMenus::warn (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::WarningIcon, title, message, &windowComponent });
}

void HeaderMenus::inform (const juce::String& title, const juce::String& message)
{
    prompts.showMessage ({ juce::MessageBoxIconType::InfoIcon, title, message, &windowComponent });
}

void HeaderMenus::showFolder (const juce::File& folder)
{
    prompts.revealFolder (folder);
}

//==============================================================================
// The product menu.

juce::PopupMenu HeaderMenus::buildOrvoMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, "About " + productName + "...");
    return menu;
}

void HeaderMenus::orvoMenuChosen (int itemId)
{
    // Dismissing the menu gives 0, which falls through without effect.
    if (itemId == 1)
        showAboutDialog();
}

void HeaderMenus::showOrvoMenu (juce::Component& anchor)
{
    // The menu answers after this method has returned, so the callback holds a weak reference and
    // checks it instead of capturing this.
    juce::WeakReference<HeaderMenus> safeThis (this);
    buildOrvoMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor), [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->orvoMenuChosen (result);
    });
}

void HeaderMenus::showAboutDialog()
{
   #ifdef ORVO_BUILD_REVISION
    // The macro must expand to something a juce::String can be built from, such as a quoted
    // literal.
    const juce::String revision (ORVO_BUILD_REVISION);
   #else
    const juce::String revision ("local");
   #endif

    const juce::StringArray lines {
        productName,
        "Version " + applicationVersion(),
        "Build " + revision + " - Release - " + buildDate(),
        "",
        "",
        productName + " joins a multi-sampling engine to a generative engine that composes and plays music from a template "
                      "as it goes.",
        "",
        "",
    };

    // Breaks go between entries only, so the two empty entries at the end become two line breaks
    // after the description.
    const auto message = lines.joinIntoString ("\n");
    auto* box = new AboutBox (message, &windowComponent);
    // The second argument is the modal result that the callback below receives: 1 opens the
    // credits, while 0 from "OK" just closes the box. Escape gives 0 too.
    box->addButton ("Credits", 1);
    box->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
    OrvoAlert::fitToScreen (*box, message);
    OrvoAlert::highlightReturnButton (*box);

    juce::WeakReference<HeaderMenus> safeThis (this);
    // This returns at once, with the box still open. The final true makes the box delete itself
    // when it is dismissed, so nothing here may delete it or keep the pointer.
    box->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis] (int result)
    {
        if (result != 0 && safeThis != nullptr)
            safeThis->showCreditsWindow();
    }), true);

    // Going modal hands the focus to the first button, and a focused button takes Return for
    // itself: Return would open the credits. It belongs to "OK", the button marked for it.
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)))
                button->grabKeyboardFocus();
}

void HeaderMenus::showCreditsWindow()
{
    auto text = std::make_unique<juce::TextEditor>();
    // No word wrap: long lines scroll sideways, so text aligned in columns by the monospaced font
    // stays aligned.
    text->setMultiLine (true, false);
    text->setReadOnly (true);
    text->setCaretVisible (false);
    text->setScrollbarsShown (true);
    text->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", 12.5f));
    // A file that cannot be read gives an empty string, so the window then opens blank. The false
    // keeps the editor from sending a change message.
    text->setText (AppFolders::resourcesFolder().getChildFile ("InstrumentCredits.txt").loadFileAsString(), false);
    // The dialog is fitted to its content, so the size has to be set before the launch.
    text->setSize (680, 480);

    juce::DialogWindow::LaunchOptions options;
    ModelessToolWindow::setUpOptions (options, "Instrument Credits", OrvoLookAndFeel::panelBg, std::move (text), nullptr, true);
    // The window deletes itself when closed, so the returned pointer is not kept.
    options.launchAsync();
}

//==============================================================================
// The settings menu.

juce::PopupMenu HeaderMenus::buildSettingsMenu (juce::StringArray& skinNames) const
{
    auto& history = topics.undoHistory;
    auto& steps = history.getUndoManager();
    auto& transport = topics.transport;
    juce::PopupMenu menu;

    // The description is added only when there is a step to undo; otherwise the plain word is
    // shown greyed out.
    menu.addItem (SettingsItem::undo, steps.canUndo() ? "Undo " + steps.getUndoDescription() : juce::String ("Undo"), steps.canUndo());
    menu.addItem (SettingsItem::redo, steps.canRedo() ? "Redo " + steps.getRedoDescription() : juce::String ("Redo"), steps.canRedo());
    menu.addSeparator();

    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        menu.addItem (SettingsItem::audioMidiSettings, "Audio/MIDI Settings...");
        menu.addSeparator();
    }
    else
    {
        // A host's transport and tempo exist only inside a host.
        const auto* sync = topics.parameters.getRawParameterValue (ParamIDs::syncToHostTransport);
        menu.addItem (SettingsItem::hostTransport, "Start/Stop With DAW Transport", true, sync != nullptr && sync->load() >= 0.5f);
        const bool hostTempo = transport.isHostTempoValid();
        // Without a valid host tempo the item is both greyed out and unticked, whichever tempo is
        // chosen.
        menu.addItem (SettingsItem::followHostTempo, "Follow DAW Tempo", hostTempo, hostTempo && ! transport.isUsingTemplateTempo());
        menu.addSeparator();
    }

    menu.addItem (SettingsItem::controlHelp, "Show Control Help", true, OrvoLibrary::getShowControlHelp());
    menu.addSeparator();
    menu.addItem (SettingsItem::ccMappings, "MIDI CC Mappings...");
    menu.addItem (SettingsItem::resetCcMappings, "Reset to CC Defaults");
    menu.addSeparator();
    menu.addItem (SettingsItem::oscMapping, "OSC Mapping...");
    menu.addSeparator();
    menu.addItem (SettingsItem::libraryLocation, "Set ORVO Library Location...");
    menu.addSeparator();

    juce::PopupMenu fades;
    const float fade = topics.output.getTemplateFade();
    // Fades are compared with a tolerance because they are floats. The choices lie at least 0.5
    // apart, so one tick at most appears: 2.0 ticks "2 seconds", while 3.0 ticks nothing.
    for (int i = 0; i < (int) std::size (fadeChoices); ++i)
        fades.addItem (SettingsItem::firstFade + i, fadeNames[i], true, std::abs (fade - fadeChoices[i]) < 0.01f);
    menu.addSubMenu ("Template Change Fade", fades);

    const bool library = OrvoLibrary::isConfigured();
    // The caller's list is replaced, not added to, and it ends up empty when no library is set.
    skinNames = library ? skinFolderNames (OrvoLibrary::getSkinsFolder()) : juce::StringArray();
    // Read before the submenu below is declared, since that local is also called skins and hides
    // the controller from there on.
    const auto& current = skins.selectedSkinName();

    juce::PopupMenu skins;
    // An empty name stands for the default skin. When the selected skin's folder is no longer
    // listed, no item is ticked.
    skins.addItem (SettingsItem::defaultSkin, "Default", true, current.isEmpty());
    for (int i = 0; i < skinNames.size(); ++i)
        skins.addItem (SettingsItem::firstSkin + i, skinNames[i], true, skinNames[i] == current);
    skins.addSeparator();
    skins.addItem (SettingsItem::openSkinsFolder, "Open Skins Folder", library);
    skins.addItem (SettingsItem::exportSkinTemplate, "Export Skin Template...", library);
    menu.addSubMenu ("Skin", skins);

    return menu;
}

void HeaderMenus::showSettingsMenu (juce::Component& anchor)
{
    juce::StringArray skinNames;
    auto menu = buildSettingsMenu (skinNames);

    juce::WeakReference<HeaderMenus> safeThis (this);
    // The names are captured by value: the local list is gone by the time the menu answers, and
    // the item ids mean nothing without it.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&anchor), [safeThis, skinNames] (int result)
    {
        if (safeThis != nullptr)
            safeThis->settingsMenuChosen (result, skinNames);
    });
}

void HeaderMenus::settingsMenuChosen (int itemId, const juce::StringArray& skinNames)
{
    // Tested first because the skin range has no upper end. With three skins listed, 1002 selects
    // skinNames[2], while 1003 lies past the list and does nothing.
    if (itemId >= SettingsItem::firstSkin)
    {
        if (itemId - SettingsItem::firstSkin < skinNames.size())
            skins.selectSkinFromMenu (skinNames[itemId - SettingsItem::firstSkin]);
        return;
    }

    // The range follows the size of fadeChoices. Item 16, for example, is index 3 and sets 2.0
    // seconds.
    if (itemId >= SettingsItem::firstFade && itemId < SettingsItem::firstFade + (int) std::size (fadeChoices))
    {
        topics.output.setTemplateFade (juce::jmin (longestTemplateFade, fadeChoices[itemId - SettingsItem::firstFade]));
        return;
    }

    switch (itemId)
    {
        case SettingsItem::undo:
        case SettingsItem::redo:
        {
            // Both commit a drag still in progress first, so it becomes a step of its own.
            topics.undoHistory.undoOrRedo (itemId == SettingsItem::redo);
            break;
        }
        case SettingsItem::defaultSkin:        skins.selectSkinFromMenu ({}); break;
        case SettingsItem::audioMidiSettings:  showAudioMidiSettingsDialog(); break;
        case SettingsItem::ccMappings:         showCcMappingsDialog(); break;
        case SettingsItem::resetCcMappings:    resetCcMappingsWithConfirmation(); break;
        case SettingsItem::libraryLocation:    library.chooseLocation(); break;
        case SettingsItem::exportSkinTemplate: skins.exportSkinTemplate(); break;
        case SettingsItem::openSkinsFolder:
        {
            // The item is greyed out without a library, but that was decided when the menu was
            // built, and this method can also be called directly.
            if (! OrvoLibrary::isConfigured())
                break;

            // A folder that cannot be made is still asked for: the file manager then says why.
            const auto folder = OrvoLibrary::getSkinsFolder();
            folder.createDirectory();
            showFolder (folder);
            break;
        }
        case SettingsItem::hostTransport:
        {
            // A plain switch, not an edit of the template: no undo step.
            if (auto* sync = topics.parameters.getParameter (ParamIDs::syncToHostTransport))
            {
                // The value is normalised, so off is 0 and on is 1. setValue alone does not tell
                // the listeners; the message after it does, and through it the parameter tree
                // updates the raw value that the menu's tick is read from.
                sync->setValue (sync->getValue() >= 0.5f ? 0.0f : 1.0f);
                sync->sendValueChangedMessageToListeners (sync->getValue());
            }
            break;
        }
        case SettingsItem::controlHelp:
        {
            const bool show = ! OrvoLibrary::getShowControlHelp();
            // Stored before the window is told, so code that reads the setting during
            // controlHelpSwitched finds the new state.
            OrvoLibrary::setShowControlHelp (show);
            window.controlHelpSwitched (show);
            break;
        }
        case SettingsItem::followHostTempo:
        {
            auto& transport = topics.transport;
            // The tick means the opposite of the flag: choosing the ticked item passes true and
            // returns to the template's tempo, and choosing it unticked passes false.
            transport.chooseTemplateTempo (! transport.isUsingTemplateTempo());
            break;
        }
        case SettingsItem::oscMapping:         showOscMappingDialog(); break;
        // Also takes the 0 of a dismissed menu.
        default:
            break;
    }
}
