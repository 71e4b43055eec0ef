#include "marketdata/SymbolQuotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CalendarFixture.h"
#include "marketdata/CSIParser.h"
#include "marketdata/ShareDataList.h"
#include "support/Dates.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

using orvtest::CalendarOf;
using orvtest::D;
using orvtest::Weekdays;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TFSettings Settings(int AMaxVoid, int AADTLdays) {
  TFSettings s = SettingsDefault();
  s.MaximumVoid = AMaxVoid;
  s.ADTLdays = AADTLdays;
  return s;
}

// A history with a close (and traded value) for every day from AFrom to ATo
// that AClose answers with a number; newest row first, as the parsers fill it.
void FillHistory(THistoricalData& AData, TProvider AProvider, const char* AFrom, const char* ATo,
                 const std::function<double(TTradeDate)>& AClose,
                 const std::function<double(TTradeDate)>& ADTL = {}) {
  AData.Clear();
  AData.SetSymbol("XYZ");
  AData.SetProvider(AProvider);
  for (TTradeDate d = D(ATo); d >= D(AFrom); d -= 1) {
    const double close = AClose(d);
    if (std::isnan(close)) continue;
    THistoricalPrice row;
    row.Datum = d;
    row.USP = close;
    row.DTL = ADTL ? ADTL(d) : 1.0;
    row.AdjClose = AProvider == prYahoo ? close : 1.0;
    AData.History().Add(row);
  }
}

void ExpectAllFinite(const TShareDataList& AList) {
  for (int w = AList.Offset(); w < AList.Offset() + AList.Count(); ++w) {
    const TShareWeekData& week = AList[w];
    bool finite = std::isfinite(week.ADTL) && std::isfinite(week.Risk) && std::isfinite(week.MAR);
    for (const TShareDayData& day : week.ShareValue)
      finite = finite && std::isfinite(day.USP) && std::isfinite(day.ASP) &&
               std::isfinite(day.CSplit) && std::isfinite(day.CDiv);
    EXPECT_TRUE(finite) << "week " << w;
  }
}

void ExpectDay(const TShareDayData& ADay, double AUSP, double AASP, double ACSplit, double ACDiv,
               const char* AWhat) {
  SCOPED_TRACE(AWhat);
  EXPECT_NEAR(ADay.USP, AUSP, 1e-9);
  EXPECT_NEAR(ADay.ASP, AASP, 1e-9);
  EXPECT_NEAR(ADay.CSplit, ACSplit, 1e-12);
  EXPECT_NEAR(ADay.CDiv, ACDiv, 1e-12);
}

