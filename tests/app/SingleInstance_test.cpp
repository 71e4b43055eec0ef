#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/SingleInstance.h"
#include "core/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

// Runs Activate in a child process; answers its verdict. With AHoldAndCrash
// the child keeps the guard and then dies by a signal.
bool ActivateInChild(const std::string& AApp, const std::string& AParam) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(TSingleInstance::Activate(AApp, AParam) ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(SingleInstance, NameIgnoresFolderExtensionCaseAndBlanks) {
  EXPECT_EQ(TSingleInstance::SemaphorName("/usr/bin/orvandel", ""), "ORVANDEL");
  EXPECT_EQ(TSingleInstance::SemaphorName("/opt/x/Orvandel.exe", " my  base "), "ORVANDELMYBASE");
  EXPECT_EQ(TSingleInstance::SemaphorName("orvandel", "My Base"),
            TSingleInstance::SemaphorName("ORVANDEL", "mybase"));
  // Whatever the argument holds, the lock stays in the runtime folder.
  std::string p = TSingleInstance::LockFilePath("A/../../etc/passwd");
  EXPECT_EQ(p.find("/../"), std::string::npos);
}

TEST(SingleInstance, DifferentNamesNeverShareALock) {
  const std::string longA = std::string(300, 'A') + "1", longB = std::string(300, 'A') + "2";
  const std::pair<std::string, std::string> pairs[] = {
      {"B\xc3\xb6rse", "B\xc3\xa4rse"}, {"a/b", "a:b"}, {"a_b", "a/b"}, {"a%2Fb", "a/b"},
      {longA, longB},
  };
  for (const auto& [a, b] : pairs) {
    SCOPED_TRACE(a + " / " + b);
    const std::string pa = TSingleInstance::LockFilePath(a), pb = TSingleInstance::LockFilePath(b);
    EXPECT_NE(pa, pb);
    for (const std::string& p : {pa, pb}) {
      // One file name of sane length directly in the runtime folder.
      const std::string name = p.substr(p.find_last_of('/') + 1);
      EXPECT_LE(name.size(), 255u);
      EXPECT_EQ(p.substr(0, p.size() - name.size() - 1), MyRuntimePath());
    }
  }
  const std::string app = "/x/nametest" + std::to_string(::getpid());
  ASSERT_TRUE(TSingleInstance::Activate(app, "a/b"));
  EXPECT_TRUE(ActivateInChild(app, "a:b"));
  EXPECT_FALSE(ActivateInChild(app, "A/B"));
}

TEST(SingleInstance, AMissingTemporaryFolderLetsTheProgramRun) {
  orvtest::TScopedEnv home("ORVANDEL_HOME", std::nullopt);
  orvtest::TScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  orvtest::TScopedEnv tmp("TMPDIR", "/no/such/folder/anywhere");
  EXPECT_TRUE(TSingleInstance::Activate("/x/tmptest" + std::to_string(::getpid()), "x"));
}

TEST(SingleInstance, SecondHolderOfTheSameNameIsRefused) {
  const std::string app = "/x/guardtest" + std::to_string(::getpid());
  ASSERT_TRUE(TSingleInstance::Activate(app, "first"));
  EXPECT_FALSE(ActivateInChild(app, "first"));
  EXPECT_FALSE(ActivateInChild(app, " FIRST "));
  EXPECT_TRUE(ActivateInChild(app, "second"));
}

TEST(SingleInstance, ACrashedHolderDoesNotBlock) {
  const std::string app = "/x/crashtest" + std::to_string(::getpid());
  pid_t pid = ::fork();
  if (pid == 0) {
    TSingleInstance::Activate(app, "");
    ::raise(SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(ActivateInChild(app, ""));
}

#ifdef ORVANDEL_GUI_EXE
// The real program: a second start with the same argument ends at once and
// silently while the first one waits in its wizard.
TEST(SingleInstance, SecondProgramStartEndsAtOnce) {
  orvtest::TTempDir home;
  orvtest::TScopedEnv homeEnv("ORVANDEL_HOME", home.Path().string());
  pid_t first = ::fork();
  if (first == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::execl(ORVANDEL_GUI_EXE, ORVANDEL_GUI_EXE, "guarded", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The first instance is ended whatever the outcome.
  struct TKill {
    pid_t Pid;
    ~TKill() {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
  } killFirst{first};
  bool held = false;
  for (int i = 0; i < 1200 && !held; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held = !ActivateInChild(ORVANDEL_GUI_EXE, "guarded");
  }
  ASSERT_TRUE(held) << "the first instance never took its guard";
  std::string cmd = "QT_QPA_PLATFORM=offscreen timeout 20 " ORVANDEL_GUI_EXE " ' Guarded'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "the second start should end at once with code 0";
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first instance should still run";
}
#endif
