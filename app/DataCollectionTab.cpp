/*
 * Builds the "Data collection" tab's widgets once in the constructor and fills them each time the
 * tab is opened. Init takes the database, index series and quotes manager; it reads the history
 * period, the provider's dates, the summary counters and both charts, and creates the tutorials
 * helper. Done clears the selection, the list and the charts and drops the database pointer, which
 * IsOpen reports. A summary radio loads its symbol list through ShowSummaryItem. "Refresh" starts
 * a volatility worker whose end event reaches OnVolatilityDone, which redraws the chart only while
 * the tab is open.
 */
#include "app/DataCollectionTab.h"

#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <string>

#include "app/MainRules.h"
#include "core/ActiveThread.h"
#include "core/ui/QtControls.h"
#include "engine/Quotes.h"
#include "engine/VolatilityUpdate.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"
#include "store/SymbolLists.h"

namespace orv {

namespace {

// The object name lets Field() find the edit again, e.g. Field("Starts") returns FStarts.
QLineEdit* ReadOnlyField(const QString& AName) {
  auto* edit = new QLineEdit;
  edit->setObjectName(AName);
  edit->setReadOnly(true);
  edit->setMinimumWidth(140);
  return edit;
}

// Each chart gets exactly one line series, a date axis at the bottom and a value axis on the left.
// SeriesOf and SetPoints depend on that layout.
QChartView* MakeChart(const QString& ATitle, const QString& ADateFormat) {
  auto* chart = new QChart;
  chart->setTitle(ATitle);
  chart->legend()->hide();
  auto* series = new QLineSeries;
  chart->addSeries(series);
  auto* x = new QDateTimeAxis;
  x->setFormat(ADateFormat);
  x->setTickCount(8);
  auto* y = new QValueAxis;
  y->setLabelFormat("%.0f");
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
  auto* view = new QChartView(chart);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(260);
  return view;
}

// Expects a view made by MakeChart, whose first series is its QLineSeries.
QLineSeries* SeriesOf(QChartView* AView) {
  return static_cast<QLineSeries*>(AView->chart()->series().front());
}

// Hands the series its points in one call and fits both axes to them.
void SetPoints(QChartView* AView, const QList<QPointF>& APoints, double AMinY) {
  // An empty list clears the line, and the early return keeps the axes at their previous range.
  SeriesOf(AView)->replace(APoints);
  if (APoints.isEmpty()) return;
  double minX = APoints.front().x(), maxX = minX, minY = APoints.front().y(), maxY = minY;
  for (const QPointF& p : APoints) {
    minX = std::min(minX, p.x());
    maxX = std::max(maxX, p.x());
    minY = std::min(minY, p.y());
    maxY = std::max(maxY, p.y());
  }
  auto* x = static_cast<QDateTimeAxis*>(AView->chart()->axes(Qt::Horizontal).front());
  auto* y = static_cast<QValueAxis*>(AView->chart()->axes(Qt::Vertical).front());
  // X values are milliseconds since the epoch and are read back as UTC times.
  x->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(minX), QTimeZone::utc()),
              QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(maxX), QTimeZone::utc()));
  // The lower bound is AMinY unless the data dips below it. A flat series needs a span: with every
  // y = 5 and AMinY = 0, the range becomes 0 to 6.
  y->setRange(std::min(AMinY, minY), maxY <= minY ? minY + 1 : maxY);
  // Rounds the range to tick-friendly values, so the final range can be wider than the data.
  y->applyNiceNumbers();
}

}  // namespace

