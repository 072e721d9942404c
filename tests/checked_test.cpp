/*
 * Covers the checked integer helpers from both sides: a result that fits comes back exact, and one
 * that doesn't ends the run with a RunEnd whose error text names the operands and the caller's
 * purpose. ReportOf turns either ending into a string, so one table can hold failing calls beside
 * subscripts that must pass.
 */
#include "platform/run/checked.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/run/run_end.h"

namespace korvep {
namespace {

// Gives the error text of the RunEnd that the call throws, or an empty string when the call
// returns. The status and the empty out are checked with EXPECT, so the text is still compared
// after a mismatch there.
std::string ReportOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, kStatusError);
    EXPECT_EQ(end.out, "");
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
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* report;
  };
  // INT32_MIN * -1 is 2147483648, one more than INT32_MAX, so even a factor of -1 can overflow.
  const Case cases[] = {
      {"sum above the range", [] { CheckedAdd(INT32_MAX, 1, "advancing the record number"); },
       "korvep: integer overflow: 2147483647 + 1 leaves the 32-bit range (advancing the "
       "record number)\n"},
      {"sum below the range", [] { CheckedAdd(INT32_MIN, -1, "k"); },
       "korvep: integer overflow: -2147483648 + -1 leaves the 32-bit range (k)\n"},
      {"product", [] { CheckedMul(3000000, 1000, "k"); },
       "korvep: integer overflow: 3000000 * 1000 leaves the 32-bit range (k)\n"},
      {"product of negatives", [] { CheckedMul(INT32_MIN, -1, "k"); },
       "korvep: integer overflow: -2147483648 * -1 leaves the 32-bit range (k)\n"},
      {"16 bits above", [] { Narrow16(70000, "setting the background colour"); },
       "korvep: integer overflow: 70000 does not fit in 16 bits (setting the background "
       "colour)\n"},
      {"16 bits below", [] { Narrow16(-32769, "k"); },
       "korvep: integer overflow: -32769 does not fit in 16 bits (k)\n"},
      {"subscript above", [] { CheckSubscript(17, 1, 16, "HighlightColours", "k"); },
       "korvep: subscript out of range: HighlightColours(17) outside 1..16 (k)\n"},
      {"subscript below", [] { CheckSubscript(0, 1, 16, "HighlightColours", "drawing"); },
       "korvep: subscript out of range: HighlightColours(0) outside 1..16 (drawing)\n"},
      {"subscript at the ends",
       [] {
         // Both limits belong to the range. The empty report needs both calls to return, since a
         // throw from either would give its text.
         CheckSubscript(1, 1, 16, "HighlightColours", "k");
         CheckSubscript(16, 1, 16, "HighlightColours", "k");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportOf(c.call), c.report);
  }
}

}  // namespace
}  // namespace korvep
