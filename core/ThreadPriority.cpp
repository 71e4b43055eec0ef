#include "core/ThreadPriority.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace orv {

bool LowerThisThreadPriority(int ASteps) {
#if defined(__linux__)
  // On Linux a thread id names the one thread to setpriority; 0 would do
  // the same, but a thread id says so.
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (now == -1 && errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, self, now + ASteps) == 0;
#else
  (void)ASteps;
  return false;
#endif
}

}  // namespace orv