// Four weeks of March 2021 on a calendar with a Monday holiday (15th) and a
// closed Friday (26th, the calendar ends on Thursday the 25th). A dividend of
// 1.00 goes ex on Wednesday the 10th (the close drops from 100 to 99), a 2:1
// split takes effect on Thursday the 18th. The traded value of a day is its
// day of the month.
//
// Worked by hand, newest day first: the factor is 1 down to the 18th; the
// split, met on the 17th, halves it (0.5); the dividend, met on the 9th with
// the ex-date close 99, scales it by 99 / (99 + 1) to 0.495. So the
// calculated adjusted close is 49.5 on every day but the 19th (45) and the
// 25th (55), and ASP = that / 49.5: 1 everywhere, 45/49.5 = 0.909091 on the
// 19th, 55/49.5 = 1.111111 on the 25th. CDiv is 1.00 from the 10th, and 0.50
// per (doubled) share from the 18th, when CSplit becomes 2.
// ADTL over 7 rows: the 12th: (4+5+8+9+10+11+12)/7 = 8.428571; the 19th:
// (10+11+12+16+17+18+19)/7 = 14.714286; the 25th: (17+18+19+22+23+24+25)/7
// = 21.142857. On the 5th only 5 rows exist: flag 16.
// Risk from Friday ASPs 1, 1, 0.909091, 1.111111: 0, 0, -9.0909, -9.0909;
// MAR: week 0 has n = 0, week 1 grows 0 %, week 2 CAGR(0.909, 2) = -91.7 %
// and week 3 CAGR(1.111, 3) = +525 % are both beyond the limit.
TEST(SymbolQuotes, WeeksOfHolidaySplitAndDividendWeeksWorkedByHand) {
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays("20210301", "20210325", {"20210315"})));
  THistoricalData data;
  FillHistory(
      data, prCSI, "20210301", "20210325",
      [](TTradeDate d) {
        if (!d.IsWorkingday() || d == D("20210315")) return kNaN;
        if (d <= D("20210309")) return 100.0;
        if (d <= D("20210317")) return 99.0;
        if (d == D("20210319")) return 45.0;
        if (d == D("20210325")) return 55.0;
        return 49.5;
      },
      [](TTradeDate d) { return static_cast<double>(d - D("20210228")); });
  data.Dividend().Add(D("20210310"), 1.0);
  data.Split().Add(D("20210318"), 2.0);

  TSymbolQuotes quotes(Settings(5, 7), calendar);
  std::unique_ptr<TShareDataList> weeks;
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  ASSERT_TRUE(weeks);
  const int w0 = D("20210301").Week();
  ASSERT_EQ(weeks->Offset(), w0);
  ASSERT_EQ(weeks->Count(), 4);
  ExpectAllFinite(*weeks);

  const TShareWeekData& a = (*weeks)[w0];
  EXPECT_EQ(a.WeekStatus, wfNoADTL);
  EXPECT_EQ(a.ADTL, 0);
  ExpectDay(a.ShareValue[FTDoW], 100, 1, 1, 0, "1 Mar");
  ExpectDay(a.ShareValue[LTDoW], 100, 1, 1, 0, "5 Mar");
  EXPECT_EQ(a.Risk, 0);
  EXPECT_EQ(a.MAR, 0);

  const TShareWeekData& b = (*weeks)[w0 + 1];  // dividend week
  EXPECT_EQ(b.WeekStatus, 0);
  EXPECT_DOUBLE_EQ(b.ADTL, 8.428571);
  ExpectDay(b.ShareValue[FTDoW], 100, 1, 1, 0, "8 Mar");
  ExpectDay(b.ShareValue[LTDoW], 99, 1, 1, 1.0, "12 Mar");
  EXPECT_EQ(b.Risk, 0);
  EXPECT_EQ(b.MAR, 0);

  const TShareWeekData& c = (*weeks)[w0 + 2];  // Monday holiday, split on Thursday
  EXPECT_EQ(c.WeekStatus, 0);
  EXPECT_DOUBLE_EQ(c.ADTL, 14.714286);
  ExpectDay(c.ShareValue[FTDoW], 99, 1, 1, 1.0, "Tuesday 16 Mar");
  ExpectDay(c.ShareValue[LTDoW], 45, 45 / 49.5, 2, 0.5, "19 Mar");
  EXPECT_NEAR(c.Risk, -9.090909, 1e-6);
  EXPECT_EQ(c.MAR, -9.99);

  const TShareWeekData& d = (*weeks)[w0 + 3];  // closed Friday
  EXPECT_EQ(d.WeekStatus, 0);
  EXPECT_DOUBLE_EQ(d.ADTL, 21.142857);
  ExpectDay(d.ShareValue[FTDoW], 49.5, 1, 2, 0.5, "22 Mar");
  ExpectDay(d.ShareValue[LTDoW], 55, 55 / 49.5, 2, 0.5, "Thursday 25 Mar");
  EXPECT_NEAR(d.Risk, -9.090909, 1e-6);
  EXPECT_EQ(d.MAR, 9.99);

  // The events sit on the last day before they take effect.
  const TFSymbol_PricesList& prices = quotes.Prices();
  ASSERT_EQ(prices.Count(), 18);
  for (const TFSymbol_Prices& row : prices) {
    EXPECT_EQ(row.Split, row.Datum == D("20210317") ? 2.0 : 1.0) << row.Datum.AsYahooDateString();
    EXPECT_EQ(row.DivPerShare, row.Datum == D("20210309") ? 1.0 : 0.0)
        << row.Datum.AsYahooDateString();
  }
  EXPECT_EQ(quotes.PricesNorm()[0].Datum, D("20210301"));
  EXPECT_EQ(quotes.PricesNorm()[0].AdjClose, 1.0);

  const TCompanyHistory& history = quotes.CompanyHistory();
  EXPECT_EQ(history.Symbol, "XYZ");
  EXPECT_EQ(history.Status, ysOK);
  EXPECT_EQ(history.DateStart, D("20210301"));
  EXPECT_EQ(history.DateEnd, D("20210325"));
  EXPECT_FALSE(quotes.Outlier().Changed());

  // VerifyMAR restores the same ratios on a list stored without them, and
  // leaves a list alone that has any.
  std::vector<double> mars;
  for (TShareWeekData& week : *weeks) {
    mars.push_back(week.MAR);
    week.MAR = 0;
  }
  EXPECT_TRUE(VerifyMAR(*weeks));
  for (int i = 0; i < 4; ++i) EXPECT_EQ((*weeks)[w0 + i].MAR, mars[i]) << i;
  weeks->GetPItem(w0 + 2)->MAR = 0;
  EXPECT_FALSE(VerifyMAR(*weeks));
  EXPECT_EQ((*weeks)[w0 + 2].MAR, 0);
  EXPECT_EQ((*weeks)[w0 + 3].MAR, 9.99);
}

