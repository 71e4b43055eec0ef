// The "Price files" part of the provider choice: the folder of daily price
// files with its chooser, and the check of that folder (files found, layouts,
// first and last date, index files, refused files) run off the user-interface
// thread, since a folder may hold thousands of files.
#pragma once

#include <QGroupBox>
#include <QString>
#include <string>
#include <vector>

#include "marketdata/PriceFolderCheck.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

class TPriceFilesPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit TPriceFilesPanel(QWidget* AParent = nullptr);

  // Shows AFolder and checks it (an empty folder is not checked).
  void SetFolder(const QString& AFolder);
  QString Folder() const { return FFolderText; }
  // A check is running; its lines read "Checking ..." until it ends.
  bool Checking() const { return FChecking; }
  // The last finished check of the folder shown.
  const TPriceFolderCheck& Check() const { return FCheck; }
  // The folder can be taken: checked, found and holding price files.
  bool Usable() const { return !FChecking && !FFolderText.isEmpty() && FCheck.Valid; }

  // The refused files, one a line: the count, the first few with their
  // reasons, "and N more" for the rest.
  static QString RefusedSummary(const TPriceFolderCheck& ACheck);
  // The subfolders of ADir (its index folder left out) that hold ".txt" or
  // ".csv" files, sorted: bulk downloads often unpack into such folders,
  // which the provider does not descend into.
  static std::vector<std::string> SubfoldersWithFiles(const std::string& ADir);

  // For tests.
  QLineEdit* FolderField() const { return FFolder; }
  QPushButton* BrowseButton() const { return FBrowse; }
  QLabel* FilesLine() const { return FFiles; }
  QLabel* LayoutsLine() const { return FLayouts; }
  QLabel* FirstLine() const { return FFirst; }
  QLabel* LastLine() const { return FLast; }
  QLabel* IndexLine() const { return FIndex; }
  QLabel* RefusedLine() const { return FRefused; }
  // Under an unusable folder: the subfolders that hold files.
  QLabel* SubfoldersLine() const { return FSubfolders; }

 signals:
  // The folder changed, a check started or a check ended.
  void StateChanged();

 private:
  void StartCheck();
  void ShowCheck();
  void ClearLines(const QString& AFilesText, bool AOk);

  QString FFolderText;
  TPriceFolderCheck FCheck;
  std::vector<std::string> FFoundSubfolders;
  bool FChecking = false;
  // Counts the checks started: only the newest one's answer is shown.
  unsigned FGeneration = 0;

  QLineEdit* FFolder;
  QPushButton* FBrowse;
  QLabel* FFiles;
  QLabel* FLayouts;
  QLabel* FFirst;
  QLabel* FLast;
  QLabel* FIndex;
  QLabel* FRefusedLabel;
  QLabel* FRefused;
  QLabel* FSubfolders;
};

}  // namespace orv
