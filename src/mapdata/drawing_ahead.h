#pragma once
// The features of a long map drawn on other threads while the map pass reads on. The pass hands
// over each feature whose points are all plain point records (binary) or plain point lines
// (text); they are drawn a batch at a time, batches side by side on layers of their own
// (DrawingLayer), and the layers are put on the screen in the order of the file. The picture,
// the texts shown and the state of the screen end as drawing the features one by one leaves
// them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mapdata/framed_sequential_file.h"

namespace korvep {

class DrawingBehind;
class DrawingInBands;
class DrawingLayer;
class PointBuffer;
class TextMapFile;
class WorkerThreads;

// The features of the run drawn ahead so far (for tests and tracing: which way a pass went).
std::int64_t FeaturesDrawnAhead();

class DrawingAhead {
 public:
  // Points to a batch: a third of the screen's pixels (less where the map would make too few
  // batches for the threads), kFewestBatchPoints at least. Each batch costs a pass over a
  // layer's pixels to clear it and one to put it on the screen, so a batch must hold enough
  // points for its drawing to outweigh them; the threads read the points into buffers of their
  // own, so that a batch's size is not what the process holds.
  static constexpr std::int64_t kFewestBatchPoints = 4096;
  // A text map's batch keeps the values of its points (the text read once, by the reader and
  // the threads that read its lines ahead), so its batches are smaller.
  static constexpr std::int64_t kMostTextBatchPoints = std::int64_t{1} << 16;

  // Ready to draw the features of `file` (open, positioned at a header) in `colours`, the only
  // ones they may have, as the run's drawing mode has it (RunContext::drawing). Chosen by the
  // run, when it pays: two threads to be had at least (WorkerThreads; one alone would only draw
  // what the pass draws itself), a few batches of the file left, and a session whose drawing
  // may go to layers (LayersPossible; a device that shows the drawing, a window, is handed the
  // screen when a showing is due, asked every so many features taken, ShowAsDrawn); a thread for
  // each batch beyond the first, six at most, and fewer on a big screen (each has a layer the size
  // of the screen). Forced ahead, on any session that may use layers, on the calling thread when no
  // other can be had. Otherwise TakeOrFinish always declines.
  //
  // A trace or a fail hook of the session watches the layers' calls as the session's own: the
  // lines of each batch go into the trace when the batch is put on the screen, in the order of
  // the file, and with a fail hook the batches are drawn one after another in that order, so that
  // the hook is asked the same calls in the same order as by the drawing feature by feature.
  //
  // A text map's lines are read by the threads that read its point lines ahead (PointLines),
  // which share the budget with the drawing: the drawing takes a third of what is left, two
  // threads at least, and only where that leaves two for the reading.
  DrawingAhead(FramedSequentialFile& file, const std::vector<std::int32_t>& colours);
  DrawingAhead(TextMapFile& file, const std::vector<std::int32_t>& colours);
  // Stops the threads; what was taken and not put on the screen is dropped.
  ~DrawingAhead();
  DrawingAhead(const DrawingAhead&) = delete;
  DrawingAhead& operator=(const DrawingAhead&) = delete;

  // False when the run draws nothing ahead: TakeOrFinish declines every feature.
  bool Takes() const { return !batches_.empty() || behind_ != nullptr || bands_ != nullptr; }

