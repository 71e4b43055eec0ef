// Every rebalancing of a back test as one column: returns, trade rows and
// picks, and the comma-separated export.
#include "analysis/PortfolioHistory.h"

#include <gtest/gtest.h>

#include "engine/MemoryLookup.h"
#include "engine/WalletTestData.h"

using namespace orv;
using orvtest::kWeek;

namespace {

// Fixture with twelve symbols S0..S11, a calendar, one portfolio list and the history under test;
// Portfolios must run before FHistory.Initialize, which reads FList.
class PortfolioHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 12; ++i) FSymbols.Add("S" + std::to_string(i));
    // The calendar reaches past every week used here, so the CSV export can date each column.
    orvtest::Calendar(FIndex, kWeek + 30);
  }
  // One portfolio per week from kWeek, each given as its ranks (memory index = rank).
  void Portfolios(int AHedgedRank, const std::vector<std::vector<int>>& AWeeks) {
    // The first and last weeks match the number of portfolios given, one per week in order.
    FList.Initialize(kWeek, kWeek + static_cast<int>(AWeeks.size()) - 1, AHedgedRank);
    for (const auto& ranks : AWeeks) {
      auto* p = new TPortfolio;
      // Rank and memory index are both r, so a pick of rank r shows as the symbol "S" + r.
      for (int r : ranks) p->Add(TPortfolioItem{-1, static_cast<TRank>(r), static_cast<TMemID>(r)});
      FList.Add(p);
    }
  }
  std::vector<std::string> Column(int ACol) const {
    std::vector<std::string> out;
    // The third argument 0 is the column offset; GetValue(0, 2, 1) below reads column 1.
    for (int r = 0; r < FHistory.RowCount(); ++r) out.push_back(FHistory.GetValue(ACol, r, 0));
    return out;
  }

  TSymbolLookupList FSymbols;
  TSnP500 FIndex;
  TPortfolioList FList;
  TPortfolioHistory FHistory;
};

TEST(PortfolioHistoryReturns, GainOfEachHoldingPeriodInPercentOfTheStart) {
  // Each step's gain is divided by the first value: (103000 - 100000) / 100000 = 3 %, (101000 -
  // 103000) / 100000 = -2 %.
  EXPECT_EQ(TPortfolioHistory::GetReturns({100000, 103000, 101000}, 1),
            (std::vector<float>{3.0f, -2.0f}));
  // Holding period 2: points 2 and 4 only; 100 -> 110 -> 99 of a start of 100.
  const std::vector<float> r = TPortfolioHistory::GetReturns({100, 105, 110, 90, 99}, 2);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_FLOAT_EQ(r[0], 10);
  EXPECT_FLOAT_EQ(r[1], -11);
  // Fewer than two values give no holding period and so no returns.
  EXPECT_TRUE(TPortfolioHistory::GetReturns({}, 1).empty());
  EXPECT_TRUE(TPortfolioHistory::GetReturns({100}, 1).empty());
  EXPECT_EQ(TPortfolioHistory::Caption("Monday EquW const. NLV"),
            "Portfolio history [Monday EquW const. NLV]");
  EXPECT_EQ(TPortfolioHistory::Caption(""), "Portfolio history");
}

TEST_F(PortfolioHistoryTest, LongPlanColumnsWithReturnTextsAndTradeRow) {
  // The second week holds only two of the three planned picks, so its last pick row shows "<>".
  Portfolios(3, {{0, 1, 2}, {3, 4}, {5, 6, 7}});
  FHistory.Initialize(orvtest::Plan(3, 1, ttLong, 10000, kWeek, kWeek + 2), FList, FSymbols);
  FHistory.SetReturns({100000, 103000, 101000});
  EXPECT_EQ(FHistory.ColumnCount(), 3);
  // Five rows: the return, the trade direction and one row per planned pick.
  EXPECT_EQ(FHistory.RowCount(), 5);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"3.00%", "Long", "S0", "S1", "S2"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"-2.00%", "Long", "S3", "S4", "<>"}));
  // The last rebalancing has no return yet.
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", "Long", "S5", "S6", "S7"}));
  // Scrolled one column on, and a column beyond the portfolios.
  EXPECT_EQ(FHistory.GetValue(0, 2, 1), "S3");
  // A column past the last portfolio shows "<>" in every row.
  EXPECT_EQ(FHistory.GetValue(3, 1, 0), "<>");
  int week = 0;
  std::string text;
  // Column 1 at offset 1 is the third rebalancing.
  EXPECT_TRUE(FHistory.GetWeek(week, text, 1, 1));
  EXPECT_EQ(week, kWeek + 2);
}

TEST_F(PortfolioHistoryTest, LongShortRowsAroundTheShortRow) {
  // Ten picks planned (hedged rank 5), eight held: ranks 0..3 long, 5..8 short.
  Portfolios(5, {{0, 1, 2, 3, 5, 6, 7, 8}});
  FHistory.Initialize(orvtest::Plan(10, 1, ttLongShort, 10000, kWeek, kWeek), FList, FSymbols);
  // Thirteen rows: the return, then "Long" and five slots, then "Short" at row 7 and five more
  // slots.
  EXPECT_EQ(FHistory.RowCount(), 13);
  EXPECT_EQ(FHistory.RowTrade2(), 7);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "Long", "S0", "S1", "S2", "S3", "<>", "Short",
                                                 "S5", "S6", "S7", "S8", "<>"}));
}

TEST_F(PortfolioHistoryTest, LongShortWithAnOddCountShowsEveryPick) {
  // Three long picks and two short ones.
  Portfolios(5, {{0, 1, 2, 5, 6}});
  // The long slots are filled from the top and the rest show "<>"; the short block starts at row 7
  // as before.
  FHistory.Initialize(orvtest::Plan(10, 1, ttLongShort, 10000, kWeek, kWeek), FList, FSymbols);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "Long", "S0", "S1", "S2", "<>", "<>", "Short",
                                                 "S5", "S6", "<>", "<>", "<>"}));
}

TEST_F(PortfolioHistoryTest, HoldPlanHasOneColumn) {
  Portfolios(2, {{0, 1}, {0, 1}, {0, 1}});
  TFGameplans plan = orvtest::Plan(2, 1, ttShort, 10000, kWeek, kWeek + 2);
  // With an infinite holding period all three portfolios collapse into one column with no return.
  plan.Risks.HoldingInfinite = true;
  FHistory.Initialize(plan, FList, FSymbols);
  EXPECT_EQ(FHistory.ColumnCount(), 1);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "Short", "S0", "S1"}));
}

TEST_F(PortfolioHistoryTest, CsvExportQuotesFieldsAndEmptyLines) {
  Portfolios(2, {{0, 1}, {0}});
  FHistory.Initialize(orvtest::Plan(2, 1, ttLong, 10000, kWeek, kWeek + 1), FList, FSymbols);
  FHistory.SetReturns({100000, 103000});
  // The title holds a comma and quotes, so it is quoted with the inner quotes doubled; the second
  // column has no return, which leaves a trailing comma.
  EXPECT_EQ(FHistory.CsvText("Portfolio history [a,\"b\"]", FIndex),
            "\"Portfolio history [a,\"\"b\"\"]\"\n"
            "30 Jun 2000,7 Jul 2000\n"
            "3.00%,\n"
            "Long,Long\n"
            "S0,S0\n"
            "S1,<>\n");
  // A line of one empty field is written as two quotes.
  EXPECT_EQ(CsvLine({""}), "\"\"");
  // Two empty fields need no quotes, since the comma already marks the line as non-empty.
  EXPECT_EQ(CsvLine({"", ""}), ",");
}

}  // namespace
