/*
 * Checks where configuration and data files live, and how the settings kept in an INI file are
 * read and written. ConfigTest points ORVANDEL_HOME at a fresh temporary folder for each test.
 * That way the path helpers, TMyIniFile's static getters and setters, and TIniFile all work on a
 * private file. Later tests cover refused writes, file mode, symlinks and concurrent writers. The
 * last tests check the TFileIO copy, move and delete helpers, which report problems through an
 * error string.
 */
#include "core/MyIniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/Unprivileged.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Each test gets its own home, restored afterwards.
class ConfigTest : public ::testing::Test {
 protected:
  // FHome is declared first so it exists before FHomeEnv reads its path. Members are destroyed in
  // reverse order, so the variable is restored before the folder is removed.
  orvtest::TTempDir FHome;
  orvtest::TScopedEnv FHomeEnv{"ORVANDEL_HOME", FHome.Path().string()};
};

}  // namespace

TEST_F(ConfigTest, FoldersFollowTheHome) {
  std::string h = FHome.Path().string();
  // Both the database path and the INI path are derived from the home set in ORVANDEL_HOME.
  EXPECT_EQ(MyDefaultDatabasePath(), h + "/data/Pemberholt/Orvandel.db3");
  EXPECT_EQ(MyDefaultDatabaseFolder(), h + "/data/Pemberholt");
  EXPECT_EQ(MyInifilePath(), h + "/config/Pemberholt/Orvandel.ini");
  EXPECT_FALSE(MyExePath().empty());
}

TEST(Paths, RuntimeFolderSurvivesAMissingTemporaryFolder) {
  orvtest::TScopedEnv home("ORVANDEL_HOME", std::nullopt);
  orvtest::TScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  // With no home or runtime variable set, and TMPDIR naming a folder that does not exist,
  // MyRuntimePath must not throw and falls back to /tmp.
  orvtest::TScopedEnv tmp("TMPDIR", "/no/such/folder/anywhere");
  std::string path;
  EXPECT_NO_THROW(path = MyRuntimePath());
  EXPECT_EQ(path, "/tmp");
}

TEST_F(ConfigTest, FirstCSIReadWritesTheDefaults) {
  // Reading from a file that does not exist yet gives an empty path, but the read already creates
  // the config folder.
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
  EXPECT_TRUE(fs::exists(ExtractFileDir(MyInifilePath())));  // the folder is created on open
  // The first CSI read stores defaults derived from the root, and the file then holds them in the
  // order Root, Archive, Data.
  TCSIDirectories d = TMyIniFile::GetCSIDirectories();
  std::string root = TMyIniFile::DefaultCSIRoot();
  EXPECT_EQ(d.Root, root);
  EXPECT_EQ(d.Archive, root + "/Archives");
  EXPECT_EQ(d.Data, root + "/Data/Orvandel");
  EXPECT_EQ(d.Update, root + "/CSiEZ.exe");
  std::string text = orvtest::ReadFileBytes(MyInifilePath());
  EXPECT_NE(text.find("[CSI]\nRoot=" + root + "\nArchive=" + root + "/Archives\nData="),
            std::string::npos)
      << text;

  TCSIDirectories mine = TCSIDirectories::Create("/opt/csi");
  TMyIniFile::SetCSIDirectories(mine);
  EXPECT_TRUE(TMyIniFile::GetCSIDirectories().Compare(mine));
  TCSIDirectories other = mine;
  // Compare is case-sensitive, so a single changed capital in Data makes the two sets differ.
  other.Data = "/opt/CSI/Data/Orvandel";  // case matters
  EXPECT_FALSE(other.Compare(mine));
  other.Clear();
  EXPECT_TRUE(other.Root.empty() && other.Update.empty());
}

