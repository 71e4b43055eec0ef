// A loopback server for the constituent pages and the vendor's catalogue
// files: each test puts the bodies it wants at their paths.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "support/LoopbackServer.h"

namespace orvtest {

class TCatalogueServer {
 public:
  TCatalogueServer() {
    FServer.Server().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(FLock);
      ++FHits[req.path];
      auto it = FFiles.find(req.path);
      if (it == FFiles.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "text/html");
    });
    FServer.Start();
  }
  void Put(const std::string& APath, const std::string& ABody) {
    std::lock_guard<std::mutex> lock(FLock);
    FFiles[APath] = ABody;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(FLock);
    FFiles.clear();
    FHits.clear();
  }
  int Hits(const std::string& APath) {
    std::lock_guard<std::mutex> lock(FLock);
    return FHits[APath];
  }
  std::string Url(const std::string& APath) const { return FServer.Url(APath); }

 private:
  TLoopbackServer FServer;
  std::mutex FLock;
  std::map<std::string, std::string> FFiles;
  std::map<std::string, int> FHits;
};

inline TCatalogueServer& CatalogueServer() {
  static TCatalogueServer server;
  return server;
}

// Started before any test makes the first HTTP client (see HttpTestServers.h).
class TStartCatalogueServer : public ::testing::Environment {
 public:
  void SetUp() override { CatalogueServer(); }
};
inline ::testing::Environment* const kStartCatalogueServer =
    ::testing::AddGlobalTestEnvironment(new TStartCatalogueServer);

}  // namespace orvtest
