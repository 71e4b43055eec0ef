/*
 * Checks the outcome records of the client. A table of cases is run once blocking and once through
 * the event loop, and each run compares the error code, status, reason, body and received count
 * against the client's error record. Further tests cover the partial body of a cut response, the
 * cookie stored from responses and sent with requests, the timeout default, and blocking GETs from
 * several threads. All addresses point at the shared loopback servers.
 */
#include "marketdata/IcsClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "marketdata/HttpTestServers.h"
#include "store/Cookie.h"
#include "support/EventLoop.h"

namespace {

using namespace std::chrono_literals;
using orv::TIcsClient;
using orvtest::Servers;

enum class TMode { Sync, Async };

// One expected outcome: ErrorCode 0 means the transfer itself worked, and then StatusCode and
// Reason describe the HTTP answer; the last three fields have defaults, so only the trust, timeout
// and body-limit rows name them.
struct TBehaviourCase {
  const char* Name;
  // A lambda, so that Servers() is called only when a test runs, not while the static table is
  // initialised.
  std::function<std::string()> Url;
  int ErrorCode;
  int StatusCode;
  const char* Reason;  // exact reason phrase, or a part of the transport message
  bool ExactReason;
  const char* Body;  // nullptr: not checked
  bool TrustTestCA = false;
  long TimeOutMs = 5000;
  // The two too-large rows set 1000 against bodies of 5000 bytes, while BodyAtTheLimit sets
  // exactly 5000 and must still succeed.
  long long MaxBody = orv::kDefaultMaxBodySize;
};

std::string Http(const char* APath) { return Servers().Http.Url(APath); }
std::string Raw(const char* APath) { return Servers().Raw.Url(APath); }
std::string Https(const char* APath) { return Servers().Https.Url(APath); }

// Reason is compared exactly only for real status lines; transport failures are matched by a
// telling fragment. BodyCutOff expects "600 bytes remaining" because the raw /cut route promises
// 1000 bytes and sends 400. A nullptr Body skips the body check, while "" demands an empty body.
const TBehaviourCase kCases[] = {
    {"Ok", [] { return Http("/ok"); }, 0, 200, "OK", true, "hello"},
    {"NotFound", [] { return Http("/404"); }, 0, 404, "Not Found", true, "missing"},
    {"ServerError", [] { return Http("/500"); }, 0, 500, "Internal Server Error", true, "broken"},
    {"OwnReasonPhrase", [] { return Raw("/reason"); }, 0, 503, "Try Again Later", true, "busy"},
    {"StatusLineWithoutReason", [] { return Raw("/no-reason"); }, 0, 200, "", true, "ok"},
    {"Refused", [] { return Servers().Refused.Url("/"); }, CURLE_COULDNT_CONNECT, 0, "connect",
     false, ""},
    {"NeverAnswers", [] { return Raw("/silent"); }, CURLE_OPERATION_TIMEDOUT, 0, "timed out", false,
     "", false, 300},
    {"BodyCutOff", [] { return Raw("/cut"); }, CURLE_PARTIAL_FILE, 200, "600 bytes remaining",
     false, nullptr},
    {"NotHttp", [] { return Raw("/garbage"); }, CURLE_UNSUPPORTED_PROTOCOL, 0, "HTTP/0.9", false,
     ""},
    {"CertificateOfUnknownAuthority", [] { return Https("/ok"); }, CURLE_PEER_FAILED_VERIFICATION,
     0, "certificate", false, ""},
    {"SelfSignedCertificate", [] { return Servers().HttpsSelfSigned.Url("/ok"); },
     CURLE_PEER_FAILED_VERIFICATION, 0, "self-signed", false, ""},
    {"TrustedCertificate", [] { return Https("/ok"); }, 0, 200, "OK", true, "hello", true},
    {"Redirect", [] { return Http("/redirect"); }, 0, 200, "OK", true, "hello"},
    {"RedirectLoop", [] { return Http("/loop"); }, CURLE_TOO_MANY_REDIRECTS, 302, "redirects",
     false, ""},
    {"RedirectToFile", [] { return Http("/to-file"); }, CURLE_UNSUPPORTED_PROTOCOL, 302, "file",
     false, ""},
    {"FileAddress", [] { return std::string("file:///etc/hostname"); }, CURLE_UNSUPPORTED_PROTOCOL,
     0, "file", false, ""},
    {"MalformedAddress", [] { return std::string("http://[::1"); }, CURLE_URL_MALFORMAT, 0, "",
     false, ""},
    {"TooLargeWithLength", [] { return Http("/big"); }, CURLE_FILESIZE_EXCEEDED, 200, "limit",
     false, nullptr, false, 5000, 1000},
    {"TooLargeChunked", [] { return Http("/big-chunked"); }, CURLE_FILESIZE_EXCEEDED, 200, "limit",
     false, nullptr, false, 5000, 1000},
    {"BodyAtTheLimit", [] { return Http("/big"); }, 0, 200, "OK", true, nullptr, false, 5000, 5000},
    {"MalformedSetCookie", [] { return Raw("/bad-cookie"); }, 0, 200, "OK", true, "ok"},
};

// Short names in test listings instead of the bytes of the case.
void PrintTo(const TBehaviourCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }
void PrintTo(TMode AMode, std::ostream* AOut) {
  *AOut << (AMode == TMode::Sync ? "Sync" : "Async");
}

// Every table row is crossed with both modes, so each row yields two tests.
class IcsClientBehaviour : public ::testing::TestWithParam<std::tuple<TBehaviourCase, TMode>> {};

TEST_P(IcsClientBehaviour, EndsInTheErrorRecord) {
  const auto& [c, mode] = GetParam();
  orvtest::TTestEventLoop loop;
  TIcsClient client(&loop);
  client.TimeOutMs(c.TimeOutMs);
  // Both limits get the case's value, because the blocking limit does not apply to AsyncGet.
  client.AsyncTimeOutMs(c.TimeOutMs);
  client.SetMaxBodySize(c.MaxBody);
  // Only TrustedCertificate adds the test authority; the same Https server fails verification in
  // the row without it.
  if (c.TrustTestCA) client.SetCAFile(Servers().Certificate.CAFile());
  int ends = 0;
  // In Sync mode ends must also reach 1, so a blocking GET on a client with a loop still reports
  // its end, on the loop's thread.
  client.SetOnAsyncEnd([&](TIcsClient& sender) {
    EXPECT_EQ(&sender, &client);
    EXPECT_TRUE(loop.IsUiThread());
    ++ends;
  });

  bool ok = false;
  if (mode == TMode::Sync) {
    const std::string* stream = nullptr;
    ok = client.SyncGet(stream, c.Url(), "");
    // The out-parameter must point at the client's own received buffer.
    EXPECT_EQ(stream, &client.RecievedStream());
  } else {
    ASSERT_TRUE(client.AsyncGet(c.Url()));
    EXPECT_TRUE(client.Busy());
    ASSERT_TRUE(loop.RunUntil([&] { return ends > 0; }, 10s));
    ok = client.Error().Ok();
    // The first end is waited for, then 20 ms more run so that a duplicate end would be counted.
    loop.RunFor(20ms);  // a second end would show here
  }
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(client.Busy());

  const auto& e = client.Error();
  EXPECT_EQ(e.ErrorCode, c.ErrorCode) << e.Reason;
  EXPECT_EQ(e.StatusCode, c.StatusCode) << e.Reason;
  if (c.ExactReason)
    EXPECT_EQ(e.Reason, c.Reason);
  else
    EXPECT_NE(e.Reason.find(c.Reason), std::string::npos) << e.Reason;
  if (c.ErrorCode != 0) {
    EXPECT_FALSE(e.Reason.empty());
  }
  // Success means no transport error and a 2xx status, so a 404 that arrives intact still returns
  // false.
  EXPECT_EQ(ok, e.ErrorCode == 0 && e.StatusCode >= 200 && e.StatusCode < 300);
  EXPECT_EQ(ok, e.Ok());
  if (c.Body) {
    EXPECT_EQ(client.RecievedStream(), c.Body);
  }
  // RcvdCount must equal the bytes kept, even when the body was cut off or stopped at the limit.
  EXPECT_EQ(client.RcvdCount(), static_cast<long long>(client.RecievedStream().size()));
  EXPECT_LE(client.RcvdCount(), c.MaxBody);

  // A failed blocking request is also recorded as the client's exception.
  if (mode == TMode::Sync && !ok) {
    // With no transport error the exception code falls back to the HTTP status: NotFound records
    // 404 with the message "Not Found".
    EXPECT_EQ(client.IcsException().ErrorCode, c.ErrorCode ? c.ErrorCode : c.StatusCode);
    EXPECT_EQ(client.IcsException().Msg, e.Reason);
  } else {
    EXPECT_EQ(client.IcsException().ErrorCode, 0);
    EXPECT_EQ(client.IcsException().Msg, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, IcsClientBehaviour,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(TMode::Sync, TMode::Async)),
                         [](const auto& info) {
                           // Names such as Ok_Sync or Redirect_Async.
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) == TMode::Sync ? "_Sync" : "_Async");
                         });