// February and March 2021 with Presidents' Day (15 Feb) closed; the
// calendar ends on Wednesday 31 March. Each case changes a flat history of
// 100 on every trading day.
struct OutlierCase {
  const char* Name;
  std::function<double(TTradeDate)> Change;  // the close of a day, or kNaN to keep 100
  int MaxVoid;
  bool Result;
  bool Zero, Void, NotActive;
  // Interpolated also counts the day of a row set aside before a jump,
  // though the walk then stops before that day gets its row.
  int Jump, Interpolated;
  const char* OddOneOut;
  const char* HistoryStart;  // empty: none accepted
  const char* DateEnd;
  TYahooStatus Status;
};

const OutlierCase kOutlierCases[] = {
    {"clean history", [](TTradeDate) { return kNaN; }, 5, true, false, false, false, 0, 0, "",
     "20210201", "20210331", ysOK},
    {"zero day stops the walk", [](TTradeDate d) { return d == D("20210310") ? 0 : kNaN; }, 5, true,
     true, false, false, 0, 0, "", "20210311", "20210331", ysOK},
    {"four missing days are interpolated",
     [](TTradeDate d) { return d >= D("20210315") && d <= D("20210318") ? -1 : kNaN; }, 5, true,
     false, false, false, 0, 4, "", "20210201", "20210331", ysOK},
    {"five missing days stop the walk",
     [](TTradeDate d) { return d >= D("20210315") && d <= D("20210319") ? -1 : kNaN; }, 5, true,
     false, true, false, 0, 0, "", "20210322", "20210331", ysOK},
    {"a holiday is no missing day",
     [](TTradeDate d) { return d >= D("20210209") && d <= D("20210219") ? -1 : kNaN; }, 9, true,
     false, false, false, 0, 8, "", "20210201", "20210331", ysOK},
    {"a single day at four times its neighbours is dropped",
     [](TTradeDate d) { return d == D("20210310") ? 400 : kNaN; }, 5, true, false, false, false, 0,
     1, "20210310", "20210201", "20210331", ysOK},
    {"a tenfold spike and back is dropped",
     [](TTradeDate d) { return d == D("20210310") ? 1000 : kNaN; }, 5, true, false, false, false, 0,
     1, "20210310", "20210201", "20210331", ysOK},
    {"two days at four times are a jump",
     [](TTradeDate d) { return d == D("20210310") || d == D("20210309") ? 400 : kNaN; }, 5, true,
     false, false, false, 400, 1, "", "20210311", "20210331", ysOK},
    {"a tenfold level is a jump", [](TTradeDate d) { return d <= D("20210310") ? 1000 : kNaN; }, 5,
     true, false, false, false, 1000, 1, "", "20210311", "20210331", ysOK},
    {"a quarter level is a jump", [](TTradeDate d) { return d <= D("20210310") ? 25 : kNaN; }, 5,
     true, false, false, false, 25, 1, "", "20210311", "20210331", ysOK},
    // 3003 / 1000 and 333 / 1000 are the limits themselves.
    {"steps of exactly 3.003 and 0.333 are accepted",
     [](TTradeDate d) {
       if (d >= D("20210311")) return 1000.0;
       if (d == D("20210310")) return 3003.0;
       if (d == D("20210309")) return 1000.0;
       return 333.0;
     },
     5, true, false, false, false, 0, 0, "", "20210201", "20210331", ysOK},
    {"a step of 3.004 is not",
     [](TTradeDate d) {
       return d >= D("20210311") ? 1000.0 : d == D("20210310") ? 3004.0 : 1000.0;
     },
     5, true, false, false, false, 0, 1, "20210310", "20210201", "20210331", ysOK},
    {"rows on a weekend, a holiday and after the calendar are ignored",
     [](TTradeDate d) {
       return d == D("20210313") || d == D("20210215") || d >= D("20210401") ? 5000 : kNaN;
     },
     5, true, false, false, false, 0, 0, "", "20210201", "20210331", ysOK},
    {"a history ending before the last Friday is not active",
     [](TTradeDate d) { return d >= D("20210325") ? -1 : kNaN; }, 5, true, false, false, true, 0, 0,
     "", "20210201", "20210324", ysNotActive},
    {"broken closes are missing days",
     [](TTradeDate d) {
       return d == D("20210310")   ? std::numeric_limits<double>::infinity()
              : d == D("20210311") ? -5.0
                                   : kNaN;
     },
     5, true, false, false, false, 0, 2, "", "20210201", "20210331", ysOK},
    {"all-zero prices", [](TTradeDate) { return 0.0; }, 5, false, true, false, false, 0, 0, "", "",
     "", ysNoData},
};

