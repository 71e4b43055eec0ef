/*
 * Drives the startup wizard page by page by clicking its buttons, then checks the texts it shows,
 * the startup outcome kept by SetStartupError and StartupError, and what lands in the ini file and
 * the database files. Each test points ORVANDEL_HOME at a fresh temporary folder, so default
 * paths, the ini file and any database live there. The wizard's file dialog and question box are
 * replaced through its FileChooser and Confirm members, and the demo build through SetDemoBuilder,
 * so no step waits for a user. Each wizard is built from the result of StartupCheck on a path, so
 * its first page reflects that file.
 */
#include "app/StartupForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/DemoBuild.h"
#include "app/Startup.h"
#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "store/KovoTables.h"
#include "store/SQLite3Database.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FHome;
  // Members are built in declaration order, so FHome exists before its path is read here; they are
  // destroyed in reverse, so the variable is restored before the folder goes.
  orvtest::TScopedEnv FHomeEnv{"ORVANDEL_HOME", FHome.Path().string()};
  // The startup outcome is global and outlives a test; resetting it keeps one test's result from
  // leaking into the next.
  void SetUp() override { SetStartupError(TKovoTableError::deNoError); }

  // The wizard as Execute would build it, shown but not modal.
  std::unique_ptr<TStartupForm> OpenWizard(const std::string& APath) {
    // StartupCheck receives version by reference and the form gets that value; the tests read
    // StartupError() right after this call, so the check has already set the outcome for APath.
    std::uint16_t version = 0;
    StartupCheck(APath, version);
    auto form = std::make_unique<TStartupForm>(version, QString::fromStdString(APath));
    // show() instead of a modal run keeps the test in control, and isVisible() on child widgets is
    // only true once the form is shown.
    form->show();
    return form;
  }
};

}  // namespace

// Only deNotFound, deVersion, deCreate, deInUse and deNoAccess add a reason after the prefix, and
// exactly those five keep the main window from opening; deNoError, deInitialized and deUpgrade let
// it open.
TEST_F(StartupTest, OutcomeTexts) {
  struct {
    TKovoTableError Code;
    const char* Text;
    bool Opens;
  } cases[] = {
      {TKovoTableError::deNoError, "Application aborted: ", true},
      {TKovoTableError::deNotFound, "Application aborted: no database found.", false},
      {TKovoTableError::deVersion, "Application aborted: database version error.", false},
      {TKovoTableError::deInitialized, "Application aborted: ", true},
      {TKovoTableError::deCreate, "Application aborted: could not create database.", false},
      {TKovoTableError::deUpgrade, "Application aborted: ", true},
      {TKovoTableError::deInUse, "Application aborted: database is in use.", false},
      {TKovoTableError::deNoAccess, "Application aborted: no permission to open the database.",
       false},
  };
  for (const auto& c : cases) {
    SetStartupError(c.Code);
    EXPECT_EQ(StartupErrorString(), c.Text);
    EXPECT_EQ(StartupAllowsMainWindow(c.Code), c.Opens);
  }
}

TEST_F(StartupTest, CreatesANewDatabaseAtTheDefaultPath) {
  // Nothing exists at the default path yet, so the check ends in deNotFound and the wizard
  // preselects creating a database there.
  auto form = OpenWizard(MyDefaultDatabasePath());
  EXPECT_EQ(StartupError(), TKovoTableError::deNotFound);
  EXPECT_EQ(form->lbNoValidDatabase->text(), "No valid database found.");
  EXPECT_TRUE(form->rbNoCreate->isChecked());
  EXPECT_FALSE(form->rbUpdate->isVisible());
  EXPECT_EQ(form->edBrPath->text().toStdString(), MyDefaultDatabasePath());
  EXPECT_EQ(form->CurrentPage(), TStartupForm::tiInit);

  // The create path runs first page, browse page, finish page; leaving the browse page does the
  // work, so by the time the finish page shows, the file exists and its path is saved.
  form->btnInitNext->click();
  EXPECT_EQ(form->CurrentPage(), TStartupForm::tiBrowse);
  form->btnBrNext->click();
  EXPECT_EQ(form->CurrentPage(), TStartupForm::tiFinish);
  EXPECT_EQ(form->cbFinish->text(), "Creating database");
  EXPECT_TRUE(form->cbFinish->isChecked());
  EXPECT_TRUE(form->btnFinish->isEnabled());
  EXPECT_FALSE(form->btnFiBack->isEnabled());
  EXPECT_FALSE(form->lbError->isVisible());
  EXPECT_EQ(StartupError(), TKovoTableError::deInitialized);
  EXPECT_TRUE(fs::exists(MyDefaultDatabasePath()));
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), MyDefaultDatabasePath());
  // Finish only hides the form; the deInitialized outcome stays and lets the main window open.
  form->btnFinish->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(StartupAllowsMainWindow(StartupError()));
}

