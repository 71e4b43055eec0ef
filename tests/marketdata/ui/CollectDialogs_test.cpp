// The collection dialogs: the provider choice over a CSI installation stand-in
// (valid, without symbol files, changed and discarded), the update dialog's
// refusal to close mid-stage, its countdown and its failure shown in red, and
// the company editor's question before leaving a changed entry.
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
#include "marketdata/SnP500.h"
#include "marketdata/ui/CSIUpdater.h"
#include "marketdata/ui/DlgEditCompany.h"
#include "marketdata/ui/ProviderSelect.h"
#include "marketdata/ui/YahooUpdateForm.h"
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
  // Create derives the Archive, Data and Update paths from the root; the Update file is a shell
  // script that only exits 0.
  TCSIDirectories dirs = TCSIDirectories::Create(ADir.File(AName));
  fs::create_directories(dirs.Archive);
  fs::create_directories(dirs.Data);
  orvtest::WriteFileBytes(dirs.Update, "#!/bin/sh\nexit 0\n");
  for (int i = 0; i < ASymbols; ++i)
    orvtest::WriteFileBytes(dirs.Data + "/S" + std::to_string(i) + (i % 2 ? ".CSV" : ".csv"), "x");
  return dirs;
}

class ProviderSelectTest : public orvtest::PMDatabaseTest {
protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    FGood = MakeRoot(FDir, "good", 5);
    FEmpty = MakeRoot(FDir, "empty", 0);
    // FGood is the configured CSI folder when each test starts, and the reference for checks that
    // nothing new was stored.
    TMyIniFile::SetCSIDirectories(FGood);
  }
  // Replaces the dialog's message hooks with recorders so no box opens. Every question gets
  // FAnswer, which is false unless a test sets it.
  void Watch(TProviderSelect& ADialog) {
    ADialog.ShowError = [this](const QString& AText) { FErrors << AText; };
    ADialog.AskYesNo = [this](const QString& AText) {
      FQuestions << AText;
      return FAnswer;
    };
  }
  TCSIDirectories FGood, FEmpty;
  QStringList FErrors, FQuestions;
  bool FAnswer = false;
};

TEST_F(ProviderSelectTest, ANewDatabaseGetsCSIAndTheFolderCheckCountsTheSymbols) {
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
  // SetRoot points the dialog at a folder with no symbol files; the count line changes at once,
  // before Apply is pressed.
  dialog.SetRoot(QString::fromStdString(FEmpty.Root));
  EXPECT_EQ(dialog.DataLine()->text(), "No valid symbol data found!");
  dialog.Apply();
  EXPECT_EQ(FErrors, QStringList{"CSI directory is invalid."});
  // The result stays at 0, its value before Apply, so the dialog neither closed nor reported an
  // unchanged choice.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(TMyIniFile::GetCSIDirectories().Root, FGood.Root);  // nothing stored
}

TEST_F(ProviderSelectTest, LeavingWithChangedFoldersAsksToDiscard) {
  const TCSIDirectories other = MakeRoot(FDir, "other", 2);
  {
    TProviderSelect dialog(Db());
    Watch(dialog);
    // Shown so that isVisible can tell whether reject closed it.
    dialog.show();
    dialog.SetRoot(QString::fromStdString(other.Root));
    FAnswer = false;
    // With changed folders and the answer No, reject asks once and the dialog stays open.
    dialog.reject();
    EXPECT_EQ(FQuestions, QStringList{"Discard changes?"});
    EXPECT_TRUE(dialog.isVisible());  // "No" keeps it open
    FAnswer = true;
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  // A rejected dialog, even after Discard was confirmed, stores nothing, so FGood is still
  // configured.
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
  // Built after Apply stored other, so its folders equal the stored ones and nothing counts as
  // changed.
  TProviderSelect again(Db());
  Watch(again);
  again.reject();
  EXPECT_TRUE(FQuestions.isEmpty());
}

// The provider's name and the CSI folder show whole, from their start.
TEST_F(ProviderSelectTest, ProviderNameAndFolderShowWhole) {
  // A root with spaces and two long nested folder names, which must still show in full in a
  // single-line field.
  const TCSIDirectories deep =
      MakeRoot(FDir, "a folder with a rather long name/and another level below it/CSI data", 1);
  TMyIniFile::SetCSIDirectories(deep);
  // The provider is saved and AfterRestore is called before either widget is built, so both show
  // the CSI provider and this deep folder.
  Db().ProviderSave(prCSI);
  Db().AfterRestore();
  TProviderSettings settings(Db());
  TProviderSelect select(Db());
  settings.show();
  select.show();
  // Lets the layout settle so the field widths are final before they are measured.
  QApplication::processEvents();
  for (QLineEdit* field : {settings.ProviderField(), settings.RootField(), select.RootField()}) {
    SCOPED_TRACE(field->text().toStdString());
    ASSERT_FALSE(field->text().isEmpty());
    // A cursor at 0 keeps the start of the text in view. The width check below requires the whole
    // text to fit with 8 pixels to spare.
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width() - 8);
  }
  EXPECT_EQ(settings.ProviderField()->text(), "Commodity Systems Inc.");
}

