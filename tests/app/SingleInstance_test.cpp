#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/SingleInstance.h"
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
  for (int i = 0; i < 200 && !held; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held = !ActivateInChild(ORVANDEL_GUI_EXE, "guarded");
  }
  ASSERT_TRUE(held) << "the first instance never took its guard";
  std::string cmd = "QT_QPA_PLATFORM=offscreen timeout 20 " ORVANDEL_GUI_EXE " ' Guarded'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "the second start should end at once with code 0";
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first instance should still run";
}
#endif
