/*
 * Checks the Yahoo CSV parser on its own and against saved AAPL files. Initialize checks its
 * arguments and writes the symbol and provider onto the THistoricalData it fills. The download and
 * quote-page addresses take their hosts from environment variables. The AaplYahoo fixture feeds
 * history, dividend and split files, in that order, into one container. The tests then read back
 * the split, the dividends and the unadjusted closes, and walk the adjusted series with
 * PendingInit, GetNext and Adjust to compare it with Yahoo's own adjusted close.
 */
#include "marketdata/YahooHistoricalParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/Dates.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

using orvtest::D;

// Reads a fixture file's bytes from the marketdata/yahoo folder; Initialize takes the body by
// pointer, so callers hold it in a local string.
std::string Fixture(const char* AName) {
  return orvtest::ReadFileBytes(orvtest::FixturePath(std::string("marketdata/yahoo/") + AName));
}

TEST(YahooHistoricalParser, InitializeChecksItsInputsAndTagsTheContainer) {
  const std::string body = "Date,Dividends\n";
  TYahooHistoricalParser noData(nullptr);
  EXPECT_EQ(noData.Initialize(&body, "AAPL", yeDividend), -4);
  // A null body gives -5 even when the container is also missing, so the body check comes before
  // the container check that gives -4.
  EXPECT_EQ(noData.Initialize(nullptr, "AAPL", yeDividend), -5);
  THistoricalData data;
  TYahooHistoricalParser parser(&data);
  EXPECT_EQ(parser.Initialize(nullptr, "AAPL", yeDividend), -5);
  // The symbol is cut to ten characters, so VERYLONGSYMBOL is stored as VERYLONGSY. A body with
  // only a header still returns 2, the same code the dividend fixture returns.
  EXPECT_EQ(parser.Initialize(&body, "VERYLONGSYMBOL", yeDividend), 2);
  EXPECT_EQ(data.Symbol(), "VERYLONGSY");
  EXPECT_EQ(data.Provider(), prYahoo);
}

TEST(YahooHistoricalParser, DownloadAddress) {
  // The trailing slash in this host does not appear twice in the expected address.
  orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO", "http://127.0.0.1:8123/");
  struct TCase {
    const char* Symbol;
    THistoryEvent Event;
    const char* Path;
    const char* Events;
  };
  const TCase cases[] = {
      {"AAPL", yeHistory, "AAPL", "history&includeAdjustedClose=true"},
      {"^DJI", yeDividend, "%5EDJI", "div"},
      {"BRK-B", yeSplit, "BRK-B", "split"},
      {"BRK.B", yeSplit, "BRK.B", "split"},
      // Text that would change the path or the query stays inside the symbol.
      {"A/../B?x=1&y#", yeSplit, "A%2F..%2FB%3Fx%3D1%26y%23", "split"},
  };
  for (const auto& c : cases) {
    // period2 is the last stock date's Unix time. It is read before and after the call, so a day
    // that rolls over during the call cannot fail the test.
    const std::string before = TTradeDate::LastStockDate(prYahoo).GetUnixTime();
    const std::string url = TYahooHistoricalParser::URL_CSV(c.Symbol, D("2021-03-01"), c.Event);
    const std::string after = TTradeDate::LastStockDate(prYahoo).GetUnixTime();
    // period1 is expected as (44256 - 25569) * 86400 + 79200 = 1614636000. The symbol is
    // percent-encoded: ^ becomes %5E, while - and . stay as typed.
    const std::string head = std::string("http://127.0.0.1:8123/v7/finance/download/") + c.Path +
                             "?period1=" + std::to_string((44256 - 25569) * 86400LL + 79200) +
                             "&period2=";
    const std::string tail = std::string("&interval=1d&events=") + c.Events;
    EXPECT_TRUE(url == head + before + tail || url == head + after + tail) << url;
  }
  // URL with an event held in a variable must give the same address as URL_CSV.
  THistoryEvent event = yeDividend;
  EXPECT_EQ(TYahooHistoricalParser::URL("X", D("2021-03-01"), event),
            TYahooHistoricalParser::URL_CSV("X", D("2021-03-01"), yeDividend));
}

TEST(YahooHistoricalParser, HistoryStartIsSentAsNegativeUnixTime) {
  const std::string url = TYahooHistoricalParser::URL_CSV("IBM", TTradeDate(0), yeHistory);
  // The expected start, -2936 * 86400 + 79200, lies before the Unix epoch, so the minus sign must
  // reach the query unchanged.
  EXPECT_NE(url.find("?period1=-253591200&"), std::string::npos) << url;
}

TEST(YahooHistoricalParser, QuotePageAddress) {
  orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO_QUOTE", "http://127.0.0.1:8124");
  // This variable has no trailing slash, yet exactly one slash comes before quote/.
  EXPECT_EQ(TYahooHistoricalParser::URL_Historical(), "http://127.0.0.1:8124/quote/");
}

