#include "mapdata/drawing_bands.h"

#include <algorithm>
#include <new>
#include <utility>

#include "draw/clipped.h"
#include "draw/feature.h"
#include "mapdata/dot_runs.h"
#include "mapdata/point_blocks.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "platform/run/checked.h"
#include "platform/run/worker_threads.h"

namespace korvep {
namespace {

// Below this many batches' points left, the threads would cost more than they bring.
constexpr std::int64_t kFewestBatches = 4;
// Features to a batch at most (a map of dots has a feature a point).
constexpr std::size_t kMostBatchFeatures = 32768;
// The bands below the text: one for each thread (each band a feature reaches goes through all
// its points: fewer bands, fewer points gone through again), no lower than this many rows.
constexpr int kBandsPerThread = 1;
constexpr int kFewestBandRows = 48;
constexpr int kMostBands = 64;  // bands 1 to 63: they fit a feature's byte

}  // namespace

DrawingInBands::DrawingInBands(FramedSequentialFile& file, int textRows) : file_(file) {
  rows_.push_back(0);
  rows_.push_back(std::min(Graphics().screen().height(), textRows * kCellHeight));
}

std::unique_ptr<DrawingInBands> DrawingInBands::Make(FramedSequentialFile& file, std::int64_t left,
                                                     int threads, int textRows, bool forced) {
  if (!LayersPossible() || DrawingShown()) return nullptr;
  if (!forced && left < kFewestBatches * kBatchPoints) return nullptr;
  std::unique_ptr<DrawingInBands> drawing(new DrawingInBands(file, textRows));
  DrawingInBands& d = *drawing;
  const int height = Graphics().screen().height();
  const int below = height - d.rows_[1];
  if (below < 1) return nullptr;
  d.crew_ = std::make_unique<WorkerThreads>(threads);
  const int granted = d.crew_->granted();
  if (granted < 2 && !forced) return nullptr;
  // Without threads (forced), a few bands all the same, drawn one after another.
  const int bands = std::clamp(
      std::min(std::max(granted, 2) * kBandsPerThread, below / kFewestBandRows), 1, kMostBands - 1);
  for (int b = 1; b <= bands; ++b) {
    d.rows_.push_back(d.rows_[1] + static_cast<int>(std::int64_t{below} * b / bands));
  }
  GraphicsSession& session = Graphics();
  d.hooked_ = static_cast<bool>(session.failHook);
  d.watched_ = session.trace != nullptr || d.hooked_;
  try {
    for (int b = 1; b <= bands; ++b) d.bands_.push_back(std::make_unique<ScreenBand>());
    d.batches_.resize(static_cast<std::size_t>(std::max(granted, 1) + 3));
    for (Batch& batch : d.batches_) {
      batch.latitudes = std::make_unique<float[]>(kBatchPoints);
      batch.longitudes = std::make_unique<float[]>(kBatchPoints);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;  // no room: every feature is drawn the usual way
  }
  d.next_.assign(static_cast<std::size_t>(bands) + 1, 0);
  d.busy_.assign(static_cast<std::size_t>(bands) + 1, false);
  if (session.failHook) {
    // The leader's answers are kept with its batch, for the bands to be given the same.
    d.failHook_ = std::move(session.failHook);
    session.failHook = [&d](std::string_view call) {
      const bool fails = d.failHook_(call);
      if (d.answering_ != nullptr) d.answering_->push_back(fails);
      return fails;
    };
  }
  if (granted < 1 || d.crew_->Start([&d](int) { d.Work(); }) == 0) {
    if (!forced) return nullptr;
    d.drawHere_ = true;
  }
  return drawing;
}

DrawingInBands::~DrawingInBands() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  ready_.notify_all();
  crew_.reset();
  Restore();
  if (failHook_) Graphics().failHook = std::move(failHook_);
}

bool DrawingInBands::Admits(std::int32_t pointCount, std::int32_t colour) const {
  return !broken_ && colour >= 0 && colour <= 255 && std::max(pointCount, 1) <= kBatchPoints;
}

void DrawingInBands::Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                         bool closeOutline) {
  const std::int32_t count = std::max(pointCount, 1);
  Batch* batch = &BatchOf(submitted_);
  if (batch->points + count > kBatchPoints) {
    Submit();
    batch = &BatchOf(submitted_);
  }
  const auto at = static_cast<std::size_t>(batch->points);
  float* const latitudes = batch->latitudes.get() + at;
  float* const longitudes = batch->longitudes.get() + at;
  PointBlocks(file_.bytes() + offset).ReadPoints(true, latitudes, longitudes, count);
  batch->features.push_back({static_cast<std::uint32_t>(at), pointCount,
                             static_cast<std::uint8_t>(colour), closeOutline});
  Route(batch->features.back(), latitudes, longitudes);
  batch->points += count;
  if (batch->points >= kBatchPoints || batch->features.size() >= kMostBatchFeatures) Submit();
}

