// Chart export files: safe unique names, folders emptied of plain files only.
#include "analysis/ChartExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& APath) {
  std::ifstream f(APath);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The used set carries names from one call to the next. A repeated title gets a number, and a
// title differing only in case also counts as a repeat. Slashes, backslashes, reserved characters
// and "&" become "_". A title of ".." or an empty title falls back to "Series".
TEST(ChartExportTest, TitlesBecomeSafeUniqueFileNames) {
  struct Case {
    const char* Title;
    const char* Expected;
  };
  std::set<std::string> used;
  const Case cases[] = {
      {"Equ.W (M) cashflow", "Equ.W (M) cashflow"},
      {"Equ.W (M) cashflow", "Equ.W (M) cashflow (2)"},
      {"EQU.W (M) CASHFLOW", "EQU.W (M) CASHFLOW (3)"},  // same file on a case-blind disk
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"..", "Series"},
      {"", "Series (2)"},
      {"S&P500 (F)", "S_P500 (F)"},
      {"Pr.W[ASP] (M)", "Pr.W[ASP] (M)"},
      {"Random500 (F)", "Random500 (F)"},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeSeriesFileName(c.Title, used), c.Expected) << c.Title;
}

// Emptying deletes plain files only: a subfolder, the files inside it and a symlink are kept, and
// the symlink's target outside the folder is left untouched.
TEST(ChartExportTest, PreparingAFolderDeletesOnlyItsPlainFiles) {
  orvtest::TTempDir dir;
  const fs::path root = dir.File("export");
  const fs::path outside = dir.File("keep.txt");
  std::ofstream(outside) << "mine";
  ASSERT_TRUE(PrepareExportFolder(root.string()));  // created
  ASSERT_TRUE(fs::is_directory(root));
  std::ofstream(root / "old.txt") << "old";
  fs::create_directory(root / "sub");
  std::ofstream(root / "sub" / "inner.txt") << "inner";
  fs::create_symlink(outside, root / "link.txt");
  ASSERT_TRUE(PrepareExportFolder(root.string()));
  EXPECT_FALSE(fs::exists(root / "old.txt"));
  EXPECT_TRUE(fs::exists(root / "sub" / "inner.txt"));
  EXPECT_TRUE(fs::is_symlink(root / "link.txt"));
  EXPECT_EQ(Read(outside), "mine");
  // A folder that is a link is not emptied through it.
  fs::create_directory_symlink(root, dir.File("alias"));
  std::ofstream(root / "new.txt") << "new";
  // A linked folder is refused with false, and the file inside its target survives.
  EXPECT_FALSE(PrepareExportFolder(dir.File("alias")));
  EXPECT_TRUE(fs::exists(root / "new.txt"));
}

// With the date flag on, each day is written as a serial day number; with it off, the series' own
// day numbers are written. Values get up to six decimals, so -0.0000001 prints as 0, and an empty
// series creates no file.
TEST(ChartExportTest, SeriesFileLinesAndDates) {
  orvtest::TTempDir dir;
  TPointSeries s;
  s.Add(0, 1);  // the history origin, 18 Dec 1961 = day 22633 since 30 Dec 1899
  s.Add(7, 1.23456789);
  s.Add(14, -0.0000001);
  ASSERT_TRUE(WriteSeriesFile(dir.File("d.txt"), s, true));
  EXPECT_EQ(Read(dir.File("d.txt")), "22633\t1\n22640\t1.234568\n22647\t0\n");
  ASSERT_TRUE(WriteSeriesFile(dir.File("y.txt"), s, false));
  EXPECT_EQ(Read(dir.File("y.txt")), "0\t1\n7\t1.234568\n14\t0\n");
  ASSERT_TRUE(WriteSeriesFile(dir.File("none.txt"), TPointSeries(), true));
  EXPECT_FALSE(fs::exists(dir.File("none.txt")));
}

}  // namespace
