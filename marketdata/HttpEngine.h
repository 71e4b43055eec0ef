// Runs every HTTP exchange of the program on one I/O thread driving one
// libcurl multi handle, so any number of parallel downloads costs one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "marketdata/HttpTransfer.h"

namespace orv {

class THttpEngine {
 public:
  // Runs once on the I/O thread with the transfer's result.
  using TDone = std::function<void(THttpResult&&)>;

  THttpEngine();
  // Drops the running transfers without calling their Done and joins the thread.
  ~THttpEngine();
  THttpEngine(const THttpEngine&) = delete;
  THttpEngine& operator=(const THttpEngine&) = delete;

  // The engine the clients use unless given another; created on first use.
  static THttpEngine& Global();

  // Starts ARequest; ADone runs exactly once on the I/O thread unless the
  // transfer is discarded or the engine destroyed first. Returns the transfer id.
  uint64_t Start(const THttpRequest& ARequest, TDone ADone);
  // Ends a running transfer with CURLE_ABORTED_BY_CALLBACK (Done still runs);
  // nothing happens when it has already ended.
  void Abort(uint64_t AId);
  // Ends a running transfer without calling its Done.
  void Discard(uint64_t AId);

  bool IsIoThread() const { return std::this_thread::get_id() == FThreadId; }
  // Transfers started and not yet ended (for diagnostics and tests).
  size_t Pending() const;

 private:
  struct TJob {
    uint64_t Id;
    std::unique_ptr<THttpTransfer> Transfer;
    TDone Done;
  };
  struct TStop {
    uint64_t Id;
    bool Deliver;
  };

  void Run();
  void Complete(TJob& AJob, THttpResult&& AResult);

  void* FMulti = nullptr;  // CURLM*
  mutable std::mutex FLock;
  bool FQuit = false;
  uint64_t FNextId = 1;
  size_t FPending = 0;
  std::vector<TJob> FIncoming;
  std::vector<TStop> FStops;
  // Owned by the I/O thread.
  std::map<uint64_t, TJob> FRunning;
  std::thread FThread;
  std::thread::id FThreadId;
};

}  // namespace orv
