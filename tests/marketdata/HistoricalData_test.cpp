/*
 * Tests THistoricalData, which keeps a newest-first price history beside lists of split and
 * dividend events and derives adjusted closes from them. A walk starts with PendingInit. GetNext
 * then classifies each row and copies it into a TFSymbol_Prices, and Adjust applies the events
 * that fall between that row and the one walked before. This builds up a running AdjustFactor,
 * which PopSplit and AddStockDividend can also change directly. Other tests cover preparing the
 * event lists (InvertSplits, DividendsAdjustForSplit, UpdateClosePrices, DropAfter), the rule for
 * adding the newest row, the date and close queries, and the text export.
 */
#include "marketdata/HistoricalData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/Dates.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

using orvtest::D;

// A CSI-style history (unadjusted closes, provider factor 1), newest row first.
void AddRows(THistoricalData& AData, const std::vector<std::pair<const char*, double>>& ARows) {
  // AdjClose 1.0 keeps the rows classified as prices for CSI; per the classification test, a zero
  // close is what makes a CSI row a zero row.
  for (const auto& [date, close] : ARows) {
    THistoricalPrice row;
    row.Datum = D(date);
    row.USP = close;
    row.DTL = 1;
    row.AdjClose = 1.0;
    AData.History().Add(row);
  }
}

// Holds one walked row after Adjust: its date, the kind of event applied, and the split, dividend
// and adjusted close it ended with.
struct TWalkRow {
  std::string Date;
  TSplitAndDividendType Result;
  double Split;
  double DivPerShare;
  double CalcAdjClose;
};

// Walks the whole history the way the weekly calculation does: each row is
// adjusted with the close of the row walked just before.
std::vector<TWalkRow> Walk(THistoricalData& AData) {
  std::vector<TWalkRow> rows;
  AData.PendingInit();
  THistoryResult kind;
  TFSymbol_Prices price;
  double previousClose = std::nan("");
  while (AData.GetNext(kind, price)) {
    // A non-price row is skipped without updating previousClose, so the next price row is adjusted
    // with the last real close.
    if (kind != ypPrices) continue;
    // The first row has no row before it, so its own close serves as the ex-dividend close.
    const double exDivClose = std::isnan(previousClose) ? price.USP : previousClose;
    const auto result = AData.Adjust(price, exDivClose);
    rows.push_back({price.Datum.AsYahooDateString(), result, price.Split, price.DivPerShare,
                    price.CalcAdjClose});
    previousClose = price.USP;
  }
  return rows;
}

TEST(HistoricalData, DividendIsAppliedToTheLastTradingDayBeforeItsDate) {
  THistoricalData data;
  data.SetProvider(prCSI);
  // The dividend dated 03-09 falls between the rows 03-09 and 03-08, so it lands on 03-08. The
  // factor is 101/(101+1), and 102 scales to 101.
  AddRows(data, {{"2021-03-10", 100}, {"2021-03-09", 101}, {"2021-03-08", 102}});
  data.Dividend().Add(D("2021-03-09"), 1.0);
  const auto rows = Walk(data);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Result, sadNONE);
  EXPECT_EQ(rows[1].Result, sadNONE) << "the ex-date row itself is not adjusted";
  EXPECT_EQ(rows[1].DivPerShare, 0);
  EXPECT_DOUBLE_EQ(rows[1].CalcAdjClose, 101);
  EXPECT_EQ(rows[2].Date, "20210308");
  EXPECT_EQ(rows[2].Result, sadDividend);
  EXPECT_EQ(rows[2].DivPerShare, 1.0);
  // Scaled by the ex-date close over that close plus the dividend.
  EXPECT_DOUBLE_EQ(rows[2].CalcAdjClose, 102 * 101 / 102.0);
}

TEST(HistoricalData, TwoDividendsBetweenTwoRowsAreSummedIntoOneFactor) {
  THistoricalData data;
  data.SetProvider(prCSI);
  // Both dividends fall between 03-12 and 03-08, so they add up to 2.0 against the ex-date close
  // 50. That gives a factor of 1/(2/50+1), about 0.9615.
  AddRows(data, {{"2021-03-12", 50}, {"2021-03-08", 50}});
  data.Dividend().Add(D("2021-03-11"), 0.5);
  data.Dividend().Add(D("2021-03-10"), 1.5);
  const auto rows = Walk(data);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Result, sadDividend);
  EXPECT_DOUBLE_EQ(rows[1].DivPerShare, 2.0);
  EXPECT_DOUBLE_EQ(data.AdjustFactor(), 1 / (2.0 / 50 + 1));
}

