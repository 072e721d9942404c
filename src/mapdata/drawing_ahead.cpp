#include "mapdata/drawing_ahead.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "draw/feature.h"
#include "draw/messages.h"
#include "mapdata/dot_runs.h"
#include "mapdata/drawing_bands.h"
#include "mapdata/drawing_behind.h"
#include "mapdata/point_blocks.h"
#include "mapdata/point_lines.h"
#include "mapdata/text_map_file.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/screen.h"
#include "platform/run/run_context.h"
#include "platform/run/worker_threads.h"

namespace korvep {
namespace {

constexpr int kMostThreads = 6;
// Below this many batches left, the threads would cost more than they bring.
constexpr std::int64_t kFewestBatches = 4;
// Bands of rows the screen is put together in (see bandRows_).
constexpr int kBands = 8;
// The pixels of all layers together: each thread has a layer the size of the screen, so a big
// screen has fewer threads (two at least), and the process stays within a few megabytes of the
// screen's own size.
constexpr std::int64_t kLayerBytes = std::int64_t{8} << 20;
// Features to a batch at most: a map of tiny features would otherwise hold tens of thousands
// of them in each batch of the ring.
constexpr std::size_t kMostBatchFeatures = 32768;
// The fewest bytes a text map's point line is reckoned at, to tell how many points are left.
constexpr std::int64_t kTextLineBytes = 24;

}  // namespace

// The same points read from the open file into a buffer of a thread's own: the file's pages are
// then mapped by the pass's reader alone, which gives them back as it goes. Where the file
// cannot be read so (an error, a file cut short), the bytes come from the mapping, as the
// reader would find them.
class PointBuffer {
 public:
  static constexpr std::size_t kBytes = std::size_t{1} << 17;

  explicit PointBuffer(const FramedSequentialFile& file) : file_(file), bytes_(kBytes) {}

  // True when At(offset, length) finds the bytes held: the bytes it gave before stay.
  bool Holds(std::size_t offset, std::size_t length) const {
    return offset >= start_ && offset + length <= start_ + held_;
  }
  // The `length` bytes from `offset` (at most kBytes).
  const std::uint8_t* At(std::size_t offset, std::size_t length) {
    if (offset >= start_ && offset + length <= start_ + held_)
      return bytes_.data() + (offset - start_);
    const std::size_t want = std::min(kBytes, file_.size() - offset);
    if (file_.descriptor() < 0 || want < length) return file_.bytes() + offset;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t read = ::pread(file_.descriptor(), bytes_.data() + got, want - got,
                                   static_cast<off_t>(offset + got));
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
    if (got < length) {
      held_ = 0;
      return file_.bytes() + offset;
    }
    start_ = offset;
    held_ = got;
    return bytes_.data();
  }

 private:
  const FramedSequentialFile& file_;
  std::vector<std::uint8_t> bytes_;
  std::size_t start_ = 0;
  std::size_t held_ = 0;
};

namespace {

class BufferedPoints final : public PointSource {
 public:
  BufferedPoints(PointBuffer& buffer, std::size_t offset) : buffer_(buffer), offset_(offset) {}

  void ReadPoint(bool numbered, float& latitude, float& longitude) override {
    PointBlocks(buffer_.At(offset_, FramedSequentialFile::kPointBlock))
        .ReadPoint(numbered, latitude, longitude);
    offset_ += FramedSequentialFile::kPointBlock;
  }
  std::int32_t ReadPoints(bool numbered, float* latitudes, float* longitudes,
                          std::int32_t count) override {
    const std::size_t bytes = static_cast<std::size_t>(count) * FramedSequentialFile::kPointBlock;
    PointBlocks(buffer_.At(offset_, bytes)).ReadPoints(numbered, latitudes, longitudes, count);
    offset_ += bytes;
    return count;
  }