TDataCollectionTab::TDataCollectionTab(std::function<void(bool, const QString&)> AOnUpdateAvailable,
                                       std::function<void()> AOnAskEndDate, QWidget* AParent)
    : QWidget(AParent),
      FOnUpdateAvailable(std::move(AOnUpdateAvailable)),
      FOnAskEndDate(std::move(AOnAskEndDate)) {
  FHistoryGroup = new QGroupBox("Update history:");
  auto* grid = new QGridLayout(FHistoryGroup);
  FStarts = ReadOnlyField("Starts");
  FEnds = ReadOnlyField("Ends");
  FAvailable = ReadOnlyField("Available");
  FScheduled = ReadOnlyField("Scheduled");
  FSymbolsUpdate = ReadOnlyField("SymbolsLastUpdate");
  FConstituentsUpdate = ReadOnlyField("ConstituentsLastUpdate");
  FAsOf = new QLabel;
  FAsOf->setObjectName("DataAsOf");
  FAsOf->setTextFormat(Qt::PlainText);
  FAsOf->hide();
  // Clicking it blanks "Available:" and asks the window for the provider's last date again (see
  // the connect below).
  FAskAvailable = new QPushButton(". . .");
  FAskAvailable->setObjectName("AskAvailable");
  FAskAvailable->setFixedWidth(40);
  // Each row++ moves to the next grid row after the last widget placed on the current row.
  int row = 0;
  grid->addWidget(new QLabel("Historical share prices:"), row++, 0, 1, 3);
  grid->addWidget(new QLabel("Starts:"), row, 0);
  grid->addWidget(FStarts, row++, 1);
  grid->addWidget(new QLabel("Ends:"), row, 0);
  grid->addWidget(FEnds, row++, 1);
  // Spans all three columns and stays hidden until RefreshYahooUpdateInfo finds a valid "as of"
  // date.
  grid->addWidget(FAsOf, row++, 0, 1, 3);
  grid->addWidget(new QLabel("Available:"), row, 0);
  grid->addWidget(FAvailable, row, 1);
  grid->addWidget(FAskAvailable, row++, 2);
  grid->addWidget(new QLabel("Scheduled:"), row, 0);
  grid->addWidget(FScheduled, row++, 1);
  grid->addWidget(new QLabel("Symbols:"), row++, 0, 1, 3);
  grid->addWidget(new QLabel("Last update:"), row, 0);
  grid->addWidget(FSymbolsUpdate, row++, 1);
  grid->addWidget(new QLabel("S&P500/DJIA Constituents:"), row++, 0, 1, 3);
  grid->addWidget(new QLabel("Last update:"), row, 0);
  grid->addWidget(FConstituentsUpdate, row++, 1);
  connect(FAskAvailable, &QPushButton::clicked, this, [this] {
    ClearAvailable();
    if (FOnAskEndDate) FOnAskEndDate();
  });

  auto* summary = new QGroupBox("Summary:");
  auto* summaryLayout = new QGridLayout(summary);
  // Button ids are the TWatchlistSummaryItem values, so idToggled hands the item straight back.
  FRadioGroup = new QButtonGroup(this);
  const std::pair<TWatchlistSummaryItem, const char*> radios[] = {
      {wsSize, "Listed stocks"},
      {wsActive, "Active"},
      {wsADR, "ADR (American Depositary Receipt)"},
      {wsNotActive, "Not active"},
      {wsNoData, "No historical data"},
      {wsTimeOuts, "Update error (timeout)"},
  };
  // The same counter is restarted for the summary grid.
  row = 0;
  for (const auto& [item, text] : radios) {
    FRadios[item] = new QRadioButton(text);
    FCounters[item] = new QLabel("0");
    FCounters[item]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FRadioGroup->addButton(FRadios[item], item);
    summaryLayout->addWidget(FRadios[item], row, 0);
    summaryLayout->addWidget(FCounters[item], row++, 1);
  }
  FSymbols = new QListWidget;
  FSymbols->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FSymbols->setUniformItemSizes(true);
  FSymbols->setMinimumHeight(48);
  // The list sits below the radios across both columns, and its stretch gives it the leftover
  // height.
  summaryLayout->addWidget(FSymbols, row, 0, 1, 2);
  summaryLayout->setRowStretch(row, 1);
  // Only the radio becoming checked acts.
  connect(FRadioGroup, &QButtonGroup::idToggled, this, [this](int AId, bool AChecked) {
    if (AChecked) ShowSummaryItem(static_cast<TWatchlistSummaryItem>(AId));
  });

  FStocksChart = MakeChart("Stocks with historical data", "yyyy");
  FVolatilityChart = MakeChart("Volatility of 500 random picks (Scarcity of profits)", "dd/MMM/yy");
  // The note is placed in a layout on the chart's viewport, so it appears centred over the empty
  // plot.
  FVolatilityEmpty = new QLabel("No volatility stored yet: \"Refresh\" computes it.");
  FVolatilityEmpty->setObjectName("VolatilityEmpty");
  FVolatilityEmpty->setTextFormat(Qt::PlainText);
  FVolatilityEmpty->setStyleSheet("color: gray; background: transparent;");
  FVolatilityEmpty->hide();
  (new QVBoxLayout(FVolatilityChart->viewport()))->addWidget(FVolatilityEmpty, 0, Qt::AlignCenter);
  // Under the chart: the worker's message and progress, then "Refresh".
  FVolatilityRow = new QWidget;
  FVolatilityRow->setObjectName("VolatilityRow");
  auto* volatilityRow = new QHBoxLayout(FVolatilityRow);
  volatilityRow->setContentsMargins(0, 0, 0, 0);
  FVolatilityMessage = new QLabel;
  FVolatilityMessage->setObjectName("VolatilityMessage");
  FVolatilityMessage->setTextFormat(Qt::PlainText);
  // Shows 0 to 100 percent. It stays hidden until a refresh runs.
  FVolatilityProgress = new QProgressBar;
  FVolatilityProgress->setObjectName("VolatilityProgress");
  FVolatilityProgress->setRange(0, 100);
  FVolatilityProgress->setMaximumWidth(240);
  FVolatilityProgress->hide();
  FRefresh = new QPushButton("Refresh");
  FRefresh->setObjectName("VolatilityRefresh");
  volatilityRow->addWidget(FVolatilityMessage, 1);
  volatilityRow->addWidget(FVolatilityProgress);
  volatilityRow->addWidget(FRefresh);
  connect(FRefresh, &QPushButton::clicked, this, [this] { RefreshVolatility(); });

  // The tutorials: buttons on top, then one read-only check box per plan,
  // checked while the plan is stored.
  FTutorialsGroup = new QGroupBox("Tutorials:");
  FTutorialsGroup->setObjectName("TutorialsGroup");
  // The starting width of the boxes. It only grows, to the widest caption.
  int boxWidth = 200;
  // The group uses fixed geometry rather than a layout, so its minimum size is set by hand after
  // the loop.
  FTutorialLoad = new QPushButton("Load", FTutorialsGroup);
  FTutorialLoad->setObjectName("TutorialLoad");
  FTutorialLoad->setGeometry(8, 22, 80, 24);
  FTutorialRemove = new QPushButton("Remove", FTutorialsGroup);
  FTutorialRemove->setObjectName("TutorialRemove");
  FTutorialRemove->setGeometry(96, 22, 80, 24);
  auto* available = new QLabel("Available:", FTutorialsGroup);
  available->setGeometry(8, 50, 200, 20);
  for (int t = 0; t < TutorialCount; ++t) {
    auto* box =
        new QCheckBox(QString::fromStdString(TTutorials::GameplanName(static_cast<TTutorial>(t))),
                      FTutorialsGroup);
    box->setObjectName(QString("Tutorial%1").arg(t));
    // 200 wide unless the caption needs more in the font at hand.
    boxWidth = std::max(boxWidth, box->sizeHint().width());
    // Rows are 24 pixels apart from y = 72, so tutorial 2 sits at y = 120.
    box->setGeometry(8, 72 + 24 * t, 200, 20);
    // The user cannot toggle a box: its state only follows the stored plans through ShowTutorials.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    FTutorialBoxes[t] = box;
  }
  // All boxes get the width of the widest caption.
  for (QCheckBox* box : FTutorialBoxes) box->resize(boxWidth, 20);
  // Allows 8 pixels of margin on each side. The height covers every row: with three plans, 72 + 72
  // + 4 = 148.
  FTutorialsGroup->setMinimumSize(boxWidth + 16, 72 + 24 * TutorialCount + 4);
  // FTutorials is null while the tab is closed, and Done also disables both buttons then.
  connect(FTutorialLoad, &QPushButton::clicked, this, [this] {
    if (FTutorials) FTutorials->Load();
  });
  connect(FTutorialRemove, &QPushButton::clicked, this, [this] {
    if (FTutorials) FTutorials->Remove();
  });

  // The tutorials sit beside the history dates, so the tab needs no more height.
  auto* top = new QHBoxLayout;
  top->addWidget(FHistoryGroup, 1);
  top->addWidget(FTutorialsGroup, 0, Qt::AlignTop);

  FUpdateGroup = new QGroupBox("Update historical prices:");
  auto* updateLayout = new QGridLayout(FUpdateGroup);
  FIncludeProfiles = new QCheckBox("Include company profiles");
  FIncludeConstituents = new QCheckBox("Include S&&P500/DJIA constituents");
  FDownloadCSI = new QCheckBox("Download from CSI server");
  // Checked by default. The box is only visible for the CSI provider.
  FDownloadCSI->setChecked(true);
  // Files without an "Adj Close" column carry no splits or dividends: the
  // user must know that their closes go in as they stand.
  FPriceFilesNote = new QLabel(
      "Closes of price files without an \"Adj Close\" column are taken as already "
      "adjusted: no splits or dividends are applied to them.");
  FPriceFilesNote->setObjectName("PriceFilesNote");
  FPriceFilesNote->setTextFormat(Qt::PlainText);
  FPriceFilesNote->setWordWrap(true);
  // Hidden until ShowProvider selects the price-files provider.
  FPriceFilesNote->hide();
  FUpdateButton = new QPushButton("Update");
  // Two rows: the window keeps its height.
  updateLayout->addWidget(FIncludeProfiles, 0, 0);
  updateLayout->addWidget(FIncludeConstituents, 0, 1);
  // This box and the note share cell (1, 0). ShowProvider makes at most one of them visible, since
  // the provider cannot be both.
  updateLayout->addWidget(FDownloadCSI, 1, 0);
  updateLayout->addWidget(FPriceFilesNote, 1, 0);
  updateLayout->addWidget(FUpdateButton, 1, 1, Qt::AlignRight);
  // The tab only emits signals; the window carries out the update and the edit.
  connect(FUpdateButton, &QPushButton::clicked, this, &TDataCollectionTab::UpdateClicked);
  auto* editGroup = new QGroupBox("Edit company information:");
  auto* editLayout = new QHBoxLayout(editGroup);
  auto* editText = new QLabel(
      "Add missing name, sector or industry     for symbols with available historical data");
  editText->setWordWrap(true);
  FEditButton = new QPushButton("Edit");
  editLayout->addWidget(editText, 1);
  editLayout->addWidget(FEditButton);
  connect(FEditButton, &QPushButton::clicked, this, &TDataCollectionTab::EditClicked);

  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addWidget(FUpdateGroup);
  left->addWidget(editGroup);
  left->addWidget(summary, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(FStocksChart, 1);
  right->addWidget(FVolatilityChart, 1);
  right->addWidget(FVolatilityRow);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 0);
  layout->addLayout(right, 1);
  // The tab starts closed: radios unchecked, charts hidden, tutorial buttons disabled and no
  // database.
  Done();
}

