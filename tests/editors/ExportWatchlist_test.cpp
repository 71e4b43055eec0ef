// The export dialog: the file name shown for a list or "All", the written
// content, and a failed write.
#include "editors/ExportWatchlist.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <filesystem>

#include "WatchlistDbFixture.h"

using namespace orv;

namespace {

class ExportWatchlistTest : public orvtest::WatchlistDbTest {};

TEST_F(ExportWatchlistTest, SelectsTheGivenListRegardlessOfCase) {
  TExportWatchlist dlg(Db(), "tech");
  EXPECT_EQ(dlg.windowTitle(), "Export watchlist");
  EXPECT_EQ(dlg.Names()->currentText(), "Tech");
  TExportWatchlist first(Db(), "unknown");
  EXPECT_EQ(first.Names()->currentText(), "Banks");
}

TEST_F(ExportWatchlistTest, WritesTheSortedSymbolsWithAHistory) {
  TExportWatchlist dlg(Db(), "Tech");
  dlg.SetFolder(FDir.Path().string());
  EXPECT_EQ(dlg.FilePath(), FDir.File("Watchlist_Tech.txt"));
  EXPECT_EQ(dlg.WatchlistID(), FTech);
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\nMSFT\n");
  dlg.IncludeInactive()->setChecked(true);
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\nMSFT\nORCL\n");
}

TEST_F(ExportWatchlistTest, AllWritesEveryStockWithAHistory) {
  TExportWatchlist dlg(Db(), "Tech");
  dlg.SetFolder(FDir.Path().string());
  dlg.AllButton()->setChecked(true);
  EXPECT_EQ(dlg.FilePath(), FDir.File("Watchlist_All.txt"));
  EXPECT_EQ(dlg.WatchlistID(), -1);
  dlg.IncludeInactive()->setChecked(true);
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\nBRK.B\nJPM\nMSFT\nNEE\nORCL\nSMB\n");
}

TEST_F(ExportWatchlistTest, AListNameWithSeparatorsStaysInTheFolder) {
  Db().WatchlistSave("../up", *Symbols({"AAPL"}));
  TExportWatchlist dlg(Db(), "../up");
  dlg.SetFolder(FDir.Path().string());
  EXPECT_EQ(dlg.FilePath(), FDir.File("Watchlist__up.txt"));
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\n");
}

TEST_F(ExportWatchlistTest, TheBackupFolderOfTheOpenDatabaseIsRefused) {
  std::filesystem::create_directories(FDir.File("ORVbackup"));
  TExportWatchlist dlg(Db(), "Tech");
  dlg.SetFolder(FDir.File("ORVbackup"));
  EXPECT_FALSE(dlg.SaveClick());
  EXPECT_EQ(dlg.ErrorText().toStdString(),
            "Refusing to write over the database: " + FDir.File("ORVbackup/Watchlist_Tech.txt"));
  EXPECT_FALSE(std::filesystem::exists(FDir.File("ORVbackup/Watchlist_Tech.txt")));
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ExportWatchlistTest, AFailedWriteIsShownAndTheDialogStays) {
  TExportWatchlist dlg(Db(), "Tech");
  dlg.SetFolder(FDir.File("missing/folder"));
  EXPECT_FALSE(dlg.SaveClick());
  EXPECT_TRUE(dlg.ErrorText().startsWith("Export error:"));
  EXPECT_EQ(dlg.result(), 0);
}

}  // namespace