class SymbolQuotesOutliers : public ::testing::TestWithParam<OutlierCase> {};

TEST_P(SymbolQuotesOutliers, RecordTellsWhatWasFound) {
  const OutlierCase& c = GetParam();
  SCOPED_TRACE(c.Name);
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays("20210201", "20210331", {"20210215"})));
  THistoricalData data;
  FillHistory(data, prCSI, "20210201", "20210402", [&c](TTradeDate d) {
    const double changed = c.Change(d);
    if (changed == -1) return kNaN;  // no row that day
    if (!std::isnan(changed)) return changed;
    return d.IsWorkingday() && d != D("20210215") && d <= D("20210331") ? 100.0 : kNaN;
  });
  TSymbolQuotes quotes(Settings(c.MaxVoid, 3), calendar);
  std::unique_ptr<TShareDataList> weeks = std::make_unique<TShareDataList>();
  ASSERT_EQ(quotes.Calculate(weeks, data), c.Result);
  const TFOutliers& o = quotes.Outlier().Data();
  EXPECT_EQ(o.Symbol, "XYZ");
  EXPECT_EQ(o.Zero, c.Zero);
  EXPECT_EQ(o.Void, c.Void);
  EXPECT_EQ(o.NotActive, c.NotActive);
  EXPECT_EQ(o.Jump, c.Jump);
  EXPECT_EQ(o.Interpolated, c.Interpolated);
  EXPECT_EQ(o.OddOneOut, c.OddOneOut);
  EXPECT_EQ(o.AdjClose, 0);
  EXPECT_EQ(o.StockDividendErrors, 0);
  const bool anything = c.Zero || c.Void || c.NotActive || c.Jump || c.Interpolated || *c.OddOneOut;
  EXPECT_EQ(quotes.Outlier().Changed(), anything);
  const TCompanyHistory& history = quotes.CompanyHistory();
  EXPECT_EQ(history.Status, c.Status);
  if (!c.Result) {
    EXPECT_FALSE(weeks);
    EXPECT_EQ(quotes.Outlier().HistoryStart(), TTradeDate());
    EXPECT_EQ(history.DateStart, TTradeDate());
    return;
  }
  ASSERT_TRUE(weeks);
  EXPECT_EQ(o.HistoryStart, c.HistoryStart);
  EXPECT_EQ(quotes.Outlier().HistoryStart(), D(c.HistoryStart));
  EXPECT_EQ(history.DateStart, D(c.HistoryStart));
  EXPECT_EQ(history.DateEnd, D(c.DateEnd));
  // One record per week from the first accepted day's week, none broken.
  EXPECT_EQ(weeks->Offset(), D(c.HistoryStart).Week());
  EXPECT_EQ(weeks->Count(), D(c.DateEnd).Week() - D(c.HistoryStart).Week() + 1);
  ExpectAllFinite(*weeks);
  int interpolatedRows = 0;
  for (const TFSymbol_Prices& row : quotes.Prices()) interpolatedRows += row.Symbol == "XYZ(I)";
  EXPECT_EQ(interpolatedRows, c.Jump ? 0 : c.Interpolated);
}

