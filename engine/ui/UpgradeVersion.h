// TUpgradeVersion: the modal "Upgrade database" dialog. It runs the upgrade of
// the open database on a worker, ticks its three stages and, when the sector
// download or anything else fails, offers "Retry" or "Cancel".
#pragma once

#include <QDialog>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace orv {

class TPMDatabase;
struct TUpgradeOutcome;

class TUpgradeVersion : public QDialog {
  Q_OBJECT

 public:
  // True when the database has the required version, already (nothing is
  // shown) or after the upgrade; false when the user cancelled after a failure.
  static bool Execute(TPMDatabase& ADb, QWidget* AParent = nullptr);

  explicit TUpgradeVersion(TPMDatabase& ADb, QWidget* AParent = nullptr);
  ~TUpgradeVersion() override;

  // For tests and screenshots.
  QCheckBox* cbDatabase() const { return FDatabase; }
  QCheckBox* cbSectors() const { return FSectors; }
  QCheckBox* cbCompanies() const { return FCompanies; }
  QLabel* Message() const { return FMessage; }
  QPushButton* btnOk() const { return FOk; }
  QPushButton* btnRetry() const { return FRetry; }
  QFrame* loError() const { return FError; }
  QLabel* ErrorLine() const { return FErrorLine; }

  static constexpr const char* InternetErrorLine =
      "Internet error: unable to download sector information.";
  bool Running() const { return FRunning; }
  bool UpdateError() const { return FUpdateError; }

  // The next run (on show, and on "Retry").
  void Go();

  void reject() override;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void SendMessage(const QString& AText);
  void UpdateStage(int AStage);
  void OnTerminateThread();

  TPMDatabase& FDb;
  std::shared_ptr<TUpgradeOutcome> FOutcome;
  bool FUpdateError = false;
  bool FRunning = false;
  bool FStarted = false;
  QCheckBox* FDatabase;
  QCheckBox* FSectors;
  QCheckBox* FCompanies;
  QLabel* FMessage;
  QProgressBar* FWait;
  QPushButton* FOk;
  QPushButton* FRetry;
  QFrame* FError;
  QLabel* FErrorLine;
};

}  // namespace orv
