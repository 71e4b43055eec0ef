/*
 * Runs a parameter sweep of a game plan from a window and shows the results as heat maps.
 * CreateControls builds the choices. Start parses the chosen axes' values, lets OnPrepare ready
 * the plan, builds the settings and hands them to a TRun, whose worker thread runs TSweep. The
 * worker reports progress and its end through queued calls tagged with the run's serial, so
 * Progressed and Finished run on the window's thread and ignore an older run. FSweep keeps the
 * last run alive after it ends, so ShowMap, Result and Activate can read its grid and results
 * until the next Start replaces it.
 */
#include "editors/SweepDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "editors/DatePicker.h"
#include "editors/SweepHeatMap.h"
#include "engine/Curves.h"

namespace orv {

namespace {

// A fixed English (United States) locale keeps the figures independent of the system locale:
// 1234.5 with one decimal reads "1,234.5".
QString NumberText(double AValue, int ADecimals = 0) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(AValue, 'f', ADecimals);
}

// Converts through year, month and day, the form both date types share; FromQDate goes the other
// way.
QDate ToQDate(TTradeDate ADate) {
  int y = 0, m = 0, d = 0;
  TDatePicker::ToYMD(ADate, y, m, d);
  return QDate(y, m, d);
}

TTradeDate FromQDate(const QDate& ADate) {
  return TDatePicker::FromYMD(ADate.year(), ADate.month(), ADate.day());
}

// The wallet curves a sweep runs; the optimised ones need their weighting
// ratios computed first, which a sweep does not do.
bool SweptCurve(TCurve ACurve) {
  switch (ACurve) {
    case tcCompFridayEW:
    case tcCompMondayEW:
    case tcCompPW:
    case tcConstMondayCashEW:
    case tcConstMondayStockEW:
    case tcConstMondayCashPW:
    case tcConstMondayStockPW:
    case tcConstFridayCashEW:
      return true;
    default:
      return false;
  }
}

// The most values of one axis: more rows than a window shows help nobody.
constexpr int MaxAxisValues = 100;

}  // namespace

// ---------------------------------------------------------------- window

TSweepDialog::TSweepDialog(TPMDatabase& ADb, TQuotesManager& AQuotes, const TSnP500& AIndex,
                           std::vector<TSweepChoice> AParameters, QWidget* AParent)
    : QDialog(AParent, Qt::Window),
      FDb(ADb),
      FQuotes(AQuotes),
      FIndex(AIndex),
      FParameters(std::move(AParameters)) {
  setObjectName("SweepDialog");
  setWindowTitle(Caption);
  CreateControls();
}

TSweepDialog::~TSweepDialog() { StopAndWait(); }

