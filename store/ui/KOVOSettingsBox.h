// The settings dialog: shows where the program's files are and lets the user
// change the editable system settings; unsaved changes are offered for saving
// however the dialog is closed.
#pragma once

#include <QDialog>
#include <functional>

#include "store/Settings.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orv {

class TPMDatabase;

class TKOVOSettingsBox : public QDialog {
  Q_OBJECT

 public:
  // Where the dialog reads and stores the settings. Save stores the whole
  // record and refreshes the cache.
  struct TBinding {
    std::function<TFSettings&()> Cache;
    std::function<void(const TFSettings&)> Save;
    std::string IndexSymbol;  // the symbol of the index series in use
  };

  // Shows the dialog modally; true when it was closed with "OK".
  static bool Execute(const TBinding& ABinding, QWidget* AParent = nullptr);
  // The same over the database object's cached settings.
  static bool Execute(TPMDatabase& ADatabase, const std::string& AIndexSymbol,
                      QWidget* AParent = nullptr);
  static TBinding BindingFor(TPMDatabase& ADatabase, const std::string& AIndexSymbol);

  explicit TKOVOSettingsBox(TBinding ABinding, QWidget* AParent = nullptr);

  // Asks a yes/no question; tests replace it.
  std::function<bool(const QString&)> Confirm;

  // The record the boxes describe, and whether it differs from the cache.
  bool Changed(TFSettings& ASetting) const;
  void Save(bool Ask);

  QLineEdit* edHomePath;
  QLineEdit* edDatabasePath;
  QLabel* lbDatabaseVersion;
  QLineEdit* edBackupDir;
  QLineEdit* edHistoryFrom;
  QLabel* lbReferenceTicker;
  QLineEdit* edReferenceTicker;
  QDoubleSpinBox* nbRiskFreeRate;
  QSpinBox* nbVolatility;
  QLabel* lbADTLdays;
  QSpinBox* nbVoidMax;
  QSpinBox* nbHistoricalThreads;
  QLineEdit* edURLYahoo;
  QLineEdit* edURLSP500;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void done(int AResult) override;

 protected:
  bool event(QEvent* AEvent) override;

 private:
  void Fill();

  TBinding FBinding;
  bool FFilling = false;  // the boxes are being refilled, not edited
  bool FEdited = false;   // the user changed a box since the last fill
};

}  // namespace orv
