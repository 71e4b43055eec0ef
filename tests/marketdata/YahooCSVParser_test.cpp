/*
 * Exercises TYahooCSVParser, which reads Yahoo CSV text into a THistoricalData container through
 * Initialize, one call per document kind: price history, dividends or splits. A negative result is
 * a failure, a positive one an accepted document while others are still missing, and 0 means
 * history plus both event documents are in. History must come first, because it clears the events
 * of the previous symbol. Completion turns split factors into share-count growth and fills the
 * unadjusted price USP and the dollar volume DTL. GetSplit, CreateAdjClosePrices and GetEndDate
 * are checked on their own, and the last two need no container.
 */
#include "marketdata/YahooCSVParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orv {
namespace {

const char* kHeader = "Date,Open,High,Low,Close,Adj Close,Volume\n";

// Parses Yahoo date text and fails the calling test if the parser rejects it, so expected dates
// cannot silently become invalid.
TTradeDate D(const char* AText) {
  TTradeDate date;
  EXPECT_TRUE(TTradeDate::YahooToDate(date, AText)) << AText;
  return date;
}

// n ordinary lines, oldest first, from 2021-03-01 on (weekends included; the
// parser does not care).
std::string Lines(int n, int AFirstDay = 1) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char line[100];
    // Line i gets day AFirstDay+i, Close 10+i .5, Adj Close 9+i .25 and volume 1000*(i+1); for i=5
    // that is 2021-03-06,1,1,1,15.5,14.25,6000.
    std::snprintf(line, sizeof line, "2021-03-%02d,1,1,1,%d.5,%d.25,%d\n", AFirstDay + i, 10 + i,
                  9 + i, 1000 * (i + 1));
    text += line;
  }
  return text;
}

// Rows counts the lines kept in the container, which stay there even when Initialize fails with
// -2.
struct THistoryCase {
  const char* Name;
  std::string Body;
  int Expected;
  int Rows;
};

TEST(YahooCSVParser, HistoryResultCodes) {
  const std::string six = Lines(6);
  std::string crlf;
  // Rebuilds the header and six lines with CR LF endings to show the line end does not affect
  // parsing.
  for (char c : kHeader + six) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Fewer than six usable lines gives -2. A header is optional and a trailing column is ignored. A
  // line is dropped for a null, too few fields, zero or non-numeric volume, or a bad or too early
  // date, but not for a non-numeric close.
  const THistoryCase cases[] = {
      {"empty body", "", -1, 0},
      {"header only", kHeader, -2, 0},
      {"five lines", kHeader + Lines(5), -2, 5},
      {"six lines", kHeader + six, 1, 6},
      {"no header", six, 1, 6},
      {"CR LF line ends", crlf, 1, 6},
      {"trailing Name column", kHeader + std::string("2021-02-26,1,1,1,9,9,5,AAPL\n") + six, 1, 7},
      {"null anywhere drops the line", kHeader + Lines(5) + "2021-03-09,null,1,1,2,2,100\n", -2, 5},
      {"too few fields", kHeader + Lines(5) + "2021-03-09,1,1,1,2,2\n", -2, 5},
      {"zero volume dropped", kHeader + Lines(5) + "2021-03-09,1,1,1,2,2,0\n", -2, 5},
      {"non-numeric volume dropped", kHeader + Lines(5) + "2021-03-09,1,1,1,2,2,many\n", -2, 5},
      {"non-numeric close kept", kHeader + Lines(5) + "2021-03-09,1,1,1,x,2,7\n", 1, 6},
      {"date before 1961-12-18", kHeader + Lines(5) + "1961-12-17,1,1,1,2,2,7\n", -2, 5},
      {"impossible date", kHeader + Lines(5) + "2021-02-30,1,1,1,2,2,7\n", -2, 5},
      {"date text garbage", kHeader + Lines(5) + "yesterday,1,1,1,2,2,7\n", -2, 5},
      {"compact dates",
       "20210301,1,1,1,2,2,7\n20210302,1,1,1,2,2,7\n20210303,1,1,1,2,2,7\n"
       "20210304,1,1,1,2,2,7\n20210305,1,1,1,2,2,7\n20210308,1,1,1,2,2,7\n",
       1, 6},
      {"only line feeds", "\n\n\n", -2, 0},
  };
  for (const auto& c : cases) {
    THistoricalData data;
    TYahooCSVParser parser(&data);
    // A fresh container and parser for each case keep rows from piling up across cases.
    EXPECT_EQ(parser.Initialize(c.Body, yeHistory), c.Expected) << c.Name;
    EXPECT_EQ(data.History().Count(), c.Rows) << c.Name;
  }
}

