// The record lists' lock guard: a worker that fails while it holds a list's
// lock leaves the list unlocked, so the next thread that takes it goes on.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/OwnedObjectList.h"
#include "core/RecordList.h"

namespace orv {
namespace {

template <typename L>
void ExpectReleasedAfterAThrow(L& AList) {
  std::recursive_mutex* held = nullptr;
  std::thread worker([&] {
    try {
      const auto lock = AList.Locked();
      held = lock.mutex();
      throw std::runtime_error("the worker failed");
    } catch (const std::runtime_error&) {
    }
  });
  worker.join();
  ASSERT_NE(held, nullptr);
  // Tried from another thread than the worker's: the lock is re-entrant.
  ASSERT_TRUE(held->try_lock()) << "the failed worker left the list locked";
  held->unlock();
  int index = -1;
  AList.NextReset();
  EXPECT_TRUE(AList.Next(index));
  EXPECT_EQ(index, 0);
}

TEST(ListLock, AnExceptionUnderTheLockReleasesIt) {
  TRecordList<int> records;
  records.Add(7);
  ExpectReleasedAfterAThrow(records);
  TOwnedObjectList<int> objects;
  objects.Add(std::make_unique<int>(7));
  ExpectReleasedAfterAThrow(objects);
}

}  // namespace
}  // namespace orv
