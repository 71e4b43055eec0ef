// The statistics grid's cells and the texts a back test writes into them.
#include "analysis/StatisticsGrid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "analysis/VeV.h"
#include "engine/Gameplan.h"
#include "store/Broker.h"

using namespace orv;

namespace {

// Id / 100 picks a cell's table, and the four tables hold 19, 37, 37 and 21 cells, 114 ids in all.
// Cell(id) must return the very element that Cells() holds.
TEST(StatisticsGridTest, HoldsExactlyTheCellsOfTheFourTables) {
  TStatisticsGrid grid;
  ASSERT_EQ(static_cast<int>(grid.Cells().size()), TStatisticsGrid::CellCount);
  std::map<int, int> perTable;
  std::set<int> ids;
  for (const TStatCell& c : grid.Cells()) {
    ++perTable[c.Id / 100];
    ids.insert(c.Id);
    EXPECT_EQ(grid.Cell(c.Id), &c);
  }
  EXPECT_EQ(ids.size(), 114u);
  EXPECT_EQ(perTable, (std::map<int, int>{{0, 19}, {1, 37}, {2, 37}, {3, 21}}));
  // A few that must not exist: table 0 column 2 rows 3..5, table 3 column 5.
  for (int id : {22, 23, 25, 33, 108, 208, 249, 353, 306, 399, -1, 1000})
    EXPECT_EQ(grid.IndexOf(id), TStatisticsGrid::NoCell) << id;
  // SetText on an id with no cell stores nothing and does not fire OnChange.
  int changes = 0;
  grid.OnChange = [&](int) { ++changes; };
  grid.SetText(23, "x");
  EXPECT_EQ(grid.Text(23), "");
  EXPECT_EQ(changes, 0);
  grid.SetText(353, "x");
  EXPECT_EQ(changes, 0);
}

TEST(StatisticsGridTest, FixedTextsPlacesAndStyles) {
  TStatisticsGrid grid;
  // Text returns the labels as written, doubled ampersands included. Cell 14 starts empty until a
  // back test fills it.
  const std::map<int, std::string> texts = {
      {1, "General"},     {3, "Commission && tax"}, {31, "Opt.W"},
      {131, "Random500"}, {151, "Pr.W[] (M)"},      {205, "MDD (Max. drawdown) [nlv]"},
      {247, "Risk Ind."}, {248, "risk free rate"},  {14, ""}};
  for (const auto& [id, text] : texts) EXPECT_EQ(grid.Text(id), text) << id;
  struct Place {
    int Id, X, Row, Width;
    TStatAlign Align;
    TStatStyle Style;
    TStatArea Area;
  };
  // Each row pins a cell's x position, row, width, alignment, style and area. Neighbouring cells
  // can lie in different areas, as 34 and 233 in saOptimal beside saStatistics cells show.
  const Place places[] = {
      {0, 15, 0, 565, saLeft, ssSubHead, saStatistics},
      {11, 155, 1, 85, saCentre, ssHead, saStatistics},
      {13, 155, 3, 170, saCentre, ssDefault, saStatistics},
      {34, 325, 4, 85, saCentre, ssDefault, saOptimal},
      {103, 15, 10, 140, saLeft, ssSubHead, saCompound},
      {153, 495, 10, 85, saCentre, ssDefault, saCompound},
      {207, 15, 22, 140, saLeft, ssSubHead, saStatistics},
      {233, 325, 18, 85, saCentre, ssDefault, saOptimal},
      {243, 410, 18, 85, saLeft, ssSubHead, saStatistics},
      {248, 410, 23, 170, saRight, ssItalic, saStatistics},
      {345, 410, 12, 85, saCentre, ssDefault, saMarketTiming},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.Id);
    const TStatCell* c = grid.Cell(p.Id);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->X, p.X);
    EXPECT_EQ(c->Row, p.Row);
    EXPECT_EQ(c->Width, p.Width);
    EXPECT_EQ(c->Align, p.Align);
    EXPECT_EQ(c->Style, p.Style);
    EXPECT_EQ(c->Area, p.Area);
  }
}

