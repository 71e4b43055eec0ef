// A disk that fills up, for tests in this process: an SQLite file layer over
// the system's own that refuses to let one database file grow beyond a size,
// answering such a write with SQLITE_FULL as a full disk does. Installed once,
// it stays SQLite's default layer for the rest of the test program and passes
// everything through while no limit is set.
#pragma once

#include <cstdint>
#include <string>

namespace orvtest {

class TFullDisk {
 public:
  // Connections opened after this call go through the layer.
  static void Install();
  // Writes that would take the file whose path ends with ANameEnd beyond
  // ABytes fail; after AFailures refused writes the disk has room again.
  static void Limit(const std::string& ANameEnd, std::int64_t ABytes, int AFailures = 1 << 30);
  static void Lift();
  // Writes refused since the last Limit.
  static int Refused();
};

// Lifts the limit when the scope ends, whatever the test did.
struct TFullDiskGuard {
  TFullDiskGuard() { TFullDisk::Install(); }
  ~TFullDiskGuard() { TFullDisk::Lift(); }
};

}  // namespace orvtest
