// Threads and in-process synchronisation over pthreads: the handle table, the last error,
// threads (suspended start, exit code, recorded priority, joined when waited on), critical
// sections, events, the wait functions, thread-local storage slots and the system information.
// Named mutexes and file mappings are in win32_named.cpp.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>

#include "kernel_object.h"

namespace plat::detail {
namespace {

// Per-thread last error. The API functions set it, and so does LookupHandle when a handle is
// unknown; GetLastError reads it back.
thread_local DWORD t_lastError = 0;

// Handle values: multiples of 4 from 0x1000, like Windows handles; never reused while the table
// still holds them.
struct HandleTable {
    // Guards both objects and next. NewHandle, LookupHandle and DropHandle hold it only for the
    // map access itself.
    std::mutex lock;
    // Each entry holds a reference that keeps its object alive. DuplicateHandle adds a second
    // entry that shares the same object, so the object outlives any single CloseHandle.
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x1000;
};
HandleTable& Handles() {
    static HandleTable* table = new HandleTable; // lives until the process ends
    return *table;
}

}  // namespace

// Starts at next and steps by 4 past values in use, zero and INVALID_HANDLE_VALUE. For example,
// the first call returns 0x1000 and leaves next at 0x1004. Because values only climb, a closed
// value comes back only after next wraps around.
HANDLE NewHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> hold(t.lock);
    uintptr_t value = t.next;
    while (t.objects.count(value) != 0 || value == 0 || value == (uintptr_t)INVALID_HANDLE_VALUE) value += 4;
    t.next = value + 4;
    t.objects.emplace(value, std::move(object));
    return (HANDLE)value;
}

// Returns a shared reference, so the object stays alive after the lock is released even if another
// thread closes the handle meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.objects.find((uintptr_t)handle);
    if (it == t.objects.end()) {
        // Only a miss sets the last error; a hit leaves the caller's earlier error in place.
        t_lastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    return it->second;
}

// An unknown handle returns false without touching the last error; CloseHandle sets it.
bool DropHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> last; // released outside the table lock
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.objects.find((uintptr_t)handle);
    if (it == t.objects.end()) return false;
    // last is declared before hold, so it is destroyed after the lock is released. A destructor
    // such as ThreadObject's, which detaches the thread, therefore runs without the table lock.
    last = std::move(it->second);
    t.objects.erase(it);
    return true;
}

// One lock covers all waitable state: suspension, end and exit code, event signals and waiter
// lists. WaitObjects holds it across each check and take, so no other thread can consume a signal
// between the two.
std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Maps an errno value or a pthread return code to a Windows error code. Any code not listed
// becomes ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return 3; // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return 112; // ERROR_DISK_FULL
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
    }
}

namespace {

// ---- threads ----

struct ThreadObject : WaitableObject {
    ThreadObject() : WaitableObject(Kind::Thread) {}
    // A thread that no wait has joined is detached when its last reference goes, so the system
    // reclaims it once it exits.
    ~ThreadObject() override {
        if (started && !joined) pthread_detach(thread);
    }
    // ThreadMain sets ended only after the start routine returns, so a thread handle becomes
    // signalled at that point.
    bool SignalledLocked() const override { return ended; }

