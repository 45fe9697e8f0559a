// The audio path allocates nothing and takes no lock: processBlock in-process, and the built
// module's IAudioProcessor::process around it. Built into brisvane-realtime-tests only, which
// links RealtimeGuard.cpp (the replaced allocator and lock functions); everything outside the
// armed calls (preparing, changing parameters, checking) runs unguarded.
#include "RawVst3Processing.h"
#include "RealtimeGuard.h"
#include "TestEnvironment.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>

namespace
{
/** Keeps the compiler from dropping an allocation it can see is unused. */
void keep (void* p)
{
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
}

/** What a recorded event list says, for a failure message. */
std::string events()
{
    return RealtimeGuard::describeEvents();
}

//==============================================================================
TEST (RealtimeGuard, RecordsAllocationsAndLocksOfAnArmedThreadOnly)
{
    RealtimeGuard::clear();

    {
        RealtimeGuard::Scope armed;
        auto* p = new int (3);
        keep (p);
        delete p;
        std::mutex m;
        m.lock();
        m.unlock();
        juce::CriticalSection cs;
        cs.enter();
        cs.exit();
    }

    EXPECT_EQ (RealtimeGuard::eventCount(), 4) << events(); // new, delete, two locks

    RealtimeGuard::clear();
    std::thread other ([]
                       { keep (new int (4)); });
    other.join();
    keep (std::malloc (16));
    EXPECT_EQ (RealtimeGuard::eventCount(), 0) << events();
}

/** The objects the waits below are made on, readied unarmed: a condition variable with its
    mutex locked, a semaphore that is posted, a spin lock. Mutexes and read-write locks are all
    zeros, as their static initialisers. */
struct Condition
{
    pthread_mutex_t m{};
    pthread_cond_t c{};
    Condition() { ::pthread_mutex_lock (&m); }
    ~Condition() { ::pthread_mutex_unlock (&m); }
};

struct Semaphore
{
    sem_t s;
    Semaphore() { ::sem_init (&s, 0, 1); }
    ~Semaphore() { ::sem_destroy (&s); }
};

struct Spin
{
    pthread_spinlock_t l;
    Spin() { ::pthread_spin_init (&l, PTHREAD_PROCESS_PRIVATE); }
    ~Spin() { ::pthread_spin_destroy (&l); }
};

/** The call on an object of its own, armed for the call alone. */
template <typename Object>
std::function<void()> armedOn (void (*call) (Object&))
{
    return [call]
    {
        Object object{};
        RealtimeGuard::Scope armed;
        call (object);
    };
}

/** One call of each lock and wait the guard replaces that returns at once on one thread (a
    plain pthread_cond_wait cannot). */
struct WaitCase
{
    const char* name;
    std::function<void()> call;
};

const timespec past{ 0, 0 };

// clang-format off
const WaitCase waitCases[] = {
    { "pthread_mutex_trylock",      armedOn<pthread_mutex_t> ([] (pthread_mutex_t& m) { ::pthread_mutex_trylock (&m); }) },
    { "pthread_mutex_timedlock",    armedOn<pthread_mutex_t> ([] (pthread_mutex_t& m) { ::pthread_mutex_timedlock (&m, &past); }) },
    { "pthread_mutex_clocklock",    armedOn<pthread_mutex_t> ([] (pthread_mutex_t& m) { ::pthread_mutex_clocklock (&m, CLOCK_MONOTONIC, &past); }) },
    { "pthread_rwlock_rdlock",      armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_rdlock (&l); }) },
    { "pthread_rwlock_wrlock",      armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_wrlock (&l); }) },
    { "pthread_rwlock_tryrdlock",   armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_tryrdlock (&l); }) },
    { "pthread_rwlock_trywrlock",   armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_trywrlock (&l); }) },
    { "pthread_rwlock_timedrdlock", armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_timedrdlock (&l, &past); }) },
    { "pthread_rwlock_timedwrlock", armedOn<pthread_rwlock_t> ([] (pthread_rwlock_t& l) { ::pthread_rwlock_timedwrlock (&l, &past); }) },
    { "pthread_spin_lock",          armedOn<Spin> ([] (Spin& o) { ::pthread_spin_lock (&o.l); }) },
    { "pthread_cond_timedwait",     armedOn<Condition> ([] (Condition& o) { ::pthread_cond_timedwait (&o.c, &o.m, &past); }) },
    { "pthread_cond_clockwait",     armedOn<Condition> ([] (Condition& o) { ::pthread_cond_clockwait (&o.c, &o.m, CLOCK_MONOTONIC, &past); }) },
    { "sem_wait",                   armedOn<Semaphore> ([] (Semaphore& o) { ::sem_wait (&o.s); }) },
    { "sem_timedwait",              armedOn<Semaphore> ([] (Semaphore& o) { ::sem_timedwait (&o.s, &past); }) },
};
// clang-format on

