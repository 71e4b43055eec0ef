/*
 * Gives each test process a private home folder and makes disposable temporary folders. Both are
 * named with random suffixes under the system temp folder and are removed recursively on teardown.
 */
#include "support/TestEnv.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orvtest {

namespace {
// Tries up to 100 random names; create_directory fails on an existing name, so a clash just
// retries.
fs::path MakeUniqueDir(const std::string& prefix) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = fs::temp_directory_path() / (prefix + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
  throw std::runtime_error("cannot create a temporary folder");
}
}  // namespace

void InitTestEnvironment() {
  // Static, so the folder is created only once per process even if this is called again.
  static fs::path home = MakeUniqueDir("orvandel-test-home-");
  ::setenv("ORVANDEL_HOME", home.c_str(), 1);
  // Pin the clock's zone unless a test asks otherwise.
  ::setenv("TZ", "UTC", 0);
  static struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(home, ec);
    }
  } cleanup;
}

TTempDir::TTempDir() : FPath(MakeUniqueDir("orvandel-test-")) {}

TTempDir::~TTempDir() {
  std::error_code ec;
  // Restores owner access first so remove_all can enter folders a test made read-only; errors are
  // ignored.
  fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(FPath, ec);
}

std::string FixturePath(const std::string& relative) {
  return (fs::path(ORVANDEL_FIXTURES) / relative).string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

}  // namespace orvtest
