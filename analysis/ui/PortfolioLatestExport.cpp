/*
 * Edits a copy of a TPortfolioLatestExportRecord: the user picks one of the weightings flagged in
 * WeightingSet and a save path. Execute copies the edited record back only when OK is pressed, so
 * Cancel leaves the caller's record unchanged. ExportLatestPortfolio then writes
 * LatestPortfolioText for the selected weighting to AData.Path.
 */
#include "analysis/ui/PortfolioLatestExport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/FileNames.h"

namespace orv {

bool TPortfolioLatestExport::Execute(TPortfolioLatestExportRecord& AData,
                                     const std::string& AFolder, QWidget* AParent) {
  TPortfolioLatestExport dlg(AData, AFolder, AParent);
  // On Cancel or close the result is false and AData is left as it was.
  if (dlg.exec() != QDialog::Accepted) return false;
  AData = dlg.Data();
  return true;
}

TPortfolioLatestExport::TPortfolioLatestExport(const TPortfolioLatestExportRecord& AData,
                                               const std::string& AFolder, QWidget* AParent)
    : QDialog(AParent), FData(AData) {
  setObjectName("PortfolioLatestExport");
  setWindowTitle("Export latest portfolio");
  AskSavePath = [this](const QString& AInitial) {
    QFileDialog dlg(this, "Save as", AInitial, "Excel (*.csv)");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix appends .csv when a name is typed without it.
    dlg.setDefaultSuffix("csv");
    // Returns an empty string when cancelled or when nothing was selected; BrowseClick then keeps
    // the current path.
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().first()
               : QString();
  };
  lbGameplan = new QLabel(QString::fromStdString(FData.Gameplan), this);
  lbGameplan->setTextFormat(Qt::PlainText);
  lbDate = new QLabel(QString::fromStdString(FData.Datum), this);
  cbWeighting = new QComboBox(this);
  cbWeighting->setObjectName("cbWeighting");
  // Only weightings whose bit is set are listed, in the order Equal, Price, Optimized; each item's
  // data holds the enum value.
  for (TWeighting w : {twEqual, twPrice, twOptimized})
    if (FData.WeightingSet & WeightingBit(w))
      cbWeighting->addItem(WeightingText[w], static_cast<int>(w));
  cbWeighting->setCurrentIndex(0);
  // The change handler is connected later, so the first listed weighting is stored here by hand;
  // with an empty set, WeightingSelected keeps the value passed in.
  if (cbWeighting->count() > 0)
    FData.WeightingSelected = static_cast<TWeighting>(cbWeighting->itemData(0).toInt());
  edSaveAs = new QLineEdit(this);
  edSaveAs->setObjectName("edSaveAs");
  // The proposed name is made safe and stays inside the documents folder.
  edSaveAs->setText(QString::fromStdString(
      PathInFolder(AFolder, FData.Gameplan + "_" + FData.Datum + ".csv").string()));
  edSaveAs->setMinimumWidth(320);
  btnBrowse = new QPushButton(". . . .", this);
  auto* save = new QHBoxLayout;
  save->addWidget(edSaveAs, 1);
  save->addWidget(btnBrowse);
  auto* form = new QFormLayout;
  form->addRow("Gameplan:", lbGameplan);
  form->addRow("Portfolio date: ", lbDate);
  form->addRow("Weighting:", cbWeighting);
  form->addRow("Save as:", save);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);

  connect(cbWeighting, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
    // An index of -1, which a cleared combo reports, is ignored.
    if (AIndex >= 0)
      FData.WeightingSelected = static_cast<TWeighting>(cbWeighting->itemData(AIndex).toInt());
  });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPortfolioLatestExport::BrowseClick() {
  const QString path = AskSavePath(edSaveAs->text());
  if (path.isEmpty()) return;
  FData.Path = path.toStdString();
  edSaveAs->setText(path);
}

void TPortfolioLatestExport::OkClick() {
  // The field's text is taken as it stands, so a typed path counts as much as a browsed one.
  FData.Path = edSaveAs->text().toStdString();
  accept();
}

void ExportLatestPortfolio(const TPortfolioLatestExportRecord& AData,
                           const TLatestPortfolio& APortfolio) {
  // The portfolio date comes from APortfolio, not from AData.Datum.
  WriteTextFile(AData.Path, LatestPortfolioText(AData.Gameplan, APortfolio.PortfolioDate(),
                                                AData.WeightingSelected,
                                                APortfolio.GetPortfolio(AData.WeightingSelected)));
}

}  // namespace orv
