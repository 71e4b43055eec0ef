#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace orvtest {

namespace {

// Binds a TCP socket to 127.0.0.1 on a free port; answers the socket and port.
int BindLoopback(int& APort) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("bind() on 127.0.0.1 failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  APort = ntohs(addr.sin_port);
  return fd;
}

// cpp-httplib listens with a backlog of 5: a burst of parallel connects then
// overflows the accept queue and the dropped connects retry only after a
// second. Finds the server's listening socket by its port and listens again
// with a deeper queue (Linux updates the backlog of a listening socket).
void DeepenBacklog(int APort) {
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int listening = 0;
    socklen_t optlen = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET || ntohs(addr.sin_port) != APort)
      continue;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) == 0 && listening) {
      ::listen(fd, 512);
      return;
    }
  }
}

std::string LoopbackUrl(const char* AScheme, int APort, const std::string& APath) {
  return std::string(AScheme) + "://127.0.0.1:" + std::to_string(APort) + APath;
}

}  // namespace

// --- TLoopbackServer ---

TLoopbackServer::TLoopbackServer() : FServer(std::make_unique<httplib::Server>()) { Configure(); }

TLoopbackServer::TLoopbackServer(const std::string& ACertFile, const std::string& AKeyFile)
    : FServer(std::make_unique<httplib::SSLServer>(ACertFile.c_str(), AKeyFile.c_str())),
      FTls(true) {
  if (!FServer->is_valid()) throw std::runtime_error("cannot load the test certificate");
  Configure();
}

void TLoopbackServer::Configure() {
  // Connections stay open for many requests, as with a real server, but an
  // idle one is closed after a second so that Stop does not wait long.
  FServer->set_keep_alive_max_count(1000);
  FServer->set_keep_alive_timeout(1);
  // Head and body go out in separate writes; without this, Nagle's algorithm
  // meets the client's delayed acknowledgement and every answer waits 40 ms.
  FServer->set_tcp_nodelay(true);
}

TLoopbackServer::~TLoopbackServer() { Stop(); }

void TLoopbackServer::SetThreads(size_t ACount) {
  FServer->new_task_queue = [ACount] { return new httplib::ThreadPool(ACount); };
}

void TLoopbackServer::Start() {
  FPort = FServer->bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("cannot bind the loopback server");
  DeepenBacklog(FPort);
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  // stop() only works once the server runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!FServer->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TLoopbackServer::Stop() {
  if (!FThread.joinable()) return;
  FServer->stop();
  FThread.join();
}

std::string TLoopbackServer::Url(const std::string& APath) const {
  return LoopbackUrl(FTls ? "https" : "http", FPort, APath);
}

// --- TRawServer ---

TRawServer::TRawServer(THandler AHandler) : FHandler(std::move(AHandler)) {
  FListen = BindLoopback(FPort);
  if (::listen(FListen, 128) != 0) {
    ::close(FListen);
    throw std::runtime_error("listen() failed");
  }
  FAcceptor = std::thread([this] { AcceptLoop(); });
}

TRawServer::~TRawServer() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
    for (int fd : FSockets) ::shutdown(fd, SHUT_RDWR);
  }
  FStopped.notify_all();
  FAcceptor.join();
  for (auto& worker : FWorkers) worker.join();
  ::close(FListen);
}

void TRawServer::AcceptLoop() {
  while (!FStop) {
    pollfd p{FListen, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(FLock);
    if (FStop) {
      ::close(fd);
      break;
    }
    ++FConnections;
    FSockets.push_back(fd);
    FWorkers.emplace_back([this, fd] {
      FHandler(*this, fd);
      ::shutdown(fd, SHUT_RDWR);
      std::lock_guard<std::mutex> lock(FLock);
      std::erase(FSockets, fd);
      ::close(fd);
    });
  }
}

std::string TRawServer::Url(const std::string& APath) const {
  return LoopbackUrl("http", FPort, APath);
}

std::string TRawServer::ReadRequestHead(int ASocket) {
  std::string head;
  char c;
  while (head.size() < 65536 && ::recv(ASocket, &c, 1, 0) == 1) {
    head.push_back(c);
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) break;
  }
  return head;
}

void TRawServer::WriteAll(int ASocket, const std::string& ABytes) {
  size_t sent = 0;
  while (sent < ABytes.size()) {
    ssize_t n = ::send(ASocket, ABytes.data() + sent, ABytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void TRawServer::WaitForStop() {
  std::unique_lock<std::mutex> lock(FLock);
  FStopped.wait(lock, [this] { return FStop.load(); });
}

// --- TRefusingPort ---

TRefusingPort::TRefusingPort() { FSocket = BindLoopback(FPort); }

TRefusingPort::~TRefusingPort() { ::close(FSocket); }

std::string TRefusingPort::Url(const std::string& APath) const {
  return LoopbackUrl("http", FPort, APath);
}

}  // namespace orvtest