TEST(YahooCSVParser, HistoryRowsAreNewestFirstWithRawValues) {
  THistoricalData data;
  TYahooCSVParser parser(&data);
  ASSERT_EQ(parser.Initialize(kHeader + Lines(6), yeHistory), 1);
  // Rows are stored newest first: SAdjClose holds the raw Close column, AdjClose the Adj Close
  // column, DTL the volume and USP stays NaN until the splits document completes the set.
  const THistoricalPrice& newest = data.History()[0];
  EXPECT_EQ(newest.Datum, D("2021-03-06"));
  EXPECT_EQ(newest.SAdjClose, 15.5);
  EXPECT_EQ(newest.AdjClose, 14.25);
  EXPECT_EQ(newest.DTL, 6000) << "the raw volume until completion";
  EXPECT_TRUE(std::isnan(newest.USP));
  EXPECT_EQ(data.History()[5].Datum, D("2021-03-01"));
}

// Lines out of order or repeated are taken as they come; nothing breaks.
TEST(YahooCSVParser, UnsortedAndDuplicateDatesParse) {
  // Seven lines, unsorted and with 03-03 twice; all seven are kept and the three documents still
  // complete with 0.
  const std::string body = std::string(kHeader) +
                           "2021-03-05,1,1,1,5,5,1\n2021-03-01,1,1,1,1,1,1\n"
                           "2021-03-03,1,1,1,3,3,1\n2021-03-03,1,1,1,3,3,1\n"
                           "2021-03-09,1,1,1,9,9,1\n2021-03-02,1,1,1,2,2,1\n"
                           "2021-03-04,1,1,1,4,4,1\n";
  THistoricalData data;
  TYahooCSVParser parser(&data);
  EXPECT_EQ(parser.Initialize(body, yeHistory), 1);
  EXPECT_EQ(parser.Initialize("Date,Dividends\n2021-03-03,0.1\n", yeDividend), 2);
  EXPECT_EQ(parser.Initialize("Date,Stock Splits\n2021-03-04,2:1\n", yeSplit), 0);
  EXPECT_EQ(data.History().Count(), 7);
}

TEST(YahooCSVParser, EventDocuments) {
  struct TCase {
    const char* Name;
    THistoryEvent Event;
    const char* Body;
    int Expected;
    std::vector<double> Values;  // newest first
  };
  // Event values are stored newest first, whatever order the file gives. Before completion a split
  // value is the GetSplit factor, so 7:1 stores 1/7.
  const TCase cases[] = {
      {"dividends",
       yeDividend,
       "Date,Dividends\n2020-05-08,0.47\n2021-05-08,0.5\n",
       0,
       {0.5, 0.47}},
      {"dividend header only", yeDividend, "Date,Dividends\n", 0, {}},
      {"no dividend header", yeDividend, "2020-05-08,0.47\n", -1, {}},
      {"empty dividends", yeDividend, "", -1, {}},
      {"header after a preamble", yeDividend, "junk\nDate,Dividends\n2020-05-08,0.47\n", 0, {0.47}},
      {"bad dividend lines",
       yeDividend,
       "Date,Dividends\n2020-05-08,abc\n1950-01-03,1\n2020-05-09\n2020-05-10,0.2\n",
       0,
       {0.2}},
      {"quoted fields", yeDividend, "\"Date\",\"Dividends\"\n\"2020-05-08\",\"0.47\"\n", 0, {0.47}},
      {"splits",
       yeSplit,
       "Date,Stock Splits\n2014-06-09,7:1\n2020-08-31,4:1\n",
       0,
       {0.25, 1 / 7.0}},
      {"split header is not dividend header", yeSplit, "Date,Dividends\n2014-06-09,7:1\n", -1, {}},
      {"bad ratios skipped", yeSplit, "Date,Stock Splits\n2014-06-09,0:1\n2014-06-10,2:\n", 0, {}},
      {"unknown event", static_cast<THistoryEvent>(7), "Date,Dividends\n", -1, {}},
  };
  for (const auto& c : cases) {
    THistoricalData data;
    TYahooCSVParser parser(&data);
    const int result = parser.Initialize(c.Body, c.Event);
    // Positive results are folded into 0 because only failures matter here; an unknown event kind
    // fails with -1.
    EXPECT_EQ(result < 0 ? result : 0, c.Expected) << c.Name;
    const TDateValueSortlist& list = c.Event == yeSplit ? data.Split() : data.Dividend();
    ASSERT_EQ(list.Count(), static_cast<int>(c.Values.size())) << c.Name;
    for (size_t i = 0; i < c.Values.size(); ++i)
      EXPECT_DOUBLE_EQ(list[static_cast<int>(i)].Value, c.Values[i]) << c.Name;
  }
}

