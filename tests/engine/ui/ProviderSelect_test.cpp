// The "Price files" choice of the provider dialog: the folder check shown
// line by line (off the user-interface thread), unusable folders that keep
// "Apply" off, and "Apply" storing the provider with its folder.
#include "engine/ui/ProviderSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "core/MyIniFile.h"
#include "engine/ui/PriceFilesPanel.h"
#include "marketdata/PriceFile.h"
#include "store/PMDatabase.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

namespace fs = std::filesystem;

// One file of each layout, their first rows cut from the shared real data:
// ibm.us.txt (the free bulk "*.us.txt" layout) and AAPL_data.csv (the Yahoo
// history layout, its Name column left off); ge.txt carries GE's last rows
// of ge.us.txt in the "<TICKER>,<PER>,..." layout.
void WriteThreeLayouts(const fs::path& ADir) {
  fs::create_directories(ADir);
  orvtest::WriteFileBytes((ADir / "ibm.us.txt").string(),
                          "Date,Open,High,Low,Close,Volume,OpenInt\n"
                          "1962-01-02,6.413,6.413,6.3378,6.3378,467056,0\n"
                          "1962-01-03,6.3378,6.3963,6.3378,6.3963,350294,0\n"
                          "1962-01-04,6.3963,6.3963,6.3295,6.3295,314365,0\n");
  orvtest::WriteFileBytes(
      (ADir / "AAPL.csv").string(),
      "Date,Open,High,Low,Close,Adj Close,Volume\n"
      "2012-12-06,75.562859,79.044289,74.089996,78.177139,70.702957,294303100\n"
      "2012-12-07,79.057144,79.314285,75.714287,76.178574,68.895454,196760200\n");
  orvtest::WriteFileBytes(
      (ADir / "ge.txt").string(),
      "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
      "GE.US,D,20171109,000000,18.86,19.05,18.67,18.94,77263660,0\n"
      "GE.US,D,20171110,000000,18.92,19.1,18.82,18.98,50986431,0\n");
}

class PriceFilesSelectTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    SetUiBridge(&FBridge);
    FGood = FDir.Path() / "prices";
    WriteThreeLayouts(FGood);
    orvtest::WriteFileBytes((FGood / "notes.csv").string(), "Symbol,Price\nIBM,150\n");
  }
  void TearDown() override {
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    PMDatabaseTest::TearDown();
  }
  void Watch(TProviderSelect& ADialog) {
    ADialog.ShowError = [this](const QString& AText) { FErrors << AText; };
    ADialog.AskYesNo = [this](const QString& AText) {
      FQuestions << AText;
      return true;
    };
  }
  static void WaitChecked(const TPriceFilesPanel& APanel) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !APanel.Checking(); }, 10000));
  }
  TQtUiBridge FBridge;
  fs::path FGood;
  QStringList FErrors, FQuestions;
};

