#include "core/ActiveThreadList.h"

#include <chrono>

#include "core/SyncQueue.h"

namespace orv {

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

bool IsCurrent(const TActiveThread* AThread, const std::thread& AHandle) {
  return AThread && AHandle.get_id() == std::this_thread::get_id();
}
}  // namespace

TActiveThreadList& ActiveThreadList() {
  static TActiveThreadList list;
  return list;
}

TActiveThreadList::TActiveThreadList() {
  // The queue must outlive this list, whose destructor still uses it.
  SyncQueue();
}

TActiveThreadList::~TActiveThreadList() {
  // Program shutdown: no end event may reach a user interface that is gone,
  // and no thread may outlive the program.
  SyncQueue().BeginShutdown();
  KillAll();
  Reap();
}

void TActiveThreadList::Add(TActiveThread* AThread) {
  Guard lock(FLock);
  if (Find(AThread) >= 0) return;
  FThreads.Add(AThread);
  AThread->FRegistered = true;
}

void TActiveThreadList::Remove(TActiveThread* AThread) {
  {
    Guard lock(FLock);
    RemoveLocked(AThread);
  }
  SyncQueue().Signal();
}

void TActiveThreadList::RemoveLocked(TActiveThread* AThread) {
  const int i = Find(AThread);
  if (i < 0) return;
  FThreads.DeleteFast(i);
  AThread->FRegistered = false;
}

int TActiveThreadList::Find(TActiveThread* AThread) const {
  Guard lock(FLock);
  for (int i = 0; i < FThreads.Count(); ++i)
    if (FThreads[i] == AThread) return i;
  return -1;
}

int TActiveThreadList::Count() const {
  Guard lock(FLock);
  return FThreads.Count();
}

bool TActiveThreadList::Kill(TActiveThread* AThread) {
  {
    Guard lock(FLock);
    if (Find(AThread) < 0) return false;
    if (IsCurrent(AThread, AThread->FThread)) {
      AThread->Terminate();  // a thread cannot wait for itself
      return false;
    }
    if (!AThread->ClaimForKill()) return false;
    RemoveLocked(AThread);
  }
  // Waiting happens outside the lock: the dying thread may still register or
  // unregister threads of its own.
  AThread->Terminate();
  AThread->WaitEnded();
  delete AThread;
  SyncQueue().Signal();
  Reap();
  return true;
}

bool TActiveThreadList::AnyEndingLocked() const {
  for (TActiveThread* t : FThreads)
    if (t->FOwner.load() == TActiveThread::toSelf) return true;
  return false;
}

void TActiveThreadList::KillAll() {
  for (;;) {
    std::vector<TActiveThread*> victims;
    bool ending = false;
    {
      Guard lock(FLock);
      for (TActiveThread* t : FThreads) {
        if (IsCurrent(t, t->FThread)) continue;
        if (t->ClaimForKill())
          victims.push_back(t);
        else
          ending = true;
      }
      for (TActiveThread* t : victims) RemoveLocked(t);
    }
    if (victims.empty() && !ending) break;
    // Terminate all first so that they wind down together.
    for (TActiveThread* t : victims) t->Terminate();
    for (TActiveThread* t : victims) {
      t->WaitEnded();
      delete t;
    }
    if (victims.empty()) {
      // Threads freeing themselves: wait until they have left the list.
      SyncQueue().WaitUntil([this] {
        Guard lock(FLock);
        return !AnyEndingLocked();
      });
    }
  }
  SyncQueue().Signal();
  Reap();
}

void TActiveThreadList::TerminateAll() {
  // Under the lock: a thread that ends meanwhile cannot free itself while it
  // is being told to terminate.
  Guard lock(FLock);
  for (TActiveThread* t : FThreads) t->Terminate();
}

void TActiveThreadList::DlgCloseAll(bool TerminateOnly) {
  if (Count() == 0) return;
  TDlgCloseHandler handler;
  {
    Guard lock(FLock);
    handler = FDlgClose;
  }
  if (handler) {
    handler(TerminateOnly);
    return;
  }
  if (TerminateOnly)
    TerminateAll();
  else
    KillAll();
  SyncQueue().WaitUntil([this] { return Count() == 0; }, std::chrono::milliseconds(5000));
}

void TActiveThreadList::SetDlgCloseHandler(TDlgCloseHandler AHandler) {
  Guard lock(FLock);
  FDlgClose = std::move(AHandler);
}

void TActiveThreadList::ReleaseEnded(TActiveThread* AThread) {
  {
    Guard lock(FLock);
    RemoveLocked(AThread);
    FEnded.push_back(std::move(AThread->FThread));
  }
  SyncQueue().Signal();
}

void TActiveThreadList::AdoptEnded(std::thread&& AHandle) {
  Guard lock(FLock);
  FEnded.push_back(std::move(AHandle));
}

void TActiveThreadList::Reap() {
  std::vector<std::thread> ended;
  {
    Guard lock(FLock);
    ended.swap(FEnded);
  }
  std::vector<std::thread> own;  // the caller's own handle cannot be joined by it
  for (auto& handle : ended) {
    if (handle.get_id() == std::this_thread::get_id())
      own.push_back(std::move(handle));
    else if (handle.joinable())
      handle.join();
  }
  if (!own.empty()) {
    Guard lock(FLock);
    for (auto& handle : own) FEnded.push_back(std::move(handle));
  }
}

}  // namespace orv
