// The toolkit declares its X11 layer (where the display server has a window, what the window
// manager supports) only with the X headers, which its gui module includes when asked to here.
// Their macros (None among them) would break juce_dsp's declarations, which therefore come first.
// This file is compiled without the precompiled header, which has the gui module without them.
#include <juce_dsp/juce_dsp.h>
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/OrvoStandaloneApp.h"

#include "app/MainWindowPlacer.h"
#include "app/QueuedWindowEvents.h"
#include "app/QuitSignals.h"
#include "app/TemplateCommandLine.h"
#include "base/AppFolders.h"
#include "base/OrvoLibrary.h"
#include "base/OrvoLog.h"
#include "editor/OrvoSamplerAudioProcessorEditor.h"
#include "processor/OrvoSamplerAudioProcessor.h"
#include "ui/DesktopWorkArea.h"
#include "ui/WindowPlacement.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdlib>

//==============================================================================
/**
    Writes one line to the system log once the audio device is calling back, or says why it is
    not. Without a window this line is the only sign that the program makes sound, and it names
    the device that was chosen when none was set up by hand.
*/
class OrvoStandaloneApp::AudioStartReport : private juce::Timer
{
public:
    explicit AudioStartReport (juce::AudioDeviceManager& manager) : deviceManager (manager)
    {
        startTimer (intervalMs);
    }

    ~AudioStartReport() override { stopTimer(); }

private:
    static constexpr int intervalMs = 200;
    static constexpr int giveUpAfterMs = 10000;

    juce::AudioDeviceManager& deviceManager;
    int waitedMs = 0;

    void timerCallback() override
    {
        waitedMs += intervalMs;
        auto* device = deviceManager.getCurrentAudioDevice();

        if (device == nullptr)
        {
            OrvoLog::write ("No audio device could be opened, so the program runs without sound.");
            stopTimer();
            return;
        }

        // The device manager measures the time spent in every callback, so a load above zero
        // means blocks are really being rendered, not merely that the device was opened.
        if (deviceManager.getCpuUsage() > 0.0)
        {
            OrvoLog::write ("Audio is running on the " + device->getTypeName() + " device \"" + device->getName()
                            + "\" at " + juce::String (juce::roundToInt (device->getCurrentSampleRate())) + " Hz with "
                            + juce::String (device->getCurrentBufferSizeSamples()) + " samples per block.");
            stopTimer();
            return;
        }

        if (waitedMs >= giveUpAfterMs)
        {
            OrvoLog::write ("The " + device->getTypeName() + " device \"" + device->getName()
                            + "\" was opened but has not asked for audio yet.");
            stopTimer();
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioStartReport)
};

//==============================================================================
namespace
{
/**
    Answers MainWindowPlacer about the main window: its frame as the toolkit knows it, its bounds
    as the X server has them (which trail the toolkit's while the window manager still carries out
    earlier moves), whether the window manager says how large its frames are, and the usable area
    of the display it is on.
*/
class X11MainWindow : public MainWindowPlacer::WindowSystem
{
public:
    explicit X11MainWindow (juce::Component& mainWindow)
        : window (mainWindow), managerTellsFrames (windowManagerTellsFrames()),
          workArea (DesktopWorkArea::published())
    {
    }

    juce::ComponentPeer::OptionalBorderSize frame() override
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    }

    bool frameToCome() override { return managerTellsFrames; }

    std::optional<juce::Rectangle<int>> shownBounds() override
    {
        auto* peer = window.getPeer();
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (peer == nullptr || windowSystem == nullptr)
            return std::nullopt;

        const auto physical = windowSystem->getWindowBounds ((::Window) peer->getNativeHandle(), 0);
        return juce::Desktop::getInstance().getDisplays().physicalToLogical (physical);
    }

    std::optional<juce::Rectangle<int>> usableAreaFor (juce::Rectangle<int> framed) override
    {
        // A position saved beside a display that is no longer there goes to the nearest one.
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (framed.getCentre()))
            return DesktopWorkArea::usableArea (*display, workArea);