TEST(YahooCSVParser, SplitRatios) {
  struct TCase {
    const char* Text;
    bool Accepted;
    double Factor;
  };
  // The factor is right side over left side: 3:2 gives 2/3 and 1:10 gives 10. A slash works as
  // separator and decimals are read, but a zero, a missing side, a leading space, a sign, a
  // doubled separator and 2:0.5 are rejected.
  const TCase cases[] = {
      {"2:1", true, 0.5}, {"3:2", true, 2 / 3.0}, {"1:10", true, 10}, {"7:1", true, 1 / 7.0},
      {"2/1", true, 0.5}, {"3:1.5", true, 0.5},   {"10", false, 0},   {"2:", false, 0},
      {"0:1", false, 0},  {"2:0.5", false, 0},    {"", false, 0},     {":1", false, 0},
      {" 2:1", false, 0}, {"2:x", false, 0},      {"2::1", false, 0}, {"-2:1", false, 0},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that an accepted call wrote the factor.
    double factor = -1;
    EXPECT_EQ(TYahooCSVParser::GetSplit(c.Text, factor), c.Accepted) << c.Text;
    if (c.Accepted) {
      EXPECT_DOUBLE_EQ(factor, c.Factor) << c.Text;
    }
  }
}

TEST(YahooCSVParser, DocumentsCompleteOnlyInTheOrderHistoryDividendsSplits) {
  const std::string history = kHeader + Lines(6);
  const std::string dividends = "Date,Dividends\n2021-03-03,0.1\n";
  const std::string splits = "Date,Stock Splits\n";
  THistoricalData data;
  TYahooCSVParser parser(&data);
  // Dividends before any history are accepted (2), but the history that follows clears them and
  // unsets their flag.
  EXPECT_EQ(parser.Initialize(dividends, yeDividend), 2);
  EXPECT_EQ(parser.Initialize(history, yeHistory), 1) << "the history clears the dividends";
  EXPECT_EQ(data.Dividend().Count(), 0);
  EXPECT_FALSE(parser.Initialized(yeDividend));
  EXPECT_EQ(parser.Initialize(splits, yeSplit), 1) << "dividends still missing";
  // History, then splits, then dividends also completes, so after the history the two event
  // documents may come in either order.
  EXPECT_EQ(parser.Initialize(dividends, yeDividend), 0);
  EXPECT_EQ(data.Dividend().Count(), 1);
  // A failed document leaves its flag unset.
  EXPECT_EQ(parser.Initialize(history, yeHistory), 1);
  EXPECT_EQ(parser.Initialize("no header", yeDividend), -1);
  // Returns 1 rather than 0 because the failed dividend document left its flag unset.
  EXPECT_EQ(parser.Initialize(splits, yeSplit), 1);
}

