// The export dialog: the file name shown for a list or "All", the written
// content, and a failed write.
#include "editors/ExportWatchlist.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "WatchlistDbFixture.h"
#include "core/Paths.h"
#include "support/ScopedEnv.h"

using namespace orv;

namespace {

class ExportWatchlistTest : public orvtest::WatchlistDbTest {};

TEST_F(ExportWatchlistTest, SelectsTheGivenListRegardlessOfCase) {
  // Lower-case "tech" selects "Tech"; an unknown name falls back to "Banks".
  TExportWatchlist dlg(Db(), "tech");
  EXPECT_EQ(dlg.windowTitle(), "Export watchlist");
  EXPECT_EQ(dlg.Names()->currentText(), "Tech");
  TExportWatchlist first(Db(), "unknown");
  EXPECT_EQ(first.Names()->currentText(), "Banks");
}

TEST_F(ExportWatchlistTest, WritesTheSortedSymbolsWithAHistory) {
  TExportWatchlist dlg(Db(), "Tech");
  // Points the export into the fixture's folder; the file name is "Watchlist_" plus the list name.
  dlg.SetFolder(FDir.Path().string());
  EXPECT_EQ(dlg.FilePath(), FDir.File("Watchlist_Tech.txt"));
  EXPECT_EQ(dlg.WatchlistID(), FTech);
  ASSERT_TRUE(dlg.SaveClick());
  // One symbol per line in sorted order; ORCL is inactive and appears only once IncludeInactive is
  // checked.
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
  // "All" has no single list, so the id is -1 and the file is Watchlist_All.txt.
  EXPECT_EQ(dlg.WatchlistID(), -1);
  dlg.IncludeInactive()->setChecked(true);
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\nBRK.B\nJPM\nMSFT\nNEE\nORCL\nSMB\n");
}

TEST_F(ExportWatchlistTest, AListNameWithSeparatorsStaysInTheFolder) {
  Db().WatchlistSave("../up", *Symbols({"AAPL"}));
  TExportWatchlist dlg(Db(), "../up");
  dlg.SetFolder(FDir.Path().string());
  // The path parts of "../up" do not survive into the file name, so the file stays in the chosen
  // folder.
  EXPECT_EQ(dlg.FilePath(), FDir.File("Watchlist__up.txt"));
  ASSERT_TRUE(dlg.SaveClick());
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\n");
}

TEST_F(ExportWatchlistTest, TheBackupFolderOfTheOpenDatabaseIsRefused) {
  std::filesystem::create_directories(FDir.File("ORVbackup"));
  TExportWatchlist dlg(Db(), "Tech");
  // The ORVbackup folder is refused: SaveClick returns false, the error names the target path and
  // no file is written.
  dlg.SetFolder(FDir.File("ORVbackup"));
  EXPECT_FALSE(dlg.SaveClick());
  EXPECT_EQ(dlg.ErrorText().toStdString(),
            "Refusing to write over the database: " + FDir.File("ORVbackup/Watchlist_Tech.txt"));
  EXPECT_FALSE(std::filesystem::exists(FDir.File("ORVbackup/Watchlist_Tech.txt")));
  EXPECT_EQ(dlg.result(), 0);
}

TEST_F(ExportWatchlistTest, AFailedWriteIsShownAndTheDialogStays) {
  TExportWatchlist dlg(Db(), "Tech");
  // A folder that does not exist makes the write fail with an "Export error:" message, and the
  // dialog stays open.
  dlg.SetFolder(FDir.File("missing/folder"));
  EXPECT_FALSE(dlg.SaveClick());
  EXPECT_TRUE(dlg.ErrorText().startsWith("Export error:"));
  EXPECT_EQ(dlg.result(), 0);
}

// A fresh home has no documents folder: the first export makes it.
TEST_F(ExportWatchlistTest, TheDefaultFolderIsMadeByTheFirstExport) {
  const std::string home = FDir.File("fresh-home");
  // ORVANDEL_HOME points into the fresh home while env lives, so MyDocumentsPath lies there and
  // does not exist yet.
  orvtest::TScopedEnv env("ORVANDEL_HOME", home);
  const std::string documents = MyDocumentsPath();
  ASSERT_FALSE(std::filesystem::exists(documents));
  TExportWatchlist dlg(Db(), "Tech");
  EXPECT_EQ(dlg.FilePath(), documents + "/Watchlist_Tech.txt");
  // A real click on Save creates the folder, writes the file and accepts the dialog.
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.ErrorText(), "");
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "AAPL\nMSFT\n");
}

TEST_F(ExportWatchlistTest, AListWhoseStocksAreAllInactiveWritesNothingAndSaysSo) {
  Db().WatchlistSave("Sleepers", *Symbols({"ORCL"}));
  TExportWatchlist dlg(Db(), "Sleepers");
  dlg.SetFolder(FDir.Path().string());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // With every stock inactive, nothing is written and the dialog stays open showing why.
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.ErrorText(), "Nothing to export: every stock of the list is inactive");
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_FALSE(std::filesystem::exists(dlg.FilePath()));
  // With the inactive stocks included the list has something to write.
  QTest::mouseClick(
      dlg.IncludeInactive(), Qt::LeftButton, {},
      QPoint(dlg.IncludeInactive()->height() / 2, dlg.IncludeInactive()->height() / 2));
  ASSERT_TRUE(dlg.IncludeInactive()->isChecked());
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(orvtest::ReadFileBytes(dlg.FilePath()), "ORCL\n");
}

// The red line appears below a dialog sized without it; all its text lines
// must fit, not only the middle of one.
TEST_F(ExportWatchlistTest, TheErrorLineGetsTheHeightOfItsText) {
  TExportWatchlist dlg(Db(), "Tech");
  // A long, nested missing path gives an error text long enough to wrap.
  dlg.SetFolder(FDir.File("a folder that is not there/and below it another one"));
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QLabel* path = nullptr;
  // Finds the label that shows the file path by comparing its text.
  for (const QLabel* l : dlg.findChildren<QLabel*>())
    if (l->text().toStdString() == dlg.FilePath()) path = l;
  ASSERT_NE(path, nullptr);
  const int pathHeight = path->height();
  QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
  QApplication::processEvents();
  // The wrapped path above keeps its lines too.
  EXPECT_GE(path->height(), pathHeight);
  const QLabel* error = dlg.ErrorLabel();
  ASSERT_TRUE(error->isVisible());
  // boundingRect at the label's width with word wrap gives the height all wrapped lines need; the
  // label must be at least that tall.
  const QRect text = error->fontMetrics().boundingRect(QRect(0, 0, error->width(), 0),
                                                       Qt::TextWordWrap, error->text());
  EXPECT_GE(error->height(), text.height()) << error->text().toStdString();
  // After the error line appears, the dialog must not be shorter than its layout asks.
  EXPECT_GE(dlg.height(), dlg.minimumSizeHint().height());
}

}  // namespace