    pthread_t thread{};
    // CreateThread sets this only after pthread_create succeeds. The destructor and JoinEnded
    // touch thread only when it is true.
    bool started = false;
    LPTHREAD_START_ROUTINE start = nullptr;
    void* parameter = nullptr;
    // Under WaitLock.
    bool suspended = false;
    bool ended = false;
    // Stays zero until the new thread publishes its id. CreateThread waits on gate until it is
    // nonzero.
    DWORD tid = 0;
    // Reads STILL_ACTIVE until ThreadMain stores the start routine's return value.
    DWORD exitCode = STILL_ACTIVE;
    std::condition_variable gate; // tid published, resumed
    // Atomic and outside WaitLock, because only SetThreadPriority and GetThreadPriority use it.
    // The value is recorded and read back but never applied to the pthread.
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
    std::mutex joinLock;
    // joinLock ensures that at most one waiter calls pthread_join, even when several waits finish
    // together.
    bool joined = false; // under joinLock
};

// Null on threads not made by CreateThread, so priority calls on GetCurrentThread fall back to
// t_foreignPriority.
thread_local ThreadObject* t_self = nullptr;        // the running thread's object, when made here
thread_local int t_foreignPriority = THREAD_PRIORITY_NORMAL; // threads not made by CreateThread

// Not cached: a forked child's thread has a new id.
DWORD CurrentTid() {
    return (DWORD)syscall(SYS_gettid);
}

// Takes over the heap-held reference from CreateThread, so the object lives at least as long as
// this thread runs.
void* ThreadMain(void* raw) {
    auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(raw);
    std::shared_ptr<ThreadObject> self = *holder;
    delete holder;
    t_self = self.get();
    {
        std::unique_lock<std::mutex> hold(WaitLock());
        // Publishing tid and notifying under WaitLock releases CreateThread, which waits on the
        // same gate. The same gate then holds a CREATE_SUSPENDED thread here until ResumeThread
        // clears suspended.
        self->tid = CurrentTid();
        self->gate.notify_all();
        self->gate.wait(hold, [&] { return !self->suspended; });
    }
    DWORD code = self->start(self->parameter);
    {
        std::lock_guard<std::mutex> hold(WaitLock());
        // exitCode and ended change together under the lock, so GetExitCodeThread sees either
        // STILL_ACTIVE or the final code, never a mix.
        self->exitCode = code;
        self->ended = true;
        // Wakes the waiters that WaitObjects registered on this thread object.
        self->WakeWaitersLocked();
    }
    t_self = nullptr;
    return nullptr; // `self` may be the last reference: the object then detaches this thread
}

// Called after a successful wait on a thread. ended is set just before ThreadMain returns, so
// pthread_join waits only for those last steps. The thread is joined once; later waits skip it.
void JoinEnded(ThreadObject& t) {
    std::lock_guard<std::mutex> hold(t.joinLock);
    if (!t.joined && t.started) {
        pthread_join(t.thread, nullptr);
        t.joined = true;
    }
}

// ---- events ----

struct EventObject : WaitableObject {
    EventObject(bool manual, bool initial) : WaitableObject(Kind::Event), manualReset(manual), signalled(initial) {}
    bool SignalledLocked() const override { return signalled; }
    // An auto-reset event loses its signal to the wait that takes it, so one SetEvent releases one
    // waiter. A manual-reset event stays signalled until ResetEvent.
    void AcquireLocked() override {
        if (!manualReset) signalled = false;
    }
    const bool manualReset;
    bool signalled; // under WaitLock
};

struct NamedEvents {
    std::mutex lock;
    // weak_ptr entries do not keep an event alive. Once every handle to it is closed, the next
    // CreateEventA with that name makes a fresh event in the same map slot.
    std::map<std::string, std::weak_ptr<EventObject>> byName;
};
NamedEvents& Named() {
    static NamedEvents* n = new NamedEvents;
    return *n;
}

// The object as a waitable one (an event or a thread), or null.
std::shared_ptr<WaitableObject> AsWaitable(std::shared_ptr<KernelObject> object) {
    if (!object) return nullptr;
    // Mutexes and other kinds give null here. WaitForSingleObject sends mutexes elsewhere before
    // calling this.
    if (object->kind != KernelObject::Kind::Event && object->kind != KernelObject::Kind::Thread) return nullptr;
    return std::static_pointer_cast<WaitableObject>(std::move(object));
}

std::shared_ptr<WaitableObject> LookupWaitable(HANDLE handle) {
    return AsWaitable(LookupHandle(handle));
}

// Waits for one or all of the objects; returns the index of the one taken (0 for all), -1 on
// time-out.
// (A span, not a vector: a wait for one object takes nothing from the process heap.)
int WaitObjects(std::span<const std::shared_ptr<WaitableObject>> objects, bool all, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Lives on this stack while its address sits in each object's waiters list, so every exit path
    // below must remove it.
    Waiter me;
    std::unique_lock<std::mutex> hold(WaitLock());
    bool registered = false;
    int result = -1;
    for (;;) {
        // In wait-all mode nothing is taken until every object is signalled, so partial signals
        // are not consumed. With two auto-reset events and only the first set, neither is acquired
        // and the loop waits.
        if (all) {
            bool every = std::all_of(objects.begin(), objects.end(),
                                     [](const std::shared_ptr<WaitableObject>& o) { return o->SignalledLocked(); });
            if (every) {
                for (auto& o : objects) o->AcquireLocked();
                result = 0;
                break;
            }
        } else {
            // The lowest signalled index wins. If events 0 and 2 are both set, 0 is taken and
            // returned, and 2 stays set.
            for (size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->SignalledLocked()) {
                    objects[i]->AcquireLocked();
                    result = (int)i;
                    break;
                }
            }
            if (result >= 0) break;
        }
        // A zero time-out is a single poll and never registers. The loop also comes here after a
        // time-out sets milliseconds to 0 for the final look.
        if (milliseconds == 0) break;
        if (!registered) {
            // Registration happens once, after the first failed check, with the lock still held. A
            // signal between the check and the sleep is therefore not missed.
            for (auto& o : objects) o->waiters.push_back(&me);
            registered = true;
        }
        if (milliseconds == INFINITE) {
            // Spurious wake-ups and wakes from objects that are not yet ready simply loop back to
            // the checks.
            me.wake.wait(hold);
        } else if (me.wake.wait_until(hold, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
            // one last look below: a signal may have come with the time-out
            milliseconds = 0;
        }
    }
    if (registered) {
        for (auto& o : objects) {
            auto& w = o->waiters;
            w.erase(std::remove(w.begin(), w.end(), &me), w.end());
        }
    }
    hold.unlock();
    // A waker that took this waiter before it left the lists is between the lock and its notify.
    while (me.notifying.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    return result;
}

}  // namespace

}  // namespace plat::detail

