#pragma once
// When a window shows the picture while it is being drawn. The drawing asks often (every so many
// calls); the schedule answers from a clock it is given, so that it can be tried without waiting.
// It knows nothing of windows: it only keeps the times.

#include <algorithm>
#include <cstdint>
#include <functional>

namespace korvep {

class RefreshSchedule {
 public:
  using Clock = std::function<std::uint64_t()>;  // microseconds, never going back

  // `interval`: the time from one showing to the next, while drawing goes on.
  RefreshSchedule(Clock clock, std::uint64_t interval)
      : clock_(std::move(clock)), interval_(interval) {}

  std::uint64_t Now() const { return clock_(); }

  // True when the picture is to be shown now.
  bool Due() const { return clock_() >= next_; }

  // The picture was shown from `start` to now. The next showing is an interval after the start,
  // but never sooner than the showing took again: a slow display gets at most half of the time
  // and the drawing the rest.
  void Shown(std::uint64_t start) {
    const std::uint64_t end = clock_();
    const std::uint64_t took = end > start ? end - start : 0;
    next_ = std::max(start + interval_, end + took);
  }

  // Show at the next question, whatever the time.
  void Hurry() { next_ = 0; }

 private:
  Clock clock_;
  std::uint64_t interval_;
  std::uint64_t next_ = 0;
};

}  // namespace korvep
