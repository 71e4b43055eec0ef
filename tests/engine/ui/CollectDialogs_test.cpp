// The collection dialogs: the provider choice over a CSI installation stand-in
// (valid, without symbol files, changed and discarded), and the update dialog's
// refusal to close mid-stage, its countdown and its failure shown in red.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "app/QtUiBridge.h"
#include "core/ActiveThreadList.h"
#include "core/MyIniFile.h"
#include "engine/Quotes.h"
#include "engine/ui/ProviderSelect.h"
#include "engine/ui/YahooUpdateForm.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"
#include "store/PMDatabaseFixture.h"
#include "support/FullDisk.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

namespace fs = std::filesystem;

// A CSI installation in the configured layout with ASymbols symbol files.
TCSIDirectories MakeRoot(const orvtest::TTempDir& ADir, const std::string& AName, int ASymbols) {
  TCSIDirectories dirs = TCSIDirectories::Create(ADir.File(AName));
  fs::create_directories(dirs.Archive);
  fs::create_directories(dirs.Data);
  orvtest::WriteFileBytes(dirs.Update, "#!/bin/sh\nexit 0\n");
  // Odd indices get an upper-case extension, so ASymbols 5 writes S0.csv, S1.CSV, S2.csv, S3.CSV
  // and S4.csv; the first test's "5 symbols found." shows both cases are counted.
  for (int i = 0; i < ASymbols; ++i)
    orvtest::WriteFileBytes(dirs.Data + "/S" + std::to_string(i) + (i % 2 ? ".CSV" : ".csv"), "x");
  return dirs;
}

// Each test starts with two installations, "good" with five symbol files and "empty" with none,
// and "good" stored as the configured CSI directories; a test checks that nothing was stored by
// comparing the stored root with FGood.Root.
class ProviderSelectTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    FGood = MakeRoot(FDir, "good", 5);
    FEmpty = MakeRoot(FDir, "empty", 0);
    TMyIniFile::SetCSIDirectories(FGood);
  }
  // Message boxes are replaced by recorders: errors go to FErrors, questions to FQuestions, and
  // every question is answered with the current FAnswer, so a test sets the reply before calling
  // reject.
  void Watch(TProviderSelect& ADialog) {
    ADialog.ShowError = [this](const QString& AText) { FErrors << AText; };
    ADialog.AskYesNo = [this](const QString& AText) {
      FQuestions << AText;
      return FAnswer;
    };
  }
  TCSIDirectories FGood, FEmpty;
  QStringList FErrors, FQuestions;
  // Left unset, every question is answered "No".
  bool FAnswer = false;
};