using namespace plat::detail;

PLATAPI DWORD GetLastError(void) {
    return t_lastError;
}

PLATAPI void SetLastError(DWORD error) {
    t_lastError = error;
}

// Removes only this table entry. The object is freed when its last reference goes, whether another
// handle, a running thread or a wait in progress.
PLATAPI BOOL CloseHandle(HANDLE object) {
    if (!DropHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Works only within the current process, and ignores the access and inherit arguments. The new
// handle shares the object, so each handle needs its own CloseHandle.
PLATAPI BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD,
                             BOOL, DWORD options) {
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess() || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<KernelObject> object = LookupHandle(source);
    if (!object) return FALSE;
    HANDLE copy = NewHandle(object);
    if (!copy) return FALSE;
    // The source is dropped only after the copy is registered, so the object is never left without
    // a handle in between.
    if (options & DUPLICATE_CLOSE_SOURCE) DropHandle(source);
    *target = copy;
    return TRUE;
}

PLATAPI HANDLE GetCurrentProcess(void) {
    return (HANDLE)(intptr_t)-1;
}

PLATAPI HANDLE GetCurrentThread(void) {
    // This value is never in the handle table. Only SetThreadPriority and GetThreadPriority
    // recognise it; every other lookup fails on it.
    return (HANDLE)(intptr_t)-2;
}

PLATAPI DWORD GetCurrentProcessId(void) {
    return (DWORD)getpid();
}

PLATAPI DWORD GetCurrentThreadId(void) {
    return CurrentTid();
}

// Builds the object, starts the pthread and blocks until the thread has published its id, so
// threadId is valid on return. The handle is registered last. Security attributes are ignored.
PLATAPI HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                            DWORD* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    object->start = start;
    object->parameter = parameter;
    object->suspended = (flags & CREATE_SUSPENDED) != 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    constexpr SIZE_T kReserve = 1u << 20; // Windows reserves 1 MiB whatever the commit asked for
    // The stack is never smaller than 1 MiB. For example, a 64 KiB request becomes 1 MiB, while an
    // 8 MiB request is kept.
    pthread_attr_setstacksize(&attr, std::max<SIZE_T>(stackSize, kReserve));
    // Hands the new thread its own reference. It is deleted here only when the thread could not be
    // created.
    auto* holder = new std::shared_ptr<ThreadObject>(object);
    int rc = pthread_create(&object->thread, &attr, ThreadMain, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        SetLastError(ErrorFromErrno(rc));
        return nullptr;
    }
    object->started = true;
    {
        std::unique_lock<std::mutex> hold(WaitLock());
        // A suspended thread also gets past this wait, because ThreadMain publishes tid before it
        // checks suspended.
        object->gate.wait(hold, [&] { return object->tid != 0; });
    }
    if (threadId) *threadId = object->tid;
    return NewHandle(object);
}

