/*
 * A modal settings dialog over a TBinding: the read-only boxes show file locations and fixed
 * values, and four spin boxes edit settings in the record that Cache returns. Fill copies the
 * cached record into the widgets; spin box signals set FEdited only when FFilling is off, and
 * event() calls Fill again on each window activation until the user has edited something. Changed
 * builds a record from the cache plus the four spin box values, and Save stores it through the
 * binding only when it differs. Every close passes through done(), which offers unsaved changes;
 * OK first saves them without asking.
 */
#include "store/ui/KOVOSettingsBox.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "core/Addresses.h"
#include "core/DateTime.h"
#include "core/MyIniFile.h"
#include "core/Paths.h"
#include "core/ui/QtText.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Display-only fields: they show values but never feed into Changed.
QLineEdit* ReadOnlyEdit(const char* AName) {
  auto* e = new QLineEdit;
  e->setObjectName(AName);
  e->setReadOnly(true);
  return e;
}

// "dddd d mmm yyyy" with English names, e.g. "Monday 18 Dec 1961".
std::string LongDateString(TTradeDate ADate) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  // Adding 6 modulo 7 turns DayOfWeek's result into an index into kDays, so a result of 1 picks
  // "Sunday" and 7 picks "Saturday".
  return std::string(kDays[(DayOfWeek(ADate.AsDate()) + 6) % 7]) + " " + ADate.AsDateString();
}

}  // namespace

// The box lives on the stack only for the modal run. Cancel and the close button also return
// false, after done() has offered to save any changes.
bool TKOVOSettingsBox::Execute(const TBinding& ABinding, QWidget* AParent) {
  TKOVOSettingsBox box(ABinding, AParent);
  return box.exec() == QDialog::Accepted;
}

TKOVOSettingsBox::TBinding TKOVOSettingsBox::BindingFor(TPMDatabase& ADatabase,
                                                        const std::string& AIndexSymbol) {
  // Both lambdas capture ADatabase by reference, so the binding must not outlive the database
  // object.
  return {[&ADatabase]() -> TFSettings& { return ADatabase.Settings(); },
          [&ADatabase](const TFSettings& ASetting) { ADatabase.SettingsSave(ASetting); },
          AIndexSymbol};
}

bool TKOVOSettingsBox::Execute(TPMDatabase& ADatabase, const std::string& AIndexSymbol,
                               QWidget* AParent) {
  return Execute(BindingFor(ADatabase, AIndexSymbol), AParent);
}

