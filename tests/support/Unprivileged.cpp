/*
 * Forks a child that drops root to a fixed unprivileged id before running the test function, then
 * returns the child's exit status.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace orvtest {

namespace {
constexpr uid_t kNobody = 65534;
}

int RunUnprivileged(const std::function<int()>& AFn) {
  // Flushed so buffered output is not written twice by both processes.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Exit code 250 means dropping privileges failed; 251 means AFn threw.
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        ::_exit(250);
    }
    int result = 251;
    try {
      result = AFn();
    } catch (...) {
    }
    std::fflush(nullptr);
    ::_exit(result);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OpenToEveryone(const std::string& APath) {
  std::filesystem::permissions(APath, std::filesystem::perms::all);
}

}  // namespace orvtest