void TDataCollectionTab::ShowProvider(const QString& AName, TProvider AProvider) {
  FUpdateGroup->setTitle("Update historical prices [" + AName + "]:");
  FDownloadCSI->setVisible(AProvider == prCSI);
  FPriceFilesNote->setVisible(AProvider == prFiles);
}

// Returns null for a name that no edit carries.
QLineEdit* TDataCollectionTab::Field(const QString& AName) const {
  return findChild<QLineEdit*>(AName);
}

void TDataCollectionTab::Init(TPMDatabase& ADatabase, TSnP500& ASnP500, TQuotesManager* AQuotes) {
  FDatabase = &ADatabase;
  FSnP500 = &ASnP500;
  FQuotes = AQuotes;
  // Clears the previous opening, which also nulls FDatabase, so the pointer must be set again on
  // the next line.
  Done();
  FDatabase = &ADatabase;
  RefreshYahooUpdateInfo(false);
  // Zero-initialised, so any item the database does not fill shows 0.
  TWatchlistSummary summary{};
  FDatabase->WatchlistSummary(summary, GeneralWatchlistID);
  for (int i = 0; i < WatchlistSummaryItems; ++i)
    FCounters[i]->setText(QLocale().toString(summary[i]));
  // The charts appear only when weekly counts exist. The empty volatility chart borrows its x span
  // from the stocks chart, so the stocks chart is loaded first.
  if (LoadStocksChart()) {
    LoadVolatilityChart();
    FStocksChart->show();
    FVolatilityChart->show();
    FVolatilityRow->show();
    // A run started before the tab was left keeps "Refresh" disabled until OnVolatilityDone.
    FRefresh->setEnabled(FQuotes && !FRefreshing);
  }
  // Done unchecked every radio with signals blocked, so this always toggles and emits idToggled,
  // which loads the "Not active" list.
  FRadios[wsNotActive]->setChecked(true);
  FTutorials = std::make_unique<TTutorials>(
      ADatabase, [this](const TTutorialStates& AStates) { ShowTutorials(AStates); });
  FTutorials->UpdateGUI();
  // Enabled only now that FTutorials exists for the buttons to act on.
  FTutorialLoad->setEnabled(true);
  FTutorialRemove->setEnabled(true);
}