 private:
  PointBuffer& buffer_;
  std::size_t offset_;
};

struct AheadCount {
  std::int64_t features = 0;
};

}  // namespace

std::int64_t FeaturesDrawnAhead() {
  return State().Get<AheadCount>().features;
}

DrawingAhead::DrawingAhead(FramedSequentialFile& file, const std::vector<std::int32_t>& colours)
    : framed_(&file) {
  Start(static_cast<std::int64_t>((file.size() - std::min(file.size(), file.nextOffset())) /
                                  FramedSequentialFile::kPointBlock),
        colours);
}

DrawingAhead::DrawingAhead(TextMapFile& file, const std::vector<std::int32_t>& colours)
    : text_(&file) {
  // Only lines the quick reading takes are taken.
  if (PointLinesReadManyAtOnce()) {
    Start(static_cast<std::int64_t>(file.bytesLeft()) / kTextLineBytes, colours);
  }
}

void DrawingAhead::Start(std::int64_t left, const std::vector<std::int32_t>& colours) {
  const DrawingMode mode = Context().drawing;
  if (mode == DrawingMode::kFeatureByFeature || !LayersPossible() || left == 0) return;
  if (mode == DrawingMode::kBehind) {
    if (framed_ != nullptr) behind_ = DrawingBehind::Make(*framed_, left, true);
    return;
  }
  const bool forced = mode == DrawingMode::kAhead || mode == DrawingMode::kBands;
  // A window is shown as the batches go onto the screen, every so many features taken.
  shown_ = DrawingShown();
  const Screen& screen = Graphics().screen();
  const std::int64_t pixels = std::int64_t{screen.width()} * screen.height();
  const std::int64_t most =
      std::min<std::int64_t>(kMostThreads, std::max<std::int64_t>(2, kLayerBytes / pixels));
  // Every intact cell of the screen, and the notice of a point outside, lie in the layers' rows
  // of cells that are watched (and in the rows of text the bands leave to the session).
  textRows_ = std::max<int>((screen.textBottom() + kCellHeight - 1) / kCellHeight, kMessageRow);
  // Where the layers of all the threads do not fit, a binary map is drawn in bands of the
  // screen, on the screen itself, by as many threads as on a small screen.
  if (framed_ != nullptr && !shown_ &&
      (mode == DrawingMode::kBands || (mode == DrawingMode::kChosen && most < kMostThreads))) {
    bands_ =
        DrawingInBands::Make(*framed_, left, kMostThreads, textRows_, mode == DrawingMode::kBands);
    if (bands_ != nullptr || mode == DrawingMode::kBands) return;
  }
  // A third of the pixels to a batch, or less where the screen is large for the map, so that
  // the map still makes a few batches for each thread.
  batchPoints_ =
      std::max(kFewestBatchPoints, std::min(pixels / 3, left / (kFewestBatches * (most + 1))));
  if (text_ != nullptr) batchPoints_ = std::min(batchPoints_, kMostTextBatchPoints);
  if (!forced && left < kFewestBatches * batchPoints_) return;
  int wanted = static_cast<int>(std::clamp<std::int64_t>(left / batchPoints_ - 1, 0, most));
  if (text_ != nullptr) {
    // The reading of the lines costs some three times their drawing.
    const int spare = WorkerThreads::Unspent();
    if (!forced && spare < 4) return;
    wanted = std::min(wanted, std::max(2, spare / 3));
  }
  // One thread alone would draw what the pass draws itself, and pay for the layers on top.
  if (!forced && wanted < 2) return;
  crew_ = std::make_unique<WorkerThreads>(wanted);
  const int threads = crew_->granted();
  if (threads < 2 && !forced) {
    crew_.reset();
    if (threads == 1 && framed_ != nullptr) behind_ = DrawingBehind::Make(*framed_, left, false);
    return;
  }
  clear_ = DrawingLayer::UnusedColour(colours);
  const int height = screen.height();
  const int textHeight = std::min(height, textRows_ * kCellHeight);
  bandRows_.push_back(0);
  for (int b = 1; b <= kBands; ++b) {
    const int end = std::max(textHeight, static_cast<int>(std::int64_t{height} * b / kBands));
    if (end > bandRows_.back()) bandRows_.push_back(end);
  }
  bandNext_ = std::make_unique<std::atomic<std::uint64_t>[]>(bandRows_.size() - 1);
  const int drawers = std::max(threads, 1);
  try {
    for (int i = 0; i < drawers; ++i) {
      layers_.push_back(std::make_unique<DrawingLayer>(clear_, textRows_));
    }
    drawHere_ = threads < 1;
    if (drawHere_ && framed_ != nullptr) buffer_ = std::make_unique<PointBuffer>(*framed_);
  } catch (const std::bad_alloc&) {
    layers_.clear();  // no room for the layers: every feature is drawn the usual way
    crew_.reset();
    return;
  }
  trace_ = Graphics().trace;
  if (Graphics().failHook) failHook_ = &Graphics().failHook;
  batches_.resize(static_cast<std::size_t>(drawers) + 2);
  if (threads < 1) return;
  // As many threads as can be had; with none, every feature is drawn the usual way, or when
  // forced ahead, each batch on this thread.
  if (crew_->Start([this](int i) { Work(*layers_[static_cast<std::size_t>(i)]); }) == 0) {
    if (!forced) {
      batches_.clear();
      return;
    }
    drawHere_ = true;
    if (framed_ != nullptr) buffer_ = std::make_unique<PointBuffer>(*framed_);
  }
}

DrawingAhead::~DrawingAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::size_t b = 0; b + 1 < bandRows_.size(); ++b) {
    bandNext_[b].store(UINT64_MAX);
    bandNext_[b].notify_all();
  }
  hookTurn_.store(UINT64_MAX);
  hookTurn_.notify_all();
  crew_.reset();
}

