/*
 * Runs shell command lines and the command-line program, collecting the exit code, standard output
 * and standard error. RunShell reads output through a pipe. RunCli redirects standard error into a
 * file in the test folder and reads it back afterwards. RunCliWithFileLimit forks its own shell,
 * so the file-size limit and the ignored signal apply only to the child.
 */
#include "support/ShellRun.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <sstream>

namespace orvtest {

TShellRun RunShell(const std::string& ACommand) {
  TShellRun r;
  FILE* p = ::popen(ACommand.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  const int status = ::pclose(p);
  // A shell ended by a signal gives -1 instead of an exit code.
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> out;
  std::stringstream s(AText);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

TShellRun RunCli(const std::string& AArgs, const TTempDir& ADir) {
  const std::string err = ADir.File("stderr.txt");
  // Standard error goes through a file because the pipe carries only standard output.
  TShellRun r = RunShell(std::string(ORVANDEL_CLI) + " " + AArgs + " 2>'" + err + "'");
  r.Err = ReadFileBytes(err);
  return r;
}

TShellRun RunCliWithFileLimit(const std::string& AArgs, const TTempDir& ADir,
                              long long AMaxFileBytes) {
  const std::string out = ADir.File("limited_stdout.txt");
  const std::string err = ADir.File("limited_stderr.txt");
  // The output files are made before the limit holds.
  WriteFileBytes(out, "");
  WriteFileBytes(err, "");
  const std::string command =
      std::string(ORVANDEL_CLI) + " " + AArgs + " >>'" + out + "' 2>>'" + err + "'";
  TShellRun r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(AMaxFileBytes);
    // Only the soft limit is lowered; the hard limit stays unlimited.
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // Retries when a signal interrupts the wait, so the status is read only after the child has
  // ended.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = ReadFileBytes(out);
  r.Err = ReadFileBytes(err);
  return r;
}

}  // namespace orvtest
