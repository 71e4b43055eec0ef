// The "Price files" provider's reading: the three layouts from real extracts,
// the adjustment taken from Adj Close against the Yahoo path on the same
// days, the files refused with their reasons, the folder listing with its
// mapping file, and the folder check.
#include "marketdata/PriceFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/PriceFolder.h"
#include "marketdata/PriceFolderCheck.h"
#include "marketdata/ShareDataList.h"
#include "marketdata/SnP500.h"
#include "marketdata/SymbolQuotes.h"
#include "marketdata/YahooHistoricalParser.h"
#include "support/Dates.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

using orvtest::D;
namespace fs = std::filesystem;

std::string PriceFixture(const std::string& AName) {
  return orvtest::FixturePath("pricefiles/" + AName);
}

TEST(PriceFile, LayoutFromTheHeaderLine) {
  const struct {
    const char* Header;
    TPriceFileLayout Layout;
  } cases[] = {
      {"Date,Open,High,Low,Close,Volume,OpenInt", plDateOHLCV},
      {"Date,Open,High,Low,Close,Volume", plDateOHLCV},
      {"\xEF\xBB\xBF"
       "date, open, high, low, close, volume\r",
       plDateOHLCV},
      {"<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>", plTickerPer},
      {"Date,Open,High,Low,Close,Adj Close,Volume", plAdjClose},
      {"Date,Open,High,Low,Close,Adj Close,Volume,Name", plAdjClose},
      {"Date,Close,Volume", plUnknown},
      {"Date,Open,High,Low,Close,Adj Close", plUnknown},
      {"Open,Date,High,Low,Close,Volume", plUnknown},
      {"20170103,115.5,1000,,", plUnknown},
      {"", plUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(RecognisePriceFileLayout(c.Header), c.Layout) << c.Header;
}

TEST(PriceFile, SymbolFromTheFileName) {
  const struct {
    const char* Name;
    const char* Symbol;  // empty: refused
  } cases[] = {
      {"aapl.us.txt", "AAPL"},
      {"BRK-B.csv", "BRK-B"},
      {"brk-b.us.txt", "BRK-B"},
      {"BF.B.CSV", "BF.B"},
      {"spy.txt", "SPY"},
      {"..x.csv", ""},
      {"a b.csv", ""},
      {"x;rm.csv", ""},
      {".csv", ""},
      {"ABCDEFGHIJK.csv", ""},
      {"ABCDEFGHIJ.csv", "ABCDEFGHIJ"},
      {"0123456789012345678901234567890123456789.txt", ""},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(PriceFileSymbol(c.Name, reason), c.Symbol) << c.Name;
    EXPECT_EQ(reason.empty(), *c.Symbol != 0) << c.Name << ": " << reason;
  }
  for (const char* name : {"aapl.us.txt", "X.CSV", "y.Txt"}) EXPECT_TRUE(IsPriceFileName(name));
  for (const char* name : {"symbols.csv", ".hidden.csv", "readme.md", "aapl.zip", "csv"})
    EXPECT_FALSE(IsPriceFileName(name)) << name;
}

// The rows of a history, oldest first, as (date, close).
std::vector<std::pair<TTradeDate, double>> Closes(const THistoricalData& AData) {
  std::vector<std::pair<TTradeDate, double>> rows;
  for (int i = AData.History().Count() - 1; i >= 0; --i)
    rows.emplace_back(AData.History()[i].Datum, AData.History()[i].USP);
  return rows;
}

TEST(PriceFile, EachLayoutReadsTheSameDays) {
  THistoricalData bulk, tickerPer, adjClose;
  TPriceFileParser bulkParser(bulk), tickerParser(tickerPer), adjParser(adjClose);
  ASSERT_TRUE(bulkParser.Read(PriceFixture("bulk/aapl.us.txt"), "AAPL")) << bulkParser.Error();
  ASSERT_TRUE(tickerParser.Read(PriceFixture("tickerper/aapl.us.txt"), "AAPL"))
      << tickerParser.Error();
  ASSERT_TRUE(adjParser.Read(PriceFixture("adjclose/AAPL.csv"), "AAPL")) << adjParser.Error();
  EXPECT_EQ(bulkParser.Layout(), plDateOHLCV);
  EXPECT_EQ(tickerParser.Layout(), plTickerPer);
  EXPECT_EQ(adjParser.Layout(), plAdjClose);

  // Both bulk layouts: the closes as they stand, no events, no provider
  // adjusted close, the traded value in millions from shares x close.
  const auto rows = Closes(bulk);
  ASSERT_EQ(rows.size(), 106u);
  EXPECT_EQ(rows.front().first, D("20140401"));
  EXPECT_EQ(rows.back().first, D("20140829"));
  EXPECT_DOUBLE_EQ(rows.front().second, 72.168);
  EXPECT_EQ(Closes(tickerPer), rows);
  for (const THistoricalData* data : {&bulk, &tickerPer}) {
    EXPECT_EQ(data->Dividend().Count(), 0);
    EXPECT_EQ(data->Split().Count(), 0);
    EXPECT_EQ(data->Provider(), prFiles);
    const THistoricalPrice& oldest = data->History()[data->History().Count() - 1];
    EXPECT_EQ(oldest.AdjClose, 1.0);
    EXPECT_NEAR(oldest.DTL, 53756949 * 72.168 * 1e-6, 1e-9);
  }

  // Adj Close: the closes of the Close column, and one dividend on each
  // ex-date where Adj Close / Close steps (AAPL 2014-05-08 and 2014-08-07).
  ASSERT_EQ(adjClose.History().Count(), 106);
  EXPECT_DOUBLE_EQ(adjClose.History()[adjClose.History().Count() - 1].USP, 77.378571);
  ASSERT_EQ(adjClose.Dividend().Count(), 2);
  EXPECT_EQ(adjClose.Dividend()[0].Datum, D("20140807"));
  EXPECT_EQ(adjClose.Dividend()[1].Datum, D("20140508"));
  // The split-adjusted amounts: 0.47 each, 3.29 / 7 before the split.
  EXPECT_NEAR(adjClose.Dividend()[0].Value, 0.47, 0.01);
  EXPECT_NEAR(adjClose.Dividend()[1].Value, 0.47, 0.01);
  EXPECT_EQ(adjClose.Split().Count(), 0);
}

// What a parser made of a text: the outcome, the message and every value.
std::string Outcome(bool AOk, const TPriceFileParser& AParser, const THistoricalData& AData) {
  std::string out = (AOk ? "ok " : "refused ") + AParser.Error() + "\n";
  char line[160];
  for (int i = 0; i < AData.History().Count(); ++i) {
    const THistoricalPrice& r = AData.History()[i];
    std::snprintf(line, sizeof line, "%d %a %a %a %a\n", static_cast<int>(r.Datum.Days), r.USP,
                  r.DTL, r.SAdjClose, r.AdjClose);
    out += line;
  }
  for (const TDateValueSortlist* events : {&AData.Dividend(), &AData.Split()})
    for (int i = 0; i < events->Count(); ++i) {
      std::snprintf(line, sizeof line, "event %d %a\n", static_cast<int>((*events)[i].Datum.Days),
                    (*events)[i].Value);
      out += line;
    }
  return out;
}

// A file of plain rows is read the quick way, from the rows' byte masks;
// any other file field by field. Both ways must agree on every row, good or
// bad. The row under test follows six good ones; after it comes either a
// blank line or a row from before 1962, which the quick way leaves to the
// field-by-field reading (which skips it).
TEST(PriceFile, ARowReadsTheSameTheQuickWayAsFieldByField) {
  const std::string bulkHeader = "Date,Open,High,Low,Close,Volume,OpenInt\n";
  const std::string tickerHeader =
      "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n";
  const std::string adjHeader = "Date,Open,High,Low,Close,Adj Close,Volume\n";
  std::string bulkRows, tickerRows, adjRows;
  for (int day = 3; day <= 8; ++day) {
    const std::string d = std::to_string(day);
    bulkRows += "2017-01-0" + d + ",10,11,9,10." + d + ",1000,0\n";
    tickerRows += "X.US,D,2017010" + d + ",000000,10,11,9,10." + d + ",1000,0\n";
    adjRows += "2017-01-0" + d + ",10,11,9,10." + d + ",9.9" + d + ",1000\n";
  }
  // A line of exactly the longest length read the quick way.
  std::string longest = "2017-01-10,10.5,11,9,10.25,1000,";
  longest += std::string(63 - longest.size(), '0');
  // As long, with an empty volume after its last byte.
  const std::string emptyLast = "2017-01-10,1" + std::string(39, '0') + ",11,9,10.25,";
  const struct {
    const std::string& Header;
    const std::string& Before;
    std::string Row;
  } cases[] = {
      {bulkHeader, bulkRows, "2017-01-10,10.5,11.25,9.75,10.125,123456,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,1234567.89012345,1000,0"},   // 15 digits
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,12345678.90123456,1000,0"},  // 16 digits
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,123456789.5,1234567890,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10,1234567890123456,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,99999999.9999999,123456789012345,0"},
      {bulkHeader, bulkRows, "2017-01-10,.5,5.,0007.0700,.5,0,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,0.00000001,7,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,5.,1000.,0"},
      {bulkHeader, bulkRows, "2017-01-10, 10,11,9,10.5 ,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,\"10.5\",1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,1e1,11,9,1e1,+1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,-5,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10,-1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,0,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,1.2.3,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10.5\xC3\xA9,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10.5\t,1000,0"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10,1000"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10,1000,0,more,columns"},
      {bulkHeader, bulkRows, "2017-01-10,10,11,9,10,1000,0\r"},
      {bulkHeader, bulkRows, "20170110,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017/01/10,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017-02-30,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017-01-08,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "2017-01-05,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, "1950-01-03,10,11,9,10,1000,0"},
      {bulkHeader, bulkRows, longest},
      {bulkHeader, bulkRows, longest + "0"},
      {bulkHeader, bulkRows, emptyLast},
      {bulkHeader, bulkRows, ",10,11,9,10,1000,0"},
      {tickerHeader, tickerRows, "X.US,D,20170110,000000,10.5,11,9,10.25,1000,0"},
      {tickerHeader, tickerRows, "X.US,D,20170110,000000,10.5,11,9,ten,1000,0"},
      {tickerHeader, tickerRows, "X.US,D,20170110"},
      {tickerHeader, tickerRows, "X.US,D"},
      {adjHeader, adjRows, "2017-01-10,10,11,9,10.5,10.25,1000"},
      {adjHeader, adjRows, "2017-01-10,10,11,9,10.5,5.125,1000"},
      {adjHeader, adjRows, "2017-01-10,10,11,9,10.5,0,1000"},
      {adjHeader, adjRows, "2017-01-10,10,11,9,10.5,,1000"},
  };
  for (const auto& c : cases) {
    const std::string rows = c.Header + c.Before + c.Row + "\n";
    const std::string early = &c.Header == &tickerHeader ? "X.US,D,19500103" : "1950-01-03";
    THistoricalData a, b;
    TPriceFileParser quick(a), plain(b);
    const bool quickOk = quick.ReadText(rows + std::string(100, ' ') + "\n", "X");
    const bool plainOk = plain.ReadText(rows + early, "X");
    EXPECT_EQ(Outcome(quickOk, quick, a), Outcome(plainOk, plain, b)) << c.Row;
  }
}

// The adjusted closes the weekly calculation makes from a history.
std::map<TTradeDate, double> AdjustedCloses(THistoricalData& AData, const TSnP500& ACalendar) {
  TSymbolQuotes quotes(SettingsDefault(), ACalendar);
  std::unique_ptr<TShareDataList> weeks;
  EXPECT_TRUE(quotes.Calculate(weeks, AData));
  std::map<TTradeDate, double> closes;
  for (const TFSymbol_Prices& row : quotes.Prices()) closes[row.Datum] = row.CalcAdjClose;
  return closes;
}

TEST(PriceFile, AdjCloseGivesTheAdjustmentOfTheYahooPath) {
  TSnP500 calendar;
  ASSERT_TRUE(calendar.LoadBuiltIn());
  // The Yahoo path: the same days with the dividend and split documents.
  THistoricalData yahoo;
  TYahooHistoricalParser parser(&yahoo);
  const std::string history =
      orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/yahoo/AAPL_history.csv"));
  const std::string dividends =
      orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/yahoo/AAPL_div.csv"));
  const std::string splits =
      orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/yahoo/AAPL_split.csv"));
  ASSERT_EQ(parser.Initialize(&history, "AAPL", yeHistory), 1);
  ASSERT_EQ(parser.Initialize(&dividends, "AAPL", yeDividend), 2);
  ASSERT_EQ(parser.Initialize(&splits, "AAPL", yeSplit), 0);
  const auto expected = AdjustedCloses(yahoo, calendar);

  THistoricalData files;
  TPriceFileParser reader(files);
  ASSERT_TRUE(reader.Read(PriceFixture("adjclose/AAPL.csv"), "AAPL")) << reader.Error();
  std::map<TTradeDate, double> adjCloses;
  std::map<TTradeDate, double> closes;
  for (const THistoricalPrice& row : files.History()) {
    adjCloses[row.Datum] = row.AdjClose;
    closes[row.Datum] = row.USP;
  }
  const auto got = AdjustedCloses(files, calendar);

  // Relative to the newest day, both paths adjust every day alike (they
  // differ only in how a dividend's factor is rounded: well under 0.1 %).
  // Before 2014-05-08 the Yahoo path lacks that day's dividend: restored
  // for the split it is 3.29 a share, which it drops as a data error, while
  // Adj Close holds it; there the files path is lower by just that dividend.
  ASSERT_EQ(got.size(), expected.size());
  const double gotNewest = got.rbegin()->second, expectedNewest = expected.rbegin()->second;
  const double dividendFactor = 1.0 / (1.0 + 0.47 / closes.at(D("20140508")));
  for (const auto& [day, close] : expected) {
    ASSERT_TRUE(got.count(day)) << day.AsYahooDateString();
    EXPECT_NEAR((got.at(day) / gotNewest) / (close / expectedNewest),
                day < D("20140508") ? dividendFactor : 1.0, 1e-3)
        << day.AsYahooDateString();
  }
  // The files path meets the file's own Adj Close (up to the rounding steps
  // of the file, which are no events).
  for (const auto& [day, adjClose] : adjCloses)
    EXPECT_NEAR(got.at(day) / adjClose, 1.0, 1e-5) << day.AsYahooDateString();
  EXPECT_NEAR(got.at(D("20140507")) / got.at(D("20140508")),
              dividendFactor * closes.at(D("20140507")) / closes.at(D("20140508")), 1e-4);
}

class PriceFileRefusal : public ::testing::Test {
 protected:
  // Writes a file of the bulk layout with the given rows after the header.
  std::string Write(const std::string& AName, const std::string& ABody,
                    const std::string& AHeader = "Date,Open,High,Low,Close,Volume,OpenInt\n") {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AHeader + ABody);
    return path;
  }
  static std::string Rows(int ACount, const std::string& AExtra = {}) {
    std::string rows;
    for (int i = 0; i < ACount; ++i)
      rows +=
          "2017-01-0" + std::to_string(3 + i) + ",10,11,9," + std::to_string(10 + i) + ",1000,0\n";
    return rows + AExtra;
  }
  orvtest::TTempDir FDir;
};

TEST_F(PriceFileRefusal, EveryBadFileIsRefusedWithItsReason) {
  const struct {
    const char* Name;
    std::string Header;
    std::string Body;
    const char* Reason;
  } cases[] = {
      {"layout", "Date,Close,Volume\n", "2017-01-03,10,100\n",
       "line 1: unknown layout: 'Date,Close,Volume'"},
      {"number", "", Rows(5, "2017-01-09,10,11,9,ten,1000,0\n"),
       "line 7: Close 'ten' is not a number"},
      // Open, High and Low are only checked, but as strictly.
      {"open", "", Rows(5, "2017-01-09,1.2.3,11,9,10,1000,0\n"),
       "line 7: Open '1.2.3' is not a number"},
      {"high", "", Rows(5, "2017-01-09,10,,9,10,1000,0\n"), "line 7: High '' is not a number"},
      {"low", "", Rows(5, "2017-01-09,10,11,.,10,1000,0\n"), "line 7: Low '.' is not a number"},
      {"volume", "", Rows(5, "2017-01-09,10,11,9,10,1e,0\n"),
       "line 7: Volume '1e' is not a number"},
      {"date", "", Rows(5, "2017-13-09,10,11,9,10,1000,0\n"), "line 7: '2017-13-09' is not a date"},
      {"order", "", Rows(5, "2017-01-04,10,11,9,10,1000,0\n"),
       "line 7: date 20170104 out of order"},
      {"repeat", "", Rows(5, "2017-01-07,10,11,9,10,1000,0\n"), "line 7: date 20170107 repeated"},
      {"negative", "", Rows(5, "2017-01-09,10,11,9,-1,1000,0\n"), "line 7: close -1"},
      {"zero", "", Rows(5, "2017-01-09,10,11,9,0,1000,0\n"), "line 7: close 0"},
      {"columns", "", Rows(5, "2017-01-09,10,11\n"), "line 7: too few columns"},
      {"short", "", Rows(3), "fewer than 6 price rows"},
      {"binary", "", Rows(6, std::string("\0\x01\x02garbage", 10)), "not a text file"},
      {"adjclose", "Date,Open,High,Low,Close,Adj Close,Volume\n",
       "2017-01-03,1,1,1,10,9,100\n2017-01-04,1,1,1,10,0,100\n", "line 3: Adj Close 0"},
  };
  for (const auto& c : cases) {
    const std::string path =
        Write(std::string(c.Name) + ".csv", c.Body,
              c.Header.empty() ? "Date,Open,High,Low,Close,Volume,OpenInt\n" : c.Header);
    THistoricalData data;
    TPriceFileParser parser(data);
    EXPECT_FALSE(parser.Read(path, "XYZ")) << c.Name;
    EXPECT_NE(parser.Error().find(c.Reason), std::string::npos) << c.Name << ": " << parser.Error();
    EXPECT_EQ(data.History().Count(), 0) << c.Name;
  }
  // The same rows without the fault are read; rows before the first day the
  // program keeps are left out, blank lines skipped.
  THistoricalData data;
  TPriceFileParser parser(data);
  EXPECT_TRUE(parser.Read(Write("good.csv", "1950-01-03,1,1,1,1,0,0\n" + Rows(6) + "\n\n"), "X"))
      << parser.Error();
  EXPECT_EQ(data.History().Count(), 6);
}

TEST_F(PriceFileRefusal, AHugeFileIsRefusedUnread) {
  // A sparse file: the size alone refuses it.
  const std::string path = Write("huge.us.txt", Rows(6));
  fs::resize_file(path, 1ull << 30);
  THistoricalData data;
  TPriceFileParser parser(data);
  EXPECT_FALSE(parser.Read(path, "HUGE"));
  EXPECT_EQ(parser.Error(), "larger than 64 MB");
  const TPriceFolderListing listing = ListPriceFolder(FDir.Path().string());
  ASSERT_EQ(listing.Refused.size(), 1u);
  EXPECT_EQ(listing.Refused[0].Name, "huge.us.txt");
  EXPECT_EQ(listing.Refused[0].Reason, "larger than 64 MB");
}

TEST_F(PriceFileRefusal, ListingMapsNamesAndRefusesWhatIsNoTicker) {
  Write("aapl.us.txt", Rows(6));
  Write("AAPL.csv", Rows(6));  // a second file of AAPL
  Write("brk-b.us.txt", Rows(6));
  Write("x.csv", Rows(6));
  Write("a..b.csv", Rows(6));
  Write("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN.txt", Rows(6));
  Write("notes.md", "anything");
  orvtest::WriteFileBytes(FDir.File("symbols.csv"),
                          "File,Symbol\nbrk-b.us.txt,BRK.B\nx.csv,../x\n");
  fs::create_directory(FDir.Path() / "index");
  Write("index/GSPC.csv", Rows(6));

  const TPriceFolderListing listing = ListPriceFolder(FDir.Path().string());
  ASSERT_TRUE(listing.Readable);
  std::vector<std::string> symbols;
  for (const TPriceFolderFile& f : listing.Files) symbols.push_back(f.Symbol + "=" + f.Name);
  EXPECT_EQ(symbols, (std::vector<std::string>{"AAPL=AAPL.csv", "BRK.B=brk-b.us.txt"}));
  std::map<std::string, std::string> refused;
  for (const TPriceFolderRefusal& r : listing.Refused) refused[r.Name] = r.Reason;
  EXPECT_EQ(refused.size(), 4u);
  EXPECT_EQ(refused["aapl.us.txt"], "a second file of AAPL (AAPL.csv is read)");
  EXPECT_NE(refused["x.csv"].find("symbols.csv: '../x' is not a ticker"), std::string::npos)
      << refused["x.csv"];
  EXPECT_NE(refused["a..b.csv"].find("is not a ticker"), std::string::npos);
  EXPECT_NE(refused["ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN.txt"].find("longer than 10"),
            std::string::npos);
  EXPECT_EQ(PriceFolderIndexFile(FDir.Path().string(), tbSP500),
            (FDir.Path() / "index" / "GSPC.csv").string());
  EXPECT_EQ(PriceFolderIndexFile(FDir.Path().string(), tbDJIA), "");
  EXPECT_FALSE(ListPriceFolder(FDir.File("missing")).Readable);
}

// The stamps stored by earlier versions came from the file system library:
// the listing's must be the same numbers, or every file would read as changed.
TEST_F(PriceFileRefusal, StampsAreTheFileSystemLibrarysSizeAndTime) {
  const std::string path = Write("aapl.us.txt", Rows(6));
  const fs::file_time_type time =
      fs::file_time_type(std::chrono::nanoseconds(fs::last_write_time(path).time_since_epoch()) -
                         std::chrono::nanoseconds(123456789));
  fs::last_write_time(path, time);
  const auto expected = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            fs::last_write_time(path).time_since_epoch())
                            .count();
  const TPriceFolderListing listing = ListPriceFolder(FDir.Path().string());
  ASSERT_EQ(listing.Files.size(), 1u);
  EXPECT_EQ(listing.Files[0].MTime, expected);
  EXPECT_EQ(listing.Files[0].Size, static_cast<std::int64_t>(fs::file_size(path)));
  std::int64_t size = 0, mtime = 0;
  ASSERT_TRUE(PriceFileStamp(path, size, mtime));
  EXPECT_EQ(mtime, expected);
  EXPECT_EQ(size, listing.Files[0].Size);
}

