/*
 * Looks up the test paths afresh on each call and runs JUCE's message loop for a limited time.
 */
#include "TestEnvironment.h"

namespace TestEnvironment
{
juce::File home()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File presetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Tovarin/Brisvane/Presets");
}

juce::File builtBundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("BRISVANE_TEST_VST3_BUNDLE", BRISVANE_VST3_BUNDLE_PATH));
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! predicate())
    {
        // One last look at the predicate, so a condition met since the loop's own test still
        // counts as success.
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        // Short slices, so the predicate is tested again about every 5 ms.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
} // namespace TestEnvironment
