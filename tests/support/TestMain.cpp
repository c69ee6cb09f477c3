// Every test binary runs with a HOME of its own, so no test ever reads or writes the settings,
// library or state of the person running it, and with a temporary folder of its own, so that
// binaries running side by side never see each other's temporary files. A message manager exists for the whole run, and the
// main thread is its message thread.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TestSupport.h"

#include <cstdlib>
#include <dlfcn.h>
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
    // The toolkit opens the X libraries itself and unmaps them as it shuts down, after which what
    // they keep for themselves until exit (input methods, cursors, resource databases) looks leaked
    // to the leak checker. Kept mapped to the end, it stays reachable from their own data.
    for (const auto* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        ::dlopen (library, RTLD_NOW | RTLD_NODELETE);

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

        // A filter that matches nothing (a suite renamed, a pattern mistyped) would otherwise pass
        // having tested nothing.
        const auto& unitTest = *::testing::UnitTest::GetInstance();

        if (result == 0 && unitTest.test_to_run_count() == 0 && ! ::testing::GTEST_FLAG (list_tests))
        {
            std::fprintf (stderr, "No test matched the filter '%s', so nothing was tested.\n",
                          ::testing::GTEST_FLAG (filter).c_str());
            result = 1;
        }
    }

    home.deleteRecursively();
    return result;
}