        return std::nullopt;
    }

private:
    juce::Component& window;
    const bool managerTellsFrames;
    // Read once from the display server: the placer asks for the usable area on every look while
    // it holds the window, each frame's time, and the panels do not change in that moment.
    const std::optional<juce::Rectangle<int>> workArea;

    // A window manager that keeps the desktop's conventions lists on the root window what it
    // supports, among it the property that says how large its frame around a window is.
    static bool windowManagerTellsFrames()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return false;

        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto supported = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_SUPPORTED");
        const auto frameExtents = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_NET_FRAME_EXTENTS");

        if (supported == None || frameExtents == None)
            return false;

        auto& xlib = *juce::X11Symbols::getInstance();
        const juce::XWindowSystemUtilities::GetXProperty list (display, xlib.xDefaultRootWindow (display), supported,
                                                              0, 4096, false, XA_ATOM);

        if (! list.success || list.actualFormat != 32)
            return false;

        // Xlib hands items of format 32 over as longs.
        const auto* atoms = juce::unalignedPointerCast<const long*> (list.data);
        return std::find (atoms, atoms + list.numItems, (long) frameExtents) != atoms + list.numItems;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (X11MainWindow)
};
} // namespace

//==============================================================================
OrvoStandaloneApp::OrvoStandaloneApp()
{
    appProperties.setStorageParameters (settingsOptions());
}

OrvoStandaloneApp::~OrvoStandaloneApp() = default;

juce::PropertiesFile::Options OrvoStandaloneApp::settingsOptions()
{
    // The shared settings folder holds the file; its name keeps the mixed-case application name.
    return AppFolders::settingsOptions ("Orvo Sampler");
}

const juce::String OrvoStandaloneApp::getApplicationName()    { return "ORVO Sampler"; }
const juce::String OrvoStandaloneApp::getApplicationVersion() { return "1.1.0"; }
bool OrvoStandaloneApp::moreThanOneInstanceAllowed()          { return true; }

void OrvoStandaloneApp::initialise (const juce::String& commandLine)
{
    quitSignals = std::make_unique<QuitSignals> ([]
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });

    if (! quitSignals->isActive())
        OrvoLog::write ("SIGINT and SIGTERM could not be redirected; they will end the program without saving its state.");

    if (! displayIsNamed() || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        OrvoLog::write ("No display was found, so the program runs without a window.");
        headlessHolder = createPluginHolder();

        const auto named = TemplateCommandLine::read (commandLine);
        reportTemplateNotOpened (named.file == juce::File()
                                     ? named.problem
                                     : TemplateCommandLine::notOpened (named.file,
                                                                       "without a window ORVO plays the session it saved last."));
    }
    else
    {
        // Without it a click or a key press that Xlib read ahead of the message loop would wait
        // for the next event to come in, often the pointer's next move.
        queuedWindowEvents = std::make_unique<QueuedWindowEvents>();

        // JUCE's window builds its holder itself; it gets the same arguments createPluginHolder()
        // uses, so both kinds of start open the devices and restore the state alike.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(),
            false,
            juce::String(),
            nullptr,
            juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
            false);

        // JUCE's window centres itself before the editor inside it has its size, which would put
        // most of the editor off the screen; without a saved position it is centred again at the
        // size it really has.
        if (! appProperties.getUserSettings()->containsKey ("windowX"))
            mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());

        // Centred on a screen less tall than the window, or at a position saved on a larger
        // screen, its title bar and the header would be out of reach.
        mainWindowPlacer = std::make_unique<MainWindowPlacer> (*mainWindow, std::make_unique<X11MainWindow> (*mainWindow));

        mainWindow->setVisible (true);

        // Without a template named, the restored session continues, whatever it holds (a blank
        // template is what the user left too); only a start with nothing to continue opens a
        // starter template, so that a first start has something to play.
        const auto named = TemplateCommandLine::read (commandLine);
        auto file = named.file;

        if (file == juce::File() && ! sessionWasRestored())
            file = OrvoLibrary::findStarterTemplate();

        openTemplateFile (file);
        reportTemplateNotOpened (named.problem);
    }

    if (auto* holder = activeHolder())
        audioStartReport = std::make_unique<AudioStartReport> (holder->deviceManager);
}

