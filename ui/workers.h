// The door to the platform for work that spreads over cores: how many
// threads it may use (one where the system gives no more).
#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

inline unsigned WorkerCount() { return PlatformWorkerCount(); }

// Runs work() on up to threads threads (0: every worker), this one among
// them, never more than n items need; each call takes items from a counter
// of the caller's until none is left. A thread the system will not give is
// work the others do.
template <typename Work>
void RunOnWorkers(int n, unsigned threads, Work work) {
  if (threads == 0) threads = WorkerCount();
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max(n, 1)));
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& t : pool) t.join();
}
