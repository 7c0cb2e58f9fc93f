/*
 * Runs the recording checker over simulated recordings and expects it to pass untouched ones and
 * reject altered ones. Each test fills a ProjectRecord through Record, and Check hands the checker
 * the log buffer, its recorded length and the constants stored in that same record. Editing either
 * the log or the constants can therefore make the two disagree. The answer is a flag plus a reason
 * text, which the tests print.
 */
#include <gtest/gtest.h>

#include <functional>

#include "analysis/recording.h"
#include "assignment/genuine.h"
#include "tests/support/assignment_support.h"

namespace {

using namespace assignment_test;

GenuineCheck Check(const ProjectRecord& r) {
  return CheckRecording(r.LogBuffer, RecordedLength(r.LogBuffer), RecordConstants(r));
}

TEST(Genuine, EveryRecordingTheProgramMakesPasses) {
  static ProjectRecord record;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Record(RandomScenario(seed), record);
    const GenuineCheck c = Check(record);
    EXPECT_TRUE(c.genuine) << "seed " << seed << ": " << c.reason;
  }
}

// A loop that overshoots a 10 % step, with a level nudge and a hand-valve
// nudge before it: what a student hands in.
Scenario Overshooting() {
  Scenario s;
  s.constants.TankVolume = 8;
  s.constants.ValveTimeConstant = 20;
  s.constants.GaugeTimeConstant = 40;
  s.curve = ValveCurve::kEqualPercent;
  s.xp = 20;
  s.reset = 30;
  s.setpoint = 40;
  s.actions = {
      {200, Act::kLevelNudge, 1, 30}, {800, Act::kInletNudge, -1, 40}, {2400, Act::kSetpoint, 50}};
  return s;
}

TEST(Genuine, TheThreeForgeriesAreFlagged) {
  static ProjectRecord record;
  const struct {
    const char* name;
    std::function<void(ProjectRecord&)> forge;
  } cases[] = {
      {"the level curve edited to overshoot less",
       [](ProjectRecord& r) {
         Record(Overshooting(), r);
         EditLevelCurve(r, 0.3);
       }},
      {"made on another plant, its constants edited to this one's",
       [](ProjectRecord& r) {
         // The simulated plant has volume 9.6 and gauge time constant 32, while PutPlant makes the
         // record claim 8 and 40. The valve time constant and curve agree on both sides.
         Scenario other = Overshooting();
         other.constants.TankVolume = 8 * 1.2;
         other.constants.GaugeTimeConstant = 40 * 0.8;
         Record(other, r);
         PutPlant(r, Overshooting().constants, ValveCurve::kEqualPercent);
       }},
      {"an ideal curve written into the file",
       [](ProjectRecord& r) {
         Record(Overshooting(), r);
         FabricateIdealCurve(r, 1200, 40, 50, 30);
       }},
  };
  Record(Overshooting(), record);
  // The unedited recording must pass first, or the rejections below would prove nothing about the
  // edits.
  ASSERT_TRUE(Check(record).genuine) << Check(record).reason;
  for (const auto& c : cases) {
    // Each forge function calls Record before it edits, so no case builds on the previous one's
    // changes.
    c.forge(record);
    const GenuineCheck check = Check(record);
    EXPECT_FALSE(check.genuine) << c.name;
    std::printf("%s: %s\n", c.name, check.reason.c_str());
  }
}

}  // namespace