TEST(CSIUpdater, RunsTheProgramWithoutAShellAndReportsWhatWentWrong) {
  orvtest::TTempDir dir;
  const std::string marker = dir.File("ran");
  const std::string good = dir.File("good updater");  // a space: no shell splits it
  orvtest::WriteFileBytes(good, "#!/bin/sh\ntouch \"" + marker + "\"\n");
  // owner_all includes the execute bit that running the script directly needs.
  fs::permissions(good, fs::perms::owner_all);
  const std::string failing = dir.File("failing");
  orvtest::WriteFileBytes(failing, "#!/bin/sh\nexit 3\n");
  fs::permissions(failing, fs::perms::owner_all);
  QString error;
  // The marker file proves that the script itself ran.
  EXPECT_TRUE(RunCSIUpdater(QString::fromStdString(good), error)) << error.toStdString();
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_FALSE(RunCSIUpdater(QString::fromStdString(failing), error));
  EXPECT_TRUE(error.contains("exit code 3")) << error.toStdString();
  // Through a shell, the part after ; would run as a second command. Here the whole string is one
  // missing path, so starting fails.
  EXPECT_FALSE(RunCSIUpdater(QString::fromStdString(dir.File("missing; touch x")), error));
  EXPECT_TRUE(error.startsWith("Cannot start the CSI update program")) << error.toStdString();
}

class YahooUpdateFormTest : public orvtest::PMDatabaseTest {
protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    // The Qt bridge is installed before the update form and its workers report through it.
    SetUiBridge(&FBridge);
    Db().ProviderSave(prCSI);
    Db().AfterRestore();
  }
  void TearDown() override {
    // Worker threads are stopped before the bridge is removed, so none can report through it
    // afterwards.
    ActiveThreadList().KillAll();
    SetUiBridge(nullptr);
    PMDatabaseTest::TearDown();
  }
  TQtUiBridge FBridge;
  orvtest::TRefusingPort FRefused;
  // Vendor data points to a file URL that does not exist, and the page and CSI hosts point to a
  // refusing port, so those fetches fail locally.
  orvtest::TScopedEnv FVendor{"ORVANDEL_URL_VENDOR_DATA", "file:///nonexistent-vendor"};
  orvtest::TScopedEnv FPages{"ORVANDEL_URL_WIKIPEDIA", FRefused.Url("")};
  orvtest::TScopedEnv FCsi{"ORVANDEL_URL_CSI", FRefused.Url("")};
};

TEST_F(YahooUpdateFormTest, ClosingMidStageIsRefusedAndTheEndCountsDown) {
  TQuotesManager quotes(&Db());
  TSnP500 snp;
  TYahooUpdateForm form(Db(), &quotes, snp);
  // A CSI folder that does not exist, so preparation runs without any symbol data.
  form.Update().SetCSIDirectory(FDir.File("nodata"));
  form.Prepare(false, false, false);
  form.show();
  // Allows up to 5 s for the update to start once the form is shown.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Update().Running(); }, 5000));
  EXPECT_EQ(form.windowTitle(), "Preparing database for provider Commodity Systems Inc.");
  EXPECT_FALSE(form.FinishButton()->isEnabled());
  // Neither close nor reject may end the dialog while a stage is still running.
  form.close();
  form.reject();
  EXPECT_TRUE(form.isVisible());
  // Allows up to 60 s for all stages. Error 0 means success, and the database state then reads
  // usDone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Update().Running(); }, 60000));
  EXPECT_EQ(form.UpdateError(), 0) << form.Update().ErrorText();
  EXPECT_EQ(Db().Updates_State(), usDone);
  EXPECT_TRUE(form.StageBox(usFinalize)->isChecked());
  EXPECT_TRUE(form.FinishButton()->isEnabled());
  EXPECT_TRUE(form.CloseLabel()->isVisible());
  // After a successful end, the close label turns into a countdown within 3 s.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return form.CloseLabel()->text().startsWith("This program will automatically"); },
      3000));
  // A CloseCount below CloseSeconds shows the countdown has ticked at least once.
  EXPECT_LT(form.CloseCount(), TYahooUpdateForm::CloseSeconds);
  // Finish ends the countdown early and accepts the dialog.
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
    // rfind at position 0 tests for a prefix, so only a collecting-stage message triggers the cap.
    // FFilled keeps it to the first such message.
    if (FFilled || AText.rfind("Collecting data [", 0) != 0) return;
    FFilled = true;
    // Caps the database file, by its name, at its size at that moment, so any further growth
    // fails.
    orvtest::TFullDisk::Limit(fs::path(FPath).filename().string(),
                              static_cast<std::int64_t>(fs::file_size(FPath)));
  }

private:
  std::string FPath;
  bool FFilled = false;
};

