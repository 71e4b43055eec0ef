#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "support/TestEnv.h"

namespace {

struct TRun {
  int Code;
  std::string Out;  // standard output and error together
};

TRun RunCli(const std::string& AArgs) {
  std::string cmd = std::string(ORVANDEL_CLI) + " " + AArgs + " 2>&1";
  TRun r{-1, {}};
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  int status = ::pclose(p);
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(Cli, CreateThenVerify) {
  orvtest::TTempDir dir;
  std::string db = dir.File("new folder/a b.db3");
  TRun c = RunCli("create " + Quoted(db));
  EXPECT_EQ(c.Code, 0);
  EXPECT_EQ(c.Out, "deInitialized\n");
  TRun v = RunCli("verify " + Quoted(db));
  EXPECT_EQ(v.Code, 0);
  EXPECT_EQ(v.Out, "outcome=deInitialized code=3 version=4.1\n");
}

TEST(Cli, BadInputEndsInOneLineErrors) {
  orvtest::TTempDir dir;
  orvtest::WriteFileBytes(dir.File("garbage.db3"), std::string(3000, 'z'));
  struct {
    std::string Args;
    std::string Expect;  // a piece of the output
  } cases[] = {
      {"verify " + Quoted(dir.File("missing.db3")), "outcome=deNotFound code=1 version=0.0"},
      {"verify " + Quoted(dir.File("garbage.db3")), "file is not a database"},
      {"verify " + Quoted(dir.Path().string()), "outcome=deNotFound"},
      {"create " + Quoted(dir.Path().string()), "is a folder"},
      {"verify", "expects one argument"},
      {"frobnicate", "unknown command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = RunCli(c.Args);
    EXPECT_NE(r.Code, 0);
    EXPECT_NE(r.Out.find(c.Expect), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("orvandel-cli: "), std::string::npos) << r.Out;
  }
  // The garbage file is left as it was.
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("garbage.db3")), std::string(3000, 'z'));
}

TEST(Cli, HelpListsTheCommands) {
  TRun r = RunCli("--help");
  EXPECT_EQ(r.Code, 0);
  for (const char* c : {"create DB", "verify DB"}) EXPECT_NE(r.Out.find(c), std::string::npos);
}
