/*
 * The Backup/Restore dialog lists the backups of the open database, makes a new backup on a worker
 * thread and restores a chosen one. A restore is a chain of steps. First the workers stop and the
 * current state is saved as a backup by a thread. Then TRestoreJob prepares the copy on a second
 * thread. Finally the database is closed, the files are swapped and the database is reopened.
 * FBackupRestoreData holds the backup being made or restored across these asynchronous steps.
 * FCanClose blocks closing and both buttons while a thread runs. AskComment, Confirm and ShowError
 * are function members that the constructor sets to Qt dialogs.
 */
#include "store/ui/Backup.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/ActiveThreadList.h"
#include "core/DateTime.h"
#include "core/Provider.h"
#include "core/ui/QtText.h"
#include "store/CopyDeleteThread.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

constexpr int RowHeight = 21;
constexpr const char* PreRestoreBackupError =
    "Nothing was restored: the backup of the current database failed: ";

}  // namespace

// Gives "d Mon yyyy hh:mm", or empty when the date does not decode. For example, a time fraction
// of 0.75 gives 1080 minutes, shown as "18:00".
std::string BackupDateText(double ADatum) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(ADatum, y, m, d)) return "";
  // Minutes are cut, not rounded: the grid leaves out the seconds.
  long minutes = static_cast<long>(std::floor(TimeOf(ADatum) * 1440.0 + 1e-7));
  // A fraction very close to 1 would otherwise show as "24:00".
  if (minutes >= 1440) minutes = 1439;
  char text[64];
  std::snprintf(text, sizeof text, "%d %s %d %02ld:%02ld", d, kMonths[m - 1], y, minutes / 60,
                minutes % 60);
  return text;
}

bool TBackup::Execute(TBinding ABinding, QWidget* AParent) {
  TBackup dialog(std::move(ABinding), AParent);
  dialog.exec();
  // Answers true however the dialog was closed.
  return true;
}

int TBackup::BackupsAvailable(const std::string& ADatabasePath, bool AVerifyVersion) {
  // A separate list built just for the count; the dialog's own list is not touched.
  TRestoreList list(ADatabasePath);
  list.Load(AVerifyVersion);
  return list.Count();
}

