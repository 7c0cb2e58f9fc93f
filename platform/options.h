// The command line read without leaving the program, so that each case can be
// tested; ParsePlatformOptions (platform.h) acts on the outcome.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

enum class OptionsOutcome { kRun, kHelp, kVersion, kBad };

// Reads argv[1..] into options. Options are the words beginning with "--";
// every other word is ignored here (the first may be the language switch,
// which the program reads). kBad comes with one line naming the fault in
// error. A --script file is read here whole (scriptText).
OptionsOutcome ReadPlatformOptions(int argc, const char* const* argv, PlatformOptions& options,
                                   std::string& error, const ProgramOptions& program = {});
// Every option the reader knows, in the order of its table, then the
// program's.
std::vector<std::string_view> PlatformOptionNames(const ProgramOptions& program = {});