TEST_F(PriceFilesSelectTest, TheFolderCheckShowsFilesLayoutsDatesAndRefusals) {
  TProviderSelect dialog(Db());
  Watch(dialog);
  dialog.show();
  TPriceFilesPanel& panel = *dialog.FilesPanel();
  EXPECT_EQ(dialog.FilesButton()->text(), "Price files");
  EXPECT_TRUE(panel.isHidden());
  dialog.FilesButton()->click();
  EXPECT_FALSE(panel.isHidden());
  EXPECT_TRUE(dialog.CSIGroup()->isHidden());
  // No folder stored yet: nothing to check, nothing to apply.
  EXPECT_EQ(panel.FilesLine()->text(), "No folder chosen");
  EXPECT_FALSE(dialog.ApplyButton()->isEnabled());

  // Typed into the field, as a user pastes a folder.
  panel.FolderField()->setText(QString::fromStdString(FGood.string()));
  QTest::keyClick(panel.FolderField(), Qt::Key_Return);
  EXPECT_TRUE(panel.Checking());
  EXPECT_FALSE(dialog.ApplyButton()->isEnabled());  // not before the check has ended
  WaitChecked(panel);
  EXPECT_EQ(panel.FilesLine()->text(), "3 price files found.");
  EXPECT_TRUE(panel.FilesLine()->styleSheet().contains("black"));
  const QString layouts = panel.LayoutsLine()->text();
  for (TPriceFileLayout layout : {plDateOHLCV, plTickerPer, plAdjClose})
    EXPECT_TRUE(layouts.split('\n').contains(QString("1 ") + PriceFileLayoutName(layout)))
        << layouts.toStdString();
  EXPECT_EQ(panel.FirstLine()->text(), "2 Jan 1962");
  EXPECT_EQ(panel.LastLine()->text(), "10 Nov 2017");
  EXPECT_EQ(panel.IndexLine()->text(), "S&P500: built-in history, DJIA: built-in history");
  EXPECT_FALSE(panel.RefusedLine()->isHidden());
  EXPECT_TRUE(panel.RefusedLine()->text().startsWith("1 file refused:\nnotes.csv: "))
      << panel.RefusedLine()->text().toStdString();
  // The dialog grew to show it whole.
  QApplication::processEvents();
  EXPECT_GE(panel.RefusedLine()->height(), panel.RefusedLine()->sizeHint().height());
  EXPECT_TRUE(dialog.ApplyButton()->isEnabled());  // one bad file does not spoil the folder

  // An index file in "index/" replaces the built-in history; checked again
  // only when asked (Browse or another folder), here through the setter.
  fs::create_directories(FGood / "index");
  orvtest::WriteFileBytes((FGood / "index" / "GSPC.csv").string(),
                          "Date,Open,High,Low,Close,Adj Close,Volume\n"
                          "1962-01-02,71.55,71.96,70.71,70.96,70.96,3120000\n");
  dialog.SetPriceFolder(QString::fromStdString(FGood.string()));
  WaitChecked(panel);
  EXPECT_EQ(panel.IndexLine()->text(), "S&P500: index/GSPC.csv, DJIA: built-in history");
  EXPECT_EQ(panel.FilesLine()->text(), "3 price files found.");
}

TEST_F(PriceFilesSelectTest, AnUnusableFolderKeepsApplyOffAndStoresNothing) {
  const fs::path empty = FDir.Path() / "empty";
  const fs::path onlyBad = FDir.Path() / "bad";
  // A bulk download unpacked as it comes: the files one level down.
  const fs::path nested = FDir.Path() / "nested";
  fs::create_directories(empty);
  fs::create_directories(onlyBad);
  orvtest::WriteFileBytes((onlyBad / "x.txt").string(), std::string("\x7f"
                                                                    "ELF\0\0\x01",
                                                                    7));
  WriteThreeLayouts(nested / "Stocks");
  WriteThreeLayouts(nested / "ETFs");
  WriteThreeLayouts(nested / "index");
  fs::create_directories(nested / "empty");
  const struct {
    const char* Name;
    std::string Folder;
    const char* FilesLine;
    bool Refusals;
    const char* Subfolders;  // named in the hint under the lines, if any
  } cases[] = {
      {"missing", (FDir.Path() / "nowhere").string(), "Directory not found", false, nullptr},
      {"empty", empty.string(), "No price files found!", false, nullptr},
      {"only refused files", onlyBad.string(), "No price files found!", true, nullptr},
      {"files in subfolders", nested.string(), "No price files found!", false, "ETFs, Stocks."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FErrors.clear();
    TProviderSelect dialog(Db());
    Watch(dialog);
    dialog.show();
    dialog.ChooseProvider(prFiles);
    dialog.SetPriceFolder(QString::fromStdString(c.Folder));
    WaitChecked(*dialog.FilesPanel());
    const TPriceFilesPanel& panel = *dialog.FilesPanel();
    EXPECT_EQ(panel.FilesLine()->text(), c.FilesLine);
    EXPECT_TRUE(panel.FilesLine()->styleSheet().contains("red"));
    EXPECT_EQ(panel.RefusedLine()->isHidden(), !c.Refusals);
    if (c.Refusals) {
      EXPECT_TRUE(panel.RefusedLine()->text().startsWith("1 file refused:\nx.txt: "))
          << panel.RefusedLine()->text().toStdString();
    }
    EXPECT_TRUE(panel.LastLine()->text().isEmpty());
    EXPECT_EQ(panel.SubfoldersLine()->isHidden(), c.Subfolders == nullptr);
    QApplication::processEvents();
    // Shown lines get the height their text needs (wrapped ones at their width).
    for (QLabel* line : {panel.RefusedLine(), panel.SubfoldersLine()}) {
      if (line->isHidden()) continue;
      const int need = line->hasHeightForWidth() ? line->heightForWidth(line->width())
                                                 : line->sizeHint().height();
      EXPECT_GE(line->height(), need) << line->text().toStdString();
    }
    if (c.Subfolders) {
      EXPECT_TRUE(panel.SubfoldersLine()->text().contains(QString("found in: ") + c.Subfolders))
          << panel.SubfoldersLine()->text().toStdString();
    }
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    dialog.Apply();
    EXPECT_EQ(FErrors, QStringList{"Price files folder is invalid."});
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Db().Provider(), prCSI);  // the dialog's start value, nothing more
    EXPECT_EQ(Db().PriceFolder(), "");
  }
}