TEST(HistoricalData, SplitIsAppliedBeforeADividendOfTheSameRow) {
  THistoricalData data;
  data.SetProvider(prCSI);
  // On the 03-09 row the split halves 100 to 50 first. The dividend factor 1/(1/50+1) then gives
  // about 49.02.
  AddRows(data, {{"2021-03-10", 50}, {"2021-03-09", 100}});
  data.Split().Add(D("2021-03-10"), 2);
  data.Dividend().Add(D("2021-03-10"), 1);
  const auto rows = Walk(data);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Result, sadDividend);
  EXPECT_EQ(rows[1].Split, 2);
  EXPECT_EQ(rows[1].DivPerShare, 1);
  EXPECT_DOUBLE_EQ(rows[1].CalcAdjClose, 100 / 2.0 / (1 / 50.0 + 1));
}

TEST(HistoricalData, DropAfterLeavesOutLaterRowsAndEventsSoTheWalkIsAsOnThatDay) {
  THistoricalData data;
  data.SetProvider(prCSI);
  AddRows(data, {{"2021-03-12", 25}, {"2021-03-11", 50}, {"2021-03-10", 50}, {"2021-03-09", 100}});
  data.Split().Add(D("2021-03-12"), 2);
  data.Split().Add(D("2021-03-10"), 2);
  data.Dividend().Add(D("2021-03-11"), 1);
  // Dropping after 03-10 removes the rows 03-12 and 03-11, the split of 03-12 and the dividend of
  // 03-11. Only the split of 03-10 remains, and it halves 100 to 50.
  data.DropAfter(D("2021-03-10"));
  EXPECT_EQ(data.History().Count(), 2);
  EXPECT_EQ(data.Split().Count(), 1);
  EXPECT_EQ(data.Dividend().Count(), 0);
  const auto rows = Walk(data);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Date, "20210310");
  EXPECT_DOUBLE_EQ(rows[0].CalcAdjClose, 50);
  // Only the split up to that day adjusts the older row.
  EXPECT_EQ(rows[1].Result, sadSplit);
  EXPECT_DOUBLE_EQ(rows[1].CalcAdjClose, 50);
  EXPECT_DOUBLE_EQ(data.AdjustFactor(), 0.5);
}

TEST(HistoricalData, InvertSplitsTurnsEveryProviderRatio) {
  struct TCase {
    std::vector<double> Factors;  // newest first
    std::vector<double> Expected;
  };
  // Each ratio becomes its reciprocal, so 0.5 becomes 2 and 10 becomes 0.1. A zero ratio stays 0,
  // and an empty list stays empty.
  const TCase cases[] = {
      {{0.5, 0.25}, {2, 4}}, {{0.5, 10}, {2, 0.1}},  // a reverse split (1:10) as the oldest
      {{10}, {0.1}},         {{0.5, 0, 0.1}, {2, 0, 10}}, {{}, {}},
  };
  for (const auto& c : cases) {
    THistoricalData data;
    const char* dates[] = {"2020-01-06", "2010-01-06", "2000-01-06"};
    for (size_t i = 0; i < c.Factors.size(); ++i) data.Split().Add(D(dates[i]), c.Factors[i]);
    data.InvertSplits();
    ASSERT_EQ(data.Split().Count(), static_cast<int>(c.Expected.size()));
    for (size_t i = 0; i < c.Expected.size(); ++i)
      EXPECT_DOUBLE_EQ(data.Split()[static_cast<int>(i)].Value, c.Expected[i]);
  }
}

