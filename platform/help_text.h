// The command line's texts, generated at build time by tools/mangen from
// docs/korvidaz.txt, the source of the man page too.
#pragma once

// "usage: korvidaz [/S | /s] [options]" and a line end.
extern const char kUsageLine[];
// The options, one term a line with its description beside it.
extern const char kOptionsText[];
// Every section of the manual after its synopsis, as terminal text.
extern const char kHelpText[];