TEST_F(StartupTest, BrowsesForAnExistingDatabase) {
  std::string good = FHome.File("good.db3");
  // A freshly initialised database is the valid choice, and 2048 bytes of 'g' make a file that
  // cannot be a database.
  ASSERT_EQ(TKovoTables::Execute(good, false), TKovoTableError::deInitialized);
  std::string garbage = FHome.File("garbage.db3");
  orvtest::WriteFileBytes(garbage, std::string(2048, 'g'));

  auto form = OpenWizard("");
  QString offered;
  bool openMode = false;
  QString answer = QString::fromStdString(garbage);
  // The lambda records whether it was asked for an existing file and which path was offered, then
  // returns whatever answer holds at call time, so reassigning answer later redirects the next
  // browse.
  form->FileChooser = [&](bool AOpen, const QString& ACurrent) {
    openMode = AOpen;
    offered = ACurrent;
    return answer;
  };
  // With "find" chosen, Browse asks for an existing file, which openMode being true confirms.
  form->rbNoFind->setChecked(true);
  form->btnInitNext->click();
  form->btnBrowse->click();
  EXPECT_TRUE(openMode);
  EXPECT_EQ(form->edBrPath->text().toStdString(), garbage);
  form->btnBrNext->click();
  EXPECT_EQ(form->cbFinish->text(), "Verifying database");
  EXPECT_FALSE(form->cbFinish->isChecked());
  EXPECT_TRUE(form->lbError->isVisible());
  EXPECT_TRUE(form->cbX->isVisible());
  // The failure look widens the error label to 400; after Back in the demo test it is 300 again.
  EXPECT_EQ(form->lbError->text(), "Error: database is incompatible.");
  EXPECT_EQ(form->lbError->width(), 400);
  EXPECT_TRUE(form->btnFiBack->isEnabled());
  EXPECT_FALSE(form->btnFinish->isEnabled());
  EXPECT_EQ(orvtest::ReadFileBytes(garbage), std::string(2048, 'g'));  // untouched

  // Back always returns to the first page and clears the error.
  form->btnFiBack->click();
  EXPECT_EQ(form->CurrentPage(), TStartupForm::tiInit);
  EXPECT_FALSE(form->lbError->isVisible());

  // The same wizard gets a second pass: this time the chooser answers the good file, which is
  // verified and whose path is saved.
  answer = QString::fromStdString(good);
  form->btnInitNext->click();
  form->btnBrowse->click();
  form->btnBrNext->click();
  EXPECT_TRUE(form->cbFinish->isChecked());
  EXPECT_EQ(StartupError(), TKovoTableError::deInitialized);
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), good);

  form->btnFinish->click();
}

// Finding a missing file fails with deNotFound, and creating at a path that is a folder (the
// temporary home itself) fails with deCreate. Neither case saves a path, and the folder survives
// the failed create.
TEST_F(StartupTest, MissingFileAndFailedCreateShowTheirErrors) {
  struct {
    bool Find;
    std::string Path;
    const char* Error;
    TKovoTableError Code;
  } cases[] = {
      {true, FHome.File("nothing-here.db3"), "Error: database not found.",
       TKovoTableError::deNotFound},
      {false, FHome.Path().string(), "Error: could not create a new database.",
       TKovoTableError::deCreate},
  };
  for (const auto& c : cases) {
    auto form = OpenWizard("");
    // The lambda holds c by reference, which stays valid because the form is destroyed within the
    // same loop pass.
    form->FileChooser = [&](bool, const QString&) { return QString::fromStdString(c.Path); };
    (c.Find ? form->rbNoFind : form->rbNoCreate)->setChecked(true);
    form->btnInitNext->click();
    form->btnBrowse->click();
    form->btnBrNext->click();
    EXPECT_EQ(form->lbError->text(), c.Error);
    EXPECT_EQ(StartupError(), c.Code);
    EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
  }
  EXPECT_TRUE(fs::is_directory(FHome.Path()));
}

