// The timing views over real curve runs on a small quote set: what they draw,
// what an option change redraws without a new calculation, the worst-run
// panel's curve list and texts, the run series and the return histogram.
// With ORVANDEL_TIMING_SHOTS set to a folder the views are saved there as
// pictures.
#include "app/TimingViews.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QLineSeries>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <cstdlib>

#include "analysis/MarketTiming.h"
#include "app/ReturnDistributionView.h"
#include "core/ActiveThreadList.h"
#include "engine/WalletTestData.h"
#include "support/TestUiBridge.h"

using namespace orv;
using namespace orvtest;

namespace {

constexpr int kWeeks = 61;
constexpr int kStocks = 6;

void Shot(QWidget& AWidget, const char* AName) {
  const char* dir = std::getenv("ORVANDEL_TIMING_SHOTS");
  if (!dir) return;
  AWidget.show();
  QApplication::processEvents();
  AWidget.grab().save(QDir(dir).filePath(QString("timing-") + AName + ".png"));
}

class TimingViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The calendar runs five weeks past the last priced week, so every date the plan and the views
    // look up has an entry.
    Calendar(FIndex, kWeek + kWeeks + 5);
    // Each stock m has a base of 50 + 10·m, a sine swing of ±8 and a drift of 0.3·i·(m%3−1): m%3 =
    // 0 falls, 1 stays flat and 2 rises. Stock 0 at week 0 is 50 + 8·sin 0 = 50. The lowest
    // possible price is 50 − 8 − 0.3·62 = 23.4, so no price reaches zero. Weeks 0 to kWeeks+1 are
    // priced, one week beyond the plan's end.
    for (int m = 0; m < kStocks; ++m)
      for (int i = 0; i <= kWeeks + 1; ++i)
        FQuotes.Price(m, kWeek + i,
                      50 + 10 * m + 8 * std::sin(0.7 * i + m) + 0.3 * i * (m % 3 - 1));
    FInput.Environment.Quotes = &FQuotes;
    FInput.Environment.Index = &FIndex;
    FInput.Environment.Broker.TransactionCosts = 2;
    // The plan spans kWeek to kWeek + kWeeks − 1, the same 61 weeks the portfolio list is
    // initialized with below.
    const TFGameplans plan = Plan(3, 4, ttLong, 48000, kWeek, kWeek + kWeeks - 1);
    FList.Initialize(kWeek, kWeek + kWeeks - 1, 0);
    // Each week gets three picks from the six stocks. Week 0 gets 0, 1, 3 and week 7 gets 1, 4, 5.
    for (int i = 0; i < kWeeks; ++i)
      FList.Add(Picks({i % kStocks, (i / 2 + 1) % kStocks, (i / 3 + 3) % kStocks}));
    // The list must be finalized before it is handed to the back test input. Update is called for
    // each of the four indexes, matching the 4 passed to the constructor.
    TPortfolioFinalize f(FList, 4, false);
    for (int s = 0; s < 4; ++s) f.Update(s);
    FInput.Plan = plan;
    FInput.Portfolios = &FList;
  }
  void TearDown() override {
    // Background calculations are awaited first. Events are then pumped, at most 500 rounds, until
    // no active thread is left, so queued completion callbacks run while the fixture's widgets and
    // series still exist. The bound keeps a stuck thread from hanging the test.
    FSeries.WaitAll();
    for (int i = 0; i < 500 && ActiveThreadList().Count() > 0; ++i) QApplication::processEvents();
  }

  TTestUiBridge FBridge;
  TMemQuotes FQuotes;
  TSnP500 FIndex;
  TPortfolioList FList;
  TBacktestInput FInput;
  // The calculation series shared by all views. WaitAll blocks until its running calculations end,
  // which is how each test makes results deterministic.
  TWalletSeries FSeries;
};

