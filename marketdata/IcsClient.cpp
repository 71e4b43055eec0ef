/*
 * Drives TIcsClient's requests through THttpEngine and records their outcome. SyncGet starts a
 * transfer and blocks until the I/O thread hands over the result, or runs it in place when already
 * on that thread. AsyncGet starts a transfer whose end is queued to the owner's loop. Both paths
 * end in ClientRequestDone, which fills error, body and cookie and calls OnAsyncEnd; FBusy allows
 * one request at a time, and TLink with FGeneration lets a late end see that its client is gone or
 * has moved on.
 */
#include "marketdata/IcsClient.h"

#include <condition_variable>
#include <mutex>

#include "marketdata/HttpEngine.h"

namespace orv {

TIcsClient::TIcsClient(IUiBridge* AOwnerLoop, THttpEngine* AEngine)
    : FOwnerLoop(AOwnerLoop),
      FEngine(AEngine ? AEngine : &THttpEngine::Global()),
      FLink(std::make_shared<TLink>()) {
  // Pending end handlers hold the link, not the client, and reach the client only through this
  // pointer.
  FLink->Client.store(this);
}

TIcsClient::~TIcsClient() {
  // A request being started on another thread gets its id stored first.
  { std::lock_guard<std::mutex> started(FStartLock); }
  {
    std::lock_guard<std::recursive_mutex> guard(FLink->Lock);
    // Under the link lock, an end handler that holds it finishes queuing first; any later one sees
    // null and queues nothing.
    FLink->Client.store(nullptr);
  }
  if (FBusy.load()) FEngine->Discard(FActiveId.load());
}

THttpRequest TIcsClient::MakeRequest(const std::string& AURL, const std::string& ACookie,
                                     long ATimeOutMs) const {
  THttpRequest request;
  request.Url = AURL;
  request.Cookie = ACookie;
  request.TimeOutMs = ATimeOutMs;
  request.CAFile = FCAFile;
  request.MaxBodySize = FMaxBodySize;
  return request;
}

bool TIcsClient::SyncGet(const std::string*& AStream, const std::string& AURL,
                         const std::string& ACookie) {
  bool ok = SyncGet(AURL, ACookie);
  // Set even on failure, pointing at whatever body was received.
  AStream = &FRcvdStream;
  return ok;
}

bool TIcsClient::SyncGet(const std::string& AURL, const std::string& ACookie) {
  // exchange sets the flag and reports whether it was already set, so of two concurrent callers
  // only one proceeds.
  if (FBusy.exchange(true)) {
    // The running request's outcome is not this one's: say why nothing ran.
    FError = THTTPError{THTTPError::BusyCode, 0, "busy"};
    FIcsException = TIcsException{THTTPError::BusyCode, "busy"};
    return false;
  }
  FError.Reason.clear();
  FIcsException.Clear();
  FRcvdStream.clear();
  FBlocking = true;
  THttpRequest request = MakeRequest(AURL, ACookie, FTimeOutMs);
  THttpResult result;
  if (FEngine->IsIoThread()) {
    // Called from an end event that runs on the I/O thread itself (a program
    // without an event loop): waiting for that thread would never end.
    THttpTransfer transfer(request);
    result = transfer.Perform();
  } else {
    struct TWait {
      std::mutex Lock;
      std::condition_variable Ended;
      bool Done = false;
      THttpResult Result;
    };
    // Shared, so the state stays alive inside Done even once this call has returned.
    auto wait = std::make_shared<TWait>();
    FActiveId.store(FEngine->Start(request, [wait](THttpResult&& AResult) {
      std::lock_guard<std::mutex> guard(wait->Lock);
      wait->Result = std::move(AResult);
      wait->Done = true;
      wait->Ended.notify_all();
    }));
    std::unique_lock<std::mutex> lock(wait->Lock);
    // No wait limit of its own: the end comes from the transfer, which FTimeOutMs bounds when
    // nonzero.
    wait->Ended.wait(lock, [&] { return wait->Done; });
    result = std::move(wait->Result);
  }
  // Cleared before ClientRequestDone so that OnAsyncEnd may start the next request.
  FBusy.store(false);
  bool ok = result.Error.Ok();
  ClientRequestDone(std::move(result));
  return ok;
}

bool TIcsClient::AsyncGet(const std::string& AURL, const std::string& ACookie) {
  if (FBusy.exchange(true)) return false;
  FRcvdStream.clear();
  FError.Reason.clear();
  FBlocking = false;
  std::lock_guard<std::mutex> startGuard(FStartLock);
  // An end carrying an older generation is dropped in the queued step below.
  uint64_t generation = ++FGeneration;
  IUiBridge* loop = FOwnerLoop ? FOwnerLoop : &UiBridge();
  std::shared_ptr<TLink> link = FLink;
  FActiveId.store(FEngine->Start(MakeRequest(AURL, ACookie, FAsyncTimeOutMs),
                                 [loop, link, generation](THttpResult&& AResult) {
                                   // On the I/O thread: hand the result to the owner's loop; the
                                   // client itself is only touched there.
                                   auto result = std::make_shared<THttpResult>(std::move(AResult));
                                   std::lock_guard<std::recursive_mutex> guard(link->Lock);
                                   // A cut link means the client was destroyed; nothing is queued
                                   // to a loop that may be gone.
                                   if (!link->Client.load()) return;
                                   loop->Queue([link, generation, result] {
                                     TIcsClient* client = link->Client.load();
                                     // Checked again on the loop thread, since the client may have
                                     // been destroyed or have started another request after the
                                     // end was queued.
                                     if (!client || client->FGeneration.load() != generation)
                                       return;
                                     client->FBusy.store(false);
                                     client->ClientRequestDone(std::move(*result));
                                   });
                                 }));
  return true;
}

void TIcsClient::Abort() {
  // FActiveId may name a transfer that has already ended, which the engine then ignores.
  if (FBusy.load()) FEngine->Abort(FActiveId.load());
}

void TIcsClient::ClientRequestDone(THttpResult&& AResult) {
  FError = AResult.Error;
  FRcvdStream = std::move(AResult.Body);
  FRcvdCount = static_cast<long long>(FRcvdStream.size());
  // Each cookie passes through ClientCookie in arrival order; the base version overwrites
  // FCookieData, so the last one set remains.
  for (const auto& cookie : AResult.Cookies) {
    bool accept = true;
    ClientCookie(cookie, accept);
  }
  if (FBlocking && !FError.Ok()) {
    // When the transport code is 0, the HTTP status is used: a reply with status 404 yields 404.
    FIcsException.ErrorCode = FError.ErrorCode != 0 ? FError.ErrorCode : FError.StatusCode;
    FIcsException.Msg = FError.Reason;
  }
  // A copy: the handler may replace itself or free the client.
  TNotifyEvent handler = FOnAsyncEnd;
  if (handler) handler(*this);
}

void TIcsClient::ClientCookie(const std::string& AData, bool& AAccept) {
  FCookieData = AData;
  AAccept = true;
}

}  // namespace orv