void TSweepDialog::CreateControls() {
  auto* outer = new QVBoxLayout(this);

  auto* choice = new QGroupBox("Variants");
  auto* form = new QGridLayout(choice);
  // Row 0 of the grid holds the row axis and row 1 the column axis; the index i picks the matching
  // controls in each two-element array.
  const char* axisCaptions[2] = {"Rows:", "Columns:"};
  for (int i = 0; i < 2; ++i) {
    FParameter[i] = new QComboBox;
    FParameter[i]->setObjectName(QString("Parameter%1").arg(i + 1));
    // Only the column combo gets "(none)" as item 0, so its items sit one place after their
    // FParameters index; Chosen undoes that offset.
    if (i == 1) FParameter[i]->addItem("(none)");
    for (const TSweepChoice& p : FParameters) FParameter[i]->addItem(p.Caption);
    FValues[i] = new QLineEdit;
    FValues[i]->setObjectName(QString("Values%1").arg(i + 1));
    FValues[i]->setToolTip("Values separated by commas, or from:to:step");
    // Wide enough for five four-digit values, as in the sample text.
    FValues[i]->setMinimumWidth(
        QFontMetrics(font()).horizontalAdvance("0000, 0000, 0000, 0000, 0000"));
    FRange[i] = new QLabel;
    FRange[i]->setTextFormat(Qt::PlainText);
    auto* caption = new QLabel(axisCaptions[i]);
    form->addWidget(caption, i, 0);
    form->addWidget(FParameter[i], i, 1);
    form->addWidget(new QLabel("Values:"), i, 2);
    form->addWidget(FValues[i], i, 3);
    form->addWidget(FRange[i], i, 4);
    // Picking a parameter refills its value box with that parameter's offered values and shows its
    // range.
    connect(FParameter[i], &QComboBox::currentIndexChanged, this,
            [this, i] { OnParameterChange(i); });
  }
  form->setColumnStretch(3, 1);

  FCurve = new QComboBox;
  FCurve->setObjectName("Curve");
  for (int c = 0; c < CurveCount; ++c) {
    const auto curve = static_cast<TCurve>(c);
    // The item's data is the curve's enum value; Start reads it back with currentData to set the
    // sweep's single curve.
    if (SweptCurve(curve)) FCurve->addItem(QString::fromUtf8(CurveLongName(curve)), c);
  }
  FSplitSwitch = new QCheckBox("Split date:");
  FSplitSwitch->setObjectName("SplitSwitch");
  FSplitSwitch->setToolTip(
      "Figures before the date (in-sample) and from it (out-of-sample) side by side");
  FSplitDate = new QDateEdit;
  FSplitDate->setObjectName("SplitDate");
  FSplitDate->setDisplayFormat("d MMM yyyy");
  FSplitDate->setCalendarPopup(true);
  FSplitDate->setEnabled(false);
  // The date edit is enabled exactly while the switch is checked; EnableChoices keeps the same
  // rule when it re-enables the controls.
  connect(FSplitSwitch, &QCheckBox::toggled, FSplitDate, &QWidget::setEnabled);
  form->addWidget(new QLabel("Curve:"), 2, 0);
  form->addWidget(FCurve, 2, 1);
  auto* split = new QHBoxLayout;
  split->addWidget(FSplitSwitch);
  split->addWidget(FSplitDate);
  split->addStretch();
  form->addLayout(split, 2, 3, 1, 2);
  outer->addWidget(choice);

  auto* run = new QHBoxLayout;
  FRun = new QPushButton("Run");
  FRun->setObjectName("SweepRun");
  FStop = new QPushButton("Stop");
  FStop->setObjectName("SweepStop");
  FStop->setEnabled(false);
  FProgress = new QProgressBar;
  FProgress->setObjectName("SweepProgress");
  // A range of 0 to 1 at value 0 shows an empty bar before the first run, where a range of 0 to 0
  // would show Qt's busy indicator.
  FProgress->setRange(0, 1);
  FProgress->setValue(0);
  FStatus = new QLabel;
  FStatus->setObjectName("SweepStatus");
  FStatus->setTextFormat(Qt::PlainText);
  run->addWidget(FRun);
  run->addWidget(FStop);
  run->addWidget(FProgress, 1);
  run->addWidget(FStatus, 1);
  outer->addLayout(run);
  connect(FRun, &QPushButton::clicked, this, [this] { Start(); });
  connect(FStop, &QPushButton::clicked, this, [this] { Stop(); });

  auto* show = new QHBoxLayout;
  show->addWidget(new QLabel("Show:"));
  FFigures = new QButtonGroup(this);
  const char* figureCaptions[3] = {"MAR", "CAGR", "Max drawdown"};
  for (int f = 0; f < 3; ++f) {
    auto* button = new QRadioButton(figureCaptions[f]);
    button->setObjectName(QString("Figure%1").arg(f));
    FFigures->addButton(button, f);
    show->addWidget(button);
  }
  // Each button's id is its TFigure value (0 is sfMAR), so checkedId can be cast straight to a
  // TFigure in ShowMap.
  FFigures->button(sfMAR)->setChecked(true);
  show->addStretch();
  outer->addLayout(show);
  // idToggled fires for the button turned off as well as the one turned on; the AOn filter redraws
  // once per change.
  connect(FFigures, &QButtonGroup::idToggled, this, [this](int, bool AOn) {
    if (AOn) ShowMap();
  });

  auto* maps = new QHBoxLayout;
  FInSample = new TSweepHeatMap;
  FInSample->setObjectName("InSample");
  FOutOfSample = new TSweepHeatMap;
  FOutOfSample->setObjectName("OutOfSample");
  // Shown by Start only when the sweep has a split date.
  FOutOfSample->hide();
  FInSample->OnActivate = [this](int r, int c) { Activate(r, c); };
  FOutOfSample->OnActivate = [this](int r, int c) { Activate(r, c); };
  maps->addWidget(FInSample, 1);
  maps->addWidget(FOutOfSample, 1);
  outer->addLayout(maps, 1);

  // Rows default to the first parameter. Columns default to the second when there are two or more
  // parameters (combo item 2, after "(none)"), else to "(none)". The explicit OnParameterChange
  // calls fill the value boxes even when the index did not change and no signal fired.
  if (!FParameters.empty()) {
    FParameter[0]->setCurrentIndex(0);
    OnParameterChange(0);
    FParameter[1]->setCurrentIndex(FParameters.size() > 1 ? 2 : 0);
    OnParameterChange(1);
  }
  resize(900, 560);
}

