/*
 * Runs one thread that batches the weeks handed over by the reading threads and writes each batch
 * in one database transaction. Add queues a symbol and wakes the writer once the queued weeks
 * reach Threshold; Flush makes the writer take a smaller queue too and waits until it is written.
 * FLock guards the queue, counters and flags, and FChanged wakes all waiters at each change. A
 * failed write sets the run's store error; after that, Add drops new weeks and the waits end.
 */
#include "marketdata/QuoteWriter.h"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "marketdata/DBaseData.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// A failed write elsewhere in the run is not signalled here: waits look again
// now and then.
template <typename TPredicate>
void WaitFor(std::unique_lock<std::mutex>& ALock, std::condition_variable& AChanged,
             TPredicate APredicate) {
  while (!AChanged.wait_for(ALock, std::chrono::milliseconds(100), APredicate)) {
  }
}

}  // namespace

TQuoteWriter::TQuoteWriter(TDBaseData& ADbaseData, int AMinimumWeeks)
    : FDbaseData(ADbaseData), FMinimumWeeks(AMinimumWeeks), FThread([this] { Execute(); }) {}

TQuoteWriter::~TQuoteWriter() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  // With FStop set, the writer still takes a non-empty queue before returning, so weeks queued
  // before destruction are written.
  FThread.join();
}

void TQuoteWriter::Add(const TSymbol& ASymbol, std::unique_ptr<TShareDataList> AWeeks, bool AKept) {
  const int weeks = AWeeks ? AWeeks->Count() : 0;
  std::unique_lock<std::mutex> lock(FLock);
  // The readers may run ahead of the writer by a few transactions, no more:
  // the weeks of a whole universe would not fit in memory.
  WaitFor(lock, FChanged,
          [&] { return FQueuedWeeks < 4 * FMinimumWeeks || FDbaseData.StoreFailed() || FStop; });
  // After a failure, and for a missing or empty list, the weeks are dropped and never counted.
  if (FDbaseData.StoreFailed() || weeks == 0) return;
  FQueue.push_back({ASymbol, std::move(AWeeks), AKept});
  FQueuedWeeks += weeks;
  if (FQueuedWeeks >= Threshold()) FChanged.notify_all();
}

void TQuoteWriter::Flush() {
  std::unique_lock<std::mutex> lock(FLock);
  // While FFlushes is above zero the writer takes a queue below the threshold.
  ++FFlushes;
  FChanged.notify_all();
  WaitFor(lock, FChanged,
          [&] { return (FQueue.empty() && !FWriting) || FDbaseData.StoreFailed(); });
  --FFlushes;
}

void TQuoteWriter::Execute() {
  pthread_setname_np(pthread_self(), "quote writer");
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FChanged.wait(lock, [&] {
      return FStop || (!FQueue.empty() && (FQueuedWeeks >= Threshold() || FFlushes > 0));
    });
    // An empty queue satisfies the wait only through FStop.
    if (FQueue.empty()) {
      if (FStop) return;
      continue;
    }
    std::deque<TItem> batch;
    // The queue is swapped out under the lock, so readers can add again while the batch is written
    // without it.
    batch.swap(FQueue);
    FQueuedWeeks = 0;
    ++FTransactions;
    FWriting = true;
    FChanged.notify_all();  // room in the queue again
    lock.unlock();
    Write(batch);
    batch.clear();
    lock.lock();
    FWriting = false;
    FChanged.notify_all();
  }
}

void TQuoteWriter::Write(std::deque<TItem>& AItems) {
  // Once any write of the run failed, later batches are dropped without counting.
  if (FDbaseData.StoreFailed()) return;
  std::vector<TPMDatabase::TSymbolWeeks> weeks;
  weeks.reserve(AItems.size());
  for (const TItem& item : AItems) weeks.push_back({item.Symbol, item.Weeks.get()});
  std::string failure;
  try {
    FDbaseData.Database.QuotesSave(weeks);
    // Symbols count as stored or kept only after the whole transaction succeeded.
    for (const TItem& item : AItems)
      ++(item.Kept ? FDbaseData.SymbolsKept : FDbaseData.SymbolsStored);
    return;
  } catch (const EDatabaseError& e) {
    failure = e.Reason();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // The database fails a transaction as a whole, mostly at its commit.
  const std::string symbols = AItems.size() == 1
                                  ? AItems.front().Symbol
                                  : std::to_string(AItems.size()) + " symbols from " +
                                        AItems.front().Symbol + " to " + AItems.back().Symbol;
  FDbaseData.SetStoreError("storing " + symbols + " failed: " + failure);
  std::lock_guard<std::mutex> lock(FLock);
  // Wakes blocked Add and Flush calls so they test StoreFailed again now instead of at their next
  // timed check.
  FChanged.notify_all();
}

}  // namespace orv
