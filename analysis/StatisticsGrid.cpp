/*
 * Lays out and fills four statistics tables as cells keyed by a three-digit id: hundreds give the
 * table, tens the column, units the row. The constructor adds every cell in a fixed order and
 * records each cell's FCells index in FXRef, then sets the constant labels. The Write and Update
 * methods format figures into cells through SetText, and SetText reports each change through
 * OnChange. An id that was never added is ignored by SetText and SetWidth and reads as empty text.
 */
#include "analysis/StatisticsGrid.h"

#include <cmath>
#include <cstdio>

#include "analysis/VeV.h"
#include "engine/Gameplan.h"
#include "marketdata/BenchMark.h"
#include "store/Broker.h"

namespace orv {

namespace {

// Top row of each table in label heights: table 3 stands where table 1 does.
constexpr int kTableTop[4] = {0, 7, 15, 7};

// Text returns a reference, so unknown ids need an empty string with static lifetime.
const std::string kEmpty;

}  // namespace

// Non-finite values become "-". A negative value that rounds to zero loses its sign, so -0.004 at
// 2 decimals becomes "0.00" rather than "-0.00".
std::string FormatFixed(double AValue, int ADecimals) {
  if (!std::isfinite(AValue)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", ADecimals, AValue);
  std::string s = buf;
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// FXRef covers ids 0 to 399, enough for tables 0 to 3. Every entry starts at NoCell.
TStatisticsGrid::TStatisticsGrid() : FXRef(400, NoCell) {
  // General
  for (int id : {0, 1, 11, 21, 31, 2, 12, 3, 13, 4, 14, 34, 5, 15, 35, 6, 16, 26, 36}) Add(id);
  // Compounded investment
  for (int id : {101, 111, 121, 131, 141, 151, 102, 103, 104, 105, 106, 107}) Add(id);
  // This adds rows 3 to 7 for columns 1 to 5. For example, k=2 and r=5 gives id 125.
  for (int k = 1; k <= 5; ++k)
    for (int r = 3; r <= 7; ++r) Add(100 + 10 * k + r);
  // Constant investment
  for (int id : {201, 211, 221, 231, 241, 202, 203, 204, 205, 206, 207}) Add(id);
  for (int k = 1; k <= 5; ++k)
    for (int r = 3; r <= 7; ++r) Add(200 + 10 * k + r);
  Add(248, "risk free rate");
  // Market timing (its texts belong to the market-timing view)
  for (int id : {301, 311, 321, 331, 341, 302, 303, 304, 305}) Add(id);
  // The market-timing table has only columns 1 to 4 and rows 3 to 5.
  for (int k = 1; k <= 4; ++k)
    for (int r = 3; r <= 5; ++r) Add(300 + 10 * k + r);

  const std::pair<int, const char*> fixed[] = {{1, "General"},
                                               {11, "(F)riday"},
                                               {21, "(M)onday"},
                                               {31, "Opt.W"},
                                               {2, "Investment"},
                                               {3, "Commission && tax"},
                                               {4, "Average number of stocks"},
                                               {5, "Stock turnover"},
                                               {6, "Picking accuracy"},
                                               {101, "Compounded investment"},
                                               {111, "Equ.W (F)"},
                                               {121, "Benchmark"},
                                               {131, "Random500"},
                                               {141, "Equ.W (M)"},
                                               {151, "Pr.W[] (M)"},
                                               {102, "Show"},
                                               {103, "Reward/risk ratio (MAR)"},
                                               {104, "CAGR"},
                                               {105, "MDD (Maximum drawdown)"},
                                               {106, "YTD (Year-To-Date)"},
                                               {107, "PWR (Portfolio win ratio)"},
                                               {201, "Constant investment"},
                                               {211, "Equ.W (M)"},
                                               {221, "Pr.W[] (M)"},
                                               {231, "Opt.W"},
                                               {202, "Show"},
                                               {203, "Reward/risk ratio (MAR)"},
                                               {204, "EAGR"},
                                               {205, "MDD (Max. drawdown) [nlv]"},
                                               {206, "YTD (Year-To-Date)"},
                                               {207, "PWR (Portfolio win ratio)"},
                                               {243, "Sharpe ratio"},
                                               {244, "alpha"},
                                               {245, "beta"},
                                               {246, "VeV"},
                                               {247, "Risk Ind."}};
  // IndexOf is used unchecked here, so each listed id must have been added above.
  for (const auto& [id, text] : fixed) FCells[IndexOf(id)].Text = text;
}

// The branches run in order and later ones override earlier ones. For example, 245 gives table 2,
// column 4, row 5: Row=15+5=20, X=70+85*4=410, width 85, then left alignment and subhead style
// from the table-2 column-4 rule. 248 also falls under that rule, but its own branch afterwards
// makes it right-aligned italic.
void TStatisticsGrid::Add(int AId, const std::string& AText) {
  TStatCell c;
  c.Id = AId;
  c.Text = AText;
  const int table = AId / 100, column = AId / 10 % 10, row = AId % 10;
  c.Row = kTableTop[table] + row;
  if (column == 0) {
    c.X = 15;
    // Id 0 is the title and spans the whole table width. Other label cells are 140 wide.
    c.Width = AId == 0 ? 565 : 140;
    c.Align = saLeft;
    c.Style = ssSubHead;
  } else {
    c.X = 70 + 85 * column;
    c.Width = 85;
  }
  // Row 1 is each table's header line, whether label or column.
  if (row == 1) c.Style = ssHead;
  // The investment and cost texts of ids 12 to 15 span two columns.
  if (AId >= 12 && AId <= 15) c.Width = 170;
  if (AId == 241 || AId == 248) c.Width = 170;
  if (table == 2 && column == 4) {
    c.Align = saLeft;
    c.Style = ssSubHead;
  }
  if (AId == 248) {
    c.Align = saRight;
    c.Style = ssItalic;
  }
  if ((table == 0 || table == 2) && column == 3)
    c.Area = saOptimal;
  else if (table == 1)
    c.Area = saCompound;
  else if (table == 3)
    c.Area = saMarketTiming;
  // The index is stored in a byte, so the cell count must stay below NoCell. Adding an id twice
  // would leave its first cell unreachable.
  FXRef[static_cast<std::size_t>(AId)] = static_cast<std::uint8_t>(FCells.size());
  FCells.push_back(std::move(c));
}

// Ids outside FXRef give NoCell rather than indexing out of range.
std::uint8_t TStatisticsGrid::IndexOf(int AId) const {
  if (AId < 0 || AId >= static_cast<int>(FXRef.size())) return NoCell;
  return FXRef[static_cast<std::size_t>(AId)];
}

const TStatCell* TStatisticsGrid::Cell(int AId) const {
  const std::uint8_t i = IndexOf(AId);
  return i == NoCell ? nullptr : &FCells[i];
}

// Unknown ids are ignored without firing OnChange.
void TStatisticsGrid::SetText(int AId, const std::string& AText) {
  const std::uint8_t i = IndexOf(AId);
  if (i == NoCell) return;
  FCells[i].Text = AText;
  if (OnChange) OnChange(AId);
}

const std::string& TStatisticsGrid::Text(int AId) const {
  const TStatCell* c = Cell(AId);
  return c ? c->Text : kEmpty;
}

void TStatisticsGrid::SetWidth(int AId, int AWidth) {
  const std::uint8_t i = IndexOf(AId);
  if (i == NoCell) return;
  FCells[i].Width = AWidth;
  if (OnChange) OnChange(AId);
}

// Curves 0 to 4 map to the compounded table and all later ones to the constant table. A zero entry
// means the curve has no column there. For example, curve 7 gives table 2, column 2, filling ids
// 223 to 227.
bool TStatisticsGrid::CurveColumn(TCurve ACurve, int& ATable, int& AColumn) {
  static const int columns[CurveCount] = {1, 4, 5, 3, 2, 1, 0, 2, 0, 3, 0, 5, 0, 0};
  const int c = static_cast<int>(ACurve);
  if (c < 0 || c >= CurveCount || columns[c] == 0) return false;
  ATable = c <= 4 ? 1 : 2;
  AColumn = columns[c];
  return true;
}

// The two benchmark curves hold no stocks of their own, so they are never judged empty. For any
// other curve, a portfolio size that is not above 0, NaN included, counts as empty.
bool TStatisticsGrid::NeverHeldAStock(TCurve ACurve, const TCurveStatistics& S) {
  return ACurve != tcCompRandom500 && ACurve != tcCompSP500 && !(S.AveragePortfolioSize > 0);
}

std::string TStatisticsGrid::PrWTitle(const TFGameplans& APlan) {
  const int w = static_cast<int>(APlan.Risks.PriceWeighting);
  // A weighting outside the text table falls back to "HSP".
  const char* kind = w >= 0 && w < PriceWeightingCount ? PriceWeightingShortText[w] : "HSP";
  return std::string("Pr.W[") + kind + "] (M)";
}

void TStatisticsGrid::WriteTitle(const TFGameplans& APlan) {
  const std::string hp = APlan.Risks.HoldingInfinite
                             ? std::string("hold")
                             : std::to_string(APlan.Risks.HoldingPeriodWeeks);
  SetText(0, APlan.Name + ": " + APlan.Backtest.Start_Date.AsDateString() + "-" +
                 APlan.Backtest.End_Date.AsDateString() + "; HP=" + hp);
}

void TStatisticsGrid::WriteInvestment(const TFGameplans& APlan, const TFBroker& ABroker) {
  const bool hedged = APlan.Risks.Trade == ttLongShort;
  std::string capital = "$ " + FormatFixed(APlan.Backtest.InitialCapital, 0);
  if (hedged) capital += "; short-long ratio " + std::to_string(APlan.Risks.HedgeRatio) + "%";
  SetText(12, capital);
  std::string costs = "trade: $ " + FormatFixed(ABroker.TransactionCosts, 2) +
                      "; tax: " + std::to_string(ABroker.DividendTax) + "%";
  if (hedged) costs += "; loan: " + FormatFixed(ABroker.StockBorrowingCosts, 2) + "%";
  SetText(13, costs);
}

void TStatisticsGrid::UpdateYTDLabels(int AHoldingPeriod) {
  SetText(106, "YTD (Year-To-Date)");
  // The constant-investment label mentions HpTD exactly when WriteCurveStatistics adds the
  // bracketed HpTD figure, that is when the holding period exceeds 1.
  SetText(206, AHoldingPeriod > 1 ? "YTD [HpTD]" : "YTD (Year-To-Date)");
}

void TStatisticsGrid::UpdatePrWLabel(const TFGameplans& APlan) {
  const std::string title = PrWTitle(APlan);
  // The same title labels the price-weighting column in both tables.
  SetText(151, title);
  SetText(221, title);
}

void TStatisticsGrid::UpdateCustomWeightingLabels(const TFGameplans& APlan) {
  const bool optimal = APlan.Risks.Weighting.IsSelected;
  SetText(241, optimal ? std::string("Opt.W")
                       : std::string("Equ.W (M), benchmark [") +
                             BenchMarkCaption(APlan.Backtest.Benchmark) + "]");
  // With optimal weighting the investment and cost texts get 255 instead of 170.
  SetWidth(12, optimal ? 255 : 170);
  SetWidth(13, optimal ? 255 : 170);
}

void TStatisticsGrid::WriteCurveStatistics(TCurve ACurve, const TCurveStatistics& S,
                                           int AHoldingPeriod, int APoints) {
  int table = 0, column = 0;
  const bool own = CurveColumn(ACurve, table, column);
  const bool short_ = APoints < 2;
  const bool empty = NeverHeldAStock(ACurve, S);
  // Fewer than two points, a bailout or a curve that never held a stock all dash the figures. Only
  // too few points replaces the reward/risk ratio with InsufficientData.
  const bool dash = S.BailOut || short_ || empty;
  if (own) {
    const int base = table * 100 + column * 10;
    if (short_) {
      SetText(base + 3, InsufficientData);
    } else {
      SetText(base + 3, S.BailOut || empty ? "-" : FormatFixed(S.RiskReward.MAR(), 2));
    }
    SetText(base + 4, dash ? "-" : FormatFixed(S.RiskReward.Reward(), 1) + "%");
    // The compounded table shows the risk alone. The constant table adds the constant-investment
    // drawdown in brackets, for example "12% [8%]".
    if (table == 1)
      SetText(base + 5, dash ? "-" : FormatFixed(S.RiskReward.Risk(), 0) + "%");
    else
      SetText(base + 5, dash ? "- [-]"
                             : FormatFixed(S.RiskReward.Risk(), 0) + "% [" +
                                   FormatFixed(S.DrawDownConstWK, 0) + "%]");
    std::string ytd = "-";
    if (!dash) {
      ytd = FormatFixed(S.YTD, 1) + " ";
      // For example, YTD 12.3 with HpTD 4.5 gives "12.3 [4.5] %".
      if (table == 2 && AHoldingPeriod > 1) ytd += "[" + FormatFixed(S.HpTD, 1) + "] ";
      ytd += "%";
    }
    SetText(base + 6, ytd);
    SetText(base + 7, dash ? "-" : FormatFixed(S.PortfolioWinRatio, 1) + "%");
  }
  // An id of 0 skips that figure, while picking accuracy is always written.
  const auto general = [&](int ASize, int ATurnover, int AAccuracy) {
    if (ASize) SetText(ASize, dash ? "-" : FormatFixed(S.AveragePortfolioSize, 1));
    if (ATurnover) SetText(ATurnover, dash ? "-" : FormatFixed(S.StockTurnover, 1) + "%");
    SetText(AAccuracy, dash ? "-" : FormatFixed(S.PickingAccuracy, 1) + "%");
  };
  // Only these three curves fill the General table, and the Monday curve fills only its accuracy.
  if (ACurve == tcCompFridayEW) general(14, 15, 16);
  if (ACurve == tcCompMondayEW) general(0, 0, 26);
  if (ACurve == tcConstMondayCashOW) general(34, 35, 36);
}

// Passing 2 points keeps short_ false, so row 3 gets "-" rather than InsufficientData. The holding
// period no longer matters once everything is dashed.
void TStatisticsGrid::WriteInvalidCurve(TCurve ACurve) {
  // Bailed out dashes every figure, the reward/risk ratio included.
  TCurveStatistics none;
  none.BailOut = true;
  WriteCurveStatistics(ACurve, none, 1, 2);
}

void TStatisticsGrid::WriteVeVStatistics(const TVevData& D, float ARiskFreeRate) {
  // Without valid data every VeV cell gets a dash pattern that matches the format of its filled
  // form.
  if (!D.IsValid) {
    SetText(248, InsufficientData);
    SetText(253, "- [-]");
    SetText(254, "-%");
    SetText(255, "-%");
    SetText(256, "- [-] %");
    SetText(257, "- [-]");
    return;
  }
  // The rate is a fraction, so 0.02 shows as "2.00% ".
  SetText(248, "Risk-free rate=" + FormatFixed(ARiskFreeRate * 100.0, 2) + "% ");
  SetText(253,
          FormatFixed(D.SharpeRatioCurve, 1) + " [" + FormatFixed(D.SharpeRatioBenchmark, 1) + "]");
  SetText(254, FormatFixed(D.alpha * 100.0, 1) + "%");
  // UndefinedBeta marks a beta that could not be computed, and it shows as "-%".
  SetText(255, D.beta == UndefinedBeta ? std::string("-%") : FormatFixed(D.beta * 100.0, 1) + "%");
  SetText(256, FormatFixed(D.VeVCurve * 100.0, 1) + " [" + FormatFixed(D.VeVBenchmark * 100.0, 1) +
                   "] %");
  SetText(257, std::to_string(D.RiskIndicatorCurve) + " [" +
                   std::to_string(D.RiskIndicatorBenchmark) + "]");
}

}  // namespace orv