// Returns a pointer into FParameters, or nullptr for "(none)" or no selection. Example: column
// combo index 2 gives item 1, the second parameter; index 0 gives -1 and so nullptr.
const TSweepChoice* TSweepDialog::Chosen(int AIndex) const {
  const int item = FParameter[AIndex]->currentIndex() - (AIndex == 1 ? 1 : 0);
  if (item < 0 || item >= static_cast<int>(FParameters.size())) return nullptr;
  return &FParameters[static_cast<std::size_t>(item)];
}

void TSweepDialog::OnParameterChange(int AIndex) {
  const TSweepChoice* p = Chosen(AIndex);
  // With "(none)" the value box is disabled and emptied, so no stale values stay behind.
  FValues[AIndex]->setEnabled(p != nullptr);
  FValues[AIndex]->setText(p ? p->Values : QString());
  FRange[AIndex]->setText(p ? QString("%1 to %2").arg(NumberText(p->Min), NumberText(p->Max))
                            : QString());
}

QRadioButton* TSweepDialog::FigureButton(TFigure AFigure) const {
  return qobject_cast<QRadioButton*>(FFigures->button(AFigure));
}

void TSweepDialog::SetPlan(const TFGameplans& APlan) {
  FPlan = APlan;
  const TTradeDate start = APlan.Backtest.Start_Date, end = APlan.Backtest.End_Date;
  // An unset or empty back-test period leaves the split date's range as it was; the plan is still
  // stored.
  if (!start.IsValid() || !end.IsValid() || !(start < end)) return;
  // Blocks the date edit's signals while setDateRange and setDate may move the date.
  const QSignalBlocker block(FSplitDate);
  const QDate previous = FSplitDate->date();
  // The split must leave at least one day on each side: it lies from the day after the start to
  // the day before the end.
  FSplitDate->setDateRange(ToQDate(start).addDays(1), ToQDate(end).addDays(-1));
  // A split the user chose stays while it fits; else the first two thirds
  // are in-sample.
  if (!FSplitSwitch->isChecked() || previous < FSplitDate->minimumDate() ||
      previous > FSplitDate->maximumDate())
    FSplitDate->setDate(ToQDate(start).addDays(ToQDate(start).daysTo(ToQDate(end)) * 2 / 3));
}

