// The replacements themselves. The allocator functions forward to glibc's own entry points
// (__libc_malloc and friends), so they need nothing at start-up; the lock functions forward to
// the next definition in the search order, found once before main. The program is linked with
// -rdynamic, so these definitions also serve the libraries it loads, the plug-in module included.
#include "RealtimeGuard.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <map>
#include <pthread.h>
#include <semaphore.h>
#include <string>

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);
}

namespace
{
constexpr int maxFrames = 24;
constexpr int maxEvents = 64;

struct Event
{
    const char* what;
    void* frames[maxFrames];
    int numFrames;
};

Event events[maxEvents];
std::atomic<int> numEvents{ 0 };

// Initial-exec TLS: reading these never allocates, not even on a thread's first call.
__attribute__ ((tls_model ("initial-exec"))) thread_local bool armed = false;
__attribute__ ((tls_model ("initial-exec"))) thread_local bool inGuard = false;

/** Records the call when the calling thread is armed. Whatever the recording itself calls
    (the unwinder takes a mutex of its own) passes through unrecorded. */
__attribute__ ((noinline)) void record (const char* what) noexcept
{
    if (! armed || inGuard)
        return;

    inGuard = true;
    const int index = numEvents.fetch_add (1);

    if (index < maxEvents)
    {
        auto& e = events[index];
        e.what = what;
        e.numFrames = ::backtrace (e.frames, maxFrames);
    }

    inGuard = false;
}

template <typename Function>
Function next (const char* name, const char* version = nullptr) noexcept
{
    void* symbol = version != nullptr ? ::dlvsym (RTLD_NEXT, name, version) : ::dlsym (RTLD_NEXT, name);

    if (symbol == nullptr)
    {
        std::fprintf (stderr, "RealtimeGuard: no next definition of %s\n", name);
        std::abort();
    }

    return reinterpret_cast<Function> (symbol);
}

using MutexFunction = int (*) (pthread_mutex_t*);
using MutexTimedFunction = int (*) (pthread_mutex_t*, const timespec*);
using MutexClockFunction = int (*) (pthread_mutex_t*, clockid_t, const timespec*);
using RwFunction = int (*) (pthread_rwlock_t*);
using RwTimedFunction = int (*) (pthread_rwlock_t*, const timespec*);
using SpinFunction = int (*) (pthread_spinlock_t*);
using CondWaitFunction = int (*) (pthread_cond_t*, pthread_mutex_t*);
using CondTimedFunction = int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*);
using CondClockFunction = int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
using SemFunction = int (*) (sem_t*);
using SemTimedFunction = int (*) (sem_t*, const timespec*);

struct NextFunctions
{
    MutexFunction mutexLock, mutexTryLock;
    MutexTimedFunction mutexTimedLock;
    MutexClockFunction mutexClockLock;
    RwFunction rdLock, wrLock, tryRdLock, tryWrLock;
    RwTimedFunction timedRdLock, timedWrLock;
    SpinFunction spinLock;
    CondWaitFunction condWait;
    CondTimedFunction condTimedWait;
    CondClockFunction condClockWait;
    SemFunction semWait;
    SemTimedFunction semTimedWait;
};

NextFunctions real;

// Before main and before any other thread: the lock functions are looked up once. (dlsym
// itself may allocate; the allocator needs no lookup.) The unwinder is warmed up too, so
// that the first recording does not load libgcc_s on an armed thread.
__attribute__ ((constructor (101))) void findNextFunctions()
{
    real.mutexLock = next<MutexFunction> ("pthread_mutex_lock");
    real.mutexTryLock = next<MutexFunction> ("pthread_mutex_trylock");
    real.mutexTimedLock = next<MutexTimedFunction> ("pthread_mutex_timedlock");
    real.mutexClockLock = next<MutexClockFunction> ("pthread_mutex_clocklock");
    real.rdLock = next<RwFunction> ("pthread_rwlock_rdlock");
    real.wrLock = next<RwFunction> ("pthread_rwlock_wrlock");
    real.tryRdLock = next<RwFunction> ("pthread_rwlock_tryrdlock");
    real.tryWrLock = next<RwFunction> ("pthread_rwlock_trywrlock");
    real.timedRdLock = next<RwTimedFunction> ("pthread_rwlock_timedrdlock");
    real.timedWrLock = next<RwTimedFunction> ("pthread_rwlock_timedwrlock");
    real.spinLock = next<SpinFunction> ("pthread_spin_lock");

    // Plain dlsym would hand back the condition variable functions of glibc 2.2.5, which do
    // not work on the condition variables of today's headers.
    real.condWait = next<CondWaitFunction> ("pthread_cond_wait", "GLIBC_2.3.2");
    real.condTimedWait = next<CondTimedFunction> ("pthread_cond_timedwait", "GLIBC_2.3.2");
    real.condClockWait = next<CondClockFunction> ("pthread_cond_clockwait");
    real.semWait = next<SemFunction> ("sem_wait");
    real.semTimedWait = next<SemTimedFunction> ("sem_timedwait");

    void* warmUp[4];
    ::backtrace (warmUp, 4);
}

std::string demangle (const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle (name, nullptr, nullptr, &status);
    std::string result = (status == 0 && readable != nullptr) ? readable : name;
    std::free (readable);
    return result;
}

/** The function at an offset in an object file, from its full symbol table (the plug-in
    module exports only its entry points, so dladdr cannot name its functions). */
