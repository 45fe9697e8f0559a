// The factory table and applyFactoryPreset: the rows, their values against the parameter
// ranges, what the host sees when a row is applied and in which order, and the edge cases of
// the index, the bypass and the preset name.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace ProcessorTest;

namespace
{
// The test's own copy of one table row. The tests compare it with `PresetManager::factory()`, so
// changing a shipped preset fails here until both places agree.
struct Row
{
    const char* name;
    // The gains are in dB and the drive runs from 0 to 1. They are compared with exact equality,
    // so a fraction must be written as the same float literal as in the factory table.
    float inputDb, drive, outputDb;
};

// The shipped table, row by row.
const Row expectedTable[] = {
    { "Init (Bypass)", 0, 0, 0 },
    { "Init (Unity)", 0, 0.15f, 0 },
    { "Console Clean", 2, 0.1f, -1 },
    { "Console Warm", 4, 0.25f, -3 },
    { "Console Body", 6, 0.35f, -5 },
    { "Console Big", 8, 0.45f, -6 },
    { "Console Silk", 3, 0.2f, -2 },
    { "Console Bite", 9, 0.5f, -6 },
    { "Console Drive", 10, 0.55f, -7 },
    { "Console Glue", 3, 0.15f, -2 },
    { "Kick Weight", 3, 0.2f, -3 },
    { "Kick Punch", 7, 0.4f, -5 },
    { "Snare Body", 5, 0.3f, -4 },
    { "Snare Crack", 9, 0.55f, -6 },
    { "Clap Presence", 8, 0.45f, -5 },
    { "Hi-Hat Smooth", 3, 0.2f, -2 },
    { "Drum Bus Glue", 4, 0.25f, -3 },
    { "Perc Drive", 10, 0.6f, -7 },
    { "Bass Warmth", 4, 0.25f, -3 },
    { "Bass Weight", 6, 0.35f, -5 },
    { "Bass Drive", 10, 0.55f, -7 },
    { "Bass Grit", 13, 0.7f, -9 },
    { "Sub Warmth", 5, 0.2f, -4 },
    { "Bass Bus Glue", 3, 0.15f, -2 },
    { "Lead Smooth", 3, 0.2f, -2 },
    { "Lead Warm", 5, 0.3f, -4 },
    { "Lead Presence", 7, 0.4f, -5 },
    { "Lead Bite", 11, 0.6f, -8 },
    { "Lead Aggressive", 14, 0.75f, -10 },
    { "Pluck Snap", 8, 0.45f, -5 },
    { "Synth Air", 3, 0.2f, -2 },
    { "Pad Warmth", 3, 0.15f, -2 },
    { "Pad Air", 2, 0.1f, -1 },
    { "Pad Glue", 4, 0.25f, -3 },
    { "Pad Dark", 5, 0.35f, -4 },
    { "Vocal Body", 4, 0.25f, -3 },
    { "Vocal Air", 3, 0.15f, -2 },
    { "Vocal Presence", 6, 0.35f, -4 },
    { "Vocal Drive", 8, 0.45f, -6 },
    { "Master Glue (Light)", 2, 0.1f, -1 },
    { "Master Glue (Deep)", 3, 0.2f, -2 },
    { "Master Warm", 4, 0.25f, -3 },
    { "Master Wide", 2, 0.15f, -1 },
    { "FX Riser Glue", 8, 0.45f, -6 },
    { "FX Grit", 15, 0.75f, -10 },
    { "FX Screamer", 18, 0.85f, -12 },
    { "FX Destroy", 22, 1, -14 },
};

// Taken from the array, so adding a row also extends the parameterised tests below. With 47 rows
// the valid indices are 0 to 46.
constexpr int tableSize = (int) (sizeof (expectedTable) / sizeof (expectedTable[0]));

/** One log of what the host hears (gestures and value changes of the parameters) and of
    the "presetName" property of the state tree, in the order it happens. */
struct ChangeLog : juce::AudioProcessorListener, juce::ValueTree::Listener
{
    // Logging starts here. Tests that set up a processor first do so before constructing the log,
    // which keeps their setup out of the events.
    explicit ChangeLog (BrisvaneProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
        // JUCE ties a tree listener to this particular `ValueTree` object, not to the data it
        // shares, so the destructor has to remove it through the same `apvts.state`.
        processor.apvts.state.addListener (this);
    }

    // Both listener lists hold raw pointers to this object. The log must therefore die before the
    // processor, which holds when it is declared after it.
    ~ChangeLog() override
    {
        processor.apvts.state.removeListener (this);
        processor.removeListener (this);
    }