INSTANTIATE_TEST_SUITE_P(Cases, SymbolQuotesOutliers, ::testing::ValuesIn(kOutlierCases));

// A gap from Friday 12 March (150) back to Friday 5 March (100) is bridged
// in four equal steps of the calculated adjusted close, 5 x 10 = 50. A
// dividend of 1.50 goes ex on Wednesday the 10th, so it is met on the
// missing Tuesday with the close 150 after it: the factor becomes 150/151.5
// for the 9th and the 8th, whose unadjusted close is the interpolated
// adjusted close divided by that factor, and the real 5 March row gets
// 100 x 150/151.5 as its adjusted close (one step is then a fifth of the
// difference to it).
TEST(SymbolQuotes, MissingDaysAreInterpolatedWithTheirEvents) {
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays("20210301", "20210312")));
  THistoricalData data;
  FillHistory(
      data, prCSI, "20210301", "20210312",
      [](TTradeDate d) {
        if (d == D("20210312")) return 150.0;
        if (d <= D("20210305") && d.IsWorkingday()) return 100.0;
        return kNaN;
      },
      [](TTradeDate d) { return d == D("20210312") ? 20.0 : 10.0; });
  data.Dividend().Add(D("20210310"), 1.5);
  TSymbolQuotes quotes(Settings(5, 3), calendar);
  std::unique_ptr<TShareDataList> weeks;
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  EXPECT_EQ(quotes.Outlier().Data().Interpolated, 4);
  const TFSymbol_PricesList& prices = quotes.Prices();
  ASSERT_EQ(prices.Count(), 10);
  const double f = 150 / 151.5;
  const double step = (100 * f - 150) / 5;
  struct Expected {
    const char* Date;
    double Calc, USP, DivPerShare;
  } expected[] = {
      {"20210311", 150 + step, 150 + step, 0},
      {"20210310", 150 + 2 * step, 150 + 2 * step, 0},
      {"20210309", 150 + 3 * step, (150 + 3 * step) / f, 1.5},
      {"20210308", 150 + 4 * step, (150 + 4 * step) / f, 0},
  };
  for (int i = 0; i < 4; ++i) {
    const TFSymbol_Prices& row = prices[1 + i];
    SCOPED_TRACE(expected[i].Date);
    EXPECT_EQ(row.Symbol, "XYZ(I)");
    EXPECT_EQ(row.Datum, D(expected[i].Date));
    EXPECT_NEAR(row.CalcAdjClose, expected[i].Calc, 1e-9);
    EXPECT_NEAR(row.USP, expected[i].USP, 1e-9);
    EXPECT_EQ(row.DivPerShare, expected[i].DivPerShare);
    EXPECT_NEAR(row.DTL, 20 - 2 * (i + 1), 1e-12);
  }
  EXPECT_EQ(prices[5].Symbol, "XYZ");
  EXPECT_NEAR(prices[5].CalcAdjClose, 100 * f, 1e-9);
  // The interpolated Monday carries the week's first-day values; the cut
  // symbol of a ten-character ticker loses its mark.
  const int w = D("20210308").Week();
  EXPECT_NEAR((*weeks)[w].ShareValue[FTDoW].USP, (150 + 4 * step) / f, 1e-9);
  EXPECT_NEAR((*weeks)[w].ShareValue[LTDoW].CDiv, 1.5, 1e-12);

  data.SetSymbol("ABCDEFGHIJ");
  FillHistory(data, prCSI, "20210301", "20210312",
              [](TTradeDate d) { return d == D("20210312") || d == D("20210310") ? 100.0 : kNaN; });
  data.SetSymbol("ABCDEFGHI");
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  EXPECT_EQ(quotes.Prices()[1].Symbol, "ABCDEFGHI(");
}