TEST (RealtimeGuard, RecordsEveryReplacedLockAndWaitByName)
{
    for (const auto& c : waitCases)
    {
        RealtimeGuard::clear();
        c.call();
        const auto recorded = RealtimeGuard::describeEachEvent();
        ASSERT_FALSE (recorded.empty()) << c.name << " went by unrecorded";
        EXPECT_EQ (recorded.front().rfind (std::string (c.name) + ":", 0), 0u) << recorded.front();
    }
}

//==============================================================================
struct BlockCase
{
    const char* name;
    int numChannels;
    bool flipBypass;    // toggle bypass between blocks
    bool moveKnobs;     // change input, drive and output between blocks
    int announcedBlock; // what prepareToPlay is told; blocks go up to 4096 whatever it is
};

class ProcessBlockRealtime : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P (ProcessBlockRealtime, AllocatesNothingAndTakesNoLockFromTheFirstBlockOn)
{
    const auto& c = GetParam();
    BrisvaneProcessor processor;

    const auto set = c.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.apvts.getParameter ("bypass")->setValueNotifyingHost (0.0f);
    processor.prepareToPlay (44100.0, c.announcedBlock);

    juce::AudioBuffer<float> storage (c.numChannels, 4096);
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
    juce::Random random (99);
    const int sizes[] = { 512, 1, 64, 0, 4096, 31, 2, 1000, 333, 4095 };
    RealtimeGuard::clear();

    for (int i = 0; i < 300; ++i)
    {
        const int n = sizes[i % (int) std::size (sizes)];

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int s = 0; s < n; ++s)
                storage.setSample (ch, s, random.nextFloat() * 2.0f - 1.0f);

        block.setDataToReferTo (storage.getArrayOfWritePointers(), c.numChannels, n);

        {
            RealtimeGuard::Scope armed;
            processor.processBlock (block, midi);
        }

        ASSERT_EQ (RealtimeGuard::eventCount(), 0) << "block " << i << " of " << n << " samples:\n"
                                                   << events();

        // Between blocks, as the host's other threads do.
        if (c.flipBypass && i % 3 == 2)
            processor.apvts.getParameter ("bypass")->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);

        if (c.moveKnobs)
            for (const auto* id : { "input", "drive", "output" })
                processor.apvts.getParameter (id)->setValueNotifyingHost (random.nextFloat());
    }

    // An empty block (no channels) and a block after a second prepareToPlay at another rate.
    juce::AudioBuffer<float> empty;
    processor.prepareToPlay (96000.0, c.announcedBlock);
    block.setDataToReferTo (storage.getArrayOfWritePointers(), c.numChannels, 777);

    {
        RealtimeGuard::Scope armed;
        processor.processBlock (empty, midi);
        processor.processBlock (block, midi);
    }

    EXPECT_EQ (RealtimeGuard::eventCount(), 0) << events();
}

