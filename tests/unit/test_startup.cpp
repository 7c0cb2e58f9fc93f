// Start-up and shutdown run for real on the headless platform, each in a
// child process of its own (they end the process), in a directory of their
// own with the colour file and the script.
#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "archive/recovery.h"
#include "config/colours.h"
#include "config/texts.h"
#include "tests/support/harness.h"
#include "ui/services.h"

namespace {

namespace fs = std::filesystem;

// The palette colour of one pixel of a shot, as 0xRRGGBB; -1 when unreadable.
long ShotPixel(const fs::path& png, int x, int y) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  long rgb = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::uint32_t v = 0;
    std::memcpy(&v, data + y * stride + x * 4, 4);
    rgb = v & 0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return rgb;
}

// How many pixels of rows y1..y2 of a shot have the colour.
int CountInRows(const fs::path& png, std::uint32_t rgb, int y1, int y2) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  int count = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = y1; y <= y2; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        count += (v & 0xFFFFFF) == rgb;
      }
    }
  }
  cairo_surface_destroy(s);
  return count;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // Paths are UTF-8 in every file: the state file must show this one as
    // the file system has it.
    top_ = fs::temp_directory_path() / ("korvidaz-startup-" + std::to_string(getpid()));
    dir_ = top_ / "åäö";
    fs::remove_all(top_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(top_);
  }
  fs::path start_, top_, dir_;
};

// The child, as the program's entry runs it: the options, the start-up, the
// first step of the initial state, a stand-in for the main loop (one
// release) and the shutdown, with the start-up messages going to a file.
[[noreturn]] void RunProgram(const char* language) {
  std::freopen("stdout.txt", "w", stdout);
  BindStartupValues();
  BindLanguageValue();
  BindScreenValues();
  BindColourTableValue();
  std::string words[] = {"korvidaz", language, "--headless", "--script", "script.txt", "--ega"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(),
                  words[4].data(), words[5].data(), nullptr};
  const PlatformOptions options = ParsePlatformOptions(6, argv);
  StartUp(6, argv, options);
  RecoveryReset();  // as the program's own start: no tape of an earlier test is unsaved
  std::ofstream("started") << "yes";
  ReadStartDirectory();
  WaitForRelease();
  Shutdown();
}

TEST_F(StartupTest, StartsWithTitleAndClickAndEndsWithFarewellAndClick) {
  // Slot 2 (the background) 13 instead of 11, and a word on line 11.
  std::ofstream("korvidaz.cfg", std::ios::binary)
      << "1 13 5 14 1\r\n15 1 1\r\n15 1 1\r\n4 1 14 15\r\n7 1 1 14\r\n7 1 1 14\r\n"
         "15 1 1\r\n9 7\r\n15 7 1 4 1 4 9 5\r\n14\r\n10 one 4\r\n";
  std::ofstream("script.txt") << "shot title.png\n"
                                 "state title.json\n"
                                 "wait 1\n"
                                 "click 100 100\n"
                                 "wait 1\n"
                                 "shot farewell.png\n"
                                 "state farewell.json\n"
                                 "click 100 100\n";
  EXPECT_EXIT(RunProgram("/s"), ::testing::ExitedWithCode(0), "");

  EXPECT_EQ(ReadFile("started"), "yes");
  const std::string out = ReadFile("stdout.txt");
  EXPECT_EQ(out.rfind("korvidaz.cfg line 11: \"one\" is not a number, using defaults for the rest\n"
                      "Microsoft Mouse ",
                      0),
            0u)
      << out;
  EXPECT_TRUE(out.ends_with(" !")) << "the mouse line has no line end: " << out;

  const std::string state = ReadFile("title.json");
  EXPECT_NE(state.find("\"Language\": \"Swedish\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"ProjectName\": \"NOBODY\""), std::string::npos) << state;
  // The initial state, after the title, reads the start directory.
  EXPECT_NE(state.find("\"StartDirectory\": \"\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"ColourTable\": [1, 13, 5, 14, 1, 15,"), std::string::npos) << state;
  EXPECT_NE(state.find("10, 1, 4]"), std::string::npos) << "defaults after the word: " << state;
  EXPECT_NE(state.find("\"GraphMode\": 1"), std::string::npos) << state;
  EXPECT_NE(state.find("\"MaxX\": 639"), std::string::npos) << state;
  EXPECT_NE(state.find("\"MaxY\": 349"), std::string::npos) << state;
  ASSERT_TRUE(fs::current_path().string().ends_with("/åäö"));
  EXPECT_NE(state.find("\"CurrentDirectory\": \"" + fs::current_path().string() + "\""),
            std::string::npos)
      << state;

  EXPECT_NE(
      ReadFile("farewell.json").find("\"StartDirectory\": \"" + fs::current_path().string() + "\""),
      std::string::npos);

  // Row 0 in the background read from the file, the blue frame from row 1.
  EXPECT_EQ(ShotPixel("title.png", 320, 0), 0xFF55FF);
  EXPECT_EQ(ShotPixel("title.png", 0, 1), 0x0000AA);
  EXPECT_EQ(ShotPixel("title.png", 100, 349), 0x0000AA);
  EXPECT_EQ(ShotPixel("farewell.png", 320, 0), 0xFF55FF);
  EXPECT_EQ(ShotPixel("farewell.png", 6, 100), 0xAA0000);
  // The yellow maker's name on the title; on the farewell only its text at
  // row 174.
  constexpr std::uint32_t kYellow = 0xFFFF55;
  EXPECT_GT(CountInRows("title.png", kYellow, 110, 150), 0);
  EXPECT_EQ(CountInRows("farewell.png", kYellow, 110, 150), 0);
  EXPECT_GT(CountInRows("farewell.png", kYellow, 160, 190), 0);
}

TEST_F(StartupTest, WithoutAScreenItSaysWhyAndEndsWithCodeOne) {
  auto run = [] {
    std::freopen("stdout.txt", "w", stdout);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    PlatformOptions options;
    std::string program = "korvidaz";
    char* argv[] = {program.data(), nullptr};
    StartUp(1, argv, options);
    std::exit(5);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "");
  const std::string out = ReadFile("stdout.txt");
  EXPECT_EQ(out.rfind("NO (korvidaz.cfg) file found !\n"
                      "Using D E F A U L T  Values !\n"
                      "Microsoft Mouse ",
                      0),
            0u)
      << out;
  // The error continues the mouse line.
  EXPECT_NE(out.find(" !Graphics init error: "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\n")) << out;
}

}  // namespace
