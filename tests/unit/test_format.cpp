#include <gtest/gtest.h>

#include <string>

#include "ui/format.h"

namespace {

struct FormatCase {
  double value;
  int width, decimals;
  const char* expected;
};

TEST(FormatFixed, RoundsAndRightAligns) {
  const FormatCase cases[] = {
      {55.0, 3, 0, " 55"},  // a leading blank fills the field
      {2.5, 2, 1, "2.5"},   // the field grows past the width
      {7.34, 3, 1, "7.3"},      {7.36, 5, 1, "  7.4"},  {0.0, 3, 1, "0.0"},
      {0.0, 5, 0, "    0"},     {-7.34, 5, 1, " -7.3"},  // the minus counts in the field
      {-12.0, 2, 0, "-12"},     {-0.04, 4, 1, "-0.0"},   // negative, though the digits are zero
      {-0.0, 3, 0, "  0"},                               // a negative zero is not negative
      {1234.5, 3, 1, "1234.5"}, {99.96, 4, 1, "100.0"},  // the carry widens the number
      {0.4, 0, 0, "0"},         {5.0, -3, 0, "5"},       // a negative width pads nothing
      {3.14159, 0, -2, "3"},                             // negative decimals: no point
      {1.0, 1, 3, "1.000"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals).Str(), c.expected)
        << c.value << ":" << c.width << ":" << c.decimals;
  }
}

TEST(FormatFixed, ExactHalvesGoAwayFromZero) {
  const FormatCase cases[] = {
      {2.5, 0, 0, "3"},    {-2.5, 0, 0, "-3"},      {0.5, 0, 0, "1"},
      {-0.5, 0, 0, "-1"},  {0.125, 0, 2, "0.13"},   {-0.125, 0, 2, "-0.13"},
      {1.25, 0, 1, "1.3"}, {0.0625, 0, 3, "0.063"}, {3.5, 2, 0, " 4"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals).Str(), c.expected)
        << c.value << ":" << c.width << ":" << c.decimals;
  }
}

TEST(FormatFixed, NeverExceedsItsCapacity) {
  // A field wider than the capacity keeps the number and drops blanks.
  const std::string wide = FormatFixed(5.0, 300, 0).Str();
  ASSERT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide.back(), '5');
  EXPECT_EQ(wide.front(), ' ');
  // A number longer than the capacity is cut, never overruns.
  EXPECT_EQ(FormatFixed(-1e300, 0, 2).Length(), 255);
  EXPECT_EQ(FormatFixed(1.0, 0, 1000).Length(), 102);  // decimals limited to 100
}

}  // namespace
