// The program's HTTP client: a blocking and a non-blocking GET with one error
// record, the received body and the last cookie the server set. Transfers run
// on the shared HTTP I/O thread (THttpEngine); the end of a non-blocking GET is
// reported on the thread that owns the client, through its event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UiBridge.h"
#include "marketdata/HTTPError.h"
#include "marketdata/HttpTransfer.h"

namespace orv {

class THttpEngine;

class TIcsClient {
 public:
  using TNotifyEvent = std::function<void(TIcsClient& ASender)>;

  // AOwnerLoop: the event loop of the owning thread, where OnAsyncEnd runs;
  // nullptr means the process-wide user-interface bridge (UiBridge()).
  // AEngine: nullptr means THttpEngine::Global().
  explicit TIcsClient(IUiBridge* AOwnerLoop = nullptr, THttpEngine* AEngine = nullptr);
  // Drops a running request; its end is then never reported.
  virtual ~TIcsClient();
  TIcsClient(const TIcsClient&) = delete;
  TIcsClient& operator=(const TIcsClient&) = delete;

  // Limit of a blocking GET (30 s by default); 0 means none.
  void TimeOut(int ASec) { FTimeOutMs = ASec * 1000L; }
  void TimeOutMs(long AMs) { FTimeOutMs = AMs; }
  long TimeOutMs() const { return FTimeOutMs; }
  // Limit of a non-blocking GET; none by default (its caller supervises it).
  void AsyncTimeOutMs(long AMs) { FAsyncTimeOutMs = AMs; }
  // Trust anchors in a PEM file instead of the system's store.
  void SetCAFile(const std::string& AFile) { FCAFile = AFile; }
  void SetMaxBodySize(long long ABytes) { FMaxBodySize = ABytes; }

  // Blocking GET on the calling thread; true when Error().Ok(). AStream points
  // at the client's own body buffer, valid until the next request. On a busy
  // client nothing runs: false, with Error() {BusyCode, 0, "busy"}.
  bool SyncGet(const std::string*& AStream, const std::string& AURL, const std::string& ACookie);
  bool SyncGet(const std::string& AURL, const std::string& ACookie = std::string());
  // Starts a GET and returns at once; OnAsyncEnd reports its end. False (and
  // nothing started) while the client still has a request running.
  bool AsyncGet(const std::string& AURL, const std::string& ACookie = std::string());
  // Ends the running request with a transport error, which is reported as usual.
  void Abort();
  bool Busy() const { return FBusy.load(); }

  const std::string& RecievedStream() const { return FRcvdStream; }
  const std::string& CookieData() const { return FCookieData; }
  const THTTPError& Error() const { return FError; }
  const TIcsException& IcsException() const { return FIcsException; }
  // Body bytes received by the last request.
  long long RcvdCount() const { return FRcvdCount; }

  const TNotifyEvent& OnAsyncEnd() const { return FOnAsyncEnd; }
  void SetOnAsyncEnd(TNotifyEvent AEvent) { FOnAsyncEnd = std::move(AEvent); }
  void* ClientObject() const { return FClientObject; }
  void SetClientObject(void* AObject) { FClientObject = AObject; }

 protected:
  // Records the outcome of every request, blocking or not, then calls OnAsyncEnd.
  virtual void ClientRequestDone(THttpResult&& AResult);
  // Called for every Set-Cookie header, before the request is reported done.
  virtual void ClientCookie(const std::string& AData, bool& AAccept);

 private:
  // The end of a request finds its client through this link, which the
  // destructor cuts. The lock makes sure that once the destructor has
  // returned, no end is handed to the owner's loop any more (the loop may be
  // gone with the client); it is recursive because without an event loop the
  // end handler runs inside it and may free the client.
  struct TLink {
    std::recursive_mutex Lock;
    std::atomic<TIcsClient*> Client;
  };

  THttpRequest MakeRequest(const std::string& AURL, const std::string& ACookie,
                           long ATimeOutMs) const;

  IUiBridge* FOwnerLoop;
  THttpEngine* FEngine;
  std::shared_ptr<TLink> FLink;
  long FTimeOutMs = 30000;
  long FAsyncTimeOutMs = 0;
  std::string FCAFile;
  long long FMaxBodySize = kDefaultMaxBodySize;

  std::string FRcvdStream;
  long long FRcvdCount = 0;
  std::string FCookieData;
  THTTPError FError;
  TIcsException FIcsException;
  TNotifyEvent FOnAsyncEnd;
  void* FClientObject = nullptr;

  std::atomic<bool> FBusy{false};
  bool FBlocking = false;                // the running request is a SyncGet
  std::atomic<uint64_t> FActiveId{0};    // engine id of the last request started
  std::atomic<uint64_t> FGeneration{0};  // tells a late end of an older request apart
  // Held from numbering a request until its engine id is stored: without an
  // event loop its end handler may start the next request before Start returns.
  std::mutex FStartLock;
};

}  // namespace orv
