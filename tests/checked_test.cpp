#include "platform/checked.h"

#include <gtest/gtest.h>

#include "platform/run_end.h"

namespace korvep {
namespace {

std::string ReportOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusError);
    return end.err;
  }
  return "";
}

TEST(Checked, ArithmeticInRangeIsExact) {
  EXPECT_EQ(CheckedAdd(INT32_MAX - 4, 4, "x"), INT32_MAX);
  EXPECT_EQ(CheckedMul(-2147, 1000, "x"), -2147000);
  EXPECT_EQ(Narrow16(-32768, "x"), -32768);
}

TEST(Checked, OverflowEndsTheRunWithAReport) {
  EXPECT_EQ(ReportOf([] { CheckedAdd(INT32_MAX, 1, "advancing the record number"); }),
            "korvep: integer overflow: 2147483647 + 1 leaves the 32-bit range (advancing the "
            "record number)\n");
  EXPECT_NE(ReportOf([] { CheckedMul(3000000, 1000, "k"); }), "");
  EXPECT_EQ(ReportOf([] { Narrow16(70000, "setting the background colour"); }),
            "korvep: integer overflow: 70000 does not fit in 16 bits (setting the background "
            "colour)\n");
  EXPECT_NE(ReportOf([] { CheckSubscript(17, 1, 16, "HighlightColours", "k"); }), "");
}

}  // namespace
}  // namespace korvep
