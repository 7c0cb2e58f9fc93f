// The whole state table, bound once at start-up in the order the state file
// lists its keys: what `state` writes and what `set` may change.
#pragma once

void BindStateValues();
