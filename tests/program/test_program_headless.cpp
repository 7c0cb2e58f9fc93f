// The real program run headless: what it writes, how it ends, how it refuses.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/harness.h"

namespace {

TEST(ProgramHeadless, WritesShotAndStateOnBothHeights) {
  for (const bool ega : {false, true}) {
    const std::string dir = MakeTempDir(ega ? "ega" : "vga");
    std::vector<std::string> args;
    if (ega) args.push_back("--ega");
    const RunResult run = RunKorvidaz(dir, args,
                                      "# the title waits for a click\n"
                                      "wait 2\n"
                                      "shot title.png\n"
                                      "state title.json\n"
                                      "quit\n"
                                      "shot never.png\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Shot shot = ReadShot(dir + "/title.png");
    ASSERT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, ega ? 350 : 480);
    EXPECT_EQ(shot.At(0, 0), 11);  // the title's background, colour slot 2
    const StateFile state = ReadState(dir + "/title.json");
    EXPECT_EQ(state.Number("MaxY"), ega ? 349 : 479);
    EXPECT_EQ(state.Number("GraphMode"), ega ? 1 : 2);
    EXPECT_TRUE(state.Flag("MouseVisible"));  // shown for the click that dismisses the title
    EXPECT_EQ(state.Array("ColourTable").size(), 40u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/never.png"));
  }
}

// A loopback port that was free a moment ago.
std::string FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return std::to_string(ntohs(a.sin_port));
}

// Unpaced unless a pass rate is given, or a controller outside is served:
// the bounds lie an order of magnitude away from what the other way of
// running would take.
TEST(ProgramHeadless, RunsPacedOnlyWithAPassRateOrTheModbusLink) {
  struct Case {
    std::vector<std::string> args;
    int ticks;
    double atLeast, below;  // seconds
  } cases[] = {
      {{}, 3000, 0.0, 20.0},                      // 90 s at the default pace
      {{"--pass-rate", "200"}, 100, 0.49, 1e9},   // a few ms unpaced
      {{"--modbus", FreePort()}, 20, 0.58, 1e9},  // at the default pace, unpaced a few ms
      {{"--modbus", FreePort(), "--pass-rate", "1000"}, 1000, 0.99, 20.0},  // 30 s at the default
  };
  for (const Case& c : cases) {
    const std::string dir = MakeTempDir("pace");
    const auto begun = std::chrono::steady_clock::now();
    const RunResult run = RunKorvidaz(dir, c.args, "wait " + std::to_string(c.ticks) + "\n");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GE(seconds, c.atLeast) << c.args.size() << " options, " << c.ticks << " ticks";
    EXPECT_LT(seconds, c.below) << c.args.size() << " options, " << c.ticks << " ticks";
    std::filesystem::remove_all(dir);
  }
}

// click NAME finds the button where the program drew it, on either height;
// a name that is not on the screen ends the run as a bad line would.
TEST(ProgramHeadless, ClicksNamedButtonsWhereTheyStand) {
  // The title, the project's name kept, "Create Directory ?" answered by
  // its OK, then the faceplate from the menu.
  const std::string start =
      "clock 09:05\nwait 2\nclick 320 200\nwait 2\nkey enter\nwait 2\nclick OK\nwait 2\n"
      "click 120 18\nwait 2\n";
  for (const bool ega : {false, true}) {
    const std::string dir = MakeTempDir(ega ? "ega" : "vga");
    const std::vector<std::string> args =
        ega ? std::vector<std::string>{"--ega"} : std::vector<std::string>{};
    RunResult run = RunKorvidaz(
        dir, args, start + "click AUTO\nclick SETP\nclick SETP\nclick BIAS right\nstate s.json\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const StateFile s = ReadState(dir + "/s.json");
    EXPECT_TRUE(s.Text("CurrentDirectory").ends_with("/NOBODY")) << s.Text("CurrentDirectory");
    EXPECT_TRUE(s.Flag("ControllerPanelOpen"));
    EXPECT_TRUE(s.Flag("AutoMode"));
    EXPECT_NEAR(s.Number("Setpoint"), 55.2, 1e-9);
    EXPECT_NEAR(s.Number("ControllerBias"), 39.9, 1e-9);  // from 40

    // OK is gone with its dialog; the faceplate's names with the faceplate.
    for (const char* late : {"OK", "CANCEL"}) {
      run = RunKorvidaz(dir, args, start + "click " + late + "\nshot never.png\n");
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.err, std::string("script line 11: no button ") + late + " on the screen\n");
    }
    run = RunKorvidaz(dir, args,
                      "clock 09:05\nwait 2\nclick 320 200\nwait 2\nkey enter\nwait 2\n"
                      "click OK\nwait 2\nclick SETP\nshot never.png\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "script line 9: no button SETP on the screen\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/never.png"));
  }
}

// The panels' buttons by name, each panel opened from its menu entry (zone k
// of the menu bar at x = 4 + 79 (k - 1) + 37); the captions of the system
// panel's are the language's, its names are not.
TEST(ProgramHeadless, PanelsNameTheirButtons) {
  const auto menu = [](int k) {
    return "click " + std::to_string(4 + 79 * (k - 1) + 37) + " 18\nwait 3\n";
  };
  const std::string script =
      "clock 09:05\nwait 2\nclick 320 200\nwait 2\nkey enter\nwait 2\nclick OK\nwait 2\n" +
      menu(5) + "click TANK\nclick SPEED right\nclick SYS-OK\nwait 3\n" + menu(6) +
      "click RUN\nwait 5\n" + menu(8) + menu(3) + "click CH1\nwait 2\nclick ZOOM\nwait 2\n" +
      "state s.json\n";
  for (const char* language : {"", "/S"}) {
    const std::string dir = MakeTempDir(*language ? "sv" : "en");
    std::vector<std::string> args;
    if (*language) args.push_back(language);
    const RunResult run = RunKorvidaz(dir, args, script);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const StateFile s = ReadState(dir + "/s.json");
    EXPECT_NEAR(s.Number("TankVolume"), 15.1, 1e-9);  // TANK
    EXPECT_NEAR(s.Number("SimSpeed"), 99.9, 1e-9);    // SPEED, right
    EXPECT_FALSE(s.Flag("SystemPanelOpen"));          // SYS-OK
    EXPECT_TRUE(s.Flag("RecordingOn"));               // the tape's RUN
    EXPECT_EQ(s.Number("ZoomFactor"), 2);             // the plotter's ZOOM
    EXPECT_EQ(s.Text("ChannelEnabled").substr(0, 6), "[false") << s.Text("ChannelEnabled");
  }
}

TEST(ProgramHeadless, RefusesBadScriptsBeforeDrawingAnything) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"wait 1\nfly 3 4\n", "script line 2: "},
      {"\n# fine\nwait 0\n", "script line 3: "},
      {"set NoSuchValue 3\n", "script line 1: "},
      {"click 10\n", "script line 1: "},
  };
  for (const Case& c : cases) {
    const std::string dir = MakeTempDir("bad");
    const RunResult run = RunKorvidaz(dir, {}, std::string(c.script) + "shot x.png\n");
    EXPECT_EQ(run.exitCode, 2) << c.script;
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "") << "nothing written before the refusal";
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
  }
}