void TSweepDialog::ShowMessage(const QString& AText) {
  if (OnMessage) {
    OnMessage(AText);
    return;
  }
  // Plain text keeps error strings from being read as rich text.
  QMessageBox box(QMessageBox::Warning, Caption, AText, QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TSweepDialog::closeEvent(QCloseEvent* AEvent) {
  // Closing stops the workers; the completed variants stay for the next look.
  Stop();
  QDialog::closeEvent(AEvent);
}

// Escape and the window's close button also reach reject; the dialog only hides, so FSweep and its
// results stay.
void TSweepDialog::reject() {
  Stop();
  QDialog::reject();
}

// ---------------------------------------------------------------- running

// One sweep: what it runs, the worker that runs it and, once that worker has
// ended, the results. Events from the worker carry the sweep's serial number,
// so that a late event of an earlier sweep changes nothing.
struct TSweepDialog::TRun {
  // Owned by FSweep, and the worker holds a raw pointer to it. The owner never replaces or
  // destroys a run before joining its worker, through StopAndWait.
  TRun(const TQuotesManager& AQuotes, const TSnP500& AIndex, int ASerial)
      : Sweep(AQuotes, AIndex), Serial(ASerial) {}
  TSweep Sweep;
  // Compared against the serial carried by each queued event, so an event from a replaced run is
  // dropped.
  const int Serial;
  TSweepSettings Settings;
  TSweepGrid Grid;
  std::vector<TSweepResult> Results;  // the worker's, read once it ended
  std::string Error;                  // the worker's failure
  std::thread Worker;
  bool Ended = false;  // the end has been shown (user-interface thread only)
  const std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
  // Atomic because the worker thread reads and writes it. The start value of -1000 lets the first
  // progress report through the 100 ms throttle.
  std::atomic<std::int64_t> LastProgress{-1000};  // ms after Started

  // Time since the TRun was built, just before its worker starts; used for the time-left estimate
  // and the final duration.
  std::int64_t Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 Started)
        .count();
  }
};

// Example: an error naming a parameter by its plan-file key comes out naming it by its caption, as
// shown in the window.
QString TSweepDialog::InCaptions(const std::string& AText) const {
  // The library names plan-file keys; the window names the controls.
  QString text = QString::fromStdString(AText);
  for (int i = 0; i < 2; ++i)
    if (const TSweepChoice* choice = Chosen(i))
      text.replace(QString::fromStdString(choice->Key), choice->Caption);
  return text;
}

// A run stays in FSweep after it ends; only Finished sets Ended, so Running is true from Start
// until Finished has run.
bool TSweepDialog::Running() const { return FSweep && !FSweep->Ended; }

