// Lets one instance run per executable name and first argument. The guard is
// an advisory lock on a file in the runtime folder: the system drops it when
// the process ends, so a crashed instance never blocks the next start.
#pragma once

#include <string>

namespace orv {

class TSingleInstance {
 public:
  // True when this process may run; the lock is then held until it ends.
  static bool Activate(const std::string& AAppName, const std::string& AParam);
  // Executable name (no folder, no extension) + first argument, upper case,
  // every blank removed.
  static std::string SemaphorName(const std::string& AAppName, const std::string& AParam);
  // The lock file's path for a guard name.
  static std::string LockFilePath(const std::string& AName);
};

}  // namespace orv