TEST(HistoricalData, DividendsAdjustForSplitRestoresPaidAmounts) {
  struct TCase {
    double Oldest;
    std::vector<double> Expected;
  };
  // A dividend is multiplied by every split dated after it. The one from 2015 doubles to 1.0, and
  // 0.4 from 2005 becomes 0.4*2*3 = 2.4. With 0.6 as the oldest amount, the list is expected to
  // end with only two dividends.
  const TCase cases[] = {{0.4, {0.5, 1.0, 2.4}}, {0.6, {0.5, 1.0}}};
  for (const auto& c : cases) {
    THistoricalData data;
    data.Split().Add(D("2020-06-01"), 2);
    data.Split().Add(D("2010-06-01"), 3);
    data.Dividend().Add(D("2021-06-01"), 0.5);
    data.Dividend().Add(D("2015-06-01"), 0.5);
    data.Dividend().Add(D("2005-06-01"), c.Oldest);
    data.DividendsAdjustForSplit();
    ASSERT_EQ(data.Dividend().Count(), static_cast<int>(c.Expected.size()));
    for (size_t i = 0; i < c.Expected.size(); ++i)
      EXPECT_DOUBLE_EQ(data.Dividend()[static_cast<int>(i)].Value, c.Expected[i]);
  }
}

TEST(HistoricalData, DividendsStayUnchangedWithoutSplits) {
  THistoricalData data;
  data.Dividend().Add(D("2021-06-01"), 5.0);
  data.DividendsAdjustForSplit();
  ASSERT_EQ(data.Dividend().Count(), 1);
  EXPECT_EQ(data.Dividend()[0].Value, 5.0);
}

TEST(HistoricalData, UpdateClosePricesUndoesTheSplitBeforeItsDate) {
  THistoricalData data;
  const char* dates[] = {"2021-03-12", "2021-03-11", "2021-03-10", "2021-03-09"};
  for (const char* date : dates) {
    THistoricalPrice row;
    row.Datum = D(date);
    row.SAdjClose = 10;
    // Volume is given split-adjusted, and with close 10 this gives 20 rather than 20,000,000, so
    // the traded value is kept in millions. Across the split the close doubles and the volume
    // halves, so every row gets 20.
    row.DTL = 2'000'000;  // split-adjusted volume
    data.History().Add(row);
  }
  data.Split().Add(D("2021-03-11"), 2);
  data.UpdateClosePrices();
  // The rows before the split date get 10*2 = 20. The rows dated on or after it keep 10.
  const double expected[] = {10, 10, 20, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(data.History()[i].USP, expected[i]) << i;
    EXPECT_DOUBLE_EQ(data.History()[i].DTL, 20.0) << "traded value is close x volume";
  }
}