TEST_F(TimingViewsTest, MarketTimingBarsAndOptionsWithoutRecalculation) {
  QWidget tab;
  tab.resize(1130, 420);
  // The timing panel takes its parent and its place from this widget, as the next checks show.
  auto* compounded = new QWidget(&tab);  // the compounded chart's place
  compounded->setGeometry(10, 30, 620, 360);
  int done = 0;
  TMarketTiming mt(FSeries, compounded, nullptr, [&] { ++done; });
  EXPECT_EQ(mt.parentWidget(), &tab);
  // The panel is two pixels narrower than its 620-pixel placeholder.
  EXPECT_EQ(mt.geometry(), QRect(10, 30, 618, 360));
  EXPECT_FALSE(mt.isVisibleTo(&tab));
  EXPECT_EQ(mt.Kind(), mkMarket);
  EXPECT_EQ(mt.Bars(hprReward)->label(), "Reward");
  EXPECT_EQ(mt.Bars(hprRisk)->color(), QColor::fromRgba(0xFFBF2817));
  EXPECT_EQ(mt.Bars(hprMAR)->color(), QColor::fromRgba(0xFF0008B2));
  // Only two curves are offered before any back test.
  ASSERT_EQ(mt.CurveSelect()->count(), 2);
  EXPECT_EQ(mt.CurveSelect()->itemText(1), "Monday PrW const.");
  EXPECT_TRUE(mt.RiskRewardButton()->isChecked());

  auto* table = new TMarketTimingTable(&tab);
  table->move(640, 30);
  // Every table change from the panel is forwarded into the table, so the table shows whatever the
  // panel reports.
  mt.SetOnTableChange([&](const TMarketTimingTableText& T) { table->Fill(T); });
  // "-" is the empty-cell text before any statistics arrive.
  EXPECT_EQ(table->Grid()->item(1, 1)->text(), "-");

  // No back test: picking a curve does nothing.
  mt.CurveSelect()->setCurrentIndex(1);
  EXPECT_FALSE(mt.Calculating());
  mt.SetActiveCurveIndex(false);

  mt.SetBacktest(FInput);
  mt.Initialize();
  // The done callback counts finished calculations: it runs once per calculation, so the count
  // tells how many calculations ran.
  FSeries.WaitAll();
  ASSERT_EQ(done, 1);
  ASSERT_EQ(mt.TimingList().Count(), 30);  // 60 weeks div 2
  EXPECT_EQ(mt.Bars(hprReward)->count(), 30);
  // The bars mirror the timing list entry by entry: index 3 holds that run's risk and index 29,
  // the last, its MAR.
  EXPECT_DOUBLE_EQ(mt.Bars(hprRisk)->at(3), mt.TimingList()[3].RiskReward.Risk());
  EXPECT_DOUBLE_EQ(mt.Bars(hprMAR)->at(29), mt.TimingList()[29].RiskReward.MAR());
  // Results do not show a hidden panel (the compounded chart is shown).
  EXPECT_FALSE(mt.isVisibleTo(&tab));
  mt.Show();
  EXPECT_TRUE(mt.isVisibleTo(&tab));
  EXPECT_EQ(table->Grid()->item(0, 0)->text(), "Monday EquW const.");
  TMarketTimingStatistics s;
  // Statistics are available once results exist. Table row 1 column 1 shows the first statistic's
  // holding period, and row 3 column 4 the third one's MAR text.
  ASSERT_TRUE(mt.GetStatistics(s));
  EXPECT_EQ(table->Grid()->item(1, 1)->text(), QString::number(s[0].HP));
  EXPECT_EQ(table->Grid()->item(3, 4)->text(),
            QString::fromStdString(MARText(s[2].RiskReward.MAR())));
  EXPECT_EQ(mt.ValueAxis()->titleText(), "Reward, Risk");
  EXPECT_TRUE(mt.RiskRewardSeries()->isVisible());
  EXPECT_FALSE(mt.MARSeries()->isVisible());
  Shot(tab, "bars-riskreward");

  // The option redraws the same numbers: no calculation, no report.
  mt.MARButton()->setChecked(true);
  // Checking the MAR button sets the active option through the button alone, with no direct call.
  EXPECT_TRUE(mt.ActiveOption());
  EXPECT_FALSE(mt.Calculating());
  EXPECT_EQ(mt.ValueAxis()->titleText(), "MAR");
  EXPECT_FALSE(mt.RiskRewardSeries()->isVisible());
  EXPECT_TRUE(mt.MARSeries()->isVisible());
  EXPECT_EQ(mt.Bars(hprMAR)->count(), 30);
  Shot(tab, "bars-mar");
  mt.SetActiveOption(false);
  EXPECT_EQ(mt.ValueAxis()->titleText(), "Reward, Risk");
  // The count still being 1 after waiting proves that switching options started no calculation.
  FSeries.WaitAll();
  EXPECT_EQ(done, 1);

  // Another curve from the list starts one calculation; the table follows.
  mt.CurveSelect()->setCurrentIndex(1);
  EXPECT_TRUE(mt.Calculating());
  EXPECT_TRUE(mt.ActiveCurveIndex());
  FSeries.WaitAll();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(table->Grid()->item(0, 0)->text(), "Monday PrW const.");

  // A new back test clears the table before its results arrive.
  mt.Initialize();
  EXPECT_EQ(table->Grid()->item(1, 1)->text(), "-");
  EXPECT_EQ(table->Grid()->item(0, 0)->text(), "curve name");
  FSeries.WaitAll();
  EXPECT_EQ(done, 3);
  mt.Hide();
  EXPECT_FALSE(mt.isVisibleTo(&tab));
}