bool DrawingInBands::TakeDotsOrFinish(std::int32_t colour) {
  std::size_t offset = 0;
  std::int32_t dots = 0;
  Batch& batch = BatchOf(submitted_);
  const auto at = static_cast<std::size_t>(batch.points);
  if (Admits(1, colour)) {
    // The batch filling has room for a point and a feature at least (a full one is handed over
    // at once); each dot may be a feature of its own.
    const auto room = static_cast<std::int32_t>(std::min<std::int64_t>(
        kBatchPoints - batch.points,
        static_cast<std::int64_t>(kMostBatchFeatures - batch.features.size())));
    dots = TakeDots(file_, room, offset, batch.latitudes.get() + at, batch.longitudes.get() + at);
  }
  if (dots == 0) {
    Finish();
    return false;
  }
  // The dots one after another in runs of those that reach the same bands.
  for (std::int32_t i = 0; i < dots; ++i) {
    Feature dot{static_cast<std::uint32_t>(at) + static_cast<std::uint32_t>(i), 1,
                static_cast<std::uint8_t>(colour), false};
    dot.dots = true;
    Route(dot, batch.latitudes.get() + dot.at, batch.longitudes.get() + dot.at);
    Feature* last = batch.features.empty() ? nullptr : &batch.features.back();
    if (last != nullptr && last->dots && last->colour == dot.colour && last->first == dot.first &&
        last->last == dot.last && last->lead == dot.lead && last->at + last->count == dot.at) {
      ++last->count;
    } else {
      batch.features.push_back(dot);
    }
  }
  batch.points += dots;
  if (batch.points >= kBatchPoints || batch.features.size() >= kMostBatchFeatures) Submit();
  return true;
}

void DrawingInBands::Route(Feature& feature, const float* latitudes, const float* longitudes) {
  // The rows the feature may reach: the bands that draw it, and what the leader does.
  FeatureReach reach;
  if (feature.count <= 1) {
    reach.AddDot(latitudes[0], longitudes[0]);
  } else {
    // A line starts from its first point wherever it lies, and goes to the others; an outline
    // back to its first at the end.
    reach.AddStart(latitudes[0]);
    reach.AddPoints(latitudes + 1, longitudes + 1, feature.count - 1);
    if (feature.close) reach.AddPoints(latitudes, longitudes, 1);
  }
  feature.lead = watched_ ? kLeaderDraws : reach.notice ? kLeaderWrites : kLeaderSkips;
  feature.first = 1;
  feature.last = 0;
  if (!(reach.lowest <= reach.highest)) return;
  const int textEnd = rows_[1];
  const int height = rows_.back();
  int top = PixelRow(reach.lowest);
  int bottom = PixelRow(reach.highest);
  if (top > bottom) std::swap(top, bottom);
  --top;  // a row's leeway either way
  ++bottom;
  if (top < textEnd) feature.lead = kLeaderDraws;
  if (bottom < textEnd || top >= height) return;
  auto bandOf = [&](int row) {
    return static_cast<std::uint8_t>(std::upper_bound(rows_.begin(), rows_.end(), row) -
                                     rows_.begin() - 1);
  };
  feature.first = bandOf(std::max(top, textEnd));
  feature.last = bandOf(std::min(bottom, height - 1));
}