TEST(SymbolQuotes, WeekEdges) {
  // Presidents' week is closed altogether in this calendar.
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays(
      "20210201", "20210331", {"20210215", "20210216", "20210217", "20210218", "20210219"})));
  TSymbolQuotes quotes(Settings(5, 3), calendar);
  THistoricalData data;
  std::unique_ptr<TShareDataList> weeks;

  // Wednesday 3 Feb to Wednesday 24 Mar: the first week lacks its Monday,
  // the closed week is a cleared record, the last lacks its Friday.
  FillHistory(data, prCSI, "20210203", "20210324",
              [&calendar](TTradeDate d) { return calendar.IsTradingDay(d) ? 100.0 : kNaN; });
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  const int first = D("20210201").Week();
  ASSERT_EQ(weeks->Offset(), first);
  ASSERT_EQ(weeks->Count(), 8);
  EXPECT_EQ((*weeks)[first].WeekStatus, wfNoFirstDay);  // 3 rows fill the average
  EXPECT_EQ((*weeks)[first].ShareValue[LTDoW].ASP, 1.0);
  EXPECT_EQ((*weeks)[first].ShareValue[FTDoW].USP, 0);
  const TShareWeekData& closed = (*weeks)[D("20210215").Week()];
  EXPECT_EQ(closed.WeekStatus, wfNoFirstDay | wfNoLastDay);
  EXPECT_EQ(closed.ShareValue[FTDoW].CSplit, 1.0);
  EXPECT_EQ(closed.ShareValue[LTDoW].ASP, 0);
  const TShareWeekData& last = (*weeks)[D("20210322").Week()];
  EXPECT_EQ(last.WeekStatus, wfNoLastDay);
  EXPECT_EQ(last.ShareValue[FTDoW].USP, 100);
  EXPECT_EQ(last.Risk, 0);
  EXPECT_EQ(last.MAR, 0);
  EXPECT_EQ(last.ADTL, 0);

  // Rows on Tuesday and Wednesday only: a history, but no week to store.
  FillHistory(data, prCSI, "20210323", "20210324", [](TTradeDate) { return 100.0; });
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  EXPECT_EQ(weeks->Count(), 0);
  EXPECT_EQ(quotes.CompanyHistory().Status, ysNotActive);

  // A single Friday row makes one week with its last-day values only.
  FillHistory(data, prCSI, "20210326", "20210326", [](TTradeDate) { return 7.0; });
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  ASSERT_EQ(weeks->Count(), 1);
  EXPECT_EQ((*weeks)[D("20210326").Week()].WeekStatus, wfNoFirstDay | wfNoADTL);
  EXPECT_EQ((*weeks)[D("20210326").Week()].ShareValue[LTDoW].ASP, 1.0);

  // An empty history and rows out of order.
  data.Clear();
  EXPECT_FALSE(quotes.Calculate(weeks, data));
  EXPECT_FALSE(weeks);
  EXPECT_EQ(quotes.CompanyHistory().Status, ysNoData);
  FillHistory(data, prCSI, "20210322", "20210326", [](TTradeDate) { return 10.0; });
  THistoricalPrice stray = data.History()[0];  // the 26th once more, at the oldest end
  stray.USP = 11;
  data.History().Add(stray);
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  EXPECT_EQ(quotes.Prices().Count(), 5);
  EXPECT_EQ(weeks->Count(), 1);
  EXPECT_EQ((*weeks)[D("20210322").Week()].ShareValue[LTDoW].USP, 10);
}

// Yahoo: the provider's adjusted close at the oldest accepted day should
// agree with the calculated one; e = |1 - provider / calculated| x 1000.
TEST(SymbolQuotes, YahooAdjustedCloseCheckAtTheOldestDay) {
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays("20210301", "20210312")));
  struct Case {
    double Deviation;
    int Recorded;
  } cases[] = {{0.008, 0}, {0.015, 15}, {-0.015, 15}, {0.0101, 10}, {-0.99, 990}};
  for (const Case& c : cases) {
    THistoricalData data;
    FillHistory(data, prYahoo, "20210301", "20210312",
                [](TTradeDate d) { return d.IsWorkingday() ? 50.0 : kNaN; });
    for (THistoricalPrice& row : data.History())
      if (row.Datum == D("20210301")) row.AdjClose = 50 * (1 - c.Deviation);
    TSymbolQuotes quotes(Settings(5, 3), calendar);
    std::unique_ptr<TShareDataList> weeks;
    ASSERT_TRUE(quotes.Calculate(weeks, data));
    EXPECT_EQ(quotes.Outlier().Data().AdjClose, c.Recorded) << c.Deviation;
    EXPECT_EQ(quotes.Outlier().Changed(), c.Recorded != 0) << c.Deviation;
  }
}

