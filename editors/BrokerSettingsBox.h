// TBrokerSettingsBox: the modal "Broker & tax settings" dialog. It picks the
// active broker profile, edits its five values, saves them under a name and
// deletes profiles; the decisions live in TBrokerSettings.
#pragma once

#include <QDialog>
#include <functional>

#include "store/BrokerSettings.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace orv {

class TBrokerSettingsBox : public QDialog {
  Q_OBJECT
 public:
  // Shows the dialog; true when it closed with "Ok". AOnChanged (may be
  // empty) runs after a profile was saved or the active one deleted.
  static bool Execute(TPMDatabase& ADb, QWidget* AParent = nullptr,
                      std::function<void()> AOnChanged = {});

  TBrokerSettingsBox(TPMDatabase& ADb, QWidget* AParent = nullptr);

  // The message boxes, replaceable for tests: a warning, an OK/Cancel
  // question, and the name dialog (false when cancelled).
  std::function<void(const QString&)> Warn;
  std::function<bool(const QString&)> Confirm;
  std::function<bool(const QString& ATitle, QString& AName)> AskName;
  std::function<void()> OnChanged;

  void Initialize();
  void OkSaveClick();
  void DeleteClick();
  void done(int AResult) override;

  QComboBox* BrokerList() const { return cbSelectBroker; }
  QDoubleSpinBox* TransactionCosts() const { return nbTransactionCosts; }
  QSpinBox* IMR() const { return nbIMR; }
  QDoubleSpinBox* BorrowCosts() const { return nbBorrowCosts; }
  QSpinBox* SCV() const { return nbSCV; }
  QSpinBox* DividendTax() const { return nbDividendTax; }
  QPushButton* DeleteButton() const { return btnDelete; }
  const TBrokerSettings& Settings() const { return FSettings; }

 protected:
  void showEvent(QShowEvent* AEvent) override;

 private:
  void SetControls();
  TFBroker GetControls() const;
  bool Save();

  TPMDatabase& FDb;
  TBrokerSettings FSettings;
  bool FInitialized = false;
  QComboBox* cbSelectBroker;
  QDoubleSpinBox* nbTransactionCosts;
  QSpinBox* nbIMR;
  QDoubleSpinBox* nbBorrowCosts;
  QSpinBox* nbSCV;
  QSpinBox* nbDividendTax;
  QPushButton* btnOkSave;
  QPushButton* btnCancel;
  QPushButton* btnDelete;
};

}  // namespace orv
