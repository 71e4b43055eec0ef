// The check of a CSI installation shown by the provider choice.
#include "marketdata/CSIDirectoryCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestEnv.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

class CSIDirectoryCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Create derives the root, archive, data and updater paths from one base path. SetUp makes the
    // two folders and an updater file, so in every test only the symbol files and the one path
    // broken on purpose decide validity.
    FDirs = TCSIDirectories::Create(FDir.File("UA"));
    fs::create_directories(FDirs.Archive);
    fs::create_directories(FDirs.Data);
    orvtest::WriteFileBytes(FDirs.Update, "#!/bin/sh\n");
  }
  orvtest::TTempDir FDir;
  TCSIDirectories FDirs;
};

TEST_F(CSIDirectoryCheckTest, CountsCsvFilesInAnyLetterCase) {
  // Only regular files with a .csv extension count, in any letter case: A.CSV, B.csv and C.Csv
  // give 3. D.txt has another extension, "csv" has none, ".csv.bak" ends in .bak, and folder.csv
  // is a directory.
  for (const char* f : {"A.CSV", "B.csv", "C.Csv", "D.txt", "csv", ".csv.bak"})
    orvtest::WriteFileBytes(FDirs.Data + "/" + f, "x");
  fs::create_directories(FDirs.Data + "/folder.csv");  // a folder is no file
  const TCSIDirectoryCheck c = TCSIDirectoryCheck::Run(FDirs);
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.SymbolCount, 3);
  EXPECT_EQ(c.Data.Text, "3 symbols found.");
  // A line that passes carries no text, so the root line stays empty on success.
  EXPECT_TRUE(c.Root.Text.empty());
}

TEST_F(CSIDirectoryCheckTest, EachMissingPieceMakesTheChoiceInvalid) {
  orvtest::WriteFileBytes(FDirs.Data + "/A.csv", "x");
  ASSERT_TRUE(TCSIDirectoryCheck::Run(FDirs).Valid);
  // No symbol file at all.
  fs::remove(FDirs.Data + "/A.csv");
  TCSIDirectoryCheck c = TCSIDirectoryCheck::Run(FDirs);
  EXPECT_FALSE(c.Valid);
  EXPECT_EQ(c.Data.Text, "No valid symbol data found!");
  // The symbol file is written back so that in each case below only the broken path can cause the
  // failure.
  orvtest::WriteFileBytes(FDirs.Data + "/A.csv", "x");

  // Member pointers let one loop break each path in turn and read the matching result line.
  struct TCase {
    const char* Name;
    std::string TCSIDirectories::*Field;
    TCSICheckLine TCSIDirectoryCheck::*Line;
    const char* Text;
  };
  for (const TCase& k :
       {TCase{"root", &TCSIDirectories::Root, &TCSIDirectoryCheck::Root, "Directory not found"},
        TCase{"archive", &TCSIDirectories::Archive, &TCSIDirectoryCheck::Archive,
              "Directory not found"},
        TCase{"data", &TCSIDirectories::Data, &TCSIDirectoryCheck::Data, "Directory not found"},
        TCase{"updater", &TCSIDirectories::Update, &TCSIDirectoryCheck::Update,
              "Program not found"}}) {
    // A copy, so each case breaks exactly one path and leaves the fixture's paths intact.
    TCSIDirectories dirs = FDirs;
    dirs.*k.Field = FDir.File("missing");
    c = TCSIDirectoryCheck::Run(dirs);
    EXPECT_FALSE(c.Valid) << k.Name;
    EXPECT_EQ((c.*k.Line).Text, k.Text) << k.Name;
    EXPECT_FALSE((c.*k.Line).Ok) << k.Name;
  }
}

}  // namespace