TEST_F(TimingViewsTest, WorstRunPanelAndItsRunSeries) {
  // Each case gives the saved curve, whether the optimally weighted curve is offered, the expected
  // list length and the shown text. When it is not offered, the saved OptW curve is missing and
  // the EquW curve is shown instead.
  struct {
    TCurve Saved;
    bool Opt;
    int Count;
    const char* Shown;
  } cases[] = {
      {tcConstMondayCashOW, false, 5, "Monday EquW const."},
      {tcConstMondayCashOW, true, 6, "Monday OptW const."},
      {tcCompMondayEW, false, 5, "Monday EquW comp."},
  };
  for (const auto& c : cases) {
    TWorstRunPanel p(nullptr, FInput.Plan.WorstRun, c.Opt, tcRiskReward, c.Saved);
    EXPECT_EQ(p.CurveSelect()->count(), c.Count);
    EXPECT_EQ(p.CurveSelect()->currentText(), c.Shown);
    EXPECT_EQ(p.CurveSelect()->maxVisibleItems(), 13);
  }

  QWidget view;
  view.resize(760, 520);
  auto* lay = new QVBoxLayout(&view);
  auto* chartView = new QChartView(new QChart);
  lay->addWidget(chartView, 1);
  auto* panel =
      new TWorstRunPanel(&view, FInput.Plan.WorstRun, false, tcRiskReward, tcConstMondayCashPW);
  lay->addWidget(panel);
  std::vector<TCurve> picked;
  panel->SetOnCurveChange([&](TCurve C) { picked.push_back(C); });
  // Changing the index reports the new curve exactly once through the callback.
  panel->CurveSelect()->setCurrentIndex(3);
  EXPECT_EQ(picked, std::vector<TCurve>{tcConstMondayCashEW});
  EXPECT_EQ(panel->SelectedCurve(), tcConstMondayCashEW);

  TWorstRunAnalysis wr(FSeries);
  wr.SetBacktest(FInput);
  // The curve gets its own cash series, so the calculation fills def. def then serves as the
  // default run for the chart.
  TCurveParam curve = TCurveParam::CreateRec(tcConstMondayCashEW, nullptr, nullptr);
  TPointSeries def;
  curve.CashSeries = &def;
  FSeries.CurveList().Add(curve);
  // The curve is calculated before the worst-run request is made.
  ASSERT_TRUE(FSeries.Calculate([](const TCurvelist&) {}, FInput, tmDefault));
  FSeries.WaitAll();
  ASSERT_TRUE(wr.Request(curve, tmDefault, [&](const TWorstrunData& D, const std::string&) {
    // The panel needs the index to turn the run data's weeks into dates.
    panel->Update(D, FIndex);
  }));
  FSeries.WaitAll();
  EXPECT_EQ(panel->Cell(0, 0), "30 Jun 2000");  // the regular start, Friday of week kWeek
  EXPECT_EQ(panel->Cell(1, 1), QString::fromStdString(MARText(wr.Data()[rrWorst].MAR())));
  EXPECT_TRUE(panel->Cell(2, 2).endsWith("%"));

  TPointSeries worst, best;
  // worst and best are filled by the run request; the curve list callback is ignored.
  ASSERT_TRUE(wr.RequestRuns(curve, worst, best, tmDefault, [](const TCurvelist&) {}));
  FSeries.WaitAll();
  TVolatilityChartSeries runs;
  runs.SetChart(chartView->chart());
  // The default run is named "timing " plus the curve name, and the chart title takes that same
  // text.
  runs.SetRuns(def, "Monday EquW const.", worst, best);
  EXPECT_EQ(runs.Run(rrDefault)->name(), "timing Monday EquW const.");
  EXPECT_EQ(runs.Run(rrWorst)->name(), "Worst");
  EXPECT_EQ(runs.Run(rrBest)->color(), QColor::fromRgba(0xFF008000));
  // Linear mode draws the three runs as the chart's only series.
  runs.Show(false);
  EXPECT_FALSE(runs.ShowsVolatility());
  EXPECT_EQ(chartView->chart()->series().size(), 3);
  EXPECT_EQ(runs.Run(rrWorst)->count(), worst.Count());
  EXPECT_EQ(chartView->chart()->title(), "timing Monday EquW const.");
  Shot(view, "worstrun");

  panel->Clear();
  EXPECT_EQ(panel->Cell(0, 0), "");
  // The runs are replaced by a single volatility series and the title changes with them.
  runs.ShowVolatility();
  EXPECT_EQ(chartView->chart()->series().size(), 1);
  EXPECT_EQ(chartView->chart()->title(), "Volatility");
}

