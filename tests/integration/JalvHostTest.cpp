// The LV2 bundle in jalv, a real host, on a JACK server without hardware (jackd's dummy driver,
// started and stopped here under a name of its own): jalv lists the factory presets, and
// jalv.gtk3, with its own generic controls and a preset loaded at the start, learns each value
// once and then hears nothing (it dumps every message between plug-in and controls with -d).
#include "Lv2TestSupport.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const std::string pluginUri = BRISVANE_LV2_URI;

juce::File lv2Bundle() { return Lv2TestSupport::bundle(); }

std::string run (const std::string& command)
{
    std::string output;

    if (auto* pipe = popen ((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];

        while (const auto n = fread (buffer, 1, sizeof (buffer), pipe))
            output.append (buffer, n);

        pclose (pipe);
    }

    return output;
}

/** Held while one JACK server starts. On a machine where no JACK server has run yet, two servers
    starting at once both create JACK's shared registry, and one of them fails to start; so the
    tests' servers start one at a time. */
class ServerStartLock
{
public:
    ServerStartLock()
        : fd (::open ("/tmp/brisvane-test-jackd.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (fd >= 0)
            flock (fd, LOCK_EX);
    }

    ~ServerStartLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    ServerStartLock (const ServerStartLock&) = delete;
    ServerStartLock& operator= (const ServerStartLock&) = delete;

private:
    int fd;
};

/** A JACK server on the dummy driver, 48 kHz in blocks of 512, under a name no other test uses;
    the jalv commands below reach it through JACK_DEFAULT_SERVER. */
class JalvHost : public testing::Test
{
protected:
    void SetUp() override
    {
        serverName = "brisvane-test-" + std::to_string (getpid());
        setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
        setenv ("LV2_PATH", (lv2Bundle().getParentDirectory().getFullPathName().toStdString() + ":/usr/lib/lv2").c_str(), 1);

        const ServerStartLock oneAtATime;
        server = fork();

        if (server == 0)
        {
            const auto quiet = ::open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execlp ("jackd", "jackd", "-n", serverName.c_str(), "-r", "-d", "dummy", "-r", "48000", "-p", "512", (char*) nullptr);
            _exit (127);
        }

        ASSERT_GT (server, 0);
        ASSERT_NE (run ("jack_wait -w -t 10").find ("running"), std::string::npos) << "jackd did not start";
    }

    void TearDown() override
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }

    std::string serverName;
    pid_t server = -1;
};

/** The patch:Set messages jalv dumped from the plug-in to its controls, in order. */
std::vector<std::pair<std::string, float>> valuesSentToTheControls (const std::string& dump)
{
    std::vector<std::pair<std::string, float>> sets;
    const std::string header = "## Plugin => UI", property = "patch:property <", value = "patch:value \"";

    for (auto at = dump.find (header); at != std::string::npos; at = dump.find (header, at + 1))
    {
        const auto end = dump.find ("\n## ", at + header.size());
        const auto message = dump.substr (at, end == std::string::npos ? std::string::npos : end - at);
        const auto p = message.find (property), v = message.find (value);

        if (p == std::string::npos || v == std::string::npos)
        {
            sets.emplace_back (message, 0.0f); // not a patch:Set of a value
            continue;
        }

        const auto iri = message.substr (p + property.size(), message.find ('>', p) - p - property.size());
        sets.emplace_back (iri, std::stof (message.substr (v + value.size())));
    }

    return sets;
}
} // namespace

TEST_F (JalvHost, ListsTheFactoryPresets)
{
    const auto output = run ("echo presets | timeout 20 jalv '" + pluginUri + "'");

    for (size_t i = 0; i < PresetManager::factory().size(); ++i)
    {
        const auto line = pluginUri + ":preset-" + juce::String ((int) i + 1).paddedLeft ('0', 2).toStdString() + " (" + PresetManager::factory()[i].name + ")\n";
        EXPECT_NE (output.find (line), std::string::npos) << line << output;
    }
}

// jalv's generic controls, with "Console Warm" loaded at the start: in four seconds the plug-in
// sends each of its four values at most twice (once as it starts with the preset, once in
// answer to the patch:Get the controls send when they open), each time the value that choosing
// the preset in the editor gives; and nothing else.
TEST_F (JalvHost, ControlsLearnThePresetsValuesOnceAndThenHearNothing)
{
    const auto dump = run ("xvfb-run -a -s '-screen 0 1280x1024x24' timeout -s INT 4 stdbuf -oL jalv.gtk3 -g -d -p '" + pluginUri + ":preset-04' '" + pluginUri + "'");
    const auto sets = valuesSentToTheControls (dump);

    BrisvaneProcessor editor;
    editor.presetManager.applyFactoryPreset (3);
    std::map<std::string, float> expected, last;
    std::map<std::string, int> count;

    for (const auto* id : { "bypass", "input", "drive", "output" })
        expected[pluginUri + ":" + id] = editor.apvts.getRawParameterValue (id)->load();

    for (const auto& [iri, value] : sets)
    {
        ASSERT_EQ (expected.count (iri), 1u) << "not one of the parameters: " << iri;
        last[iri] = value;
        ++count[iri];
    }

    EXPECT_EQ (last, expected) << dump;

    for (const auto& [iri, n] : count)
        EXPECT_LE (n, 2) << iri << "\n"
                         << dump;
}
