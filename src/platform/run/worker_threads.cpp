/*
 * Shares one process-wide budget of threads among crews. A crew reserves its threads when
 * constructed, Start launches them and hands back what could not be started, and Join or the
 * destructor waits for them and returns the rest. The count of threads taken is atomic, so crews
 * may be made on different threads.
 */
#include "platform/run/worker_threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <new>
#include <system_error>
#include <utility>

namespace korvep {
namespace {

std::atomic<int> taken{0};        // threads of the budget given to crews
std::atomic<int> limit{INT_MAX};  // ThreadBudgetLimit's

// One processor is left for the calling thread: eight allow 7 threads, or 2 under a limit of 2,
// and a single one allows none.
int Budget() {
  // The affinity does not change while the program runs: asked once.
  static const int processors = ProcessorsToRunOn();
  return std::min(processors - 1, limit.load(std::memory_order_relaxed));
}

// Up to `wanted` threads of the budget, as many as are left.
int Take(int wanted) {
  int now = taken.load(std::memory_order_relaxed);
  for (;;) {
    // With a budget of 7, 5 taken and 4 wanted, the grant is 2. A limit lowered meanwhile can make
    // the difference negative, which counts as none left.
    const int grant = std::clamp(Budget() - now, 0, std::max(wanted, 0));
    if (grant == 0) return 0;
    // A failed exchange loads the current count into `now`, and the grant is worked out again from
    // it; otherwise two crews could take the same threads.
    if (taken.compare_exchange_weak(now, now + grant, std::memory_order_relaxed)) return grant;
  }
}

}  // namespace

int ProcessorsToRunOn() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  if (::sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
  return std::max(1, CPU_COUNT(&processors));
}

WorkerThreads::WorkerThreads(int wanted, ThreadUse use) : budgeted_(use == ThreadUse::kWorking) {
  // Crews of another use get all they ask for outside the budget, unless the limit is zero or
  // less.
  if (budgeted_) {
    granted_ = Take(wanted);
  } else if (limit.load(std::memory_order_relaxed) > 0) {
    granted_ = std::max(wanted, 0);
  }
}

int WorkerThreads::Unspent() {
  return std::max(0, Budget() - taken.load(std::memory_order_relaxed));
}

WorkerThreads::~WorkerThreads() {
  // Destroying a thread still joinable would end the process. After Join the list is empty and
  // nothing is left to release.
  for (std::thread& thread : threads_) thread.join();
  Release();
}

int WorkerThreads::Start(std::function<void(int)> work) {
  work_ = std::move(work);
  try {
    threads_.reserve(static_cast<std::size_t>(granted_));
    for (int i = 0; i < granted_; ++i) {
      threads_.emplace_back([this, i] {
        try {
          work_(i);
        } catch (...) {
          // An exception leaving a thread's function would end the process, so the first is kept
          // for Join to rethrow on the caller's thread.
          std::lock_guard lock(mutex_);
          if (!failure_) failure_ = std::current_exception();
        }
      });
    }
  } catch (const std::system_error&) {
    // No more threads to be had: those started do the work.
  } catch (const std::bad_alloc&) {
  }
  const int started = static_cast<int>(threads_.size());
  // Granted 4 and started 3, one goes back at once.
  if (budgeted_) taken.fetch_sub(granted_ - started, std::memory_order_relaxed);
  granted_ = started;
  return started;
}

void WorkerThreads::Join() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  // Comes before the rethrow, so that the budget is returned even when the work failed.
  Release();
  std::exception_ptr failure;
  {
    std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void WorkerThreads::Release() {
  // Leaves zero behind, so a second call gives nothing back twice.
  const int granted = std::exchange(granted_, 0);
  if (budgeted_) taken.fetch_sub(granted, std::memory_order_relaxed);
}

// Affects later grants only; nested limits must end in reverse order, as each restores the one it
// found.
ThreadBudgetLimit::ThreadBudgetLimit(int most)
    : previous_(limit.exchange(most, std::memory_order_relaxed)) {}

ThreadBudgetLimit::~ThreadBudgetLimit() {
  limit.store(previous_, std::memory_order_relaxed);
}

}  // namespace korvep