TEST_F(StartupTest, OtherVersionOffersTheUpgrade) {
  std::string path = FHome.File("old.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    // 1024 is 0x0400, which the label shows as 4.0, below the required 4.1, so the upgrade choice
    // appears.
    TKovoTables::SetUserVersion(db, 1024);
  }
  TMyIniFile::SetDatabasePath(path);
  auto form = OpenWizard(path);
  EXPECT_EQ(StartupError(), TKovoTableError::deVersion);
  EXPECT_EQ(form->lbNoValidDatabase->text(),
            "Error: current database version: 4.0, required: 4.1.");
  EXPECT_TRUE(form->rbUpdate->isVisible());
  EXPECT_EQ(form->rbUpdate->text(), "Upgrade to version 4.1");
  // While upgrade is chosen, the first page's button reads Finish, because no further page
  // follows; choosing anything else turns it back to Next.
  form->rbUpdate->setChecked(true);
  EXPECT_EQ(form->btnInitNext->text(), "Finish");
  form->rbNoCreate->setChecked(true);
  EXPECT_EQ(form->btnInitNext->text(), "Next");
  form->rbUpdate->setChecked(true);
  // With upgrade chosen, this click ends the wizard at once with deUpgrade, and the form is
  // hidden.
  form->btnInitNext->click();
  EXPECT_EQ(StartupError(), TKovoTableError::deUpgrade);
  EXPECT_FALSE(form->isVisible());
  // The file is not touched before the main window runs the upgrade.
  TSQLite3DatabaseExt db(path);
  EXPECT_EQ(TKovoTables::GetUserVersion(db), 1024);
}

TEST_F(StartupTest, ANewerVersionIsNotOfferedTheUpgrade) {
  std::string path = FHome.File("newer.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    // 0x0402 shows as 4.2, newer than required, so the mismatch is reported but no upgrade is
    // offered.
    TKovoTables::SetUserVersion(db, 0x0402);
  }
  TMyIniFile::SetDatabasePath(path);
  auto form = OpenWizard(path);
  EXPECT_EQ(StartupError(), TKovoTableError::deVersion);
  EXPECT_EQ(form->lbNoValidDatabase->text(),
            "Error: current database version: 4.2, required: 4.1.");
  EXPECT_FALSE(form->rbUpdate->isVisible());
}

