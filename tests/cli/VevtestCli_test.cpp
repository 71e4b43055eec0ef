// orvandel-cli vevtest: the curve-statistics report of a two-column file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/ShellRun.h"
#include "support/TestEnv.h"

namespace {

using TRun = orvtest::TShellRun;

// Appends AStderr to the command line, so each caller picks where standard error goes:
// "2>/dev/null" drops it, while "2>&1 >/dev/null" sends it into the captured Out and discards
// standard output (stderr is pointed at the pipe before stdout moves).
TRun RunCli(const std::string& AArgs, const char* AStderr) {
  const std::string cmd = std::string(ORVANDEL_CLI) + " " + AArgs + " " + AStderr;
  return orvtest::RunShell(cmd);
}

using orvtest::Quoted;

// Must match byte for byte both what the command prints and the vevtestAB.txt it writes.
constexpr const char* kReport =
    "name\tCurve\tBenchmark\nsharpe\t-0.18444\t-0.36888\nrisk. ind.\t6\t5\n"
    "VeV\t0.52148\t0.26091\n\nalpha\t0.0266\nbeta\t2\n";

}  // namespace

TEST(VevtestCli, WritesTheThreeFilesAndPrintsTheComparison) {
  orvtest::TTempDir dir;
  const std::string input = dir.File("series.csv");
  orvtest::WriteFileBytes(input, "100,50\n102,51\n100,50\n102,51\n100,50\n");
  const std::string out = dir.File("report");
  // The --out folder has to exist beforehand; the "nowhere" case below fails with "is not a
  // folder".
  std::filesystem::create_directory(out);
  TRun r = RunCli("vevtest " + Quoted(input) + " --out " + Quoted(out), "2>/dev/null");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, kReport);
  EXPECT_EQ(orvtest::ReadFileBytes(out + "/vevtestAB.txt"), kReport);
  EXPECT_TRUE(std::filesystem::exists(out + "/vevtest_A.txt"));
  EXPECT_TRUE(std::filesystem::exists(out + "/vevtest_B.txt"));

  // Without --out the files go to the current folder.
  const std::string cmd = "cd " + Quoted(dir.Path().string()) + " && " + ORVANDEL_CLI +
                          " vevtest series.csv >/dev/null 2>&1";
  // std::system returns the shell's wait status, which is 0 only when the command exits with 0.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("vevtestAB.txt")), kReport);
}

TEST(VevtestCli, ErrorsAreOneLineWithTheirExitCode) {
  orvtest::TTempDir dir;
  const std::string input = dir.File("bad.txt");
  orvtest::WriteFileBytes(input, "100 50\n102\n");
  struct TCase {
    std::string Args;
    int Code;
    std::string Message;
  };
  // Exit code 1 means bad input or output paths; exit code 2 means bad arguments.
  const TCase cases[] = {
      {"vevtest " + Quoted(input) + " --out " + Quoted(dir.Path().string()), 1,
       "line 2: expected two numbers"},
      {"vevtest " + Quoted(dir.File("missing.txt")), 1, "cannot read"},
      {"vevtest", 2, "usage: vevtest FILE [--out DIR]"},
      {"vevtest " + Quoted(input) + " --out", 2, "--out needs a folder"},
      {"vevtest a b", 2, "usage"},
      {"vevtest " + Quoted(input) + " --out " + Quoted(dir.File("nowhere")), 1, "is not a folder"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = RunCli(c.Args, "2>&1 >/dev/null");
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
    // The only newline must be the final character. Empty output would also pass here, because
    // size() - 1 wraps to npos, but the message check above then fails.
    EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << r.Out;
  }
}
