/*
 * Drives the TBackup dialog on real database files. Each test copies a table template, built once
 * by TKovoTables, into its own directory and opens it as TPMDatabase. The dialog gets hooks that
 * record comments, questions, errors and the before/after callbacks instead of showing anything.
 * Backups are either made through the dialog or planted by PutBackup with the Restore row an
 * earlier run would leave. Copies run in the background, so tests poll Waiting through WaitDone,
 * and restore tests start a TReader to check that workers have ended when the before callback
 * runs.
 */
#include "store/ui/Backup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/QtUiBridge.h"
#include "core/ActiveThread.h"
#include "core/ActiveThreadList.h"
#include "core/DateTime.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "store/SQLite3Database.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A worker that reads until it is told to end.
class TReader : public TActiveThread {
 public:
  explicit TReader(std::atomic<bool>* AEnded) : FEnded(AEnded) {}

 protected:
  // The flag is set only after Terminated turns true, so it shows the worker has really left its
  // loop.
  void Execute() override {
    while (!Terminated()) std::this_thread::sleep_for(2ms);
    FEnded->store(true);
  }

 private:
  // Points at the fixture's FWorkerEnded. TearDown calls KillAll before the fixture's members are
  // destroyed.
  std::atomic<bool>* FEnded;
};

// Only the name is set; every other field keeps TGameplanRow's defaults.
TGameplanRow Plan(const char* AName) {
  TGameplanRow p;
  p.Name = AName;
  return p;
}

class BackupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiBridge(&FBridge);
    // Static, so TKovoTables::Execute runs once per process and each SetUp only copies the result.
    // The directory lives until the process ends.
    static orvtest::TTempDir templateDir;
    static const std::string templ = [] {
      std::string p = templateDir.File("t.db3");
      TKovoTables::Execute(p, false);
      return p;
    }();
    fs::copy_file(templ, FPath);
    FDb = std::make_unique<TPMDatabase>(FPath);
    // Fixes the provider so the dialog's provider field has a known value.
    FDb->ProviderSave(prCSI);
  }
  void TearDown() override {
    // Workers go first, while FDb and FWorkerEnded still exist for them.
    ActiveThreadList().KillAll();
    FDb.reset();
    SetUiBridge(nullptr);
  }
  // A backup file with the given Restore row, as an earlier run made it.
  std::string PutBackup(int AId, double ADatum, const std::string& AComment, int AVersion = 1025,
                        int AProvider = prCSI) {
    const std::string target = BackupFilePath(FPath, AId);
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(FPath, target, fs::copy_options::overwrite_existing);
    // The copy gets exactly one Restore row, in the column order Datum, version, provider, a fixed
    // text, comment. With the default version 1025 the grid shows 4.1, and with 1024 it shows 4.0.
    TSQLite3DatabaseExt db(target);
    db.ExecSQL("DELETE FROM Restore");
    db.ExecSQL("INSERT INTO Restore VALUES (?,?,?,?,?)", ADatum, AVersion, AProvider, "4.4.4",
               AComment);
    return target;
  }
  // The dialog with every message recorded instead of shown.
  std::unique_ptr<TBackup> Dialog() {
    // The binding holds FDb's address, not the database, so a restore can swap in a new
    // TPMDatabase that the fixture then sees. The after callback checks it is handed that new one.
    auto d = std::make_unique<TBackup>(TBackup::TBinding{&FDb,
                                                         [this] {
                                                           FEvents.push_back("before");
                                                           FBeforeSawWorkersStopped =
                                                               FWorkerEnded.load();
                                                         },
                                                         [this](TPMDatabase& ADb) {
                                                           FEvents.push_back("after");
                                                           EXPECT_EQ(&ADb, FDb.get());
                                                         }});
    // The hook returns FCommentOk. When it is false the label shows empty brackets even though
    // FComment is filled, so a cancelled comment still backs up.
    d->AskComment = [this](QString& AComment) {
      AComment = QString::fromStdString(FComment);
      return FCommentOk;
    };
    d->Confirm = [this](const QString& AText) {
      FQuestions.push_back(AText.toStdString());
      return FAnswer;
    };
    d->ShowError = [this](const QString& AText) { FErrors.push_back(AText.toStdString()); };
    return d;
  }
  static bool WaitDone(TBackup& ADialog) {
    // Runs the event loop for up to ten seconds until the background copy finishes; false means it
    // timed out.
    return QTest::qWaitFor([&] { return !ADialog.Waiting(); }, 10000);
  }
  static QString Cell(TBackup& ADialog, int ARow, int ACol) {
    return ADialog.sgBackup->item(ARow, ACol)->text();
  }
  static void ClickRow(TBackup& ADialog, int ARow) {
    // Selecting a cell alone does not enable Restore, so the click signal is also emitted.
    ADialog.sgBackup->setCurrentCell(ARow, 0);
    emit ADialog.sgBackup->cellClicked(ARow, 0);
  }
  // Goes through FDb each time, so after a restore it asks the database that replaced the
  // original.
  bool PlanExists(const char* AName) { return FDb && FDb->GameplanID(AName) > 0; }

  TQtUiBridge FBridge;
  orvtest::TTempDir FDir;
  std::string FPath = FDir.File("Orvandel.db3");
  std::unique_ptr<TPMDatabase> FDb;
  std::string FComment;
  bool FCommentOk = true;
  bool FAnswer = true;
  std::vector<std::string> FEvents, FQuestions, FErrors;
  // Atomic because the worker thread writes it while the GUI thread reads it.
  std::atomic<bool> FWorkerEnded{false};
  bool FBeforeSawWorkersStopped = false;
};