TEST_F(ProviderSelectTest, ANewDatabaseGetsCSIAndTheFolderCheckCountsTheSymbols) {
  // A fresh database has no provider; only constructing the dialog sets CSI, as the check after
  // the constructor shows.
  ASSERT_EQ(Db().Provider(), prNone);
  TProviderSelect dialog(Db());
  Watch(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Select data provider");
  EXPECT_EQ(Db().Provider(), prCSI);  // stored at once
  EXPECT_EQ(dialog.YahooButton()->text(), "Yahoo currently not available");
  EXPECT_FALSE(dialog.YahooButton()->isEnabled());
  EXPECT_TRUE(dialog.CSIButton()->isChecked());
  EXPECT_TRUE(dialog.Warning()->isHidden());
  EXPECT_EQ(dialog.DataLine()->text(), "5 symbols found.");
  // "Apply" without a change of provider: neither OK nor cancel.
  dialog.Apply();
  EXPECT_TRUE(FErrors.isEmpty());
  EXPECT_EQ(dialog.result(), TProviderSelect::ResultUnchanged);
}

TEST_F(ProviderSelectTest, AFolderWithoutSymbolFilesCannotBeApplied) {
  TProviderSelect dialog(Db());
  Watch(dialog);
  // SetRoot alone refreshes the data line; Apply is not needed for the check.
  dialog.SetRoot(QString::fromStdString(FEmpty.Root));
  EXPECT_EQ(dialog.DataLine()->text(), "No valid symbol data found!");
  dialog.Apply();
  EXPECT_EQ(FErrors, QStringList{"CSI directory is invalid."});
  // result() stays 0 because Apply did not close the dialog.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(TMyIniFile::GetCSIDirectories().Root, FGood.Root);  // nothing stored
}

TEST_F(ProviderSelectTest, LeavingWithChangedFoldersAsksToDiscard) {
  const TCSIDirectories other = MakeRoot(FDir, "other", 2);
  {
    TProviderSelect dialog(Db());
    Watch(dialog);
    // Shown, so isVisible tells whether reject really closed it.
    dialog.show();
    dialog.SetRoot(QString::fromStdString(other.Root));
    FAnswer = false;
    dialog.reject();
    EXPECT_EQ(FQuestions, QStringList{"Discard changes?"});
    EXPECT_TRUE(dialog.isVisible());  // "No" keeps it open
    FAnswer = true;
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  // The dialog was closed with "Yes" to discarding, so the stored root is still the one from
  // SetUp.
  EXPECT_EQ(TMyIniFile::GetCSIDirectories().Root, FGood.Root);
  // Applied, the folders are stored.
  TProviderSelect dialog(Db());
  Watch(dialog);
  dialog.SetRoot(QString::fromStdString(other.Root));
  dialog.Apply();
  EXPECT_EQ(TMyIniFile::GetCSIDirectories().Root, other.Root);
  EXPECT_EQ(TMyIniFile::GetCSIDirectories().Data, other.Data);
  // Unchanged, leaving asks nothing.
  FQuestions.clear();
  // A new dialog with no SetRoot has nothing to discard.
  TProviderSelect again(Db());
  Watch(again);
  again.reject();
  EXPECT_TRUE(FQuestions.isEmpty());
}

// The provider's name and the CSI folder show whole, from their start.
TEST_F(ProviderSelectTest, ProviderNameAndFolderShowWhole) {
  const TCSIDirectories deep =
      MakeRoot(FDir, "a folder with a rather long name/and another level below it/CSI data", 1);
  // The long nested root is stored, and the provider is saved and restored, so both dialogs read
  // CSI with this folder.
  TMyIniFile::SetCSIDirectories(deep);
  Db().ProviderSave(prCSI);
  Db().AfterRestore();
  TProviderSettings settings(Db());
  TProviderSelect select(Db());
  settings.show();
  select.show();
  // Lets the shown windows finish their layout, so the widths measured below are final.
  QApplication::processEvents();
  for (QLineEdit* field : {settings.ProviderField(), settings.RootField(), select.RootField()}) {
    SCOPED_TRACE(field->text().toStdString());
    ASSERT_FALSE(field->text().isEmpty());
    EXPECT_EQ(field->cursorPosition(), 0);
    // The text's pixel width must fit in the field's width less 8, with no part scrolled out of
    // view.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width() - 8);
  }
  EXPECT_EQ(settings.ProviderField()->text(), "Commodity Systems Inc.");
}

// The vendor URL names a file that does not exist, and the page and CSI URLs point at FRefused;
// SetUp installs the Qt bridge and stores CSI as the provider.
class YahooUpdateFormTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    SetUiBridge(&FBridge);
    Db().ProviderSave(prCSI);
    Db().AfterRestore();
  }
  void TearDown() override {
    // Worker threads are killed while the bridge is still installed, and only then is it removed.
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    PMDatabaseTest::TearDown();
  }
  TQtUiBridge FBridge;
  orvtest::TRefusingPort FRefused;
  // Members are built in declaration order, so FRefused exists before FPages and FCsi call its
  // Url.
  orvtest::TScopedEnv FVendor{"ORVANDEL_URL_VENDOR_DATA", "file:///nonexistent-vendor"};
  orvtest::TScopedEnv FPages{"ORVANDEL_URL_WIKIPEDIA", FRefused.Url("")};
  orvtest::TScopedEnv FCsi{"ORVANDEL_URL_CSI", FRefused.Url("")};
};

