// TPortfolioLatestExport: the "Export latest portfolio" dialog - where, and
// with which weighting, the current portfolio is written.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "analysis/PortfolioLatest.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orv {

struct TPortfolioLatestExportRecord {
  std::string Gameplan, Datum, Path;
  TWeightingSet WeightingSet = WeightingBit(twEqual) | WeightingBit(twPrice);
  TWeighting WeightingSelected = twEqual;
};

class TPortfolioLatestExport : public QDialog {
  Q_OBJECT
 public:
  // On "OK" AData takes the chosen path and weighting and the answer is true.
  static bool Execute(TPortfolioLatestExportRecord& AData, const std::string& AFolder,
                      QWidget* AParent = nullptr);

  TPortfolioLatestExport(const TPortfolioLatestExportRecord& AData, const std::string& AFolder,
                         QWidget* AParent = nullptr);

  // The save dialog, replaceable for tests (empty: cancelled).
  std::function<QString(const QString& AInitial)> AskSavePath;

  void BrowseClick();
  void OkClick();
  const TPortfolioLatestExportRecord& Data() const { return FData; }
  QComboBox* Weighting() const { return cbWeighting; }
  QLineEdit* SaveAs() const { return edSaveAs; }

 private:
  TPortfolioLatestExportRecord FData;
  QLabel* lbGameplan;
  QLabel* lbDate;
  QComboBox* cbWeighting;
  QLineEdit* edSaveAs;
  QPushButton* btnBrowse;
};

// Writes the latest-portfolio file for AData from APortfolio; raises with the path on failure.
void ExportLatestPortfolio(const TPortfolioLatestExportRecord& AData,
                           const TLatestPortfolio& APortfolio);

}  // namespace orv