void DrawingInBands::Finish() {
  if (broken_) return;
  if (!BatchOf(submitted_).features.empty()) Submit();
  bool drawn = true;
  if (!drawHere_ && submitted_ > 0) {
    std::unique_lock lock(mutex_);
    drawn = AwaitDrawn(submitted_ - 1, lock);
  }
  Restore();
  if (!drawn) {
    broken_ = true;
    std::rethrow_exception(error_);
  }
}

void DrawingInBands::Submit() {
  if (!limited_) {
    // Nothing is drawn now: the session draws in the text's rows from here on, and the bands
    // start from its state.
    LimitDrawing(0, rows_[1]);
    for (const std::unique_ptr<ScreenBand>& band : bands_) band->Follow();
    limited_ = true;
  }
  // The last feature of the batch leaves the session's state: the leader draws it.
  BatchOf(submitted_).features.back().lead = kLeaderDraws;
  const std::uint64_t number = submitted_++;
  if (drawHere_) {
    for (int task = kLeadTask; task < static_cast<int>(rows_.size()) - 1; ++task) {
      Run(task, number);
    }
    if (error_) {
      broken_ = true;
      Restore();
      std::rethrow_exception(error_);
    }
  } else {
    std::unique_lock lock(mutex_);
    handed_ = submitted_;
    ready_.notify_all();
    // The batch filled next holds the one drawn a ring before it.
    if (submitted_ >= batches_.size() && !AwaitDrawn(submitted_ - batches_.size(), lock)) {
      AwaitDrawn(submitted_ - 1, lock);
      lock.unlock();
      broken_ = true;
      Restore();
      std::rethrow_exception(error_);
    }
  }
  Batch& next = BatchOf(submitted_);
  next.features.clear();
  next.points = 0;
  next.answers.clear();
}

bool DrawingInBands::AwaitDrawn(std::uint64_t number, std::unique_lock<std::mutex>& lock) {
  passWaits_ = true;
  drawn_.wait(lock, [&] {
    const std::uint64_t last = std::min(number, stopAt_);
    if (leading_ || led_ <= last) return false;
    for (std::size_t b = 1; b < next_.size(); ++b) {
      if (busy_[b] || next_[b] <= last) return false;
    }
    return true;
  });
  passWaits_ = false;
  return error_ == nullptr;
}

void DrawingInBands::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    int task = 0;
    std::uint64_t number = 0;
    ready_.wait(lock, [&] { return stop_ || NextTask(task, number); });
    if (stop_) return;
    lock.unlock();
    Run(task, number);
    lock.lock();
    // The leader's batch is every band's to draw next (with the fail hook); a band's, only its
    // own next batch.
    if (task == kLeadTask && hooked_) {
      ready_.notify_all();
    } else {
      ready_.notify_one();
    }
    if (passWaits_) drawn_.notify_one();
  }
}

bool DrawingInBands::NextTask(int& task, std::uint64_t& number) {
  // The leader first; then the band the furthest behind. With the fail hook a band draws a
  // batch after the leader, to be given its answers.
  if (!leading_ && led_ < handed_ && led_ <= stopAt_) {
    leading_ = true;
    task = kLeadTask;
    number = led_;
    return true;
  }
  const std::uint64_t ready = hooked_ ? led_ : handed_;
  int best = 0;
  for (int b = 1; b < static_cast<int>(next_.size()); ++b) {
    const std::uint64_t n = next_[static_cast<std::size_t>(b)];
    if (busy_[static_cast<std::size_t>(b)] || n >= ready || n > stopAt_) continue;
    if (best == 0 || n < next_[static_cast<std::size_t>(best)]) best = b;
  }
  if (best == 0) return false;
  busy_[static_cast<std::size_t>(best)] = true;
  task = best;
  number = next_[static_cast<std::size_t>(best)];
  return true;
}

