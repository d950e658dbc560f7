// Holds the window's presents to the display's refresh, as a flip that waits for the vertical
// blank does: each present on the sdl backend waits for the next refresh after the one that showed
// the frame before, so that the window never shows more frames than the display refreshes, and the
// game's loop never runs faster than that. The refreshes lie on one grid from the first present on
// (a late frame takes the next refresh after it, the ones it missed are not made up). Waits sleep.
// The rate is the display's, 60 Hz where it gives none. The headless backend never waits here: its
// time is virtual.
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "internal.h"

namespace plat::detail {
namespace {
constexpr int kDefaultRefreshHz = 60;

struct PaceState {
    std::mutex lock;
    int refreshHz = kDefaultRefreshHz;
    bool started = false;
    int64_t lastRefreshUs = 0;                 // when the last present was shown
    std::function<int64_t()> nowUs;            // the clock; the steady clock when empty
    std::function<void(int64_t)> sleepUntilUs; // a real sleep when empty
};
PaceState& S() {
    static PaceState* s = new PaceState; // never destroyed: presents may come during exit
    return *s;
}

int64_t SteadyNowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A refresh period in whole microseconds, rounded up so that the rate is never exceeded.
int64_t PeriodUs(int hz) {
    return (1000000 + hz - 1) / hz;
}
}  // namespace

void SetRefreshRate(int hz) {
    PaceState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.refreshHz = hz > 0 ? hz : kDefaultRefreshHz;
}

void WaitForRefresh() {
    PaceState& s = S();
    std::function<void(int64_t)> sleepUntil;
    int64_t due = 0;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        const int64_t now = s.nowUs ? s.nowUs() : SteadyNowUs();
        if (!s.started) {
            s.started = true;
            s.lastRefreshUs = now;
            return;
        }
        const int64_t period = PeriodUs(s.refreshHz);
        due = s.lastRefreshUs + period;
        if (due < now)
            due += (now - due + period - 1) / period * period; // the first refresh not yet gone by
        s.lastRefreshUs = due;
        if (due <= now)
            return;
        sleepUntil = s.sleepUntilUs;
    }
    if (sleepUntil) {
        sleepUntil(due);
    } else {
        using namespace std::chrono;
        std::this_thread::sleep_until(steady_clock::time_point(microseconds(due)));
    }
}

void ResetRefreshPace() {
    PaceState& s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.refreshHz = kDefaultRefreshHz;
    s.started = false;
    s.lastRefreshUs = 0;
}

}  // namespace plat::detail

namespace plat {

void SetPresentClockForTests(std::function<int64_t()> nowUs, std::function<void(int64_t)> sleepUntilUs) {
    detail::PaceState& s = detail::S();
    std::lock_guard<std::mutex> guard(s.lock);
    s.nowUs = std::move(nowUs);
    s.sleepUntilUs = std::move(sleepUntilUs);
}

}  // namespace plat