// An empty file and another program's SQLite file (even one reading version
// 4.0) are not offered the upgrade, which would only turn them into ours.
TEST_F(StartupTest, AFileThatIsNotOurs40IsNotOfferedTheUpgrade) {
  // Version -1 marks the empty-file case. The other two are SQLite files holding only a foreign
  // table, one with version 0 and one with 0x0400, which reads like an old database of ours.
  struct Case {
    const char* Name;
    int Version;  // -1: an empty file
  };
  for (const Case c : {Case{"empty.db3", -1}, Case{"notes.db3", 0}, Case{"notes40.db3", 0x0400}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = FHome.File(c.Name);
    if (c.Version < 0) {
      orvtest::WriteFileBytes(path, "");
    } else {
      TSQLite3DatabaseExt db(path);
      db.ExecSQL("CREATE TABLE notes (t TEXT)");
      TKovoTables::SetUserVersion(db, static_cast<std::uint16_t>(c.Version));
    }
    // The bytes taken before the wizard opens show that the check only reads the file.
    const std::string before = orvtest::ReadFileBytes(path);
    TMyIniFile::SetDatabasePath(path);
    auto form = OpenWizard(path);
    // All three end in deVersion, yet the label names the file as foreign rather than giving a
    // version.
    EXPECT_EQ(StartupError(), TKovoTableError::deVersion);
    EXPECT_EQ(form->lbNoValidDatabase->text().toStdString(),
              "Error: " + path + " is not an Orvandel database.");
    EXPECT_FALSE(form->rbUpdate->isVisible());
    EXPECT_EQ(orvtest::ReadFileBytes(path), before);
  }
}

TEST_F(StartupTest, ExitKeepsTheLastOutcome) {
  auto form = OpenWizard("");
  // Exit keeps the outcome the check set, here deNotFound, so the main window stays closed.
  form->btnExit->click();
  EXPECT_EQ(StartupError(), TKovoTableError::deNotFound);
  EXPECT_FALSE(StartupAllowsMainWindow(StartupError()));

  // After a successful create the outcome stays 3 however the wizard is left.
  auto second = OpenWizard("");
  second->FileChooser = [&](bool, const QString&) {
    return QString::fromStdString(FHome.File("made.db3"));
  };
  second->btnInitNext->click();
  second->btnBrowse->click();
  second->btnBrNext->click();
  ASSERT_EQ(StartupError(), TKovoTableError::deInitialized);
  // Closing the window instead of clicking Finish leaves the deInitialized outcome as it was.
  second->close();
  EXPECT_TRUE(StartupAllowsMainWindow(StartupError()));
}

TEST_F(StartupTest, GarbageConfiguredFileOpensTheWizardWithoutUpgrade) {
  std::string path = FHome.File("broken.db3");
  // 100 zero bytes and some text make a file that is not SQLite at all; it counts as no database
  // found, not as a version mismatch, so no upgrade is offered.
  orvtest::WriteFileBytes(path, std::string(100, '\0') + "not a database");
  auto form = OpenWizard(path);
  EXPECT_EQ(StartupError(), TKovoTableError::deNotFound);
  EXPECT_FALSE(form->rbUpdate->isVisible());
}

TEST_F(StartupTest, AnUnwritableConfigurationFailsTheStep) {
  fs::create_directories(MyInifilePath());  // a folder where the file belongs
  auto form = OpenWizard("");
  form->FileChooser = [&](bool, const QString&) {
    return QString::fromStdString(FHome.File("made.db3"));
  };
  form->btnInitNext->click();
  form->btnBrowse->click();
  // Saving the path fails because a folder sits where the ini file belongs, so the step counts as
  // failed and Back stays open.
  form->btnBrNext->click();
  EXPECT_EQ(form->lbError->text(), "Error: could not save the database path.");
  EXPECT_FALSE(form->cbFinish->isChecked());
  EXPECT_TRUE(form->btnFiBack->isEnabled());
  EXPECT_FALSE(form->btnFinish->isEnabled());
  EXPECT_FALSE(StartupAllowsMainWindow(StartupError()));
}

TEST_F(StartupTest, CreatingOverAnExistingFileAsksFirst) {
  std::string path = FHome.File("mine.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    // The inserted row marks the file, so a replacement shows up as a count of 0.
    db.ExecSQL("INSERT INTO Companies (Symbol) VALUES ('MINE')");
  }
  auto companies = [&] {
    TSQLite3DatabaseExt db(path);
    return db.GetTableValue("SELECT COUNT(*) FROM Companies");
  };
  // With false the user keeps the file: the row stays, the step fails and no path is saved. With
  // true the file is created afresh, empty, and the step succeeds.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    auto form = OpenWizard("");
    QString question;
    // Confirm replaces the question box; the test records the question and answers with the
    // current value of answer.
    form->Confirm = [&](const QString& AText) {
      question = AText;
      return answer;
    };
    form->FileChooser = [&](bool, const QString&) { return QString::fromStdString(path); };
    form->btnInitNext->click();
    form->btnBrowse->click();
    form->btnBrNext->click();
    // The question must mention that the file already exists, whichever answer follows.
    EXPECT_NE(question.indexOf("already exists"), -1);
    EXPECT_EQ(form->cbFinish->isChecked(), answer);
    EXPECT_EQ(companies(), answer ? 0 : 1);
    if (!answer) {
      EXPECT_EQ(form->lbError->text(), "Error: the existing file was kept.");
      EXPECT_TRUE(form->btnFiBack->isEnabled());
      EXPECT_FALSE(form->btnFinish->isEnabled());
      EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
    }
  }
}

TEST_F(StartupTest, ADatabaseInUseIsNeitherOfferedNorReplaced) {
  std::string path = FHome.File("busy.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  TMyIniFile::SetDatabasePath(path);
  TSQLite3DatabaseExt other(path);
  other.ExecSQL("INSERT INTO Companies (Symbol) VALUES ('BUSY')");
  // BEGIN EXCLUSIVE on a second connection holds the file locked until COMMIT, so every open made
  // by the program finds it in use.
  other.ExecSQL("BEGIN EXCLUSIVE");

  // At startup the program ends with the reason instead of opening the wizard
  // (a wizard shown by mistake is closed so the test cannot hang).
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  TStartupForm::Execute();
  EXPECT_EQ(StartupError(), TKovoTableError::deInUse);
  EXPECT_EQ(StartupErrorString(), "Application aborted: database is in use.");

  // Chosen in the wizard: refused even when the user agrees to replace it.
  auto form = OpenWizard("");
  // Confirm always agrees, so only the in-use check can stop the replacement.
  form->Confirm = [](const QString&) { return true; };
  form->FileChooser = [&](bool, const QString&) { return QString::fromStdString(path); };
  form->btnInitNext->click();
  form->btnBrowse->click();
  form->btnBrNext->click();
  EXPECT_EQ(form->lbError->text(), "Error: database is in use.");
  EXPECT_FALSE(form->cbFinish->isChecked());
  // Once the lock is released, the row written before it is still there, which shows that nothing
  // replaced the file.
  other.ExecSQL("COMMIT");
  EXPECT_EQ(other.GetTableValue("SELECT COUNT(*) FROM Companies"), 1);
}

TEST_F(StartupTest, AnUpgradeOfTheDefaultDatabaseConfiguresItsPath) {
  const std::string path = MyDefaultDatabasePath();
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    TKovoTables::SetUserVersion(db, 1024);
  }
  // The default database is found without any configured path; choosing the upgrade writes its
  // path into the ini file.
  ASSERT_EQ(TMyIniFile::GetDatabasePath(), "");
  auto form = OpenWizard(path);
  form->rbUpdate->setChecked(true);
  form->btnInitNext->click();
  EXPECT_EQ(StartupError(), TKovoTableError::deUpgrade);
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), path);
}