// These are the figures shared by every case. The risk-reward pair gives the "-23%" risk, "12.3%"
// reward and MAR 12.345 / 23.456 = 0.53. The other fields show one decimal: 56.26 gives "56.3%"
// and 11.96 gives "12.0", while 51.55f is stored slightly below 51.55 and so shows "51.5%".
TCurveStatistics Figures() {
  TCurveStatistics s;
  s.RiskReward = TRiskReward(-23.456, 12.345, 0);
  s.YTD = 4.44f;
  s.HpTD = -1.26f;
  s.DrawDownConstWK = -31.5f;
  s.PortfolioWinRatio = 56.26f;
  s.AveragePortfolioSize = 11.96f;
  s.StockTurnover = 87.04f;
  s.PickingAccuracy = 51.55f;
  return s;
}

// Each parameter set holds the curve, holding period, bail-out flag and point count to write with,
// and the cell texts expected afterwards, by id.
struct CurveCase {
  const char* Name;
  TCurve Curve;
  int HP;
  bool BailOut;
  int Points;
  std::map<int, std::string> Expected;
};

class CurveStatisticsTexts : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveStatisticsTexts, WritesTheColumnAndTheGeneralCells) {
  const CurveCase& c = GetParam();
  TStatisticsGrid grid;
  TCurveStatistics s = Figures();
  s.BailOut = c.BailOut;
  // Each curve writes its own column: the Friday curve in the 11x cells, random in 13x, Monday in
  // 14x, constant in 21x and 22x, optimal in 23x. Some curves also write general cells: Friday
  // 14-16, Monday 26, optimal 34-36. With holding period 4 the constant column adds brackets, the
  // constant-week drawdown -31.5 shown as "[-32%]" and HpTD as "[-1.3]". Bail-out gives dashes,
  // and a single point gives "insufficient data".
  grid.WriteCurveStatistics(c.Curve, s, c.HP, c.Points);
  for (const auto& [id, text] : c.Expected) EXPECT_EQ(grid.Text(id), text) << id;
}