// The explicit hints give the window only a title bar and a close button.
TKOVOSettingsBox::TKOVOSettingsBox(TBinding ABinding, QWidget* AParent)
    : QDialog(AParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      FBinding(std::move(ABinding)) {
  setObjectName("KOVOSettingsBox");
  setWindowTitle("Orvandel Settings");
  setFixedSize(733, 486);
  // The dialog is placed 80 pixels right of and 100 pixels below the parent's top-left corner.
  if (AParent) move(AParent->x() + 80, AParent->y() + 100);
  Confirm = [this](const QString& AText) {
    return QMessageBox::question(this, windowTitle(), AText, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };

  edHomePath = ReadOnlyEdit("edHomePath");
  edDatabasePath = ReadOnlyEdit("edDatabasePath");
  lbDatabaseVersion = new QLabel;
  lbDatabaseVersion->setObjectName("lbDatabaseVersion");
  edBackupDir = ReadOnlyEdit("edBackupDir");
  edHistoryFrom = ReadOnlyEdit("edHistoryFrom");
  lbReferenceTicker = new QLabel;
  lbReferenceTicker->setObjectName("lbReferenceTicker");
  edReferenceTicker = ReadOnlyEdit("edReferenceTicker");
  nbRiskFreeRate = new QDoubleSpinBox;
  nbRiskFreeRate->setObjectName("nbRiskFreeRate");
  nbRiskFreeRate->setDecimals(2);
  // The box shows a percentage: Fill multiplies the stored fraction by 100, and Changed divides it
  // again.
  nbRiskFreeRate->setRange(0.01, 100.0);
  nbRiskFreeRate->setSingleStep(0.01);
  nbRiskFreeRate->setLocale(QLocale::c());  // "." whatever the user's locale
  nbVolatility = new QSpinBox;
  nbVolatility->setObjectName("nbVolatility");
  nbVolatility->setRange(4, 20);
  lbADTLdays = new QLabel;
  lbADTLdays->setObjectName("lbADTLdays");
  nbVoidMax = new QSpinBox;
  nbVoidMax->setObjectName("nbVoidMax");
  nbVoidMax->setRange(1, 1000);
  nbVoidMax->setSingleStep(5);
  nbHistoricalThreads = new QSpinBox;
  nbHistoricalThreads->setObjectName("nbHistoricalThreads");
  nbHistoricalThreads->setRange(1, 50);
  nbHistoricalThreads->setSingleStep(5);
  edURLYahoo = ReadOnlyEdit("edURLYahoo");
  edURLSP500 = ReadOnlyEdit("edURLSP500");
  btnOK = new QPushButton("OK");
  btnOK->setObjectName("btnOK");
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");

  auto* grid = new QGridLayout;
  int row = 0;
  // Each call puts a label in column 0 and its field in column 1, then moves to the next row, so
  // the call order sets the row order.
  auto add = [&](QWidget* ALabel, QWidget* AField) {
    grid->addWidget(ALabel, row, 0);
    grid->addWidget(AField, row, 1);
    ++row;
  };
  auto label = [](const char* AText) { return new QLabel(AText); };
  add(label("Executable directory:"), edHomePath);
  add(label("Database:"), edDatabasePath);
  add(label("Database version:"), lbDatabaseVersion);
  add(label("Backup directory:"), edBackupDir);
  add(label("History from:"), edHistoryFrom);
  add(lbReferenceTicker, edReferenceTicker);
  add(label("Risk-free rate [%]:"), nbRiskFreeRate);
  add(label("Volatility smoothing [weeks]:"), nbVolatility);
  add(label("Average DTL [days]:"), lbADTLdays);
  add(label("Maximum void [days]:"), nbVoidMax);
  add(label("Maximum threads (HD):"), nbHistoricalThreads);
  add(label("URL Yahoo:"), edURLYahoo);
  add(label("URL S&&P500 constituents:"), edURLSP500);
  // Only the field column stretches, so the fields take any extra width.
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addStretch();
  top->addLayout(buttons);

  // Save(false) runs before accept(). The done() that accept() triggers then finds nothing
  // changed, because Save refreshes the cache, so it asks no question.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    Save(false);
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // An edit by the user, as opposed to a refill, keeps the boxes from being
  // refilled when the dialog is activated again.
  for (auto* box : {nbVolatility, nbVoidMax, nbHistoricalThreads})
    connect(box, &QSpinBox::valueChanged, this, [this] { FEdited = FEdited || !FFilling; });
  // This box gets its own connect because it is a QDoubleSpinBox and cannot share the loop's list
  // of QSpinBox pointers.
  connect(nbRiskFreeRate, &QDoubleSpinBox::valueChanged, this,
          [this] { FEdited = FEdited || !FFilling; });
  Fill();
}

void TKOVOSettingsBox::Fill() {
  // FFilling keeps the setValue calls below from counting as user edits; FEdited is cleared so the
  // next activation refills again.
  FFilling = true;
  FEdited = false;
  TFSettings& s = FBinding.Cache();
  // This writes into the cached record itself, so Changed later compares against a cache that
  // already carries this symbol.
  s.ReferenceSymbol = FBinding.IndexSymbol;
  edHomePath->setText(Q(MyExePath()));
  edDatabasePath->setText(Q(TMyIniFile::GetDatabasePath()));
  lbDatabaseVersion->setText(Q(s.Version));
  edBackupDir->setText(Q(TMyIniFile::GetBackupDirectory()));
  edHistoryFrom->setText(Q(LongDateString(s.HistoryStart)));
  lbReferenceTicker->setText(Q(s.ReferenceSymbolName + ":"));
  edReferenceTicker->setText(Q(FBinding.IndexSymbol));
  // A stored 0.0325 shows as 3.25.
  nbRiskFreeRate->setValue(static_cast<double>(s.RiskFreeRate) * 100.0);
  nbVolatility->setValue(s.VolatilitySmoothing);
  lbADTLdays->setText(QString::number(s.ADTLdays));
  nbVoidMax->setValue(s.MaximumVoid);
  nbHistoricalThreads->setValue(s.HistoricalThreads);
  edURLYahoo->setText(Q(TAddresses::YahooDownloadHost()));
  edURLSP500->setText(Q(TAddresses::SP500Article()));
  FFilling = false;
}

bool TKOVOSettingsBox::event(QEvent* AEvent) {
  // Each activation shows the values as they are now, unless the user has
  // started editing: those edits are not thrown away.
  if (AEvent->type() == QEvent::WindowActivate && !FEdited) Fill();
  return QDialog::event(AEvent);
}

bool TKOVOSettingsBox::Changed(TFSettings& ASetting) const {
  // Starting from a copy of the cache means every field not shown in a spin box is carried over
  // unchanged, and only the four boxes can make a difference.
  const TFSettings& cached = FBinding.Cache();
  ASetting = cached;
  // The reverse of Fill: 3.25 in the box becomes 0.0325f.
  ASetting.RiskFreeRate = static_cast<float>(nbRiskFreeRate->value() / 100.0);
  ASetting.VolatilitySmoothing = static_cast<int>(std::lround(nbVolatility->value()));
  ASetting.MaximumVoid = static_cast<int>(std::lround(nbVoidMax->value()));
  ASetting.HistoricalThreads = static_cast<int>(std::lround(nbHistoricalThreads->value()));
  return SettingsChanged(cached, ASetting);
}

void TKOVOSettingsBox::Save(bool Ask) {
  TFSettings s;
  // If nothing differs, Save returns here without asking, so closing an unchanged dialog raises no
  // question.
  if (!Changed(s)) return;
  // A "No" answer leaves the cache as it was; the dialog still closes.
  if (Ask && !Confirm("Settings have changed.\nSave new settings?")) return;
  FBinding.Save(s);
}

void TKOVOSettingsBox::done(int AResult) {
  // Every way out offers unsaved changes (OK has saved them already).
  Save(true);
  QDialog::done(AResult);
}

}  // namespace orv
