#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A window of the toolkit with nothing in it, for bench/window-cpu.sh: what the toolkit's own
// window costs while it is shown or minimised (its frame timer, its event loop), measured apart
// from anything the application puts into its window.
class EmptyWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Empty Window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::darkgrey,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new juce::Component(), false);
        window->getContentComponent()->setSize (800, 600);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (EmptyWindowApplication)