// MAR = 12.345 / 23.456 = 0.526...
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveStatisticsTexts,
    ::testing::Values(
        CurveCase{"friday",
                  tcCompFridayEW,
                  4,
                  false,
                  10,
                  {{113, "0.53"},
                   {114, "12.3%"},
                   {115, "-23%"},
                   {116, "4.4 %"},
                   {117, "56.3%"},
                   {14, "12.0"},
                   {15, "87.0%"},
                   {16, "51.5%"}}},
        CurveCase{"monday", tcCompMondayEW, 1, false, 10, {{143, "0.53"}, {26, "51.5%"}, {16, ""}}},
        CurveCase{"random", tcCompRandom500, 1, false, 10, {{133, "0.53"}, {137, "56.3%"}}},
        CurveCase{"constant hp 4",
                  tcConstMondayCashEW,
                  4,
                  false,
                  10,
                  {{213, "0.53"},
                   {214, "12.3%"},
                   {215, "-23% [-32%]"},
                   {216, "4.4 [-1.3] %"},
                   {217, "56.3%"}}},
        CurveCase{"constant hp 1", tcConstMondayCashPW, 1, false, 10, {{226, "4.4 %"}}},
        CurveCase{"optimal",
                  tcConstMondayCashOW,
                  4,
                  false,
                  10,
                  {{233, "0.53"}, {34, "12.0"}, {35, "87.0%"}, {36, "51.5%"}}},
        CurveCase{"bail-out",
                  tcConstMondayCashEW,
                  4,
                  true,
                  10,
                  {{213, "-"}, {214, "-"}, {215, "- [-]"}, {216, "-"}, {217, "-"}}},
        CurveCase{"bail-out general",
                  tcCompFridayEW,
                  4,
                  true,
                  10,
                  {{113, "-"}, {115, "-"}, {14, "-"}, {15, "-"}, {16, "-"}}},
        CurveCase{"one point",
                  tcCompSP500,
                  4,
                  false,
                  1,
                  {{123, "insufficient data  "}, {124, "-"}, {125, "-"}, {126, "-"}, {127, "-"}}}),
    [](const auto& AInfo) {
      // The case name becomes the gtest parameter name, so spaces and hyphens, as in "bail-out
      // general", are turned into '_' because gtest allows only letters, digits and underscores
      // there.
      std::string n = AInfo.param.Name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A wallet curve whose portfolios never held a stock has no figures; the
// benchmark and the random picks hold none by nature and keep theirs.
TEST(StatisticsGridTest, CurvesThatNeverHeldAStockShowDashes) {
  struct {
    TCurve Curve;
    std::map<int, std::string> Expected;
  } const cases[] = {
      {tcCompFridayEW,
       {{113, "-"},
        {114, "-"},
        {115, "-"},
        {116, "-"},
        {117, "-"},
        {14, "-"},
        {15, "-"},
        {16, "-"}}},
      {tcConstMondayCashEW, {{213, "-"}, {214, "-"}, {215, "- [-]"}, {216, "-"}, {217, "-"}}},
      {tcConstMondayCashOW, {{233, "-"}, {34, "-"}, {35, "-"}, {36, "-"}}},
      {tcCompSP500, {{123, "0.53"}, {124, "12.3%"}}},
      {tcCompRandom500, {{133, "0.53"}, {137, "56.3%"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Curve));
    TStatisticsGrid grid;
    TCurveStatistics s = Figures();
    // A zero average portfolio size is what marks a wallet curve as never having held a stock; the
    // other figures are those that produce numbers in the cases above.
    s.AveragePortfolioSize = 0;
    grid.WriteCurveStatistics(c.Curve, s, 4, 10);
    for (const auto& [id, text] : c.Expected) EXPECT_EQ(grid.Text(id), text) << id;
  }
}

TEST(StatisticsGridTest, VeVCellsValidAndInsufficient) {
  TStatisticsGrid grid;
  TVevData d;
  d.IsValid = true;
  d.SharpeRatioCurve = 1.26f;
  d.SharpeRatioBenchmark = 0.44f;
  d.alpha = 0.0512f;
  d.beta = 0.873f;
  d.VeVCurve = 0.1834f;
  d.VeVBenchmark = 0.152f;
  d.RiskIndicatorCurve = 4;
  d.RiskIndicatorBenchmark = 3;
  // The rate 0.0266 shows as "2.66% ". Alpha 0.0512 and beta 0.873 show as percentages, "5.1%" and
  // "87.3%". VeV shows as "18.3 [15.2] %", with the benchmark value in brackets.
  grid.WriteVeVStatistics(d, 0.0266f);
  EXPECT_EQ(grid.Text(248), "Risk-free rate=2.66% ");
  EXPECT_EQ(grid.Text(253), "1.3 [0.4]");
  EXPECT_EQ(grid.Text(254), "5.1%");
  EXPECT_EQ(grid.Text(255), "87.3%");
  EXPECT_EQ(grid.Text(256), "18.3 [15.2] %");
  EXPECT_EQ(grid.Text(257), "4 [3]");
  d.IsValid = false;
  // An invalid result puts "insufficient data" in the rate cell and dashes elsewhere, keeping the
  // brackets and percent signs.
  grid.WriteVeVStatistics(d, 0.0266f);
  const std::map<int, std::string> invalid = {{248, "insufficient data  "},
                                              {253, "- [-]"},
                                              {254, "-%"},
                                              {255, "-%"},
                                              {256, "- [-] %"},
                                              {257, "- [-]"}};
  for (const auto& [id, text] : invalid) EXPECT_EQ(grid.Text(id), text) << id;
}

TEST(StatisticsGridTest, PlanTextsForLongLongShortAndHoldPlans) {
  TStatisticsGrid grid;
  TFGameplans plan = TFGameplans::Defaults(TTradeDate::Date(2400, 5));
  plan.Name = "Momentum";
  plan.Backtest.Start_Date = TTradeDate::Date(2010, 1);  // 26 Jun 2000
  plan.Backtest.End_Date = TTradeDate::Date(2036, 5);    // 29 Dec 2000
  plan.Backtest.InitialCapital = 48000;
  plan.Risks.HoldingPeriodWeeks = 4;
  plan.Risks.PriceWeighting = pwASP;
  TFBroker broker = TFBroker::Defaults();
  broker.TransactionCosts = 9.5f;
  broker.DividendTax = 15;
  broker.StockBorrowingCosts = 3.25f;

  // The labels depend on the plan: HP=4 in the title, "YTD [HpTD]" for a holding period above 1,
  // the price-weighting code in both Pr.W cells, and without custom weighting the benchmark name
  // in cell 241.
  grid.WriteTitle(plan);
  grid.WriteInvestment(plan, broker);
  grid.UpdateYTDLabels(4);
  grid.UpdatePrWLabel(plan);
  grid.UpdateCustomWeightingLabels(plan);
  EXPECT_EQ(grid.Text(0), "Momentum: 26 Jun 2000-29 Dec 2000; HP=4");
  EXPECT_EQ(grid.Text(12), "$ 48000");
  EXPECT_EQ(grid.Text(13), "trade: $ 9.50; tax: 15%");
  EXPECT_EQ(grid.Text(206), "YTD [HpTD]");
  EXPECT_EQ(grid.Text(151), "Pr.W[ASP] (M)");
  EXPECT_EQ(grid.Text(221), "Pr.W[ASP] (M)");
  EXPECT_EQ(grid.Text(241), "Equ.W (M), benchmark [S&&P500]");
  EXPECT_EQ(grid.Cell(12)->Width, 170);

  // A long-short plan adds the short-long ratio to the capital text and the loan cost to the
  // commission text, which widens cell 13 to 255. A hold plan shows HP=hold, and selected
  // weighting turns cell 241 into "Opt.W" whatever the benchmark.
  plan.Risks.Trade = ttLongShort;
  plan.Risks.HedgeRatio = 40;
  plan.Risks.HoldingInfinite = true;
  plan.Risks.Weighting.IsSelected = true;
  plan.Backtest.Benchmark = tbDJIA;
  grid.WriteTitle(plan);
  grid.WriteInvestment(plan, broker);
  grid.UpdateCustomWeightingLabels(plan);
  // With a holding period of 1 both YTD labels go back to "YTD (Year-To-Date)".
  grid.UpdateYTDLabels(1);
  EXPECT_EQ(grid.Text(0), "Momentum: 26 Jun 2000-29 Dec 2000; HP=hold");
  EXPECT_EQ(grid.Text(12), "$ 48000; short-long ratio 40%");
  EXPECT_EQ(grid.Text(13), "trade: $ 9.50; tax: 15%; loan: 3.25%");
  EXPECT_EQ(grid.Text(206), "YTD (Year-To-Date)");
  EXPECT_EQ(grid.Text(106), "YTD (Year-To-Date)");
  EXPECT_EQ(grid.Text(241), "Opt.W");
  EXPECT_EQ(grid.Cell(13)->Width, 255);
}

// FormatFixed rounds to the given decimals, writes a value that rounds to zero without a minus
// sign (-0.04 gives "0.0"), and writes NaN as "-".
TEST(StatisticsGridTest, FormatFixedRoundsWithoutNegativeZero) {
  EXPECT_EQ(FormatFixed(-0.04, 1), "0.0");
  EXPECT_EQ(FormatFixed(-0.4, 0), "0");
  EXPECT_EQ(FormatFixed(-0.06, 1), "-0.1");
  EXPECT_EQ(FormatFixed(1234.5678, 2), "1234.57");
  EXPECT_EQ(FormatFixed(0.0 / 0.0, 1), "-");
}

}  // namespace