// Yahoo: a split on a trading day is explained by the event list, so it is
// no stock-dividend error, and the provider's adjusted close (the old 100 as
// 50) agrees with the calculated one.
TEST(SymbolQuotes, YahooSplitOnATradingDayIsNoStockDividend) {
  TSnP500 calendar;
  calendar.Assign(CalendarOf(Weekdays("20210301", "20210312")));
  THistoricalData data;
  FillHistory(data, prYahoo, "20210301", "20210312", [](TTradeDate d) {
    return d.IsWorkingday() ? (d < D("20210305") ? 100.0 : 50.0) : kNaN;
  });
  for (THistoricalPrice& row : data.History()) row.AdjClose = 50;
  data.Split().Add(D("20210305"), 2.0);
  TSymbolQuotes quotes(Settings(5, 3), calendar);
  std::unique_ptr<TShareDataList> weeks;
  ASSERT_TRUE(quotes.Calculate(weeks, data));
  EXPECT_EQ(quotes.Outlier().Data().StockDividendErrors, 0);
  EXPECT_EQ(quotes.Outlier().Data().AdjClose, 0);
  EXPECT_FALSE(quotes.Outlier().Changed());
  const TShareWeekData& first = (*weeks)[D("20210301").Week()];
  ExpectDay(first.ShareValue[LTDoW], 50, 1, 2, 0, "Friday 5 Mar");
}

// Real data on the exchange's own calendar.
class SymbolQuotesRealData : public ::testing::Test {
 protected:
  void SetUp() override {
    FCalendar.Assign(CalendarOf(orvtest::OpenDates("marketdata/calendar/nyse_open_dates.txt")));
  }
  std::unique_ptr<TShareDataList> Weeks(const char* ASymbol) {
    TCSIParser parser(&FData, orvtest::FixturePath("marketdata/csi"));
    EXPECT_EQ(parser.Initialize(ASymbol), 0);
    std::unique_ptr<TShareDataList> weeks;
    EXPECT_TRUE(FQuotes.Calculate(weeks, FData));
    if (weeks) ExpectAllFinite(*weeks);
    return weeks;
  }
  const TShareWeekData& Week(const TShareDataList& AList, const char* ADay) {
    return AList[D(ADay).Week()];
  }

  TSnP500 FCalendar;
  THistoricalData FData;
  TSymbolQuotes FQuotes{Settings(55, 20), FCalendar};
};

// IBM, 2 Jan .. 28 Sep 1962: Good Friday (20 Apr) and Labor Day (3 Sep).
TEST_F(SymbolQuotesRealData, IBM1962) {
  const auto weeks = Weeks("IBM");
  ASSERT_TRUE(weeks);
  EXPECT_EQ(weeks->Offset(), D("19620102").Week());
  EXPECT_EQ(weeks->Count(), 39);
  const TFOutliers& o = FQuotes.Outlier().Data();
  EXPECT_TRUE(o.NotActive);  // the calendar runs on to the end of 2014
  EXPECT_EQ(o.Interpolated, 0);
  EXPECT_EQ(o.OddOneOut, "");
  EXPECT_EQ(o.HistoryStart, "19620102");
  EXPECT_EQ(FQuotes.CompanyHistory().Status, ysNotActive);

  // The first week: Monday 1 Jan is a holiday; Tuesday's ASP is 1.
  const TShareWeekData& first = Week(*weeks, "19620102");
  EXPECT_EQ(first.WeekStatus, wfNoADTL);
  EXPECT_EQ(first.ShareValue[FTDoW].USP, 6.3378);
  EXPECT_EQ(first.ShareValue[FTDoW].ASP, 1.0);
  EXPECT_EQ(first.MAR, 0);
  // Good Friday week: the Friday values are Thursday the 19th's close.
  const TShareWeekData& easter = Week(*weeks, "19620416");
  EXPECT_EQ(easter.ShareValue[FTDoW].USP, 5.7367);
  EXPECT_EQ(easter.ShareValue[LTDoW].USP, 5.7533);
  EXPECT_NEAR(easter.ShareValue[LTDoW].ASP, 5.7533 / 6.3378, 1e-12);
  // Labor Day week: the Monday values are Tuesday the 4th's close.
  const TShareWeekData& labor = Week(*weeks, "19620904");
  EXPECT_EQ(labor.ShareValue[FTDoW].USP, 4.2919);
  EXPECT_EQ(labor.ShareValue[LTDoW].USP, 4.2335);
  EXPECT_EQ(labor.WeekStatus, 0);
  // The worst trough of the Friday closes: from 6.2543 (12 Jan) to 3.5489
  // (22 Jun): (3.5489 - 6.2543) / 6.2543 = -43.2566 %; it stays the risk.
  EXPECT_NEAR(Week(*weeks, "19620622").Risk, -43.2566, 1e-4);
  const TShareWeekData& lastWeek = Week(*weeks, "19620928");
  EXPECT_NEAR(lastWeek.Risk, -43.2566, 1e-4);
  // 38 weeks after the first, ASP 3.9163 / 6.3378 = 0.617927:
  // 0.617927^(52.2/38) - 1 = -48.380 %, / 43.2566 = -1.11845.
  EXPECT_NEAR(lastWeek.MAR, -1.11845, 1e-4);
  // The mean of lots x 100 x close / 10^6 over the 20 rows 31 Aug .. 28 Sep.
  EXPECT_DOUBLE_EQ(lastWeek.ADTL, 8.627153);
}