// The comment question is wide enough that a window manager's title bar
// shows its whole title beside its buttons.
TEST_F(BackupDialog, CommentQuestionHasRoomForItsTitle) {
  // Only the dialog's own AskComment runs here, so a real QInputDialog appears.
  TBackup d(TBackup::TBinding{&FDb, [] {}, [](TPMDatabase&) {}});
  // A zero-delay timer fires inside the modal dialog's event loop, which is when activeModalWidget
  // is the input dialog.
  QTimer::singleShot(0, [] {
    auto* in = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->windowTitle(), "Enter a comment");
    EXPECT_EQ(in->labelText(), "Comment:");
    EXPECT_GE(in->width(), 2 * in->fontMetrics().horizontalAdvance(in->windowTitle()) + 120);
    in->setTextValue("before the move");
    in->accept();
  });
  QString comment;
  EXPECT_TRUE(d.AskComment(comment));
  EXPECT_EQ(comment, "before the move");
}

TEST_F(BackupDialog, WithoutBackups) {
  auto d = Dialog();
  d->show();
  EXPECT_EQ(d->windowTitle(), "Backup/Restore");
  EXPECT_EQ(d->size(), QSize(569, 463));
  // The backup directory is ORVbackup beside the database file.
  EXPECT_EQ(d->edDirectory->text().toStdString(), FDir.File("ORVbackup"));
  EXPECT_EQ(d->edProvider->text(), "Commodity Systems Inc.");
  EXPECT_EQ(d->edVersion->text(), "4.1");
  EXPECT_EQ(d->lbDatabaseVersion->text(), "No backups available");
  EXPECT_EQ(d->sgBackup->rowCount(), 0);
  EXPECT_FALSE(d->sgBackup->horizontalHeader()->isVisible());
  EXPECT_FALSE(d->btnRestore->isEnabled());
  EXPECT_EQ(TBackup::BackupsAvailable(FPath, false), 0);
}

