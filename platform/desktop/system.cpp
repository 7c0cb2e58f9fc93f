// What the desktop's system offers the platform: every core, path handles.

#include <fcntl.h>

#include <algorithm>
#include <thread>

#include "platform/backend.h"
#include "platform/platform.h"

unsigned PlatformWorkerCount() { return std::max(1u, std::thread::hardware_concurrency()); }

bool SystemHasPathHandles() {
#if defined(O_PATH)
  return true;
#else
  return false;
#endif
}