TEST_F(PriceFilesSelectTest, ApplyStoresTheProviderAndTheFolder) {
  const std::string folder = FGood.string();
  {
    TProviderSelect dialog(Db());
    Watch(dialog);
    dialog.FilesButton()->click();
    dialog.SetPriceFolder(QString::fromStdString(folder));
    WaitChecked(*dialog.FilesPanel());
    dialog.Apply();
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(", ").toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Db().Provider(), prFiles);
  EXPECT_EQ(Db().PriceFolder(), folder);
  Reopen();
  EXPECT_EQ(Db().Provider(), prFiles);
  EXPECT_EQ(Db().PriceFolder(), folder);

  // The settings show the provider with its folder.
  TProviderSettings settings(Db());
  EXPECT_EQ(settings.ProviderField()->text(), "Price files");
  EXPECT_EQ(settings.RootLabel()->text(), "Folder:");
  EXPECT_FALSE(settings.RootField()->isHidden());
  EXPECT_EQ(settings.RootField()->text().toStdString(), folder);

  // Opened again: the choice and the folder, checked at once.
  TProviderSelect again(Db());
  Watch(again);
  EXPECT_TRUE(again.FilesButton()->isChecked());
  EXPECT_FALSE(again.FilesPanel()->isHidden());
  EXPECT_EQ(again.FilesPanel()->FolderField()->text().toStdString(), folder);
  WaitChecked(*again.FilesPanel());
  EXPECT_EQ(again.FilesPanel()->FilesLine()->text(), "3 price files found.");
  // Another folder, then leaving: asked to discard, and the folder stays.
  const fs::path other = FDir.Path() / "other";
  WriteThreeLayouts(other);
  again.SetPriceFolder(QString::fromStdString(other.string()));
  WaitChecked(*again.FilesPanel());
  again.reject();
  EXPECT_EQ(FQuestions, QStringList{"Discard changes?"});
  EXPECT_EQ(Db().PriceFolder(), folder);
  // Applied with the same provider: the folder is stored, the provider kept.
  TProviderSelect third(Db());
  Watch(third);
  third.SetPriceFolder(QString::fromStdString(other.string()));
  WaitChecked(*third.FilesPanel());
  third.Apply();
  EXPECT_EQ(third.result(), TProviderSelect::ResultUnchanged);
  EXPECT_EQ(Db().PriceFolder(), other.string());
  EXPECT_EQ(Db().Provider(), prFiles);
}

TEST(PriceFilesPanelSummary, NamesTheFirstRefusalsAndCountsTheRest) {
  const struct {
    int Count;
    const char* Text;
  } cases[] = {
      {0, ""},
      {1, "1 file refused:\nf0.txt: reason 0"},
      {3, "3 files refused:\nf0.txt: reason 0\nf1.txt: reason 1\nf2.txt: reason 2"},
      {5, "5 files refused:\nf0.txt: reason 0\nf1.txt: reason 1\nf2.txt: reason 2\nand 2 more"},
  };
  for (const auto& c : cases) {
    TPriceFolderCheck check;
    for (int i = 0; i < c.Count; ++i)
      check.Refused.push_back({"f" + std::to_string(i) + ".txt", "reason " + std::to_string(i)});
    EXPECT_EQ(TPriceFilesPanel::RefusedSummary(check).toStdString(), c.Text);
  }
}

}  // namespace
