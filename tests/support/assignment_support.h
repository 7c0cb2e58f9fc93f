// Recordings for the grader's tests: genuine ones made by the program's own
// pass counting (plant, controller, logger) with the operator's disturbances
// applied between passes as the process screen applies them, and the three
// kinds of forgery a grader must see through.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/recording.h"
#include "archive/project_file.h"
#include "simulation/plant.h"
#include "tests/support/simulation_support.h"

namespace assignment_test {

enum class Act {
  kSetpoint,     // Setpoint := value
  kLevelNudge,   // held on LEVEL+/- for `passes` passes (value > 0: left button)
  kInletNudge,   // held on the inlet valve
  kOutletNudge,  // held on the outlet valve
  kOutletStep,   // STEP +/- (value > 0: left)
  kStop,         // STOP for `passes` passes, then RUN
  kAuto,         // AUTO on (value > 0) or off
  kManualOut,    // ManualOutput := value
  kRewind,       // the tape rewound `passes` samples
};

struct Action {
  int pass;  // after this many passes of the recording
  Act act;
  double value = 0.0;
  int passes = 0;
};

struct Scenario {
  SystemConstants constants = kStartConstants;
  ValveCurve curve = ValveCurve::kLinear;
  double xp = 50.0, reset = 50.0, rate = 0.0, bias = 0.0;
  double setpoint = 40.0, manualOut = 30.0, inlet = 100.0, outlet = 50.0;
  bool autoMode = true;
  int settlePasses = 2000;  // run before the tape starts
  std::vector<Action> actions;
};

// The program state set to the scenario, the tape run to its end with the
// actions applied at their passes; the record is what SAVE would write.
inline void Record(const Scenario& s, ProjectRecord& record) {
  FreshStart();
  Constants = s.constants;
  RecomputeStepDivider();
  SelectValveCharacteristic(s.curve);
  Controller.XpValue = s.xp;
  Controller.ResetTime = s.reset;
  Controller.RateTime = s.rate;
  Controller.ControllerBias = s.bias;
  Controller.Setpoint = s.setpoint;
  Controller.ManualOutput = s.manualOut;
  Controller.AutoMode = s.autoMode;
  Simulation.InletValveOpening = s.inlet;
  Simulation.OutletValveOpening = s.outlet;
  Simulation.Running = true;
  for (int i = 0; i < s.settlePasses; ++i) CountModelPass();
  RecordingOn = true;
  std::vector<Action> pending = s.actions;
  std::vector<std::pair<double*, int>> held;  // value nudged, passes left (sign: direction)
  int stopLeft = 0;
  for (int pass = 0; !TapeAtEnd && pass < 400000; ++pass) {
    for (const Action& a : pending) {
      if (a.pass != pass) continue;
      switch (a.act) {
        case Act::kSetpoint:
          Controller.Setpoint = a.value;
          break;
        case Act::kLevelNudge:
          held.push_back({&Simulation.TankLevel, a.value > 0 ? a.passes : -a.passes});
          break;
        case Act::kInletNudge:
          held.push_back({&Simulation.InletValveOpening, a.value > 0 ? a.passes : -a.passes});
          break;
        case Act::kOutletNudge:
          held.push_back({&Simulation.OutletValveOpening, a.value > 0 ? a.passes : -a.passes});
          break;
        case Act::kOutletStep:
          a.value > 0 ? OutletStepUp() : OutletStepDown();
          break;
        case Act::kStop:
          Simulation.Running = false;
          stopLeft = a.passes;
          break;
        case Act::kAuto:
          Controller.AutoMode = a.value > 0;
          break;
        case Act::kManualOut:
          Controller.ManualOutput = a.value;
          break;
        case Act::kRewind:
          for (int i = 0; i < a.passes; ++i) TapeRewind();
          break;
      }
    }
    for (auto& [value, left] : held) {
      if (left > 0) {
        NudgeUp(*value);
        --left;
      } else if (left < 0) {
        NudgeDown(*value);
        ++left;
      }
    }
    if (stopLeft > 0 && --stopLeft == 0) Simulation.Running = true;
    CountModelPass();
  }
  RecordFromState(record);
}

// Varied plants, settings and disturbances, one scenario per seed.
inline Scenario RandomScenario(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  Scenario s;
  s.constants.TankVolume = std::round(uniform(4, 25) * 100) / 100;
  s.constants.ValveTimeConstant = std::round(uniform(5, 150) * 100) / 100;
  s.constants.GaugeTimeConstant = std::round(uniform(5, 90) * 100) / 100;
  s.constants.ControllerTimeConstant = std::round(uniform(1, 40));
  const double speeds[] = {100, 100, 50, 33, 25, 20};
  s.constants.SimSpeed = speeds[pick(6)];
  const double samplings[] = {1, 1, 2, 3, 1.5};
  s.constants.SampleTime = samplings[pick(5)];
  s.curve = static_cast<ValveCurve>(pick(3));
  s.xp = uniform(10, 200);
  s.reset = pick(4) == 0 ? 200 : uniform(10, 150);
  s.rate = pick(3) == 0 ? uniform(1, 20) : 0;
  s.setpoint = uniform(20, 70);
  s.outlet = uniform(20, 80);
  s.inlet = uniform(60, 100);
  s.autoMode = pick(5) != 0;
  s.manualOut = uniform(20, 70);
  s.settlePasses = pick(4000);
  const int passesPerSample = PassesPerSample(s.constants);
  const int tapePasses = 2999 * passesPerSample;
  const int events = 2 + pick(8);
  for (int i = 0; i < events; ++i) {
    // Every act but the rewind: it joins two stretches of time (genuine.h).
    Action a{pick(tapePasses * 9 / 10), static_cast<Act>(pick(8))};
    switch (a.act) {
      case Act::kSetpoint:
        a.value = uniform(10, 90);
        break;
      case Act::kLevelNudge:
      case Act::kInletNudge:
      case Act::kOutletNudge:
        a.value = pick(2) ? 1 : -1;
        a.passes = 10 + pick(200);
        break;
      case Act::kOutletStep:
        a.value = pick(2) ? 1 : -1;
        break;
      case Act::kStop:
        a.passes = 50 + pick(600);
        break;
      case Act::kAuto:
        a.value = pick(2);
        break;
      case Act::kManualOut:
        a.value = uniform(10, 90);
        break;
      case Act::kRewind:
        a.passes = 1 + pick(50);
        break;
    }
    s.actions.push_back(a);
  }
  return s;
}

// ---- forgeries ----
// The level curve after the step made to overshoot less: the part beyond
// the setpoint scaled down, as a script editing channel 2 would.
inline void EditLevelCurve(ProjectRecord& r, double keep) {
  std::int16_t* level = r.LogBuffer[1];
  const std::int16_t* setpoint = r.LogBuffer[0];
  for (int k = 0; k < kProjectSamples; ++k) {
    const int beyond = level[k] - setpoint[k];
    if (beyond > 0) level[k] = static_cast<std::int16_t>(setpoint[k] + std::lround(beyond * keep));
  }
}

// An ideal first-order response to a setpoint step at sample `at`, written
// over every channel a forger would think of: setpoint, level, gauge, error.
inline void FabricateIdealCurve(ProjectRecord& r, int at, double from, double to, double tau) {
  for (int k = 0; k < kProjectSamples - 1; ++k) {  // the tape's last sample stays 0
    const double sp = k < at ? from : to;
    const double level = k < at ? from : to + (from - to) * std::exp(-(k - at) / tau);
    const double gauge = k < at ? from : to + (from - to) * std::exp(-(k - at) / (tau * 1.1));
    r.LogBuffer[0][k] = static_cast<std::int16_t>(std::lround(sp * 3));
    r.LogBuffer[1][k] = static_cast<std::int16_t>(std::lround(level * 3));
    r.LogBuffer[2][k] = static_cast<std::int16_t>(std::lround(gauge * 3));
    r.LogBuffer[3][k] = static_cast<std::int16_t>(std::lround((sp - gauge) * 3));
    r.LogBuffer[4][k] = static_cast<std::int16_t>(std::lround((40 + (sp - gauge) * 2) * 3));
    r.LogBuffer[5][k] = static_cast<std::int16_t>(std::lround(50 * 3));
    r.LogBuffer[6][k] = static_cast<std::int16_t>(std::lround(50 * 3));
    r.LogBuffer[7][k] = static_cast<std::int16_t>(std::lround(0.01 * level * level * 3));
  }
}

// The record's constants replaced by another plant's, as a student would
// edit a file made on a neighbour's plant.
inline void PutPlant(ProjectRecord& r, const SystemConstants& c, ValveCurve curve) {
  r.TankVolume = c.TankVolume;
  r.ValveTimeConstant = c.ValveTimeConstant;
  r.GaugeTimeConstant = c.GaugeTimeConstant;
  r.CharLinear = curve == ValveCurve::kLinear;
  r.CharEqualPercent = curve == ValveCurve::kEqualPercent;
  r.CharQuickOpening = curve == ValveCurve::kQuickOpening;
}

}  // namespace assignment_test
