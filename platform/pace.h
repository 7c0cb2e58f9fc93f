// The pace of the passes, kept by the window and by a paced headless run.
#pragma once

#include <chrono>

using PaceClock = std::chrono::steady_clock;

// Each pass's deadline is one period after the last one's; after a pass
// that ran more than a period late the schedule starts afresh from now
// rather than racing to catch up.
struct PassSchedule {
  PaceClock::time_point next{};
};
// The deadline of the coming pass. Called once per pass.
PaceClock::time_point NextPassDeadline(PassSchedule& schedule, double passRate);
// What the Modbus link is given of a pass whose wait is gone: a quarter of
// the period, at most a millisecond, so that an overrunning loop neither
// starves the link nor is held up by it.
PaceClock::duration LinkShare(double passRate);
// Headless: waits until t, serving the Modbus link meanwhile (at least once,
// with least of its share) or sleeping, and answering the end signals.
void PaceWait(PaceClock::time_point t, PaceClock::duration least);