TEST_F(BackupDialog, GridListsTheBackupsNewestFirst) {
  PutBackup(1, EncodeDate(2026, 3, 1) + EncodeTime(9, 5, 59), "March", 1025, prYahoo);
  PutBackup(2, EncodeDate(2026, 11, 30) + EncodeTime(23, 59, 30), "November");
  // Version 1024 with prNone shows as 4.0 with an empty provider cell.
  PutBackup(4, EncodeDate(2025, 12, 24) + EncodeTime(18, 0, 0), "old layout", 1024, prNone);
  auto d = Dialog();
  d->show();
  EXPECT_EQ(d->lbDatabaseVersion->text(), "Available backups (required database version 4.1):");
  ASSERT_EQ(d->sgBackup->rowCount(), 3);
  EXPECT_TRUE(d->sgBackup->horizontalHeader()->isVisible());
  // Rows are ordered by Datum descending, not by id: id 2 is newest and id 4 oldest. Seconds are
  // dropped, not rounded: 23:59:30 shows as 23:59.
  const char* expect[3][5] = {{"30 Nov 2026 23:59", "4.1", "CSI", "4.4.4", "November"},
                              {"1 Mar 2026 09:05", "4.1", "Yahoo", "4.4.4", "March"},
                              {"24 Dec 2025 18:00", "4.0", "", "4.4.4", "old layout"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(*d, r, c), expect[r][c]) << r << "," << c;
  EXPECT_EQ(d->sgBackup->currentRow(), 0);
  EXPECT_FALSE(d->btnRestore->isEnabled());  // selected, but not yet clicked
  ClickRow(*d, 1);
  EXPECT_TRUE(d->btnRestore->isEnabled());
  EXPECT_GE(d->sgBackup->columnWidth(0), 100);
  EXPECT_EQ(d->sgBackup->columnWidth(1), 50);
  // The comment takes the rest of the grid, less 5.
  int used = 0;
  for (int c = 0; c < 5; ++c) used += d->sgBackup->columnWidth(c);
  EXPECT_EQ(used, d->sgBackup->viewport()->width() - 5);
  EXPECT_EQ(TBackup::BackupsAvailable(FPath, true), 2);
}

TEST_F(BackupDialog, BackupWithAndWithoutComment) {
  auto d = Dialog();
  d->show();
  struct {
    const char* Comment;
    bool Ok;
    const char* Label;
  } cases[] = {{"nightly", true, "Backup successful: (nightly)"},
               {"typed, then cancelled", false, "Backup successful: ()"}};
  int rows = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Comment);
    FComment = c.Comment;
    FCommentOk = c.Ok;
    // The comment is asked for at once, then the copy runs in the background.
    d->btnBackup->click();
    EXPECT_TRUE(d->Waiting());
    EXPECT_FALSE(d->btnBackup->isEnabled());
    d->close();  // refused while copying
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(WaitDone(*d));
    // The label holds the comment in brackets. The cancelled case still backs up, with empty
    // brackets.
    EXPECT_EQ(d->LabelBackup->text(), c.Label);
    EXPECT_EQ(d->sgBackup->rowCount(), ++rows);
    EXPECT_TRUE(d->btnBackup->isEnabled());
    EXPECT_FALSE(d->btnRestore->isEnabled());
  }
  EXPECT_TRUE(FErrors.empty());
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 1)));
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 2)));
  // Newest first: row 0 is the cancelled backup with no comment, and row 1 holds "nightly".
  EXPECT_EQ(Cell(*d, 0, 4).toStdString() + "|" + Cell(*d, 1, 4).toStdString(), "|nightly");
}

TEST_F(BackupDialog, EleventhBackupRemovesTheOldest) {
  // Ten planted backups with rising Datum, so id 1 is the oldest.
  for (int id = 1; id <= 10; ++id) PutBackup(id, 46000 + id, "b" + std::to_string(id));
  auto d = Dialog();
  d->show();
  FComment = "eleventh";
  d->btnBackup->click();
  ASSERT_TRUE(WaitDone(*d));
  // Id 11 is added and id 1 deleted, so the list stays at ten.
  EXPECT_EQ(d->sgBackup->rowCount(), 10);
  EXPECT_EQ(Cell(*d, 0, 4), "eleventh");
  EXPECT_FALSE(fs::exists(BackupFilePath(FPath, 1)));
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 11)));
}

TEST_F(BackupDialog, BackupErrorIsReported) {
  FDb->BeginTransaction();
  auto d = Dialog();
  d->show();
  d->btnBackup->click();
  // Pages of an open transaction are no file yet: the copy is refused.
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_EQ(d->LabelBackup->text(), "Backup error");
  ASSERT_EQ(FErrors.size(), 1u);
  // Rolled back only after the checks, so the transaction stays open for the whole copy attempt.
  FDb->Rollback();
  EXPECT_EQ(d->sgBackup->rowCount(), 0);
}

TEST_F(BackupDialog, FailedBackupLeavesNoRowOfABackupThatDoesNotExist) {
  auto d = Dialog();
  d->CopyProgress = [](int ARemaining, int) {
    // Throws on the first progress report with a non-negative remaining count, so the copy never
    // completes.
    if (ARemaining >= 0) throw std::runtime_error("database or disk is full");
  };
  d->show();
  FComment = "never made";
  d->btnBackup->click();
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_EQ(d->LabelBackup->text(), "Backup error");
  EXPECT_EQ(FErrors, std::vector<std::string>{"database or disk is full"});
  TRestoreInfo info;
  // The live database has no Restore row describing the failed backup, and the grid has no row for
  // it.
  EXPECT_FALSE(FDb->RestoreLoad(info)) << info.Comment;
  EXPECT_EQ(d->sgBackup->rowCount(), 0);

  // A backup that stands is described in the copy and in the database.
  d->CopyProgress = {};
  FComment = "made";
  d->btnBackup->click();
  ASSERT_TRUE(WaitDone(*d));
  ASSERT_TRUE(FDb->RestoreLoad(info));
  EXPECT_EQ(info.Comment, "made");
  EXPECT_EQ(Cell(*d, 0, 4), "made");
}