bool TSweepDialog::Start() {
  if (Running()) return false;
  std::vector<int> axes;
  for (int i = 0; i < 2; ++i)
    if (Chosen(i)) axes.push_back(i);
  if (axes.empty()) return false;
  // Chosen returns pointers into FParameters, so equal pointers mean the same parameter on both
  // axes.
  if (axes.size() == 2 && Chosen(0) == Chosen(1)) {
    ShowMessage("Choose two different parameters.");
    return false;
  }
  TSweepGrid grid;
  try {
    for (int i : axes) {
      const TSweepChoice& choice = *Chosen(i);
      TSweepParameter p{choice.Key,
                        SweepValues(choice.Key, FValues[i]->text().toStdString(), MaxAxisValues)};
      // SweepValues gets the limit as well; this check rejects a longer list in any case. The key
      // in the message becomes the caption through InCaptions.
      if (static_cast<int>(p.Values.size()) > MaxAxisValues)
        throw ESweep(choice.Key + ": more than " + std::to_string(MaxAxisValues) + " values");
      grid.Parameters.push_back(std::move(p));
    }
  } catch (const std::exception& e) {
    ShowMessage(InCaptions(e.what()));
    return false;
  }

  // Works on a copy, so a refusal from OnPrepare leaves FPlan as it was.
  TFGameplans plan = FPlan;
  // Without an OnPrepare hook the plan counts as prepared.
  const bool prepared = !OnPrepare || OnPrepare(plan);
  // Loading the quotes shows its progress over the main window: this one
  // comes back to the front.
  if (isVisible()) {
    raise();
    activateWindow();
  }
  if (!prepared) return false;
  SetPlan(plan);
  // Serials count up from 1 across the window's runs.
  auto run = std::make_unique<TRun>(FQuotes, FIndex, FSweep ? FSweep->Serial + 1 : 1);
  try {
    run->Settings = SweepSettingsFor(FDb, FQuotes, plan);
    run->Settings.Curves = {static_cast<TCurve>(FCurve->currentData().toInt())};
    if (FSplitSwitch->isChecked()) run->Settings.Split = FromQDate(FSplitDate->date());
    run->Grid = std::move(grid);
    // Lets TSweep refuse the settings and grid here, so the user sees the reason before any thread
    // starts.
    TSweep::Check(run->Settings, run->Grid);
  } catch (const std::exception& e) {
    ShowMessage(InCaptions(e.what()));
    return false;
  }

  auto heads = [](const std::vector<std::string>& AValues) {
    QStringList out;
    for (const std::string& v : AValues) out << QString::fromStdString(v);
    return out;
  };
  FRowTitle = Chosen(axes[0])->Caption;
  FRowHeads = heads(run->Grid.Parameters[0].Values);
  FColumnTitle = axes.size() > 1 ? Chosen(axes[1])->Caption : QString();
  // With one axis the map gets a single column with an empty heading, so Result's row * columns +
  // column still finds each row's result.
  FColumnHeads = axes.size() > 1 ? heads(run->Grid.Parameters[1].Values) : QStringList{""};
  for (TSweepHeatMap* map : {FInSample, FOutOfSample}) {
    map->SetAxes(FRowTitle, FRowHeads, FColumnTitle, FColumnHeads);
    map->SetCells({});
  }
  FOutOfSample->setVisible(run->Settings.Split.has_value());
  const std::int64_t count = run->Grid.Count();
  FProgress->setRange(0, static_cast<int>(count));
  FProgress->setValue(0);
  FStatus->setText(QString("0 of %1 variants").arg(count));

  // Joins the previous run's worker before FSweep is replaced, so that worker never writes into a
  // destroyed TRun.
  StopAndWait();
  FSweep = std::move(run);
  EnableChoices(false);
  // The new run has not ended, so Result gives nullptr everywhere: this draws the titles over
  // empty cells.
  ShowMap();
  TRun* r = FSweep.get();
  const int serial = r->Serial;
  r->Worker = std::thread([this, r, serial] {
    try {
      r->Results = r->Sweep.Run(r->Settings, r->Grid,
                                [this, r, serial](std::int64_t ADone, std::int64_t ATotal) {
                                  // A few updates a second are all a progress bar shows.
                                  const std::int64_t now = r->Milliseconds();
                                  // Reports arriving within 100 ms of the last shown one are
                                  // dropped, except the final one (ADone equal to ATotal).
                                  if (ADone < ATotal && now - r->LastProgress.load() < 100) return;
                                  r->LastProgress.store(now);
                                  // Progressed touches widgets, so it is queued onto the window's
                                  // thread. There it runs only if this run is still current and
                                  // has not ended.
                                  QMetaObject::invokeMethod(
                                      this,
                                      [this, serial, ADone, ATotal] {
                                        if (FSweep && FSweep->Serial == serial && !FSweep->Ended)
                                          Progressed(ADone, ATotal);
                                      },
                                      Qt::QueuedConnection);
                                });
    } catch (const std::exception& e) {
      // The failure text is kept for Finished, which shows it in the status line.
      r->Error = e.what();
    } catch (...) {
      r->Error = "unknown error";
    }
    // Posted as the worker's last step, so Finished's join in the window's thread waits at most
    // for the thread to return.
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
          if (FSweep && FSweep->Serial == serial) Finished();
        },
        Qt::QueuedConnection);
  });
  return true;
}

// Only asks the sweep to stop. The final status and the re-enabled controls come from Finished
// once the worker's end event arrives.
void TSweepDialog::Stop() {
  if (Running()) {
    FSweep->Sweep.Stop();
    FStatus->setText("Stopping ...");
  }
}

// Runs when the window is destroyed and before a new run replaces FSweep. On a run that has
// already ended, the worker is no longer joinable and Finished returns at once.
void TSweepDialog::StopAndWait() {
  if (!FSweep) return;
  FSweep->Sweep.Stop();
  if (FSweep->Worker.joinable()) FSweep->Worker.join();
  Finished();
}

// The value boxes of unchosen axes and the split date without its switch stay disabled even when
// the choices are enabled. Stop is enabled exactly while the choices are not.
void TSweepDialog::EnableChoices(bool AOn) {
  for (int i = 0; i < 2; ++i) {
    FParameter[i]->setEnabled(AOn);
    FValues[i]->setEnabled(AOn && Chosen(i));
  }
  FCurve->setEnabled(AOn);
  FSplitSwitch->setEnabled(AOn);
  FSplitDate->setEnabled(AOn && FSplitSwitch->isChecked());
  FRun->setEnabled(AOn);
  FStop->setEnabled(!AOn);
}

