#include "app/SingleInstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
      {"B\xc3\xb6rse", "B\xc3\xa4rse"},
      {"a/b", "a:b"},
      {"a_b", "a/b"},
      {"a%2Fb", "a/b"},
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
namespace {

// The real program, started with AArg; what it prints goes to ALog. Answers
// its process id, or the negative error number when it could not start.
pid_t StartProgram(const std::string& AArg, const std::string& ALog) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, ALog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string exe = ORVANDEL_GUI_EXE, arg = AArg;
  char* argv[] = {exe.data(), arg.data(), nullptr};
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -error;
}

// How a started program ended, or what it is doing, with what it printed:
// the message of a failed expectation.
std::string Describe(pid_t APid, int AStatus, bool AEnded, const std::string& ALog) {
  std::string s;
  if (!AEnded) {
    std::string stat = orvtest::ReadFileBytes("/proc/" + std::to_string(APid) + "/stat");
    s = "still running, /proc stat: " + stat.substr(0, 120);
  } else if (WIFEXITED(AStatus)) {
    s = "ended with code " + std::to_string(WEXITSTATUS(AStatus));
  } else if (WIFSIGNALED(AStatus)) {
    s = "killed by signal " + std::to_string(WTERMSIG(AStatus));
  }
  std::error_code ec;
  std::string log = std::filesystem::exists(ALog, ec) ? orvtest::ReadFileBytes(ALog) : "";
  return s + "; it printed: [" + log.substr(0, 2000) + "]";
}

// Ends a started program whatever the outcome of the test.
struct TKillAtEnd {
  pid_t Pid;
  bool Ended = false;
  ~TKillAtEnd() {
    if (Pid <= 0 || Ended) return;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
  }
};

}  // namespace

// A second start with the same argument (blanks and case aside) ends at once,
// silently and with code 0, while another process holds the guard.
TEST(SingleInstance, SecondProgramStartEndsAtOnce) {
  orvtest::TTempDir home;
  orvtest::TScopedEnv homeEnv("ORVANDEL_HOME", home.Path().string());
  orvtest::TScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  ASSERT_TRUE(TSingleInstance::Activate(ORVANDEL_GUI_EXE, "guarded"));
  const std::string log = home.File("second.log");
  TKillAtEnd second{StartProgram(" Guarded", log)};
  ASSERT_GT(second.Pid, 0) << std::strerror(-second.Pid);
  int status = 0;
  for (int i = 0; i < 400 && !second.Ended; ++i) {
    second.Ended = ::waitpid(second.Pid, &status, WNOHANG) == second.Pid;
    if (!second.Ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(second.Ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the second start should end at once with code 0: "
      << Describe(second.Pid, status, second.Ended, log);
}

namespace {

// True when process APid holds a whole-file lock on APath. Read from the
// kernel's lock table, so looking never takes the lock: a probe that took it,
// even for a moment, could make the starting program believe it is the second.
bool HoldsFileLock(pid_t APid, const std::string& APath) {
  struct stat st;
  if (::stat(APath.c_str(), &st) != 0) return false;
  std::ifstream in("/proc/locks");
  std::string line;
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; waiters read "1: -> FLOCK ...".
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, kind, advisory, mode, device;
    long pid = 0;
    if (!(fields >> id >> kind >> advisory >> mode >> pid >> device) || kind != "FLOCK") continue;
    const auto colon = device.find_last_of(':');
    if (pid == APid && colon != std::string::npos &&
        device.substr(colon + 1) == std::to_string(st.st_ino))
      return true;
  }
  return false;
}

}  // namespace

// The first start takes the guard and keeps it while it waits in its wizard;
// a second holder of the same name is refused, another name is not.
TEST(SingleInstance, FirstProgramStartHoldsTheGuard) {
  orvtest::TTempDir home;
  orvtest::TScopedEnv homeEnv("ORVANDEL_HOME", home.Path().string());
  orvtest::TScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  const std::string lockFile =
      TSingleInstance::LockFilePath(TSingleInstance::SemaphorName(ORVANDEL_GUI_EXE, "guarded"));
  const std::string log = home.File("first.log");
  TKillAtEnd first{StartProgram("guarded", log)};
  ASSERT_GT(first.Pid, 0) << std::strerror(-first.Pid);
  bool held = false;
  int status = 0;
  // A loaded machine may take a while to start it.
  for (int i = 0; i < 1200 && !held && !first.Ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    held = HoldsFileLock(first.Pid, lockFile);
    first.Ended = ::waitpid(first.Pid, &status, WNOHANG) == first.Pid;
  }
  ASSERT_TRUE(held && !first.Ended) << "the first instance should hold its guard: "
                                    << Describe(first.Pid, status, first.Ended, log);
  EXPECT_FALSE(ActivateInChild(ORVANDEL_GUI_EXE, " GUARDED ")) << "the same name is guarded";
  EXPECT_TRUE(ActivateInChild(ORVANDEL_GUI_EXE, "other")) << "another argument is another guard";
  first.Ended = ::waitpid(first.Pid, &status, WNOHANG) == first.Pid;
  EXPECT_FALSE(first.Ended) << Describe(first.Pid, status, first.Ended, log);
}
#endif
