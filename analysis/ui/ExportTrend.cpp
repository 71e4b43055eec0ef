/*
 * Runs a modal dialog that writes the trend data of one watch list to a text file on a background
 * worker. The constructor fills the watch-list combo from the database, bounds the start week by
 * the index's last trading week, and keeps the read-only date field in step with the start week.
 * ExportClick loads quotes, fills FWatchlist and starts a TExportThread with the file path,
 * quotes, watch list and parameters. The worker reports progress to the bar and finishes through
 * DoTerminate. While FRunning is set, a second export is ignored and closeEvent and reject refuse
 * to close the dialog.
 */
#include "analysis/ui/ExportTrend.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/FileNames.h"
#include "core/StringNumberList.h"
#include "engine/Quotes.h"
#include "engine/ui/LoadQuotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

void TExportTrend::Execute(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
                           const std::string& AFolder, QWidget* AParent) {
  // The dialog lives on the stack, and exec blocks until it is closed; closing is refused while an
  // export runs.
  TExportTrend dlg(ADb, AQuotes, AIndex, AFolder, AParent);
  dlg.exec();
}

TExportTrend::TExportTrend(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
                           const std::string& AFolder, QWidget* AParent)
    : QDialog(AParent), FDb(ADb), FQuotes(AQuotes), FIndex(AIndex), FFolder(AFolder) {
  setObjectName("ExportTrend");
  setWindowTitle("Export trend as text file");
  // Plain text makes error strings show as written, never as rich text.
  Warn = [this](const QString& AText) {
    QMessageBox box(QMessageBox::Warning, windowTitle(), AText, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  // A false result means loading failed; ExportClick then shows FQuotes.LoadError().
  LoadQuotes = [this] { return TLoadQuotes::Execute(FQuotes, {}, this); };

  const TTrendExportParams defaults;
  cbWatchlist = new QComboBox(this);
  cbWatchlist->setObjectName("cbWatchlist");
  TStringNumberList names;
  FDb.WatchlistName(names);
  for (int i = 0; i < names.Count(); ++i)
    cbWatchlist->addItem(QString::fromStdString(names.Strings(i)));
  if (cbWatchlist->count() > 0) cbWatchlist->setCurrentIndex(0);
  cbInActive = new QCheckBox("Include inactive stocks", this);
  cbInActive->setChecked(true);
  auto box = [this](const char* AName, int AMin, int AMax, int AValue) {
    auto* b = new QSpinBox(this);
    b->setObjectName(AName);
    b->setRange(AMin, AMax);
    b->setValue(AValue);
    // With keyboard tracking off, valueChanged fires on Enter or focus loss, not on every typed
    // digit, so StartweekChange does not run on half-typed weeks.
    b->setKeyboardTracking(false);
    return b;
  };
  // If the index has no valid last trading date, the week of its last Friday bounds the start week
  // instead.
  const TTradeDate last =
      FIndex.LastTradingDate().IsValid() ? FIndex.LastTradingDate() : FIndex.LastFriday();
  // The floor of 1 keeps the spin box range valid: a Week() of 0 gives the range 1..1.
  const int lastWeek = std::max(1, static_cast<int>(last.Week()));
  nbTrendWeeks = box("nbTrendWeeks", 5, 5000, defaults.TrendWeeks);
  // The default is clipped to the range; for example, a default of 300 against lastWeek 250 starts
  // at 250.
  nbStartweek = box("nbStartweek", 1, lastWeek, std::min(defaults.StartWeek, lastWeek));
  edDate = new QLineEdit(this);
  edDate->setObjectName("edDate");
  edDate->setReadOnly(true);
  nbHP = box("nbHP", 1, 5000, defaults.HoldingPeriod);
  ProgressBar1 = new QProgressBar(this);
  // A range of 0..1 at value 0 shows an empty bar until an export sets the real range.
  ProgressBar1->setRange(0, 1);
  ProgressBar1->setValue(0);
  btnExport = new QPushButton("Export", this);
  btnExport->setObjectName("btnExport");
  lbSavedAs = new QLabel(this);
  lbSavedAs->setObjectName("lbSavedAs");
  lbSavedAs->setTextFormat(Qt::PlainText);

  auto* form = new QFormLayout;
  form->addRow("Watchlist:", cbWatchlist);
  form->addRow("", cbInActive);
  form->addRow("Trend weeks:", nbTrendWeeks);
  form->addRow("Startweek:", nbStartweek);
  form->addRow("Date:", edDate);
  form->addRow("Holding period:", nbHP);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(ProgressBar1);
  layout->addWidget(btnExport);
  layout->addWidget(lbSavedAs);

  connect(nbStartweek, &QSpinBox::valueChanged, this, [this] { StartweekChange(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  // The handler is connected after the spin box got its value, so it is called once here to fill
  // the date field.
  StartweekChange();
}

void TExportTrend::StartweekChange() {
  const TTradeDate d = FIndex.GetPortfolioDate(LTDoW, nbStartweek->value());
  // An invalid date for the week leaves the field empty.
  edDate->setText(d.IsValid() ? QString::fromStdString(d.AsDateString()) : QString());
}

void TExportTrend::ExportClick() {
  lbSavedAs->clear();
  const std::string name = cbWatchlist->currentText().toStdString();
  // Nothing happens when there is no watch list or an export is still running.
  if (name.empty() || FRunning) return;
  const int id = FDb.WatchlistID(name);
  std::error_code ec;
  // The error_code overload does not throw, and ec is not checked here.
  std::filesystem::create_directories(FFolder, ec);
  // The watch-list name becomes a file name inside the folder.
  const std::string path = PathInFolder(FFolder, name + "_Trend.txt").string();
  // Quotes are loaded before the watch list is read from them; on failure the export does not
  // start and FRunning stays false.
  if (!LoadQuotes()) {
    Warn(QString::fromStdString(FQuotes.LoadError()));
    return;
  }
  // Cleared so that entries from an earlier export do not carry over.
  FWatchlist.Clear();
  FQuotes.GetWatchlist(FWatchlist, id, cbInActive->isChecked());
  TTrendExportParams params;
  params.StartWeek = nbStartweek->value();
  params.HoldingPeriod = nbHP->value();
  params.TrendWeeks = nbTrendWeeks->value();
  FRunning = true;
  btnExport->setEnabled(false);
  // The floor of 1 keeps the range non-empty: an empty watch list gives 0..1.
  ProgressBar1->setRange(0, std::max(1, FWatchlist.Count()));
  ProgressBar1->setValue(0);
  // Both callbacks check their QPointer, so they do nothing once the bar or the dialog has been
  // destroyed.
  QPointer<QProgressBar> bar = ProgressBar1;
  QPointer<TExportTrend> self = this;
  TActiveThread::StartNew<TExportThread>(
      [self](TActiveThread* ASender) {
        if (self) self->DoTerminate(static_cast<TExportThread*>(ASender));
      },
      [bar](int ADone) {
        if (bar) bar->setValue(ADone);
      },
      path, FQuotes, FWatchlist, params, static_cast<int>(FIndex.LastFriday().Week()));
}

void TExportTrend::DoTerminate(TExportThread* AThread) {
  // FRunning is cleared before any warning, so the dialog can be closed again once the worker has
  // ended.
  btnExport->setEnabled(true);
  FRunning = false;
  // A non-empty Error() means failure: a warning appears and the saved-as label stays empty, as
  // ExportClick cleared it.
  if (!AThread->Error().empty()) {
    Warn(QString::fromStdString(AThread->Error()));
    return;
  }
  lbSavedAs->setText(QString::fromStdString("Saved as " + AThread->Path()));
}

void TExportTrend::closeEvent(QCloseEvent* AEvent) {
  if (FRunning) {
    // Ignoring the event keeps the window open.
    AEvent->ignore();
    Warn(WaitText);
    return;
  }
  QDialog::closeEvent(AEvent);
}

void TExportTrend::reject() {
  // This also covers the Escape key, which QDialog routes through reject.
  if (FRunning) {
    Warn(WaitText);
    return;
  }
  QDialog::reject();
}

}  // namespace orv
