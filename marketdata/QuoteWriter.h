// TQuoteWriter: the one thread that writes the weeks of a folder collection.
// The reading threads hand each symbol's weeks over and go on with the next
// file while the writer stores them, many symbols to a transaction: each
// commit waits for the disk, and inserting is the longest part of the work.
//
// A run that fails or stops before everything is written is not finalised,
// so weeks that were queued and never written are never used.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "store/ShareWeekData.h"
#include "store/SymbolLists.h"

namespace orv {

struct TDBaseData;

class TQuoteWriter {
 public:
  // AMinimumWeeks: the weeks a transaction waits for unless flushed. The
  // first waits for an eighth of them, the next ones for twice as many as
  // the one before: the writer starts early (before, it has nothing to do,
  // and the run waits for it at the end) while its readers catch up.
  explicit TQuoteWriter(TDBaseData& ADbaseData, int AMinimumWeeks = 16384);
  // Writes what is queued, then ends the thread.
  ~TQuoteWriter();
  TQuoteWriter(const TQuoteWriter&) = delete;
  TQuoteWriter& operator=(const TQuoteWriter&) = delete;

  // Queues a symbol's weeks (AKept: the weeks it had before the run); waits
  // while the queue is full. Dropped once a write has failed.
  void Add(const TSymbol& ASymbol, std::unique_ptr<TShareDataList> AWeeks, bool AKept);
  // Returns once everything queued so far is written (or a write failed).
  void Flush();

 private:
  struct TItem {
    TSymbol Symbol;
    std::unique_ptr<TShareDataList> Weeks;
    bool Kept;
  };
  void Execute();
  void Write(std::deque<TItem>& AItems);
  // The weeks the next transaction waits for.
  int Threshold() const {
    return FTransactions >= 3 ? FMinimumWeeks : FMinimumWeeks >> (3 - FTransactions);
  }

  TDBaseData& FDbaseData;
  const int FMinimumWeeks;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TItem> FQueue;
  int FQueuedWeeks = 0;
  // Flush requests not yet served, and whether a batch is being written.
  int FFlushes = 0;
  bool FWriting = false;
  bool FStop = false;
  int FTransactions = 0;  // taken so far
  std::thread FThread;
};

}  // namespace orv
