// GoogleTest entry point for every test that uses JUCE: a message manager must exist before any
// processor, component or timer is made, and tests must never see the user's real files.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    // JUCE puts the application-data folder under $HOME/.config on Linux, whatever
    // XDG_CONFIG_HOME says; point both at a private folder unless the caller chose one.
    if (std::getenv ("TARNWICK_KEEP_HOME") == nullptr)
    {
        char pattern[] = "/tmp/tarnwick-test-home-XXXXXX";
        if (const char* dir = ::mkdtemp (pattern))
        {
            ::setenv ("HOME", dir, 1);
            ::setenv ("XDG_CONFIG_HOME", (std::string (dir) + "/.config").c_str(), 1);
        }
    }

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