TEST(IcsClient, PartialBodyIsKeptWhenCutOff) {
  TIcsClient client;
  EXPECT_FALSE(client.SyncGet(Raw("/cut")));
  // The 400 bytes that arrived before the connection closed stay readable although the GET failed.
  EXPECT_EQ(client.RecievedStream(), std::string(400, 'z'));
  EXPECT_EQ(client.RcvdCount(), 400);
}

TEST(IcsClient, CookiesTheServerSets) {
  TIcsClient client;
  EXPECT_EQ(client.CookieData(), "");
  ASSERT_TRUE(client.SyncGet(Http("/ok")));
  EXPECT_EQ(client.CookieData(), orvtest::kGoodCookie);
  orv::TCookie good(client.CookieData(), "crumb");
  EXPECT_EQ(good.Value, "B=abc&b=3");
  EXPECT_TRUE(good.IsValid());

  // Malformed headers are stored as they came (the last one counts) and
  // decode into an invalid record.
  ASSERT_TRUE(client.SyncGet(Raw("/bad-cookie")));
  // Of the three Set-Cookie headers in /bad-cookie the last is stored, even though its header name
  // is lower-case.
  EXPECT_EQ(client.CookieData(), "=;expires=Fri, 99-Foo-20x1;path");
  orv::TCookie bad(client.CookieData(), "crumb");
  // In both records Value is the text before the first semicolon.
  EXPECT_EQ(bad.Value, "=");
  EXPECT_EQ(bad.expires, 0);
  EXPECT_FALSE(bad.IsValid());

  // A response without cookies leaves the last one in place.
  ASSERT_TRUE(client.SyncGet(Http("/redirect")));
  EXPECT_EQ(client.CookieData(), orvtest::kGoodCookie);
}