bool DrawingAhead::TakeOrFinish(std::int32_t pointCount, std::int32_t colour, bool closeOutline) {
  if (behind_ != nullptr) return behind_->TakeOrFinish(pointCount, colour, closeOutline);
  if (bands_ != nullptr) {
    if (!bands_->TakeOrFinish(pointCount, colour, closeOutline)) return false;
    ++State().Get<AheadCount>().features;
    return true;
  }
  std::size_t offset = 0;
  if (!Admits(pointCount, colour) || !TakePoints(std::max(pointCount, 1), offset)) {
    Finish();  // the feature is drawn next, on the screen
    return false;
  }
  Add(offset, pointCount, colour, closeOutline);
  return true;
}

bool DrawingAhead::TakeTakenOrFinish(std::size_t offset, std::int32_t pointCount,
                                     std::int32_t colour, bool closeOutline) {
  if (behind_ != nullptr) {
    return behind_->TakeTakenOrFinish(offset, pointCount, colour, closeOutline);
  }
  if (bands_ != nullptr) {
    if (!bands_->TakeTakenOrFinish(offset, pointCount, colour, closeOutline)) return false;
    ++State().Get<AheadCount>().features;
    return true;
  }
  if (text_ != nullptr || !Admits(pointCount, colour)) {
    Finish();
    return false;
  }
  Add(offset, pointCount, colour, closeOutline);
  return true;
}

bool DrawingAhead::Admits(std::int32_t pointCount, std::int32_t colour) {
  if (shown_ && !batches_.empty()) ShowAsDrawn(screenStill_);
  // A feature of more than a batch is drawn on the screen as it is read: its pages then go
  // back as the reading passes them, however long it is, and a thread would only draw it alone.
  return !batches_.empty() && !broken_ && colour >= 0 && colour <= 255 && colour != clear_ &&
         std::max(pointCount, 1) <= batchPoints_;
}

void DrawingAhead::Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                       bool closeOutline, bool dots) {
  // A binary batch's features lie within 4 GB of the file from its first (a long skipped
  // stretch between two ends the batch); a text batch's points are its own.
  if (framed_ != nullptr && !batches_[filling_].features.empty() &&
      offset - batches_[filling_].base > UINT32_MAX) {
    Submit();
  }
  Batch& batch = batches_[filling_];
  if (batch.features.empty()) batch.base = offset;
  batch.features.push_back({static_cast<std::uint32_t>(offset - batch.base), pointCount,
                            static_cast<std::uint8_t>(colour), closeOutline, dots});
  batch.points += std::max(pointCount, 1);
  if (batch.points >= batchPoints_ || batch.features.size() >= kMostBatchFeatures) Submit();
}

