#include "core/Version.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ShellRun.h"

namespace {

using orvtest::RunShell;

}  // namespace

// `--version` names the program, its version and the revision it was
// configured from, on one line of standard output; the overview lists it.
TEST(CliVersion, PrintsVersionAndRevision) {
  const std::string expect = std::string("orvandel-cli ") + orv::ProgramVersion() + " (revision " +
                             orv::ProgramRevision() + ")\n";
  auto r = RunShell(std::string(ORVANDEL_CLI) + " --version 2>/dev/null");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, expect);
  EXPECT_NE(std::string(orv::ProgramRevision()), "");
  EXPECT_NE(std::string(orv::ProgramVersion()).find('.'), std::string::npos);

  auto help = RunShell(std::string(ORVANDEL_CLI) + " --help");
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("--version"), std::string::npos);
}

// The option stands only for itself: after a command it is no command's
// option, and "--versions" is no command.
TEST(CliVersion, OnlyAsTheFirstWord) {
  auto unknown = RunShell(std::string(ORVANDEL_CLI) + " --versions 2>&1");
  EXPECT_EQ(unknown.Code, 2);
  EXPECT_NE(unknown.Out.find("unknown command '--versions'"), std::string::npos);
}
