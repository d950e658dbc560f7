// Threads, events, waits, critical sections, thread-local slots, interlocked operations, and the
// named mutexes and mappings shared between processes (checked with forked children).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "registry.h"
#include "winthread.h"

namespace {

// Runs `body` in a forked child and returns its exit code (-1 when it did not exit normally).
int InChild(const std::function<int()>& body) {
    // fork copies the whole process, and the child leaves through _exit so that none of the
    // parent's copied atexit handlers or static destructors run in it, and gtest reports nothing
    // from it. Only the low eight bits of body's return reach WEXITSTATUS, so bodies return small
    // codes.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    // A failed waitpid and a child ended by a signal both give -1. A normal exit always gives 0 to
    // 255, so -1 can't be mistaken for one.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A name no other test run shares.
std::string UniqueName(const char* stem) {
    // For example, stem "mutex" in a process with pid 4242, inside test
    // IsRecursiveOwnedAndOpenedByName, gives "mutex.4242.IsRecursiveOwnedAndOpenedByName". The pid
    // keeps concurrent runs apart, and the test name keeps the tests within one run apart. It must
    // be called inside a running test, where current_test_info is set.
    return std::string(stem) + "." + std::to_string(getpid()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Thread routine: it stores the id the new thread sees for itself through out. Its return value
// becomes the thread's exit code, which the test reads back with GetExitCodeThread.
DWORD ReportOwnId(void* out) {
    *static_cast<DWORD*>(out) = GetCurrentThreadId();
    return 77;
}

TEST(Threads, RunReportTheirIdAndExitCodeAndAreJoinedByTheWait) {
    DWORD seen = 0, id = 0;
    HANDLE t = CreateThread(nullptr, 0x20000, ReportOwnId, &seen, 0, &id);
    ASSERT_NE(t, nullptr);
    // The wait returns only once the thread has ended, and that is what orders ReportOwnId's write
    // to seen before the reads below.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen, id);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 77u);
    // A zero timeout only polls. It must still report the ended thread as signalled, not consume
    // that state.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_TRUE(CloseHandle(t));
}

// Both fields are atomics because the probe thread writes them while the test thread reads them.
// priority starts at -99, a value none of the checks expect, so a probe that never ran can't pass
// them.
struct SuspendedProbe {
    std::atomic<bool> ran{false};
    std::atomic<int> priority{-99};
};
DWORD ProbeRun(void* p) {
    auto* probe = static_cast<SuspendedProbe*>(p);
    probe->priority = GetThreadPriority(GetCurrentThread());
    probe->ran = true;
    return 0;
}

TEST(Threads, SuspendedStartWaitsForResumeAndPriorityIsRecorded) {
    SuspendedProbe probe;
    HANDLE t = CreateThread(nullptr, 0, ProbeRun, &probe, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(t, nullptr);
    // While the thread is suspended, a zero-timeout wait must time out, and the exit code must
    // read STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
    // The priority is set before the thread has run. ProbeRun then checks that the thread sees the
    // same value for itself.
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_ABOVE_NORMAL);
    // ResumeThread returns the previous suspend count: 1 from CREATE_SUSPENDED. Dropping it to
    // zero lets the thread start.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.priority, THREAD_PRIORITY_ABOVE_NORMAL);
    CloseHandle(t);
    // Setting another thread's priority must leave the calling thread at normal priority.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

DWORD Nothing(void*) {
    return 0;
}

TEST(Threads, ADuplicatedHandleOutlivesItsClosedSource) {
    HANDLE t = CreateThread(nullptr, 0, Nothing, nullptr, CREATE_SUSPENDED, nullptr);
    HANDLE copy = nullptr;
    // DUPLICATE_CLOSE_SOURCE closes t as part of the duplication. From here on, only copy refers
    // to the still-suspended thread.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    EXPECT_FALSE(CloseHandle(t)) << "the source was closed by the duplication";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    // The thread was created suspended, so resuming it through copy is what lets the next wait
    // finish.
    ResumeThread(copy);
    EXPECT_EQ(WaitForSingleObject(copy, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(copy));
}

TEST(Handles, UnknownAndClosedHandlesAreRefused) {
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(e));
    // A value that was never handed out as a handle is refused, just like a closed one.
    EXPECT_FALSE(CloseHandle((HANDLE)(uintptr_t)0x12345678));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

// ---- events and waits ----

TEST(Events, ManualResetReleasesEveryWaitUntilResetAutoResetOnlyOne) {
    // secondWait is what a second zero-timeout wait returns after a single SetEvent. A manual
    // event stays signalled (WAIT_OBJECT_0). An auto event was taken by the first wait
    // (WAIT_TIMEOUT).
    struct Case {
        BOOL manual;
        DWORD secondWait;
    } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
    for (const Case& c : cases) {
        HANDLE e = CreateEventA(nullptr, c.manual, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait) << "manual=" << c.manual;
        // The auto-reset case is already unsignalled here, yet ResetEvent must still succeed.
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
        CloseHandle(e);
    }
    // An event created with its initial state TRUE is signalled before any SetEvent.
    HANDLE initially = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(initially, 0), WAIT_OBJECT_0);
    CloseHandle(initially);
}

struct Relay {
    HANDLE go;
    HANDLE done;
    std::atomic<int> woken{0};
};
DWORD WaitAndReport(void* p) {
    auto* r = static_cast<Relay*>(p);
    // Only a wait that actually succeeded is counted. woken is atomic because all four threads add
    // to it.
    if (WaitForSingleObject(r->go, INFINITE) == WAIT_OBJECT_0) r->woken++;
    return 0;
}

TEST(Events, ASetWakesEveryBlockedWaiterOfAManualEvent) {
    Relay r;
    r.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> threads;
    for (int i = 0; i < 4; ++i) threads.push_back(CreateThread(nullptr, 0, WaitAndReport, &r, 0, nullptr));
    // Some threads may not have reached their wait yet. A manual event stays set until it is
    // reset, so those late waiters still pass, and woken reaches 4 either way.
    SetEvent(r.go);
    // A wait-all on the four thread handles returns only once every thread has ended, so woken is
    // final when it is read.
    EXPECT_EQ(WaitForMultipleObjects((DWORD)threads.size(), threads.data(), TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(r.woken, 4);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(r.go);
}

TEST(Events, NamesAreSharedWithinTheProcess) {
    std::string name = UniqueName("event");
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // The second create hands back the existing object. Only GetLastError tells found apart from
    // made.
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Waits, AnyReturnsTheSignalledIndexAllNeedsEveryObject) {
    HANDLE e[3];
    for (HANDLE& h : e) h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(e[2]);
    // Only e[2] is set, so wait-any returns its index as WAIT_OBJECT_0 + 2.
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForSingleObject(e[2], 0), WAIT_TIMEOUT) << "the auto-reset event was taken";

    SetEvent(e[0]);
    SetEvent(e[1]);
    // e[2] was taken above, so not all three are signalled. The wait-all times out and must leave
    // e[0] and e[1] set.
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e[0], 0), WAIT_OBJECT_0) << "a failed wait-all takes nothing";
    // The check above took e[0] again, while e[1] is still set. Setting e[0] and e[2] makes all
    // three signalled at once.
    SetEvent(e[0]);
    SetEvent(e[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);
    // A successful wait-all takes every auto-reset event it waited on.
    for (HANDLE h : e) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    for (HANDLE h : e) CloseHandle(h);
    // A count of zero is refused outright.
    EXPECT_EQ(WaitForMultipleObjects(0, e, FALSE, 0), WAIT_FAILED);
}

// ---- critical sections, thread-local slots, interlocked ----

struct Counter {
    // value is only changed under lock, and atomicValue only through InterlockedIncrement. Either
    // way, both must reach 4 threads × 20000 = 80000.
    CRITICAL_SECTION lock;
    long value = 0;
    volatile LONG atomicValue = 0;
};
DWORD Bump(void* p) {
    auto* c = static_cast<Counter*>(p);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&c->lock);
        // Each enter is matched by a leave. A section that was not recursive would block this
        // thread on itself at the second enter.
        EnterCriticalSection(&c->lock); // recursive for its owner
        ++c->value;
        LeaveCriticalSection(&c->lock);
        LeaveCriticalSection(&c->lock);
        InterlockedIncrement(&c->atomicValue);
    }
    return 0;
}

TEST(CriticalSections, AreRecursiveAndExcludeOtherThreads) {
    Counter c;
    InitializeCriticalSection(&c.lock);
    HANDLE t[4];
    for (HANDLE& h : t) h = CreateThread(nullptr, 0, Bump, &c, 0, nullptr);
    // The counts are read only after all four threads have ended, so no increment is still
    // running.
    WaitForMultipleObjects(4, t, TRUE, INFINITE);
    EXPECT_EQ(c.value, 80000);
    EXPECT_EQ(c.atomicValue, 80000);
    EnterCriticalSection(&c.lock);
    // The owner's TryEnter succeeds and nests, so two leaves are needed before the section is
    // deleted.
    EXPECT_TRUE(TryEnterCriticalSection(&c.lock));
    LeaveCriticalSection(&c.lock);
    LeaveCriticalSection(&c.lock);
    DeleteCriticalSection(&c.lock);
    for (HANDLE h : t) CloseHandle(h);
}

// tryResult starts TRUE, so the check for FALSE passes only if the rival really made its try.
// inside is atomic because two threads touch it.
struct Rival {
    CRITICAL_SECTION* lock;
    HANDLE tried;
    BOOL tryResult = TRUE;
    std::atomic<bool> inside{false};
};
DWORD EnterAgainstHolder(void* p) {
    auto* r = static_cast<Rival*>(p);
    // This runs while the main thread holds the section twice, so the try must fail.
    r->tryResult = TryEnterCriticalSection(r->lock);
    // tried is set after tryResult is written, so the main thread reads the result only once it
    // exists.
    SetEvent(r->tried);
    EnterCriticalSection(r->lock); // spins, then sleeps until the holder leaves
    r->inside = true;
    LeaveCriticalSection(r->lock);
    return 0;
}

// A section held (twice) by one thread refuses another's try, and lets its blocked enter in once
// the holder has left as often as it entered.
TEST(CriticalSections, AHeldSectionRefusesATryAndWakesABlockedEnterOnTheLastLeave) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);
    // Aggregate initialisation sets lock and tried, and leaves tryResult and inside at their
    // defaults.
    Rival r{&lock, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE t = CreateThread(nullptr, 0, EnterAgainstHolder, &r, 0, nullptr);
    // The 10 s limits make a hung rival fail the test instead of blocking the whole run.
    ASSERT_EQ(WaitForSingleObject(r.tried, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(r.tryResult);
    LeaveCriticalSection(&lock);
    // After one of the two leaves, the section is still held, so the rival can't have got in.
    EXPECT_FALSE(r.inside) << "still held once";
    LeaveCriticalSection(&lock);
    // The rival ends only after it has entered, set inside and left, so inside must be true after
    // this wait.
    ASSERT_EQ(WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(r.inside);
    EXPECT_TRUE(TryEnterCriticalSection(&lock)) << "free again";
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
    CloseHandle(t);
    CloseHandle(r.tried);
}

// Increment and Decrement return the new value, while Exchange, ExchangeAdd and CompareExchange
// return the old one. Trace: 5→6→5. Exchange(9) returns 5. Add 3 returns 9 and leaves 12.
// Comparand 7 ≠ 12 leaves 12. Comparand 12 stores 1.
TEST(Interlocked, OperationsReturnWhatWindowsReturns) {
    volatile LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12) << "no exchange when the comparand differs";
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
}

// seenBefore starts non-null, so reading null proves the new thread read its own empty slot rather
// than leaving the field untouched.
struct SlotProbe {
    DWORD slot;
    void* seenBefore = (void*)1;
    void* seenAfter = nullptr;
};
DWORD UseSlot(void* p) {
    auto* s = static_cast<SlotProbe*>(p);
    s->seenBefore = TlsGetValue(s->slot);
    // This value differs from the 7 the main thread stored, so a single shared slot would show up
    // in the main thread's read.
    TlsSetValue(s->slot, (void*)(uintptr_t)0xBEEF);
    s->seenAfter = TlsGetValue(s->slot);
    return 0;
}

TEST(ThreadLocalSlots, HoldOneValuePerThread) {
    SlotProbe s;
    s.slot = TlsAlloc();
    ASSERT_NE(s.slot, TLS_OUT_OF_INDEXES);
    EXPECT_TRUE(TlsSetValue(s.slot, (void*)(uintptr_t)7));
    HANDLE t = CreateThread(nullptr, 0, UseSlot, &s, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(s.seenBefore, nullptr) << "a new thread starts empty";
    EXPECT_EQ(s.seenAfter, (void*)(uintptr_t)0xBEEF);
    // The error is set first so that the read's clearing of it can be seen.
    SetLastError(1234);
    EXPECT_EQ(TlsGetValue(s.slot), (void*)(uintptr_t)7);
    EXPECT_EQ(GetLastError(), 0u) << "a successful read clears the last error";
    EXPECT_TRUE(TlsFree(s.slot));
    EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));
}

// ---- named mutexes and mappings ----

TEST(NamedMutex, IsRecursiveOwnedAndOpenedByName) {
    std::string name = UniqueName("mutex");
    // Before any create, opening by name fails with ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
    // m, again and opened all refer to one mutex, which the second create found by name.
    HANDLE again = CreateMutexA(nullptr, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    EXPECT_NE(opened, nullptr);

    // Ownership belongs to the thread, not the handle. A take through opened nests, a release
    // through again counts down, and a third release fails with ERROR_NOT_OWNER.
    EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0) << "the owner may take it again";
    EXPECT_TRUE(ReleaseMutex(again));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m)) << "no longer owned";
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_OWNER);
    for (HANDLE h : {m, again, opened}) CloseHandle(h);
    // Closing the last of the three handles removes the name.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr) << "gone with its last handle";
}