TEST_F(YahooUpdateFormTest, AFailedCollectionStaysOpenWithItsReasonInRed) {
  orvtest::TFullDiskGuard disk;
  // A reopened database with default updates in state usDone, three companies and a copy of the
  // CSI fixture folder give the collection its data.
  Reopen();
  Db().Updates_Defaults();
  Db().SetUpdateState(usDone);
  TSymbolSortList symbols;
  for (const char* s : {"AAPL", "GE", "IBM"}) symbols.Add(s);
  Db().CompaniesAdd(symbols);
  const fs::path data = FDir.Path() / "csi";
  fs::create_directories(data);
  // The fixture files are copied into a new folder, so the run works on its own copy.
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
  // The cap is removed as soon as the run ends, before anything else writes.
  orvtest::TFullDisk::Lift();
  // The disk error ends the run with ueStage.
  EXPECT_EQ(form.UpdateError(), TYahooUpdate::ueStage);
  // The reason stays on screen, in red, until the user closes the dialog.
  QApplication::processEvents();
  EXPECT_TRUE(form.isVisible());
  // The message line carries SQLite's full-disk text, styled red.
  EXPECT_TRUE(form.MessageLine()->text().contains("database or disk is full"))
      << form.MessageLine()->text().toStdString();
  EXPECT_TRUE(form.MessageLine()->styleSheet().contains("color: red"));
  EXPECT_FALSE(form.StageBox(usHistorical)->isChecked());
  // No countdown after a failure, so the dialog waits for the user.
  EXPECT_FALSE(form.CloseLabel()->isVisible());
  ASSERT_TRUE(form.FinishButton()->isEnabled());
  // After a failure, Finish rejects the dialog and the error code stays as it was.
  QTest::mouseClick(form.FinishButton(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(form.UpdateError(), TYahooUpdate::ueStage);
}

class DlgEditCompanyTest : public orvtest::PMDatabaseTest {
protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    TStringNumberList sectors, industries, securities;
    // Sector ids 1 and 4 and industry ids 100 and 400 differ from list positions, so a lookup by
    // position would store a wrong id.
    sectors.AddNumber("Energy", 1);
    sectors.AddNumber("Tech", 4);
    industries.AddNumber("Oil", 100);
    industries.AddNumber("Chips", 400);
    securities.AddNumber("Stock", 1);
    Db().SectorsAndIndustriesSave(&sectors, &industries);
    Db().SecuritiesSave(securities);
    TCompanyList list;
    for (const char* s : {"AAA", "BBB", "CCC"}) list.Add(TFCompanies::Bare(s));
    Db().CompaniesSave(list);
    Db().ExecSQL("INSERT INTO CompanyHistory (Symbol) VALUES ('AAA'),('BBB'),('CCC');");
  }
};

TEST_F(DlgEditCompanyTest, ATypedNameIsAskedAboutBeforeLeavingAndSearchJumps) {
  TDlgEditCompany dialog(Db());
  ASSERT_TRUE(dialog.HasEntries());
  QStringList questions;
  bool answer = true;
  // Records each question and answers with answer, which is yes first and no later.
  dialog.AskYesNo = [&](const QString& AText) {
    questions << AText;
    return answer;
  };
  EXPECT_EQ(dialog.windowTitle(), "Edit symbol information");
  EXPECT_EQ(dialog.SymbolField()->text(), "AAA");
  EXPECT_EQ(dialog.ExchangeBox()->count(), 4);
  EXPECT_EQ(dialog.ExchangeBox()->itemText(2), "New York Stock Exchange");
  // Typed, still in the field: leaving asks, and "yes" stores the name.
  dialog.NameField()->setText("Alpha Inc");
  // Steps one entry forward. The name was typed but not committed, yet it still counts as a
  // change, and yes writes it.
  dialog.Navigate(psRel, 1);
  EXPECT_EQ(questions, QStringList{"Company data has changed.\nApply changes?"});
  EXPECT_EQ(Db().GetTableString("SELECT Name FROM Companies WHERE Symbol='AAA'"), "Alpha Inc");
  EXPECT_EQ(dialog.SymbolField()->text(), "BBB");
  // "No" leaves the catalogue as it was.
  answer = false;
  dialog.NameField()->setText("Beta");
  // Search matches regardless of case, so cc finds CCC. The No answer leaves BBB with an empty
  // name.
  dialog.Search("cc");
  EXPECT_EQ(dialog.SymbolField()->text(), "CCC");
  EXPECT_EQ(Db().GetTableString("SELECT Name FROM Companies WHERE Symbol='BBB'"), "");
  // A sector chosen in the box rebuilds the industries by id.
  dialog.SectorBox()->setCurrentIndex(1);
  // Qt emits activated only on user action, not on setCurrentIndex, so the test sends the signal
  // to run the dialog's handler.
  emit dialog.SectorBox()->activated(1);
  ASSERT_EQ(dialog.IndustryBox()->count(), 2);
  EXPECT_EQ(dialog.IndustryBox()->itemText(1), "Chips");
  // Box index 1 is Tech, and its id 4 is stored, not the index.
  EXPECT_EQ(dialog.Edit().Company().idSector, 4);
}

}  // namespace
