// The non-blocking side: ends reported once on the owner's loop, many
// transfers on one I/O thread, abort, and clients freed mid-request.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "marketdata/HttpEngine.h"
#include "marketdata/HttpTestServers.h"
#include "marketdata/IcsClient.h"
#include "support/EventLoop.h"

namespace {

using namespace std::chrono_literals;
using orv::THttpEngine;
using orv::TIcsClient;
using orvtest::Servers;
using orvtest::TTestEventLoop;

int ProcessThreads() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

bool EngineDrainsTo(size_t ACount) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (THttpEngine::Global().Pending() > ACount && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  return THttpEngine::Global().Pending() == ACount;
}

// Holds every request until AExpected have arrived at the same time, so the
// answers prove that the client really had them all in flight at once.
class TGatheringServer {
 public:
  explicit TGatheringServer(int AExpected) : FExpected(AExpected) {
    FServer.SetThreads(AExpected + 8);
    FServer.Server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("pong", "text/plain");
    });
    FServer.Server().Get(R"(/gather/(\d+))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           std::unique_lock<std::mutex> lock(FLock);
                           if (++FArrived == FExpected) {
                             FThreadsWhenAllArrived = ProcessThreads();
                             FPendingWhenAllArrived = static_cast<int>(FEngine->Pending());
                             FAll.notify_all();
                           }
                           FAll.wait_for(lock, 10s, [this] { return FArrived >= FExpected; });
                           res.set_content("id=" + req.matches[1].str(), "text/plain");
                         });
    FServer.Start();
  }
  // The engine whose pending transfers are counted; set before any request.
  void Watch(THttpEngine& AEngine) { FEngine = &AEngine; }
  std::string Url(const std::string& APath) const { return FServer.Url(APath); }
  int ThreadsWhenAllArrived() const { return FThreadsWhenAllArrived; }
  int PendingWhenAllArrived() const { return FPendingWhenAllArrived; }

 private:
  const int FExpected;
  THttpEngine* FEngine = nullptr;
  std::mutex FLock;
  std::condition_variable FAll;
  int FArrived = 0;
  int FThreadsWhenAllArrived = 0;
  int FPendingWhenAllArrived = 0;
  orvtest::TLoopbackServer FServer;
};

TEST(IcsClientAsync, FiftyConcurrentRequestsEndOnceEachOnTheOwnerThread) {
  constexpr int kClients = 50;
  TGatheringServer server(kClients);
  // An engine of its own, freed before the server: closing its connections
  // lets the server stop at once.
  THttpEngine engine;
  server.Watch(engine);
  TTestEventLoop loop;
  std::vector<std::unique_ptr<TIcsClient>> clients;
  std::vector<int> ends(kClients, 0);
  int total = 0;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<TIcsClient>(&loop, &engine));
    clients.back()->SetClientObject(&ends[i]);
    clients.back()->SetOnAsyncEnd([&](TIcsClient& sender) {
      EXPECT_TRUE(loop.IsUiThread());
      ++*static_cast<int*>(sender.ClientObject());
      ++total;
    });
  }
  // Warm up: the engine and the server's worker pool exist before counting.
  ASSERT_TRUE(TIcsClient(&loop, &engine).SyncGet(server.Url("/ping")));
  const int threadsBefore = ProcessThreads();

  for (int i = 0; i < kClients; ++i)
    ASSERT_TRUE(clients[i]->AsyncGet(server.Url("/gather/" + std::to_string(i))));
  ASSERT_TRUE(loop.RunUntil([&] { return total == kClients; }, 20s)) << total;
  loop.RunFor(50ms);

  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(ends[i], 1) << i;
    EXPECT_TRUE(clients[i]->Error().Ok()) << i << ": " << clients[i]->Error().Reason;
    EXPECT_EQ(clients[i]->RecievedStream(), "id=" + std::to_string(i));
  }
  EXPECT_EQ(server.PendingWhenAllArrived(), kClients);
  // Fifty transfers in flight cost no thread beyond the one I/O thread.
  EXPECT_LE(server.ThreadsWhenAllArrived() - threadsBefore, 2);
}