// There is no suspend count. The call returns 1 if the thread was suspended and 0 otherwise, so a
// second resume returns 0.
PLATAPI DWORD ResumeThread(HANDLE thread) {
    auto object = LookupHandleAs<ThreadObject>(thread, KernelObject::Kind::Thread);
    if (!object) return (DWORD)-1;
    std::lock_guard<std::mutex> hold(WaitLock());
    DWORD previous = object->suspended ? 1 : 0;
    object->suspended = false;
    object->gate.notify_all();
    return previous;
}

PLATAPI BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    auto object = LookupHandleAs<ThreadObject>(thread, KernelObject::Kind::Thread);
    if (!object || !exitCode) return FALSE;
    std::lock_guard<std::mutex> hold(WaitLock());
    *exitCode = object->exitCode;
    return TRUE;
}

PLATAPI BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread == GetCurrentThread()) {
        if (t_self)
            t_self->priority = priority;
        else
            t_foreignPriority = priority;
        return TRUE;
    }
    auto object = LookupHandleAs<ThreadObject>(thread, KernelObject::Kind::Thread);
    if (!object) return FALSE;
    // Only stored for GetThreadPriority; scheduling is unchanged.
    object->priority = priority;
    return TRUE;
}

PLATAPI int GetThreadPriority(HANDLE thread) {
    if (thread == GetCurrentThread()) return t_self ? t_self->priority.load() : t_foreignPriority;
    auto object = LookupHandleAs<ThreadObject>(thread, KernelObject::Kind::Thread);
    if (!object) return THREAD_PRIORITY_ERROR_RETURN;
    return object->priority;
}

// ---- critical sections ----

PLATAPI void InitializeCriticalSection(CRITICAL_SECTION* section) {
    // A recursive mutex lets the owning thread enter again. Each Enter needs a matching Leave.
    section->impl = new std::recursive_mutex;
}

PLATAPI void DeleteCriticalSection(CRITICAL_SECTION* section) {
    delete static_cast<std::recursive_mutex*>(section->impl);
    section->impl = nullptr;
}

// A section held by another thread is usually left within a few microseconds: it is tried again
// for that long (as a Windows critical section's spin count does) before the thread blocks.
PLATAPI void EnterCriticalSection(CRITICAL_SECTION* section) {
    auto* mutex = static_cast<std::recursive_mutex*>(section->impl);
    if (mutex->try_lock()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(4);
    for (uint32_t round = 1;; ++round) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (mutex->try_lock()) return;
        // The clock is read only every 16th round to keep each spin cheap. Once the 4-microsecond
        // window has passed, the thread blocks in lock().
        if ((round & 15) == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    mutex->lock();
}

PLATAPI BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    // Also succeeds when the caller already owns the section.
    return static_cast<std::recursive_mutex*>(section->impl)->try_lock() ? TRUE : FALSE;
}

PLATAPI void LeaveCriticalSection(CRITICAL_SECTION* section) {
    static_cast<std::recursive_mutex*>(section->impl)->unlock();
}

// ---- events ----

PLATAPI HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
    std::shared_ptr<EventObject> object;
    bool existed = false;
    if (name && *name) {
        NamedEvents& n = Named();
        std::lock_guard<std::mutex> hold(n.lock);
        // operator[] inserts an empty weak_ptr for an unseen name, so lock() yields null and a new
        // event is made.
        auto& slot = n.byName[name];
        object = slot.lock();
        existed = object != nullptr;
        if (!object) {
            object = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
            slot = object;
        }
    } else {
        object = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE);
    }
    HANDLE handle = NewHandle(object);
    // Even on success the last error is set, so callers can tell a created event from an opened
    // one.
    if (handle) SetLastError(existed ? (DWORD)ERROR_ALREADY_EXISTS : (DWORD)ERROR_SUCCESS);
    return handle;
}

PLATAPI BOOL SetEvent(HANDLE event) {
    auto object = LookupHandleAs<EventObject>(event, KernelObject::Kind::Event);
    if (!object) return FALSE;
    // Waiters are taken under the lock but woken after it is released.
    WaitableObject::Taken taken;
    {
        std::lock_guard<std::mutex> hold(WaitLock());
        object->signalled = true;
        object->TakeWaitersLocked(&taken);
    }
    WakeTaken(taken);
    return TRUE;
}