INSTANTIATE_TEST_SUITE_P (Processor,
                          ProcessBlockRealtime,
                          ::testing::Values (BlockCase{ "StereoSteady", 2, false, false, 512 },
                                             BlockCase{ "StereoKnobsMoving", 2, false, true, 512 },
                                             BlockCase{ "StereoBypassFlipping", 2, true, true, 512 },
                                             BlockCase{ "MonoKnobsMoving", 1, false, true, 512 },
                                             BlockCase{ "MonoBypassFlipping", 1, true, true, 512 },
                                             BlockCase{ "StereoAnnouncedOneSample", 2, true, true, 1 }),
                          [] (const ::testing::TestParamInfo<BlockCase>& i)
                          { return std::string (i.param.name); });

//==============================================================================
// The same through the module, as a host's audio thread calls it: process with the host's own
// buffers and parameter changes in the block's IParameterChanges.
struct ModuleCase
{
    const char* name;
    int numChannels;
    bool withChanges;
    bool withController; // the edit controller created and connected, as a host does
};

/** What JUCE 7.0.5's VST3 client itself does inside process, found by this test and described
    in docs/reliability.md. Each is known by the function just above the call. */
struct ClientEvent
{
    const char* call;   // "malloc", "free", "pthread_mutex_lock"
    const char* caller; // the JUCE function that makes it
    const char* what;
};

const ClientEvent clientEvents[] = {
    // ClientBufferMapperData::setUpInputChannels (inlined) copies each bus's DynamicChannelMapping
    // by value, and with it the mapping's std::vector<int> of channel indices.
    { "malloc", "processAudio", "channel map copied per input bus (allocation)" },
    { "free", "processAudio", "channel map copied per input bus (release)" },
    // processAudio holds AudioProcessor::getCallbackLock() around processBlock.
    { "pthread_mutex_lock", "processAudio", "the processor's callback lock" },
    // A parameter change from the host: setValueNotifyingHost sends to the parameter's listeners
    // under its listenerLock, and the parameter tree's adapter calls its own listeners under a
    // CriticalSection.
    { "pthread_mutex_lock", "sendValueChangedMessageToListeners", "the parameter's listener lock" },
    { "pthread_mutex_lock", "ParameterAdapter::parameterValueChanged", "the parameter tree adapter's listener lock" },
};

/** The client event this recorded event is, or nullptr for anything else. An event with any of
    our own functions on its stack is never a client event. */
const ClientEvent* clientEventOf (const std::string& description)
{
    for (const char* ours : { "BrisvaneProcessor", "BrisvaneEditor", "HostSafeParameter", "PresetManager", "ToneChannel", "Saturation::", "LinearSmoother" })
        if (description.find (ours) != std::string::npos)
            return nullptr;

    // The first frame, after operator new or delete for the allocations.
    std::vector<std::string> lines;

    for (size_t at = 0; at < description.size();)
    {
        const auto end = description.find ('\n', at);
        lines.push_back (description.substr (at, end - at));
        at = end == std::string::npos ? description.size() : end + 1;
    }

    if (lines.size() < 2)
        return nullptr;

    size_t frame = 1;

    while (frame < lines.size() && (lines[frame].find ("operator new") != std::string::npos || lines[frame].find ("operator delete") != std::string::npos))
        ++frame;

    if (frame >= lines.size())
        return nullptr;

    for (const auto& e : clientEvents)
        if (description.rfind (std::string (e.call) + ":", 0) == 0 && lines[frame].find (e.caller) != std::string::npos)
            return &e;

    return nullptr;
}

class ModuleProcessRealtime : public ::testing::TestWithParam<ModuleCase>
{
};

