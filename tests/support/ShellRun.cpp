#include "support/ShellRun.h"

#include <sys/wait.h>

#include <array>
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
  TShellRun r = RunShell(std::string(ORVANDEL_CLI) + " " + AArgs + " 2>'" + err + "'");
  r.Err = ReadFileBytes(err);
  return r;
}

}  // namespace orvtest
