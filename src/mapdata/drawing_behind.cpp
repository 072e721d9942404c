/*
 * Moves map features from the pass's thread to one drawing thread through a ring of four batches.
 * The pass appends points and a feature entry to the batch numbered submitted_, and Submit
 * publishes it by raising handed_ under the mutex. Work draws the batches in number order and
 * raises done_, which AwaitDrawn watches so that no batch is refilled before it is drawn. The
 * points themselves are read and written outside the lock, and these two counters decide which
 * thread may touch a batch. Finish has to run before the pass draws anything itself.
 */
#include "mapdata/drawing_behind.h"

#include <algorithm>
#include <new>
#include <utility>

#include "draw/clipped.h"
#include "draw/feature.h"
#include "mapdata/dot_runs.h"
#include "mapdata/point_blocks.h"
#include "platform/graphics/graphics.h"
#include "platform/run/checked.h"
#include "platform/run/run_context.h"
#include "platform/run/worker_threads.h"

namespace korvep {
namespace {

// Batches in the ring: the reader fills one while the thread draws the others.
constexpr std::size_t kBatches = 4;
// Below this many batches' points left, the thread would cost more than it brings.
constexpr std::int64_t kFewestBatches = 2;

struct BehindCount {
  std::int64_t features = 0;
};

}  // namespace

std::int64_t FeaturesDrawnBehind() {
  return State().Get<BehindCount>().features;
}

DrawingBehind::DrawingBehind(FramedSequentialFile& file) : file_(file) {}

std::unique_ptr<DrawingBehind> DrawingBehind::Make(FramedSequentialFile& file, std::int64_t left,
                                                   bool forced) {
  if (!LayersPossible() || DrawingShown()) return nullptr;
  // Two batches are 65536 points, so a file with fewer left gets null unless forced.
  if (!forced && left < kFewestBatches * kBatchPoints) return nullptr;
  std::unique_ptr<DrawingBehind> behind(new DrawingBehind(file));
  behind->crew_ = std::make_unique<WorkerThreads>(1);
  if (behind->crew_->granted() < 1 && !forced) return nullptr;
  try {
    behind->batches_.resize(kBatches);
    for (Batch& batch : behind->batches_) {
      batch.latitudes = std::make_unique<float[]>(kBatchPoints);
      batch.longitudes = std::make_unique<float[]>(kBatchPoints);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;  // no room for the batches: every feature is drawn the usual way
  }
  DrawingBehind* self = behind.get();
  // The thread starts only after the ring is allocated, because Work indexes batches_ without
  // checking its size.
  if (behind->crew_->granted() < 1 || behind->crew_->Start([self](int) { self->Work(); }) == 0) {
    if (!forced) return nullptr;
    behind->drawHere_ = true;
  }
  return behind;
}

DrawingBehind::~DrawingBehind() {
  {
    // Set under the mutex, so the worker cannot miss it between testing stop_ and going to sleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  queued_.notify_all();
  crew_.reset();
}

bool DrawingBehind::TakeDotsOrFinish(std::int32_t colour) {
  std::size_t offset = 0;
  std::int32_t dots = 0;
  // Admits may submit the full batch and move submitted_ on, so the batch is looked up only after
  // it.
  if (Admits(1, colour)) {  // the batch filling has room for a point at least
    Batch& filling = batches_[submitted_ % kBatches];
    const auto at = static_cast<std::size_t>(filling.points);
    dots = TakeDots(file_, kBatchPoints - filling.points, offset, filling.latitudes.get() + at,
                    filling.longitudes.get() + at);
  }
  if (dots == 0) {
    Finish();
    return false;
  }
  Batch& filled = batches_[submitted_ % kBatches];
  filled.features.push_back({dots, static_cast<std::uint8_t>(colour), false, true});
  filled.points += dots;
  return true;
}

// Makes room as well as answering: with 32760 points held, a feature of 10 would reach 32770, so
// the batch is submitted and the feature starts the next one at 0. One that ends exactly at 32768
// still fits.
bool DrawingBehind::Admits(std::int32_t pointCount, std::int32_t colour) {
  if (broken_ || colour < 0 || colour > 255 || std::max(pointCount, 1) > kBatchPoints) return false;
  if (batches_[submitted_ % kBatches].points + std::max(pointCount, 1) > kBatchPoints) Submit();
  return true;
}

void DrawingBehind::Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                        bool closeOutline) {
  // A count below 1 still takes one point here; the entry keeps the raw count, and Draw steps by
  // the same maximum.
  const std::int32_t read = std::max(pointCount, 1);
  Batch& batch = batches_[submitted_ % kBatches];
  const auto at = static_cast<std::size_t>(batch.points);
  PointBlocks(file_.bytes() + offset)
      .ReadPoints(true, batch.latitudes.get() + at, batch.longitudes.get() + at, read);
  batch.features.push_back({pointCount, static_cast<std::uint8_t>(colour), closeOutline, false});
  batch.points += read;
}

void DrawingBehind::Finish() {
  if (broken_) return;
  if (!batches_[submitted_ % kBatches].features.empty()) Submit();
  // With nothing submitted, submitted_ - 1 would wrap round to the largest number and the wait
  // would not end.
  if (!drawHere_ && submitted_ > 0) AwaitDrawn(submitted_ - 1);
}

void DrawingBehind::Submit() {
  Batch& batch = batches_[submitted_ % kBatches];
  std::int64_t& drawn = State().Get<BehindCount>().features;
  for (const Feature& feature : batch.features) drawn += feature.dots ? feature.count : 1;
  ++submitted_;
  if (drawHere_) {
    try {
      Draw(batch);
    } catch (...) {
      broken_ = true;
      throw;
    }
  } else {
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      handed_ = submitted_;
      wake = workerWaits_;
    }
    if (wake) queued_.notify_one();
    // The batch filled next holds the one drawn kBatches before it.
    if (submitted_ >= kBatches) AwaitDrawn(submitted_ - kBatches);
  }
  // Cleared only after the wait above: batch 4 reuses the slot of batch 0, which the thread may
  // still be drawing until then.
  Batch& next = batches_[submitted_ % kBatches];
  next.features.clear();
  next.points = 0;
}

void DrawingBehind::AwaitDrawn(std::uint64_t number) {
  std::unique_lock lock(mutex_);
  // done_ is a count, so batch 0 is drawn once it reaches 1. A failure also ends the wait, since
  // the worker has then returned and done_ rises no further.
  if (done_ <= number && !error_) {
    passWaits_ = true;
    drawn_.wait(lock, [&] { return done_ > number || error_; });
    passWaits_ = false;
  }
  if (error_) {
    // The drawing failed on the thread: the pass ends with it, as where the feature was read.
    broken_ = true;
    std::rethrow_exception(error_);
  }
}

void DrawingBehind::Work() {
  for (std::uint64_t next = 0;; ++next) {
    {
      std::unique_lock lock(mutex_);
      while (!stop_ && handed_ == next) {
        workerWaits_ = true;
        queued_.wait(lock);
      }
      workerWaits_ = false;
      // Tested before drawing, so batches handed over but not begun are dropped on a stop.
      if (stop_) return;
    }
    std::exception_ptr error;
    try {
      Draw(batches_[next % kBatches]);
    } catch (...) {
      error = std::current_exception();
    }
    bool wake = false;
    {
      std::lock_guard lock(mutex_);
      if (error) {
        error_ = error;
      } else {
        done_ = next + 1;
      }
      wake = passWaits_;
    }
    if (wake) drawn_.notify_one();
    if (error) return;  // the batches after it are not drawn
  }
}

void DrawingBehind::Draw(const Batch& batch) {
  const float* latitudes = batch.latitudes.get();
  const float* longitudes = batch.longitudes.get();
  // Features store no offset, so it is summed in order: counts 3, 0 and 5 start at points 0, 3 and
  // 4.
  std::size_t at = 0;
  FewFeatures few;
  for (const Feature& feature : batch.features) {
    if (feature.dots) {
      // Draws what was added before the run first, which keeps the order of the file.
      few.Draw();
      DrawClippedDots(Narrow16(feature.colour, "setting the feature colour"),
                      PointsAt(longitudes + at, latitudes + at), feature.count);
    } else {
      few.Add(PointsAt(longitudes + at, latitudes + at), feature.colour, feature.count,
              feature.close);
    }
    at += static_cast<std::size_t>(std::max(feature.count, 1));
  }
  few.Draw();
}

}  // namespace korvep
