// TWatchlistSaveOrDelete: the confirmation before a watch list is stored or
// deleted. It warns before an overwrite and names the game plans that use the
// list; a name that would store nothing is refused in the dialog.
#pragma once

#include <QDialog>
#include <string>

#include "store/SymbolLists.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orv {

class TPMDatabase;

class TWatchlistSaveOrDelete : public QDialog {
  Q_OBJECT
 public:
  // The result of a save over an existing list; callers tell only cancel apart.
  static constexpr int mrOverwrite = 2;

  // Runs the dialog; on any result but cancel AWLName receives the final name.
  static int Execute(TPMDatabase& ADb, bool ADoSave, std::string& AWLName,
                     TSymbolSortList& ADetails, QWidget* AParent = nullptr);

  TWatchlistSaveOrDelete(TPMDatabase& ADb, bool ADoSave, const std::string& AWLName,
                         TSymbolSortList& ADetails, QWidget* AParent = nullptr);

  // Trims the name and tells whether it is free (false: the overwrite warning shows).
  bool InitSave();
  void InitDelete();
  void OkClick();

  std::string Name() const;
  QLineEdit* NameEdit() const { return FName; }
  QString MessageText() const;
  bool MessageIsRed() const { return FRed; }
  QString PlansCaption() const;
  QStringList Plans() const;
  bool PlansVisible() const;
  QPushButton* OkButton() const { return FOk; }

 private:
  void SetMessage(const QString& AText, bool ARed);
  void ShowPlans();

  TPMDatabase& FDb;
  bool FDoSave;
  TSymbolSortList& FDetails;
  bool FExists = false;
  std::string FCheckedName;  // the name the last check saw
  bool FRed = false;
  QLabel* FMessage;
  QLineEdit* FName;
  QLabel* FPlansLabel;
  QPlainTextEdit* FPlans;
  QPushButton* FOk;
  QPushButton* FCancel;
};

}  // namespace orv
