/*
 * Moves HTTP transfers between the calling threads and one I/O thread. Start, Abort and Discard
 * only append to FIncoming or FStops under FLock and wake the multi handle. Run swaps both queues
 * out, adds new easy handles, removes stopped ones, drives libcurl and hands each finished
 * transfer to Complete. FRunning and the handle map are touched only by Run, so only the queues,
 * FQuit and FPending need the lock.
 */
#include "marketdata/HttpEngine.h"

#include <curl/curl.h>

namespace orv {

namespace {
CURLM* Multi(void* AMulti) { return static_cast<CURLM*>(AMulti); }
}  // namespace

THttpEngine::THttpEngine() {
  HttpGlobalInit();
  FMulti = curl_multi_init();
  FThread = std::thread([this] { Run(); });
  FThreadId = FThread.get_id();
}

THttpEngine::~THttpEngine() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FQuit = true;
  }
  // The wakeup ends the thread's poll wait of up to a second at once, so join need not sit out the
  // poll timeout.
  if (FMulti) curl_multi_wakeup(Multi(FMulti));
  if (FThread.joinable()) FThread.join();
  if (FMulti) curl_multi_cleanup(Multi(FMulti));
}

THttpEngine& THttpEngine::Global() {
  static THttpEngine engine;
  return engine;
}

uint64_t THttpEngine::Start(const THttpRequest& ARequest, TDone ADone) {
  auto transfer = std::make_unique<THttpTransfer>(ARequest);
  uint64_t id;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Ids start at 1 and rise by one per Start, so 0 never names a transfer.
    id = FNextId++;
    // Counted from here, before the I/O thread has seen the job; Complete takes it back down.
    ++FPending;
    FIncoming.push_back(TJob{id, std::move(transfer), std::move(ADone)});
  }
  curl_multi_wakeup(Multi(FMulti));
  return id;
}

void THttpEngine::Abort(uint64_t AId) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Run skips an id it no longer finds running, so a stop after the end does nothing.
    FStops.push_back(TStop{AId, true});
  }
  curl_multi_wakeup(Multi(FMulti));
}

void THttpEngine::Discard(uint64_t AId) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStops.push_back(TStop{AId, false});
  }
  curl_multi_wakeup(Multi(FMulti));
}

size_t THttpEngine::Pending() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FPending;
}

void THttpEngine::Complete(TJob& AJob, THttpResult&& AResult) {
  // Done runs without the lock so that it may start or stop transfers itself.
  // A failing handler must not end the I/O thread (and with it the program).
  if (AJob.Done) {
    try {
      AJob.Done(std::move(AResult));
    } catch (...) {
    }
  }
  // Frees the easy handle and the Done captures before the count drops.
  AJob.Done = nullptr;
  AJob.Transfer.reset();
  std::lock_guard<std::mutex> guard(FLock);
  --FPending;
}

void THttpEngine::Run() {
  CURLM* multi = Multi(FMulti);
  std::vector<TJob> incoming;
  std::vector<TStop> stops;
  std::map<CURL*, uint64_t> byHandle;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      if (FQuit) break;
      // Swapping empties the shared queues and lets the rest of the pass run without the lock.
      incoming.swap(FIncoming);
      stops.swap(FStops);
    }
    for (auto& job : incoming) {
      // A transfer whose set-up failed never enters libcurl and is completed at once.
      CURLcode init = job.Transfer->InitError();
      if (init != CURLE_OK) {
        Complete(job, job.Transfer->Finish(init));
        continue;
      }
      CURLMcode added = curl_multi_add_handle(multi, job.Transfer->Handle());
      if (added != CURLM_OK) {
        Complete(job, THttpTransfer::Failed(CURLE_FAILED_INIT, curl_multi_strerror(added)));
        continue;
      }
      byHandle[job.Transfer->Handle()] = job.Id;
      uint64_t id = job.Id;
      FRunning.emplace(id, std::move(job));
    }
    incoming.clear();

    for (const auto& stop : stops) {
      auto it = FRunning.find(stop.Id);
      if (it == FRunning.end()) continue;  // already ended
      TJob job = std::move(it->second);
      FRunning.erase(it);
      byHandle.erase(job.Transfer->Handle());
      curl_multi_remove_handle(multi, job.Transfer->Handle());
      // Discard clears Done, so Complete only frees the transfer and lowers FPending.
      if (!stop.Deliver) job.Done = nullptr;
      Complete(job, job.Transfer->Finish(CURLE_ABORTED_BY_CALLBACK));
    }
    stops.clear();

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* handle = msg->easy_handle;
      CURLcode code = msg->data.result;  // read before the handle is removed
      curl_multi_remove_handle(multi, handle);
      auto owner = byHandle.find(handle);
      // A handle already removed by a stop in this pass has no entry and is skipped.
      if (owner == byHandle.end()) continue;
      auto it = FRunning.find(owner->second);
      byHandle.erase(owner);
      if (it == FRunning.end()) continue;
      TJob job = std::move(it->second);
      FRunning.erase(it);
      Complete(job, job.Transfer->Finish(code));
    }
    // Waits up to 1000 ms for socket activity or a wakeup from Start, Abort, Discard or the
    // destructor.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Shutting down: nobody waits for these any more.
  for (auto& [id, job] : FRunning) curl_multi_remove_handle(multi, job.Transfer->Handle());
  // Destroys the remaining transfers and their Done functions without calling them.
  FRunning.clear();
  std::lock_guard<std::mutex> guard(FLock);
  FIncoming.clear();
  FPending = 0;
}

}  // namespace orv