TBackup::TBackup(TBinding ABinding, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      FBinding(std::move(ABinding)),
      FDatabasePath(FBinding.Database && *FBinding.Database ? (*FBinding.Database)->Filename()
                                                            : std::string()),
      FRestorelist(FDatabasePath) {
  setObjectName("Backup");
  setWindowTitle("Backup/Restore");
  setFixedSize(569, 463);
  if (AParent) move(AParent->x() + 80, AParent->y() + 100);
  // A cancelled dialog answers false; MakeBackup then goes on with an empty comment.
  AskComment = [this](QString& AComment) {
    QInputDialog dlg(this);
    dlg.setObjectName("BackupComment");
    dlg.setWindowTitle("Enter a comment");
    dlg.setLabelText("Comment:");
    dlg.setInputMode(QInputDialog::TextInput);
    // Wide enough for the title beside the window manager's buttons, and
    // for a comment of a few words.
    // The dialog's layout sets its size: the field carries the width.
    const int width =
        std::max(360, dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()) * 2 + 160);
    // The line edit of the text-input dialog carries the width; without one, the dialog keeps its
    // own size.
    if (auto* field = dlg.findChild<QLineEdit*>()) field->setMinimumWidth(width - 24);
    if (dlg.exec() != QDialog::Accepted) return false;
    AComment = dlg.textValue();
    return true;
  };
  Confirm = [this](const QString& AText) {
    return QMessageBox::question(this, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  ShowError = [this](const QString& AText) {
    QMessageBox box(QMessageBox::Critical, windowTitle(), AText, QMessageBox::Ok, this);
    // Plain text, so paths and exception messages are never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };

  auto readOnly = [](const char* AName) {
    auto* e = new QLineEdit;
    e->setObjectName(AName);
    e->setReadOnly(true);
    return e;
  };
  auto label = [](const char* AName) {
    auto* l = new QLabel;
    l->setObjectName(AName);
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  edDirectory = readOnly("edDirectory");
  edProvider = readOnly("edProvider");
  edVersion = readOnly("edVersion");
  btnBackup = new QPushButton("Backup");
  btnBackup->setObjectName("btnBackup");
  LabelBackup = label("LabelBackup");
  Busy = new QProgressBar;
  Busy->setObjectName("Busy");
  // A range of 0 to 0 makes the bar an indeterminate busy indicator.
  Busy->setRange(0, 0);
  Busy->setTextVisible(false);
  Busy->setFixedWidth(80);
  Busy->setVisible(false);
  lbDatabaseVersion = label("lbDatabaseVersion");
  // Five columns, matching the five texts UpdateGrid writes per row.
  sgBackup = new QTableWidget(0, 5);
  sgBackup->setObjectName("sgBackup");
  sgBackup->setHorizontalHeaderLabels({"Date", "Dbase", "Provider", "Program", "Comment"});
  sgBackup->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgBackup->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgBackup->setSelectionMode(QAbstractItemView::SingleSelection);
  // Scroll bars stay off; SizeColumns shares out exactly the viewport width.
  sgBackup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgBackup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sgBackup->verticalHeader()->setVisible(false);
  sgBackup->verticalHeader()->setDefaultSectionSize(RowHeight);
  sgBackup->horizontalHeader()->setHighlightSections(false);
  btnRestore = new QPushButton("Restore");
  btnRestore->setObjectName("btnRestore");
  labelRestore = label("labelRestore");

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel("Backup directory:"), 0, 0);
  fields->addWidget(edDirectory, 0, 1);
  fields->addWidget(new QLabel("Provider:"), 1, 0);
  fields->addWidget(edProvider, 1, 1);
  fields->addWidget(new QLabel("Database version:"), 2, 0);
  fields->addWidget(edVersion, 2, 1);
  fields->setColumnStretch(1, 1);
  auto* backupRow = new QHBoxLayout;
  backupRow->addWidget(btnBackup);
  backupRow->addWidget(LabelBackup, 1);
  backupRow->addWidget(Busy);
  auto* restoreRow = new QHBoxLayout;
  restoreRow->addWidget(btnRestore);
  restoreRow->addWidget(labelRestore, 1);
  auto* top = new QVBoxLayout(this);
  top->addLayout(fields);
  top->addLayout(backupRow);
  top->addSpacing(8);
  top->addWidget(lbDatabaseVersion);
  top->addWidget(sgBackup, 1);
  top->addLayout(restoreRow);

  connect(btnBackup, &QPushButton::clicked, this, [this] { MakeBackup(); });
  connect(btnRestore, &QPushButton::clicked, this, [this] { RestoreSelected(); });
  // A click turns Restore on only while no thread runs. FRowClicked remembers the click so that
  // SetWaiting(false) can turn it back on.
  connect(sgBackup, &QTableWidget::cellClicked, this, [this](int, int) {
    FRowClicked = true;
    btnRestore->setEnabled(FCanClose && sgBackup->currentRow() >= 0);
  });
  Update();
}

TBackup::~TBackup() = default;

std::string TBackup::DatabasePath() const { return FDatabasePath; }

void TBackup::Update() {
  edDirectory->setText(Q(BackupDirectoryOf(FDatabasePath)));
  // Database points to the owning unique_ptr; the pointer and what it holds may each be null.
  TPMDatabase* db = FBinding.Database ? FBinding.Database->get() : nullptr;
  edProvider->setText(db ? Q(TPMDatabase::ProviderName(db->Provider())) : QString());
  edVersion->setText(Q(KovoVersion()));
  // Loads without version checks, so the grid shows backups of every version and RestoreSelected
  // judges the version itself.
  FRestorelist.Load(false);
  UpdateGrid();
}

void TBackup::UpdateGrid() {
  // Cleared on every refresh: Restore stays off after a reload until a row is clicked again,
  // although row 0 is selected.
  FRowClicked = false;
  sgBackup->clearContents();
  if (FRestorelist.Count() == 0) {
    sgBackup->setRowCount(0);
    sgBackup->horizontalHeader()->setVisible(false);
    lbDatabaseVersion->setText("No backups available");
  } else {
    sgBackup->horizontalHeader()->setVisible(true);
    sgBackup->setRowCount(FRestorelist.Count());
    for (int row = 0; row < FRestorelist.Count(); ++row) {
      const TRestoreInfo& info = FRestorelist[row].Info;
      // Order of the columns: Date, Dbase, Provider, Program, Comment.
      const std::string texts[] = {BackupDateText(info.Datum),
                                   VersionAsString(static_cast<std::uint16_t>(info.DBVersion)),
                                   ProviderShortName(info.Provider), info.SWVersion, info.Comment};
      for (int c = 0; c < 5; ++c) sgBackup->setItem(row, c, new QTableWidgetItem(Q(texts[c])));
    }
    lbDatabaseVersion->setText(
        Q("Available backups (required database version " + KovoVersion() + "):"));
    sgBackup->selectRow(0);
  }
  SizeColumns();
  btnRestore->setEnabled(false);  // until the user clicks a row
}

void TBackup::SizeColumns() {
  // The date column is at least as wide as the widest date needs in this font.
  const int date = std::max(
      100,
      sgBackup->fontMetrics().horizontalAdvance(QString::fromLatin1("30 Sep 2026 23:59")) + 12);
  const int widths[] = {date, 50, 60, 60};
  for (int c = 0; c < 4; ++c) sgBackup->setColumnWidth(c, widths[c]);
  // The comment column takes the rest of the viewport: 170 is the three fixed columns (50 + 60 +
  // 60), plus 5 pixels of slack, and it never goes below 50.
  sgBackup->setColumnWidth(4, std::max(50, sgBackup->viewport()->width() - date - 170 - 5));
}

void TBackup::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // The viewport has its real width only once the dialog is shown, so the columns are sized again
  // here.
  SizeColumns();
}

void TBackup::SetWaiting(bool AWaiting) {
  // While FCanClose is false, reject and closeEvent refuse, so Escape and the close button do
  // nothing.
  FCanClose = !AWaiting;
  Busy->setVisible(AWaiting);
  btnBackup->setEnabled(!AWaiting);
  btnRestore->setEnabled(!AWaiting && FRowClicked && sgBackup->currentRow() >= 0);
}

void TBackup::reject() {
  if (FCanClose) QDialog::reject();
}

void TBackup::closeEvent(QCloseEvent* AEvent) {
  if (FCanClose)
    QDialog::closeEvent(AEvent);
  else
    AEvent->ignore();
}

// ---------------------------------------------------------------- backup

void TBackup::MakeBackup() {
  LabelBackup->clear();
  labelRestore->clear();
  TPMDatabase* db = FBinding.Database ? FBinding.Database->get() : nullptr;
  // Nothing happens without a database or while another job runs.
  if (!db || !FCanClose) return;
  FRestorelist.Load(false);
  // A fresh record, so an earlier restore's Id, Path or Info cannot carry over.
  FBackupRestoreData = TRestore{};
  // FreeID gives an id that is not in use, and the file path is derived from it.
  FBackupRestoreData.Id = FRestorelist.FreeID();
  FBackupRestoreData.Path = BackupFilePath(FDatabasePath, FBackupRestoreData.Id);
  QString comment;
  if (!AskComment(comment)) comment.clear();
  FBackupRestoreData.Info.Comment = comment.toStdString();
  try {
    // The copy carries its own description; the database takes it only once
    // the copy stands.
    db->RestoreStamp(FBackupRestoreData.Info);
  } catch (const std::exception& e) {
    ShowError(Q(e.what()));
    LabelBackup->setText("Backup error");
    return;
  }
  SetWaiting(true);
  // The worker captures copies of the path, the description and the progress callback, plus the
  // raw db pointer, not this. The database must stay open until the thread reports, which
  // SetWaiting ensures by blocking restore.
  const std::string target = FBackupRestoreData.Path;
  const TRestoreInfo info = FBackupRestoreData.Info;
  TCopyProgress progress = CopyProgress;
  TCopyDeleteThread::Create(
      [this](TActiveThread* ASender) {
        OnBackupDone(static_cast<TCopyDeleteThread*>(ASender)->Error());
      },
      [db, target, info, progress](std::string& AError) {
        return MakeBackupFile(*db, target, info, AError, progress);
      });
}

void TBackup::OnBackupDone(const std::string& AError) {
  if (!AError.empty()) {
    ShowError(Q(AError));
    LabelBackup->setText("Backup error");
  } else {
    TPMDatabase* db = FBinding.Database ? FBinding.Database->get() : nullptr;
    try {
      // The description is written into the database only after the copy succeeded.
      if (db) db->RestoreWrite(FBackupRestoreData.Info);
    } catch (const std::exception&) {
      // The backup stands and describes itself; the database keeps its old row.
    }
    FRestorelist.Load(false);
    std::string error;
    // A failed Maximize is shown, but the backup is still reported as successful.
    if (!FRestorelist.Maximize(error)) ShowError(Q(error));
    LabelBackup->setText(Q("Backup successful: (" + FBackupRestoreData.Info.Comment + ")"));
  }
  // Runs on both outcomes and before SetWaiting(false). FRowClicked is cleared here, so Restore
  // stays off until a new click.
  UpdateGrid();
  SetWaiting(false);
}

// ---------------------------------------------------------------- restore

void TBackup::RestoreSelected() {
  LabelBackup->clear();
  labelRestore->clear();
  const int row = sgBackup->currentRow();
  // The grid row is checked against the list, which may have been reloaded since the grid was
  // filled.
  if (row < 0 || row >= FRestorelist.Count() || !FCanClose) return;
  FBackupRestoreData = FRestorelist[row];
  const TRestoreInfo& info = FBackupRestoreData.Info;
  if (info.DBVersion > TKovoTables::Version()) {
    // An upgrade cannot know a layout newer than its own.
    ShowError(Q("Backup " + FBackupRestoreData.Path + " is of database version " +
                VersionAsString(static_cast<std::uint16_t>(info.DBVersion)) +
                ", newer than this program's " + KovoVersion() + ". It cannot be restored."));
    return;
  }
  // An older version needs confirmation because the restored file gets upgraded.
  if (info.DBVersion != TKovoTables::Version() &&
      !Confirm("Database has incorrect version.\nUpgrade to current version?"))
    return;
  std::error_code ec;
  // The error_code overload makes a filesystem error count as "not found" instead of throwing.
  if (!std::filesystem::is_regular_file(FBackupRestoreData.Path, ec)) {
    ShowError(Q("Backup file " + FBackupRestoreData.Path + " not found."));
    return;
  }
  const std::string date = BackupDateText(info.Datum);
  if (!Confirm(Q("Replace the current database with the backup of " + date +
                 (info.Comment.empty() ? std::string() : " (" + info.Comment + ")") +
                 "? A backup of the current state is made first.")))
    return;
  SetWaiting(true);
  // Workers read what a restore frees (quotes, index series): they stop first.
  ActiveThreadList().DlgCloseAll(false);
  // A task that is still running after the close request stops the restore before any file is
  // touched.
  if (ActiveThreadList().Count() > 0) {
    RestoreFailed("Running tasks could not be stopped; nothing was restored.");
    return;
  }
  // The current state is kept as a backup of its own before anything is replaced.
  TPMDatabase* db = FBinding.Database ? FBinding.Database->get() : nullptr;
  if (!db) {
    RestoreFailed("No database is open; nothing was restored.");
    return;
  }
  // The list is reloaded so the new id cannot collide with a backup made since the last load.
  FRestorelist.Load(false);
  TRestore current;
  current.Id = FRestorelist.FreeID();
  current.Path = BackupFilePath(FDatabasePath, current.Id);
  current.Info.Comment = "Before restore of " + date;
  try {
    db->RestoreSave(current.Info);
  } catch (const std::exception& e) {
    // A failure here ends the restore before any copy is made.
    RestoreFailed(std::string(PreRestoreBackupError) + e.what());
    return;
  }
  const std::string target = current.Path;
  TCopyProgress progress = CopyProgress;
  // The second stage starts from the completion callback: only when the pre-restore backup
  // succeeded does StartRestoreCopy run.
  TCopyDeleteThread::Create(
      [this](TActiveThread* ASender) {
        const std::string error = static_cast<TCopyDeleteThread*>(ASender)->Error();
        if (!error.empty())
          RestoreFailed(PreRestoreBackupError + error);
        else
          StartRestoreCopy();
      },
      [db, target, progress](std::string& AError) {
        return MakeBackupFile(*db, target, AError, progress);
      });
}

void TBackup::StartRestoreCopy() {
  // The dialog owns the job and the worker gets only its raw pointer. FJob is reset only in
  // RestoreFailed or at the end of OnRestoreCopied, both after the worker has reported.
  FJob = std::make_unique<TRestoreJob>(FDatabasePath, FBackupRestoreData);
  TRestoreJob* job = FJob.get();
  TCopyProgress progress = CopyProgress;
  TCopyDeleteThread::Create(
      [this](TActiveThread* ASender) {
        OnRestoreCopied(static_cast<TCopyDeleteThread*>(ASender)->Error());
      },
      [job, progress](std::string& AError) { return job->Prepare(AError, progress); });
}

void TBackup::TrimBackups() {
  // The backup made before the restore may be one too many; the one
  // restored stays.
  FRestorelist.Load(false);
  std::string error;
  // Passing the restored backup's id keeps that backup out of the trimming.
  if (!FRestorelist.Maximize(error, FBackupRestoreData.Id)) ShowError(Q(error));
  UpdateGrid();
}

void TBackup::RestoreFailed(const std::string& AError) {
  // Order: the job is dropped, the list trimmed and the dialog unblocked before the error shows.
  FJob.reset();
  TrimBackups();
  SetWaiting(false);
  ShowError(Q(AError));
  labelRestore->setText("Restore error");
}

void TBackup::OnRestoreCopied(const std::string& AError) {
  // Until here the working database was not touched.
  std::string error = AError;
  // Any error up to this point ends the restore while the working database is still open.
  if (error.empty()) DatabaseInUse(FDatabasePath, error);
  if (!error.empty()) {
    RestoreFailed(error);
    return;
  }
  // Lets the binding release whatever depends on the database before it closes.
  if (FBinding.OnBeforeRestore) FBinding.OnBeforeRestore();
  std::unique_ptr<TPMDatabase>& db = *FBinding.Database;
  // The connection must be closed before Swap replaces its file.
  db.reset();
  bool ok = FJob->Swap(error);
  if (ok) {
    try {
      db = std::make_unique<TPMDatabase>(FDatabasePath);
      FJob->Finish();
    } catch (const std::exception& e) {
      ok = false;
      error = std::string("The restored database cannot be opened: ") + e.what();
      std::string revert;
      // When the swapped-in database cannot be opened, Revert puts the earlier file back; its own
      // failure text is appended.
      if (!FJob->Revert(revert)) error += "; " + revert;
    }
  }
  if (!ok) {
    try {
      // After any failure, whatever file now stands is reopened. If that fails too, db stays null
      // and OnAfterRestore is skipped.
      db = std::make_unique<TPMDatabase>(FDatabasePath);
    } catch (const std::exception& e) {
      error += std::string("; the database cannot be reopened: ") + e.what();
    }
  }
  FJob.reset();
  // Update reloads the list and the fields for the database that is now open.
  Update();
  TrimBackups();
  // Called after a failed restore as well, whenever a database could be reopened.
  if (db && FBinding.OnAfterRestore) FBinding.OnAfterRestore(*db);
  SetWaiting(false);
  if (!ok) {
    ShowError(Q(error));
    labelRestore->setText("Restore error");
    return;
  }
  labelRestore->setText(Q("Restore succesful [" + BackupDateText(FBackupRestoreData.Info.Datum) +
                          "] (" + FBackupRestoreData.Info.Comment + ")"));
  // "Restore" is off until a row is clicked again, so the grid takes the focus.
  sgBackup->setFocus();
}

}  // namespace orv
