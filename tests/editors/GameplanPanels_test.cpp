// The game plan tab's sections on their own: each shows its part of a plan
// in which every value differs from a new plan's, and reads the same part
// back. A field a section forgets to fill or to read shows up here.
#include "editors/GameplanPanels.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "editors/Expander.h"
#include "editors/KovoSelectRange.h"
#include "engine/Gameplan.h"

using namespace orv;

namespace {

// Every switch on and the trade hedged, so that the sections' equality tests
// compare every value.
TFGameplans Unusual() {
  TFGameplans plan = TFGameplans::Defaults(TTradeDate::Date(2800, 5));
  TGPRules& rules = plan.Rules;
  rules.ADTL = TKovoSelectValues::Create(true, 1.5f, 900, srBetween, DESC, 7);
  rules.USP = TKovoSelectValues::Create(true, 3, 250, srAboveMin, ASC, 4);
  rules.ASP = TKovoSelectValues::Create(true, 0.5f, 75, srBelowMax, soNONE, 0);
  rules.MAR = TKovoSelectValues::Create(true, -1.5f, 2.5f, srBetween, DESC, 3);
  rules.TREND = TKovoSelectValues::Create(true, -20, 40, srBetween, ASC, 9);
  rules.WeeksInTrend = 26;
  rules.SurvivalTurns.IsSelected = true;
  rules.SurvivalTurns.Fallers = false;
  rules.SurvivalTurns.LongSelected = true;
  rules.SurvivalTurns.Long = 30;
  rules.SurvivalTurns.Short = 6;
  TGPRisks& risks = plan.Risks;
  risks.PFSize = 17;
  risks.HoldingPeriodWeeks = 4;
  risks.Longevity = {true, 104};
  risks.Trade = ttLongShort;
  risks.HedgeRatio = 60;
  risks.PriceWeighting = pwASP;
  risks.Weighting.IsSelected = true;
  risks.Weighting.LongThenShort = false;
  risks.Weighting.Criterion = tcRisk;
  risks.Weighting.StartDate = TTradeDate::Date(1500, 5);
  risks.Weighting.LearningPeriodHPs = 5;
  risks.Weighting.Threshold = 25;
  plan.Backtest.InitialCapital = 125000;
  plan.Backtest.Benchmark = tbDJIA;
  plan.Backtest.Start_Date = TTradeDate::Date(1700, 5);
  plan.Backtest.End_Date = TTradeDate::Date(2600, 5);
  plan.WorstRun.IsSelected = true;
  plan.WorstRun.Criterion = tcReward;
  return plan;
}

// Owns a section's widgets (in the tab, the tab does); goes before the section.
struct THost {
  QWidget Widget;
  QHBoxLayout* Layout = new QHBoxLayout(&Widget);
};

TEST(GameplanPanels, RulesSectionReadsBackWhatItShows) {
  const TFGameplans shown = Unusual();
  TGPRulesPanel panel;
  THost host;
  host.Layout->addWidget(panel.Expander());
  panel.SetControls(shown.Rules);
  TGPRules back;
  panel.GetControls(back);
  EXPECT_TRUE(back.IsSame(shown.Rules, ttLongShort));
  EXPECT_EQ(back.WeeksInTrend, 26);
  EXPECT_FALSE(back.SurvivalTurns.Fallers);
  EXPECT_EQ(back.SurvivalTurns.Long, 30);
  EXPECT_EQ(panel.Controls().ADTL->Values().OrderCount, 7);
}

TEST(GameplanPanels, RisksSectionReadsBackWhatItShows) {
  const TFGameplans shown = Unusual();
  TGPRisksPanel panel;
  THost host;
  host.Layout->addWidget(panel.Expander());
  panel.SetControls(shown.Risks);
  TGPRisks back;
  // The start date is picked through the tab, which keeps it in the plan.
  back.Weighting.StartDate = shown.Risks.Weighting.StartDate;
  panel.GetControls(back);
  EXPECT_TRUE(back.IsSame(shown.Risks));
  EXPECT_EQ(panel.Trade(), ttLongShort);
  EXPECT_DOUBLE_EQ(panel.HedgeRatio(), 0.6);
  EXPECT_EQ(panel.Controls().Weighting.lbEndDate->text().toStdString(),
            shown.Risks.WeightingEndDate().AsDateString());
}

TEST(GameplanPanels, BacktestSectionReadsBackWhatItShows) {
  const TFGameplans shown = Unusual();
  TGPBacktestPanel panel;
  THost host;
  panel.AddPeriodTo(host.Layout);
  host.Layout->addWidget(panel.Expander());
  panel.SetControls(shown.Backtest);
  panel.SetWorstRun(shown.WorstRun);
  TGPBacktest back;
  TGPWorstRun worst;
  panel.GetControls(back);
  panel.GetWorstRun(worst);
  EXPECT_TRUE(back.IsSame(shown.Backtest));
  EXPECT_TRUE(worst.IsSame(shown.WorstRun));
  EXPECT_EQ(panel.Controls().cbBenchMark->currentText(), "DJIA");
}

}  // namespace
