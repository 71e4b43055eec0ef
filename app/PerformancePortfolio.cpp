/*
 * Builds the portfolio grid and a Compare button inside a borderless scroll area on the
 * performance tab, then keeps them in step with back tests. Each BacktestDone signal runs Refresh,
 * which rebuilds FLatest from the performance object's portfolio handler and quotes and hands it
 * to the grid. Without a finished back test the grid is reset to empty. The grid's history and
 * export signals and the Compare button open their windows from the same performance object.
 * DateSeries turns tab curves into dated series kept in FDateSeries, whose map entries keep their
 * address, so the pointers handed to the comparison window stay usable.
 */
#include "app/PerformancePortfolio.h"

#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "analysis/ui/CompareCurves.h"
#include "analysis/ui/PortfolioArea.h"
#include "analysis/ui/PortfolioHistoryForm.h"
#include "analysis/ui/PortfolioLatestExport.h"
#include "app/Performance.h"
#include "core/Paths.h"
#include "engine/Account.h"
#include "engine/Quotes.h"

namespace orv {

TPerformancePortfolio::TPerformancePortfolio(TPerformance& APerformance)
    : QObject(&APerformance), FPerformance(APerformance) {
  QWidget* container = FPerformance.PortfolioArea();
  // Inside a scroll area: a full grid of 20 rows must not stretch the window.
  auto* scroll = new QScrollArea(container);
  scroll->setObjectName("PortfolioScroll");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMinimumHeight(1);  // 0 would fall back to the scroll area's own minimum
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* page = new QWidget;
  FArea = new TScrollGrid(page);
  FCompare = new QPushButton("Compare", page);
  FCompare->setObjectName("btnCompare");
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FArea);
  layout->addWidget(FCompare, 0, Qt::AlignLeft);
  scroll->setWidget(page);
  // The column is as wide as the area with its widest grid: no sideways bar.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid is set up empty before any width is measured, so the size hints read below are those
  // of the initialised grid.
  FArea->Initialize(nullptr);
  // The column's width is the larger of the page's hint and an empty grid's width plus the grid's
  // own scroll widget and 12 pixels, plus a vertical bar. For example, with a page hint of 300, a
  // grid width of 280, a scroll widget of 16 and a bar of 14, the width is max(300, 308) + 14 =
  // 322.
  scroll->setMinimumWidth(
      std::max(page->sizeHint().width(), TPortfolioGridMetrics::Of(0, true).Width +
                                             FArea->Scroll()->sizeHint().width() + 12) +
      scroll->verticalScrollBar()->sizeHint().width());
  container->layout()->addWidget(scroll);
  container->show();
  connect(FArea, &TScrollGrid::HistoryClicked, this, [this] { ShowHistory(); });
  connect(FArea, &TScrollGrid::ExportClicked, this, [this] { ExportLatest(); });
  connect(FCompare, &QPushButton::clicked, this, [this] { Compare(); });
  // Every finished back test rebuilds the latest portfolio shown in the grid.
  connect(&FPerformance, &TPerformance::BacktestDone, this, [this] { Refresh(); });
}

// The comparison window's callback captures this object, so it must not outlive it.
TPerformancePortfolio::~TPerformancePortfolio() { TCompareCurves::Close(); }

const TDateSeries* TPerformancePortfolio::DateSeries(int ACurve) {
  const TCurveSeries* s = FPerformance.CurveSeries().Series(static_cast<TCurve>(ACurve));
  if (!s) return nullptr;
  // The same entry is cleared and refilled on each call for a curve, so an earlier pointer for
  // that curve sees the new data.
  TDateSeries& out = FDateSeries[ACurve];
  out.Clear();
  out.Title = s->Title;
  // X holds a day count, which is truncated to int to build the trade date.
  for (const TSeriesPoint& p : s->Points.Points()) out.Add(TTradeDate(static_cast<int>(p.X)), p.Y);
  return &out;
}

void TPerformancePortfolio::Refresh() {
  TPortfolioHandler* handler = FPerformance.PortfolioHandler();
  // With no handler or no back test the grid shows nothing rather than stale rows.
  if (!handler || !FPerformance.HasBacktest()) {
    FArea->Initialize(nullptr);
    return;
  }
  const TFGameplans& plan = FPerformance.Plan();
  // Ratios are passed only when optimal weighting is selected; otherwise null.
  const TOWRatios* ratios = plan.Risks.Weighting.IsSelected ? FPerformance.OWRatios() : nullptr;
  FLatest.Initialize(*handler, FPerformance.Quotes(), FPerformance.Index(),
                     TAccount::ConstantInvestmentPerStock(plan, FPerformance.Broker()), ratios);
  FArea->Initialize(&FLatest);
  // Called with false here and with true from Compare; both pass the same curve callback.
  TCompareCurves::Open(
      false, plan, [this](int ACurve) { return DateSeries(ACurve); }, FArea->window());
}

void TPerformancePortfolio::ShowHistory() {
  TPortfolioHandler* handler = FPerformance.PortfolioHandler();
  if (!handler || !FPerformance.HasBacktest()) {
    // The history window still opens, with no data and an empty title.
    TfrmPortfolioHistory::Execute(nullptr, {}, FPerformance.Index(), FArea->window());
    return;
  }
  const TFGameplans& plan = FPerformance.Plan();
  FHistory.Initialize(plan, handler->Portfolios(), FPerformance.Quotes().SymbolLookup());
  // The net liquidation value of the constant investment.
  const TCurve curve =
      plan.Risks.Weighting.IsSelected ? tcConstMondayStockOW : tcConstMondayStockEW;
  std::vector<double> values;
  std::string title;
  if (const TCurveSeries* s = FPerformance.CurveSeries().Series(curve)) {
    title = s->Title;
    for (const TSeriesPoint& p : s->Points.Points()) values.push_back(p.Y);
  }
  // Values stay empty when the curve has no series.
  FHistory.SetReturns(values);
  TfrmPortfolioHistory::Execute(&FHistory, title, FPerformance.Index(), FArea->window());
}

void TPerformancePortfolio::ExportLatest() {
  if (!FPerformance.HasBacktest()) return;
  TPortfolioLatestExportRecord data;
  data.Gameplan = FPerformance.Plan().Name;
  // An invalid portfolio date is exported as an empty date string.
  data.Datum = FLatest.PortfolioDate().IsValid() ? FLatest.PortfolioDate().AsYahooDateString()
                                                 : std::string();
  data.WeightingSet = FLatest.WeightingOptions();
  // When the dialog answers false, nothing is written.
  if (!TPortfolioLatestExport::Execute(data, MyDocumentsPath(), FArea->window())) return;
  try {
    // The default folder does not exist in a fresh home.
    ForceDocumentsFolderFor(data.Path);
    ExportLatestPortfolio(data, FLatest);
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Warning, "Orvandel", QString::fromStdString(e.what()),
                    QMessageBox::Ok, FArea->window());
    // Plain text, so the exception text is never read as rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

void TPerformancePortfolio::Compare() {
  // Nothing to compare before a back test.
  if (!FPerformance.HasBacktest()) return;
  TCompareCurves::Open(
      true, FPerformance.Plan(), [this](int ACurve) { return DateSeries(ACurve); },
      FArea->window());
}

}  // namespace orv