  // Takes the next feature (its points next in the file, at least one read, as DrawFeature
  // reads them) to be drawn in `colour`: true when the file's reader has passed its points;
  // false, with nothing taken and everything taken before on the screen (Finish), when it is
  // for DrawFeature.
  bool TakeOrFinish(std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  // The same for a binary map's run of dots (mapdata/dot_runs.h), from a feature of one point
  // whose header has been passed: true when the reader has passed its point and the dot
  // features after it that were taken with it.
  bool TakeDotsOrFinish(std::int32_t colour);
  // The same for a binary map's feature whose points the caller has taken from the file already
  // (TakeNumberedPoints, the first block at `offset`): false when it is for the caller to draw.
  bool TakeTakenOrFinish(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                         bool closeOutline);
  // Puts every feature taken onto the screen, in order. A feature whose drawing fails (a drawing
  // call refused) is drawn again on the screen itself, where it fails as it would have.
  void Finish();

 private:
  // 12 bytes: a batch of tiny features holds tens of thousands.
  struct Feature {
    // Of its first point block in the file (binary), or of its first point in the batch's
    // values (text), from the batch's base.
    std::uint32_t offset;
    std::int32_t count;  // of points; of dot features, for a run of dots
    std::uint8_t colour;
    bool close;
    bool dots;  // a run of dots (mapdata/dot_runs.h), kDotBytes apart from the first point
  };
  enum class Stage : std::uint8_t { kFilling, kQueued, kDrawing, kDone };
  struct Batch {
    std::vector<Feature> features;
    std::uint64_t base = 0;  // the offset the features' offsets count from (text: 0)
    std::int64_t points = 0;
    std::uint64_t number = 0;  // in the order of the file, from 0
    Stage stage = Stage::kFilling;
    bool failed = false;             // not drawn: for the pass to draw again on the screen
    std::exception_ptr error;        // drawn, and could not be put on the screen: the pass ends
    std::vector<std::string> trace;  // the layer's trace lines, when the session is traced
    std::vector<bool> answers;       // the fail hook's, asked on the layer
    // A text map's points, read by the pass: kMostTextBatchPoints of each, made when first used.
    std::unique_ptr<float[]> latitudes, longitudes;
  };

  void Start(std::int64_t left, const std::vector<std::int32_t>& colours);
  bool Admits(std::int32_t pointCount, std::int32_t colour);
  bool TakePoints(std::int32_t count, std::size_t& offset);
  void Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour, bool closeOutline,
           bool dots = false);
  void Submit();
  void PutOldest();
  void Work(DrawingLayer& layer);
  void DrawBatch(DrawingLayer& layer, PointBuffer* buffer, std::size_t index);
  bool Draw(DrawingLayer& layer, PointBuffer* buffer, Batch& batch);
  // The features of `batch` drawn where the session draws now; a binary map's points read
  // through `buffer`, or without one where they lie in the file.
  void DrawFeatures(const std::vector<Feature>& features, const Batch& batch, PointBuffer* buffer);
  void DrawAgain(const std::vector<Feature>& features, const Batch& batch,
                 const std::vector<bool>& answers);
  // Waits until the batches before `number` are on the screen in `band`; false when stopped.
  bool AwaitBand(std::size_t band, std::uint64_t number);
  void PassBand(std::size_t band, std::uint64_t number);

  FramedSequentialFile* framed_ = nullptr;  // the map's file: one of the two
  TextMapFile* text_ = nullptr;
  std::int64_t batchPoints_ = 0;
  std::uint8_t clear_ = 0;
  int textRows_ = 0;
  std::vector<Batch> batches_;  // a ring: the oldest not yet on the screen first
  std::size_t oldest_ = 0;
  std::size_t filling_ = 0;
  std::size_t outstanding_ = 0;  // batches handed to the threads and not yet on the screen
  std::uint64_t submitted_ = 0;
  bool broken_ = false;  // a batch drawn again failed: the pass ends with its error
  // The screen in bands of rows, the first holding every row of text: each band takes the
  // batches in order, so that a batch goes on the screen band by band behind the one before.
  std::vector<int> bandRows_;  // band b is rows bandRows_[b] up to bandRows_[b + 1]
  std::unique_ptr<std::atomic<std::uint64_t>[]> bandNext_;  // the batch each band takes next
  std::vector<std::unique_ptr<DrawingLayer>> layers_;       // one for each thread

  bool shown_ = false;             // the device shows the drawing (a window)
  std::shared_mutex screenStill_;  // held by the pass while the device has the screen
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable done_;
  std::vector<std::size_t> queue_;  // batches to draw, first first
  std::atomic<bool> stop_ = false;

  // The session's watchers, and with a fail hook the batch whose drawing may ask it next.
  std::vector<std::string>* trace_ = nullptr;
  const std::function<bool(std::string_view call)>* failHook_ = nullptr;  // the session's
  std::atomic<std::uint64_t> hookTurn_{0};
  bool hookClosed_ = false;  // a batch failed: those after it ask the hook no more

  // Without threads (forced ahead), each batch is drawn on the calling thread when submitted
  // (a binary map's points read through buffer_).
  bool drawHere_ = false;
  std::unique_ptr<PointBuffer> buffer_;
  std::unique_ptr<WorkerThreads> crew_;  // stopped first when the drawing ends
  // Where one thread alone can be had: it draws behind the reader, on the screen (no layers).
  std::unique_ptr<DrawingBehind> behind_;
  // Where the layers do not fit (a big screen): the threads draw on the screen in bands.
  std::unique_ptr<DrawingInBands> bands_;
};

}  // namespace korvep
