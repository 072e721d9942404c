#pragma once
// The features of a long binary map drawn on other threads while the map pass reads on. The pass
// hands over each feature whose points are all plain point records; they are drawn a batch at a
// time, batches side by side on layers of their own (DrawingLayer), and the layers are put on
// the screen in the order of the file. The picture, the texts shown and the state of the screen
// end as drawing the features one by one leaves them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "mapdata/framed_sequential_file.h"

namespace korvep {

class DrawingLayer;
class PointWindow;
class WorkerThreads;

// The features of the run drawn ahead so far (for tests and tracing: which way a pass went).
std::int64_t FeaturesDrawnAhead();

class DrawingAhead {
 public:
  // Points to a batch: a third of the screen's pixels (less where the map would make too few
  // batches for the threads), kFewestBatchPoints at least. Each batch costs a pass over a
  // layer's pixels to clear it and one to put it on the screen, so a batch must hold enough
  // points for its drawing to outweigh them; the threads read the points into windows of their
  // own, so that a batch's size is not what the process holds.
  static constexpr std::int64_t kFewestBatchPoints = 4096;

  // Ready to draw the features of `file` (open, positioned at a header) in `colours`, the only
  // ones they may have, when it pays and the session allows: three processors or more, a few
  // batches of the file left, and a session whose drawing may go to layers (LayersAllowed).
  // A thread for each batch beyond the first, as many as the run's threads allow
  // (WorkerThreads), six at most, and fewer on a big screen (each has a layer the size of the
  // screen); never one alone.
  // Otherwise Take always declines.
  DrawingAhead(FramedSequentialFile& file, const std::vector<std::int32_t>& colours);
  // Stops the threads; what was taken and not put on the screen is dropped.
  ~DrawingAhead();
  DrawingAhead(const DrawingAhead&) = delete;
  DrawingAhead& operator=(const DrawingAhead&) = delete;

  // Takes the next feature (its points next in the file, at least one read, as DrawFeature
  // reads them) to be drawn in `colour`: true when the file's reader has passed its points;
  // false, with nothing taken and everything taken before on the screen (Finish), when it is
  // for DrawFeature.
  bool Take(std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  // Puts every feature taken onto the screen, in order. A feature whose drawing fails (a drawing
  // call refused) is drawn again on the screen itself, where it fails as it would have.
  void Finish();

 private:
  struct Feature {
    std::size_t offset;  // of its first point block
    std::int32_t count;
    std::int32_t colour;
    bool close;
  };
  enum class Stage : std::uint8_t { kFilling, kQueued, kDrawing, kDone };
  struct Batch {
    std::vector<Feature> features;
    std::int64_t points = 0;
    std::uint64_t number = 0;  // in the order of the file, from 0
    Stage stage = Stage::kFilling;
    bool failed = false;       // not drawn: for the pass to draw again on the screen
    std::exception_ptr error;  // drawn, and could not be put on the screen: the pass ends
  };

  void Submit();
  void PutOldest();
  void Work(DrawingLayer& layer);
  bool Draw(DrawingLayer& layer, PointWindow& window, const Batch& batch) const;
  // Waits until the batches before `number` are on the screen in `band`; false when stopped.
  bool AwaitBand(std::size_t band, std::uint64_t number);
  void PassBand(std::size_t band, std::uint64_t number);

  FramedSequentialFile& file_;
  std::int64_t batchPoints_ = 0;
  std::uint8_t clear_ = 0;
  int textRows_ = 0;
  std::vector<Batch> batches_;  // a ring: the oldest not yet on the screen first
  std::size_t oldest_ = 0;
  std::size_t filling_ = 0;
  std::size_t outstanding_ = 0;  // batches handed to the threads and not yet on the screen
  std::uint64_t submitted_ = 0;
  std::size_t checked_ = 0;  // the pages before it, checked by Take, are given back
  bool broken_ = false;      // a batch drawn again failed: the pass ends with its error
  // The screen in bands of rows, the first holding every row of text: each band takes the
  // batches in order, so that a batch goes on the screen band by band behind the one before.
  std::vector<int> bandRows_;  // band b is rows bandRows_[b] up to bandRows_[b + 1]
  std::unique_ptr<std::atomic<std::uint64_t>[]> bandNext_;  // the batch each band takes next
  std::vector<std::unique_ptr<DrawingLayer>> layers_;       // one for each thread

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::vector<std::size_t> queue_;  // batches to draw, first first
  std::atomic<bool> stop_ = false;
  std::unique_ptr<WorkerThreads> crew_;  // stopped first when the drawing ends
};

}  // namespace korvep
