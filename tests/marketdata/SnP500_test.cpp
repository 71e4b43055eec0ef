// The index series as a trading calendar: the built-in history, the weeks
// built from it, and the calendar queries on real market closures.
#include "marketdata/SnP500.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "marketdata/BuiltInResource.h"
#include "marketdata/DateSP500DJIA.h"
#include "support/Dates.h"
#include "support/ScopedEnv.h"

using namespace orv;
using orvtest::D;

namespace {

// The calendar of the built-in history, built once per test program.
const TSnP500& BuiltIn() {
  static TSnP500* s = [] {
    auto* p = new TSnP500;
    EXPECT_TRUE(p->LoadBuiltIn());
    return p;
  }();
  return *s;
}

const TSP500WeekRecord& WeekOf(const TSnP500& ASnP, const char* ADay) {
  return ASnP.WeekData().Week[D(ADay).Week()];
}

std::vector<std::string_view> Lines(std::string_view AText) {
  std::vector<std::string_view> lines;
  for (std::size_t p = 0; p < AText.size();) {
    const std::size_t e = AText.find("\r\n", p);
    if (e == std::string_view::npos) {
      lines.push_back(AText.substr(p));
      break;
    }
    lines.push_back(AText.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

}  // namespace

TEST(BuiltInHistory, IsTheDailyCloseTableNewestFirst) {
  const std::string_view text = BuiltInResource(ResSP500_DJIA);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(BuiltInResource("no such resource").empty());
  // CR LF throughout: no bare line feed.
  std::size_t lf = 0, crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') ++lf, crlf += i > 0 && text[i - 1] == '\r';
  EXPECT_EQ(lf, crlf);
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), 15115u);  // header and 15,114 trading days
  EXPECT_EQ(lines.front(), "Date,SP500,DJIA");
  EXPECT_EQ(lines[1], "20211231,4766.18,36338.3");
  EXPECT_EQ(lines.back(), "19611218,71.76,727.7");

  TDateSP500DJIAlist days;
  EXPECT_EQ(ReadSP500DJIAText(days, text), 15114);
  ASSERT_EQ(days.Count(), 15114);
  EXPECT_EQ(days[0].Datum, TTradeDate(0));  // 18 Dec 1961 is day 0
  EXPECT_DOUBLE_EQ(days[0].SP500, 71.76);
  EXPECT_DOUBLE_EQ(days[0].DJIA, 727.70);
  EXPECT_EQ(days[15113].Datum, D("20211231"));
  EXPECT_DOUBLE_EQ(days[15113].SP500, 4766.18);
  EXPECT_DOUBLE_EQ(days[15113].DJIA, 36338.30);
  for (int i = 1; i < days.Count(); ++i) {
    ASSERT_LT(days[i - 1].Datum, days[i].Datum) << i;
    ASSERT_TRUE(days[i].Datum.IsWorkingday()) << i;
    ASSERT_GT(days[i].SP500, 0) << i;
    ASSERT_GT(days[i].DJIA, 0) << i;
  }
}

TEST(BuiltInCalendar, SpansTheHistory) {
  const TSnP500& s = BuiltIn();
  EXPECT_EQ(s.Count(), D("20211231").Week() + 1);
  EXPECT_EQ(s.LastTradingDate(), D("20211231"));
  EXPECT_EQ(s.LastFriday(), D("20211231"));
  EXPECT_EQ(s.LastMonday(), D("20211227"));
  EXPECT_EQ(s.FirstTradingDate(0), TTradeDate(0));
  double usp = 0;
  ASSERT_TRUE(s.USPM(usp, 0));
  EXPECT_DOUBLE_EQ(usp, 71.76);
  EXPECT_FALSE(s.USPM(usp, s.Count()));
  EXPECT_FALSE(s.USPM(usp, -1));
  // Every week of the history traded at least once.
  for (int w = 0; w < s.Count(); ++w) {
    const TSP500WeekRecord& r = s.WeekData().Week[static_cast<std::size_t>(w)];
    ASSERT_NE(r.TradingDays, 0) << w;
    ASSERT_NE(r.SP500M, 0) << w;
    ASSERT_NE(r.DJIAM, 0) << w;
  }
}

// Weeks of real history with closures, from the NYSE calendar.
struct TWeekCase {
  const char* Day;  // any day of the week
  std::uint8_t TradingDays, First, Last;
  const char* FirstDate;
  const char* LastDate;
};

class CalendarWeeks : public ::testing::TestWithParam<TWeekCase> {};

TEST_P(CalendarWeeks, MatchTheExchangeCalendar) {
  const TWeekCase& c = GetParam();
  const TSnP500& s = BuiltIn();
  const TSP500WeekRecord& r = WeekOf(s, c.Day);
  EXPECT_EQ(r.TradingDays, c.TradingDays);
  EXPECT_EQ(r.FirstTradingDay, c.First);
  EXPECT_EQ(r.Last_TradingDay, c.Last);
  const int week = D(c.Day).Week();
  EXPECT_EQ(s.FirstTradingDate(week), D(c.FirstDate));
  EXPECT_EQ(s.LastTradingDate(week), D(c.LastDate));
  EXPECT_EQ(s.GetTradingDate(FTDoW, week), D(c.FirstDate));
  EXPECT_EQ(s.GetTradingDate(LTDoW, week), D(c.LastDate));
  // A portfolio of the week before trades on this week's first day.
  EXPECT_EQ(s.GetPortfolioDate(FTDoW, week - 1), D(c.FirstDate));
  EXPECT_EQ(s.GetPortfolioDate(LTDoW, week), D(c.LastDate));
  for (TWeekDay d = 1; d <= 7; ++d)
    EXPECT_EQ(s.IsTradingDay(TTradeDate::Date(static_cast<std::uint16_t>(week), d)),
              d <= 5 && ((c.TradingDays >> (d - 1)) & 1))
        << int(d);
}

INSTANTIATE_TEST_SUITE_P(History, CalendarWeeks,
                         ::testing::Values(
                             // 1968: the exchange closed on Wednesdays for the paperwork backlog.
                             TWeekCase{"19680612", 1 | 2 | 8 | 16, 1, 5, "19680610", "19680614"},
                             // 11 Sep 2001: closed Tuesday to Friday.
                             TWeekCase{"20010911", 1, 1, 1, "20010910", "20010910"},
                             // Hurricane Sandy: closed Monday and Tuesday, 29-30 Oct 2012.
                             TWeekCase{"20121030", 4 | 8 | 16, 3, 5, "20121031", "20121102"},
                             // Martin Luther King Day 2021: the week starts on Tuesday.
                             TWeekCase{"20210118", 30, 2, 5, "20210119", "20210122"},
                             // Good Friday 2021: the week ends on Thursday.
                             TWeekCase{"20210402", 15, 1, 4, "20210329", "20210401"},
                             // A full week.
                             TWeekCase{"20211229", 31, 1, 5, "20211227", "20211231"}));

TEST(BuiltInCalendar, WeekValuesComeFromTheFirstAndLastTradingDays) {
  const TSnP500& s = BuiltIn();
  const TSP500WeekRecord& mlk = WeekOf(s, "20210118");
  EXPECT_DOUBLE_EQ(mlk.SP500M, 3798.91);  // Tuesday's closes
  EXPECT_DOUBLE_EQ(mlk.DJIAM, 30930.52);
  EXPECT_DOUBLE_EQ(mlk.SP500F, 3841.47);
  const TSP500WeekRecord& easter = WeekOf(s, "20210402");
  EXPECT_DOUBLE_EQ(easter.SP500M, 3971.09);
  EXPECT_DOUBLE_EQ(easter.SP500F, 4019.87);  // Thursday's closes
  EXPECT_DOUBLE_EQ(easter.DJIAF, 33153.21);
  const TSP500WeekRecord& nine11 = WeekOf(s, "20010911");
  EXPECT_DOUBLE_EQ(nine11.SP500M, 1092.54);
  EXPECT_DOUBLE_EQ(nine11.SP500F, 1092.54);
  EXPECT_DOUBLE_EQ(nine11.DJIAF, 9605.51);
}

TEST(BuiltInCalendar, NothingTradesAfterTheLastDate) {
  const TSnP500& s = BuiltIn();
  EXPECT_TRUE(s.IsTradingDay(D("20211231")));
  EXPECT_FALSE(s.IsTradingDay(D("20220103")));  // a weekday, but beyond the data
  EXPECT_FALSE(s.IsTradingDay(D("20211225")));  // Saturday
  EXPECT_FALSE(s.IsTradingDay(D("20211224")));  // Christmas observed
  EXPECT_EQ(s.FirstTradingDate(s.Count()), TTradeDate());
  EXPECT_EQ(s.LastTradingDate(-1), TTradeDate());
  EXPECT_EQ(s.GetPortfolioDate(FTDoW, s.Count() - 1), TTradeDate());
}

struct TVoidCase {
  const char* From;
  const char* To;
  std::vector<const char*> Days;  // expected, in stepping order
};

class CalendarVoid : public ::testing::TestWithParam<TVoidCase> {};

TEST_P(CalendarVoid, ListsTheTradingDaysStrictlyBetween) {
  const TVoidCase& c = GetParam();
  TVoid v;
  EXPECT_EQ(BuiltIn().GetVoid(v, D(c.From), D(c.To)), !c.Days.empty());
  ASSERT_EQ(v.Count(), static_cast<int>(c.Days.size()));
  for (int i = 0; i < v.Count(); ++i) {
    EXPECT_EQ(v[i].datum, D(c.Days[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(v[i].Split, 1.0);
    EXPECT_EQ(v[i].DivPerShare, 0.0);
    EXPECT_EQ(v[i].AdjustFactor, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    History, CalendarVoid,
    ::testing::Values(TVoidCase{"20211228", "20211229", {}},  // consecutive days
                      TVoidCase{"20211228", "20211228", {}},  // the same day
                      TVoidCase{"20211217", "20211220", {}},  // Friday to Monday
                      TVoidCase{"20210119", "20210115", {}},  // back over a Monday holiday
                      TVoidCase{"20211227", "20211231", {"20211228", "20211229", "20211230"}},
                      TVoidCase{"20211231", "20211227", {"20211230", "20211229", "20211228"}},
                      TVoidCase{"20010907", "20010918", {"20010910", "20010917"}},
                      TVoidCase{"20211230", "20220110", {"20211231"}}));  // nothing after the data

TEST(BuiltInCalendar, VoidStopsAtTheMaximum) {
  TSnP500 s;
  s.LoadBuiltIn();
  s.SetMaximumVoid(3);
  TVoid v;
  EXPECT_TRUE(s.GetVoid(v, D("20211201"), D("20211231")));
  ASSERT_EQ(v.Count(), 3);
  EXPECT_EQ(v[2].datum, D("20211206"));
}

// Week building for the newest week, which may still be open.
struct TNewestCase {
  const char* Name;
  std::vector<const char*> Days;
  const char* ProviderEnd;  // "" for unknown
  const char* LastStockDate;
  std::uint8_t Last;  // expected Last_TradingDay of the newest week
  double SP500F;
};

class NewestWeek : public ::testing::TestWithParam<TNewestCase> {};

TEST_P(NewestWeek, IsClosedOnlyWhenItsLastDayIsKnown) {
  const TNewestCase& c = GetParam();
  TDateSP500DJIAlist days;
  double v = 100;
  for (const char* d : c.Days) days.Add(D(d), v, v * 10), v += 1;
  TSP500WeekData weeks;
  GenerateSP500Weekdata(days, weeks, *c.ProviderEnd ? D(c.ProviderEnd) : TTradeDate(),
                        D(c.LastStockDate));
  const TTradeDate newest = D(c.Days.back());
  ASSERT_EQ(weeks.Count, newest.Week() + 1);
  const TSP500WeekRecord& r = weeks.Week[newest.Week()];
  EXPECT_EQ(r.Last_TradingDay, c.Last);
  EXPECT_DOUBLE_EQ(r.SP500F, c.SP500F);
  EXPECT_DOUBLE_EQ(r.DJIAF, c.SP500F * 10);
  EXPECT_NE(r.TradingDays, 0);      // the days traded stay known either way
  EXPECT_DOUBLE_EQ(r.SP500M, 100);  // all days fall in one week
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewestWeek,
    ::testing::Values(
        // Good Friday 2021 (2 Apr): open until the provider has reached Friday.
        TNewestCase{"FridayHolidayEarly",
                    {"20210329", "20210330", "20210331", "20210401"},
                    "20210401",
                    "20210401",
                    0,
                    0},
        TNewestCase{"FridayHolidayClosed",
                    {"20210329", "20210330", "20210331", "20210401"},
                    "20210401",
                    "20210402",
                    4,
                    103},
        // The provider has newer data than the days given: still open.
        TNewestCase{"ProviderAhead",
                    {"20210329", "20210330", "20210331", "20210401"},
                    "20210405",
                    "20210405",
                    0,
                    0},
        TNewestCase{"UnknownProviderEnd",
                    {"20210329", "20210330", "20210331", "20210401"},
                    "",
                    "20210405",
                    0,
                    0},
        TNewestCase{"FullWeek",
                    {"20211227", "20211228", "20211229", "20211230", "20211231"},
                    "",
                    "20211231",
                    5,
                    104}));

TEST(IndexWeeks, WeeksWithoutDaysStayClearedAndWeekendsAreSkipped) {
  TDateSP500DJIAlist days;
  days.Add(D("20211215"), 10, 100);
  days.Add(D("20211218"), 99, 999);  // a Saturday row is no trading day
  days.Add(D("20211231"), 12, 120);
  TSP500WeekData weeks;
  GenerateSP500Weekdata(days, weeks, TTradeDate(), TTradeDate());
  ASSERT_EQ(weeks.Count, D("20211231").Week() + 1);
  EXPECT_EQ(weeks.Week[D("20211201").Week()].TradingDays, 0);  // before the first day
  const TSP500WeekRecord& first = weeks.Week[D("20211215").Week()];
  EXPECT_EQ(first.TradingDays, 4);
  EXPECT_DOUBLE_EQ(first.SP500F, 10);  // not the Saturday's value
  const TSP500WeekRecord& gap = weeks.Week[D("20211222").Week()];
  EXPECT_EQ(gap.TradingDays, 0);
  EXPECT_EQ(gap.FirstTradingDay, 0);

  TSnP500 s;
  s.Assign(weeks);
  EXPECT_EQ(s.LastTradingDate(), D("20211231"));
  EXPECT_EQ(s.FirstTradingDate(D("20211222").Week()), TTradeDate());

  GenerateSP500Weekdata(TDateSP500DJIAlist(), weeks, TTradeDate(), TTradeDate());
  EXPECT_EQ(weeks.Count, 0);
  s.Assign(weeks);
  EXPECT_EQ(s.LastTradingDate(), TTradeDate());
  EXPECT_EQ(s.LastFriday(), TTradeDate());
  EXPECT_EQ(s.LastMonday(), TTradeDate());
  EXPECT_FALSE(s.IsTradingDay(TTradeDate(3)));
}

TEST(IndexWeeks, LastFridayAndMondaySkipAnOpenNewestWeek) {
  TDateSP500DJIAlist days;
  for (const char* d :
       {"20211227", "20211228", "20211229", "20211230", "20211231", "20220103", "20220104"})
    days.Add(D(d), 1, 1);
  TSP500WeekData weeks;
  GenerateSP500Weekdata(days, weeks, D("20220104"), D("20220104"));
  TSnP500 s;
  s.Assign(weeks);
  EXPECT_EQ(s.LastTradingDate(), D("20220104"));
  EXPECT_EQ(s.LastFriday(), D("20211231"));
  EXPECT_EQ(s.LastMonday(), D("20220103"));
  EXPECT_EQ(s.LastTradingDate(D("20220103").Week()), TTradeDate());
  EXPECT_TRUE(s.IsTradingDay(D("20220104")));
  EXPECT_FALSE(s.IsTradingDay(D("20220105")));
}

namespace {
// Weeks by hand: (Monday close, Friday close, last trading day) per week; the
// first trading day is Monday whenever there is a Monday close.
TSP500WeekData HandWeeks(std::initializer_list<std::tuple<double, double, int>> AWeeks) {
  TSP500WeekData data;
  data.Reset(static_cast<int>(AWeeks.size()));
  std::size_t w = 0;
  for (const auto& [m, f, last] : AWeeks) {
    TSP500WeekRecord& r = data.Week[w++];
    r.SP500M = m;
    r.DJIAM = m * 10;
    r.SP500F = f;
    r.DJIAF = f * 10;
    r.FirstTradingDay = m ? 1 : 0;
    r.Last_TradingDay = static_cast<std::uint8_t>(last);
    r.TradingDays = static_cast<std::uint8_t>(m ? (last ? (1 << last) - 1 : 1) : 0);
  }
  return data;
}
}  // namespace

TEST(BenchmarkSeries, CompoundIsTheFridayCloseOverTheFirstOne) {
  TSnP500 s;
  s.Assign(HandWeeks({{99, 100, 5}, {105, 110, 4}, {120, 121, 5}, {125, 0, 0}}));
  TDateSeries series;
  ASSERT_TRUE(s.SeriesCompound(series, tbSP500, 0, 3));
  EXPECT_EQ(series.Title, "S&P500 (F)");
  ASSERT_EQ(series.Count(), 3);  // the open last week is left out
  EXPECT_EQ(series.Points[0].Datum, TTradeDate::Date(0, 5));
  EXPECT_DOUBLE_EQ(series.Points[0].Value, 1.0);
  EXPECT_EQ(series.Points[1].Datum, TTradeDate::Date(1, 4));  // a Thursday close
  EXPECT_DOUBLE_EQ(series.Points[1].Value, 1.1);
  EXPECT_DOUBLE_EQ(series.Points[2].Value, 1.21);

  ASSERT_TRUE(s.SeriesCompound(series, tbDJIA, 1, 2));
  EXPECT_EQ(series.Title, "DJIA (F)");
  ASSERT_EQ(series.Count(), 2);
  EXPECT_DOUBLE_EQ(series.Points[1].Value, 1210.0 / 1100.0);

  EXPECT_FALSE(s.SeriesCompound(series, tbSP500, 3, 3));  // no Friday close to start from
  EXPECT_FALSE(s.SeriesCompound(series, tbSP500, 7, 9));  // beyond the data
}

TEST(BenchmarkSeries, VeVRenewsTheInvestmentEveryHoldingPeriod) {
  // Monday closes 100, 110, (none), 121, 99, 108.9; holding period 2, 1000 invested:
  //   week 1: 1100 (no renewal), week 2 skipped, week 3: 1210 (no renewal: 3 weeks in),
  //   week 4: 990, renewal takes out -10 and invests 1000 at base 99,
  //   week 5: 108.9 / 99 * 1000 = 1100, net liquidation 1100 - 10 = 1090.
  TSnP500 s;
  s.Assign(
      HandWeeks({{100, 1, 5}, {110, 1, 5}, {0, 0, 0}, {121, 1, 5}, {99, 1, 5}, {108.9, 1, 5}}));
  TDateSeries cash, stock;
  ASSERT_TRUE(s.SeriesVeV(cash, stock, tbSP500, 0, 5, 2, 1000));
  EXPECT_EQ(cash.Title, "S&P500 (M) cashflow");
  EXPECT_EQ(stock.Title, "S&P500 (M) net liquidation value");
  const std::vector<std::pair<double, double>> expected{
      {0, 1000}, {0, 1100}, {0, 1210}, {-10, 990}, {-10, 1090}};
  ASSERT_EQ(cash.Count(), 5);
  ASSERT_EQ(stock.Count(), 5);
  const int weeks[] = {0, 1, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cash.Points[i].Datum, TTradeDate::Date(static_cast<std::uint16_t>(weeks[i]), 1));
    EXPECT_NEAR(cash.Points[i].Value, expected[i].first, 1e-3) << i;
    EXPECT_NEAR(stock.Points[i].Value, expected[i].second, 1e-3) << i;
  }
  ASSERT_TRUE(s.SeriesVeV(cash, stock, tbDJIA, 0, 1, 1, 1000));
  EXPECT_EQ(cash.Title, "DJIA (M) cashflow");
  EXPECT_NEAR(cash.Points[1].Value, 100, 1e-3);  // renewed every week: the gain is cash
  EXPECT_NEAR(stock.Points[1].Value, 1100, 1e-3);
  EXPECT_FALSE(s.SeriesVeV(cash, stock, tbSP500, 2, 5, 1, 1000));  // no Monday close
}

// Whether the provider has data the database lacks.
struct TAvailableCase {
  const char* Name;
  bool OpenLastWeek;        // the series ends on Thursday 1 Apr 2021 with the week open
  const char* ProviderEnd;  // "" unknown
  const char* HistoryEnd;
  double LocalNow;  // days after 1 Apr 2021 00:00 local time
  int Result;
};

class UpdateAvailable : public ::testing::TestWithParam<TAvailableCase> {};

TEST_P(UpdateAvailable, ComparesTheProviderWithTheNextRequiredDay) {
  const TAvailableCase& c = GetParam();
  TDateSP500DJIAlist days;
  for (const char* d : {"20210322", "20210323", "20210324", "20210325", "20210326", "20210329",
                        "20210330", "20210331", "20210401"})
    days.Add(D(d), 1, 1);
  if (!c.OpenLastWeek) days.Add(D("20210402"), 1, 1);  // as if Good Friday had traded
  TSP500WeekData weeks;
  GenerateSP500Weekdata(days, weeks, D("20210401"), D("20210401"));
  TSnP500 s;
  s.Assign(weeks);
  s.SetProvider(prCSI);
  s.SetProviderEndDate(*c.ProviderEnd ? D(c.ProviderEnd) : TTradeDate());
  std::string comment = "stale";
  EXPECT_EQ(s.UpdateAvailable(D(c.HistoryEnd), comment, D("20210401").AsDate() + c.LocalNow),
            c.Result);
  EXPECT_EQ(comment, c.Result == 1 ? "Update historical data available" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateAvailable,
    ::testing::Values(
        TAvailableCase{"UnknownProviderEnd", true, "", "20210401", 4.5, 2},
        TAvailableCase{"ProviderReachedFriday", false, "20210402", "20210401", 4.5, 1},
        TAvailableCase{"ProviderAtHistoryEnd", false, "20210402", "20210402", 4.5, 0},
        TAvailableCase{"ProviderReachedMonday", false, "20210405", "20210402", 4.5, 1},
        // Good Friday: the provider stays on Thursday; once Friday has passed
        // the open week can be closed.
        TAvailableCase{"HolidayFridayPassed", true, "20210401", "20210401", 4.5, 1},
        TAvailableCase{"HolidayFridayNotYetPassed", true, "20210401", "20210401", 0.5, 0},
        TAvailableCase{"ProviderBehindHistory", true, "20210331", "20210401", 4.5, 0}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(UpdateAvailable, NextRequiredDayIsFridayOrTheNextMonday) {
  TSnP500 s;
  EXPECT_EQ(s.NextUpdateEST(D("20210329")), D("20210402"));
  EXPECT_EQ(s.NextUpdateEST(D("20210401")), D("20210402"));
  EXPECT_EQ(s.NextUpdateEST(D("20210402")), D("20210405"));
  EXPECT_EQ(s.NextUpdateEST(D("20210403")), D("20210405"));
}

TEST(UpdateAvailable, NextUpdateIsFourPmEasternPlusTheProvidersDelay) {
  orvtest::TScopedEnv tz("TZ", "UTC");
  TSnP500 s;
  const TDateTime friday = D("20210402").AsDate();
  // 2 Apr 2021 is in daylight-saving time: 16:00 New York is 20:00 UTC.
  s.SetProvider(prCSI);
  EXPECT_NEAR(s.NextUpdate(D("20210401")), friday + 23.5 / 24, 1e-6);
  s.SetProvider(prYahoo);
  EXPECT_NEAR(s.NextUpdate(D("20210401")), friday + 1 + 8.0 / 24, 1e-6);
  // 8 Jan 2021 is standard time: 16:00 is 21:00 UTC.
  s.SetProvider(prCSI);
  EXPECT_NEAR(s.NextUpdate(D("20210106")), D("20210108").AsDate() + 24.5 / 24, 1e-6);
}