void TDataCollectionTab::ShowTutorials(const TTutorialStates& AStates) {
  for (int t = 0; t < TutorialCount; ++t) FTutorialBoxes[t]->setChecked(AStates[t]);
}

void TDataCollectionTab::Done() {
  // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for the
  // loop.
  FRadioGroup->setExclusive(false);
  for (QRadioButton* r : FRadios) {
    // Blocks idToggled, so unchecking does not reload the symbol list.
    const QSignalBlocker block(r);
    r->setChecked(false);
  }
  FRadioGroup->setExclusive(true);
  FSymbols->clear();
  ClearCharts();
  // Makes IsOpen false and stops ShowSummaryItem and OnVolatilityDone from reading the database.
  // FSnP500 and FQuotes are kept.
  FDatabase = nullptr;
  // The tutorials act on the open database only.
  FTutorials.reset();
  FTutorialLoad->setEnabled(false);
  FTutorialRemove->setEnabled(false);
}

void TDataCollectionTab::ClearCharts() {
  FVolatilityEmpty->hide();
  SeriesOf(FStocksChart)->clear();
  SeriesOf(FVolatilityChart)->clear();
  FStocksChart->hide();
  FVolatilityChart->hide();
  FVolatilityRow->hide();
}

void TDataCollectionTab::RefreshYahooUpdateInfo(bool AClear) {
  // Also taken without a database. The two "Last update" fields are left as they are.
  if (AClear || !FDatabase) {
    FSymbols->clear();
    for (QLabel* c : FCounters) c->setText("0");
    for (QLineEdit* e : {FStarts, FEnds, FAvailable, FScheduled}) e->clear();
    FAsOf->hide();
    return;
  }
  TTradeDate start, end;
  FDatabase->QuotesHistoryPeriod(start, end);
  // Kept for OnSP500EndDateChange, which is called just below and again whenever the provider's
  // date changes.
  FHistoryEnd = end;
  FStarts->setText(DateText(start));
  FEnds->setText(DateText(end));
  const TTradeDate asOf = FDatabase->DataAsOf();
  FAsOf->setText(asOf.IsValid() ? "Data as of " + QString::fromStdString(asOf.AsDateString())
                                : QString());
  FAsOf->setVisible(asOf.IsValid());
  OnSP500EndDateChange();
  const TFYahooUpdate update = FDatabase->YahooUpdateLoad();
  // A time of zero or less means never updated and shows blank.
  auto stamp = [](TDateTime AWhen) {
    return AWhen > 0 ? QString::fromStdString(TTradeDate::DateString(AWhen)) : QString();
  };
  FSymbolsUpdate->setText(stamp(update.LastUpdate_Symbols));
  FConstituentsUpdate->setText(stamp(update.LastUpdate_SP500Constituents));
}