TEST_F(BackupDialog, RestoreBringsBackADeletedGamePlanAfterStoppingWorkers) {
  TGameplanRow plan = Plan("Momentum");
  FDb->GameplanSave(plan, false);
  auto d = Dialog();
  d->show();
  FComment = "with Momentum";
  d->btnBackup->click();
  ASSERT_TRUE(WaitDone(*d));
  FDb->GameplanDelete("Momentum");

  // Started before the restore. The before callback snapshots FWorkerEnded, which turns true only
  // once the worker has left its loop.
  TActiveThread::StartNew<TReader>(&FWorkerEnded);
  ClickRow(*d, 0);
  // Read before the restore because the list is rebuilt afterwards.
  const std::string date = BackupDateText(d->RestoreList()[0].Info.Datum);
  d->btnRestore->click();
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_TRUE(FErrors.empty()) << FErrors.front();
  EXPECT_EQ(FQuestions,
            std::vector<std::string>{"Replace the current database with the backup of " + date +
                                     " (with Momentum)? A backup of the current state "
                                     "is made first."});
  // Exactly one before and one after, in that order.
  EXPECT_EQ(FEvents, (std::vector<std::string>{"before", "after"}));
  EXPECT_TRUE(FBeforeSawWorkersStopped);
  EXPECT_TRUE(PlanExists("Momentum"));
  EXPECT_EQ(d->labelRestore->text().toStdString(),
            "Restore succesful [" + date + "] (with Momentum)");
  EXPECT_EQ(d->focusWidget(), d->sgBackup);
  // The state replaced is the newest backup now: without the plan.
  ASSERT_EQ(d->sgBackup->rowCount(), 2);
  EXPECT_EQ(Cell(*d, 0, 4).toStdString(), "Before restore of " + date);
  // Opens the newest backup, which holds the replaced state, as its own database to show the
  // deleted plan is absent.
  TPMDatabase replaced(d->RestoreList()[0].Path);
  EXPECT_LE(replaced.GameplanID("Momentum"), 0);
}

TEST_F(BackupDialog, RestoreAnsweredNoChangesNothing) {
  PutBackup(1, EncodeDate(2026, 9, 4) + EncodeTime(8, 15, 0), "");
  TGameplanRow plan = Plan("Current");
  FDb->GameplanSave(plan, false);
  TPMDatabase* before = FDb.get();
  auto d = Dialog();
  d->show();
  FAnswer = false;
  ClickRow(*d, 0);
  d->btnRestore->click();
  // Without a comment the question leaves out the brackets.
  EXPECT_EQ(FQuestions, std::vector<std::string>{"Replace the current database with the backup of "
                                                 "4 Sep 2026 08:15? A backup of the current state "
                                                 "is made first."});
  // A "no" stops everything before any copy: no waiting, no callbacks, the same FDb object, and no
  // file for id 2.
  EXPECT_FALSE(d->Waiting());
  EXPECT_TRUE(FEvents.empty());
  EXPECT_EQ(FDb.get(), before);
  EXPECT_TRUE(PlanExists("Current"));
  EXPECT_EQ(d->sgBackup->rowCount(), 1);  // no backup made
  EXPECT_FALSE(fs::exists(BackupFilePath(FPath, 2)));
}

TEST_F(BackupDialog, RestoringTheOldestOfTenKeepsIt) {
  for (int id = 1; id <= 10; ++id) PutBackup(id, 46000 + id, "b" + std::to_string(id));
  auto d = Dialog();
  d->show();
  ClickRow(*d, 9);  // the oldest, b1
  d->btnRestore->click();
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_TRUE(FErrors.empty()) << FErrors.front();
  // Ten kept: the backup made first, the one restored, and b3 .. b10.
  EXPECT_EQ(d->sgBackup->rowCount(), 10);
  // Trimming to ten spares the backup being restored, so id 2, the oldest of the others, is
  // deleted instead.
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 1)));
  EXPECT_FALSE(fs::exists(BackupFilePath(FPath, 2)));
  EXPECT_TRUE(fs::exists(BackupFilePath(FPath, 11)));
  // b1 keeps its own Datum, so it stays the last row.
  EXPECT_EQ(Cell(*d, 9, 4), "b1");
}

TEST_F(BackupDialog, FailedBackupOfTheCurrentStateRestoresNothing) {
  PutBackup(1, 46001, "b");
  TGameplanRow plan = Plan("Current");
  FDb->GameplanSave(plan, false);
  TPMDatabase* before = FDb.get();
  auto d = Dialog();
  // Every progress call throws, so the backup of the current state fails and the restore never
  // starts.
  d->CopyProgress = [](int, int) { throw std::runtime_error("disk full"); };
  d->show();
  ClickRow(*d, 0);
  d->btnRestore->click();
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_EQ(d->labelRestore->text(), "Restore error");
  EXPECT_EQ(FErrors,
            std::vector<std::string>{
                "Nothing was restored: the backup of the current database failed: disk full"});
  EXPECT_TRUE(FEvents.empty());
  EXPECT_EQ(FDb.get(), before);
  EXPECT_TRUE(PlanExists("Current"));
  EXPECT_EQ(d->sgBackup->rowCount(), 1);
}