    // Turns the host's parameter index into its ID. A parameter without an ID, or an index out of
    // range, gives "?", which shows up as a mismatch in the log instead of a crash.
    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String ("?");
    }

    // Only the kind of event and the ID are logged, not the new value: the log proves order and
    // count, and the tests read the values separately.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("value " + idOf (index)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }
    // Pure virtual in the base class, so it must be defined. These notices do not enter the log.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // A listener on the root also hears changes in its children, such as the value a parameter
        // stores in its own child tree. Only the root's preset name may pass, or those would mix
        // into the expected order.
        if (tree == processor.apvts.state && property.toString() == "presetName")
            events.add ("presetName " + tree.getProperty (property).toString());
    }

    BrisvaneProcessor& processor;
    // Host callbacks and tree callbacks share this one list, which is what lets a test see that
    // the name changes after the last gesture.
    juce::StringArray events;
};

// Ten entries: begin, value and end for each of three parameters, then the name. `StringArray`
// equality is strict, so an extra, missing or swapped event fails.
juce::StringArray expectedEventsFor (const char* name)
{
    return { "begin input", "value input", "end input", "begin drive", "value drive", "end drive", "begin output", "value output", "end output", juce::String ("presetName ") + name };
}

/** True when the value is inside the parameter's range and a whole number of intervals
    from its start (to within float rounding: 0.75 is 750 steps of 0.001). */
bool isLegalValue (const juce::RangedAudioParameter& p, float value)
{
    const auto& range = p.getNormalisableRange();
    // For a range starting at -20 with interval 0.1f, the value -14 gives about 59.999999 steps,
    // because 0.1f is not exactly a tenth. Hence the tolerance around the nearest whole number. A
    // value of -13.95 gives 60.5 and is refused. An interval of 0 leads to NaN in the comparison,
    // so the result is false.
    const double steps = ((double) value - range.start) / range.interval;
    return value >= range.start && value <= range.end && std::abs (steps - std::round (steps)) < 1.0e-3;
}
} // namespace

//==============================================================================
TEST (FactoryTable, HasTheFortySevenRowsInOrder)
{
    const auto& table = PresetManager::factory();
    // Must stop the test on a mismatch, since the loop below indexes the table up to `tableSize`.
    ASSERT_EQ ((int) table.size(), tableSize);

    for (int i = 0; i < tableSize; ++i)
    {
        // Failure messages count rows from 1, so "row 47" is index 46.
        SCOPED_TRACE ("row " + std::to_string (i + 1));
        EXPECT_STREQ (table[(size_t) i].name, expectedTable[i].name);
        EXPECT_EQ (table[(size_t) i].inputDb, expectedTable[i].inputDb);
        EXPECT_EQ (table[(size_t) i].drive, expectedTable[i].drive);
        EXPECT_EQ (table[(size_t) i].outputDb, expectedTable[i].outputDb);
    }

    // The two ends are spelled out again as literals, independent of `expectedTable`.
    EXPECT_STREQ (table.front().name, "Init (Bypass)");
    EXPECT_EQ (table.front().inputDb, 0.0f);
    EXPECT_EQ (table.front().drive, 0.0f);
    EXPECT_EQ (table.front().outputDb, 0.0f);
    EXPECT_STREQ (table.back().name, "FX Destroy");
    EXPECT_EQ (table.back().inputDb, 22.0f);
    EXPECT_EQ (table.back().drive, 1.0f);
    EXPECT_EQ (table.back().outputDb, -14.0f);
}

TEST (FactoryTable, NamesAreUniqueAndNotEmpty)
{
    // Holds `std::string`, so names are compared by their characters. A set of `const char*` would
    // compare addresses and could miss a duplicate.
    std::set<std::string> names;

    for (const auto& row : PresetManager::factory())
    {
        // Has to come first and stop the test: both `strlen` and the conversion to `std::string`
        // are undefined for a null pointer.
        ASSERT_NE (row.name, nullptr);
        EXPECT_GT (std::strlen (row.name), 0u);
        EXPECT_TRUE (names.insert (row.name).second) << "duplicate: " << row.name;
    }
}

TEST (FactoryTable, EveryValueIsInsideItsRangeAndOnItsInterval)
{
    BrisvaneProcessor processor;
    // `getParameter` returns null for an unknown ID, so these dereferences rely on all three IDs
    // existing.
    const auto& input = *processor.apvts.getParameter ("input");
    const auto& drive = *processor.apvts.getParameter ("drive");
    const auto& output = *processor.apvts.getParameter ("output");

    for (const auto& row : PresetManager::factory())
    {
        EXPECT_TRUE (isLegalValue (input, row.inputDb)) << row.name << ": input " << row.inputDb;
        EXPECT_TRUE (isLegalValue (drive, row.drive)) << row.name << ": drive " << row.drive;
        EXPECT_TRUE (isLegalValue (output, row.outputDb)) << row.name << ": output " << row.outputDb;
    }
}

