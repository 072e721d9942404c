#pragma once
// The threads that work beside the program's own, all started and stopped here. The process has
// one budget of them: one fewer than the processors it may run on (its affinity, asked here and
// nowhere else), shared by everything that works on other threads (drawing ahead, reading the
// text map ahead), so that two of them at once never ask for more processors than there are.
//
// A thread that cannot be had, because the budget is spent or the system refuses to start one,
// is no error: the crew is smaller, and with none the work is left to the calling thread, the
// plain path that every user of a crew keeps. Whatever a crew's thread throws is caught there
// (never std::terminate); the first such exception is thrown again on the owner's thread by
// Join, so that an allocation failure ends the run as the program's report of not enough memory.
//
// A thread that waits rather than works (for standard input, say) is had outside the budget: it
// takes no processor from the work, and is had on one processor too. The rest is as above.

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvep {

// The processors the process may run on; 1 when they cannot be told.
int ProcessorsToRunOn();

enum class ThreadUse : bool {
  kWorking,  // from the budget
  kWaiting,  // outside it
};

class WorkerThreads {
 public:
  // Takes up to `wanted` threads from the budget; none is started yet, so that the owner can
  // make what each will need first (granted() of them).
  explicit WorkerThreads(int wanted, ThreadUse use = ThreadUse::kWorking);
  // Joins what runs (as Join, but an exception a thread threw is dropped) and gives the
  // threads back to the budget.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // The threads the budget gave; at most `wanted`, 0 on one processor.
  int granted() const { return granted_; }
  // The threads of the budget not given to any crew now, for a mechanism that shares them out
  // between crews of its own.
  static int Unspent();
  // Starts the threads granted, the i-th calling `work(i)`; those the system refuses are given
  // back. The number started, which the owner must not wait for more than.
  int Start(std::function<void(int)> work);
  int started() const { return static_cast<int>(threads_.size()); }

  // Waits for every thread to return, gives them back, and throws what one of them threw.
  void Join();

 private:
  void Release();

  int granted_ = 0;
  bool budgeted_;  // the threads granted are the budget's
  std::function<void(int)> work_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::exception_ptr failure_;  // the first exception a thread threw
};

// For tests: while it lives the budget holds at most `most` threads (0 forces every mechanism
// onto its plain path, as on one processor, or as when no thread can be started; then no
// waiting thread is had either).
class ThreadBudgetLimit {
 public:
  explicit ThreadBudgetLimit(int most);
  ~ThreadBudgetLimit();
  ThreadBudgetLimit(const ThreadBudgetLimit&) = delete;
  ThreadBudgetLimit& operator=(const ThreadBudgetLimit&) = delete;

 private:
  int previous_;
};

}  // namespace korvep
