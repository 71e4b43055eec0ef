#include "core/ActiveThread.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "core/ActiveThreadList.h"
#include "core/SyncQueue.h"
#include "core/UiBridge.h"

namespace orv {

TActiveThread::TActiveThread(TNotifyEvent AOnTerminate) : FOnTerminate(std::move(AOnTerminate)) {}

TActiveThread::~TActiveThread() {
  // Normally the thread has been joined (Kill) or has handed its handle to the
  // list (freeing itself).
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      ActiveThreadList().AdoptEnded(std::move(FThread));  // joined later, never detached
    } else {
      StopIfDeletedRunning();
    }
  }
  if (FRegistered) ActiveThreadList().Remove(this);
}

void TActiveThread::StopIfDeletedRunning() const {
  if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id()) return;
  // A running thread deleted directly: the derived part it runs in is being
  // destroyed, so it can neither be woken nor safely waited for. Stop at once
  // and say why rather than hang or run on freed memory.
  std::fputs(
      "TActiveThread: a running thread was deleted directly; "
      "stop it through TActiveThreadList (Kill, KillAll)\n",
      stderr);
  std::abort();
}

std::string TActiveThread::ExceptionMessage(std::exception_ptr AException) {
  if (!AException) return {};
  try {
    std::rethrow_exception(AException);
  } catch (const std::exception& e) {
    const std::string what = e.what();
    return what.empty() ? std::string("unknown error") : what;
  } catch (...) {
    return "unknown error";
  }
}

void WorkerFailurePoint(std::string_view APoint) {
  const char* wanted = std::getenv("ORVANDEL_TEST_WORKER_FAIL");
  if (wanted && APoint == wanted)
    throw std::runtime_error("test failure in " + std::string(APoint));
}

void TActiveThread::Start() {
  auto& list = ActiveThreadList();
  {
    // Registered and running in one step, so that no KillAll sees it between.
    std::lock_guard<std::recursive_mutex> lock(list.FLock);
    if (FStarted.load()) return;
    list.Add(this);
    try {
      FThread = std::thread(&TActiveThread::ThreadProc, this);
    } catch (...) {
      list.Remove(this);
      throw;
    }
    FStarted.store(true);
  }
  list.Reap();
}

void TActiveThread::Terminate() {
  FTerminated.store(true, std::memory_order_release);
  TerminatedSet();
}

void TActiveThread::Synchronize(const std::function<void()>& Fn) { SyncQueue().Synchronize(Fn); }

void TActiveThread::Queue(std::function<void()> Fn) { UiBridge().Queue(std::move(Fn)); }

void TActiveThread::ThreadProc() {
  try {
    Execute();
  } catch (...) {
    FFatalException = std::current_exception();
  }
  if (FOnTerminate) {
    try {
      Synchronize([this] { FOnTerminate(this); });
    } catch (...) {
      // An end event that fails must not keep the thread from ending.
    }
  }
  int expected = toNobody;
  if (FOwner.compare_exchange_strong(expected, toSelf)) {
    ActiveThreadList().ReleaseEnded(this);
    delete this;
    return;
  }
  // A killer owns the object: let it join and free it. Nothing may touch
  // this object after the store.
  FEnded.store(true, std::memory_order_release);
  SyncQueue().Signal();
}

bool TActiveThread::ClaimForKill() {
  int expected = toNobody;
  return FOwner.compare_exchange_strong(expected, toKiller);
}

void TActiveThread::WaitEnded() {
  if (!FStarted.load()) return;
  SyncQueue().WaitUntil([this] { return FEnded.load(std::memory_order_acquire); });
  FThread.join();
}

}  // namespace orv
