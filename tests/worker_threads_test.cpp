#include "platform/run/worker_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

namespace korvep {
namespace {

// The crews of a run share one budget: what one holds the others do not get, until it is given
// back; each thread started calls the work once with its own index.
TEST(WorkerThreads, CrewsShareOneBudget) {
  ThreadBudgetLimit limit(3);
  const int budget = std::min(3, ProcessorsToRunOn() - 1);
  WorkerThreads first(2);
  EXPECT_EQ(first.granted(), std::min(2, budget));
  {
    WorkerThreads second(5);
    EXPECT_EQ(second.granted(), budget - first.granted());
    WorkerThreads third(1);
    EXPECT_EQ(third.granted(), 0);
    EXPECT_EQ(third.Start([](int) { ADD_FAILURE() << "no thread was granted"; }), 0);
  }
  std::vector<std::atomic<int>> calls(2);
  EXPECT_EQ(first.Start([&calls](int i) { ++calls[static_cast<std::size_t>(i)]; }),
            first.granted());
  first.Join();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(calls[i].load(), i < std::min(2, budget) ? 1 : 0);
  EXPECT_EQ(WorkerThreads(5).granted(), budget);
}

// A budget of none, as on one processor: nothing starts and the caller does the work.
TEST(WorkerThreads, NoneOnABudgetOfNone) {
  ThreadBudgetLimit limit(0);
  WorkerThreads crew(4);
  EXPECT_EQ(crew.granted(), 0);
  EXPECT_EQ(crew.Start([](int) { ADD_FAILURE() << "a thread started"; }), 0);
  crew.Join();
}

// A thread that waits is had outside the budget, spent or not, and gives nothing back to it;
// the tests' budget of none refuses it too, as when no thread can be started.
TEST(WorkerThreads, AWaitingThreadIsHadOutsideTheBudget) {
  ThreadBudgetLimit limit(1);
  const int budget = std::min(1, ProcessorsToRunOn() - 1);
  {
    WorkerThreads work(1);
    EXPECT_EQ(work.granted(), budget);
    WorkerThreads waiting(1, ThreadUse::kWaiting);
    EXPECT_EQ(waiting.granted(), 1);
    std::atomic<int> calls{0};
    EXPECT_EQ(waiting.Start([&calls](int) { ++calls; }), 1);
    waiting.Join();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(WorkerThreads(1).granted(), 0);  // still the work's
  }
  EXPECT_EQ(WorkerThreads(1).granted(), budget);
  ThreadBudgetLimit none(0);
  WorkerThreads waiting(1, ThreadUse::kWaiting);
  EXPECT_EQ(waiting.granted(), 0);
  EXPECT_EQ(waiting.Start([](int) { ADD_FAILURE() << "a thread started"; }), 0);
}

// What a thread throws does not end the process: Join throws it on the owner's thread (the
// first one of them), the destructor drops it.
TEST(WorkerThreads, WhatAThreadThrowsComesBackByJoin) {
  if (ProcessorsToRunOn() < 2) GTEST_SKIP() << "one processor: no thread is ever started";
  {
    WorkerThreads crew(1);
    crew.Start([](int) { throw std::bad_alloc(); });
    EXPECT_THROW(crew.Join(), std::bad_alloc);
    crew.Join();  // once only
  }
  {
    WorkerThreads crew(1);
    crew.Start([](int) { throw std::runtime_error("dropped"); });
  }
  EXPECT_EQ(WorkerThreads(1).granted(), 1);  // both given back
}

}  // namespace
}  // namespace korvep