std::string functionFromSymbolTable (const char* objectPath, size_t offset)
{
    // The same few call sites come up again and again; addr2line runs once for each.
    static std::map<std::pair<std::string, size_t>, std::string> known;
    const auto key = std::make_pair (std::string (objectPath), offset);

    if (const auto found = known.find (key); found != known.end())
        return found->second;

    char command[4096];
    std::snprintf (command, sizeof (command), "addr2line -f -C -e '%s' 0x%zx 2>/dev/null", objectPath, offset);
    std::string name;

    if (FILE* pipe = ::popen (command, "r"))
    {
        char line[2048];

        if (std::fgets (line, sizeof (line), pipe) != nullptr)
            name.assign (line, std::strcspn (line, "\n"));

        ::pclose (pipe);
    }

    if (name == "??")
        name.clear();

    known[key] = name;
    return name;
}

/** A frame as "function (object)", or "object+offset" when nothing names it. */
std::string describeFrame (void* address)
{
    Dl_info info{};

    if (::dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        return "?";

    const char* slash = std::strrchr (info.dli_fname, '/');
    const std::string object = slash != nullptr ? slash + 1 : info.dli_fname;

    if (info.dli_sname != nullptr)
        return demangle (info.dli_sname) + " (" + object + ")";

    // The return address is one past the call; the byte before it is inside the caller.
    const auto offset = (size_t) ((char*) address - (char*) info.dli_fbase) - 1;
    const auto name = functionFromSymbolTable (info.dli_fname, offset);

    if (! name.empty())
        return name + " (" + object + ")";

    char text[32];
    std::snprintf (text, sizeof (text), "+0x%zx", offset);
    return object + text;
}
} // namespace

//==============================================================================
namespace RealtimeGuard
{
void arm() noexcept { armed = true; }
void disarm() noexcept { armed = false; }
int eventCount() noexcept { return numEvents.load(); }
void clear() noexcept { numEvents = 0; }

std::vector<std::string> describeEachEvent()
{
    std::vector<std::string> texts;
    const int n = std::min (numEvents.load(), maxEvents);

    for (int i = 0; i < n; ++i)
    {
        const auto& e = events[i];
        std::string text = std::string (e.what) + ":";

        // Frame 0 is record(), frame 1 the replacement that called it.
        for (int f = 2; f < e.numFrames && f < 14; ++f)
            text += "\n    " + describeFrame (e.frames[f]);

        texts.push_back (text + "\n");
    }

    if (numEvents.load() > maxEvents)
        texts.push_back ("... and " + std::to_string (numEvents.load() - maxEvents) + " more\n");

    return texts;
}

std::string describeEvents()
{
    std::string text;

    for (const auto& e : describeEachEvent())
        text += e;

    return text;
}
} // namespace RealtimeGuard

//==============================================================================
// The allocator.
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        record ("malloc");
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        record ("calloc");
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size) noexcept
    {
        record ("realloc");
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        if (pointer != nullptr)
            record ("free");

        __libc_free (pointer);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        record ("memalign");
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        record ("aligned_alloc");
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        record ("posix_memalign");

        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* p = __libc_memalign (alignment, size);

        if (p == nullptr && size != 0)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        record ("valloc");
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        record ("pvalloc");
        return __libc_pvalloc (size);
    }

    //==============================================================================
    // Locks and waits.
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        record ("pthread_mutex_lock");
        return real.mutexLock (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
    {
        record ("pthread_mutex_trylock");
        return real.mutexTryLock (m);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) noexcept
    {
        record ("pthread_mutex_timedlock");
        return real.mutexTimedLock (m, t);
    }

    int pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t c, const timespec* t) noexcept
    {
        record ("pthread_mutex_clocklock");
        return real.mutexClockLock (m, c, t);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
    {
        record ("pthread_rwlock_rdlock");
        return real.rdLock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
    {
        record ("pthread_rwlock_wrlock");
        return real.wrLock (l);
    }

    int pthread_rwlock_tryrdlock (pthread_rwlock_t* l) noexcept
    {
        record ("pthread_rwlock_tryrdlock");
        return real.tryRdLock (l);
    }

    int pthread_rwlock_trywrlock (pthread_rwlock_t* l) noexcept
    {
        record ("pthread_rwlock_trywrlock");
        return real.tryWrLock (l);
    }

    int pthread_rwlock_timedrdlock (pthread_rwlock_t* l, const timespec* t) noexcept
    {
        record ("pthread_rwlock_timedrdlock");
        return real.timedRdLock (l, t);
    }

    int pthread_rwlock_timedwrlock (pthread_rwlock_t* l, const timespec* t) noexcept
    {
        record ("pthread_rwlock_timedwrlock");
        return real.timedWrLock (l, t);
    }

    int pthread_spin_lock (pthread_spinlock_t* l) noexcept
    {
        record ("pthread_spin_lock");
        return real.spinLock (l);
    }

    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        record ("pthread_cond_wait");
        return real.condWait (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        record ("pthread_cond_timedwait");
        return real.condTimedWait (c, m, t);
    }

    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const timespec* t)
    {
        record ("pthread_cond_clockwait");
        return real.condClockWait (c, m, clock, t);
    }

    int sem_wait (sem_t* s)
    {
        record ("sem_wait");
        return real.semWait (s);
    }

    int sem_timedwait (sem_t* s, const timespec* t)
    {
        record ("sem_timedwait");
        return real.semTimedWait (s, t);
    }
}