TEST_F(PriceFileRefusal, FolderCheckCountsLayoutsDatesAndRefusals) {
  for (const char* name : {"bulk/aapl.us.txt", "bulk/ibm.us.txt", "adjclose/AAPL.csv"}) {
    const std::string target = fs::path(name).parent_path() == "adjclose"
                                   ? "MSFT.csv"
                                   : fs::path(name).filename().string();
    fs::copy_file(PriceFixture(name), FDir.Path() / target);
  }
  Write("old.us.txt", "1990-01-02,1,1,1,1,1,0\n1990-01-03,1,1,1,1,1,0\n");
  Write("bad.csv", "2017-01-03,1,2\n", "Date;Close;Volume\n");
  Write("blob.txt", std::string("\0\0\0", 3), "");

  const TPriceFolderCheck check = TPriceFolderCheck::Run(FDir.Path().string());
  EXPECT_TRUE(check.FolderFound);
  EXPECT_TRUE(check.Valid);
  EXPECT_EQ(check.FileCount, 4);
  EXPECT_EQ(check.LayoutCounts[plDateOHLCV], 3);
  EXPECT_EQ(check.LayoutCounts[plAdjClose], 1);
  EXPECT_EQ(check.First, D("19900102"));
  EXPECT_EQ(check.Last, D("20140829"));
  ASSERT_EQ(check.Refused.size(), 2u);
  std::map<std::string, std::string> refused;
  for (const TPriceFolderRefusal& r : check.Refused) refused[r.Name] = r.Reason;
  EXPECT_NE(refused["bad.csv"].find("unknown layout"), std::string::npos);
  EXPECT_EQ(refused["blob.txt"], "not a text file");
  EXPECT_EQ(check.Summary(), "4 files, 1990-01-02 to 2014-08-29, 2 refused");
  EXPECT_EQ(check.LayoutLines(),
            (std::vector<std::string>{"3 Date,Open,High,Low,Close,Volume[,OpenInt]",
                                      "1 Date,Open,High,Low,Close,Adj Close,Volume"}));

  const TPriceFolderCheck missing = TPriceFolderCheck::Run(FDir.File("nothing"));
  EXPECT_FALSE(missing.FolderFound);
  EXPECT_FALSE(missing.Valid);
  EXPECT_EQ(missing.Summary(), "Directory not found");
  fs::create_directory(FDir.Path() / "empty");
  EXPECT_EQ(TPriceFolderCheck::Run(FDir.File("empty")).Summary(), "No price files found!");
}

}  // namespace
}  // namespace orv
