#pragma once
// The features of a long binary map drawn on the screen by one other thread, behind the map
// pass: the pass checks and reads the points of each plain feature into a batch and reads on,
// while the thread draws the batches before it on the screen itself, one after another in the
// order of the file. With a single thread drawing, the screen gets the calls the pass would
// make, in its order, and nothing else touches it meanwhile (the pass makes no drawing call
// between the features it hands over), so no layers are needed: the picture, the texts and
// their mirror, the trace, the fail hook's questions and a call that fails are those of the
// drawing feature by feature. What it buys is the reading beside the drawing, where a thread
// can be had and no more than one (two processors): the layers of DrawingAhead cost more than
// they bring with one thread.
//
// It does not draw a feature of more points than a batch, a colour outside 0..255, a feature
// whose points are not all plain one-block point records, nor for a device that shows the
// drawing (a window): each is declined, everything taken is drawn first, and the pass draws it.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "mapdata/feature_taking.h"
#include "mapdata/framed_sequential_file.h"

namespace korvep {

class WorkerThreads;

// The features of the run drawn behind the pass so far (for tests: which way a pass went).
std::int64_t FeaturesDrawnBehind();

class DrawingBehind : public FeatureTaking<DrawingBehind> {
 public:
  // Points to a batch: enough that handing one over costs little beside its drawing, few enough
  // that the batches the reader is ahead by stay in the processors' caches.
  static constexpr std::int32_t kBatchPoints = 32768;

  // Ready to draw the features of `file` (open, positioned at a header; `left` points at most
  // left in it) on one thread of the budget; null where that does not pay (one thread cannot
  // be had, a map of a few batches, a window). `forced` (for tests): made wherever the session
  // is in the graphics mode, the batches drawn on the calling thread when no thread is had.
  static std::unique_ptr<DrawingBehind> Make(FramedSequentialFile& file, std::int64_t left,
                                             bool forced);
  // Stops the thread; what was taken and not drawn is dropped.
  ~DrawingBehind();
  DrawingBehind(const DrawingBehind&) = delete;
  DrawingBehind& operator=(const DrawingBehind&) = delete;

  // TakeOrFinish and TakeTakenOrFinish: FeatureTaking's. As DrawingAhead::TakeDotsOrFinish.
  bool TakeDotsOrFinish(std::int32_t colour);
  // Waits until every feature taken is on the screen; throws what a failed drawing threw.
  void Finish();

 private:
  friend class FeatureTaking<DrawingBehind>;
  struct Feature {
    std::int32_t count;  // as the header has it (below 1: one point, drawn as a dot); of dots
    std::uint8_t colour;
    bool close;
    bool dots;  // a run of dot features (mapdata/dot_runs.h), a point each
  };
  // A cache line each: the reader writes the one it fills at every feature, and the thread
  // reads the one it draws (a map of dots has a feature a point).
  struct alignas(64) Batch {
    std::vector<Feature> features;
    std::int32_t points = 0;
    std::unique_ptr<float[]> latitudes, longitudes;
  };

  explicit DrawingBehind(FramedSequentialFile& file);
  bool Admits(std::int32_t pointCount, std::int32_t colour);
  void Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  void Submit();
  void Work();
  static void Draw(const Batch& batch);
  // Waits until batch `number` and those before it are drawn, or a drawing failed (which is
  // then thrown).
  void AwaitDrawn(std::uint64_t number);

  FramedSequentialFile& file_;
  std::vector<Batch> batches_;   // a ring: batch n in batches_[n % size]
  std::uint64_t submitted_ = 0;  // batches handed over; the one filling is this number
  bool broken_ = false;          // a drawing failed: nothing more is taken or drawn

  std::mutex mutex_;
  std::condition_variable queued_;  // a batch handed over, or stop
  std::condition_variable drawn_;   // a batch drawn, or a drawing failed
  std::uint64_t handed_ = 0;        // submitted_ as the thread sees it
  std::uint64_t done_ = 0;          // batches drawn
  std::exception_ptr error_;        // what the failed drawing threw
  bool stop_ = false;
  bool workerWaits_ = false;
  bool passWaits_ = false;

  bool drawHere_ = false;  // no thread: each batch drawn on the calling thread when handed over
  std::unique_ptr<WorkerThreads> crew_;  // stopped first when the drawing ends
};

}  // namespace korvep
