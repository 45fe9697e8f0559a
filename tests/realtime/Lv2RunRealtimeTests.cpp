// The LV2 module's run(), as a host's audio thread calls it through lilv (tests/lv2host), with
// the allocator and lock functions replaced (RealtimeGuard.cpp): what JUCE 7.0.5's LV2 client
// does there itself, and nothing of ours.
#include "Lv2Host.h"
#include "RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_core/juce_core.h>
#include <map>

namespace
{
const std::string pluginUri = BRISVANE_LV2_URI;

/** What JUCE's LV2 client does inside run() itself, each known by the function that makes the
    call (docs/reliability.md). */
struct ClientCall
{
    const char* call;
    const char* caller;
    const char* what;
};

const ClientCall clientCalls[] = {
    // LV2PluginInstance::run holds AudioProcessor::getCallbackLock() around processBlock.
    { "pthread_mutex_lock", "LV2PluginInstance::run", "the processor's callback lock" },
    // A patch:Set from the host: setValueNotifyingHost, under the parameter's listener lock, and
    // the parameter tree's adapter, under its own.
    { "pthread_mutex_lock", "sendValueChangedMessageToListeners", "the parameter's listener lock" },
    { "pthread_mutex_lock", "ParameterAdapter::parameterValueChanged", "the parameter tree adapter's listener lock" },
};

const ClientCall* clientCallOf (const std::string& description)
{
    for (const char* ours : { "BrisvaneProcessor", "Lv2HostSync", "tellHostSync", "HostSafeParameter", "ChunkedChain" })
        if (description.find (ours) != std::string::npos && description.find ("LV2PluginInstance::run") == std::string::npos)
            return nullptr;

    const auto firstLineEnd = description.find ('\n');
    const auto secondLineEnd = description.find ('\n', firstLineEnd + 1);
    const auto caller = description.substr (firstLineEnd + 1, secondLineEnd - firstLineEnd - 1);

    for (const auto& c : clientCalls)
        if (description.rfind (std::string (c.call) + ":", 0) == 0 && caller.find (c.caller) != std::string::npos)
            return &c;

    return nullptr;
}

struct RunCase
{
    const char* name;
    bool flipEnabled;    // the host's own bypass, on and off every 10 blocks
    bool hostSetsValues; // a patch:Set of input and drive every block
};

void PrintTo (const RunCase& c, std::ostream* os) { *os << c.name; }

class Lv2RunRealtime : public testing::TestWithParam<RunCase>
{
};

// Whatever the host does with the ports, run() allocates nothing, and the only locks taken are
// JUCE's: its callback lock once a block and, for a value the host sets, the parameter's
// listener locks. None is taken on a block without a patch:Set (JUCE's client used to write the
// bypass parameter from the enabled port on every block, under those listener locks).
TEST_P (Lv2RunRealtime, TakesOnlyJucesLocksAndAllocatesNothing)
{
    const auto& c = GetParam();
    const auto* other = std::getenv ("BRISVANE_TEST_LV2_BUNDLE");
    Lv2Host::Plugin plugin (other != nullptr ? other : BRISVANE_LV2_BUNDLE_PATH, pluginUri, 48000.0, 512);
    ASSERT_TRUE (plugin.isLoaded()) << plugin.error();

    std::vector<float> left (512), right (512);
    plugin.process (left, right, 512); // the first block, with the starting values' reports

    std::vector<std::string> events;
    plugin.observeRun ([]
                       { RealtimeGuard::clear(); RealtimeGuard::arm(); },
                       [&]
                       {
                           RealtimeGuard::disarm();
                           for (auto& e : RealtimeGuard::describeEachEvent())
                               events.push_back (std::move (e));
                       });

    constexpr int numBlocks = 100;
    juce::Random random (3);
    int numSets = 0;

    for (int i = 0; i < numBlocks; ++i)
    {
        if (c.flipEnabled && i % 10 == 9)
            plugin.setControl ("enabled", (i / 10) % 2 == 0 ? 0.0f : 1.0f);

        if (c.hostSetsValues)
        {
            plugin.setParameter (pluginUri + ":input", 24.0f * random.nextFloat());
            plugin.setParameter (pluginUri + ":drive", random.nextFloat());
            numSets += 2;
        }

        for (size_t s = 0; s < left.size(); ++s)
            left[s] = right[s] = random.nextFloat() - 0.5f;

        plugin.process (left, right, 512);
    }

    plugin.observeRun (nullptr, nullptr);

    std::map<const ClientCall*, int> tally;

    for (const auto& event : events)
    {
        const auto* known = clientCallOf (event);
        ASSERT_NE (known, nullptr) << "run() made a call that is not JUCE's client's own:\n"
                                   << event;
        ++tally[known];
    }

    EXPECT_EQ (tally[&clientCalls[0]], numBlocks);
    EXPECT_LE (tally[&clientCalls[1]], numSets);
    EXPECT_LE (tally[&clientCalls[2]], numSets);

    if (! c.hostSetsValues)
    {
        EXPECT_EQ (tally[&clientCalls[1]] + tally[&clientCalls[2]], 0);
    }

    std::cout << "[ client   ] in " << numBlocks << " runs with " << numSets << " values set by the host:\n";

    for (const auto& e : clientCalls)
        std::cout << "               " << tally[&e] << " x " << e.call << " in " << e.caller << ": " << e.what << "\n";
}

INSTANTIATE_TEST_SUITE_P (Lv2Module,
                          Lv2RunRealtime,
                          testing::Values (RunCase{ "Idle", false, false },
                                           RunCase{ "HostBypassFlipping", true, false },
                                           RunCase{ "HostSetsValues", false, true }),
                          [] (const auto& item)
                          { return std::string (item.param.name); });
} // namespace
