#include <filesystem>

#include "tests/store/BackupFixture.h"

using namespace orv;
using orvtest::BackupTest;
namespace fs = std::filesystem;

TEST(RestoreNames, FileNamesAndIds) {
  EXPECT_EQ(BackupFilePath("/data/Orvandel.db3", 3), "/data/ORVbackup/Orvandel.db3.003");
  EXPECT_EQ(BackupFilePath("/data/my.data.db3", 1234), "/data/ORVbackup/my.data.db3.1234");
  EXPECT_EQ(BackupFilePath("/data/my.sqlite", 1), "/data/ORVbackup/my.sqlite.001");
  struct {
    const char* Name;
    int Id;
  } cases[] = {{"Orvandel.003", 3},
               {"Orvandel.3", 3},
               {"Orvandel.txt", -1},
               {"Orvandel.", -1},
               {"Orvandel.0x3", -1},
               {"Orvandel2.003", -1},
               {"Other.003", -1},
               {"Orvandel.003.partial", -1},
               {"Orvandel.003.12.partial", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BackupFileId(c.Name, "Orvandel"), c.Id);
  }
}

TEST_F(BackupTest, FreeIdFillsTheFirstGapAndSkipsTakenNames) {
  struct {
    const char* Name;
    std::vector<int> Ids;
    std::vector<int> Junk;  // files with a backup's name but no Restore row
    int Expect;
  } cases[] = {
      {"none", {}, {}, 1},           {"gap", {1, 2, 4}, {}, 3},         {"full", {1, 2, 3}, {}, 4},
      {"first free", {2, 3}, {}, 1}, {"unlisted file", {2, 3}, {1}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(BackupDir());
    for (int id : c.Ids) PutBackup(id, 45000 + id, "b");
    for (int id : c.Junk) PutBackup(id, 0, "", 1025, false);
    TRestoreList list(FPath);
    EXPECT_EQ(list.Count(), static_cast<int>(c.Ids.size()));
    EXPECT_EQ(list.FreeID(), c.Expect);
  }
}

TEST_F(BackupTest, ListingShowsOnlyThisDatabasesReadableBackupsNewestFirst) {
  PutBackup(1, 45001.5, "oldest");
  PutBackup(2, 45003.25, "newest");
  PutBackup(3, 45002.0, "older version", 1024);
  // Not listed: a text file, a number-named file that is no database, a copy
  // without a Restore row, another database's backup, a folder, a partial copy.
  orvtest::WriteFileBytes(BackupDir() + "/Orvandel.txt", "not a backup");
  fs::copy_file(PutBackup(9, 45009, "renamed"), BackupDir() + "/pm.txt");
  fs::remove(BackupFilePath(FPath, 9));
  orvtest::WriteFileBytes(BackupDir() + "/pm.004", std::string(5000, 'x'));
  PutBackup(5, 0, "", 1025, false);
  PutBackup(6, 45010, "other database", 1025, true, FDir.File("other.db3"));
  fs::create_directories(BackupDir() + "/pm.007");
  orvtest::WriteFileBytes(BackupDir() + "/pm.008." + std::to_string(::getpid()) + ".partial",
                          "in progress");
  const std::string noRow = orvtest::ReadFileBytes(BackupFilePath(FPath, 5));

  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Info.Comment, "newest");
  EXPECT_EQ(list[0].Id, 2);
  EXPECT_EQ(list[0].Path, BackupFilePath(FPath, 2));
  EXPECT_EQ(list[1].Info.Comment, "older version");
  EXPECT_EQ(list[2].Info.Comment, "oldest");
  list.Load(true);  // only the current version
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1].Info.Comment, "oldest");

  // Listing reads only: every file is as it was; a live writer's partial stays.
  EXPECT_EQ(orvtest::ReadFileBytes(BackupDir() + "/pm.004"), std::string(5000, 'x'));
  EXPECT_EQ(orvtest::ReadFileBytes(BackupFilePath(FPath, 5)), noRow);
  EXPECT_TRUE(fs::exists(BackupDir() + "/pm.008." + std::to_string(::getpid()) + ".partial"));
  EXPECT_FALSE(fs::exists(BackupDir() + "/pm.004-journal"));
}

TEST_F(BackupTest, ListingRemovesPartialCopiesOfProgramsThatEnded) {
  PutBackup(1, 45001, "whole");
  const std::string dead =
      BackupFilePath(FPath, 2) + "." + std::to_string(orvtest::DeadPid()) + ".partial";
  fs::copy_file(PutBackup(2, 45002, "cut short"), dead);
  fs::remove(BackupFilePath(FPath, 2));
  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(list.FreeID(), 2);
}

