// TActiveThreadList: the one registry of running worker threads, through
// which the program stops them all before it closes.
//
// Every pointer in the list is a live thread while the list's lock is held: a
// thread that ends removes itself under the lock before it frees itself, and
// Kill/KillAll claim a thread under the lock before they destroy it.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/ActiveThread.h"
#include "core/RecordList.h"

namespace orv {

class TActiveThreadList {
 public:
  // Shows the waiting dialog (installed by the GUI): TerminateOnly asks the
  // threads to end, otherwise they are killed.
  using TDlgCloseHandler = std::function<void(bool TerminateOnly)>;

  TActiveThreadList();
  ~TActiveThreadList();
  TActiveThreadList(const TActiveThreadList&) = delete;
  TActiveThreadList& operator=(const TActiveThreadList&) = delete;

  void Add(TActiveThread* AThread);
  void Remove(TActiveThread* AThread);
  // Position in the list, or -1.
  int Find(TActiveThread* AThread) const;
  int Count() const;
  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  // Terminates AThread, waits until it has ended and frees it. False when it
  // is not registered (already gone) or is ending and freeing itself, and for
  // the calling thread itself (which is only terminated).
  bool Kill(TActiveThread* AThread);
  // Kill for every registered thread but the caller; returns once none is left.
  void KillAll();
  // Asks every registered thread to end; does not wait.
  void TerminateAll();
  // With threads registered: the waiting dialog (at most 5 seconds), or
  // without a GUI the same steps and wait without the dialog.
  void DlgCloseAll(bool TerminateOnly);
  void SetDlgCloseHandler(TDlgCloseHandler AHandler);

 private:
  friend class TActiveThread;
  // A thread that ended on its own: unregister it and keep its handle to join.
  void ReleaseEnded(TActiveThread* AThread);
  void AdoptEnded(std::thread&& AHandle);
  // Joins the handles of threads that freed themselves.
  void Reap();
  void RemoveLocked(TActiveThread* AThread);
  bool AnyEndingLocked() const;

  mutable std::recursive_mutex FLock;
  TRecordList<TActiveThread*> FThreads;
  std::vector<std::thread> FEnded;
  TDlgCloseHandler FDlgClose;
};

// The process-wide list.
TActiveThreadList& ActiveThreadList();

}  // namespace orv