void TSweepDialog::Progressed(std::int64_t ADone, std::int64_t ATotal) {
  FProgress->setValue(static_cast<int>(ADone));
  QString text = QString("%1 of %2 variants").arg(ADone).arg(ATotal);
  // Example: 10 of 40 variants done after 30 s gives 30 / 10 * 30 = 90 s left. No estimate is
  // shown at 0 done, which would divide by zero, or at the end.
  if (ADone > 0 && ADone < ATotal) {
    const double seconds = FSweep->Milliseconds() / 1000.0;
    const double left = seconds / static_cast<double>(ADone) * static_cast<double>(ATotal - ADone);
    text += QString(", about %1 s left").arg(std::ceil(left), 0, 'f', 0);
  }
  FStatus->setText(text);
}

void TSweepDialog::Finished() {
  // Both the worker's end event and StopAndWait call this; Ended makes the second call do nothing.
  if (!FSweep || FSweep->Ended) return;
  // Joining before reading Results and Error is what makes the worker's writes visible to this
  // thread.
  if (FSweep->Worker.joinable()) FSweep->Worker.join();
  FSweep->Ended = true;
  const TRun& r = *FSweep;
  const double seconds = r.Milliseconds() / 1000.0;
  std::int64_t completed = 0, invalid = 0;
  for (const TSweepResult& result : r.Results) {
    // Variants the sweep never reached, after a stop, count neither as completed nor as invalid.
    if (!result.Completed) continue;
    ++completed;
    if (!result.Valid) ++invalid;
  }
  const std::int64_t count = r.Grid.Count();
  FProgress->setValue(static_cast<int>(completed));
  // A failure outranks a stop, and a stop is reported only if variants remain undone.
  if (!r.Error.empty())
    FStatus->setText(QString("Failed: %1").arg(QString::fromStdString(r.Error)));
  else if (r.Sweep.Stopped() && completed < count)
    FStatus->setText(QString("Stopped: %1 of %2 variants in %3 s")
                         .arg(completed)
                         .arg(count)
                         .arg(seconds, 0, 'f', 1));
  else
    FStatus->setText(QString("%1 variants (%2 invalid) in %3 s")
                         .arg(completed)
                         .arg(invalid)
                         .arg(seconds, 0, 'f', 1));
  EnableChoices(true);
  ShowMap();
  if (OnFinished) OnFinished();
}

// Results are read row by row: with 3 columns, cell (2, 1) is index 7. A variant the sweep did not
// complete gives nullptr, as does a run that has not ended.
const TSweepResult* TSweepDialog::Result(int ARow, int AColumn) const {
  if (!FSweep || !FSweep->Ended || ARow < 0 || AColumn < 0 || AColumn >= FColumnHeads.size())
    return nullptr;
  const auto index =
      static_cast<std::size_t>(ARow) * static_cast<std::size_t>(FColumnHeads.size()) +
      static_cast<std::size_t>(AColumn);
  if (index >= FSweep->Results.size()) return nullptr;
  const TSweepResult& result = FSweep->Results[index];
  return result.Completed ? &result : nullptr;
}

