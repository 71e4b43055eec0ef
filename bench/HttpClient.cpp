// Throughput of the non-blocking HTTP client: 2,000 GETs of a 300 KB document
// from a loopback server with 1, 10 and 50 transfers in flight, the ends
// delivered on an owner loop as in the update run. The server runs in this
// process on the same cores, so the figures are a floor for the client.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/IcsClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackServer.h"

namespace {

constexpr int kRequests = 2000;
constexpr size_t kBodySize = 300 * 1024;

// Completed counts every ended transfer, failed ones included; Failed is the subset with an error
// or a wrong body size.
struct TRun {
  double Seconds = 0;
  int Completed = 0;
  int Failed = 0;
  long long Bytes = 0;
};

// Creates AConcurrency clients on one loop. Each end callback counts the result and restarts the
// same client while requests remain, so at most AConcurrency transfers are in flight. The loop
// stops at ARequests completions or after five minutes, whichever comes first.
TRun Run(const std::string& AUrl, int AConcurrency, int ARequests) {
  orvtest::TTestEventLoop loop;
  std::vector<std::unique_ptr<orv::TIcsClient>> clients;
  TRun run;
  int started = 0;
  for (int i = 0; i < AConcurrency; ++i) {
    clients.push_back(std::make_unique<orv::TIcsClient>(&loop));
    clients.back()->SetOnAsyncEnd([&](orv::TIcsClient& client) {
      ++run.Completed;
      run.Bytes += client.RcvdCount();
      if (!client.Error().Ok() || client.RcvdCount() != static_cast<long long>(kBodySize))
        ++run.Failed;
      if (started < ARequests) {
        ++started;
        client.AsyncGet(AUrl);
      }
    });
  }
  auto start = std::chrono::steady_clock::now();
  // One first request per client, but never more than ARequests in total.
  for (auto& client : clients) {
    if (started == ARequests) break;
    ++started;
    client->AsyncGet(AUrl);
  }
  // On a timeout Completed stays below ARequests; main turns that into exit status 1.
  loop.RunUntil([&] { return run.Completed == ARequests; }, std::chrono::minutes(5));
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// The floor: one reused libcurl easy handle on this thread, no engine, no loop.
TRun RunBareCurl(const std::string& AUrl, int ARequests) {
  TRun run;
  CURL* handle = curl_easy_init();
  std::string sink;
  curl_easy_setopt(handle, CURLOPT_URL, AUrl.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  // The unary plus turns the captureless lambda into a plain function pointer, the form the C
  // varargs setopt call needs.
  curl_easy_setopt(
      handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        // Returning fewer bytes than handed over would make libcurl abort the transfer.
        return size * count;
      });
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < ARequests; ++i) {
    sink.clear();
    long status = 0;
    if (curl_easy_perform(handle) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
        sink.size() != kBodySize)
      ++run.Failed;
    ++run.Completed;
    run.Bytes += static_cast<long long>(sink.size());
  }
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  curl_easy_cleanup(handle);
  return run;
}

void Print(const char* ALabel, const TRun& ARun) {
  std::printf("%-22s %10.3f %12.1f %10.1f %8d\n", ALabel, ARun.Seconds,
              ARun.Completed / ARun.Seconds, ARun.Bytes / ARun.Seconds / 1e6, ARun.Failed);
}

}  // namespace

int main() {
  const std::string body(kBodySize, 'x');
  orvtest::TLoopbackServer server;
  // More server threads than the 50 transfers of the largest run.
  server.SetThreads(64);
  server.Server().Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "text/csv");
  });
  server.Start();
  const std::string url = server.Url("/doc");

  std::printf("HTTP client, %d GETs of %zu bytes from 127.0.0.1 (server in-process)\n", kRequests,
              kBodySize);
  std::printf("%-22s %10s %12s %10s %8s\n", "transfers in flight", "seconds", "requests/s", "MB/s",
              "failed");
  int status = 0;
  for (int concurrency : {1, 10, 50}) {
    // A discarded warm-up of four requests per client, 40 for 10 clients.
    Run(url, concurrency, concurrency * 4);  // opens the connections
    TRun run = Run(url, concurrency, kRequests);
    Print(("TIcsClient x " + std::to_string(concurrency)).c_str(), run);
    if (run.Failed != 0 || run.Completed != kRequests) status = 1;
  }
  // Failures of the bare libcurl run do not change the exit status.
  Print("bare curl_easy (floor)", RunBareCurl(url, kRequests));
  return status;
}