TEST(HistoricalData, GetNextClassifiesRows) {
  struct TCase {
    TProvider Provider;
    double USP;
    double AdjClose;
    THistoryResult Expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For Yahoo, a zero or near-zero adjusted close, or a zero close, makes a zero row, while a NaN
  // close gives ypNone even when the adjusted close is zero. CSI ignores the adjusted close, so
  // only its own close decides.
  const TCase cases[] = {
      {prYahoo, 10, 0, ypZero},  {prYahoo, 10, 1e-13, ypZero}, {prYahoo, 0, 5, ypZero},
      {prYahoo, nan, 0, ypNone}, {prYahoo, 10, 9, ypPrices},   {prCSI, 10, 1.0, ypPrices},
      {prCSI, 10, 0, ypPrices},  {prCSI, 0, 1.0, ypZero},      {prCSI, nan, 1.0, ypNone},
  };
  for (const auto& c : cases) {
    THistoricalData data;
    data.SetProvider(c.Provider);
    THistoricalPrice row;
    row.Datum = D("2021-03-12");
    row.USP = c.USP;
    row.AdjClose = c.AdjClose;
    row.DTL = 3;
    data.History().Add(row);
    // Kind starts as ypPrices, so the ypNone after the last row shows that GetNext writes it. The
    // split preset of 7 likewise shows that GetNext resets the split to 1.
    THistoryResult kind = ypPrices;
    TFSymbol_Prices price;
    price.Split = 7;
    ASSERT_TRUE(data.GetNext(kind, price));
    EXPECT_EQ(kind, c.Expected) << c.Provider << " " << c.USP << " " << c.AdjClose;
    if (kind == ypPrices) {
      EXPECT_EQ(price.Datum, row.Datum);
      EXPECT_EQ(price.Split, 1.0);
      EXPECT_EQ(price.DTL, 3);
    }
    EXPECT_FALSE(data.GetNext(kind, price));
    EXPECT_EQ(kind, ypNone);
  }
}

TEST(HistoricalData, PopSplitForcedAndUnforced) {
  THistoricalData data;
  AddRows(data, {{"2021-03-12", 10}});
  data.Split().Add(D("2021-03-10"), 2);
  data.Split().Add(D("2021-03-05"), 3);
  data.PendingInit();
  TFSymbol_Prices price;
  price.Datum = D("2021-03-11");
  price.Split = 1.0;
  EXPECT_EQ(data.PopSplit(price, false), sadNONE) << "both splits lie before the row";
  // A forced pop takes the next split regardless of its date. Splits 2 and then 3 multiply
  // price.Split to 6 and the factor to 1/6. With no split left, a forced pop changes neither.
  EXPECT_EQ(data.PopSplit(price, true), sadSplit);
  EXPECT_EQ(price.Split, 2);
  EXPECT_EQ(data.PopSplit(price, true), sadSplit);
  EXPECT_EQ(price.Split, 6);
  EXPECT_DOUBLE_EQ(data.AdjustFactor(), 1 / 6.0);
  EXPECT_EQ(data.PopSplit(price, true), sadNONE) << "no split left";
  EXPECT_EQ(price.Split, 6);
  EXPECT_DOUBLE_EQ(data.AdjustFactor(), 1 / 6.0);
  EXPECT_TRUE(data.PendingSplit()) << "consumed splits still count";
}

TEST(HistoricalData, AdjustAppliesEventsToMissingDays) {
  THistoricalData data;
  data.Split().Add(D("2021-03-10"), 2);
  data.Dividend().Add(D("2021-03-09"), 1);
  data.PendingInit();
  TVoid gap;
  // The day of the split is left unadjusted. The day before it takes the split, which gives 0.5.
  // The day before the dividend takes it against close 49, so 0.5*49/50 = 0.49. The result names
  // the dividend when both kinds were applied.
  for (const char* day : {"2021-03-10", "2021-03-09", "2021-03-08"}) gap.Add({D(day), 1, 0, 0});
  EXPECT_EQ(data.Adjust(gap, 49), sadDividend);
  EXPECT_EQ(gap[0].AdjustFactor, 1.0);
  EXPECT_EQ(gap[1].Split, 2);
  EXPECT_DOUBLE_EQ(gap[1].AdjustFactor, 0.5);
  EXPECT_EQ(gap[2].DivPerShare, 1);
  EXPECT_DOUBLE_EQ(gap[2].AdjustFactor, 0.5 / (1 / 49.0 + 1));
}

TEST(HistoricalData, AddStockDividendCorrectsTheRunningFactor) {
  THistoricalData data;
  TFSymbol_Prices price;
  price.USP = 30;
  price.Split = 5;
  // The expected values replace the split of 5 with 2. The running factor becomes 1/2, so close 30
  // gives an adjusted close of 15. Clear returns both the factor and CSplit to 1.
  data.AddStockDividend(price, 1.5, 3.0);
  EXPECT_DOUBLE_EQ(price.Split, 2.0);
  EXPECT_DOUBLE_EQ(data.AdjustFactor(), 0.5);
  EXPECT_DOUBLE_EQ(data.CSplit(), 2.0);
  EXPECT_DOUBLE_EQ(price.CalcAdjClose, 15);
  data.Clear();
  EXPECT_EQ(data.AdjustFactor(), 1.0);
  EXPECT_EQ(data.CSplit(), 1.0);
}

TEST(HistoricalData, NewestRowIsReplacedByALaterOrEqualSecondRow) {
  struct TCase {
    const char* Second;
    int Count;
    const char* First;
  };
  // Only the first row is compared with the second on entry. An older second row is appended,
  // while an equal or newer one replaces it.
  const TCase cases[] = {
      {"2021-03-11", 2, "20210312"},  // older: appended
      {"2021-03-12", 1, "20210312"},  // repeated: replaces
      {"2021-03-15", 1, "20210315"},  // newer: replaces
  };
  for (const auto& c : cases) {
    THistoricalData data;
    AddRows(data, {{"2021-03-12", 1}, {c.Second, 2}});
    EXPECT_EQ(data.History().Count(), c.Count) << c.Second;
    EXPECT_EQ(data.History()[0].Datum.AsYahooDateString(), c.First);
  }
  // Only the single newest row is protected; later rows are appended as they come.
  THistoricalData data;
  AddRows(data, {{"2021-03-12", 1}, {"2021-03-11", 2}, {"2021-03-11", 3}, {"2021-03-15", 4}});
  EXPECT_EQ(data.History().Count(), 4);
}

TEST(HistoricalData, StartEndDatesAndAdjClosePrices) {
  THistoricalData data;
  TTradeDate date;
  EXPECT_FALSE(data.GetStartDate(date));
  EXPECT_FALSE(data.GetEndDate(date));
  TDateValueList list;
  EXPECT_FALSE(data.GetAdjClosePrices(list, DESC));
  // The start date is the oldest row and the end date the newest. With ASC, the oldest row's
  // adjusted close (set to 7) comes first.
  AddRows(data, {{"2021-03-12", 1}, {"2021-03-11", 2}, {"2021-03-10", 3}});
  data.History().GetPItem(2)->AdjClose = 7;
  ASSERT_TRUE(data.GetStartDate(date));
  EXPECT_EQ(date, D("2021-03-10"));
  ASSERT_TRUE(data.GetEndDate(date));
  EXPECT_EQ(date, D("2021-03-12"));
  ASSERT_TRUE(data.GetAdjClosePrices(list, ASC));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Datum, D("2021-03-10"));
  EXPECT_EQ(list[0].Value, 7);
  ASSERT_TRUE(data.GetAdjClosePrices(list, DESC));
  EXPECT_EQ(list[0].Datum, D("2021-03-12"));
}