PLATAPI BOOL ResetEvent(HANDLE event) {
    auto object = LookupHandleAs<EventObject>(event, KernelObject::Kind::Event);
    if (!object) return FALSE;
    std::lock_guard<std::mutex> hold(WaitLock());
    // Wakes nobody. A waiter that wakes later rechecks and finds the event unsignalled.
    object->signalled = false;
    return TRUE;
}

// ---- waits ----

PLATAPI DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::shared_ptr<KernelObject> any = LookupHandle(object);
    if (!any) return WAIT_FAILED;
    // A mutex is handed to WaitNamedMutex before the waitable check, which would reject it.
    if (any->kind == KernelObject::Kind::Mutex) return WaitNamedMutex(any, milliseconds);
    auto waitable = AsWaitable(std::move(any));
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // A one-element span over the local pointer, so the wait allocates nothing.
    int got = WaitObjects({&waitable, 1}, false, milliseconds);
    if (got < 0) return WAIT_TIMEOUT;
    if (waitable->kind == KernelObject::Kind::Thread) JoinEnded(static_cast<ThreadObject&>(*waitable));
    return WAIT_OBJECT_0;
}

PLATAPI DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !objects) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holding these references for the whole wait means closing a handle mid-wait cannot free an
    // object being waited on.
    std::vector<std::shared_ptr<WaitableObject>> list;
    for (DWORD i = 0; i < count; ++i) {
        auto waitable = LookupWaitable(objects[i]);
        if (!waitable) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        list.push_back(std::move(waitable));
    }
    int got = WaitObjects(list, waitAll != FALSE, milliseconds);
    if (got < 0) return WAIT_TIMEOUT;
    for (auto& w : list) {
        // In wait-all mode every listed thread has ended and each is joined; otherwise only the
        // thread at the returned index is joined.
        if (w->kind == KernelObject::Kind::Thread && (waitAll || w == list[got]))
            JoinEnded(static_cast<ThreadObject&>(*w));
    }
    // For example, if the second handle was taken, the result is WAIT_OBJECT_0 + 1.
    return WAIT_OBJECT_0 + (DWORD)got;
}

// ---- thread-local storage ----

PLATAPI DWORD TlsAlloc(void) {
    pthread_key_t key;
    // Created with no destructor, so values still stored when a thread exits are not cleaned up.
    int rc = pthread_key_create(&key, nullptr);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return TLS_OUT_OF_INDEXES;
    }
    static_assert(sizeof(pthread_key_t) <= sizeof(DWORD), "a key fits a slot index");
    // A key that casts to TLS_OUT_OF_INDEXES would read as failure to the caller, so it is deleted
    // instead of returned.
    if ((DWORD)key == TLS_OUT_OF_INDEXES) { // never handed out as a slot
        pthread_key_delete(key);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return TLS_OUT_OF_INDEXES;
    }
    return (DWORD)key;
}

PLATAPI BOOL TlsFree(DWORD index) {
    if (index == TLS_OUT_OF_INDEXES || pthread_key_delete((pthread_key_t)index) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

PLATAPI void* TlsGetValue(DWORD index) {
    if (index == TLS_OUT_OF_INDEXES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Clears the last error so a stored null can be told apart from a failed call.
    SetLastError(ERROR_SUCCESS);
    return pthread_getspecific((pthread_key_t)index);
}

PLATAPI BOOL TlsSetValue(DWORD index, void* value) {
    if (index == TLS_OUT_OF_INDEXES || pthread_setspecific((pthread_key_t)index, value) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

PLATAPI void GetSystemInfo(SYSTEM_INFO* info) {
    *info = SYSTEM_INFO{};
    info->dwPageSize = (DWORD)sysconf(_SC_PAGESIZE);
    info->dwAllocationGranularity = 0x10000;
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // Falls back to 1 when sysconf fails or reports no online processors.
    info->dwNumberOfProcessors = processors > 0 ? (DWORD)processors : 1;
    info->dwActiveProcessorMask = 1;
    info->lpMinimumApplicationAddress = (void*)(uintptr_t)0x10000;
    info->lpMaximumApplicationAddress = (void*)(uintptr_t)0x7FFFFFFEFFFFull;
}