// AAPL, 1 Apr .. 29 Aug 2014: dividend 3.29 ex 8 May, 7:1 split 9 Jun,
// dividend 0.47 ex 7 Aug; Good Friday 18 Apr, Memorial Day 26 May, 4 July
// on a Friday.
TEST_F(SymbolQuotesRealData, AAPL2014SplitDividendsAndHolidays) {
  const auto weeks = Weeks("AAPL");
  ASSERT_TRUE(weeks);
  EXPECT_EQ(FQuotes.Outlier().Data().Interpolated, 0);
  EXPECT_EQ(FQuotes.Outlier().Data().Jump, 0);
  // First week: no Monday row (31 Mar is before the history).
  EXPECT_EQ(Week(*weeks, "20140401").WeekStatus, wfNoFirstDay | wfNoADTL);
  EXPECT_EQ(Week(*weeks, "20140417").ShareValue[LTDoW].USP, 524.94);
  EXPECT_EQ(Week(*weeks, "20140527").ShareValue[FTDoW].USP, 625.63);
  EXPECT_EQ(Week(*weeks, "20140703").ShareValue[LTDoW].USP, 94.03);

  // Dividend week: Monday before the ex-date, Friday after it.
  const TShareWeekData& div = Week(*weeks, "20140505");
  ExpectDay(div.ShareValue[FTDoW], 600.96, div.ShareValue[FTDoW].ASP, 1, 0, "5 May");
  ExpectDay(div.ShareValue[LTDoW], 585.54, div.ShareValue[LTDoW].ASP, 1, 3.29, "9 May");
  // Holding from Friday 2 May to Friday 9 May with the dividend reinvested
  // at the ex-date close: 585.54 / (592.58 / (1 + 3.29 / 587.99)) = 0.993649.
  EXPECT_NEAR(div.ShareValue[LTDoW].ASP / Week(*weeks, "20140502").ShareValue[LTDoW].ASP, 0.993649,
              1e-6);

  // Split week: Friday 6 Jun before, Monday 9 Jun after; seven shares of
  // 93.70 are worth 655.90 against 645.57: ASP grows by 1.016001.
  const TShareWeekData& before = Week(*weeks, "20140606");
  const TShareWeekData& split = Week(*weeks, "20140609");
  ExpectDay(before.ShareValue[LTDoW], 645.57, before.ShareValue[LTDoW].ASP, 1, 3.29, "6 Jun");
  ExpectDay(split.ShareValue[FTDoW], 93.70, split.ShareValue[FTDoW].ASP, 7, 3.29 / 7, "9 Jun");
  EXPECT_NEAR(split.ShareValue[FTDoW].ASP / before.ShareValue[LTDoW].ASP, 1.016001, 1e-6);

  // The second dividend adds 0.47 per (new) share from its ex-date on.
  const TShareWeekData& aug = Week(*weeks, "20140804");
  EXPECT_NEAR(aug.ShareValue[FTDoW].CDiv, 0.47, 1e-12);
  EXPECT_NEAR(aug.ShareValue[LTDoW].CDiv, 0.94, 1e-12);
  EXPECT_EQ(aug.ShareValue[LTDoW].CSplit, 7);
}

}  // namespace
}  // namespace orv
