// The headless driver run through the real backend: ticks, input, clock and
// the commands that write files. The script ending or `quit` ends the
// process, so those steps run inside death tests.

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/state_table.h"
#include "platform/platform.h"
#include "platform/screen/graphics.h"
#include "platform/screen/palette.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// A fresh start directory holding the script; the test runs with it current
// and the previous directory comes back at the end.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    // Unique per test and process: test runs go in parallel.
    dir = fs::temp_directory_path() /
          (std::string("korvidaz-test-headless-") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    ClearStateTable();
    while (KeyWaiting()) KeyRead();
  }
  void TearDown() override {
    PlatformReset();
    fs::current_path(previous);
    ClearStateTable();
    fs::remove_all(dir);
  }
  void Start(const std::string& script, bool ega = false) {
    std::ofstream(dir / "script.kzs", std::ios::binary) << script;
    // Through the command line, as the program does.
    std::vector<const char*> args{"korvidaz", "--headless", "--script", "script.kzs"};
    if (ega) args.push_back("--ega");
    args.push_back(nullptr);
    BindPlatformValues();
    PlatformStart(
        ParsePlatformOptions(static_cast<int>(args.size()) - 1, const_cast<char**>(args.data())));
  }
  struct Seen {
    int buttons, x, y;
  };
  static Seen Tick() {
    NextTick();
    Seen s{};
    PointerRead(s.buttons, s.x, s.y);
    return s;
  }
  fs::path previous, dir;
};

using HeadlessDeathTest = Headless;

}  // namespace

TEST_F(HeadlessDeathTest, TicksInputAndClockFollowTheScript) {
  Start(
      "mouse 10 20\n"
      "press left\n"
      "release\n"  // pressed and released between ticks: still read as pressed
      "wait 2\n"
      "mouse 30 40\n"  // overtaken in the same tick
      "click 50 60 right\n"
      "key up\n"
      "type aå\n"
      "clock 07:45\n"
      "wait 1\n");
  Seen s = Tick();
  EXPECT_EQ(s.buttons, 1);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 20);
  EXPECT_EQ(Tick().buttons, 0);  // the second tick of wait 2
  EXPECT_FALSE(KeyWaiting());
  s = Tick();
  EXPECT_EQ(s.buttons, 2);
  EXPECT_EQ(s.x, 50);
  EXPECT_EQ(s.y, 60);
  const TimeOfDay before = ClockRead();
  s = Tick();  // release, wait 1
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.x, 50);
  Tick();  // keys and clock, wait 1
  const std::uint8_t keys[] = {0, 72, 'a', 0x86};
  for (std::uint8_t k : keys) {
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(KeyRead(), k);
  }
  EXPECT_FALSE(KeyWaiting());
  const TimeOfDay t = ClockRead();
  EXPECT_EQ(t.hour, 7);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredth, 0);
  EXPECT_TRUE(before.hour != 7 || before.minute != 45 || before.second != 0 ||
              before.hundredth != 0);  // the real time until the script sets it
  EXPECT_EXIT(Tick(), ::testing::ExitedWithCode(0), "^$");  // the script ran out
}

TEST_F(HeadlessDeathTest, FilesGoToTheStartDirectoryWhateverIsCurrent) {
  double setpoint = 0;
  int hooks = 0;
  static int* hookCount = nullptr;
  hookCount = &hooks;
  std::uint8_t block[6] = {1, 2, 3, 4, 5, 6};
  // Bound before the script is read, as the program does: `set` names are
  // checked against the bindings.
  BindReal("Setpoint", &setpoint, true, [] { ++*hookCount; });
  Start(
      "mouse 12 34\n"
      "wait 1\n"
      "set Setpoint 42.5\n"
      "state out.json\n"
      "log tape.bin\n"
      "shot screen.png\n"
      "wait 1\n"
      "quit\n"
      "state never.json\n");
  BindLogBlock(block, sizeof block);
  std::string reason;
  ASSERT_TRUE(PlatformOpenGraphics(reason)) << reason;
  SetFillStyle(1, 12);
  Bar(0, 0, 9, 4);

  Tick();
  fs::create_directories(dir / "project");
  fs::current_path(dir / "project");  // as when a project is open
  Tick();
  EXPECT_EQ(setpoint, 42.5);
  EXPECT_EQ(hooks, 1);
  const std::string json = ReadFile((dir / "out.json").string());
  EXPECT_NE(json.find("\"Setpoint\": 42.5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"MouseX\": 12,\n  \"MouseY\": 34"), std::string::npos) << json;
  EXPECT_NE(json.find("\"MouseVisible\": false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Ticks\": " + std::to_string(TickCount())), std::string::npos) << json;
  EXPECT_EQ(ReadFile((dir / "tape.bin").string()), std::string("\1\2\3\4\5\6"));

  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "screen.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 640);
  EXPECT_EQ(cairo_image_surface_get_height(png), 480);
  EXPECT_EQ(cairo_image_surface_get_format(png), CAIRO_FORMAT_RGB24);
  const auto pixel = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(png) +
                               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(png);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(0, 0), kPalette[12]);
  EXPECT_EQ(pixel(9, 4), kPalette[12]);
  EXPECT_EQ(pixel(10, 4), kPalette[0]);
  EXPECT_EQ(pixel(9, 5), kPalette[0]);
  cairo_surface_destroy(png);

  EXPECT_EXIT(Tick(), ::testing::ExitedWithCode(0), "^$");
  EXPECT_FALSE(fs::exists(dir / "never.json"));
  EXPECT_FALSE(fs::exists(dir / "project" / "never.json"));
}

TEST_F(HeadlessDeathTest, ShotOfTheEgaScreenIs350Rows) {
  Start("shot ega.png\n", true);
  std::string reason;
  ASSERT_TRUE(PlatformOpenGraphics(reason)) << reason;
  EXPECT_EXIT(Tick(), ::testing::ExitedWithCode(0), "^$");
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "ega.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 640);
  EXPECT_EQ(cairo_image_surface_get_height(png), 350);
  cairo_surface_destroy(png);
}

TEST_F(HeadlessDeathTest, RunTimeFaultsNameTheLineAndExitTwo) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"wait 1\nset Running 5\n", "^script line 2: Running takes true or false, not \"5\"\n$"},
      {"# no such directory\nstate nodir/s.json\n",
       "^script line 2: cannot write nodir/s.json: No such file or directory\n$"},
      {"log tape.bin\n",
       "^script line 1: cannot write tape.bin: the program has no sample store\n$"},
  };
  static bool running = false;
  for (const Case& k : cases) {
    ClearStateTable();
    BindFlag("Running", &running, true);
    Start(k.script);
    EXPECT_EXIT(for (;;) Tick(), ::testing::ExitedWithCode(2), k.message) << k.script;
  }
}

TEST_F(HeadlessDeathTest, ABadScriptStopsTheStart) {
  EXPECT_EXIT(Start("mouse 1 2\nwait 1\nmove 3 4\n"), ::testing::ExitedWithCode(2),
              "^script line 3: unknown command \"move\"\n$");
  // A value no module has bound for set is refused before the run.
  ClearStateTable();
  EXPECT_EXIT(Start("wait 1\nset Setpoint 5\n"), ::testing::ExitedWithCode(2),
              "^script line 2: \"Setpoint\" is not a value set may write\n$");
}
