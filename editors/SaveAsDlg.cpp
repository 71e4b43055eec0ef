/*
 * Asks for the name a game plan is saved under, in a modal dialog. Execute builds the dialog
 * around the current name and runs it. It writes the name back only when the user clicks Save and
 * the name is not blank.
 */
#include "editors/SaveAsDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/GameplanStore.h"

namespace orv {

bool TSaveAsDlg::Execute(std::string& AName, const QString& ATitle, QWidget* AParent) {
  TSaveAsDlg dlg(AName, ATitle, AParent);
  if (dlg.exec() != QDialog::Accepted) return false;
  // Trimming happens before the empty check, so a name of only spaces counts as empty, and "  a  "
  // is saved as "a".
  const std::string name = dlg.FName->text().trimmed().toStdString();
  if (name.empty()) return false;
  AName = name;
  return true;
}

TSaveAsDlg::TSaveAsDlg(const std::string& AName, const QString& ATitle, QWidget* AParent)
    : QDialog(AParent) {
  setObjectName("SaveAsDlg");
  setWindowTitle(ATitle);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Save as:"));
  FName = new QLineEdit(QString::fromStdString(AName));
  FName->setObjectName("SaveAsName");
  // The same limit the command line's plan import keeps.
  FName->setMaxLength(MaxGameplanNameLength);
  FName->setMinimumWidth(260);
  row->addWidget(FName, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* save = new QPushButton("Save");
  // As the default button, Save is pressed by Enter in the name box.
  save->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace orv
