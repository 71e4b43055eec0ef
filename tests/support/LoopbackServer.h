// Servers on 127.0.0.1 for network tests and benchmarks: an HTTP or HTTPS
// server (cpp-httplib) with handlers, a raw TCP server for responses no
// well-behaved server sends, and a port that refuses connections.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvtest {

class TLoopbackServer {
 public:
  // Plain HTTP.
  TLoopbackServer();
  // HTTPS with the given certificate chain and key (PEM files).
  TLoopbackServer(const std::string& ACertFile, const std::string& AKeyFile);
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  // Register handlers here before Start.
  httplib::Server& Server() { return *FServer; }
  // Worker threads serving connections (each open connection holds one).
  void SetThreads(size_t ACount);
  // Binds to a free port on 127.0.0.1 and serves until Stop or destruction.
  void Start();
  void Stop();

  int Port() const { return FPort; }
  // "http(s)://127.0.0.1:<port>" + APath.
  std::string Url(const std::string& APath) const;

 private:
  void Configure();

  std::unique_ptr<httplib::Server> FServer;
  std::thread FThread;
  int FPort = 0;
  bool FTls = false;
};

// Each accepted connection runs the handler on its own thread with the
// socket; the server closes the socket when the handler returns.
class TRawServer {
 public:
  using THandler = std::function<void(TRawServer& AServer, int ASocket)>;

  explicit TRawServer(THandler AHandler);
  // Wakes handlers waiting in WaitForStop, closes every socket, joins all threads.
  ~TRawServer();
  TRawServer(const TRawServer&) = delete;
  TRawServer& operator=(const TRawServer&) = delete;

  int Port() const { return FPort; }
  std::string Url(const std::string& APath) const;
  int Connections() const { return FConnections.load(); }

  // Reads up to and including the blank line that ends a request head.
  static std::string ReadRequestHead(int ASocket);
  static void WriteAll(int ASocket, const std::string& ABytes);
  // Blocks a handler until the server is being destroyed (a server that never answers).
  void WaitForStop();

 private:
  void AcceptLoop();

  THandler FHandler;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnections{0};
  std::mutex FLock;
  std::condition_variable FStopped;
  std::vector<std::thread> FWorkers;
  std::vector<int> FSockets;
  std::thread FAcceptor;
};

// A port on 127.0.0.1 that is bound but never listens: connecting is refused.
class TRefusingPort {
 public:
  TRefusingPort();
  ~TRefusingPort();
  TRefusingPort(const TRefusingPort&) = delete;
  TRefusingPort& operator=(const TRefusingPort&) = delete;
  int Port() const { return FPort; }
  std::string Url(const std::string& APath) const;

 private:
  int FSocket = -1;
  int FPort = 0;
};

}  // namespace orvtest
