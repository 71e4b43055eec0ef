/*
 * Builds and runs single GET exchanges on libcurl easy handles and turns their outcome into a
 * THttpResult. The constructor sets every option and keeps only the first failing setopt code in
 * FInitError. While libcurl runs, the static callbacks receive the transfer through their user
 * pointer and fill FBody, FReason and FCookies. Finish then reads the status code, picks one
 * reason text and moves the collected data out, whether Perform ran the exchange or the engine's
 * multi handle did.
 */
#include "marketdata/HttpTransfer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace orv {

namespace {

// A cookie text with line breaks would add header lines of its own.
std::string HeaderSafe(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (char c : AText)
    if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
  return out;
}

std::string TrimLineEnd(std::string AText) {
  // Strips trailing CR, LF and spaces, so a header line "Set-Cookie: a=b\r\n" becomes "Set-Cookie:
  // a=b".
  while (!AText.empty() && (AText.back() == '\r' || AText.back() == '\n' || AText.back() == ' '))
    AText.pop_back();
  return AText;
}

}  // namespace

void HttpGlobalInit() {
  static std::once_flag once;
  // call_once lets concurrent first callers, the engine and any transfer, run curl_global_init
  // exactly once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

THttpTransfer::THttpTransfer(const THttpRequest& ARequest) : FMaxBodySize(ARequest.MaxBodySize) {
  HttpGlobalInit();
  FHandle = curl_easy_init();
  if (!FHandle) {
    FInitError = CURLE_FAILED_INIT;
    return;
  }
  // Keeps only the first failing code; later options are still set, but they cannot hide an error
  // from an earlier one.
  auto set = [this](CURLcode ACode) {
    if (FInitError == CURLE_OK && ACode != CURLE_OK) FInitError = ACode;
  };
  set(curl_easy_setopt(FHandle, CURLOPT_PRIVATE, this));
  set(curl_easy_setopt(FHandle, CURLOPT_ERRORBUFFER, FErrorBuffer));
  set(curl_easy_setopt(FHandle, CURLOPT_URL, ARequest.Url.c_str()));
  set(curl_easy_setopt(FHandle, CURLOPT_HTTPGET, 1L));
  // Only the web: an address from the environment must not read local files.
  set(curl_easy_setopt(FHandle, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(FHandle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(FHandle, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(FHandle, CURLOPT_MAXREDIRS, ARequest.MaxRedirects));
  // HTTP/1.1 keeps the status line's reason phrase, which HTTP/2 dropped.
  set(curl_easy_setopt(FHandle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1));
  set(curl_easy_setopt(FHandle, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(FHandle, CURLOPT_USERAGENT, "Orvandel/4.4.4"));
  set(curl_easy_setopt(FHandle, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(FHandle, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!ARequest.CAFile.empty())
    set(curl_easy_setopt(FHandle, CURLOPT_CAINFO, ARequest.CAFile.c_str()));
  // A value of 0 or less sets no option, so the exchange has no time limit.
  if (ARequest.TimeOutMs > 0)
    set(curl_easy_setopt(FHandle, CURLOPT_TIMEOUT_MS, ARequest.TimeOutMs));
  // This rejects a response whose declared length exceeds the limit; OnWrite covers responses that
  // declare none.
  if (FMaxBodySize > 0)
    set(curl_easy_setopt(FHandle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(FMaxBodySize)));
  std::string cookie = HeaderSafe(ARequest.Cookie);
  // libcurl copies string options, so the local cookie text may end with the constructor.
  if (!cookie.empty()) set(curl_easy_setopt(FHandle, CURLOPT_COOKIE, cookie.c_str()));
  set(curl_easy_setopt(FHandle, CURLOPT_WRITEFUNCTION, &THttpTransfer::OnWrite));
  set(curl_easy_setopt(FHandle, CURLOPT_WRITEDATA, this));
  set(curl_easy_setopt(FHandle, CURLOPT_HEADERFUNCTION, &THttpTransfer::OnHeader));
  set(curl_easy_setopt(FHandle, CURLOPT_HEADERDATA, this));
  set(curl_easy_setopt(FHandle, CURLOPT_XFERINFOFUNCTION, &THttpTransfer::OnProgress));
  set(curl_easy_setopt(FHandle, CURLOPT_XFERINFODATA, this));
  set(curl_easy_setopt(FHandle, CURLOPT_NOPROGRESS, 0L));
}

THttpTransfer::~THttpTransfer() {
  if (FHandle) curl_easy_cleanup(FHandle);
}

THttpResult THttpTransfer::Perform() {
  // A handle that failed set-up is never performed; its first setopt error becomes the result.
  if (FInitError != CURLE_OK) return Finish(FInitError);
  return Finish(curl_easy_perform(FHandle));
}

THttpResult THttpTransfer::Finish(CURLcode ACode) {
  THttpResult result;
  // OnWrite's refusal ends the exchange with libcurl's write error; this turns it into the
  // size-limit code so the reason names the limit.
  if (FTooLarge) ACode = CURLE_FILESIZE_EXCEEDED;
  long status = 0;
  // status stays 0 when no response arrived or there is no handle.
  if (FHandle) curl_easy_getinfo(FHandle, CURLINFO_RESPONSE_CODE, &status);
  result.Error.ErrorCode = static_cast<int>(ACode);
  result.Error.StatusCode = static_cast<int>(status);
  // Reason order: the server's phrase on success, then fixed texts for the size limit and an
  // abort, then libcurl's detailed buffer, then the generic text for the code.
  if (ACode == CURLE_OK) {
    result.Error.Reason = FReason;
  } else if (ACode == CURLE_FILESIZE_EXCEEDED) {
    result.Error.Reason =
        "Response larger than the limit of " + std::to_string(FMaxBodySize) + " bytes";
  } else if (ACode == CURLE_ABORTED_BY_CALLBACK) {
    result.Error.Reason = "Request aborted";
  } else if (FErrorBuffer[0]) {
    result.Error.Reason = TrimLineEnd(FErrorBuffer);
  } else {
    result.Error.Reason = curl_easy_strerror(ACode);
  }
  // The members are cleared after the move, so a second Finish returns an empty body and no
  // cookies.
  result.Body = std::move(FBody);
  result.Cookies = std::move(FCookies);
  FBody.clear();
  FCookies.clear();
  return result;
}

THttpResult THttpTransfer::Failed(int ACode, std::string AReason) {
  THttpResult result;
  // Serves failures where no easy handle took part; only code and reason are filled.
  result.Error.ErrorCode = ACode;
  result.Error.Reason = std::move(AReason);
  return result;
}

size_t THttpTransfer::OnWrite(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* self = static_cast<THttpTransfer*>(AUser);
  size_t bytes = ASize * ACount;
  // Example: with a limit of 100, 90 bytes buffered and a 20-byte chunk, 110 > 100 and the chunk
  // is refused.
  if (self->FMaxBodySize > 0 &&
      static_cast<long long>(self->FBody.size() + bytes) > self->FMaxBodySize) {
    // Without a Content-Length the limit can only be noticed here.
    self->FTooLarge = true;
    // Accepting fewer bytes than offered makes libcurl abort the transfer.
    return 0;
  }
  // Only the first chunk reserves. It uses the declared length only when positive and within the
  // limit, so a huge declared length cannot force a huge allocation.
  if (!self->FReserved) {
    self->FReserved = true;
    curl_off_t length = -1;
    if (curl_easy_getinfo(self->FHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0 && (self->FMaxBodySize <= 0 || length <= self->FMaxBodySize))
      self->FBody.reserve(static_cast<size_t>(length));
  }
  self->FBody.append(AData, bytes);
  return bytes;
}

size_t THttpTransfer::OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser) {
  auto* self = static_cast<THttpTransfer*>(AUser);
  size_t bytes = ASize * ACount;
  std::string line = TrimLineEnd(std::string(AData, bytes));
  if (line.compare(0, 5, "HTTP/") == 0) {
    // "HTTP/1.1 404 Not Found": the reason is everything after the code. Every
    // response of a redirect chain starts a new status line; the last one counts.
    self->FReason.clear();
    // For "HTTP/1.1 404 Not Found" the spaces sit at 8 and 12, giving "Not Found"; "HTTP/1.1 200"
    // has no second space and leaves the reason empty.
    auto code = line.find(' ');
    if (code != std::string::npos) {
      auto phrase = line.find(' ', code + 1);
      if (phrase != std::string::npos) self->FReason = line.substr(phrase + 1);
    }
  } else if (line.size() >= 11 && strncasecmp(line.c_str(), "set-cookie:", 11) == 0) {
    auto start = line.find_first_not_of(" \t", 11);
    self->FCookies.push_back(start == std::string::npos ? std::string() : line.substr(start));
  }
  // Returning the full count tells libcurl the header was consumed; any other count would end the
  // transfer.
  return bytes;
}

int THttpTransfer::OnProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // The callback runs because NOPROGRESS is 0; a nonzero return makes libcurl end with
  // CURLE_ABORTED_BY_CALLBACK, and relaxed order suffices as the flag guards no other data.
  return static_cast<THttpTransfer*>(AUser)->FAbort.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace orv
