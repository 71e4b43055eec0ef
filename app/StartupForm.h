// The startup wizard: shown when the configured database is missing or of
// another version; lets the user create a database, find one, open the demo
// database, or choose the upgrade. Only the startup outcome it leaves behind counts.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace orv {

class TStartupForm : public QDialog {
  Q_OBJECT

 public:
  enum TPage { tiInit = 0, tiBrowse = 1, tiFinish = 2 };

  // Runs the database check and, when needed, the wizard; leaves the outcome set.
  static void Execute();

  TStartupForm(std::uint16_t ACurrentDatabaseVersion, const QString& APath,
               QWidget* AParent = nullptr);

  // Asks the user for a file: AOpen true for an existing database, false for a
  // new one; answers "" when cancelled. Tests replace it.
  std::function<QString(bool AOpen, const QString& ACurrent)> FileChooser;
  // Asks a yes/no question (replacing an existing file); tests replace it.
  std::function<bool(const QString&)> Confirm;

  int CurrentPage() const;

  // The controls, by the names the rest of the program and the tests use.
  QLabel* lbNoValidDatabase;
  QRadioButton* rbNoCreate;
  QRadioButton* rbNoFind;
  QRadioButton* rbNoDemo;
  QRadioButton* rbUpdate;
  QPushButton* btnExit;
  QPushButton* btnInitNext;
  QLineEdit* edBrPath;
  QPushButton* btnBrowse;
  QPushButton* btnBrBack;
  QPushButton* btnBrNext;
  QCheckBox* cbFinish;
  QLabel* cbX;
  QLabel* lbError;
  QPushButton* btnFiBack;
  QPushButton* btnFinish;

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void FormShow();
  void GoToPage(TPage APage);
  void Reset();
  void Finish();
  // True when the database was created or found and its path configured.
  bool DatabaseCreateOrFind(const QString& APath, bool VerifyOnly);
  // Builds the demo database when missing, then opens it as a found one.
  bool OpenDemo();
  // Creating over a file that exists needs the user's yes.
  bool ReplaceAllowed(const QString& APath);
  void ShowError(const QString& AText);
  void BrowseClick();
  QString DefaultFileChooser(bool AOpen, const QString& ACurrent);

  std::uint16_t FCurrentDatabaseVersion;
  QString FCheckedPath;  // the file the startup check looked at
  QStackedWidget* FPages;
  bool FShown = false;
};

}  // namespace orv