void TSweepDialog::ShowMap() {
  if (!FSweep) return;
  const TRun& r = *FSweep;
  const bool split = r.Settings.Split.has_value();
  // The button ids are the TFigure values, so the id also indexes figureName below.
  const auto figure = static_cast<TFigure>(FFigures->checkedId());
  const TTradeDate start = r.Settings.Plan.Backtest.Start_Date;
  const TTradeDate end = r.Settings.Plan.Backtest.End_Date;
  auto day = [](TTradeDate ADate) {
    return QLocale(QLocale::English).toString(ToQDate(ADate), "d MMM yyyy");
  };
  const QString curve = r.Settings.Curves.empty()
                            ? QString()
                            : QString::fromUtf8(CurveLongName(r.Settings.Curves[0]));
  const char* figureName[3] = {"MAR", "CAGR", "Max drawdown"};
  if (split) {
    const TTradeDate at = *r.Settings.Split;
    FInSample->SetTitle(QString("In-sample, %1 to %2: %3, %4")
                            .arg(day(start), day(at - 1u), figureName[figure], curve));
    FOutOfSample->SetTitle(QString("Out-of-sample, %1 to %2: %3, %4")
                               .arg(day(at), day(end), figureName[figure], curve));
  } else {
    FInSample->SetTitle(
        QString("%1 to %2: %3, %4").arg(day(start), day(end), figureName[figure], curve));
  }

  const int rows = static_cast<int>(FRowHeads.size());
  const int columns = static_cast<int>(FColumnHeads.size());
  using TCells = std::vector<std::vector<TSweepHeatMap::TCell>>;
  TCells in(static_cast<std::size_t>(rows)), out(static_cast<std::size_t>(rows));
  // A figure set the library marks invalid becomes a problem cell rather than a number.
  auto cell = [figure](const TSweepFigures& AFigures) {
    TSweepHeatMap::TCell c;
    if (!AFigures.Valid) {
      c.Problem = "No week of this period";
      return c;
    }
    switch (figure) {
      case sfMAR:
        c.Value = AFigures.MAR;
        c.Text = NumberText(AFigures.MAR, 2);
        break;
      case sfCAGR:
        c.Value = AFigures.CAGR;
        c.Text = NumberText(AFigures.CAGR, 1) + " %";
        break;
      case sfMaxDD:
        // Drawdowns show as losses: the smallest loss is the best cell.
        c.Value = AFigures.MaxDD;
        c.Text = NumberText(AFigures.MaxDD, 1) + " %";
        break;
    }
    return c;
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      TSweepHeatMap::TCell inCell, outCell;
      if (const TSweepResult* result = Result(row, column)) {
        // A failed variant and a failed curve give the same problem text on both maps, with "Not
        // valid" when the library gives no reason.
        if (!result->Valid || result->Curves.empty() || !result->Curves[0].Valid()) {
          const std::string& why =
              !result->Valid || result->Curves.empty() ? result->Message : result->Curves[0].Error;
          inCell.Problem = outCell.Problem = QString::fromStdString(why);
          if (inCell.Problem.isEmpty()) inCell.Problem = outCell.Problem = "Not valid";
        } else {
          const TSweepCurveResult& c = result->Curves[0];
          // With a split, the left map shows the in-sample figures; without one, it shows the
          // whole period.
          inCell = cell(split ? c.InSample : c.Whole);
          outCell = cell(c.OutOfSample);
        }
      }
      in[static_cast<std::size_t>(row)].push_back(inCell);
      out[static_cast<std::size_t>(row)].push_back(outCell);
    }
  }
  FInSample->SetCells(in);
  // The out-of-sample map stays hidden without a split, so its cells are only set with one.
  if (split) FOutOfSample->SetCells(out);
}

void TSweepDialog::Activate(int ARow, int AColumn) {
  const TSweepResult* result = Result(ARow, AColumn);
  if (!result) return;
  // Invalid variants are reported, not loaded.
  if (!result->Valid) {
    ShowMessage("This variant is not valid:\n" + QString::fromStdString(result->Message));
    return;
  }
  try {
    // Rebuilds the variant's plan from the run's base plan and grid, not from FPlan, which may
    // have changed since the run.
    const TFGameplans plan = TSweep::VariantPlan(FSweep->Settings.Plan, FSweep->Grid,
                                                 result->Variant, FSweep->Settings.HistoryEnd);
    if (OnLoadVariant) OnLoadVariant(plan);
    QStringList values;
    // The first value belongs to the row axis and the second to the column axis, matching the
    // order of the grid's parameters.
    for (std::size_t i = 0; i < result->Values.size() && i < FSweep->Grid.Parameters.size(); ++i)
      values << QString("%1 %2").arg(i == 0 ? FRowTitle : FColumnTitle,
                                     QString::fromStdString(result->Values[i]));
    FStatus->setText("Loaded into the editor: " + values.join(", "));
  } catch (const std::exception& e) {
    ShowMessage(QString::fromStdString(e.what()));
  }
}

}  // namespace orv