bool OrvoStandaloneApp::displayIsNamed()
{
    // Without DISPLAY the toolkit connects to display 0, which on a machine reached over ssh is
    // somebody's desktop: the program would open its window there instead of running headless.
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

std::unique_ptr<juce::StandalonePluginHolder> OrvoStandaloneApp::createPluginHolder()
{
    return std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(),
                                                           false,
                                                           juce::String(),
                                                           nullptr,
                                                           juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                           false);
}

juce::StandalonePluginHolder* OrvoStandaloneApp::activeHolder() const
{
    if (headlessHolder != nullptr)
        return headlessHolder.get();

    return mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
}

void OrvoStandaloneApp::shutdown()
{
    // From here on a second Ctrl+C or SIGTERM ends a shutdown that hangs instead of being ignored.
    quitSignals.reset();
    audioStartReport.reset();
    queuedWindowEvents.reset();

    headlessHolder.reset();
    mainWindowPlacer.reset();
    mainWindow.reset();

    appProperties.saveIfNeeded();
}

void OrvoStandaloneApp::anotherInstanceStarted (const juce::String& commandLine)
{
    openTemplateFileIfPresent (commandLine);
}

void OrvoStandaloneApp::systemRequestedQuit()
{
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();

    if (mainWindow != nullptr)
        mainWindow->getPluginHolder()->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The dismissed windows finish on later messages; quitting under them would delete
        // their owners first.
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quit();
}

void OrvoStandaloneApp::openTemplateFileIfPresent (const juce::String& commandLine)
{
    const auto named = TemplateCommandLine::read (commandLine);
    openTemplateFile (named.file);
    reportTemplateNotOpened (named.problem);
}

void OrvoStandaloneApp::reportTemplateNotOpened (const juce::String& problem)
{
    if (problem.isEmpty())
        return;

    // The terminal that started the program hears it; with a window the user sees it there too,
    // where they would otherwise take the session that went on playing for the file they named.
    OrvoLog::write (problem);

    auto* processor = mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr;

    if (auto* editor = dynamic_cast<OrvoSamplerAudioProcessorEditor*> (processor != nullptr ? processor->getActiveEditor() : nullptr))
        editor->templates().tellTemplateNotOpened (problem);
}

bool OrvoStandaloneApp::sessionWasRestored() const
{
    auto* processor = mainWindow != nullptr ? dynamic_cast<OrvoSamplerAudioProcessor*> (mainWindow->getAudioProcessor())
                                            : nullptr;

    // The holder restored the saved state while it was built.
    return processor != nullptr && processor->hasRestoredSession();
}

void OrvoStandaloneApp::openTemplateFile (const juce::File& file)
{
    if (mainWindow == nullptr || file == juce::File())
        return;

    auto* processor = dynamic_cast<OrvoSamplerAudioProcessor*> (mainWindow->getAudioProcessor());

    if (processor == nullptr || processor->getActiveEditor() == nullptr)
        return;

    // An open editor offers its own template loading, the one its template menu uses.
    if (processor->liveTemplate.hasTemplateFileHandler())
    {
        processor->liveTemplate.requestTemplateFile (file);
        return;
    }

    juce::String error;

    if (processor->liveTemplate.loadGenerativeTemplate (file, error))
        processor->liveTemplate.markTemplateSaved();
    else
        OrvoLog::write (error.isNotEmpty() ? error
                                           : "The template " + file.getFullPathName() + " could not be opened.");
}