TEST(NamedMutex, ExcludesOtherProcessesAndTimesOut) {
    std::string name = UniqueName("mutex");
    // The parent owns the mutex from creation because bInitialOwner is TRUE.
    HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(m, nullptr);
    // Exit code 10 means the open failed, and 11 means the wait did not time out.
    int code = InChild([&] {
        HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        if (!mine) return 10;
        return WaitForSingleObject(mine, 50) == WAIT_TIMEOUT ? 0 : 11;
    });
    EXPECT_EQ(code, 0) << "held by the parent, so the child's wait must time out";
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(NamedMutex, AnOwnerThatEndsHandsItOverAbandoned) {
    std::string name = UniqueName("mutex");
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    // The child takes the mutex and exits without releasing it.
    int code = InChild([&] {
        HANDLE mine = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        return mine && WaitForSingleObject(mine, INFINITE) == WAIT_OBJECT_0 ? 0 : 1; // ends holding it
    });
    ASSERT_EQ(code, 0);
    // The parent's wait then reports the abandonment, and the parent becomes the owner.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m)) << "an abandoned mutex is owned by the waiter";
    // Once released, the mutex is free again and is taken plainly, no longer reported as
    // abandoned.
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ReleaseMutex(m);
    CloseHandle(m);
}

// Children forked from a process that has used named objects inherit its descriptors; they must
// still make, open and let go of a name one at a time. Otherwise a child can lock a mutex that
// another is still setting up, or one that the last holder's close has just removed while others
// open the name afresh, and two processes hold "the" mutex at once.
TEST(NamedMutex, ForkedProcessesOpeningAndClosingOneNameShareOneMutex) {
    // This handle stays open until the very end, so every fork below happens with named objects in
    // use.
    HANDLE first = CreateMutexA(nullptr, FALSE, UniqueName("before").c_str()); // named objects in use
    ASSERT_NE(first, nullptr);
    struct Shared {
        std::atomic<int> ready, inside, overlaps, entries;
    };
    // The counters live in an anonymous MAP_SHARED mapping, so the children's updates are seen by
    // the parent and by each other. The placement new below zero-initialises them.
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* shared = new (memory) Shared{};
    constexpr int kChildren = 6, kRounds = 300;
    const std::string name = UniqueName("race");
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        if (pid == 0) {
            // This spin barrier holds every child until all six have started, so their creates,
            // waits and closes overlap as much as possible.
            ++shared->ready;
            while (shared->ready < kChildren) sched_yield();
            for (int i = 0; i < kRounds; ++i) {
                HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
                // A child exits with 1 if it cannot make or take the mutex.
                if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) _exit(1);
                // exchange returns the previous value. A 1 means another process was between its
                // wait and its reset of inside, so two held the mutex at once.
                if (shared->inside.exchange(1)) ++shared->overlaps;
                ++shared->entries;
                shared->inside = 0;
                ReleaseMutex(m);
                CloseHandle(m); // often the last holder: the name goes
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    // A child left waiting on a mutex wiped under it never wakes: the guard stops it.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (pid_t pid : children) {
        int status = 0;
        // Each child is polled every millisecond against one 60-second deadline shared by all of
        // them, not a fresh one per child.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > guard) {
                // After SIGKILL, the blocking waitpid reaps the child. The status then shows a
                // signal, so the expectation below fails.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(1000);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child hung or failed";
    }
    EXPECT_EQ(shared->overlaps.load(), 0) << "two processes held the mutex at once";
    // Every round must have entered exactly once: 6 × 300 = 1800.
    EXPECT_EQ(shared->entries.load(), kChildren * kRounds);
    munmap(memory, sizeof(Shared));
    CloseHandle(first);
}

TEST(NamedMapping, IsSharedWithOtherProcessesUnderTheMutex) {
    std::string name = UniqueName("shared");
    HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
    // INVALID_HANDLE_VALUE gives a mapping of 0x10000 bytes that is backed by no file.
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, name.c_str());
    ASSERT_NE(map, nullptr);
    // A size of 0 maps the whole mapping.
    auto* counter = static_cast<volatile uint32_t*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(*counter, 0u) << "a new mapping is zero-filled";

    constexpr int kChildren = 3, kRounds = 500;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            // Each child opens both objects by name rather than using the handles it inherited
            // from the parent.
            HANDLE cm = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
            HANDLE cmap = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
            auto* shared = static_cast<volatile uint32_t*>(MapViewOfFile(cmap, FILE_MAP_ALL_ACCESS, 0, 0, 4));
            if (!cm || !shared) _exit(1);
            for (int i = 0; i < kRounds; ++i) {
                WaitForSingleObject(cm, INFINITE);
                // The read and the write are separate steps, so only the mutex keeps increments
                // from being lost. Exactly 3 × 500 = 1500 shows the exclusion held across
                // processes.
                uint32_t v = *shared;
                *shared = v + 1;
                ReleaseMutex(cm);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(*counter, (uint32_t)(kChildren * kRounds));
    // The cast drops volatile for UnmapViewOfFile's parameter.
    EXPECT_TRUE(UnmapViewOfFile((const void*)counter));
    CloseHandle(map);
    CloseHandle(m);
}

TEST(NamedMapping, ANameLeftByEndedProcessesIsMadeAfresh) {
    std::string name = UniqueName("stale");
    int code = InChild([&] {
        // The only holder maps the name, writes 42 and exits without unmapping or closing.
        HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, name.c_str());
        auto* v = static_cast<uint32_t*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!v) return 1;
        *v = 42;
        return 0; // ends without closing anything
    });
    ASSERT_EQ(code, 0);
    // Once that holder has ended, the name can no longer be opened.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, name.c_str());
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS) << "made afresh, not found existing";
    auto* v = static_cast<uint32_t*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    // The new mapping is zero-filled, so the 42 was not carried over.
    EXPECT_EQ(*v, 0u);
    *v = 7;
    // While this process holds it, another process finds it with its contents.
    code = InChild([&] {
        // While the parent still holds the mapping, a create in a second process finds it rather
        // than making a new one.
        HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, name.c_str());
        if (GetLastError() != ERROR_ALREADY_EXISTS) return 2;
        auto* seen = static_cast<uint32_t*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 4));
        return seen && *seen == 7 ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    UnmapViewOfFile(v);
    CloseHandle(map);
}

