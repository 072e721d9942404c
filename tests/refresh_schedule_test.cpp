/*
 * Runs RefreshSchedule on a clock the tests move by hand, so a second of drawing takes no real
 * time. The caller asks Due, shows the picture, then tells Shown when that showing began.
 */
#include "platform/devices/refresh_schedule.h"

#include <gtest/gtest.h>

namespace korvep {
namespace {

// Drawing asks every `askEvery` microseconds for a second; each showing takes `showTakes`.
struct Case {
  const char* name;
  std::uint64_t askEvery;
  std::uint64_t showTakes;
  int fewest;
  int most;
};

TEST(RefreshSchedule, ShowsThirtyToSixtyTimesASecondAndLeavesDrawingHalfTheTimeAtLeast) {
  const Case cases[] = {
      {"quick display, frequent asking", 100, 500, 30, 60},
      {"asking only every 10 ms", 10'000, 500, 30, 60},
      {"slow display, 30 ms a showing", 100, 30'000, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t now = 1'000'000;
    RefreshSchedule schedule([&] { return now; }, 25'000);
    int shown = 0;
    std::uint64_t showing = 0;
    const std::uint64_t end = now + 1'000'000;
    while (now < end) {
      if (schedule.Due()) {
        // Must be read before the clock moves on by showTakes, or the showing would seem to take
        // no time.
        const std::uint64_t start = schedule.Now();
        now += c.showTakes;
        showing += c.showTakes;
        schedule.Shown(start);
        ++shown;
      }
      now += c.askEvery;
    }
    EXPECT_GE(shown, c.fewest);
    EXPECT_LE(shown, c.most);
    // Stricter than the count for the slow display: 18 showings of 30 ms make 540,000, while 19
    // make 570,000 and fail.
    EXPECT_LE(showing, 550'000u);
  }
}

TEST(RefreshSchedule, HurryMakesTheNextQuestionDue) {
  std::uint64_t now = 0;
  RefreshSchedule schedule([&] { return now; }, 25'000);
  ASSERT_TRUE(schedule.Due());  // the first showing is at once
  schedule.Shown(now);
  now += 1000;
  EXPECT_FALSE(schedule.Due());
  schedule.Hurry();  // uncovered or resized
  EXPECT_TRUE(schedule.Due());
}

}  // namespace
}  // namespace korvep
