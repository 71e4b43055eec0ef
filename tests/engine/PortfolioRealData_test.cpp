// Selection on real prices: eight stocks over the first quarter of 2016,
// condensed to weeks in the test, against picks worked out from those weeks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "QuotesTestDb.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/CalendarFixture.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

// The expected picks below cut the liquidity ranking to six, so this list needs at least six
// symbols; each names a fixture file and is upper-cased to form the stored symbol.
const char* const kSymbols[] = {"aapl", "amgn", "amzn", "axp", "ba", "bac", "cat", "csco"};

// ADTL is the week's running mean of daily close times volume in millions, and Friday is the close
// of the week's last trading day read so far.
struct TWeek {
  double ADTL = 0, Friday = 0;
};

class PortfolioRealDataTest : public orvtest::PMDatabaseTest {
 protected:
  // Rewritten on every row, so once a week's rows are read its entry holds that week's final mean
  // and last close.
  std::map<std::string, std::map<int, TWeek>> FWeeks;  // symbol -> week -> values
  // Distinct trading days in the order they are first read; front() and back() serve as the ends
  // of the tested range.
  std::vector<TTradeDate> FDays;
  TQuotesManager FQuotes{nullptr};
  TSnP500 FIndex;

  // Monday values from a week's first trading day, Friday values from its
  // last, liquidity the mean daily close x volume in M$.
  void SetUp() override {
    PMDatabaseTest::SetUp();
    std::vector<orvtest::TStockWeeks> stocks;
    for (const char* s : kSymbols) {
      std::ifstream in(orvtest::FixturePath(std::string("engine/q1-2016/") + s + ".us.txt"));
      ASSERT_TRUE(in.good()) << s;
      std::string line;
      // Skips the header row before the data rows.
      std::getline(in, line);
      orvtest::TStockWeeks stock;
      for (char c : std::string(s)) stock.Symbol += static_cast<char>(std::toupper(c));
      // A week of -1 means no week has been opened yet, so the first row both opens a week and
      // records FirstWeek.
      int week = -1, days = 0;
      double value = 0;
      while (std::getline(in, line)) {
        TTradeDate day;
        // Each row holds the date in its first ten characters, then a comma and five numbers from
        // offset 11.
        ASSERT_TRUE(TTradeDate::YahooToDate(day, line.substr(0, 10))) << line;
        double open, high, low, close, volume;
        ASSERT_EQ(std::sscanf(line.c_str() + 11, "%lf,%lf,%lf,%lf,%lf", &open, &high, &low, &close,
                              &volume),
                  5);
        // Reaching a new week resets the running sum and day count and opens a week record whose
        // first-day value is this close.
        if (day.Week() != week) {
          if (week < 0) stock.FirstWeek = day.Week();
          week = day.Week();
          days = 0;
          value = 0;
          TShareWeekData w;
          w.WeekStatus = 0;
          w.ShareValue[FTDoW] = {close, close, 1, 0};
          stock.Weeks.push_back(w);
        }
        TShareWeekData& w = stock.Weeks.back();
        // Overwritten on every row, so the week keeps its last day's close.
        w.ShareValue[LTDoW] = {close, close, 1, 0};
        value += close * volume;
        // Mean over the days so far: closes 100 and 102 on volumes 1e6 and 2e6 give (1e8 + 2.04e8)
        // / 2 / 1e6 = 152.
        w.ADTL = value / ++days / 1e6;
        FWeeks[stock.Symbol][week] = {w.ADTL, close};
        if (std::find(FDays.begin(), FDays.end(), day) == FDays.end()) FDays.push_back(day);
      }
      stocks.push_back(stock);
    }
    // The week count passed is one past the last week read, so the last week is included.
    orvtest::WriteQuotes(Db(), stocks, FDays.back().Week() + 1);
    FQuotes.Initialize(&Db());
    ASSERT_TRUE(FQuotes.Load()) << FQuotes.LoadError();
    FIndex.Assign(orvtest::CalendarOf(FDays));
  }
};

// The six most liquid of the eight, then those priced at least $20, then
// the three largest one-week falls, largest first.
TEST_F(PortfolioRealDataTest, TrendReversionPicksMatchTheWeeklyValues) {
  // The first week checked follows the earliest one, because each one-week fall divides by the
  // previous week's Friday close.
  const int first = FDays.front().Week() + 1, last = FDays.back().Week();
  TFGameplans plan = TFGameplans::Defaults(FDays.back());
  plan.Rules.ADTL = TKovoSelectValues::Create(true, 0, 1e6f, 0, DESC, 6);
  plan.Rules.USP = TKovoSelectValues::Create(true, 20, 1000, 0, soNONE, 1);
  plan.Rules.ASP.IsSelected = false;
  plan.Rules.SurvivalTurns.IsSelected = true;
  plan.Rules.SurvivalTurns.Fallers = true;
  plan.Rules.SurvivalTurns.Short = 1;
  // At most three picks, which matches the min(3, count) cut in the expected picks.
  plan.Risks.PFSize = 3;
  plan.Backtest.Start_Date = TTradeDate::Date(static_cast<std::uint16_t>(first), 1);
  plan.Backtest.End_Date = FDays.back();
  TWatchList all;
  // Memory IDs 0 to 7, one per loaded stock.
  for (int id = 0; id < 8; ++id) all.Add(static_cast<TMemID>(id));
  TPortfolioHandler handler(FQuotes, FIndex);
  ASSERT_EQ(handler.InitializePortfolios(plan, &all), "");
  ASSERT_EQ(handler.Portfolios().FirstWeek(), first);
  ASSERT_EQ(handler.Portfolios().LastWeek(), last);
  // At least eleven weeks are compared.
  ASSERT_GE(last - first, 10);

  for (int week = first; week <= last; ++week) {
    // Worked from the weekly values alone.
    std::vector<std::string> symbols;
    for (const auto& [symbol, weeks] : FWeeks) symbols.push_back(symbol);
    // Ranks by that week's liquidity, highest first.
    std::sort(symbols.begin(), symbols.end(), [&](const std::string& a, const std::string& b) {
      return FWeeks[a][week].ADTL > FWeeks[b][week].ADTL;
    });
    symbols.resize(6);
    std::erase_if(symbols, [&](const std::string& s) { return FWeeks[s][week].Friday < 20; });
    // The number left after the price floor; the handler's count before picking must equal it.
    const int count = static_cast<int>(symbols.size());
    // The ratio of this Friday's close to last Friday's: a fall from 100 to 90 gives 0.9, which
    // sorts ahead of 0.95.
    auto turn = [&](const std::string& s) {
      return FWeeks[s][week].Friday / FWeeks[s][week - 1].Friday;
    };
    std::sort(symbols.begin(), symbols.end(),
              [&](const std::string& a, const std::string& b) { return turn(a) < turn(b); });
    // The min keeps the cut valid when fewer than three stocks pass the floor.
    symbols.resize(std::min(3, count));

    std::vector<std::string> picked;
    const TPortfolio* p = handler.Portfolios().Week(week);
    ASSERT_NE(p, nullptr);
    for (const TPortfolioItem& item : *p)
      picked.push_back(FQuotes.SymbolLookup().SymbolOf(item.idMem));
    EXPECT_EQ(picked, symbols) << "week " << week;
    EXPECT_EQ(handler.CountBeforePick()[week], count) << "week " << week;
  }
}

}  // namespace
