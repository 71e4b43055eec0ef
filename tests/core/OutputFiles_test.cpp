// No output file lands on a database, its journals or its backups.
#include "core/OutputFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Fixture building a temporary tree with the database at data/pm.db3, a journal beside it, one
// backup under data/ORVbackup and an empty exports folder to aim targets at.
class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // create_directories makes data, data/ORVbackup and its old subfolder in one call, so the
    // database and journal written below have a parent folder.
    fs::create_directories(FDir.File("data/ORVbackup/old"));
    fs::create_directories(FDir.File("exports"));
    orvtest::WriteFileBytes(FDb, "database");
    orvtest::WriteFileBytes(FDir.File("data/pm.db3-journal"), "journal");
    orvtest::WriteFileBytes(FDir.File("data/ORVbackup/pm.db3.001"), "backup");
  }
  // FDir is declared before FDb, so it is constructed first and FDb can build its path from it;
  // swapping the two declarations would read an unconstructed member.
  orvtest::TTempDir FDir;
  std::string FDb = FDir.File("data/pm.db3");
};

}  // namespace

// Every case is checked through both the boolean guard and the refusal text, which must be empty
// exactly when nothing is refused and otherwise quote the target as given.
TEST_F(OutputFiles, RefusesTheDatabaseItsJournalsAndItsBackupsUnderAnyName) {
  fs::create_symlink(FDb, FDir.File("exports/link.csv"));
  fs::create_hard_link(FDb, FDir.File("exports/hard.csv"));
  // A dangling link whose target is the not-yet-existing WAL file: opening it for writing would
  // create that file beside the database.
  fs::create_symlink(FDir.File("data/pm.db3-wal"), FDir.File("exports/dangling.csv"));
  // A folder link into the backup folder, so exports/backups/x.csv reaches the backups under
  // another name.
  fs::create_directory_symlink(FDir.File("data/ORVbackup"), FDir.File("exports/backups"));
  struct {
    std::string Target;
    bool Refused;
  } cases[] = {
      {FDb, true},
      {FDir.File("data/./sub/../pm.db3"), true},
      {FDir.File("exports/link.csv"), true},
      {FDir.File("exports/hard.csv"), true},
      {FDir.File("data/pm.db3-journal"), true},
      {FDir.File("data/pm.db3-wal"), true},  // missing yet: compared by name
      {FDir.File("data/pm.db3-shm"), true},
      {FDir.File("exports/dangling.csv"), true},  // would create the WAL file
      {FDir.File("data/ORVbackup/pm.db3.001"), true},
      {FDir.File("data/ORVbackup/new.csv"), true},
      {FDir.File("data/ORVbackup/old/deeper.csv"), true},
      {FDir.File("exports/backups/x.csv"), true},
      // Beside the database or elsewhere: free.
      {FDir.File("data/pm.csv"), false},
      {FDir.File("data/pm.db3.csv"), false},
      {FDir.File("data/pm.db3-journal.txt"), false},
      {FDir.File("data/ORVbackup2/x.csv"), false},
      {FDir.File("exports/out.csv"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    EXPECT_EQ(WritesOverDatabase(c.Target, FDb), c.Refused);
    EXPECT_EQ(OutputFileRefusal(c.Target, FDb),
              c.Refused ? "Refusing to write over the database: " + c.Target : "");
  }
  // Relative spellings from the current folder.
  const fs::path cwd = fs::current_path();
  // The working folder is process-wide; it is changed only for the relative cases and set back
  // afterwards, since the EXPECT macros below do not abort the test.
  fs::current_path(FDir.File("exports"));
  // Both arguments may be relative and spelled differently; here both name data/pm.db3.
  EXPECT_TRUE(WritesOverDatabase("../data/pm.db3", "../data/./pm.db3"));
  EXPECT_TRUE(WritesOverDatabase("link.csv", FDb));
  EXPECT_FALSE(WritesOverDatabase("out.csv", "../data/pm.db3"));
  fs::current_path(cwd);
}

// When the database path is itself a link, journals are guarded beside data/pm.db3 where it leads,
// while backups are looked for beside the link, under exports/ORVbackup.
TEST_F(OutputFiles, ADatabaseGivenAsALinkGuardsTheFileItLeadsTo) {
  const std::string link = FDir.File("exports/pm-link.db3");
  fs::create_symlink(FDb, link);
  // SQLite keeps the journals beside the real file; backups sit beside the link.
  EXPECT_TRUE(WritesOverDatabase(FDb, link));
  EXPECT_TRUE(WritesOverDatabase(FDir.File("data/pm.db3-journal"), link));
  EXPECT_TRUE(WritesOverDatabase(FDir.File("exports/ORVbackup/x.csv"), link));
  EXPECT_FALSE(WritesOverDatabase(FDir.File("exports/pm-link.db3.csv"), link));
}

// The one-argument forms check against registered open databases. Registrations are counted, so
// the guard holds until every RegisterOpenDatabase has a matching UnregisterOpenDatabase, and the
// test ends with none left over for later tests.
TEST_F(OutputFiles, AnOpenDatabaseIsGuardedWithoutBeingNamed) {
  const std::string target = FDir.File("data/pm.db3");
  EXPECT_EQ(OutputFileRefusal(target), "");
  RegisterOpenDatabase(FDb);
  RegisterOpenDatabase(FDb);  // a second connection to the file
  EXPECT_EQ(OutputFileRefusal(target), "Refusing to write over the database: " + target);
  EXPECT_THROW(CheckOutputFile(target), std::runtime_error);
  UnregisterOpenDatabase(FDb);
  EXPECT_NE(OutputFileRefusal(target), "");
  UnregisterOpenDatabase(FDb);
  EXPECT_EQ(OutputFileRefusal(target), "");
  EXPECT_NO_THROW(CheckOutputFile(target));
}

// Folders an export may empty are refused when they hold the database or lie inside its backup
// folder, including data/ORVbackup/new, which does not exist; a trailing slash changes nothing.
TEST_F(OutputFiles, AFolderAnExportEmptiesMustHoldNoDatabase) {
  struct {
    std::string Folder;
    bool Refused;
  } cases[] = {
      {FDir.File("data"), true},
      {FDir.File("data/"), true},
      {FDir.File("data/ORVbackup"), true},
      {FDir.File("data/ORVbackup/old"), true},
      {FDir.File("data/ORVbackup/new"), true},
      {FDir.File("exports"), false},
      {FDir.File("exports/Chart"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    EXPECT_EQ(OutputFolderRefusal(c.Folder, FDb),
              c.Refused ? "Refusing to write over the database: " + c.Folder : "");
  }
}