TEST(IcsClient, CookieHeaderOfTheRequest) {
  struct {
    const char* Cookie;
    const char* Seen;
  } cases[] = {
      {"", "<none>"},
      {"B=1; C=2", "B=1; C=2"},
      // Line breaks cannot smuggle in a header of their own.
      {"B=1\r\nX-Evil: 1", "B=1X-Evil: 1"},
  };
  TIcsClient client;
  for (const auto& c : cases) {
    ASSERT_TRUE(client.SyncGet(Http("/echo-cookie"), c.Cookie)) << client.Error().Reason;
    EXPECT_EQ(client.RecievedStream(), c.Seen);
  }
}

TEST(IcsClient, TimeOutDefaultsToThirtySeconds) {
  TIcsClient client;
  EXPECT_EQ(client.TimeOutMs(), 30000);
  // TimeOut takes seconds while TimeOutMs reports milliseconds: 5 becomes 5000.
  client.TimeOut(5);
  EXPECT_EQ(client.TimeOutMs(), 5000);
}

TEST(IcsClient, BlockingGetFromWorkerThreadsNeedsNoLoop) {
  // Four threads, each with its own client, while the owner loop never runs.
  std::vector<std::thread> workers;
  // Atomic because all four workers add to it; four threads times five GETs must give 20.
  std::atomic<int> good{0};
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      // A client with no loop, so its blocking GETs depend on no loop running.
      TIcsClient client;
      for (int k = 0; k < 5; ++k)
        if (client.SyncGet(Http("/ok")) && client.RecievedStream() == "hello") ++good;
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(good.load(), 20);
}

}  // namespace