TEST_F(ConfigTest, CSIVerifyChecksFoldersThenTheUpdateFile) {
  TCSIDirectories d = TCSIDirectories::Create((FHome.Path() / "UA").string());
  // Verify stays false until both folders exist, and then until the update file exists as well.
  EXPECT_FALSE(d.Verify());
  fs::create_directories(d.Archive);
  fs::create_directories(d.Data);
  EXPECT_FALSE(d.Verify());
  orvtest::WriteFileBytes(d.Update, "");
  EXPECT_TRUE(d.Verify());
}

TEST_F(ConfigTest, DebugDirectoryEndsInOneSeparator) {
  // Whether default or stored, with or without a trailing slash, the debug directory comes back
  // ending in exactly one slash.
  EXPECT_EQ(TMyIniFile::GetDebugDirectory(), TMyIniFile::DefaultDebugDirectory() + "/");
  for (const char* value : {"/tmp/dbg", "/tmp/dbg/"}) {
    TMyIniFile::SetDebugDirectory(value);
    EXPECT_EQ(TMyIniFile::GetDebugDirectory(), "/tmp/dbg/");
  }
  std::string dir = (FHome.Path() / "exports").string();
  TMyIniFile::SetDebugDirectory(dir);
  // After these calls the folder, which did not exist under the fresh home, must exist.
  EXPECT_EQ(TMyIniFile::GetDebugPath("a.txt", true), dir + "/a.txt");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(ConfigTest, DatabasePathAndBackupFolder) {
  TMyIniFile::SetDatabasePath("/some/folder/my base.db3");
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "/some/folder/my base.db3");
  // The backup folder sits next to the database file, and the samples path is empty while it is
  // unset.
  EXPECT_EQ(TMyIniFile::GetBackupDirectory(), "/some/folder/ORVbackup");
  EXPECT_EQ(TMyIniFile::GetSamplesPath(), "");
}

TEST_F(ConfigTest, WritesKeepOtherSectionsAndLines) {
  fs::create_directories(ExtractFileDir(MyInifilePath()));
  // The file is written by hand with CRLF line endings, a comment, spaces around '=' and a
  // lower-case section name. Reads must still find the values, and writes must keep every other
  // line.
  orvtest::WriteFileBytes(MyInifilePath(),
                          "; comment\r\n[installation]\r\nSamples = /usr/share/samples\r\n"
                          "[Data]\r\nPath=/old.db3\r\nOther=keep\r\n");
  EXPECT_EQ(TMyIniFile::GetSamplesPath(), "/usr/share/samples");
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "/old.db3");
  TMyIniFile::SetDatabasePath("/new.db3");
  TMyIniFile::SetDebugDirectory("/dbg");
  std::string text = orvtest::ReadFileBytes(MyInifilePath());
  EXPECT_NE(text.find("; comment"), std::string::npos);
  EXPECT_NE(text.find("Other=keep"), std::string::npos);
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "/new.db3");
  EXPECT_EQ(TMyIniFile::GetSamplesPath(), "/usr/share/samples");
  EXPECT_EQ(TMyIniFile::GetDebugDirectory(), "/dbg/");
}

TEST_F(ConfigTest, FailedOrUnsafeWritesAreReported) {
  // A line break in a value would add lines of its own.
  EXPECT_FALSE(TMyIniFile::SetDatabasePath("/x.db3\n[Data]\nPath=/evil.db3"));
  // The refused write leaves the stored path unset.
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
  EXPECT_TRUE(TMyIniFile::SetDatabasePath("/good.db3"));
  // A folder standing where the file goes cannot be replaced.
  fs::remove(MyInifilePath());
  fs::create_directories(MyInifilePath());
  // A directory standing at the file's path makes the write fail, and the directory is left in
  // place.
  EXPECT_FALSE(TMyIniFile::SetDatabasePath("/other.db3"));
  EXPECT_TRUE(fs::is_directory(MyInifilePath()));
}