void TDataCollectionTab::OnSP500EndDateChange() {
  // Does nothing before the first Init has supplied the index series.
  if (!FSnP500) return;
  std::string comment;
  // Only an answer of 1 turns the window's label on and "Scheduled:" red; any other value counts
  // as no update.
  const int available = FSnP500->UpdateAvailable(FHistoryEnd, comment);
  if (FOnUpdateAvailable) FOnUpdateAvailable(available == 1, QString::fromStdString(comment));
  FScheduled->setStyleSheet(available == 1 ? "color: red;" : "color: black;");
  // With no stored history (Days of zero), no next update is shown.
  FScheduled->setText(FHistoryEnd.Days ? ScheduledText(FSnP500->NextUpdate(FHistoryEnd))
                                       : QString());
  const TTradeDate providerEnd = FSnP500->ProviderEndDate();
  // Days of zero means the provider's last date is not known yet, e.g. before AskProviderEndDate
  // answers.
  FAvailable->setText(providerEnd.Days ? DateText(providerEnd) : QString("unknown"));
}

void TDataCollectionTab::ClearAvailable() { FAvailable->clear(); }

void TDataCollectionTab::ShowSummaryItem(TWatchlistSummaryItem AItem) {
  FSymbols->clear();
  if (!FDatabase) return;
  TSymbolInfoList list;
  FDatabase->WatchlistLoad(list, GeneralWatchlistID, AItem);
  QStringList rows;
  rows.reserve(list.Count());
  // Each row reads "SYMBOL  Name", with two spaces between; all rows are added in one call.
  for (const TSymbolInfo& info : list)
    rows << QString::fromStdString(std::string(info.Symbol.c_str()) + "  " + info.Name);
  FSymbols->addItems(rows);
}