TEST (FactoryTable, IsOneTableForEveryCaller)
{
    // Compares addresses, not contents: a function that returned equal but separate tables would
    // fail.
    EXPECT_EQ (&PresetManager::factory(), &PresetManager::factory());
}

// The table is a function's static local, so two threads that both make the first call must
// still get one table built once. Only a fresh process has not made that call yet, hence the
// death-test machinery: the statement runs in a new copy of this program.
TEST (FactoryTableDeathTest, FirstCallsFromTwoThreadsAtOnceGetTheSameSingleTable)
{
    // The style is a setting of the whole program, so it is put back afterwards for any other
    // death test.
    const std::string previousStyle = GTEST_FLAG_GET (death_test_style);
    // This style starts the program anew for the child. The "fast" style only forks, and the child
    // would inherit a table that an earlier test had already built.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const auto firstCallsFromTwoThreads = []
    {
        // Both threads spin on this flag until both exist. Without it the first could finish its
        // call before the second was even started.
        std::atomic<bool> go{ false };
        // Each thread writes only its own slot, and the slots are read after both joins, so they
        // need no lock.
        const std::vector<FactoryPreset>* seen[2] = {};
        std::thread a ([&]
                       { while (! go) {} seen[0] = &PresetManager::factory(); });
        std::thread b ([&]
                       { while (! go) {} seen[1] = &PresetManager::factory(); });
        go = true;
        a.join();
        b.join();

        // The size is checked before element 46 is read, and `&&` stops at the first false part.
        const bool ok = seen[0] == seen[1] && seen[0]->size() == 47 && std::strcmp ((*seen[0])[46].name, "FX Destroy") == 0;

        // This copy of the program made its own temporary HOME; leave nothing behind.
        const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
        // The prefix check keeps the recursive delete away from a real home directory.
        if (home.getFileName().startsWith ("brisvane-test-home-"))
            home.deleteRecursively();

        // The exit code is how the result reaches the parent process. `_Exit` runs no destructors
        // or exit handlers, so the clean-up has to happen before it.
        std::_Exit (ok ? 0 : 1);
    };

    EXPECT_EXIT (firstCallsFromTwoThreads(), testing::ExitedWithCode (0), "");
    GTEST_FLAG_SET (death_test_style, previousStyle);
}

//==============================================================================
class ApplyFactoryPreset : public testing::TestWithParam<int>
{
};

TEST_P (ApplyFactoryPreset, SetsEachParameterInItsOwnGestureThenTheName)
{
    const int index = GetParam();
    const auto& row = PresetManager::factory()[(size_t) index];
    BrisvaneProcessor processor;
    // Some rows repeat one of these values, such as the 0.5 drive of "Console Bite" or the -1 dB
    // output of "Console Clean". The full set of events is expected for them too, so an unchanged
    // value must still be announced.
    apply (processor, { 1.0f, 0.5f, -1.0f });
    processor.presetManager.setActivePresetName ("Custom");
    ChangeLog log (processor);

    processor.presetManager.applyFactoryPreset (index);

    EXPECT_EQ (log.events, expectedEventsFor (row.name));
    EXPECT_EQ (plainValue (processor, "input"), row.inputDb);
    // Drive is a fraction that passes through the normalised range, so a few units of float
    // rounding are allowed. The dB values in the table are whole numbers and must match exactly.
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), row.drive);
    EXPECT_EQ (plainValue (processor, "output"), row.outputDb);
    // Holds for the row named "Init (Bypass)" as well: applying it sets three zeros and does not
    // switch the bypass on.
    EXPECT_EQ (plainValue (processor, "bypass"), 0.0f);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), row.name);
}

// The end of `Range` is exclusive, so this makes one test per index from 0 to 46, each with a
// fresh processor.
INSTANTIATE_TEST_SUITE_P (EveryRow, ApplyFactoryPreset, testing::Range (0, tableSize));

TEST (ApplyFactoryPresetEdges, AnIndexOutsideTheTableChangesNothing)
{
    BrisvaneProcessor processor;
    apply (processor, { 5.0f, 0.5f, -5.0f });
    processor.presetManager.setActivePresetName ("Custom");
    ChangeLog log (processor);

    // 47 is the first index past the end, -1 the first below the start, and the minimum int would
    // expose arithmetic on the index that overflows. The log is not cleared between rounds, so it
    // must stay empty throughout.
    for (const int index : { 47, -1, 1000, std::numeric_limits<int>::min() })
    {
        processor.presetManager.applyFactoryPreset (index);
        EXPECT_TRUE (log.events.isEmpty()) << index;
        EXPECT_EQ (plainValue (processor, "input"), 5.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.5f);
        EXPECT_EQ (plainValue (processor, "output"), -5.0f);
        EXPECT_EQ (processor.presetManager.getActivePresetName(), "Custom");
    }
}

