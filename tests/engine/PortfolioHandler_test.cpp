// Weekly portfolio selection over small quote sets written through the store.
#include "engine/PortfolioHandler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QuotesTestDb.h"
#include "engine/Quotes.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;
using orvtest::TStockWeeks;

namespace {

// A week with the given liquidity and Friday prices, everything valid.
TShareWeekData W(double AADTL, double AUSP, double AASP) {
  // Status 0 marks the week valid. Both the LTDoW and FTDoW price entries get the same prices, so
  // either one gives the same value.
  TShareWeekData w;
  w.WeekStatus = 0;
  w.ADTL = AADTL;
  w.MAR = 1;
  w.ShareValue[LTDoW] = {AUSP, AASP, 1, 0};
  w.ShareValue[FTDoW] = {AUSP, AASP, 1, 0};
  return w;
}

// A stock from AFirstWeek with one week per adjusted price (liquidity 10, price 20).
TStockWeeks Prices(const std::string& ASymbol, int AFirstWeek, const std::vector<double>& AASP) {
  // Week k of the list is market week AFirstWeek + k.
  TStockWeeks s{ASymbol, AFirstWeek, {}};
  for (double p : AASP) s.Weeks.push_back(W(10, 20, p));
  return s;
}

std::string Name(const char* APrefix, int i) {
  // Zero-padding to two digits makes symbol order match the number, so S05 sorts before S10.
  return APrefix + std::string(i < 10 ? "0" : "") + std::to_string(i);
}

// Every rule and the ranking off; 12 picks held 1 week, long, weeks AFirst .. ALast.
TFGameplans BarePlan(int AFirst, int ALast) {
  // The history end is day 5 of the last week, matching the backtest end set below.
  TFGameplans p = TFGameplans::Defaults(TTradeDate::Date(static_cast<std::uint16_t>(ALast), 5));
  p.WatchlistName = "Test list";
  for (TKovoSelectValues* r :
       {&p.Rules.ADTL, &p.Rules.USP, &p.Rules.ASP, &p.Rules.MAR, &p.Rules.TREND})
    r->IsSelected = false;
  p.Rules.SurvivalTurns.IsSelected = false;
  p.Risks.PFSize = 12;
  p.Risks.HoldingPeriodWeeks = 1;
  p.Risks.Trade = ttLong;
  p.Backtest.Start_Date = TTradeDate::Date(static_cast<std::uint16_t>(AFirst), 1);
  p.Backtest.End_Date = TTradeDate::Date(static_cast<std::uint16_t>(ALast), 5);
  return p;
}

// Turns on the turn ranking, choosing fallers or risers measured over AShort weeks.
void Ranking(TFGameplans& APlan, bool AFallers, int AShort) {
  APlan.Rules.SurvivalTurns.IsSelected = true;
  APlan.Rules.SurvivalTurns.Fallers = AFallers;
  APlan.Rules.SurvivalTurns.Short = AShort;
}

// Owns the quotes, the calendar and the handler under test. FSymbolOf maps quote ids back to
// symbols so expectations can be written as names.
class PortfolioHandlerTest : public orvtest::PMDatabaseTest {
 protected:
  TQuotesManager FQuotes{nullptr};
  TSnP500 FIndex;
  std::unique_ptr<TPortfolioHandler> FHandler;
  std::map<int, std::string> FSymbolOf;

