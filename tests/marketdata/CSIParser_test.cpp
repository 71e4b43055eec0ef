/*
 * Exercises TCSIParser, which reads CSI daily files (date, close, volume, dividend, split on each
 * line) into THistoricalData. It also maps a symbol to a file name in a data folder, builds
 * adjusted-close lists, and reads the last date both from a local file and from CSI's end-date web
 * service. Inputs are written into temporary folders, generated by Lines or taken from fixture
 * files. The web service is reached either through an injected fetch function or through a
 * loopback HTTP server whose address comes from environment variables. Results are plain integers:
 * 0 for success, -1 for a missing, refused or unusable file, -4 when no data container was given.
 */
#include "marketdata/CSIParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "marketdata/SymbolFile.h"
#include "support/Dates.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

namespace orv {
namespace {

using orvtest::D;

// n CSI lines, oldest first, from 2021-03-01: close 10+i, 50 lots.
std::string Lines(int n) {
  // The day i+1 is zero-padded to two digits, so i=0 gives "20210301,10,50,,"; n must stay at most
  // 31 for the dates to be valid.
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "202103" + std::string(i + 1 < 10 ? "0" : "") + std::to_string(i + 1) + "," +
            std::to_string(10 + i) + ",50,,\n";
  return text;
}

std::string CsiFixtures() { return orvtest::FixturePath("marketdata/csi"); }

TEST(CSIParser, InitializeResultCodes) {
  struct TCase {
    const char* Name;
    std::string Body;
    int Expected;
    int Rows;
  };
  std::string crlf;
  // The same six lines with every "\n" turned into "\r\n".
  for (char c : Lines(6)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Rows of 0 means the count is not checked. Fewer than six rows gives -1, but the rows already
  // read stay loaded. Lines with four fields and lines with early or impossible dates are dropped,
  // and a non-numeric close is kept. A bad or empty volume fails the whole file.
  const TCase cases[] = {
      {"six rows", Lines(6), 0, 6},
      {"five rows", Lines(5), -1, 5},
      {"empty file", "", -1, 0},
      {"one line", "20210301,10,50,,\n", -1, 0},
      {"header and six rows", "Date,Close,Volume,Dividend,Split\n" + Lines(6), 0, 6},
      {"CR LF line ends", crlf, 0, 6},
      {"four fields are ignored", Lines(5) + "20210310,10,50,\n", -1, 5},
      {"zero volume is kept", Lines(5) + "20210310,10,0,,\n", 0, 6},
      {"date before 1961-12-18", Lines(5) + "19611215,10,50,,\n", -1, 5},
      {"impossible date", Lines(5) + "20210230,10,50,,\n", -1, 5},
      {"non-numeric close kept", Lines(5) + "20210310,n/a,50,,\n", 0, 6},
      {"non-numeric volume", Lines(6) + "20210310,10,lots,,\n", -1, 0},
      {"empty volume", Lines(6) + "20210310,10,,,\n", -1, 0},
      {"decimal comma volume", Lines(6) + "20210310,10,\"1,5\",,\n", -1, 0},
  };
  for (const auto& c : cases) {
    orvtest::TTempDir dir;
    orvtest::WriteFileBytes(dir.File("XYZ.csv"), c.Body);
    THistoricalData data;
    TCSIParser parser(&data, dir.Path().string());
    const int result = parser.Initialize("XYZ");
    EXPECT_EQ(result, c.Expected) << c.Name;
    if (c.Rows) {
      EXPECT_EQ(data.History().Count(), c.Rows) << c.Name;
    }
    // Provider and symbol are set even when Initialize returns -1.
    EXPECT_EQ(data.Provider(), prCSI);
    EXPECT_EQ(data.Symbol(), "XYZ");
  }
}

TEST(CSIParser, MissingFileAndMissingContainer) {
  orvtest::TTempDir dir;
  THistoricalData data;
  TCSIParser parser(&data, dir.Path().string());
  EXPECT_EQ(parser.Initialize("NONE"), -1);
  TCSIParser noData(nullptr, dir.Path().string());
  // A null container gives -4, which callers can tell apart from a missing file.
  EXPECT_EQ(noData.Initialize("NONE"), -4);
}

TEST(CSIParser, FieldsBecomeRowsAndEvents) {
  orvtest::TTempDir dir;
  orvtest::WriteFileBytes(dir.File("XYZ.csv"), Lines(5) +
                                                   "20210308,40,250,0.5,\n"
                                                   "20210309,20,100,,2\n"
                                                   "20210310,21,100,x,y\n");
  THistoricalData data;
  // This leftover dividend must be gone after Initialize, since exactly one dividend is expected.
  data.Dividend().Add(D("2000-01-03"), 9);  // left over from another symbol
  TCSIParser parser(&data, dir.Path().string());
  ASSERT_EQ(parser.Initialize("XYZ"), 0);
  // The file runs oldest first but History is stored newest first, so index 0 is 2021-03-10.
  const THistoricalPrice& newest = data.History()[0];
  EXPECT_EQ(newest.Datum, D("2021-03-10"));
  EXPECT_EQ(newest.USP, 21);
  // DTL is volume × 0.0001 × close: 100 × 0.0001 × 21 = 0.21.
  EXPECT_DOUBLE_EQ(newest.DTL, 100 * 0.0001 * 21);
  EXPECT_EQ(newest.SAdjClose, 0);
  EXPECT_EQ(newest.AdjClose, 1.0);
  ASSERT_EQ(data.Dividend().Count(), 1);
  EXPECT_EQ(data.Dividend()[0].Datum, D("2021-03-08"));
  EXPECT_EQ(data.Dividend()[0].Value, 0.5);
  ASSERT_EQ(data.Split().Count(), 1);
  // The row with "x,y" adds no event, so non-numeric dividend and split fields are skipped.
  EXPECT_EQ(data.Split()[0].Datum, D("2021-03-09"));
  EXPECT_EQ(data.Split()[0].Value, 2) << "used as the growth of the share count";
}

TEST(CSIParser, FileNames) {
  struct TCase {
    const char* Symbol;
    std::vector<const char*> Files;
    const char* Expected;  // nullptr: no file
  };
  // A plain file wins unless the symbol is a reserved name: PRN and CON pick the suffixed file
  // even when the plain one exists, while COM5, which is not reserved, keeps COM5.csv. An
  // underscore file is not accepted for the ordinary symbol NONE.
  const TCase cases[] = {
      {"AAPL", {"AAPL.csv", "AAPL'.csv"}, "AAPL.csv"},
      {"PRN", {"PRN.csv", "PRN_.csv"}, "PRN_.csv"},
      {"prn", {"prn_.csv"}, "prn_.csv"},
      {"COM4", {"COM4_.csv"}, "COM4_.csv"},
      {"COM5", {"COM5.csv", "COM5_.csv"}, "COM5.csv"},
      {"CON", {"CON.csv", "CON'.csv"}, "CON'.csv"},
      {"BRK.B", {"BRK.B'.csv"}, "BRK.B'.csv"},
      {"NONE", {"NONE_.csv"}, nullptr},
      {"AAPL", {}, nullptr},
  };
  for (const auto& c : cases) {
    orvtest::TTempDir dir;
    for (const char* file : c.Files) orvtest::WriteFileBytes(dir.File(file), "");
    TCSIParser parser(nullptr, dir.Path().string());
    // An empty string stands for "no file".
    EXPECT_EQ(parser.FileName(c.Symbol), c.Expected ? dir.File(c.Expected) : "") << c.Symbol;
  }
}

TEST(CSIParser, ReservedNames) {
  for (const char* name :
       {"CON", "NUL", "PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "con", "Lpt1"})
    EXPECT_TRUE(IsReservedName(name)) << name;
  // Only these device names count as reserved, in any letter case; near misses such as CONN or
  // COM5, and the empty string, do not.
  for (const char* name : {"COM5", "LPT3", "CONN", "CO", "", "AAPL"})
    EXPECT_FALSE(IsReservedName(name)) << name;
}

// A symbol naming a file outside the data folder is refused, even when that file exists.
TEST(CSIParser, SymbolsThatLeaveTheDataFolderAreRefused) {
  orvtest::TTempDir root;
  const std::string data = root.File("data");
  std::filesystem::create_directory(data);
  orvtest::WriteFileBytes(root.File("outside.csv"), Lines(8));
  orvtest::WriteFileBytes(data + "/A..B.csv", Lines(8));
  orvtest::WriteFileBytes(data + "/ok.csv", Lines(8));
  const std::string absolute = root.File("outside");
  // The length is given explicitly, so the NUL byte and the "x" after it are part of the symbol.
  const std::string withNul("ok\0x", 4);
  // Parent steps with either separator, an absolute path, an embedded NUL, a double dot inside a
  // name, a subfolder and the empty symbol are each refused by all four entry points, even though
  // A..B.csv really exists.
  for (const std::string& symbol :
       {std::string("../outside"), std::string("..\\outside"), absolute, withNul,
        std::string("A..B"), std::string("sub/ok"), std::string("")}) {
    THistoricalData history;
    TCSIParser parser(&history, data);
    EXPECT_EQ(parser.Initialize(symbol), -1) << symbol;
    EXPECT_EQ(parser.FileName(symbol), "") << symbol;
    TDateValueSortlist list;
    EXPECT_EQ(parser.CreateAdjClosePrices(list, symbol, TTradeDate()), -1) << symbol;
    EXPECT_FALSE(TCSIParser::LocalEndDate(data, symbol).IsValid()) << symbol;
    EXPECT_FALSE(IsSafeFileSymbol(symbol)) << symbol;
  }
  THistoricalData history;
  TCSIParser parser(&history, data);
  // A plain symbol in the same folder still loads, so the refusals above come from the symbols and
  // not from the folder.
  EXPECT_EQ(parser.Initialize("ok"), 0);
}

TEST(CSIParser, DatapathGetsATrailingSeparator) {
  // Datapath appends "/" only when it is missing, so a trailing separator is never doubled.
  EXPECT_EQ(TCSIParser(nullptr, "/tmp/csi").Datapath(), "/tmp/csi/");
  EXPECT_EQ(TCSIParser(nullptr, "/tmp/csi/").Datapath(), "/tmp/csi/");
}

TEST(CSIParser, AdjClosePricesUseThePlainFileName) {
  orvtest::TTempDir dir;
  // PRN.csv holds eight good lines and a junk line, and no PRN_.csv exists; the plain name is read
  // and the junk line is skipped, giving 8.
  orvtest::WriteFileBytes(dir.File("PRN.csv"), Lines(8) + "junk\n");
  orvtest::WriteFileBytes(dir.File("XYZ.csv"), Lines(8));
  orvtest::WriteFileBytes(dir.File("ONE.csv"), "20210301,1,1,,\n");
  TCSIParser parser(nullptr, dir.Path().string());
  TDateValueSortlist list;
  ASSERT_EQ(parser.CreateAdjClosePrices(list, "PRN", TTradeDate()), 0);
  EXPECT_EQ(list.Count(), 8);
  ASSERT_EQ(parser.CreateAdjClosePrices(list, "XYZ", D("2021-03-03")), 0);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_EQ(list[0].Datum, D("2021-03-03"));
  EXPECT_EQ(list[0].Value, 12);
  EXPECT_EQ(list[5].Datum, D("2021-03-08"));
  // Starting at 03-04 leaves five pairs, which is too few, so the result is -1 while the five
  // pairs stay in the list.
  EXPECT_EQ(parser.CreateAdjClosePrices(list, "XYZ", D("2021-03-04")), -1) << "5 pairs";
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(parser.CreateAdjClosePrices(list, "ONE", TTradeDate()), -1);
  EXPECT_EQ(parser.CreateAdjClosePrices(list, "NONE", TTradeDate()), -1);
  // A missing file leaves the list cleared.
  EXPECT_EQ(list.Count(), 0);
}

TEST(CSIParser, LocalEndDate) {
  orvtest::TTempDir dir;
  // The two-field line, the blank line and the undated line are passed over, so the last complete
  // line, 2021-03-03, is returned.
  orvtest::WriteFileBytes(dir.File("A.csv"), Lines(3) + "20210304,1\n\nnot a date,1,1\n");
  orvtest::WriteFileBytes(dir.File("B.csv"), "Date,Close,Volume\n");
  EXPECT_EQ(TCSIParser::LocalEndDate(dir.Path().string(), "A"), D("2021-03-03"));
  EXPECT_EQ(TCSIParser::LocalEndDate(dir.Path().string() + "/", "A"), D("2021-03-03"));
  // A file holding only a header, or a missing file, gives an invalid date.
  EXPECT_FALSE(TCSIParser::LocalEndDate(dir.Path().string(), "B").IsValid());
  EXPECT_FALSE(TCSIParser::LocalEndDate(dir.Path().string(), "C").IsValid());
  EXPECT_EQ(TCSIParser::LocalEndDate(CsiFixtures(), "GE"), D("1962-06-29"));
}

TEST(CSIParser, EndDateService) {
  orvtest::TScopedEnv host("ORVANDEL_URL_CSI", "http://127.0.0.1:8125");
  orvtest::TScopedEnv user("ORVANDEL_CSI_USER", "u 1");
  orvtest::TScopedEnv num("ORVANDEL_CSI_NUM", "42");
  // The user value "u 1" is percent-encoded to u%201 in the query.
  EXPECT_EQ(TCSIParser::URL_ENDDATE(),
            "http://127.0.0.1:8125/MostRecentStockDaily.aspx?user=u%201&num=42");
  std::string asked;
  // Builds a fetch function that records the URL it was asked for and answers with the given body
  // and success flag.
  auto answer = [&asked](const char* ABody, bool AOk) {
    return [&asked, ABody, AOk](const std::string& AURL, std::string& ABody2) {
      asked = AURL;
      ABody2 = ABody;
      return AOk;
    };
  };
  EXPECT_EQ(TCSIParser::CSIEndDate(answer("20211231\r\n", true)), D("2021-12-31"));
  EXPECT_EQ(asked, TCSIParser::URL_ENDDATE());
  // A failed fetch gives an invalid date even with a good body, and so does a null fetch function.
  EXPECT_FALSE(TCSIParser::CSIEndDate(answer("20211231", false)).IsValid());
  EXPECT_FALSE(TCSIParser::CSIEndDate(nullptr).IsValid());
  struct TCase {
    const char* Body;
    const char* Expected;  // nullptr: the empty date
  };
  // Surrounding blanks, dashes and trailing markup are tolerated. A 1950 date and month 13 give
  // the empty date.
  const TCase cases[] = {
      {"20211231", "20211231"}, {"  2021-12-31 </body>", "20211231"},
      {"<html>", nullptr},      {"", nullptr},
      {"19501231", nullptr},    {"20211331\n", nullptr},
  };
  for (const auto& c : cases) {
    const TTradeDate date = TCSIParser::EndDateFromText(c.Body);
    if (c.Expected)
      EXPECT_EQ(date.AsYahooDateString(), c.Expected) << c.Body;
    else
      EXPECT_FALSE(date.IsValid()) << c.Body;
  }
}

// The real client against a loopback server standing in for CSI's service.
TEST(CSIParser, EndDateServiceOverHttp) {
  orvtest::TLoopbackServer server;
  std::string query;
  std::string answer = "20211230\r\n";
  int status = 200;
  // The handler reads status and answer by reference, so changing them between calls changes the
  // next reply.
  server.Server().Get("/MostRecentStockDaily.aspx", [&](const httplib::Request& ARequest,
                                                        httplib::Response& AResponse) {
    query = ARequest.get_param_value("user") + "|" + ARequest.get_param_value("num");
    AResponse.status = status;
    AResponse.set_content(answer, "text/plain");
  });
  server.Start();
  orvtest::TScopedEnv host("ORVANDEL_URL_CSI", server.Url(""));
  orvtest::TScopedEnv user("ORVANDEL_CSI_USER", "me");
  orvtest::TScopedEnv num("ORVANDEL_CSI_NUM", "7");
  EXPECT_EQ(TCSIParser::CSIEndDate(), D("2021-12-30"));
  EXPECT_EQ(query, "me|7");
  status = 500;
  // A 500 reply is no date even though its body is the same valid date text.
  EXPECT_FALSE(TCSIParser::CSIEndDate().IsValid()) << "an error page is no date";
  status = 200;
  answer = "Service unavailable";
  EXPECT_FALSE(TCSIParser::CSIEndDate().IsValid());
  server.Stop();
  // After Stop the connection fails, which also gives an invalid date.
  EXPECT_FALSE(TCSIParser::CSIEndDate().IsValid()) << "no server";
}

// AAPL in CSI form: unadjusted closes, the dividends of 8 May (3.29) and
// 7 August 2014 (0.47) and the 7:1 split of 9 June 2014 on their dates.
TEST(CSIParser, RealHistoryWithDividendsAndASplit) {
  THistoricalData data;
  TCSIParser parser(&data, CsiFixtures());
  ASSERT_EQ(parser.Initialize("AAPL"), 0);
  EXPECT_EQ(data.History().Count(), 106);
  ASSERT_EQ(data.Dividend().Count(), 2);
  EXPECT_EQ(data.Dividend()[0].Datum, D("2014-08-07"));
  // Dividends are listed newest first: [0] is the August one, [1] the May one with 3.29.
  EXPECT_EQ(data.Dividend()[1].Value, 3.29);
  ASSERT_EQ(data.Split().Count(), 1);
  EXPECT_EQ(data.Split()[0].Value, 7);
  // The walk applies the split and the dividends to the days before them.
  data.PendingInit();
  THistoryResult kind;
  TFSymbol_Prices price;
  double previous = 0, newest = 0;
  std::string splitDay, dividendDays;
  while (data.GetNext(kind, price)) {
    ASSERT_EQ(kind, ypPrices);
    if (newest == 0) newest = price.USP;
    // Each row is adjusted against the close of the row read just before it, and the first row
    // against its own close. The split and the dividends show up on the trading day before their
    // dates.
    const auto result = data.Adjust(price, previous == 0 ? price.USP : previous);
    if (price.Split != 1.0) splitDay = price.Datum.AsYahooDateString();
    if (result == sadDividend) dividendDays += price.Datum.AsYahooDateString() + " ";
    previous = price.USP;
  }
  EXPECT_EQ(splitDay, "20140606");
  EXPECT_EQ(dividendDays, "20140806 20140507 ");
  // The oldest day, 1 April 2014 at 541.65, adjusted for the split and both dividends.
  const double expected = 541.65 / 7 / (0.47 / 94.48 + 1) / (3.29 / 587.99 + 1);
  EXPECT_NEAR(price.CalcAdjClose, expected, 1e-9);
}

TEST(CSIParser, LongRealPathFrom1962) {
  THistoricalData data;
  TCSIParser parser(&data, CsiFixtures());
  ASSERT_EQ(parser.Initialize("GE"), 0);
  EXPECT_EQ(data.History().Count(), 126);
  TTradeDate start, end;
  ASSERT_TRUE(data.GetStartDate(start));
  ASSERT_TRUE(data.GetEndDate(end));
  EXPECT_EQ(start, D("1962-01-02"));
  EXPECT_EQ(end, D("1962-06-29"));
  // The last index holds the oldest row, 1962-01-02: 25756 × 0.0001 × 0.6201.
  EXPECT_DOUBLE_EQ(data.History()[data.History().Count() - 1].DTL, 25756 * 0.0001 * 0.6201);
}

}  // namespace
}  // namespace orv
