// The door to the platform for work that spreads over cores: how many
// threads it may use (one where the system gives no more).
#pragma once

#include "platform/platform.h"

inline unsigned WorkerCount() { return PlatformWorkerCount(); }
