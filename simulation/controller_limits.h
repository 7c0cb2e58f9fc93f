// What the controller's settings may be and how one press of a +/- button
// moves them: the faceplate's buttons, the settings' ranges, the tuning
// search's lattice and the Python binding all keep to these.
#pragma once

// The limits the buttons keep: SETP, OUT, BIAS and RATE in percent, GAIN's
// Xp, RESET's reset time. The limits themselves are allowed.
constexpr double kPercentLow = 0.0, kPercentHigh = 100.0;
constexpr double kXpLow = 1.0, kXpHigh = 999.0;
constexpr double kResetTimeLow = 1.0, kResetTimeHigh = 200.0;

// The steps of the +/- buttons, each to its limit and never past it:
// StepUp and StepDown move 0.1 within 0..100.
double StepUp(double value);
double StepDown(double value);
// Xp by 0.1 % above 300, 1 % from 5 to 300 and about 11 % at 5 and below,
// within 1..999.
double XpUp(double xp);
double XpDown(double xp);
// The reset time by 1 % within 1..200.
double ResetTimeUp(double resetTime);
double ResetTimeDown(double resetTime);