bool DrawingAhead::TakeDotsOrFinish(std::int32_t colour) {
  if (behind_ != nullptr) return behind_->TakeDotsOrFinish(colour);
  if (bands_ != nullptr) {
    const std::int64_t before = DotsTakenInRuns();
    if (!bands_->TakeDotsOrFinish(colour)) return false;
    State().Get<AheadCount>().features += DotsTakenInRuns() - before;
    return true;
  }
  std::size_t offset = 0;
  std::int32_t dots = 0;
  if (framed_ != nullptr && Admits(1, colour)) {
    // The batch filling has room for a point at least (a full one is handed over at once).
    const std::int64_t room = batchPoints_ - batches_[filling_].points;
    dots = TakeDots(*framed_, static_cast<std::int32_t>(std::min<std::int64_t>(room, INT32_MAX)),
                    offset);
  }
  if (dots == 0) {
    Finish();
    return false;
  }
  Add(offset, dots, colour, false, true);
  return true;
}

bool DrawingAhead::TakePoints(std::int32_t count, std::size_t& offset) {
  if (framed_ != nullptr) return framed_->TakeNumberedPoints(count, offset);
  // The values go into the batch: one that has no room for them goes to be drawn first.
  if (batches_[filling_].points + count > batchPoints_) Submit();
  Batch& batch = batches_[filling_];
  if (batch.latitudes == nullptr) {
    try {
      batch.latitudes = std::make_unique<float[]>(static_cast<std::size_t>(batchPoints_));
      batch.longitudes = std::make_unique<float[]>(static_cast<std::size_t>(batchPoints_));
    } catch (const std::bad_alloc&) {
      batch.latitudes.reset();
      return false;  // no room: the feature is drawn the usual way
    }
  }
  offset = static_cast<std::size_t>(batch.points);
  return text_->TakePoints(true, batch.latitudes.get() + offset, batch.longitudes.get() + offset,
                           count);
}

void DrawingAhead::Finish() {
  if (behind_ != nullptr) behind_->Finish();
  if (bands_ != nullptr) bands_->Finish();
  if (batches_.empty() || broken_) return;
  if (!batches_[filling_].features.empty()) Submit();
  while (outstanding_ > 0) PutOldest();
}

void DrawingAhead::Submit() {
  Batch& batch = batches_[filling_];
  batch.number = submitted_++;
  {
    std::lock_guard lock(mutex_);
    batch.stage = Stage::kQueued;
    queue_.push_back(filling_);
  }
  queued_.notify_one();
  ++outstanding_;
  if (drawHere_) {
    {
      std::lock_guard lock(mutex_);
      queue_.pop_back();
      batch.stage = Stage::kDrawing;
    }
    DrawBatch(*layers_.front(), buffer_.get(), filling_);
  }
  filling_ = (filling_ + 1) % batches_.size();
  if (outstanding_ == batches_.size()) PutOldest();
}

