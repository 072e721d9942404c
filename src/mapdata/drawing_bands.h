#pragma once
// The features of a long binary map drawn by other threads straight onto the screen, each
// thread in a band of rows at a time, while the map pass reads on. No layer is needed, so the
// memory stays that of a few batches whatever the screen's size, and every thread draws on a
// big screen as on a small one.
//
// The pass takes the features DrawingAhead would take (plain point records, a colour 0..255, no
// more points than a batch), reads their points into a batch as values and finds the rows each
// may reach (FeatureReach). The leader (any thread, one batch after another, in the order of the
// file) draws, on the session itself limited to the rows of text at the top, the features that
// reach those rows or end a batch, and writes the notice of those that write it; the rows below
// are drawn band by band, each band taking the batches in the order of the file and the
// features of each that reach it, on a ScreenBand of its rows. Every pixel then holds what the
// last feature over it drew, in the order of the file; the texts, their mirror, the cells and
// the session's state are those the session's own calls leave, in order, as drawing the
// features one by one leaves them (a feature that reaches no row of text writes only the
// notice there, and the next text is written by the leader too).
//
// Watched, the leader draws every feature (a trace gets every call, in order); with a fail hook
// each band draws every feature too, after the leader, given the leader's answers in order, so
// that the hook is asked each call once and a band fails where the leader failed. A drawing
// that fails on the leader ends the pass with what it threw once the bands are done with that
// batch (with the fail hook: up to the feature that failed, and nothing after it; without, the
// leader fails only for want of memory, and the bands may have drawn further).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "mapdata/feature_taking.h"
#include "mapdata/framed_sequential_file.h"

namespace korvep {

class ScreenBand;
class WorkerThreads;

class DrawingInBands : public FeatureTaking<DrawingInBands> {
 public:
  // Points to a batch: the bands' tasks of a batch are worth a thread's waking; the values of
  // the few batches in the ring are all the memory taken (512 KB each).
  static constexpr std::int64_t kBatchPoints = std::int64_t{1} << 16;

  // Ready to draw the features of `file` (open, positioned at a header; `left` points at most
  // left in it) on up to `threads` threads of the budget; null where that does not pay (fewer
  // than two threads, a map of a few batches, a window, a screen with no rows below its text).
  // `forced` (for tests): made wherever the session is in the graphics mode and has rows
  // below its text, the batches drawn on the calling thread when no thread is had.
  static std::unique_ptr<DrawingInBands> Make(FramedSequentialFile& file, std::int64_t left,
                                              int threads, int textRows, bool forced);
  // Stops the threads; what was taken and not drawn is dropped.
  ~DrawingInBands();
  DrawingInBands(const DrawingInBands&) = delete;
  DrawingInBands& operator=(const DrawingInBands&) = delete;

  // TakeOrFinish and TakeTakenOrFinish: FeatureTaking's. As DrawingAhead::TakeDotsOrFinish.
  bool TakeDotsOrFinish(std::int32_t colour);
  // Waits until every feature taken is drawn; throws what a failed drawing threw.
  void Finish();

 private:
  friend class FeatureTaking<DrawingInBands>;
  struct Feature {
    std::uint32_t at;  // its first point in the batch's values
    std::int32_t count;
    std::uint8_t colour;
    bool close;
    // The bands below the text it may reach, first to last (first > last: none), and what the
    // leader does with it.
    std::uint8_t first = 1, last = 0;
    std::uint8_t lead = kLeaderSkips;
    bool dots = false;  // `count` dot features, one point each (a run of dots)
  };
  static constexpr std::uint8_t kLeaderSkips = 0;
  static constexpr std::uint8_t kLeaderWrites = 1;  // only its notice
  static constexpr std::uint8_t kLeaderDraws = 2;
  struct Batch {
    std::vector<Feature> features;
    std::int64_t points = 0;
    std::vector<bool> answers;  // the fail hook's, to the leader's calls in order
    std::unique_ptr<float[]> latitudes, longitudes;  // kBatchPoints of each
  };
  // The feature drawn where the session draws now, as the pass would draw it.
  static void Draw(const Batch& batch, const Feature& feature);

  DrawingInBands(FramedSequentialFile& file, int textRows);
  bool Admits(std::int32_t pointCount, std::int32_t colour) const;
  void Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  void Submit();
  // Waits until batch `number` and those before are drawn in every band (or the drawing
  // stopped at a failure); false when it stopped.
  bool AwaitDrawn(std::uint64_t number, std::unique_lock<std::mutex>& lock);
  void Work();
  // With the lock held: a task for a thread and its batch; false when none is ready.
  bool NextTask(int& task, std::uint64_t& number);
  // Does the task (kLeadTask, or a band's number from 1), then marks it done.
  void Run(int task, std::uint64_t number);
  static constexpr int kLeadTask = 0;
  // The bands the feature (its points those given) reaches, and what the leader does with it.
  void Route(Feature& feature, const float* latitudes, const float* longitudes);
  // Draws the leader's features of the batch; the feature whose drawing failed (with `error`),
  // or the number of features.
  std::size_t Lead(std::uint64_t number, std::exception_ptr& error);
  void DrawBand(int band, std::uint64_t number);
  void Restore();
  Batch& BatchOf(std::uint64_t number) { return batches_[number % batches_.size()]; }

  FramedSequentialFile& file_;
  std::vector<int> rows_;  // band b is rows rows_[b] up to rows_[b + 1]; band 0 the text's
  std::vector<std::unique_ptr<ScreenBand>> bands_;  // for bands 1 on
  std::vector<Batch> batches_;                      // a ring: batch n in batches_[n % size]
  std::uint64_t submitted_ = 0;                     // batches handed over, by the pass
  bool limited_ = false;                            // the session draws in the text's rows only
  bool broken_ = false;                             // a drawing failed: nothing more is taken

  std::mutex mutex_;
  std::condition_variable ready_;      // a task may be ready, or stop
  std::condition_variable drawn_;      // a task done
  std::uint64_t handed_ = 0;           // submitted_ as the threads see it
  std::uint64_t led_ = 0;              // batches the leader is done with
  bool leading_ = false;               // a thread is the leader now
  std::uint64_t reachNext_ = 0;        // the batch whose rows are found next
  int reaching_ = 0;                   // threads finding rows now
  std::vector<std::uint64_t> next_;    // by band (0 unused): the batch it draws next
  std::vector<bool> busy_;             // by band: a thread draws there now
  std::uint64_t stopAt_ = UINT64_MAX;  // the batch the drawing failed in: none is drawn after
  std::size_t failedAt_ = 0;           // the feature of that batch whose drawing failed
  std::exception_ptr error_;           // what it threw
  bool stop_ = false;

  // The session's fail hook, and the answers the leader's batch keeps.
  std::function<bool(std::string_view)> failHook_;
  std::vector<bool>* answering_ = nullptr;
  bool hooked_ = false;   // a fail hook: the bands draw a batch after the leader
  bool watched_ = false;  // a trace or a fail hook: the leader draws every feature
  bool passWaits_ = false;

  bool drawHere_ = false;  // no thread: each batch drawn on the calling thread when handed over
  std::unique_ptr<WorkerThreads> crew_;  // stopped first when the drawing ends
};

}  // namespace korvep