TEST(YahooCSVParser, ReverseSplitsGiveTheUnadjustedPrices) {
  // Six days 2021-03-01 .. 03-06 (Close 10.5 .. 15.5). A split on 03-05 acts
  // on the rows before it (03-04 and older), one on 03-03 on 03-02 and older.
  struct TCase {
    const char* Name;
    const char* Splits;
    std::vector<double> Factors;      // share-count growth, newest first
    std::vector<double> Multipliers;  // USP / split-adjusted close, newest row first
  };
  // After completion a split value is share-count growth: 1:10 gives 0.1 and 4:1 gives 4. Each
  // row's multiplier is the product of the growth of every split dated after that row.
  const TCase cases[] = {
      {"only a reverse split", "2021-03-05,1:10\n", {0.1}, {1, 1, 0.1, 0.1, 0.1, 0.1}},
      {"reverse split oldest",
       "2021-03-05,2:1\n2021-03-03,1:10\n",
       {2, 0.1},
       {1, 1, 2, 2, 0.2, 0.2}},
      {"reverse split newest",
       "2021-03-05,1:10\n2021-03-03,2:1\n",
       {0.1, 2},
       {1, 1, 0.1, 0.1, 0.2, 0.2}},
      {"forward split", "2021-03-05,4:1\n", {4}, {1, 1, 4, 4, 4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    THistoricalData data;
    TYahooCSVParser parser(&data);
    ASSERT_EQ(parser.Initialize(kHeader + Lines(6), yeHistory), 1);
    // An empty dividend document with only a header is accepted and counts toward completion.
    ASSERT_EQ(parser.Initialize("Date,Dividends\n", yeDividend), 2);
    ASSERT_EQ(parser.Initialize(std::string("Date,Stock Splits\n") + c.Splits, yeSplit), 0);
    ASSERT_EQ(data.Split().Count(), static_cast<int>(c.Factors.size()));
    for (size_t i = 0; i < c.Factors.size(); ++i)
      EXPECT_DOUBLE_EQ(data.Split()[static_cast<int>(i)].Value, c.Factors[i]);
    for (int row = 0; row < 6; ++row) {
      const THistoricalPrice& p = data.History()[row];
      // Row r closes at 15.5-r. In the reverse split oldest case row 4 (03-02) lies before both
      // splits, so USP = 2*0.1*11.5 = 2.3.
      EXPECT_DOUBLE_EQ(p.USP, c.Multipliers[static_cast<size_t>(row)] * (15.5 - row)) << row;
    }
  }
}

TEST(YahooCSVParser, ARetriedDocumentAfterCompletionChangesNothing) {
  THistoricalData data;
  TYahooCSVParser parser(&data);
  const std::string dividends = "Date,Dividends\n2021-03-03,0.1\n";
  const std::string splits = "Date,Stock Splits\n2021-03-05,2:1\n";
  ASSERT_EQ(parser.Initialize(kHeader + Lines(6), yeHistory), 1);
  ASSERT_EQ(parser.Initialize(dividends, yeDividend), 2);
  ASSERT_EQ(parser.Initialize(splits, yeSplit), 0);
  // 6000 shares at the split-adjusted close of 15.5: 0.093 million dollars.
  EXPECT_DOUBLE_EQ(data.History()[0].DTL, 15.5 * 6000 * 1e-6);
  // Values read after the first completion, to compare against after each retry.
  const double usp = data.History()[5].USP;
  const double dividend = data.Dividend()[0].Value;
  for (THistoryEvent again : {yeSplit, yeDividend}) {
    // Resending splits or dividends after completion returns 0 and applies nothing twice: DTL, USP
    // and the stored split and dividend stay as they were.
    EXPECT_EQ(parser.Initialize(again == yeSplit ? splits : dividends, again), 0);
    EXPECT_DOUBLE_EQ(data.History()[0].DTL, 15.5 * 6000 * 1e-6);
    EXPECT_DOUBLE_EQ(data.History()[5].USP, usp);
    EXPECT_DOUBLE_EQ(data.Split()[0].Value, 2);
    EXPECT_DOUBLE_EQ(data.Dividend()[0].Value, dividend);
  }
  // The next history starts the next symbol.
  EXPECT_EQ(parser.Initialize(kHeader + Lines(6), yeHistory), 1);
  // The new history cleared the completion state, so dividends again report 2 rather than 0.
  EXPECT_EQ(parser.Initialize(dividends, yeDividend), 2);
}

TEST(YahooCSVParser, NoContainer) {
  TYahooCSVParser parser(nullptr);
  // Without a container Initialize fails with -4.
  EXPECT_EQ(parser.Initialize(kHeader + Lines(6), yeHistory), -4);
}

TEST(YahooCSVParser, AdjClosePricesKeepZeroVolumeDays) {
  const std::string body =
      kHeader + Lines(3) + "2021-03-04,1,1,1,2,7.5,0\n" + "2021-03-05,null,1,1,2,2,1\n";
  TYahooCSVParser parser(nullptr);
  TDateValueSortlist list;
  list.Add(D("2000-01-03"), 1);
  // The list is replaced, so the 2000-01-03 entry goes. Only lines dated on or after the start are
  // taken: 03-02, 03-03 and 03-04. Unlike history, the zero-volume 03-04 line is kept, valued from
  // Adj Close (7.5).
  ASSERT_EQ(parser.CreateAdjClosePrices(list, body, D("2021-03-02")), 0);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Datum, D("2021-03-02"));
  EXPECT_EQ(list[2].Datum, D("2021-03-04"));
  EXPECT_EQ(list[2].Value, 7.5);
  // From 03-05 the only line holds a null, so the call fails with -1 and leaves the list empty.
  EXPECT_EQ(parser.CreateAdjClosePrices(list, body, D("2021-03-05")), -1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(parser.CreateAdjClosePrices(list, "", TTradeDate()), -1);
}

TEST(YahooCSVParser, EndDate) {
  struct TCase {
    std::string Body;
    int Expected;
    const char* Date;
  };
  // The end date is the last line that parses fully; a trailing all-null line, a short line and a
  // blank line are skipped. With no data line the result is -1.
  const TCase cases[] = {
      {kHeader + Lines(3), 0, "20210303"},
      {kHeader + Lines(3) + "2021-03-04,null,null,null,null,null,null\n", 0, "20210303"},
      {kHeader + Lines(3) + "2021-03-04,1,1,1,2,2\n\n", 0, "20210303"},
      {kHeader, -1, nullptr},
      {"", -1, nullptr},
  };
  TYahooCSVParser parser(nullptr);
  for (const auto& c : cases) {
    // Starting from a valid date makes the reset visible when GetEndDate fails.
    TTradeDate date = D("2000-01-03");
    EXPECT_EQ(parser.GetEndDate(date, c.Body), c.Expected) << c.Body;
    if (c.Date)
      EXPECT_EQ(date.AsYahooDateString(), c.Date);
    else
      EXPECT_FALSE(date.IsValid());
  }
}

}  // namespace
}  // namespace orv
