/*
 * Checks that capacity-limited text keeps the leading characters and drops the rest.
 */
#include <gtest/gtest.h>

#include "ui/text.h"

TEST(Text, CutsToCapacityOnAssignmentAndAppend) {
  Text<5> t = "Q  inlet";
  EXPECT_EQ(t.View(), "Q  in");
  t = "ab";
  t.Append("cdefg");
  EXPECT_EQ(t.View(), "abcde");
  t.PopBack();
  EXPECT_EQ(t.Length(), 4);
}