TEST_F(YahooUpdateFormTest, ClosingMidStageIsRefusedAndTheEndCountsDown) {
  TQuotesManager quotes(&Db());
  TSnP500 snp;
  TYahooUpdateForm form(Db(), &quotes, snp);
  // The CSI folder points at a path that is never created.
  form.Update().SetCSIDirectory(FDir.File("nodata"));
  form.Prepare(false, false, false);
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Update().Running(); }, 5000));
  EXPECT_EQ(form.windowTitle(), "Preparing database for provider Commodity Systems Inc.");
  EXPECT_FALSE(form.FinishButton()->isEnabled());
  // Both the window's close and reject are tried while the stage runs; the form must stay visible
  // after each.
  form.close();
  form.reject();
  EXPECT_TRUE(form.isVisible());
  // Up to 60 seconds for all stages to end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Update().Running(); }, 60000));
  EXPECT_EQ(form.UpdateError(), 0) << form.Update().ErrorText();
  EXPECT_EQ(Db().Updates_State(), usDone);
  EXPECT_TRUE(form.StageBox(usFinalize)->isChecked());
  EXPECT_TRUE(form.FinishButton()->isEnabled());
  EXPECT_TRUE(form.CloseLabel()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form.CloseLabel()->text().startsWith("This program will automatically"); },
      3000));
  // A count below CloseSeconds shows the countdown has already ticked.
  EXPECT_LT(form.CloseCount(), TYahooUpdateForm::CloseSeconds);
  // Finish ends the countdown early and closes with Accepted.
  QTest::mouseClick(form.FinishButton(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The database file cannot grow once the prices are being collected.
class TDiskFillsForm : public TYahooUpdateForm {
 public:
  TDiskFillsForm(TPMDatabase& ADb, TQuotesManager* AQuotes, TSnP500& ASnP500, std::string APath)
      : TYahooUpdateForm(ADb, AQuotes, ASnP500), FPath(std::move(APath)) {}
  void SetMessage(const std::string& AText) override {
    TYahooUpdateForm::SetMessage(AText);
    if (FFilled || AText.rfind("Collecting data [", 0) != 0) return;
    FFilled = true;
    orvtest::TFullDisk::Limit(fs::path(FPath).filename().string(),
                              static_cast<std::int64_t>(fs::file_size(FPath)));
  }

 private:
  std::string FPath;
  bool FFilled = false;
};

TEST_F(YahooUpdateFormTest, AFailedCollectionStaysOpenWithItsReasonInRed) {
  orvtest::TFullDiskGuard disk;
  Reopen();
  Db().Updates_Defaults();
  Db().SetUpdateState(usDone);
  TSymbolSortList symbols;
  // Three companies, with the fixture's CSI files copied into "csi" as their price data.
  for (const char* s : {"AAPL", "GE", "IBM"}) symbols.Add(s);
  Db().CompaniesAdd(symbols);
  const fs::path data = FDir.Path() / "csi";
  fs::create_directories(data);
  for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
    fs::copy_file(e.path(), data / e.path().filename());

  TQuotesManager quotes(&Db());
  TSnP500 snp;
  TDiskFillsForm form(Db(), &quotes, snp, FPath);
  form.Update().SetCSIDirectory(data.string());
  form.Prepare(false, false, false);
  form.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Update().Running(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Update().Running(); }, 60000));
  // The limit is lifted once the collection has ended, so the rest of the test and teardown can
  // write.
  orvtest::TFullDisk::Lift();
  EXPECT_EQ(form.UpdateError(), TYahooUpdate::ueStage);
  // The reason stays on screen, in red, until the user closes the dialog.
  QApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.MessageLine()->text().contains("database or disk is full"))
      << form.MessageLine()->text().toStdString();
  EXPECT_TRUE(form.MessageLine()->styleSheet().contains("color: red"));
  // The historical stage never completed, and no countdown is shown after a failure.
  EXPECT_FALSE(form.StageBox(usHistorical)->isChecked());
  EXPECT_FALSE(form.CloseLabel()->isVisible());
  ASSERT_TRUE(form.FinishButton()->isEnabled());
  QTest::mouseClick(form.FinishButton(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  // After a failure Finish closes as Rejected, unlike the Accepted of a successful run.
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.UpdateError(), TYahooUpdate::ueStage);
}

}  // namespace