TEST_F(BackupTest, MaximizeKeepsTheTenNewestOfThisDatabase) {
  for (int id = 1; id <= 11; ++id)
    PutBackup(id, 45000 + (id == 7 ? 0 : id), "b" + std::to_string(id));
  PutBackup(1, 44000, "other database, older still", 1025, true, FDir.File("other.db3"));
  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 11);
  std::string error;
  EXPECT_TRUE(list.Maximize(error)) << error;
  EXPECT_EQ(list.Count(), 10);
  EXPECT_FALSE(fs::exists(BackupFilePath(FPath, 7)));  // the oldest by date, not by id
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 1)));
  EXPECT_TRUE(fs::exists(BackupFilePath(FDir.File("other.db3"), 1)));
  TRestoreList again(FPath);
  EXPECT_EQ(again.Count(), 10);
  EXPECT_EQ(again.FreeID(), 7);
}

TEST(RestoreNames, OlderNamesAreReadOnlyForTheDefaultExtension) {
  orvtest::TTempDir dir;
  struct {
    const char* Database;
    const char* Sibling;  // another file beside the database, or ""
    const char* Legacy;
  } cases[] = {
      {"Orvandel.db3", "", "Orvandel"},
      {"my.data.db3", "", "my.data"},
      {"my.sqlite", "", ""},
      {"my", "", ""},
      {".db3", "", ""},
      // A database without extension names its backups as my.db3's used to be.
      {"my.db3", "my", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Database);
    if (*c.Sibling) orvtest::WriteFileBytes(dir.File(c.Sibling), "x");
    EXPECT_EQ(LegacyBackupBaseName(dir.File(c.Database)), c.Legacy);
    if (*c.Sibling) fs::remove(dir.File(c.Sibling));
  }
}

TEST_F(BackupTest, TwoDatabasesOfOneBaseNameKeepTheirBackupsApart) {
  const std::string other = FDir.File("pm.sqlite");
  fs::copy_file(FPath, other);
  PutBackup(1, 45001, "mine");
  for (int id = 1; id <= 11; ++id)
    PutBackup(id, 45100 + id, "other " + std::to_string(id), 1025, true, other);
  EXPECT_NE(BackupFilePath(FPath, 1), BackupFilePath(other, 1));

  TRestoreList mine(FPath);
  ASSERT_EQ(mine.Count(), 1);
  EXPECT_EQ(mine[0].Info.Comment, "mine");
  TRestoreList theirs(other);
  ASSERT_EQ(theirs.Count(), 11);
  EXPECT_EQ(theirs[0].Info.Comment, "other 11");
  // Ten backups of one never delete the other's only backup.
  std::string error;
  EXPECT_TRUE(theirs.Maximize(error)) << error;
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 1)));
  EXPECT_EQ(TRestoreList(FPath).Count(), 1);
  EXPECT_EQ(TRestoreList(other).Count(), 10);
  EXPECT_TRUE(IsBackupOf(BackupFilePath(FPath, 1), FPath));
  EXPECT_FALSE(IsBackupOf(BackupFilePath(other, 2), FPath));
  EXPECT_FALSE(IsBackupOf(BackupFilePath(FPath, 1), other));
}

TEST_F(BackupTest, BackupsUnderTheOlderNameStayListedAndKeepTheirIds) {
  // Made by an older version: named after the database without extension.
  const std::string older = BackupDir() + "/pm.002";
  fs::copy_file(PutBackup(2, 45002, "older name"), older);
  fs::remove(BackupFilePath(FPath, 2));
  PutBackup(1, 45001, "current name");
  TRestoreList list(FPath);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Path, older);
  EXPECT_EQ(list[0].Id, 2);
  EXPECT_TRUE(IsBackupOf(older, FPath));
  // Its id is taken: a new backup never gets an id two files answer to.
  EXPECT_EQ(list.FreeID(), 3);
  // When both namings hold an id, the current file is the one listed.
  fs::copy_file(older, BackupFilePath(FPath, 2));
  TSQLite3DatabaseExt(BackupFilePath(FPath, 2)).ExecSQL("UPDATE Restore SET Comment='current 2'");
  list.Load(false);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Info.Comment, "current 2");

  // Another extension never reads the older names: they may be my.db3's.
  const std::string other = FDir.File("pm.sqlite");
  fs::copy_file(FPath, other);
  EXPECT_EQ(TRestoreList(other).Count(), 0);
  EXPECT_FALSE(IsBackupOf(older, other));
}