TEST_F(TimingViewsTest, LogarithmicRunsLeaveOutValuesAtOrBelowZero) {
  QChartView chartView(new QChart);
  TVolatilityChartSeries runs;
  runs.SetChart(chartView.chart());
  TPointSeries a, b, c;
  // Day numbers 7·2010 onward are a week apart.
  for (int i = 0; i < 5; ++i) {
    a.Add(7 * (2010 + i), 1.0 + i);
    b.Add(7 * (2010 + i), i - 2.0);  // -2, -1, 0, 1, 2
    c.Add(7 * (2010 + i), 2.0);
  }
  runs.SetRuns(a, "Monday EquW comp.", b, c);
  runs.Show(true);
  // In log mode the worst run keeps only its two positive values. The default run, all positive,
  // keeps its five.
  EXPECT_TRUE(runs.LogMode());
  EXPECT_EQ(runs.Run(rrWorst)->count(), 2);
  EXPECT_EQ(runs.Run(rrDefault)->count(), 5);
  runs.Show(false);
  // Linear mode restores every value.
  EXPECT_EQ(runs.Run(rrWorst)->count(), 5);
  // Dates: day 0 is Monday 18 December 1961.
  EXPECT_EQ(DayToChartTime(0),
            QDateTime(QDate(1961, 12, 18), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

TEST_F(TimingViewsTest, ReturnDistributionDrawsOneStrokePerFilledBar) {
  QWidget tab;
  tab.resize(560, 320);
  auto* stockCount = new QWidget(&tab);
  stockCount->setGeometry(5, 5, 540, 300);
  // The distribution view copies the placeholder's geometry and starts hidden.
  TReturnDistribution d(stockCount);
  EXPECT_EQ(d.geometry(), stockCount->geometry());
  EXPECT_FALSE(d.isVisibleTo(&tab));
  EXPECT_EQ(d.Chart()->title(), "return distribution");
  for (const auto& [curve, name] : ReturnDistributionCurves(false))
    d.ComboCurve()->addItem(name, int(curve));
  EXPECT_EQ(d.ComboCurve()->count(), 2);
  std::vector<int> picked;
  d.SetOnSelectCurve([&](int i) { picked.push_back(i); });
  // Changing the index reports the new index, not the stored curve value.
  d.ComboCurve()->setCurrentIndex(1);
  EXPECT_EQ(picked, std::vector<int>{1});

  d.AssignConstantSeries({200, 203, 208, 216}, 1);  // 1.5 %, 2.5 %, 4 %
  // Three strokes of two points each.
  EXPECT_EQ(d.Bars()->count(), 2 * 3);
  EXPECT_EQ(d.Bars()->at(1), QPointF(2, 2));
  EXPECT_EQ(d.Bars()->at(4), QPointF(4, 1));
  d.AssignConstantSeries({200, 203, 208, 216}, 32767);
  // With 32767 as the second argument, the same values draw nothing.
  EXPECT_EQ(d.Bars()->count(), 0);
  d.Show(true);
  EXPECT_TRUE(d.isVisibleTo(&tab));

  // Two real curves for the picture.
  if (std::getenv("ORVANDEL_TIMING_SHOTS")) {
    for (TCurve c : {tcConstMondayCashEW, tcConstMondayCashPW}) {
      std::vector<TWalletPoint> pts;
      // pts receives the curve's wallet points once the calculation finishes.
      FSeries.CurveList().Add(TCurveParam::CreateRec(c, nullptr, nullptr), &pts);
      ASSERT_TRUE(FSeries.Calculate([](const TCurvelist&) {}, FInput, tmDefault));
      FSeries.WaitAll();
      std::vector<double> v;
      for (const auto& p : pts) v.push_back(p.Invest);
      d.ComboCurve()->setCurrentIndex(c == tcConstMondayCashEW ? 0 : 1);
      d.AssignConstantSeries(v, 1);
      Shot(tab, c == tcConstMondayCashEW ? "returns-equw" : "returns-prw");
    }
  }
}

}  // namespace