namespace {

const char* const kFullIni =
    "[Data]\nPath=/db/a.db3\n[Debug]\nPath=/dbg\n[CSI]\nRoot=/csi\nArchive=/csi/A\n"
    "Data=/csi/D\nUpdate=/csi/u.exe\n[Installation]\nSamples=/samples\n";

// Returns the permission bits, including the setuid, setgid and sticky bits. The stat result is
// not checked, so a missing file reads as mode 0.
unsigned ModeOf(const std::string& APath) {
  struct stat st {};
  ::stat(APath.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST_F(ConfigTest, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string dir = ExtractFileDir(MyInifilePath());
  fs::create_directories(dir);
  // The folder is opened to everyone so the unprivileged run can reach it; only the file itself is
  // unreadable.
  orvtest::OpenToEveryone(dir);
  orvtest::WriteFileBytes(MyInifilePath(), kFullIni);
  fs::permissions(MyInifilePath(), fs::perms::none);
  // As a user who may not read the file: every write is refused, and reading
  // the CSI folders answers the defaults without writing them.
  const int written = orvtest::RunUnprivileged([] {
    TMyIniFile::GetCSIDirectories();
    TMyIniFile::SetDebugDirectory("/other");
    return TMyIniFile::SetDatabasePath("/x.db3") ? 1 : 0;
  });
  // RunUnprivileged hands back the lambda's answer, so 0 means the last write was refused.
  EXPECT_EQ(written, 0);
  fs::permissions(MyInifilePath(), fs::perms::owner_read | fs::perms::owner_write);
  // Read permission is given back so the content can be checked byte for byte against what was
  // written.
  EXPECT_EQ(orvtest::ReadFileBytes(MyInifilePath()), kFullIni);
}

TEST_F(ConfigTest, WritesKeepTheModeAndWriteThroughALink) {
  fs::create_directories(ExtractFileDir(MyInifilePath()));
  orvtest::WriteFileBytes(MyInifilePath(), kFullIni);
  fs::permissions(MyInifilePath(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(TMyIniFile::SetDatabasePath("/b.db3"));
  // The rewritten file keeps the mode 0600 it had, instead of taking a default mode.
  EXPECT_EQ(ModeOf(MyInifilePath()), 0600u);

  // The configuration kept elsewhere and linked into place stays linked.
  const std::string real = FHome.File("dotfiles/orvandel.ini");
  fs::create_directories(ExtractFileDir(real));
  fs::rename(MyInifilePath(), real);
  fs::create_symlink(real, MyInifilePath());
  // After a write through the link, the link is still a link, and its target holds the new value,
  // the untouched sections and the old mode.
  ASSERT_TRUE(TMyIniFile::SetDatabasePath("/c.db3"));
  EXPECT_TRUE(fs::is_symlink(MyInifilePath()));
  EXPECT_EQ(ModeOf(real), 0600u);
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "/c.db3");
  EXPECT_NE(orvtest::ReadFileBytes(real).find("Path=/c.db3"), std::string::npos);
  EXPECT_NE(orvtest::ReadFileBytes(real).find("Samples=/samples"), std::string::npos);
}

TEST_F(ConfigTest, ConcurrentWritesOfOneProcessAllArrive) {
  fs::create_directories(ExtractFileDir(MyInifilePath()));
  constexpr int kThreads = 4, kWrites = 10;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // Four threads each write ten values under their own key. Each key must end at its last value,
    // 9, which shows no write overwrote the file with an older copy.
    writers.emplace_back([t, &failures] {
      for (int i = 0; i < kWrites; ++i) {
        // A fresh object per write, as the class operations do.
        TIniFile ini(MyInifilePath());
        if (!ini.WriteString("CSI", "Key" + std::to_string(t), std::to_string(i))) ++failures;
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(failures.load(), 0);
  TIniFile ini(MyInifilePath());
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(ini.ReadString("CSI", "Key" + std::to_string(t), "lost"),
              std::to_string(kWrites - 1));
  // No temporary file is left behind.
  int files = 0;
  // Exactly one entry must remain in the folder, the INI file itself.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(ExtractFileDir(MyInifilePath())))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST(FileIO, MovingAFileOntoItselfKeepsIt) {
  orvtest::TTempDir dir;
  std::string a = dir.File("a.txt");
  orvtest::WriteFileBytes(a, "only copy");
  fs::create_directories(dir.Path() / "sub");
  std::string link = dir.File("link.txt");
  fs::create_symlink(a, link);
  // The same file reached directly, through '..', through '.' and through a symlink must each be
  // recognized, so MoveFile refuses instead of deleting the only copy.
  for (const std::string& target : {a, dir.File("sub/../a.txt"), dir.File("./a.txt"), link}) {
    SCOPED_TRACE(target);
    std::string err;
    EXPECT_FALSE(TFileIO::MoveFile(err, a, target, true));
    EXPECT_NE(err.find("same file"), std::string::npos) << err;
    EXPECT_EQ(orvtest::ReadFileBytes(a), "only copy");
  }
}

TEST(FileIO, HelpersReportThroughTheirAnswer) {
  orvtest::TTempDir dir;
  // Each helper answers with a bool and rewrites err, so on success the old text 'stale' becomes
  // empty.
  std::string err = "stale";
  std::string a = dir.File("a.txt"), b = dir.File("deep/b.txt"), missing = dir.File("none");

  EXPECT_FALSE(TFileIO::CopyFile(err, missing, b));
  EXPECT_EQ(err, missing + " does not exist.");
  orvtest::WriteFileBytes(a, "A");
  EXPECT_TRUE(TFileIO::CopyFile(err, a, b));
  EXPECT_EQ(err, "");
  EXPECT_EQ(orvtest::ReadFileBytes(b), "A");

  // Deleting a file that does not exist counts as success, yet err still says why.
  EXPECT_TRUE(TFileIO::DeleteFile(err, missing));
  EXPECT_EQ(err, missing + " does not exist.");

  orvtest::WriteFileBytes(b, "B");
  // Without the overwrite flag, an existing target is refused and both files keep their content.
  EXPECT_FALSE(TFileIO::MoveFile(err, a, b, false));
  EXPECT_EQ(err, b + " already exists.");
  EXPECT_EQ(orvtest::ReadFileBytes(a), "A");
  EXPECT_EQ(orvtest::ReadFileBytes(b), "B");
  EXPECT_TRUE(TFileIO::MoveFile(err, a, b, true));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(orvtest::ReadFileBytes(b), "A");

  std::string d2 = dir.File("moved");
  EXPECT_TRUE(TFileIO::MoveDir(err, dir.File("deep"), d2));
  EXPECT_TRUE(fs::exists(d2 + "/b.txt"));
  // The source is missing as well, but the message names the target that already exists.
  EXPECT_FALSE(TFileIO::MoveDir(err, dir.File("x"), d2));
  EXPECT_EQ(err, d2 + " already exists.");
}

TEST(FileIO, DeleteFilesAndClearDirectoryKeepHiddenAndFolders) {
  orvtest::TTempDir dir;
  for (const char* n : {"one", "two", ".hidden"}) orvtest::WriteFileBytes(dir.File(n), "x");
  fs::create_directories(dir.Path() / "sub");
  orvtest::WriteFileBytes(dir.File("sub/inner"), "x");
  // DeleteFiles removes only visible top-level files; hidden files and subfolders with their
  // contents stay.
  TFileIO::DeleteFiles(dir.Path().string());
  EXPECT_FALSE(fs::exists(dir.File("one")));
  EXPECT_FALSE(fs::exists(dir.File("two")));
  EXPECT_TRUE(fs::exists(dir.File(".hidden")));
  EXPECT_TRUE(fs::exists(dir.File("sub/inner")));
  orvtest::WriteFileBytes(dir.File("three"), "x");
  // ClearDirectory keeps hidden files too, and on a folder that does not exist it must return
  // without throwing.
  ClearDirectory(dir.Path().string());
  EXPECT_FALSE(fs::exists(dir.File("three")));
  EXPECT_TRUE(fs::exists(dir.File(".hidden")));
  ClearDirectory(dir.File("no-such-folder"));
}
