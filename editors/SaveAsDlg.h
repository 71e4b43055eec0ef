// TSaveAsDlg: the small dialog that asks the name a game plan is saved under.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace orv {

class TSaveAsDlg : public QDialog {
  Q_OBJECT
 public:
  // False on "Cancel" or an empty name; else AName holds the entered name.
  static bool Execute(std::string& AName, const QString& ATitle, QWidget* AParent = nullptr);

  TSaveAsDlg(const std::string& AName, const QString& ATitle, QWidget* AParent = nullptr);
  QLineEdit* NameEdit() const { return FName; }

 private:
  QLineEdit* FName;
};

}  // namespace orv