// "Open the demo database": built beside the default database under its own
// name when missing (here by a stand-in build), then opened as a found one;
// the user's database is never the target.
TEST_F(StartupTest, OpensTheDemoDatabaseBuildingItOnce) {
  std::vector<std::string> built;
  // The builder records each target and initialises a plain database there; its result tells the
  // wizard whether the build worked.
  SetDemoBuilder([&](const std::string& ATarget, std::string&) {
    built.push_back(ATarget);
    return TKovoTables::Execute(ATarget, false) == TKovoTableError::deInitialized;
  });
  // Two runs: the first builds the demo file and the second only opens it, which the single entry
  // in built confirms.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    auto form = OpenWizard(MyDefaultDatabasePath());
    EXPECT_TRUE(form->rbNoDemo->isVisible());
    EXPECT_EQ(form->rbNoDemo->text(), "Open the demo database");
    // The demo choice must not overlap the first page's Next button.
    EXPECT_FALSE(form->rbNoDemo->geometry().intersects(form->btnInitNext->geometry()));
    form->rbNoDemo->setChecked(true);
    // The demo needs no place to choose, so this click skips the browse page.
    form->btnInitNext->click();
    // No place to choose: straight to the work.
    EXPECT_EQ(form->CurrentPage(), TStartupForm::tiFinish);
    EXPECT_EQ(form->cbFinish->text(), "Opening the demo database");
    EXPECT_TRUE(form->cbFinish->isChecked());
    EXPECT_FALSE(form->lbError->isVisible());
    EXPECT_TRUE(form->btnFinish->isEnabled());
    EXPECT_EQ(StartupError(), TKovoTableError::deInitialized);
    EXPECT_EQ(TMyIniFile::GetDatabasePath(), MyDemoDatabasePath());
    form->btnFinish->click();
    EXPECT_TRUE(StartupAllowsMainWindow(StartupError()));
  }
  // Clearing the hook set above keeps it from reaching later tests.
  SetDemoBuilder({});
  EXPECT_EQ(built, std::vector<std::string>{MyDemoDatabasePath()});  // the second run opened it
  EXPECT_NE(MyDemoDatabasePath(), MyDefaultDatabasePath());
  // Neither run created anything at the default path.
  EXPECT_FALSE(fs::exists(MyDefaultDatabasePath()));
}

TEST_F(StartupTest, AFailedDemoBuildSaysWhyAndGoesBack) {
  // The builder fails and fills in its reason, which the wizard appends to its error text after a
  // colon.
  SetDemoBuilder([](const std::string&, std::string& AError) {
    AError = "the demo's files are not installed";
    return false;
  });
  auto form = OpenWizard(MyDefaultDatabasePath());
  form->rbNoDemo->setChecked(true);
  form->btnInitNext->click();
  // The builder has already run during the click, so the hook can be cleared before the checks.
  SetDemoBuilder({});
  EXPECT_FALSE(form->cbFinish->isChecked());
  EXPECT_TRUE(form->lbError->isVisible());
  EXPECT_EQ(form->lbError->text(),
            "Error: the demo database could not be built: the demo's files are not installed");
  EXPECT_FALSE(form->btnFinish->isEnabled());
  EXPECT_TRUE(form->btnFiBack->isEnabled());
  // The failed build leaves an outcome that keeps the main window closed, and no path is saved.
  EXPECT_FALSE(StartupAllowsMainWindow(StartupError()));
  EXPECT_EQ(TMyIniFile::GetDatabasePath(), "");
  // Back, and the error page's look is the usual one again.
  form->btnFiBack->click();
  EXPECT_EQ(form->CurrentPage(), TStartupForm::tiInit);
  // After Back the label returns to its ordinary 300 width and 15-point text; the failure look
  // uses 400, as the browse test shows.
  EXPECT_EQ(form->lbError->width(), 300);
  EXPECT_EQ(form->lbError->font().pointSize(), 15);
}
