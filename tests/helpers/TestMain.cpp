// The main of every test program: a fresh temporary HOME (so the plug-in's preset folder lives
// there, never in the real ~/.config), JUCE's GUI and message loop, then GoogleTest.
#include "hosting/XErrorTrap.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char homeTemplate[] = "/tmp/brisvane-test-home-XXXXXX";

    if (::mkdtemp (homeTemplate) == nullptr)
    {
        std::perror ("mkdtemp");
        return 2;
    }

    ::setenv ("HOME", homeTemplate, 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    Hosting::installXErrorTrap();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
