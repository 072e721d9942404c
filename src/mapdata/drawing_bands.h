#pragma once
// The features of a long binary map drawn by other threads straight onto the screen, each
// thread in a band of rows at a time, while the map pass reads on. No layer is needed, so the
// memory stays that of a few batches whatever the screen's size, and every thread draws on a
// big screen as on a small one.
//
// The pass hands over the features DrawingAhead would take (plain point records, a colour
// 0..255, no more points than a batch), a batch at a time. For each batch, in the order of the
// file, the leader (any thread, one batch after another) finds the rows each feature may reach
// (FeatureReach) and draws, on the session itself limited to the rows of text at the top, the
// features that reach those rows, write the notice of a point outside or end the batch; then
// the rows below are drawn band by band, each band taking the batches in the order of the file
// and the features of each that reach it, on a ScreenBand of its rows. Every pixel then holds
// what the last feature over it drew, in the order of the file; the texts, their mirror, the
// cells and the session's state are those the session's own calls leave, in order, as drawing
// the features one by one leaves them.
//
// Watched, the leader draws every feature (a trace gets every call, in order); with a fail hook
// each band draws every feature too, after the leader, given the leader's answers in order, so
// that the hook is asked each call once and a band fails where the leader failed. A drawing
// that fails on the leader (its call refused, or no memory) ends the pass with what it threw,
// once the bands have drawn that batch up to the feature that failed; nothing after it is drawn.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "mapdata/framed_sequential_file.h"

namespace korvep {

class PointBuffer;
class ScreenBand;
class WorkerThreads;

class DrawingInBands {
 public:
  // Points to a batch: a leader's task, and the bands' tasks of a batch, are worth a thread's
  // waking; the features of the few batches in the ring are all the memory taken.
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

  // As DrawingAhead::TakeOrFinish and TakeTakenOrFinish.
  bool TakeOrFinish(std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  bool TakeTakenOrFinish(std::size_t offset, std::int32_t pointCount, std::int32_t colour,
                         bool closeOutline);
  // Waits until every feature taken is drawn; throws what a failed drawing threw.
  void Finish();

 private:
  struct Feature {
    std::uint32_t offset;  // of its first point block, from the batch's base
    std::int32_t count;
    std::uint8_t colour;
    bool close;
    // The bands below the text it may reach, first to last (first > last: none), and what the
    // leader does with it.
    std::uint8_t first = 1, last = 0;
    std::uint8_t lead = kLeaderSkips;
  };
  static constexpr std::uint8_t kLeaderSkips = 0;
  static constexpr std::uint8_t kLeaderWrites = 1;  // only its notice
  static constexpr std::uint8_t kLeaderDraws = 2;
  struct Batch {
    std::vector<Feature> features;
    std::uint64_t base = 0;
    std::int64_t points = 0;
    std::vector<bool> answers;  // the fail hook's, to the leader's calls in order
    bool reached = false;       // the features' rows found (Reach)
  };

  DrawingInBands(FramedSequentialFile& file, int textRows);
  bool Admits(std::int32_t pointCount, std::int32_t colour) const;
  void Add(std::size_t offset, std::int32_t pointCount, std::int32_t colour, bool closeOutline);
  void Submit();
  // Waits until batch `number` and those before are drawn in every band (or the drawing
  // stopped at a failure); false when it stopped.
  bool AwaitDrawn(std::uint64_t number, std::unique_lock<std::mutex>& lock);
  void Work(int thread);  // with buffers_[thread]
  // With the lock held: a task for a thread and its batch; false when none is ready.
  bool NextTask(int& task, std::uint64_t& number);
  // Does the task (kReachTask, kLeadTask, or a band's number from 1), then marks it done.
  void Run(PointBuffer& buffer, int task, std::uint64_t number);
  static constexpr int kReachTask = -1;
  static constexpr int kLeadTask = 0;
  // The rows each feature of the batch reaches.
  void Reach(PointBuffer& buffer, std::uint64_t number);
  // Draws the leader's features of the batch; the feature whose drawing failed (with `error`),
  // or the number of features.
  std::size_t Lead(PointBuffer& buffer, std::uint64_t number, std::exception_ptr& error);
  void DrawBand(PointBuffer& buffer, int band, std::uint64_t number);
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
  bool traced_ = false;

  bool drawHere_ = false;  // no thread: each batch drawn on the calling thread when handed over
  std::vector<std::unique_ptr<PointBuffer>> buffers_;  // one for each thread
  std::unique_ptr<WorkerThreads> crew_;                // stopped first when the drawing ends
};

}  // namespace korvep