TEST(ProgramHeadless, WordsThatAreNotOptionsStartNormally) {
  // Only the first word chooses the language; the others are ignored.
  const struct {
    std::vector<std::string> args;
    const char* language;
  } cases[] = {{{"-s"}, "English"}, {{"/S", "extra"}, "Swedish"}, {{"extra", "/s"}, "English"}};
  for (const auto& c : cases) {
    const std::string dir = MakeTempDir("words");
    const RunResult run =
        RunKorvidaz(dir, c.args, std::string(kToProcessScreen) + "state s.json\n");
    EXPECT_EQ(run.exitCode, 0) << c.args[0] << ": " << run.err;
    EXPECT_EQ(ReadState(dir + "/s.json").Text("Language"), c.language) << c.args[0];
  }
}

TEST(ProgramHeadless, CommandLineErrorsAndNoDisplay) {
  const std::string dir = MakeTempDir("args");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const Case cases[] = {
      {{"--headless"}, 2},   {{"--scale", "0"}, 2}, {{"--pass-rate", "fast"}, 2},
      {{"--frobnicate"}, 2}, {{"--version"}, 0},    {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    const RunResult run = RunKorvidaz(dir, c.args, "", false);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0];
    if (c.exitCode == 2) {
      EXPECT_NE(run.err, "") << c.args[0];
    }
  }
  // No display for the window: the start-up lines, then the error, exit 1.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  const RunResult run = RunKorvidaz(dir, {}, "", false);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("Graphics init error: "), std::string::npos) << run.out;
}

}  // namespace