TEST(IcsClientAsync, AbortEndsTheRequestWithATransportError) {
  TTestEventLoop loop;
  TIcsClient client(&loop);
  int ends = 0;
  client.SetOnAsyncEnd([&](TIcsClient&) { ++ends; });
  ASSERT_TRUE(client.AsyncGet(Servers().Raw.Url("/silent")));
  loop.RunFor(100ms);
  EXPECT_EQ(ends, 0);                                        // not timed: only its caller ends it
  EXPECT_FALSE(client.AsyncGet(Servers().Http.Url("/ok")));  // one request at a time
  client.Abort();
  ASSERT_TRUE(loop.RunUntil([&] { return ends == 1; }, 5s));
  loop.RunFor(20ms);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(client.Error().ErrorCode, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(client.Error().Reason, "Request aborted");
  EXPECT_FALSE(client.Busy());
  // The client is usable again.
  ASSERT_TRUE(client.AsyncGet(Servers().Http.Url("/ok")));
  ASSERT_TRUE(loop.RunUntil([&] { return ends == 2; }, 5s));
  EXPECT_TRUE(client.Error().Ok());
}

TEST(IcsClientAsync, FreeingTheClientDropsItsRequest) {
  TTestEventLoop loop;
  int ends = 0;
  {
    TIcsClient silent(&loop), quick(&loop);
    silent.SetOnAsyncEnd([&](TIcsClient&) { ++ends; });
    quick.SetOnAsyncEnd([&](TIcsClient&) { ++ends; });
    ASSERT_TRUE(silent.AsyncGet(Servers().Raw.Url("/silent")));
    ASSERT_TRUE(quick.AsyncGet(Servers().Http.Url("/ok")));
    // The quick answer waits on the loop, the silent one in the engine.
    ASSERT_TRUE(EngineDrainsTo(1));
  }
  loop.RunFor(100ms);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(EngineDrainsTo(0));
}

TEST(IcsClientAsync, TheEndHandlerMayStartTheNextRequest) {
  TTestEventLoop loop;
  TIcsClient client(&loop);
  std::vector<std::string> bodies;
  client.SetOnAsyncEnd([&](TIcsClient& sender) {
    bodies.push_back(sender.RecievedStream());
    if (bodies.size() < 5) {
      EXPECT_TRUE(sender.AsyncGet(Servers().Http.Url("/ok")));
    }
  });
  ASSERT_TRUE(client.AsyncGet(Servers().Http.Url("/ok")));
  ASSERT_TRUE(loop.RunUntil([&] { return bodies.size() == 5; }, 10s));
  loop.RunFor(50ms);
  EXPECT_EQ(bodies, std::vector<std::string>(5, "hello"));
}

TEST(IcsClientAsync, TheEndHandlerMayFreeItsClient) {
  TTestEventLoop loop;
  auto* client = new TIcsClient(&loop);
  bool ended = false;
  client->SetOnAsyncEnd([&](TIcsClient& sender) {
    ended = true;
    delete &sender;
  });
  ASSERT_TRUE(client->AsyncGet(Servers().Http.Url("/ok")));
  EXPECT_TRUE(loop.RunUntil([&] { return ended; }, 5s));
}

TEST(IcsClientAsync, AsyncTimeOutIsOptional) {
  TTestEventLoop loop;
  TIcsClient client(&loop);
  client.TimeOutMs(50);  // the blocking limit does not apply
  client.AsyncTimeOutMs(300);
  int ends = 0;
  client.SetOnAsyncEnd([&](TIcsClient&) { ++ends; });
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(client.AsyncGet(Servers().Raw.Url("/silent")));
  ASSERT_TRUE(loop.RunUntil([&] { return ends == 1; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_EQ(client.Error().ErrorCode, CURLE_OPERATION_TIMEDOUT);
}

TEST(IcsClientAsync, WithoutAnEventLoopTheEndRunsOnTheIoThread) {
  // The process-wide bridge is the direct one in test programs: the end is
  // reported on the I/O thread, where a blocking GET must still work.
  TIcsClient client;
  std::mutex lock;
  std::condition_variable cv;
  bool ended = false, nestedOk = false, onIoThread = false;
  client.SetOnAsyncEnd([&](TIcsClient&) {
    onIoThread = THttpEngine::Global().IsIoThread();
    TIcsClient nested;
    nested.TimeOutMs(5000);
    nestedOk = nested.SyncGet(Servers().Http.Url("/ok")) && nested.RecievedStream() == "hello";
    std::lock_guard<std::mutex> guard(lock);
    ended = true;
    cv.notify_all();
  });
  ASSERT_TRUE(client.AsyncGet(Servers().Http.Url("/ok")));
  std::unique_lock<std::mutex> wait(lock);
  ASSERT_TRUE(cv.wait_for(wait, 10s, [&] { return ended; }));
  EXPECT_TRUE(onIoThread);
  EXPECT_TRUE(nestedOk);
}

TEST(IcsClientAsync, AThrowingEndHandlerLeavesTheEngineRunning) {
  // Without an event loop the handler runs on the I/O thread; its exception
  // must not end that thread (and the program with it).
  std::atomic<int> ends{0};
  {
    TIcsClient client;
    client.SetOnAsyncEnd([&](TIcsClient&) {
      ++ends;
      throw std::runtime_error("handler failed");
    });
    ASSERT_TRUE(client.AsyncGet(Servers().Http.Url("/ok")));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ends == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(ends, 1);
  TIcsClient after;
  after.TimeOutMs(5000);
  EXPECT_TRUE(after.SyncGet(Servers().Http.Url("/ok")));
  EXPECT_EQ(after.RecievedStream(), "hello");
}

}  // namespace

namespace {

TEST(IcsClientAsync, ABlockingGetOnABusyClientReportsBusy) {
  TTestEventLoop loop;
  TIcsClient client(&loop);
  ASSERT_TRUE(client.SyncGet(Servers().Http.Url("/ok")));  // leaves an Ok record behind
  int ends = 0;
  client.SetOnAsyncEnd([&](TIcsClient&) { ++ends; });
  ASSERT_TRUE(client.AsyncGet(Servers().Raw.Url("/silent")));
  EXPECT_FALSE(client.SyncGet(Servers().Http.Url("/ok")));
  EXPECT_FALSE(client.Error().Ok());
  EXPECT_EQ(client.Error().ErrorCode, orv::THTTPError::BusyCode);
  EXPECT_EQ(client.Error().Reason, "busy");
  EXPECT_EQ(ends, 0);  // nothing ran, so nothing ends
  client.Abort();
  ASSERT_TRUE(loop.RunUntil([&] { return ends == 1; }, 5s));
  EXPECT_EQ(client.Error().ErrorCode, CURLE_ABORTED_BY_CALLBACK);  // the running request's own end
}

}  // namespace
