// Every test binary runs with a HOME of its own, so no test ever reads or writes the settings,
// library or state of the person running it, and with a temporary folder of its own, so that
// binaries running side by side never see each other's temporary files. A message manager exists for the whole run, and the
// main thread is its message thread.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File makeTemporaryHome()
{
    char pattern[] = "/tmp/orvo-test-home-XXXXXX";
    const char* made = ::mkdtemp (pattern);

    if (made == nullptr)
    {
        std::fprintf (stderr, "Could not create a temporary HOME for the tests.\n");
        std::exit (2);
    }

    return juce::File (juce::String (made));
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeTemporaryHome();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_STATE_HOME", home.getChildFile (".local/state").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);

    const auto temporary = home.getChildFile ("tmp");
    temporary.createDirectory();
    ::setenv ("TMPDIR", temporary.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        orvo::test::ignoreXErrors();
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