TEST(NamedMapping, ViewsMustStartOnTheGranularityAndStayInside) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // The granularity is 0x10000, and every view offset below must be a multiple of it.
    EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
    // This mapping is 0x20000 bytes, which is two granules.
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
    ASSERT_NE(map, nullptr);
    // Trace of the cases: (0,0) maps everything. (0x10000,0x10000) is exactly the second granule.
    // (0x10000,0) maps the rest. 0x1000 is off-granule. 0x20000 starts at the end. 0x10000+0x10001
    // ends one byte past it.
    struct Case {
        DWORD offset;
        SIZE_T bytes;
        bool ok;
    } cases[] = {
        {0, 0, true}, {0x10000, 0x10000, true}, {0x10000, 0, true}, {0x1000, 16, false},
        {0x20000, 16, false}, {0x10000, 0x10001, false},
    };
    for (const Case& c : cases) {
        void* view = MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, c.offset, c.bytes);
        EXPECT_EQ(view != nullptr, c.ok) << std::hex << c.offset << " " << c.bytes;
        if (view) {
            // A flush length of 0 covers the whole view.
            EXPECT_TRUE(FlushViewOfFile(view, 0));
            EXPECT_TRUE(UnmapViewOfFile(view));
        }
    }
    // An address that MapViewOfFile never returned is refused.
    EXPECT_FALSE(UnmapViewOfFile(&info));
    // A mapping with no file behind it and a size of zero is refused.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    CloseHandle(map);
}

}  // namespace