bool TDataCollectionTab::LoadStocksChart() {
  TSymbolsPerWeekList weeks;
  // With no weekly table or a failed load, the charts stay hidden.
  if (FDatabase->TableSize(TDBTables::dtSymbolsPerWeek) == 0 ||
      !FDatabase->SymbolsPerWeekLoad(weeks, false))
    return false;
  QList<QPointF> points;
  points.reserve(weeks.Count());
  for (const TFSymbolsPerWeek& w : weeks) {
    // Each week is dated on its Friday.
    const TTradeDate friday = TTradeDate::Date(static_cast<std::uint16_t>(w.idWeek), 5);
    // X is the Friday in milliseconds and y the number of symbols that week.
    points << QPointF(static_cast<double>(TradeDateMSecs(friday)), w.NrOfSymbols);
  }
  // AMinY of 0 anchors the count axis at zero.
  SetPoints(FStocksChart, points, 0);
  return !points.isEmpty();
}

void TDataCollectionTab::LoadVolatilityChart() {
  // What is stored; its computation comes with the random picks.
  TPointSeries stored;
  // Whatever is loaded is drawn; an empty series takes the note path below.
  FDatabase->VolatilityLoad(stored);
  QList<QPointF> points;
  points.reserve(stored.Count());
  for (const TSeriesPoint& p : stored.Points())
    points << QPointF(static_cast<double>(YearValueMSecs(p.X)), p.Y);
  if (points.isEmpty()) {
    // Nothing stored: the axes span the stored history, with a note instead of a line.
    const QList<QPointF> span = SeriesOf(FStocksChart)->points();
    if (!span.isEmpty()) {
      // Two points spanning the first to the last week, at 0 and 100, fit the axes to the history.
      // Clearing the line next leaves those ranges in place.
      SetPoints(FVolatilityChart, {QPointF(span.front().x(), 0), QPointF(span.back().x(), 100)}, 0);
      SeriesOf(FVolatilityChart)->clear();
    }
    FVolatilityEmpty->show();
    return;
  }
  FVolatilityEmpty->hide();
  SetPoints(FVolatilityChart, points, 0);
}

void TDataCollectionTab::RefreshVolatility() {
  // Only with a stored quote history, one run at a time.
  TTradeDate start, end;
  // Needs an open database, the index series, the quotes manager, no run in progress and a valid
  // history start.
  if (!FDatabase || !FSnP500 || !FQuotes || FRefreshing ||
      !FDatabase->QuotesHistoryPeriod(start, end) || !start.IsValid())
    return;
  FRefreshing = true;
  FRefresh->setEnabled(false);
  FVolatilityMessage->clear();
  FVolatilityProgress->setValue(0);
  FVolatilityProgress->show();
  // If the tab is destroyed before the worker ends, the end event finds self null and does
  // nothing.
  QPointer<TDataCollectionTab> self(this);
  // The end event also runs when a close or a back test stops the worker
  // first (they wait for it): the chart is redrawn from what was stored.
  TActiveThread::StartNew<TVolatilityThread>(
      *FDatabase, *FQuotes, RandomPicksVolatility(*FDatabase, *FSnP500),
      [self](TActiveThread* AThread) {
        if (!self) return;
        auto* thread = static_cast<TVolatilityThread*>(AThread);
        std::string error;
        // A fatal exception's message comes first. Otherwise, when nothing was stored, the quotes
        // manager's load error is used, or a fixed text if it is empty.
        if (AThread->FatalException()) {
          error = AThread->FatalMessage();
        } else if (!thread->Stored()) {
          error = self->FQuotes->LoadError().empty() ? "No volatility could be computed."
                                                     : self->FQuotes->LoadError();
        }
        self->OnVolatilityDone(thread->Stored(), error);
      },
      std::make_shared<TQtLabel>(FVolatilityMessage),
      std::make_shared<TQtProgressBar>(FVolatilityProgress));
}

void TDataCollectionTab::OnVolatilityDone(bool AStored, const std::string& AError) {
  FRefreshing = false;
  FVolatilityProgress->hide();
  // On success any earlier error text is cleared.
  FVolatilityMessage->setText(AStored ? QString() : QString::fromStdString(AError));
  FRefresh->setEnabled(FQuotes != nullptr);
  // A tab left meanwhile shows it when it opens again.
  if (FDatabase && !FVolatilityChart->isHidden()) LoadVolatilityChart();
}

}  // namespace orv
