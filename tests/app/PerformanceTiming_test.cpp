// The timing views inside the performance tab: the toggles start as the
// option bits say, flip the views and store the bits; table 3 starts with
// dashes; nothing is calculated without a back test.
#include "app/PerformanceTiming.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QRadioButton>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/Performance.h"
#include "engine/PlanJson.h"
#include "engine/Quotes.h"
#include "engine/QuotesTestDb.h"
#include "engine/TrendingStocks.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"
#include "support/TestUiBridge.h"

using namespace orv;

namespace {

// Four option combinations cover all bits off, all on and two mixed cases.
TEST(PerformanceTiming, TogglesFollowAndStoreTheOptionBits) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("timing.db3");
  // A fresh file reports deInitialized.
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  TPMDatabase db(path);
  TQuotesManager quotes(&db);
  TSnP500 index;
  struct {
    bool Timing, Returns, Second, MAR;
  } cases[] = {{false, false, false, false},
               {true, true, true, true},
               {true, false, false, true},
               {false, true, true, false}};
  for (const auto& c : cases) {
    // The trace reads like "1001" for the third case.
    SCOPED_TRACE(std::to_string(c.Timing) + std::to_string(c.Returns) + std::to_string(c.Second) +
                 std::to_string(c.MAR));
    // The bits are set before the tab and the views are built, so what is checked next is what the
    // views read at creation.
    TGUIOptions& o = db.SettingsUI().GUIOptions;
    o.SetIndex(TPerformanceTiming::kMarketTimingBit, c.Timing);
    o.SetIndex(TPerformanceTiming::kReturnsBit, c.Returns);
    o.SetIndex(TPerformanceTiming::kTimingCurveBit, c.Second);
    o.SetIndex(TPerformanceTiming::kTimingMARBit, c.MAR);
    TPerformance perf(db, quotes, index);
    {
      TPerformanceTiming t(perf, db);
      // The timing bit shows the market-timing view and its statistics in place of the compound
      // chart and statistics; the button names the view it switches to.
      EXPECT_EQ(t.MarketTiming()->isHidden(), !c.Timing);
      EXPECT_EQ(perf.Chart(ctCompound)->isHidden(), c.Timing);
      EXPECT_EQ(perf.MarketTimingStatistics()->isHidden(), !c.Timing);
      EXPECT_EQ(perf.CompoundStatistics()->isHidden(), c.Timing);
      EXPECT_EQ(t.CompoundButton()->text(), c.Timing ? "compound" : "market timing");
      EXPECT_EQ(t.ReturnDistribution()->isHidden(), !c.Returns);
      EXPECT_EQ(perf.Chart(ctPickCount)->isHidden(), c.Returns);
      EXPECT_EQ(t.ReturnsButton()->text(), c.Returns ? "picks" : "returns");
      // The curve bit selects curve index 1 when set and 0 when clear.
      EXPECT_EQ(t.MarketTiming()->ActiveCurveIndex(), c.Second);
      EXPECT_EQ(t.MarketTiming()->ActiveOption(), c.MAR);
      // Restoring the options stored nothing else and started nothing.
      EXPECT_FALSE(t.MarketTiming()->Calculating());
      // Without a back test the timing table holds its labels and dashes.
      EXPECT_EQ(perf.Grid().Text(301), "Market timing");
      EXPECT_EQ(perf.Grid().Text(302), "curve name");
      EXPECT_EQ(perf.Grid().Text(343), "-");

      // Each click flips the view and stores the inverted bit.
      t.CompoundButton()->click();
      EXPECT_EQ(t.MarketTiming()->isHidden(), c.Timing);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kMarketTimingBit), !c.Timing);
      t.ReturnsButton()->click();
      EXPECT_EQ(t.ReturnDistribution()->isHidden(), c.Returns);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kReturnsBit), !c.Returns);
      // No back test: a curve pick calculates nothing, but the choice is kept.
      t.MarketTiming()->CurveSelect()->setCurrentIndex(c.Second ? 0 : 1);
      EXPECT_FALSE(t.MarketTiming()->Calculating());
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kTimingCurveBit), !c.Second);
      t.MarketTiming()->SetActiveOption(!c.MAR);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kTimingMARBit), !c.MAR);
      EXPECT_EQ(t.WorstRunPanel(), nullptr);
      // Without a worst-run panel: the volatility chart only, no button.
      EXPECT_TRUE(t.VolatilityButton()->isHidden());
      EXPECT_TRUE(t.RunChart()->isHidden());
      EXPECT_FALSE(perf.Chart(ctVolatility)->isHidden());
    }
    // Freed before the tab, its views are gone from the tab's areas.
    EXPECT_TRUE(perf.CompoundArea()->findChildren<TMarketTiming*>().isEmpty());
  }
}

}  // namespace

