// Locks, the broadcast condition KrEvent, thread creation and the per-thread error value.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "krcgame_modules.h"
#include "krerrno.h"
#include "krevent.h"
#include "krlog.h"
#include "krthread.h"
#include "test_machine.h"

namespace {

// Holds the state shared between the test thread and its worker threads: the caller's lock that
// waiters give up while waiting, the event, the value being handed over, and a count of wakes or
// results.
struct Shared {
    KRLOCK lock;
    KrEvent event;
    int value = 0;
    std::atomic<int> woken{0};
};

// Reads the waiter count under the event's own lock so that the count is never read while it is
// being changed.
uint32_t Waiters(KrEvent* e) {
    KrLockEnter(&e->lock);
    uint32_t n = e->waiters;
    KrLockLeave(&e->lock);
    return n;
}

// Waits (with a guard against a hang, not a time measurement) until `n` threads wait.
bool UntilWaiting(KrEvent* e, uint32_t n) {
    // 20000 passes of about 1 ms each bound the wait at roughly 20 s, which only guards against a
    // hang.
    for (int i = 0; i < 20000; ++i) {
        if (Waiters(e) == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(KrEvents, ASignalWithNobodyWaitingIsLost) {
    Shared s;
    KrLockInit(&s.lock, 0);
    KrEventCreate(&s.event, nullptr);
    EXPECT_EQ(s.event.state, KR_EVENT_RESET);
    // The signal finds no waiter, so the state stays reset and the signal is not kept for a later
    // wait.
    KrEventSignal(&s.event);
    EXPECT_EQ(s.event.state, KR_EVENT_RESET);
    KrLockEnter(&s.lock);
    const KRTIME shortWait = {0, 20, 0};
    // A wait that times out returns 0, which shows the earlier signal was lost; it also removes
    // itself from the waiter count again.
    EXPECT_EQ(KrEventWait(&s.event, &s.lock, &shortWait), 0) << "times out: the signal was not kept";
    KrLockLeave(&s.lock);
    EXPECT_EQ(s.event.waiters, 0u);
    KrEventDestroy(&s.event);
    EXPECT_EQ(s.event.state, KR_EVENT_DESTROYED);
    KrLockDestroy(&s.lock);
}

DWORD WaitOnce(void* p) {
    auto* s = static_cast<Shared*>(p);
    KrLockEnter(&s->lock);
    // KrEventWait returns 1 when it is woken by a signal, and only then is the wake counted.
    if (KrEventWait(&s->event, &s->lock, nullptr) == 1) s->woken++;
    KrLockLeave(&s->lock);
    return 0;
}

TEST(KrEvents, OneSignalWakesEveryWaiterAndTheLastOneResetsIt) {
    Shared s;
    KrLockInit(&s.lock, 0);
    KrEventCreate(&s.event, nullptr);
    // A third argument of 1 starts the thread running at once, whereas 0 creates it held until
    // ResumeThread is called.
    HANDLE a = KrThreadCreate(WaitOnce, &s, 1, 0);
    HANDLE b = KrThreadCreate(WaitOnce, &s, 1, 0);
    ASSERT_TRUE(UntilWaiting(&s.event, 2));
    // A single signal is enough here because it wakes both waiters; the last one to leave sets the
    // state back to reset and brings the waiter count back to 0.
    KrEventSignal(&s.event);
    WaitForSingleObject(a, INFINITE);
    WaitForSingleObject(b, INFINITE);
    EXPECT_EQ(s.woken, 2);
    EXPECT_EQ(s.event.state, KR_EVENT_RESET);
    EXPECT_EQ(s.event.waiters, 0u);
    EXPECT_EQ(WaitForSingleObject(s.event.event, 0), WAIT_TIMEOUT) << "the event object is reset";
    CloseHandle(a);
    CloseHandle(b);
    KrEventDestroy(&s.event);
    KrLockDestroy(&s.lock);
}

// A consumer waits for values under the shared lock; the producer can only hand them over
// because the waiter gives the lock up while it waits.
DWORD Consume(void* p) {
    auto* s = static_cast<Shared*>(p);
    KrLockEnter(&s->lock);
    int taken = 0;
    // Producer and consumer share one event, and a signal wakes every waiter, so each side
    // re-tests value after waking and goes back to waiting if the wake was meant for the other
    // side.
    while (taken < 1000) {
        while (s->value == 0) KrEventWait(&s->event, &s->lock, nullptr); // re-test after waking
        s->value = 0;
        ++taken;
        // This signal wakes the producer that is waiting for value to return to 0; without it, the
        // producer would wait forever after the first hand-over.
        KrEventSignal(&s->event);
    }
    KrLockLeave(&s->lock);
    s->woken = taken;
    return 0;
}

TEST(KrEvents, WaitersGiveTheCallersLockUpAndHandOversAreNotLost) {
    Shared s;
    KrLockInit(&s.lock, 0);
    KrEventCreate(&s.event, nullptr);
    HANDLE consumer = KrThreadCreate(Consume, &s, 1, 0x20000);
    KrLockEnter(&s.lock);
    for (int i = 0; i < 1000; ++i) {
        while (s.value != 0) KrEventWait(&s.event, &s.lock, nullptr);
        s.value = 1;
        KrEventSignal(&s.event);
    }
    KrLockLeave(&s.lock);
    WaitForSingleObject(consumer, INFINITE);
    CloseHandle(consumer);
    EXPECT_EQ(s.woken, 1000);
    KrEventDestroy(&s.event);
    KrLockDestroy(&s.lock);
}

DWORD SetOwnErrno(void* p) {
    auto* seen = static_cast<uint32_t*>(p);
    // Read before any set in the new thread, so it shows the value a new thread starts with.
    seen[0] = KrErrorGet();
    KrErrorSet(0x30003);
    seen[1] = KrErrorGet();
    return 0;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(KrErrno, IsKeptPerThreadAndEveryReadOfZeroIsLoggedAsAFailedRead) {
    const std::string dir = kt::FreshTraceDir();
    KrErrorInit();
    KrErrorSet(0x10002);
    uint32_t seen[2] = {9, 9};
    HANDLE t = KrThreadCreate(SetOwnErrno, seen, 0, 0);
    // Creating the thread clears the caller's error to 0, which is why 0x10002 is set again before
    // the thread is resumed.
    EXPECT_EQ(KrErrorGet(), 0u) << "creating a thread ends with no error";
    KrErrorSet(0x10002);
    ResumeThread(t);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(seen[0], 0u) << "a new thread starts with no error";
    EXPECT_EQ(seen[1], 0x30003u);
    EXPECT_EQ(KrErrorGet(), 0x10002u) << "the other thread's value is its own";
    KrTraceMsg("marker");
    EXPECT_EQ(KrErrorGet(), 0x10002u);
    KrErrorSet(0);
    // Each read that returns 0 writes a KrCrit line, so these three reads must yield exactly three
    // lines after the marker.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KrErrorGet(), 0u);
    const std::string text = kt::ReadFile(dir + "/krtrace.txt");
    const std::string after = text.substr(text.find(") marker"));
    char line[96];
    std::snprintf(line, sizeof line, "level=KrCrit KrErrorGet: Failed to get per-thead error on thread 0x%x\r\n",
                  (unsigned)GetCurrentThreadId());
    EXPECT_EQ(Count(after, line), 3u) << after;
    // The non-zero reads before the marker line produce no line, so "KrErrorGet" appears exactly
    // three times.
    EXPECT_EQ(Count(after, "KrErrorGet"), 3u) << "a non-zero value is read without a line";
    KrTraceClose();
}

TEST(KrErrno, TheRequestLayerMakesTheKeyAndItsLastCleanupFreesIt) {
    const std::string dir = kt::FreshTraceDir();
    KrErrorCleanup();
    // Two inits need two cleanups: the first cleanup keeps the per-thread key, and only the second
    // one frees it.
    ASSERT_EQ(KrRqModuleInit(), 0);
    ASSERT_EQ(KrRqModuleInit(), 0);
    KrErrorSet(5);
    EXPECT_EQ(KrErrorGet(), 5u);
    KrRqModuleCleanup();
    KrErrorSet(6);
    EXPECT_EQ(KrErrorGet(), 6u) << "the first of two cleanups keeps the key";
    KrRqModuleCleanup();
    KrErrorSet(7);
    // Once the key is freed, setting a value fails and writes a trace line, and reading returns 0.
    EXPECT_EQ(KrErrorGet(), 0u) << "the last cleanup freed the key";
    EXPECT_NE(kt::ReadFile(dir + "/krtrace.txt").find("KrErrorSet: Failed to set per-thead error 0x00000007 on thread"),
              std::string::npos);
    ASSERT_EQ(KrRqModuleInit(), 0);
    KrErrorSet(8);
    EXPECT_EQ(KrErrorGet(), 8u) << "a new start makes it again";
    KrRqModuleCleanup();
    // Recreates the key so that later tests find a working per-thread error value.
    KrErrorInit();
    KrTraceClose();
}

TEST(KrErrno, WithoutItsKeyReadsZeroAndSettingIsReported) {
    const std::string dir = kt::FreshTraceDir();
    KrErrorCleanup();
    EXPECT_EQ(KrErrorGet(), 0u);
    KrErrorSet(5);
    EXPECT_EQ(KrErrorGet(), 0u);
    EXPECT_NE(kt::ReadFile(dir + "/krtrace.txt").find("KrErrorSet: Failed to set per-thead error 0x00000005 on thread"),
              std::string::npos);
    KrErrorInit();
    KrErrorSet(5);
    EXPECT_EQ(KrErrorGet(), 5u);
    KrTraceClose();
}

DWORD ReportRan(void* p) {
    *static_cast<std::atomic<bool>*>(p) = true;
    // The return value 3 becomes the thread's exit code, which GetExitCodeThread reads back.
    return 3;
}

TEST(KrThreads, CreateRunsOrHoldsTheThreadAndGivesAHandle) {
    std::atomic<bool> ran{false};
    HANDLE held = KrThreadCreate(ReportRan, &ran, 0, 0x20000);
    ASSERT_NE(held, nullptr);
    // A thread created with 0 is held, so its handle is not yet signaled and the function has not
    // run until ResumeThread is called.
    EXPECT_EQ(WaitForSingleObject(held, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ran);
    ResumeThread(held);
    WaitForSingleObject(held, INFINITE);
    EXPECT_TRUE(ran);
    DWORD code = 0;
    GetExitCodeThread(held, &code);
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(held));
}

}  // namespace
