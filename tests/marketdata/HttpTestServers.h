// The loopback servers the HTTP client tests talk to, started once per test
// program: an HTTP and an HTTPS server with well-behaved routes, a raw server
// for broken responses, and a port that refuses connections.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/LoopbackServer.h"
#include "support/TestCertificate.h"

namespace orvtest {

inline const std::string kGoodCookie = "B=abc&b=3; expires=Fri, 31-Dec-2100 23:59:59 GMT; path=/";

class THttpTestServers {
 public:
  THttpTestServers()
      : SelfSigned(TTestCertificate::tkSelfSigned),
        Https(Certificate.CertFile(), Certificate.KeyFile()),
        HttpsSelfSigned(SelfSigned.CertFile(), SelfSigned.KeyFile()),
        Raw(&RawRoute) {
    for (auto* server : {&Http, &Https, &HttpsSelfSigned}) {
      Routes(server->Server());
      server->Start();
    }
  }

  TTestCertificate Certificate;  // signed by a test authority
  TTestCertificate SelfSigned;
  TLoopbackServer Http;
  TLoopbackServer Https;
  TLoopbackServer HttpsSelfSigned;
  TRawServer Raw;
  TRefusingPort Refused;

 private:
  static void Routes(httplib::Server& AServer) {
    AServer.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", kGoodCookie);
      res.set_content("hello", "text/plain");
    });
    AServer.Get("/404", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("missing", "text/plain");
    });
    AServer.Get("/500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("broken", "text/plain");
    });
    AServer.Get("/echo-cookie", [](const httplib::Request& req, httplib::Response& res) {
      std::string body = req.has_header("Cookie") ? req.get_header_value("Cookie") : "<none>";
      if (req.has_header("X-Evil")) body += "|X-Evil";
      res.set_content(body, "text/plain");
    });
    AServer.Get("/redirect",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    AServer.Get("/loop",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    AServer.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/hostname");
    });
    AServer.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    AServer.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string part(1000, 'y');
        for (int i = 0; i < 5; ++i) sink.write(part.data(), part.size());
        sink.done();
        return true;
      });
    });
  }

  // Hand-written responses, chosen by the request path.
  static void RawRoute(TRawServer& AServer, int ASocket) {
    std::string head = TRawServer::ReadRequestHead(ASocket);
    auto pathStart = head.find(' ') + 1;
    std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    if (path == "/silent") {
      AServer.WaitForStop();
    } else if (path == "/cut") {
      TRawServer::WriteAll(
          ASocket, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'z'));
    } else if (path == "/reason") {
      TRawServer::WriteAll(ASocket,
                           "HTTP/1.1 503 Try Again Later\r\nContent-Length: 4\r\n\r\nbusy");
    } else if (path == "/no-reason") {
      TRawServer::WriteAll(ASocket, "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok");
    } else if (path == "/bad-cookie") {
      TRawServer::WriteAll(ASocket,
                           "HTTP/1.1 200 OK\r\n"
                           "Set-Cookie: no-semicolon-here\r\n"
                           "Set-Cookie:\r\n"
                           "set-cookie: =;expires=Fri, 99-Foo-20x1;path\r\n"
                           "Content-Length: 2\r\n\r\nok");
    } else {
      TRawServer::WriteAll(ASocket, "garbage that is no HTTP at all\r\n\r\n");
    }
  }
};

inline THttpTestServers& Servers() {
  static THttpTestServers servers;
  return servers;
}

// Starts the servers before any test makes the first client, and so before
// the HTTP engine: statics end in reverse order, so the engine closes its
// kept-alive connections first and the servers need not wait for them.
class TStartServers : public ::testing::Environment {
 public:
  void SetUp() override { Servers(); }
};
inline ::testing::Environment* const kStartServers =
    ::testing::AddGlobalTestEnvironment(new TStartServers);

}  // namespace orvtest
