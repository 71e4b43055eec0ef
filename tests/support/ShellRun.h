// Runs orvandel-cli (or any shell command line) the way a user's script would.
#pragma once

#include <string>
#include <vector>

#include "support/TestEnv.h"

namespace orvtest {

struct TShellRun {
  int Code = -1;    // the exit code, -1 when the command did not end normally
  std::string Out;  // standard output
  std::string Err;  // standard error, where the call collects it
};

// AWord in single quotes, one shell word (the tests' paths hold no quote).
inline std::string Quoted(const std::string& AWord) { return "'" + AWord + "'"; }

// The lines of a command's output, without their line ends.
std::vector<std::string> Lines(const std::string& AText);

// Runs a shell command line and collects its standard output and exit code.
TShellRun RunShell(const std::string& ACommand);

// Runs orvandel-cli with AArgs (shell words); standard error goes through a
// file in ADir and comes back in Err.
TShellRun RunCli(const std::string& AArgs, const TTempDir& ADir);

// RunCli on a disk that is full beyond AMaxFileBytes: no file the command
// writes may grow past that size (RLIMIT_FSIZE), and such a write fails with
// EFBIG instead of ending the program (SIGXFSZ ignored).
TShellRun RunCliWithFileLimit(const std::string& AArgs, const TTempDir& ADir,
                              long long AMaxFileBytes);

}  // namespace orvtest
