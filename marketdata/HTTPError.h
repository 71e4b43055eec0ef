// The error record of every HTTP exchange, and the failure of a blocking one.
#pragma once

#include <string>

namespace orv {

struct THTTPError {
  // ErrorCode of a request refused because the client was still busy.
  static constexpr int BusyCode = -1;

  int ErrorCode =
      0;  // transport error (libcurl's CURLcode, or BusyCode); 0 when the exchange completed
  int StatusCode = 0;  // HTTP status; 0 when no response arrived
  std::string
      Reason;  // the status line's reason phrase, the transport failure, or the caller's text

  bool Ok() const { return ErrorCode == 0 && StatusCode >= 200 && StatusCode <= 299; }
  void Clear() { *this = THTTPError(); }
};

// Failure of a blocking request: the transport code (or the HTTP status when
// the transport succeeded) and the message.
struct TIcsException {
  int ErrorCode = 0;
  std::string Msg;

  void Clear() { *this = TIcsException(); }
};

}  // namespace orv
