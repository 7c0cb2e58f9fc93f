/*
 * Turns a pass rate into steady-clock deadlines and waits for them in short slices, each serving
 * the Modbus link or sleeping, then checking for end signals.
 */
#include "platform/pace.h"

#include <time.h>

#include <algorithm>

#include "platform/backend.h"
#include "platform/modbus_server.h"

namespace {

// A slow pass rate must not hold back SIGTERM.
constexpr PaceClock::duration kLongestSleep = std::chrono::milliseconds(50);

PaceClock::duration Period(double passRate) {
  // The floor keeps a zero or negative rate from breaking the division; the longest period is 1000
  // seconds.
  return std::chrono::duration_cast<PaceClock::duration>(
      std::chrono::duration<double>(1.0 / std::max(passRate, 0.001)));
}

}  // namespace

PaceClock::time_point NextPassDeadline(PassSchedule& schedule, double passRate) {
  const auto period = Period(passRate);
  const auto now = PaceClock::now();
  schedule.next += period;
  // A fresh schedule starts at the clock's epoch, so normally its first deadline is now.
  if (schedule.next < now - period) schedule.next = now;
  return schedule.next;
}

PaceClock::duration LinkShare(double passRate) {
  return std::min<PaceClock::duration>(Period(passRate) / 4, std::chrono::milliseconds(1));
}

void PaceWait(PaceClock::time_point t, PaceClock::duration least) {
  for (bool first = true;; first = false) {
    const auto now = PaceClock::now();
    // The first round runs even when t has passed, so a late pass still serves the link.
    if (!first && now >= t) return;
    const auto until = std::min(t, now + kLongestSleep);
    if (ModbusListening()) {
      ModbusServeUntil(until, first ? least : PaceClock::duration::zero());
    } else if (now < until) {
      const auto ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
      const timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      // A signal cuts this sleep short; the loop then works out the remaining wait afresh.
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
    }
    PlatformCheckSignals();
  }
}