void DrawingInBands::Run(int task, std::uint64_t number) {
  std::exception_ptr error;
  std::size_t failedAt = BatchOf(number).features.size();
  try {
    if (task == kLeadTask) {
      failedAt = Lead(number, error);
    } else {
      DrawBand(task, number);
    }
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  if (task == kLeadTask) {
    leading_ = false;
    led_ = number + 1;
  } else {
    busy_[static_cast<std::size_t>(task)] = false;
    next_[static_cast<std::size_t>(task)] = number + 1;
  }
  if (error && !error_) {
    // Nothing after this batch is drawn; what the leader drew of it, the bands draw too.
    error_ = error;
    stopAt_ = std::min(stopAt_, number);
    failedAt_ = failedAt;
  }
}

std::size_t DrawingInBands::Lead(std::uint64_t number, std::exception_ptr& error) {
  // The leader's features, on the session itself, in the rows of text.
  Batch& batch = BatchOf(number);
  answering_ = failHook_ ? &batch.answers : nullptr;
  std::size_t i = 0;
  for (; i < batch.features.size(); ++i) {
    const Feature& feature = batch.features[i];
    if (feature.lead == kLeaderSkips) continue;
    try {
      if (feature.lead == kLeaderWrites) {
        // Nothing it draws reaches the rows of text, and no other text is written until the
        // next feature the leader draws: its notices are one notice written once.
        ShowOutsideNotice();
        continue;
      }
      Draw(batch, feature);
    } catch (...) {
      error = std::current_exception();
      break;
    }
  }
  answering_ = nullptr;
  return i;
}

void DrawingInBands::DrawBand(int band, std::uint64_t number) {
  Batch& batch = BatchOf(number);
  const bool hooked = hooked_;
  std::size_t end = batch.features.size();
  bool failing = false;
  {
    std::lock_guard lock(mutex_);
    if (number == stopAt_) {
      // Up to the feature that failed on the leader; with the hook, that one too, which fails
      // here at the same call.
      failing = hooked;
      end = std::min(end, failedAt_ + (hooked ? 1 : 0));
    }
  }
  ScreenBand& screenBand = *bands_[static_cast<std::size_t>(band - 1)];
  std::function<bool(std::string_view)> answers;
  if (hooked) {
    answers = [&given = batch.answers, asked = std::size_t{0}](std::string_view) mutable {
      return asked < given.size() && given[asked++];
    };
  }
  screenBand.Draw(rows_[static_cast<std::size_t>(band)], rows_[static_cast<std::size_t>(band) + 1],
                  std::move(answers));
  LayerDrawing on(screenBand);
  try {
    for (std::size_t i = 0; i < end; ++i) {
      const Feature& feature = batch.features[i];
      // With the hook every feature, so that the band's calls are the leader's.
      if (!hooked && (band < feature.first || band > feature.last)) continue;
      Draw(batch, feature);
    }
  } catch (...) {
    if (!failing) throw;
  }
}

void DrawingInBands::Draw(const Batch& batch, const Feature& feature) {
  const std::int32_t colour = feature.colour;
  const float* latitudes = batch.latitudes.get() + feature.at;
  const float* longitudes = batch.longitudes.get() + feature.at;
  if (feature.dots) {
    DrawClippedDots(Narrow16(colour, "setting the feature colour"), PointsAt(longitudes, latitudes),
                    feature.count);
  } else {
    DrawFeatureAt(PointsAt(longitudes, latitudes), colour, feature.count, feature.close);
  }
}

void DrawingInBands::Restore() {
  if (!limited_) return;
  LimitDrawing(0, Graphics().screen().height());
  limited_ = false;
}

}  // namespace korvep