// AAPL around its 7:1 split of 9 June 2014 with the dividends of 8 May and
// 7 August 2014, as Yahoo delivers them.
class AaplYahoo : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string history = Fixture("AAPL_history.csv");
    const std::string dividends = Fixture("AAPL_div.csv");
    const std::string splits = Fixture("AAPL_split.csv");
    // All three bodies fill the same FData in this order. Each kind returns its own success code:
    // history 1, dividends 2, splits 0.
    ASSERT_EQ(FParser.Initialize(&history, "AAPL", yeHistory), 1);
    ASSERT_EQ(FParser.Initialize(&dividends, "AAPL", yeDividend), 2);
    ASSERT_EQ(FParser.Initialize(&splits, "AAPL", yeSplit), 0);
  }
  // Finds a history row by date with a linear scan. On a miss it records a failure and returns the
  // first row, so the caller still gets a reference.
  const THistoricalPrice& Row(const char* ADate) {
    for (int i = 0; i < FData.History().Count(); ++i)
      if (FData.History()[i].Datum == D(ADate)) return FData.History()[i];
    ADD_FAILURE() << ADate << " missing";
    return FData.History()[0];
  }

  THistoricalData FData;
  TYahooHistoricalParser FParser{&FData};
};

TEST_F(AaplYahoo, SplitFactorIsFoundAndDividendsRestored) {
  EXPECT_EQ(FData.History().Count(), 106);
  ASSERT_EQ(FData.Split().Count(), 1);
  EXPECT_EQ(FData.Split()[0].Datum, D("2014-06-09"));
  EXPECT_DOUBLE_EQ(FData.Split()[0].Value, 7.0);
  // Before the split the 0.47 was 3.29 a share; restored amounts of 3.0 or
  // more are dropped as implausible, so only the later dividend stays.
  ASSERT_EQ(FData.Dividend().Count(), 1);
  EXPECT_EQ(FData.Dividend()[0].Datum, D("2014-08-07"));
  EXPECT_DOUBLE_EQ(FData.Dividend()[0].Value, 0.47);
}

TEST_F(AaplYahoo, UnadjustedClosesBeforeTheSplitAreSevenTimesHigher) {
  for (int i = 0; i < FData.History().Count(); ++i) {
    const THistoricalPrice& row = FData.History()[i];
    const double factor = row.Datum < D("2014-06-09") ? 7.0 : 1.0;
    // USP is the unadjusted close. Before 9 June 2014 it must be exactly seven times the
    // split-adjusted close; from that day on the two are equal.
    EXPECT_DOUBLE_EQ(row.USP, factor * row.SAdjClose) << row.Datum.AsYahooDateString();
  }
  // 2014-06-06 closed at 645.57 before the split, 2014-06-09 at 93.70 after it.
  EXPECT_NEAR(Row("2014-06-06").USP, 645.57, 0.005);
  EXPECT_NEAR(Row("2014-06-09").USP, 93.70, 0.005);
  // Traded value: 2014-05-08 closed at 83.998573 (split-adjusted) on 57,574,300 shares.
  EXPECT_NEAR(Row("2014-05-08").DTL, 83.998573 * 57.5743, 1e-6);
}

TEST_F(AaplYahoo, AdjustedSeriesMatchesYahoosAdjClose) {
  // PendingInit starts the walk; the first row GetNext yields is the newest day, which both series
  // are scaled against.
  FData.PendingInit();
  THistoryResult kind;
  TFSymbol_Prices price;
  double previousClose = 0;
  double firstCalc = 0, firstYahoo = 0;
  int rows = 0, dividends = 0, splits = 0;
  while (FData.GetNext(kind, price)) {
    ASSERT_EQ(kind, ypPrices);
    // Adjust gets the close of the row read just before, or on the first row its own close, and
    // returns sadDividend when it applies a dividend.
    const auto result = FData.Adjust(price, rows == 0 ? price.USP : previousClose);
    if (price.Split != 1.0) ++splits;
    if (result == sadDividend) ++dividends;
    if (rows == 0) {
      firstCalc = price.CalcAdjClose;
      firstYahoo = price.AdjClose;
    }
    // Both series relative to the newest day; Yahoo divides by the close
    // before the ex-date, this program by the ex-date close. Before 8 May
    // Yahoo also has the dividend of that day, which was dropped here.
    const double ours = price.CalcAdjClose / firstCalc;
    const double yahoo = price.AdjClose / firstYahoo;
    // Rows before 8 May carry Yahoo's extra factor 1 + 3.29 / 587.99, about 1.0056, which is
    // allowed for here.
    const double dropped = price.Datum < D("2014-05-08") ? 1 + 3.29 / 587.99 : 1.0;
    EXPECT_NEAR(ours / yahoo, dropped, 1e-4) << price.Datum.AsYahooDateString();
    previousClose = price.USP;
    ++rows;
  }
  // Every history row is walked, and only the one split and the one kept dividend are counted.
  EXPECT_EQ(rows, 106);
  EXPECT_EQ(splits, 1);
  EXPECT_EQ(dividends, 1);
}

}  // namespace
}  // namespace orv