void DrawingAhead::PutOldest() {
  Batch& batch = batches_[oldest_];
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return batch.stage == Stage::kDone; });
  }
  if (batch.error) {
    // The batch could not be put on the screen (no memory left): the pass ends with that.
    broken_ = true;
    std::rethrow_exception(std::exchange(batch.error, nullptr));
  }
  const bool failed = std::exchange(batch.failed, false);
  const std::uint64_t number = batch.number;
  // Off the ring first, so that nothing is put twice.
  std::vector<Feature> features = std::move(batch.features);
  batch.features.clear();
  batch.points = 0;
  batch.stage = Stage::kFilling;
  oldest_ = (oldest_ + 1) % batches_.size();
  --outstanding_;
  if (failed) {
    // Drawn again, one feature after another, on the screen, once the batches before it are
    // there: the call that failed fails there, and the pass ends with it.
    for (std::size_t b = 0; b + 1 < bandRows_.size(); ++b) AwaitBand(b, number);
    try {
      DrawAgain(features, batch, batch.answers);
    } catch (...) {
      broken_ = true;
      throw;
    }
    for (std::size_t b = 0; b + 1 < bandRows_.size(); ++b) PassBand(b, number);
  } else {
    std::int64_t& drawn = State().Get<AheadCount>().features;
    for (const Feature& feature : features) drawn += feature.dots ? feature.count : 1;
    if (trace_ != nullptr) {
      trace_->insert(trace_->end(), std::make_move_iterator(batch.trace.begin()),
                     std::make_move_iterator(batch.trace.end()));
    }
  }
  batch.trace.clear();
  batch.answers.clear();
  features.clear();
  if (batch.features.capacity() == 0) batch.features = std::move(features);  // keeps its memory
}

bool DrawingAhead::AwaitBand(std::size_t band, std::uint64_t number) {
  for (;;) {
    const std::uint64_t next = bandNext_[band].load(std::memory_order_acquire);
    if (next == number) return true;
    if (stop_.load(std::memory_order_relaxed)) return false;
    bandNext_[band].wait(next, std::memory_order_acquire);
  }
}

void DrawingAhead::PassBand(std::size_t band, std::uint64_t number) {
  bandNext_[band].store(number + 1, std::memory_order_release);
  bandNext_[band].notify_all();
}

void DrawingAhead::Work(DrawingLayer& layer) {
  std::unique_ptr<PointBuffer> buffer;
  try {
    if (framed_ != nullptr) buffer = std::make_unique<PointBuffer>(*framed_);
  } catch (const std::bad_alloc&) {
  }
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      index = queue_.front();
      queue_.erase(queue_.begin());
      batches_[index].stage = Stage::kDrawing;
    }
    try {
      if (framed_ != nullptr && buffer == nullptr) throw std::bad_alloc();
      DrawBatch(layer, buffer.get(), index);
    } catch (const std::bad_alloc&) {
      // No memory on this thread: the pass draws the batch itself, feature by feature on the
      // screen, and ends with the report of too little memory if it cannot either. The batch
      // must come back done, or the pass would wait for it for ever.
      {
        std::lock_guard lock(mutex_);
        batches_[index].failed = true;
        batches_[index].stage = Stage::kDone;
      }
      done_.notify_all();
    }
  }
}

void DrawingAhead::DrawBatch(DrawingLayer& layer, PointBuffer* buffer, std::size_t index) {
  Batch& batch = batches_[index];
  const bool drawn = Draw(layer, buffer, batch);
  std::exception_ptr error;
  if (drawn) {
    // Band by band behind the batch before; the cells and texts with the first band, which
    // holds every row of text. A band that cannot be put (no memory for the texts) is passed
    // on all the same, so that the batches behind it are not kept waiting, and the pass ends
    // with the failure when it comes to the batch.
    for (std::size_t b = 0; b + 1 < bandRows_.size(); ++b) {
      if (!AwaitBand(b, batch.number)) return;
      if (!error) {
        try {
          std::shared_lock still(screenStill_);  // not while a window shows the screen
          if (b == 0) layer.PutCells();
          layer.PutRows(bandRows_[b], bandRows_[b + 1]);
        } catch (...) {
          error = std::current_exception();
        }
      }
      PassBand(b, batch.number);
    }
  }
  {
    std::lock_guard lock(mutex_);
    batch.failed = !drawn;
    batch.error = error;
    batch.stage = Stage::kDone;
  }
  done_.notify_all();
}