TEST_P (ModuleProcessRealtime, AllocatesAndLocksOnlyInsideJucesClientAndNeverWaits)
{
    const auto& c = GetParam();
    RawVst3::Module module (TestEnvironment::builtBundle());
    ASSERT_TRUE (module.isOpen()) << module.getError();
    auto factory = module.getFactory();
    ASSERT_NE (factory, nullptr);

    RawVst3::Effect effect (*factory, RawVst3::processorClassId);
    ASSERT_TRUE (effect.isValid());

    if (c.withController)
    {
        ASSERT_NE (effect.getController(), nullptr);
    }

    RawVst3::Processing processing (effect, 48000.0, 1024, c.numChannels);
    ASSERT_EQ (processing.start(), juce::String());

    const Steinberg::Vst::ParamID ids[] = { RawVst3::paramIdOf ("bypass"),
                                            RawVst3::paramIdOf ("input"),
                                            RawVst3::paramIdOf ("drive"),
                                            RawVst3::paramIdOf ("output") };
    RawVst3::ParameterChanges changes, outgoing;
    juce::Random random (5);
    std::map<const ClientEvent*, int> tally;
    constexpr int numCalls = 200;
    int numChanges = 0;

    for (int i = 0; i < numCalls; ++i)
    {
        const int n = 1 + (i * 37) % 1024;

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int s = 0; s < n; ++s)
                processing.input (ch)[s] = random.nextFloat() - 0.5f;

        changes.clear();
        outgoing.clear();

        if (c.withChanges)
        {
            // Different values every block, several points per queue; bypass now and then.
            changes.add (ids[1], 0, random.nextDouble());
            changes.add (ids[2], 0, random.nextDouble());
            changes.add (ids[2], n / 2, random.nextDouble());
            changes.add (ids[3], n - 1, random.nextDouble());
            numChanges += 3;

            if (i % 10 == 9)
            {
                changes.add (ids[0], 0, (i / 10) % 2 == 0 ? 1.0 : 0.0);
                ++numChanges;
            }
        }

        RealtimeGuard::clear();
        Steinberg::tresult result;

        {
            RealtimeGuard::Scope armed;
            result = processing.process (n, &changes, &outgoing);
        }

        ASSERT_EQ (result, Steinberg::kResultTrue);

        for (const auto& event : RealtimeGuard::describeEachEvent())
        {
            const auto* known = clientEventOf (event);
            ASSERT_NE (known, nullptr) << "process call " << i << " made a call that is not JUCE's client's own:\n"
                                       << event;
            ++tally[known];
        }

        for (int ch = 0; ch < c.numChannels; ++ch)
        {
            for (int s = 0; s < n; ++s)
            {
                ASSERT_TRUE (std::isfinite (processing.output (ch)[s]));
            }
        }
    }

    processing.stop();

    // At most one allocation per call (the channel map copy), and two listener locks per
    // parameter change at most (a change to the value it already has takes none).
    EXPECT_LE (tally[&clientEvents[0]], numCalls);
    EXPECT_EQ (tally[&clientEvents[0]], tally[&clientEvents[1]]);
    EXPECT_LE (tally[&clientEvents[2]], numCalls);
    EXPECT_LE (tally[&clientEvents[3]], numChanges);
    EXPECT_LE (tally[&clientEvents[4]], numChanges);

    std::cout << "[ client   ] in " << numCalls << " process calls with " << numChanges << " parameter changes:\n";

    for (const auto& e : clientEvents)
        std::cout << "               " << tally[&e] << " x " << e.call << " in " << e.caller << ": " << e.what << "\n";
}

INSTANTIATE_TEST_SUITE_P (Module,
                          ModuleProcessRealtime,
                          ::testing::Values (ModuleCase{ "StereoNoChanges", 2, false, false },
                                             ModuleCase{ "StereoWithChanges", 2, true, false },
                                             ModuleCase{ "StereoWithChangesAndController", 2, true, true },
                                             ModuleCase{ "MonoWithChanges", 1, true, false }),
                          [] (const ::testing::TestParamInfo<ModuleCase>& i)
                          { return std::string (i.param.name); });
} // namespace
