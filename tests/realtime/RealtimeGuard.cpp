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

// Every lock and wait function replaced, with the arguments it forwards, the symbol version to
// find (null for the default one), and whether glibc declares it noexcept (the waits are
// cancellation points, so they are not). The table makes the next definitions' table, their
// lookup and the replacements below.
#define BRISVANE_GUARDED_WAITS(X)                                                                                                          \
    X (pthread_mutex_lock, (pthread_mutex_t * m), (m), nullptr, noexcept)                                                                  \
    X (pthread_mutex_trylock, (pthread_mutex_t * m), (m), nullptr, noexcept)                                                               \
    X (pthread_mutex_timedlock, (pthread_mutex_t * m, const timespec* t), (m, t), nullptr, noexcept)                                       \
    X (pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const timespec* t), (m, c, t), nullptr, noexcept)                       \
    X (pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l), nullptr, noexcept)                                                              \
    X (pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l), nullptr, noexcept)                                                              \
    X (pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l), nullptr, noexcept)                                                           \
    X (pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l), nullptr, noexcept)                                                           \
    X (pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const timespec* t), (l, t), nullptr, noexcept)                                   \
    X (pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const timespec* t), (l, t), nullptr, noexcept)                                   \
    X (pthread_spin_lock, (pthread_spinlock_t * l), (l), nullptr, noexcept)                                                                \
    X (pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t * m), (c, m), "GLIBC_2.3.2", )                                              \
    X (pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t * m, const timespec* t), (c, m, t), "GLIBC_2.3.2", )                   \
    X (pthread_cond_clockwait, (pthread_cond_t * c, pthread_mutex_t * m, clockid_t clock, const timespec* t), (c, m, clock, t), nullptr, ) \
    X (sem_wait, (sem_t * s), (s), nullptr, )                                                                                              \
    X (sem_timedwait, (sem_t * s, const timespec* t), (s, t), nullptr, )

/** The next definition of each, as the headers declare it. */
struct NextFunctions
{
#define BRISVANE_NEXT_MEMBER(name, parameters, arguments, version, exceptions) decltype (&::name) name;
    BRISVANE_GUARDED_WAITS (BRISVANE_NEXT_MEMBER)
#undef BRISVANE_NEXT_MEMBER
};

NextFunctions real;

// Before main and before any other thread: the lock functions are looked up once. (dlsym
// itself may allocate; the allocator needs no lookup.) Plain dlsym would hand back the
// condition variable functions of glibc 2.2.5, which do not work on the condition variables of
// today's headers: those are looked up by version. The unwinder is warmed up too, so that the
// first recording does not load libgcc_s on an armed thread.
__attribute__ ((constructor (101))) void findNextFunctions()
{
#define BRISVANE_LOOK_UP(name, parameters, arguments, version, exceptions) real.name = next<decltype (real.name)> (#name, version);
    BRISVANE_GUARDED_WAITS (BRISVANE_LOOK_UP)
#undef BRISVANE_LOOK_UP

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
    // Locks and waits: each records its name and calls the next definition.
#define BRISVANE_REPLACEMENT(name, parameters, arguments, version, exceptions) \
    int name parameters exceptions                                             \
    {                                                                          \
        record (#name);                                                        \
        return real.name arguments;                                            \
    }
    BRISVANE_GUARDED_WAITS (BRISVANE_REPLACEMENT)
#undef BRISVANE_REPLACEMENT
}
