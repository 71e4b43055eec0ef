// TDlgEditCompany ("Edit symbol information"): edits the catalogue entries
// that lack a name, sector, industry or exchange, one at a time, over
// TCompanyEdit.
#pragma once

#include <QDialog>
#include <functional>

#include "marketdata/CompanyEdit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orv {

class TPMDatabase;

class TDlgEditCompany : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgEditCompany(TPMDatabase& ADatabase, QWidget* AParent = nullptr);
  // Shows the warning "No companies with incomplete data found." when there
  // is nothing to edit.
  static void Execute(TPMDatabase& ADatabase, QWidget* AParent = nullptr);

  bool HasEntries() const { return FHasEntries; }
  TCompanyEdit& Edit() { return FEdit; }
  // Moves (after the question when the entry changed).
  void Navigate(TParseSelect AMove, int AIndex = 0);
  void Search(const QString& AText);
  QLineEdit* SymbolField() const { return FSymbol; }
  QLineEdit* NameField() const { return FName; }
  QComboBox* SectorBox() const { return FSector; }
  QComboBox* IndustryBox() const { return FIndustry; }
  QComboBox* ExchangeBox() const { return FExchange; }
  QComboBox* SecurityBox() const { return FSecurity; }
  QLineEdit* SearchField() const { return FSearch; }
  // The question before leaving a changed entry; replaceable in tests.
  std::function<bool(const QString&)> AskYesNo;

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void ShowEntry();
  void FillIndustries();
  // Asks about unapplied changes; applies on yes.
  void AskApply();
  void UpdateButtons();

  TCompanyEdit FEdit;
  bool FHasEntries = false;
  bool FLoading = false;
  QLineEdit* FSymbol;
  QLineEdit* FName;
  QComboBox* FSector;
  QComboBox* FIndustry;
  QComboBox* FExchange;
  QComboBox* FSecurity;
  QCheckBox* FADR;
  QLineEdit* FSearch;
  QPushButton* FApply;
  QPushButton* FDiscard;
};

}  // namespace orv