TEST (ApplyFactoryPresetEdges, LeavesBypassAsItIs)
{
    BrisvaneProcessor processor;
    setParameter (processor, "bypass", 1.0f);

    // Index 1 is the second row, "Init (Unity)".
    processor.presetManager.applyFactoryPreset (1);

    EXPECT_EQ (plainValue (processor, "bypass"), 1.0f);
    EXPECT_EQ (plainValue (processor, "input"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 0.15f);
    EXPECT_EQ (plainValue (processor, "output"), 0.0f);
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Unity)");
}

TEST (ApplyFactoryPresetEdges, TakesEffectOnTheAudioFromTheNextBlock)
{
    // The processor beside a plain chain that is handed "Console Warm"'s values themselves: from
    // the next block on, the processor ramps to exactly those targets (the output as its linear
    // gain), starting at that block's first frame.
    SideBySide pair;
    pair.prepare (48000.0);
    // Applied after preparing and before the first block, because the plain chain also receives
    // its targets with its first block.
    pair.processor.presetManager.applyFactoryPreset (3); // "Console Warm"

    const ChainParameters consoleWarm{ 4.0f, 0.25f, -3.0f };
    Programme programme (3u);

    // 30 blocks of 64 are 1920 frames. The ramps end halfway through the 23rd block (1440 / 64 =
    // 22.5), which leaves 480 frames at the settled values.
    for (int block = 0; block < 30; ++block) // the 1440 frames of the ramps, and more
    {
        auto buffer = ProcessorTest::nextBlock (programme, 64);
        // Copied before processing, since both chains overwrite the buffer they are given.
        auto expected = buffer;
        pair.processor.processBlock (buffer, pair.midi);
        pair.plain.process (expected, consoleWarm, false);
        ASSERT_EQ (differenceBetween (buffer, expected), "") << "block " << block;
    }
}

//==============================================================================
TEST (ActivePresetName, ReadsInitUnityWhenTheStateHasNone)
{
    BrisvaneProcessor processor;
    processor.apvts.state.removeProperty ("presetName", nullptr);
    // The fallback is the name of the second table row, not of the first.
    EXPECT_EQ (processor.presetManager.getActivePresetName(), "Init (Unity)");
}

TEST (ActivePresetName, IsSetOnTheStateWithoutTellingTheHost)
{
    BrisvaneProcessor processor;
    ChangeLog log (processor);

    processor.presetManager.setActivePresetName ("My Sound");

    EXPECT_EQ (processor.apvts.state.getProperty ("presetName").toString(), "My Sound");
    // Exactly one entry: no gesture and no value change reached the host listener.
    EXPECT_EQ (log.events, juce::StringArray ("presetName My Sound"));
}

//==============================================================================
namespace
{
/** A processor whose tree has no "drive": the manager must skip it and apply the rest. */
class ProcessorWithoutDrive : public juce::AudioProcessor
{
public:
    ProcessorWithoutDrive()
        : apvts (*this, nullptr, "PARAMS", layout())
    {
    }

    // Static because it is called in the constructor's initialiser list, before `apvts` exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // The range has to include the 18 dB the test applies, and the default of 0 differs from
        // it, so reading 18 proves that the value was set. The same goes for the output and its
        // -12 dB.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "input", 1 }, "Input", juce::NormalisableRange<float> (0.0f, 24.0f, 0.1f), 0.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID{ "output", 1 }, "Output", juce::NormalisableRange<float> (-20.0f, 12.0f, 0.1f), 0.0f));
        return l;
    }

    const juce::String getName() const override { return "NoDrive"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Overriding one overload hides the base class's double-precision one; the using-declaration
    // below makes it visible again.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};
} // namespace

TEST (ApplyFactoryPresetEdges, SkipsAMissingParameterAndAppliesTheRest)
{
    ProcessorWithoutDrive processor;
    PresetManager manager (processor.apvts);

    manager.applyFactoryPreset (45); // "FX Screamer": 18 dB, 0.85, -12 dB

    EXPECT_EQ (processor.apvts.getRawParameterValue ("input")->load(), 18.0f);
    // Output follows drive in the order of application, so this shows that the missing parameter
    // is passed over without ending the work.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -12.0f);
    EXPECT_EQ (manager.getActivePresetName(), "FX Screamer");
}