TEST_F(BackupDialog, RestoreQuestionsAndRefusals) {
  // 1024 is older and 1026 newer than the program's 4.1; the third file is deleted after the
  // dialog lists it.
  PutBackup(1, 46001, "4.0", 1024);
  PutBackup(2, 46002, "4.2", 1026);
  const std::string gone = PutBackup(3, 46003, "gone");
  auto d = Dialog();
  d->show();
  // Removed after show, so the grid still lists it but the file is gone when Restore is clicked.
  fs::remove(gone);
  ASSERT_EQ(d->sgBackup->rowCount(), 3);

  // An older version asks; "No" leaves everything alone.
  FAnswer = false;
  // Row 2 has the smallest Datum: id 1, version 1024.
  ClickRow(*d, 2);
  d->btnRestore->click();
  EXPECT_EQ(FQuestions, std::vector<std::string>{
                            "Database has incorrect version.\nUpgrade to current version?"});
  EXPECT_TRUE(FErrors.empty());
  // A newer version is refused without a question.
  ClickRow(*d, 1);
  d->btnRestore->click();
  ASSERT_EQ(FErrors.size(), 1u);
  EXPECT_NE(FErrors[0].find("newer than this program's 4.1"), std::string::npos) << FErrors[0];
  EXPECT_EQ(FQuestions.size(), 1u);
  // A file that went missing.
  ClickRow(*d, 0);
  d->btnRestore->click();
  ASSERT_EQ(FErrors.size(), 2u);
  EXPECT_EQ(FErrors[1], "Backup file " + gone + " not found.");
  EXPECT_TRUE(FEvents.empty());
  EXPECT_FALSE(d->Waiting());
}

TEST_F(BackupDialog, FailedRestoreCopyKeepsTheDatabaseOpen) {
  PutBackup(1, 46001, "b");
  TGameplanRow plan = Plan("Current");
  FDb->GameplanSave(plan, false);
  TPMDatabase* before = FDb.get();
  auto d = Dialog();
  // The backup of the current state goes through; the copy of the chosen one is cut.
  d->CopyProgress = [backedUp = std::make_shared<bool>(false)](int ARemaining, int) {
    if (*backedUp) throw std::runtime_error("copy cut short");
    if (ARemaining == 0) *backedUp = true;
  };
  d->show();
  ClickRow(*d, 0);
  d->btnRestore->click();
  ASSERT_TRUE(WaitDone(*d));
  EXPECT_EQ(d->labelRestore->text(), "Restore error");
  EXPECT_EQ(FErrors, std::vector<std::string>{"copy cut short"});
  EXPECT_TRUE(FEvents.empty());  // the holders never let go
  EXPECT_EQ(FDb.get(), before);
  EXPECT_TRUE(PlanExists("Current"));
}

// Not a check: shows the dialog on a display and takes screenshots into
// $ORVANDEL_SHOT_DIR (run under xvfb-run with QT_QPA_PLATFORM=xcb).
TEST_F(BackupDialog, DISABLED_Screenshots) {
  // The test needs the target directory from the environment.
  const char* dir = std::getenv("ORVANDEL_SHOT_DIR");
  ASSERT_TRUE(dir);
  PutBackup(1, EncodeDate(2026, 9, 4) + EncodeTime(8, 15, 0), "after the September update");
  PutBackup(2, EncodeDate(2026, 10, 2) + EncodeTime(19, 42, 0), "before trying new plans", 1025,
            prYahoo);
  PutBackup(3, EncodeDate(2026, 11, 6) + EncodeTime(7, 3, 0), "weekly");
  auto d = Dialog();
  d->move(40, 40);
  d->show();
  QTest::qWait(500);
  auto shoot = [&](const char* AName) {
    QTest::qWait(300);
    // Captures the whole X root window with the import command.
    std::string cmd = std::string("import -window root '") + dir + "/" + AName + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  };
  shoot("backup-dialog-three-backups.png");
  ClickRow(*d, 1);
  d->btnRestore->click();
  ASSERT_TRUE(WaitDone(*d));
  shoot("backup-dialog-after-restore.png");
}

}  // namespace
}  // namespace orv
