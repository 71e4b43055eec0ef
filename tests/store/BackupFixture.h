// Helpers of the backup and restore tests: backups with a chosen Restore row,
// and work run in a child process under a file-size limit (a full disk) or
// cut off midway (a kill).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "store/RestoreList.h"
#include "store/SQLite3Database.h"
#include "tests/store/PMDatabaseFixture.h"

namespace orvtest {

// Runs AWork in a forked child and answers its exit code (-signal when
// killed). With ALimit the child may not write files beyond that many bytes;
// writes past it fail as on a full disk. The parent must hold no connection
// to the files the child uses.
inline int RunInChild(const std::function<int()>& AWork, rlim_t ALimit = RLIM_INFINITY) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (ALimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{ALimit, ALimit};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    int code = 99;
    try {
      code = AWork();
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A process id that no longer runs.
inline long DeadPid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class BackupTest : public PMDatabaseTest {
 protected:
  // A backup file of the test database with id AId and the given row (no row
  // at all when AWithRow is false).
  std::string PutBackup(int AId, double ADatum, const std::string& AComment, int AVersion = 1025,
                        bool AWithRow = true, const std::string& ADatabase = {}) {
    const std::string target = orv::BackupFilePath(ADatabase.empty() ? FPath : ADatabase, AId);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(NewDatabaseFile(), target,
                               std::filesystem::copy_options::overwrite_existing);
    orv::TSQLite3DatabaseExt db(target);
    if (AWithRow)
      db.ExecSQL("INSERT INTO Restore VALUES (?,?,?,?,?)", ADatum, AVersion, 2, "4.4.4", AComment);
    return target;
  }
  std::string BackupDir() const { return orv::BackupDirectoryOf(FPath); }
  // Grows the database by about AMegabytes of live data.
  void Grow(int AMegabytes) {
    Db().ExecSQL("CREATE TABLE IF NOT EXISTS Filler (b BLOB)");
    for (int i = 0; i < AMegabytes * 4; ++i)
      Db().ExecSQL("INSERT INTO Filler VALUES (randomblob(262144))");
  }
};

}  // namespace orvtest