bool DrawingAhead::Draw(DrawingLayer& layer, PointBuffer* buffer, Batch& batch) {
  if (failHook_ != nullptr) {
    // The hook is asked in the order of the file: this batch's turn comes when the one before
    // it has been drawn.
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return false;
      const std::uint64_t turn = hookTurn_.load(std::memory_order_acquire);
      if (turn == batch.number) break;
      hookTurn_.wait(turn, std::memory_order_acquire);
    }
  }
  bool drawn = false;
  bool spoiled = false;  // the hook was not asked: the batch is drawn again on the screen
  try {
    layer.Reset();
    batch.trace.clear();
    batch.answers.clear();
    std::function<bool(std::string_view)> hook;
    if (failHook_ != nullptr) {
      hook = [this, &batch, &spoiled](std::string_view call) {
        if (hookClosed_) {
          spoiled = true;
          return true;
        }
        const bool fails = (*failHook_)(call);
        batch.answers.push_back(fails);
        return fails;
      };
    }
    layer.Watch(trace_ != nullptr ? &batch.trace : nullptr, std::move(hook));
    LayerDrawing on(layer);
    DrawFeatures(batch.features, batch, buffer);
    drawn = !spoiled;
  } catch (...) {
    drawn = false;
  }
  if (failHook_ != nullptr) {
    if (!drawn) hookClosed_ = true;
    hookTurn_.store(batch.number + 1, std::memory_order_release);
    hookTurn_.notify_all();
  }
  return drawn;
}

void DrawingAhead::DrawFeatures(const std::vector<Feature>& features, const Batch& batch,
                                PointBuffer* buffer) {
  FewFeatures few;
  for (const Feature& feature : features) {
    const std::int32_t colour = feature.colour;
    const std::uint64_t offset = batch.base + feature.offset;
    const std::int32_t count = std::max(feature.count, 1);
    const std::size_t bytes = static_cast<std::size_t>(count) * FramedSequentialFile::kPointBlock;
    if (feature.dots) {
      few.Draw();
      for (std::int32_t done = 0; done < feature.count; done += kDotsDrawnAtOnce) {
        const std::int32_t dots = std::min(kDotsDrawnAtOnce, feature.count - done);
        const std::size_t at = offset + kDotBytes * static_cast<std::size_t>(done);
        const std::size_t run =
            kDotBytes * static_cast<std::size_t>(dots - 1) + FramedSequentialFile::kPointBlock;
        DrawDots(buffer != nullptr ? buffer->At(at, run) : framed_->bytes() + at, dots, colour);
      }
    } else if (text_ != nullptr) {
      few.Add(PointsAt(batch.longitudes.get() + offset, batch.latitudes.get() + offset), colour,
              feature.count, feature.close);
    } else if (buffer == nullptr) {
      few.AddBlocks(framed_->bytes() + offset, colour, feature.count, feature.close);
    } else if (bytes <= PointBuffer::kBytes) {
      // The buffer read again would move the points of those kept.
      if (!buffer->Holds(offset, bytes)) few.Draw();
      few.AddBlocks(buffer->At(offset, bytes), colour, feature.count, feature.close);
    } else {
      few.Draw();
      BufferedPoints points(*buffer, offset);
      DrawFeatureFrom(points, colour, feature.count, true, feature.close);
    }
  }
  few.Draw();
}

// A batch's features drawn on the screen, one after another, as the pass would have drawn them.
// The fail hook's answers given while the batch was drawn on its layer are its answers to the
// same first calls here: the hook is asked each call once, as by the feature-by-feature drawing.
void DrawingAhead::DrawAgain(const std::vector<Feature>& features, const Batch& batch,
                             const std::vector<bool>& answers) {
  GraphicsSession& session = Graphics();
  struct Restore {
    GraphicsSession& session;
    std::function<bool(std::string_view)> hook;
    ~Restore() { session.failHook = std::move(hook); }
  } restore{session, session.failHook};
  if (!answers.empty()) {
    session.failHook = [&answers, asked = std::size_t{0},
                        &hook = restore.hook](std::string_view call) mutable {
      return asked < answers.size() ? static_cast<bool>(answers[asked++]) : hook(call);
    };
  }
  DrawFeatures(features, batch, nullptr);
}

}  // namespace korvep
