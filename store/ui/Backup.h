// The "Backup/Restore" dialog: makes backups of the working database and puts
// a chosen one back in its place. File work runs on worker threads; every list
// and database-object change happens on the user-interface thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "store/BackupCopy.h"
#include "store/RestoreList.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace orv {

class TPMDatabase;

class TBackup : public QDialog {
  Q_OBJECT

 public:
  // What the main window hands the dialog. A restore closes the object in
  // *Database and puts a new one there; the notifications tell every holder.
  struct TBinding {
    std::unique_ptr<TPMDatabase>* Database = nullptr;
    // Before the object is closed: release everything that holds its data
    // (the tabs, the in-memory quotes). Workers have been stopped already.
    std::function<void()> OnBeforeRestore;
    // After a restore, successful or not: take the object in *Database (hand
    // it to the quotes manager, reload, offer the upgrade of an older file).
    std::function<void(TPMDatabase& ADatabase)> OnAfterRestore;
  };

  // Shows the dialog modally; answers true.
  static bool Execute(TBinding ABinding, QWidget* AParent = nullptr);
  // The number of backups of the database at ADatabasePath.
  static int BackupsAvailable(const std::string& ADatabasePath, bool AVerifyVersion);

  explicit TBackup(TBinding ABinding, QWidget* AParent = nullptr);
  ~TBackup() override;

  // Dialog seams that tests replace: the comment box (false when cancelled),
  // a yes/no question and an error message.
  std::function<bool(QString& AComment)> AskComment;
  std::function<bool(const QString& AText)> Confirm;
  std::function<void(const QString& AText)> ShowError;
  // Called between the pages of every copy (tests cut copies short with it).
  TCopyProgress CopyProgress;

  // True while a copy runs: the dialog cannot be closed, both buttons are off.
  bool Waiting() const { return !FCanClose; }
  const TRestoreList& RestoreList() const { return FRestorelist; }

  QLineEdit* edDirectory;
  QLineEdit* edProvider;
  QLineEdit* edVersion;
  QPushButton* btnBackup;
  QLabel* LabelBackup;
  QProgressBar* Busy;
  QLabel* lbDatabaseVersion;
  QTableWidget* sgBackup;
  QPushButton* btnRestore;
  QLabel* labelRestore;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;

 private:
  void MakeBackup();
  void OnBackupDone(const std::string& AError);
  void RestoreSelected();
  // The backup of the current state is made: the chosen one is copied in.
  void StartRestoreCopy();
  // Keeps at most TRestoreList::MaxCount backups, the one restored among them.
  void TrimBackups();
  void OnRestoreCopied(const std::string& AError);
  void RestoreFailed(const std::string& AError);
  void Update();
  void UpdateGrid();
  void SetWaiting(bool AWaiting);
  void SizeColumns();
  std::string DatabasePath() const;

  TBinding FBinding;
  std::string FDatabasePath;
  TRestoreList FRestorelist;
  TRestore FBackupRestoreData;  // the backup being made or restored
  std::unique_ptr<TRestoreJob> FJob;
  bool FCanClose = true;
  bool FRowClicked = false;
};

// "d mmm yyyy hh:nn" of a date-time, as the grid shows a backup's date.
std::string BackupDateText(double ADatum);

}  // namespace orv
