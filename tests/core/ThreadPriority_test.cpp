// Lowering a worker's priority must touch that thread only: the window's
// thread and the collection's writer keep theirs.
#include "core/ThreadPriority.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace orv {
namespace {

int PriorityOf(pid_t AThread) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(AThread)); }

TEST(ThreadPriority, OnlyTheCallingThreadIsLowered) {
  const pid_t self = ::gettid();
  const int before = PriorityOf(self);
  int worker = 0, workerBefore = 0;
  bool lowered = false;
  std::thread([&] {
    workerBefore = PriorityOf(::gettid());
    lowered = LowerThisThreadPriority(5);
    worker = PriorityOf(::gettid());
  }).join();
  ASSERT_TRUE(lowered);
  // The nice value tops out at 19.
  EXPECT_EQ(worker, std::min(workerBefore + 5, 19));
  EXPECT_EQ(PriorityOf(self), before);
  // A thread started afterwards starts at the process's priority again.
  int fresh = 0;
  std::thread([&] { fresh = PriorityOf(::gettid()); }).join();
  EXPECT_EQ(fresh, before);
}

}  // namespace
}  // namespace orv