namespace {

// A back test on eight stocks over weeks 100 .. 159 through the tab: the
// views fill once its curves reported, from the same curve-run object.
TEST(PerformanceTiming, BacktestFillsTheViews) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("bt.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  // Weeks 100 .. 159 of quotes.
  constexpr int first = 100, weeks = 60;
  {
    TPMDatabase db(path);
    orvtest::WriteTrendingStocks(db, first, weeks);
  }
  orvtest::WriteFileBytes(dir.File("all.txt"), "S0\nS1\nS2\nS3\nS4\nS5\nS6\nS7\n");
  const auto imported =
      orvtest::RunCli("watchlist '" + path + "' import All '" + dir.File("all.txt") + "'", dir);
  ASSERT_EQ(imported.Code, 0) << imported.Err;

  // This bridge queues reports until ProcessPending runs them.
  orvtest::TTestUiBridge bridge;
  TPMDatabase db(path);
  TQuotesManager quotes(&db);
  ASSERT_TRUE(quotes.Load());
  TSnP500 index;
  index.Load(db);
  TGUIOptions& o = db.SettingsUI().GUIOptions;
  // Both timing views start shown, and the worst-run curve is the constant Monday cash curve named
  // in cell 302.
  o.SetIndex(TPerformanceTiming::kMarketTimingBit, true);
  o.SetIndex(TPerformanceTiming::kReturnsBit, true);
  o.WorstRunCurve = tcConstMondayCashEW;
  TTradeDate start, end;
  // The last quote date limits the plan's dates and its check.
  db.QuotesHistoryPeriod(start, end, GeneralWatchlistID, false);
  TFGameplans plan =
      PlanFromJson(R"({"Name":"p","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":false},"USP":{"IsSelected":false},"ASP":{"IsSelected":false},
                 "MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":true,"Fallers":false,"Short":2}},
        "Risks":{"PFSize":4,"HoldingPeriodWeeks":4},
        "WorstRun":{"IsSelected":true},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                       TTradeDate::Date(first + 3, 1).AsYahooDateString() + R"(","End_Date":")" +
                       TTradeDate::Date(first + weeks - 1, 5).AsYahooDateString() + "\"}}",
                   end)
          .Plan;
  plan.Watchlist.id = db.WatchlistID("All");
  TErrorList errors;
  ASSERT_TRUE(plan.Verify(errors, end, db.WatchlistSize(plan.Watchlist)));
  ASSERT_TRUE(plan.WorstRunValid());

  TPerformance perf(db, quotes, index);
  perf.Main()->resize(1400, 900);
  {
    TPerformanceTiming t(perf, db);
    ASSERT_EQ(perf.Run(plan), "");
    // Each round runs the bridge's pending reports and Qt events, then sleeps 2 ms, for up to 3000
    // rounds; the result is the last readiness check.
    auto pump = [&](const std::function<bool()>& AReady) {
      for (int i = 0; i < 3000 && !AReady(); ++i) {
        bridge.ProcessPending();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      return AReady();
    };
    ASSERT_TRUE(pump([&] { return perf.CurvesDone(); }));
    // Market-timing results come after the curves report.
    ASSERT_TRUE(pump([&] { return t.MarketTiming()->HasResults(); }));
    EXPECT_EQ(t.MarketTiming()->TimingList().Count(), 28);  // (159 - 103) div 2
    TMarketTimingStatistics s;
    ASSERT_TRUE(t.MarketTiming()->GetStatistics(s));
    EXPECT_EQ(perf.Grid().Text(302), "Monday EquW const.");
    // Cell 313 shows the holding period of the first statistic, cell 345 the MAR of the third.
    EXPECT_EQ(perf.Grid().Text(313), std::to_string(s[0].HP));
    EXPECT_EQ(perf.Grid().Text(345), MARText(s[2].RiskReward.MAR()));
    // The returns of curve 6 per holding period.
    EXPECT_EQ(t.ReturnDistribution()->ComboCurve()->count(), 2);
    // The holding period comes from the plan's four weeks.
    EXPECT_EQ(t.ReturnDistribution()->HoldingPeriod(), 4);
    EXPECT_FALSE(t.ReturnDistribution()->Distribution().Empty());
    // The worst run, then its runs beside the volatility chart.
    ASSERT_NE(t.WorstRunPanel(), nullptr);
    EXPECT_FALSE(t.VolatilityButton()->isHidden());
    ASSERT_TRUE(pump([&] { return !t.WorstRunPanel()->Cell(0, 0).isEmpty(); }));
    // The worst run's first cell is the Friday of week 103, the back test's first week.
    EXPECT_EQ(t.WorstRunPanel()->Cell(0, 0),
              QString::fromStdString(TTradeDate::Date(first + 3, 5).AsDateString()));
    // The click swaps the volatility chart for the run chart; the wait also needs the button
    // enabled again.
    t.VolatilityButton()->click();
    ASSERT_TRUE(
        pump([&] { return !t.RunChart()->isHidden() && t.VolatilityButton()->isEnabled(); }));
    EXPECT_EQ(t.VolatilityButton()->text(), "Volatility");
    EXPECT_GT(t.RunSeries().Run(rrWorst)->count(), 0);
    EXPECT_GT(t.RunSeries().Run(rrBest)->count(), 0);
    // The default run is drawn black and the worst red.
    EXPECT_EQ(t.RunSeries().Run(rrDefault)->color(), QColor::fromRgba(0xFF000000));
    EXPECT_EQ(t.RunSeries().Run(rrWorst)->color(), QColor::fromRgba(0xFFFF0000));
    // The toggle stays reachable above the market-timing panel.
    EXPECT_FALSE(t.CompoundButton()->isHidden());
    // The hit test at the button's centre finds the button itself, so no panel covers it.
    EXPECT_EQ(t.CompoundButton()->parentWidget()->childAt(t.CompoundButton()->geometry().center()),
              t.CompoundButton());
    if (const char* shots = std::getenv("ORVANDEL_TIMING_SHOTS")) {
      perf.Main()->show();
      QApplication::processEvents();
      perf.Main()->grab().save(QString(shots) + "/timing-performance-tab.png");
    }
    // The tab's chart export also writes the timing files.
    perf.ExportCharts(dir.File("debug"));
    const std::string misc = dir.File("debug") + "/ChartMiscellaneous";
    for (const char* name : {"MarketTiming.txt", "ReturnDistribution.txt",
                             "timing Equ.W (M) cashflow.txt", "Worst.txt", "Best.txt"})
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(misc) / name)) << name;
    // The file starts with the curve name, the column header and a row for holding period 1.
    EXPECT_EQ(orvtest::ReadFileBytes(misc + "/MarketTiming.txt")
                  .rfind("Monday EquW const.\nhp\tReward\tRisk\tMAR\n1\t", 0),
              0u);
    // A second click brings the volatility chart back, and the button then offers "Timing".
    t.VolatilityButton()->click();
    EXPECT_EQ(t.VolatilityButton()->text(), "Timing");
    EXPECT_TRUE(t.RunChart()->isHidden());

    // Clearing while nothing runs: the views forget the back test.
    perf.Clear();
    t.MarketTiming()->CurveSelect()->setCurrentIndex(1);
    EXPECT_FALSE(t.MarketTiming()->Calculating());
  }
}

}  // namespace