TEST(HistoricalData, SaveAsTXTWritesRowsAndEvents) {
  orvtest::TTempDir dir;
  THistoricalData data;
  data.SetSymbol("XYZ");
  data.SetProvider(prYahoo);
  THistoricalPrice row;
  row.Datum = D("2021-03-10");
  row.USP = 20.5;
  row.DTL = 0.25;
  row.SAdjClose = 10.256;
  row.AdjClose = 0;
  data.History().Add(row);
  row.Datum = D("2021-03-09");
  data.History().Add(row);
  data.Split().Add(D("2021-03-10"), 2);
  data.Dividend().Add(D("2021-03-10"), 0.125);
  // The argument is a folder on input and the full file path on output, named from the symbol and
  // the provider.
  std::string path = dir.Path().string() + "/";
  ASSERT_TRUE(data.SaveAsTXT(path));
  EXPECT_EQ(path, dir.File("XYZ_Yahoo.txt"));
  const std::string day10 = std::to_string(D("2021-03-10").Days);
  const std::string day9 = std::to_string(D("2021-03-09").Days);
  // Each row is written as its date, its day count, DTL without a leading zero, an empty adjusted
  // close for 0, the split-adjusted close rounded to 10.26, and the close. A row is followed by
  // the events of its own day, and the dividend and split lists come after all rows.
  EXPECT_EQ(orvtest::ReadFileBytes(path),
            "XYZ\tTradeDate\tDTL\tAdjClose\tSAdjClose\tUSP\n"
            "20210310\t" +
                day10 +
                "\t.25\t\t10.26\t20.5\n"
                "20210310\t" +
                day10 +
                "\tSPLIT\t2\n"
                "20210310\t" +
                day10 +
                "\tDIVIDEND\t0.125\n"
                "20210309\t" +
                day9 +
                "\t.25\t\t10.26\t20.5\n"
                "date\tDiv/share\n"
                "20210310\t" +
                day10 +
                "\t0.125\n"
                "date\tSplit\n"
                "20210310\t" +
                day10 + "\t2\n");
  // A symbol that would leave the folder writes nothing.
  data.SetSymbol("../XYZ");
  path = dir.Path().string() + "/sub/";
  EXPECT_FALSE(data.SaveAsTXT(path));
}

}  // namespace
}  // namespace orv
