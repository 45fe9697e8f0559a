// Catches what must not happen on the audio thread: the test program that links RealtimeGuard.cpp
// replaces malloc, calloc, realloc, free and the aligned allocators, and wraps the pthread mutex,
// read-write lock, condition variable and semaphore waits. While a thread is armed, every such
// call it makes is recorded with its call stack. (libstdc++'s operator new and delete call malloc
// and free, so they are caught there.) Link it into one program only: it replaces the allocator
// of the whole process, and it does not mix with a sanitizer, which replaces it too.
#pragma once

#include <string>
#include <vector>

namespace RealtimeGuard
{
/** Starts recording on the calling thread. */
void arm() noexcept;

/** Stops recording on the calling thread. */
void disarm() noexcept;

/** Events recorded since the last clear(), on any armed thread. */
int eventCount() noexcept;

/** One text per recorded event: what was called ("malloc", "pthread_mutex_lock" ...) and a
    colon, then one line for each of the first frames of its call stack, the guard's own frames
    left out. Call it disarmed: it allocates. */
std::vector<std::string> describeEachEvent();

/** All of them, one after the other. */
std::string describeEvents();

void clear() noexcept;

/** Arms the calling thread for its lifetime. */
struct Scope
{
    Scope() noexcept { arm(); }
    ~Scope() { disarm(); }
    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace RealtimeGuard
