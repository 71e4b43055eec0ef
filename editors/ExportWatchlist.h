// TExportWatchlist: writes a watch list (or every stock with a history) as a
// text file of one symbol per line into a chosen folder.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orv {

class TPMDatabase;

class TExportWatchlist : public QDialog {
  Q_OBJECT
 public:
  static int Execute(TPMDatabase& ADb, const std::string& AWatchlist, QWidget* AParent = nullptr);
  TExportWatchlist(TPMDatabase& ADb, const std::string& AWatchlist, QWidget* AParent = nullptr);

  void SetFolder(const std::string& AFolder);
  std::string FilePath() const { return FFile; }
  int WatchlistID() const { return FID; }
  QComboBox* Names() const { return FNames; }
  QRadioButton* AllButton() const { return FAll; }
  QCheckBox* IncludeInactive() const { return FInactive; }
  QPushButton* SaveButton() const { return FSave; }
  QLabel* ErrorLabel() const { return FError; }
  QString ErrorText() const;
  // Writes the file; closes on success, shows the error and stays otherwise.
  bool SaveClick();

 private:
  void Changed();
  void ShowError(const QString& AText);

  TPMDatabase& FDb;
  std::string FFolder;
  std::string FFile;
  int FID = 0;
  QRadioButton* FOne;
  QRadioButton* FAll;
  QComboBox* FNames;
  QLabel* FPath;
  QCheckBox* FInactive;
  QLabel* FError;
  QPushButton* FSave;
};

}  // namespace orv
