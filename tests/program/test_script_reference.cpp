// The headless reference (docs/headless.md) against the real program: its
// state-file table names every key in the program's order, and `set` writes
// exactly the values the table marks.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

// Holds the written reference and the running program to each other in both directions. The
// Markdown table is parsed into keys with a type and a set mark. One test compares their names and
// order with a state file the program writes; the other builds a script from the marks, checks
// that the marked values arrive, and then that the program refuses each unmarked key. Both sides
// are read as text line by line, so the layout of the table and of the state file matters.
struct DocumentedKey {
  std::string name;
  std::string type;
  bool settable;
};

// The rows of the reference's state-file table.
std::vector<DocumentedKey> DocumentedKeys() {
  std::istringstream doc(ReadFile(KORVIDAZ_SOURCE_DIR "/docs/headless.md"));
  // The type is compared with "flag" later, so its cell may have only one space on either side;
  // further padding would stay in the captured text. A third cell holding anything but "set" or
  // blanks makes the whole row drop out.
  const std::regex row(R"re(^\| `(\w+)` \| ([^|]*) \| (set)? *\|)re");
  std::vector<DocumentedKey> keys;
  bool inTable = false;
  for (std::string line; std::getline(doc, line);) {
    // A "### " subheading does not start with "## ", so it leaves the table open.
    if (line.starts_with("## ")) inTable = line == "## The state file";
    std::smatch m;
    if (inTable && std::regex_search(line, m, row)) keys.push_back({m[1], m[2], m[3].matched});
  }
  return keys;
}

// The keys of a state file, in the order written.
std::vector<std::string> KeysInOrder(const std::string& json) {
  const std::regex key(R"re(^  "(\w+)": )re");
  std::vector<std::string> keys;
  std::istringstream in(json);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, key)) keys.push_back(m[1]);
  }
  return keys;
}

TEST(ScriptReference, TheStateTableListsEveryKeyInTheProgramsOrder) {
  const std::vector<DocumentedKey> documented = DocumentedKeys();
  // Stops early if the heading or row layout changed and the parser found little.
  ASSERT_GT(documented.size(), 60u);
  const std::string dir = MakeTempDir("reference-keys");
  const RunResult r = RunKorvidaz(dir, {}, "state s.json\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  for (const DocumentedKey& key : documented) names.push_back(key.name);
  EXPECT_EQ(names, KeysInOrder(ReadFile(dir + "/s.json")));
  std::filesystem::remove_all(dir);
}

TEST(ScriptReference, SetWritesExactlyTheValuesMarkedSet) {
  const std::string dir = MakeTempDir("reference-set");
  std::string script;
  for (const DocumentedKey& key : DocumentedKeys()) {
    if (key.settable) script += "set " + key.name + (key.type == "flag" ? " true\n" : " 2\n");
  }
  RunResult r = RunKorvidaz(dir, {}, script + "state s.json\nquit\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const StateFile state = ReadState(dir + "/s.json");
  for (const DocumentedKey& key : DocumentedKeys()) {
    // Selecting one characteristic clears the other two.
    if (!key.settable || key.name.starts_with("Char")) continue;
    if (key.type == "flag") {
      EXPECT_TRUE(state.Flag(key.name)) << key.name;
    } else {
      EXPECT_EQ(state.Number(key.name), 2.0) << key.name;
    }
  }
  for (const DocumentedKey& key : DocumentedKeys()) {
    if (key.settable) continue;
    // A refused line ends the run with code 2, so each key needs a run of its own.
    r = RunKorvidaz(dir, {}, "set " + key.name + " 1\n");
    EXPECT_EQ(r.exitCode, 2) << key.name;
    EXPECT_TRUE(r.err.starts_with("script line 1: ")) << key.name << ": " << r.err;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
