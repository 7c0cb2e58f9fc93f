// What the browser offers the platform: one thread, the page's own, and a
// storage whose directories have no rights to open them by path alone.

#include "platform/backend.h"
#include "platform/platform.h"

unsigned PlatformWorkerCount() { return 1; }

bool SystemHasPathHandles() { return false; }
