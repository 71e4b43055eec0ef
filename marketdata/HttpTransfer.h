// One HTTP GET on a libcurl easy handle: the options every request of the
// program gets (TLS verification, bounded redirects, a body size limit), the
// callbacks that collect status line, cookies and body, and the result record.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>
#include <vector>

#include "marketdata/HTTPError.h"

namespace orv {

// Responses above this size are cut off with an error instead of filling memory.
inline constexpr long long kDefaultMaxBodySize = 64LL * 1024 * 1024;
inline constexpr long kDefaultMaxRedirects = 10;

// libcurl's process-wide set-up; runs once, before any handle is made.
void HttpGlobalInit();

struct THttpRequest {
  std::string Url;
  std::string Cookie;  // value of the Cookie header; empty: none is sent
  long TimeOutMs = 0;  // limit for the whole exchange; 0: none
  std::string CAFile;  // trust anchors in PEM; empty: the system's store
  long long MaxBodySize = kDefaultMaxBodySize;
  long MaxRedirects = kDefaultMaxRedirects;
};

struct THttpResult {
  THTTPError Error;
  std::string Body;
  std::vector<std::string> Cookies;  // Set-Cookie values in arrival order
};

class THttpTransfer {
 public:
  explicit THttpTransfer(const THttpRequest& ARequest);
  ~THttpTransfer();
  THttpTransfer(const THttpTransfer&) = delete;
  THttpTransfer& operator=(const THttpTransfer&) = delete;

  CURL* Handle() const { return FHandle; }
  // Not CURLE_OK when the handle could not be set up; the transfer must then
  // not be started and Finish(InitError()) gives its result.
  CURLcode InitError() const { return FInitError; }

  // Runs the whole exchange on the calling thread.
  THttpResult Perform();
  // The result once the exchange ended with ACode; moves the body out.
  THttpResult Finish(CURLcode ACode);
  // Makes a running exchange end soon with CURLE_ABORTED_BY_CALLBACK.
  void RequestAbort() { FAbort.store(true, std::memory_order_relaxed); }

  static THttpResult Failed(int ACode, std::string AReason);

 private:
  static size_t OnWrite(char* AData, size_t ASize, size_t ACount, void* AUser);
  static size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser);
  static int OnProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  CURL* FHandle = nullptr;
  CURLcode FInitError = CURLE_OK;
  long long FMaxBodySize;
  bool FTooLarge = false;
  bool FReserved = false;
  std::atomic<bool> FAbort{false};
  std::string FBody;
  std::string FReason;
  std::vector<std::string> FCookies;
  char FErrorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace orv