  // Writes and loads the stocks; the calendar has every weekday of weeks
  // 0 .. ACalendarWeeks - 1 (AWeeks when 0).
  void Load(const std::vector<TStockWeeks>& AStocks, int AWeeks, int ACalendarWeeks = 0) {
    // Quotes are written to the fixture database and read back through the manager, so they take
    // the same path as in a real load.
    orvtest::WriteQuotes(Db(), AStocks, AWeeks);
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    std::vector<TTradeDate> days;
    // A calendar longer than the quotes yields trading weeks that have no quote data.
    for (int w = 0; w < (ACalendarWeeks ? ACalendarWeeks : AWeeks); ++w)
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    FIndex.Assign(orvtest::CalendarOf(days));
    // Ids are known only after loading, so the map is filled here.
    for (const TStockWeeks& s : AStocks) FSymbolOf[FQuotes.GetSymbolID(s.Symbol)] = s.Symbol;
    // Each Load replaces the handler, so a fixture may call Load only before its handler is used.
    FHandler = std::make_unique<TPortfolioHandler>(FQuotes, FIndex, &Db());
  }
  // Every loaded stock.
  void All(TWatchList& AList) {
    AList.Clear();
    // The map iterates in id order, so the watch list always holds every loaded stock in the same
    // order.
    for (const auto& [id, symbol] : FSymbolOf) AList.Add(static_cast<TMemID>(id));
  }
  std::string Run(const TFGameplans& APlan) {
    TWatchList all;
    All(all);
    // Returns the handler's error text, empty on success.
    return FHandler->InitializePortfolios(APlan, &all);
  }
  const TPortfolio& Week(int AWeek) {
    const TPortfolio* p = FHandler->Portfolios().Week(AWeek);
    EXPECT_NE(p, nullptr) << "week " << AWeek;
    // The shared empty portfolio lets a failed lookup go on to later checks instead of
    // dereferencing null.
    static TPortfolio empty;
    return p ? *p : empty;
  }
  std::vector<std::string> Picks(int AWeek) {
    std::vector<std::string> out;
    for (const TPortfolioItem& p : Week(AWeek)) out.push_back(FSymbolOf[p.idMem]);
    return out;
  }
  std::vector<int> Ranks(int AWeek) {
    std::vector<int> out;
    for (const TPortfolioItem& p : Week(AWeek)) out.push_back(p.Rank);
    return out;
  }
  std::vector<int> NextRanks(int AWeek) {
    std::vector<int> out;
    for (const TPortfolioItem& p : Week(AWeek)) out.push_back(p.NextRank);
    return out;
  }
  // Indexed by week number.
  int CountBeforePick(int AWeek) { return FHandler->CountBeforePick()[AWeek]; }
};

// Liquidity ordered DESC, 20 kept of 50 in range; the price rule then drops
// three of those 20 and the first 12 of the rest are picked, most liquid first.
TEST_F(PortfolioHandlerTest, OrderedLiquidityRuleAndCountBeforePick) {
  // Stock i has ADTL i - 2, so a minimum of 2.5 keeps i = 5 to 54: that is 50 in range. DESC with
  // 20 keeps i = 35 to 54. A price of 200 fails the 5 to 100 USP rule, which removes 53, 45 and 40
  // and leaves 17, and the 12 most liquid of these are picked.
  std::vector<TStockWeeks> stocks;
  for (int i = 0; i < 55; ++i) {
    const bool dear = i == 53 || i == 45 || i == 40;
    TStockWeeks s{Name("S", i), 1, {}};
    for (int w = 1; w <= 5; ++w) s.Weeks.push_back(W(i - 2.0, dear ? 200 : 50, 10));
    stocks.push_back(s);
  }
  Load(stocks, 6);
  TFGameplans plan = BarePlan(5, 5);
  plan.Rules.ADTL = TKovoSelectValues::Create(true, 2.5f, 100000, 0, DESC, 20);
  plan.Rules.USP = TKovoSelectValues::Create(true, 5, 100, 0, soNONE, 1);
  ASSERT_EQ(Run(plan), "");
  // The count is the 50 inside the ADTL range, taken before the order cut.
  EXPECT_EQ(CountBeforePick(5), 50);
  EXPECT_EQ(Picks(5), (std::vector<std::string>{"S54", "S52", "S51", "S50", "S49", "S48", "S47",
                                                "S46", "S44", "S43", "S42", "S41"}));
  EXPECT_EQ(Ranks(5), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(FHandler->Ready());
}

// Fifteen stocks whose last week's price moves by d = -10 .. 4 (% of 100).
class TurnTest : public PortfolioHandlerTest {
 protected:
  void SetUp() override {
    PortfolioHandlerTest::SetUp();
    std::vector<TStockWeeks> stocks;
    for (int i = 0; i < 15; ++i)
      stocks.push_back(Prices(Name("T", i), 1, {100, 100, 100.0 + (i * 7 % 15) - 10}));
    Load(stocks, 4);
  }
};

TEST_F(TurnTest, OneWeekTurnRanksInTheTradesOrder) {
  const std::vector<std::string> fallers{"T00", "T13", "T11", "T09", "T07", "T05",
                                         "T03", "T01", "T14", "T12", "T10", "T08"};
  const std::vector<std::string> risers{"T02", "T04", "T06", "T08", "T10", "T12",
                                        "T14", "T01", "T03", "T05", "T07", "T09"};
  struct TCase {
    bool Fallers;
    TTrade Trade;
    const std::vector<std::string>& Expected;
  };
  // Short trades reverse the order, so short on fallers picks the largest rises and short on
  // risers the largest falls.
  const std::vector<TCase> cases{{true, ttLong, fallers},
                                 {false, ttLong, risers},
                                 {true, ttShort, risers},
                                 {false, ttShort, fallers}};
  for (const TCase& c : cases) {
    TFGameplans plan = BarePlan(3, 3);
    plan.Risks.Trade = c.Trade;
    Ranking(plan, c.Fallers, 1);
    ASSERT_EQ(Run(plan), "");
    EXPECT_EQ(Picks(3), c.Expected) << c.Fallers << " " << int(c.Trade);
    // No rule is active, so all 15 stocks are counted before the pick.
    EXPECT_EQ(CountBeforePick(3), 15);
  }
}

TEST_F(TurnTest, AdaptiveCountingHalvesTheCandidates) {
  TFGameplans plan = BarePlan(3, 3);
  Ranking(plan, true, 1);
  plan.Rules.SurvivalTurns.AdaptiveStockCounting = true;
  // Only the nine stocks that fell by 2 % or more pass the price rule.
  plan.Rules.ASP = TKovoSelectValues::Create(true, 0, 98.5f, -1, soNONE, 1);
  ASSERT_EQ(Run(plan), "");
  EXPECT_EQ(CountBeforePick(3), 9);
  // Only 4 of the 9 are picked, half rounded down, in order of fall.
  EXPECT_EQ(Picks(3), (std::vector<std::string>{"T00", "T13", "T11", "T09"}));
  // 24 is twice the portfolio size of 12.
  EXPECT_EQ(FHandler->GetCountBeforePickMin(), 24);
}

TEST_F(PortfolioHandlerTest, LongShortWithTooFewCandidatesSplitsEvenly) {
  std::vector<TStockWeeks> stocks;
  // Last prices run from 97 to 103, so U00 falls most and U06 rises most.
  for (int i = 0; i < 7; ++i) stocks.push_back(Prices(Name("U", i), 1, {100, 100, 97.0 + i}));
  Load(stocks, 4);
  TFGameplans plan = BarePlan(3, 3);
  plan.Risks.PFSize = 10;
  plan.Risks.Trade = ttLongShort;
  Ranking(plan, true, 1);
  ASSERT_EQ(Run(plan), "");
  // Seven candidates cannot fill 10 places. Each side gets 3, the long side the largest falls and
  // the short side the largest rises, and U03 is left out.
  EXPECT_EQ(Picks(3), (std::vector<std::string>{"U00", "U01", "U02", "U06", "U05", "U04"}));
  // Short ranks start at the hedged rank, 5 here, half of PFSize 10. The long side takes ranks 0
  // to 2 and the short side 5 to 7.
  EXPECT_EQ(Ranks(3), (std::vector<int>{0, 1, 2, 5, 6, 7}));
  EXPECT_EQ(CountBeforePick(3), 7);
  EXPECT_EQ(FHandler->Portfolios().HedgedRank(), 5);
}

// Long stage over 2 weeks, then the short stage over 1 week: the long half
// is re-sorted by its short turn, the short half by its own in the opposite order.
TEST_F(PortfolioHandlerTest, LongShortWithTheLongCorrelationTime) {
  // Two-week turns order V0 (largest fall) .. V7; one-week turns differ.
  const std::vector<std::vector<double>> prices{{100, 90, 80},   {100, 80, 82},   {100, 100, 84},
                                                {100, 86, 86},   {100, 110, 114}, {100, 100, 116},
                                                {100, 120, 118}, {100, 100, 120}};
  std::vector<TStockWeeks> stocks;
  for (int i = 0; i < 8; ++i) stocks.push_back(Prices(Name("V", i), 1, prices[i]));
  Load(stocks, 4);
  TFGameplans plan = BarePlan(3, 3);
  // PFSize 4 puts the hedged rank at 2.
  plan.Risks.PFSize = 4;
  plan.Risks.Trade = ttLongShort;
  Ranking(plan, true, 1);
  plan.Rules.SurvivalTurns.LongSelected = true;
  // The long stage ranks by two-week turns; the ranking set by Ranking above then uses one-week
  // turns.
  plan.Rules.SurvivalTurns.Long = 2;
  ASSERT_EQ(Run(plan), "");
  // Long stage: split 4/4 (2 x hedged rank). Long V0..V3 by one-week turn:
  // V0 -11.1 %, V3 0 %, V1 +2.5 %, V2 -16 % -> V2, V0, V3, V1; cut to 2.
  // Short V7, V6, V5, V4 by one-week turn, largest rise first: V5 +16 %,
  // V7 +20 %, V4 +3.6 %, V6 -1.7 % -> V7, V5; cut to 2.
  EXPECT_EQ(Picks(3), (std::vector<std::string>{"V02", "V00", "V07", "V05"}));
  EXPECT_EQ(Ranks(3), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(PortfolioHandlerTest, WithoutOrderTheLongestOrMostRecentlyListedArePicked) {
  std::vector<TStockWeeks> stocks;
  for (int i = 0; i < 20; ++i) {
    // Stock R i is listed from week i + 1, so R00 is the longest listed and R19 the most recent.
    TStockWeeks s{Name("R", i), i + 1, {}};
    for (int w = i + 1; w <= 25; ++w) s.Weeks.push_back(W(10, 20, 20));
    stocks.push_back(s);
  }
  Load(stocks, 26);
  for (TTrade trade : {ttLong, ttShort}) {
    TFGameplans plan = BarePlan(25, 25);
    plan.Risks.Trade = trade;
    ASSERT_EQ(Run(plan), "");
    std::vector<std::string> expected;
    // With no order, long picks take the longest listed (R00 to R11) and short picks the most
    // recently listed (R19 down to R08).
    for (int k = 0; k < 12; ++k) expected.push_back(Name("R", trade == ttLong ? k : 19 - k));
    EXPECT_EQ(Picks(25), expected);
    EXPECT_EQ(CountBeforePick(25), 20);
  }
}

TEST_F(PortfolioHandlerTest, MinimumAgeKeepsYoungStocksOut) {
  // OLD starts at week 1 and NEW at week 11, so at week 21 NEW is 10 weeks old.
  Load({Prices("OLD", 1, std::vector<double>(30, 10)),
        Prices("NEW", 11, std::vector<double>(20, 10))},
       31);
  struct TCase {
    const char* Name;
    bool Trend;
    int Longevity;  // 0: off
    int Age;
    std::vector<std::string> Picks;
  };
  const std::vector<TCase> cases{
      {"trend 13 weeks", true, 0, 13, {"OLD"}},
      {"longevity 5 weeks", false, 5, 5, {"OLD", "NEW"}},
      {"longevity 10 weeks", false, 10, 10, {"OLD", "NEW"}},
      {"longevity 11 weeks", false, 11, 11, {"OLD"}},
  };
  for (const TCase& c : cases) {
    TFGameplans plan = BarePlan(21, 21);
    plan.Rules.TREND = TKovoSelectValues::Create(c.Trend, -100, 100, 0, soNONE, 1);
    plan.Rules.WeeksInTrend = 13;
    plan.Risks.Longevity.IsSelected = c.Longevity > 0;
    plan.Risks.Longevity.Weeks = c.Longevity;
    ASSERT_EQ(Run(plan), "") << c.Name;
    EXPECT_EQ(FHandler->MinimumAge(), c.Age) << c.Name;
    EXPECT_EQ(Picks(21), c.Picks) << c.Name;
  }
}

// Three stocks whose liquidity order changes every week (a 4-week cycle);
// the two most liquid are picked and linked a holding period of 2 later.
class LinkTest : public PortfolioHandlerTest {
 protected:
  void SetUp() override {
    PortfolioHandlerTest::SetUp();
    // Each row is one week of the cycle, giving A, B and C's liquidity that week. Week w uses row
    // (w - 1) mod 4.
    const double adtl[4][3] = {{30, 20, 10}, {20, 10, 30}, {10, 30, 20}, {30, 10, 20}};
    std::vector<TStockWeeks> stocks;
    for (int s = 0; s < 3; ++s) {
      TStockWeeks st{std::string(1, char('A' + s)), 1, {}};
      // The ADTL order rule keeps the top 2, so week 1 picks A, B, week 2 picks C, A, week 3 B, C
      // and week 4 A, C.
      for (int w = 1; w <= 12; ++w) st.Weeks.push_back(W(adtl[(w - 1) % 4][s], 20, 20));
      stocks.push_back(st);
    }
    Load(stocks, 13);
  }
  TFGameplans Plan() {
    TFGameplans plan = BarePlan(1, 11);
    plan.Risks.PFSize = 2;
    plan.Risks.HoldingPeriodWeeks = 2;
    // The ADTL order rule keeps the two most liquid stocks in a 0 to 1000 range.
    plan.Rules.ADTL = TKovoSelectValues::Create(true, 0, 1000, 0, DESC, 2);
    return plan;
  }
};

TEST_F(LinkTest, EveryStartWeekLinksWhenTheWorstRunIsValid) {
  // Without the worst-run check, links are made only from week 1 and every second week after it.
  // With it, week 2 links as well.
  for (bool worstRun : {false, true}) {
    TFGameplans plan = Plan();
    plan.WorstRun.IsSelected = worstRun;
    ASSERT_EQ(Run(plan), "");
    EXPECT_EQ(Picks(1), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Picks(2), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(Picks(3), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(Picks(4), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(CountBeforePick(2), 3);
    // Week 1 holds A, B and week 3 holds B, C. A is gone (-1), and B sits at rank 0 two weeks
    // later.
    EXPECT_EQ(NextRanks(1), (std::vector<int>{-1, 0}));
    // Week 4 holds A, C, so week 2's C moves to rank 1 and A to rank 0.
    EXPECT_EQ(NextRanks(2), worstRun ? (std::vector<int>{1, 0}) : (std::vector<int>{-1, -1}));
    EXPECT_EQ(NextRanks(9), (std::vector<int>{-1, 0}));
    // Week 13 lies beyond the backtest end, so the last start week has nothing to link to.
    EXPECT_EQ(NextRanks(11), (std::vector<int>{-1, -1}));
  }
}

TEST_F(LinkTest, HoldLinksNothing) {
  TFGameplans plan = Plan();
  plan.Risks.HoldingInfinite = true;
  ASSERT_EQ(Run(plan), "");
  // With infinite holding, no week links forward.
  for (int w = 1; w <= 11; ++w) EXPECT_EQ(NextRanks(w), (std::vector<int>{-1, -1})) << w;
  const TPortfolio* last = nullptr;
  int week = 0;
  ASSERT_TRUE(FHandler->LastPortfolio(last, week));
  // The last portfolio reported under infinite holding is week 1's.
  EXPECT_EQ(week, 1);
}

TEST_F(LinkTest, BacktestWeeksLastPortfolioAndCountSeries) {
  TFGameplans plan = Plan();
  plan.Risks.Weighting.IsSelected = true;  // the list starts at the weighting start
  plan.Risks.Weighting.StartDate = TTradeDate::Date(1, 1);
  // Day 6 of week 4 is a Saturday and counts as week 5.
  plan.Backtest.Start_Date = TTradeDate::Date(4, 6);  // a Saturday: week 5
  plan.Backtest.End_Date = TTradeDate::Date(10, 5);
  ASSERT_EQ(Run(plan), "");
  // The list starts at the weighting start week rather than at the backtest start.
  EXPECT_EQ(FHandler->Portfolios().FirstWeek(), 1);
  EXPECT_EQ(FHandler->Portfolios().LastWeek(), 10);
  EXPECT_EQ(FHandler->Backtest_StartWeek(), 5);
  EXPECT_EQ(FHandler->Backtest_EndWeek(), 10);
  TTradeDate date;
  ASSERT_TRUE(FHandler->LastPortfolio(date));
  EXPECT_EQ(date, TTradeDate::Date(9, 5));  // 5 + (5 div 2) x 2
  ASSERT_TRUE(FHandler->LastPortfolio(date, 6));
  EXPECT_EQ(date, TTradeDate::Date(10, 5));
  TPointSeries counts, minimum;
  ASSERT_TRUE(FHandler->GetLineSeries(counts, minimum));
  // There is one count point per backtest week, 5 to 10, each counting all three stocks.
  ASSERT_EQ(counts.Count(), 6);
  EXPECT_EQ(counts[0].X, TTradeDate::Date(5, 5).Days);
  EXPECT_EQ(counts[0].Y, 3);
  // The minimum series has only two points, the second at the backtest end, with value 2.
  ASSERT_EQ(minimum.Count(), 2);
  EXPECT_EQ(minimum[1].X, TTradeDate::Date(10, 5).Days);
  EXPECT_EQ(minimum[0].Y, 2);
  // Clear drops the portfolios, so the handler is no longer ready and reports no last date.
  FHandler->Clear();
  EXPECT_FALSE(FHandler->Ready());
  EXPECT_FALSE(FHandler->LastPortfolio(date));
  EXPECT_FALSE(date.IsValid());
}

TEST_F(PortfolioHandlerTest, WeightingStartWeekNeedsEnoughCandidatesForEveryPeriod) {
  Load({Prices("A", 1, std::vector<double>(40, 10)), Prices("B", 10, std::vector<double>(31, 10))},
       41);
  TWatchList all;
  All(all);
  struct TCase {
    int EndWeek;
    std::string Error;
    int FirstWeek;
  };
  // Two candidates from week 10; three holding periods of 2 weeks needed.
  const std::vector<TCase> cases{
      {40, "", 10}, {18, "", 10}, {17, "Not enough stocks in weighting setup period", 0}};
  for (const TCase& c : cases) {
    TFGameplans plan = BarePlan(1, c.EndWeek);
    plan.Risks.PFSize = 2;
    plan.Risks.HoldingPeriodWeeks = 2;
    plan.Risks.Weighting.LearningPeriodHPs = 2;
    int first = -1;
    EXPECT_EQ(FHandler->GetWeightingStartWeek(first, plan, &all), c.Error) << c.EndWeek;
    // first starts at -1, so the check also shows the call always writes it.
    EXPECT_EQ(first, c.FirstWeek) << c.EndWeek;
  }
}

TEST_F(PortfolioHandlerTest, BadInputGivesMessagesOrEmptyWeeks) {
  // Quotes cover 10 weeks but the calendar covers 40, so weeks 20 to 30 are trading weeks with no
  // quotes.
  Load({Prices("A", 1, std::vector<double>(9, 10)), Prices("B", 2, std::vector<double>(8, 10))}, 10,
       40);
  // No watch list at all, or a stored one that does not exist.
  TFGameplans plan = BarePlan(2, 9);
  TWatchList empty;
  // An empty watch list fails to load under the plan's list name and leaves no portfolios.
  EXPECT_EQ(FHandler->InitializePortfolios(plan, &empty), "Unable to load watchlist Test list.");
  EXPECT_EQ(FHandler->Portfolios().Count(), 0);
  EXPECT_FALSE(FHandler->Ready());
  // A stored id that does not exist in the database also fails.
  plan.Watchlist.id = 4711;
  EXPECT_EQ(FHandler->InitializePortfolios(plan), "Unable to load watchlist Test list.");
  // A handler built without a database cannot load any stored watch list.
  TPortfolioHandler noDatabase(FQuotes, FIndex);
  EXPECT_EQ(noDatabase.InitializePortfolios(plan), "Unable to load watchlist Test list.");

  struct TCase {
    const char* Name;
    int First, Last;
    void (*Change)(TFGameplans&);
    int Count;  // before pick, every week
  };
  // Each case still succeeds, with one empty portfolio per week. Count is the number counted
  // before the pick: 0 when a rule or window leaves no candidates, 2 when both stocks pass but
  // none can be picked.
  const std::vector<TCase> cases{
      {"weeks past the loaded quotes", 20, 30, [](TFGameplans&) {}, 0},
      {"min above max", 3, 9,
       [](TFGameplans& p) { p.Rules.ADTL = TKovoSelectValues::Create(true, 100, 2, 0, soNONE, 1); },
       0},
      {"no picks", 3, 9, [](TFGameplans& p) { p.Risks.PFSize = 0; }, 2},
      {"trend window beyond the history", 3, 9,
       [](TFGameplans& p) {
         p.Rules.TREND = TKovoSelectValues::Create(true, -100, 100, 0, soNONE, 1);
         p.Rules.WeeksInTrend = 500;
       },
       0},
      {"turn beyond the history", 3, 9, [](TFGameplans& p) { Ranking(p, true, 300); }, 0},
      {"long-short without ranking", 3, 9, [](TFGameplans& p) { p.Risks.Trade = ttLongShort; }, 2},
  };
  for (const TCase& c : cases) {
    TFGameplans p = BarePlan(c.First, c.Last);
    c.Change(p);
    ASSERT_EQ(Run(p), "") << c.Name;
    ASSERT_EQ(FHandler->Portfolios().Count(), c.Last - c.First + 1) << c.Name;
    for (int w = c.First; w <= c.Last; ++w) {
      EXPECT_EQ(Week(w).Count(), 0) << c.Name << " week " << w;
      EXPECT_EQ(CountBeforePick(w), c.Count) << c.Name << " week " << w;
    }
  }
  // A period beyond the calendar selects nothing.
  ASSERT_EQ(Run(BarePlan(50, 60)), "");
  EXPECT_EQ(FHandler->Portfolios().Count(), 0);
  EXPECT_EQ(FHandler->Backtest_EndWeek(), 0);
  // More picks than the watch list holds.
  ASSERT_EQ(Run(BarePlan(5, 5)), "");
  // With PFSize 12 and only two stocks, both are picked.
  EXPECT_EQ(Picks(5), (std::vector<std::string>{"A", "B"}));
}

}  // namespace
