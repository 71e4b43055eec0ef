// Rebuilding the SP500 table from the built-in history plus the provider's
// newer days (CSI files, Yahoo downloads from a loopback server), with bad
// provider data, and asking the provider for its end date.
#include "marketdata/SnP500Update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "marketdata/SnP500.h"
#include "store/PMDatabaseFixture.h"
#include "support/Dates.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;
using orvtest::D;

namespace {

// Answers every GET whose path contains a registered key with that key's
// status and body; 404 otherwise.
class TIndexServer {
 public:
  // Registers one catch-all handler; FAnswers is a std::map, so keys are tried in sorted order and
  // the first one found anywhere in the path wins. The lock is needed because tests call Set and
  // Reset on their own thread while the server thread answers.
  TIndexServer() {
    FServer.Server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(FLock);
      for (const auto& [key, answer] : FAnswers)
        if (req.path.find(key) != std::string::npos) {
          res.status = answer.first;
          res.set_content(answer.second, "text/csv");
          return;
        }
      res.status = 404;
    });
    // Started only after the handler is in place, so no request can arrive before there is
    // something to answer it.
    FServer.Start();
  }
  // A second Set for the same key replaces the earlier status and body rather than adding another
  // answer.
  void Set(const std::string& AKey, int AStatus, const std::string& ABody) {
    std::lock_guard lock(FLock);
    FAnswers[AKey] = {AStatus, ABody};
  }
  void Reset() {
    std::lock_guard lock(FLock);
    FAnswers.clear();
  }
  // The fixtures put this base address into the provider host variables, so CSI and Yahoo requests
  // reach this server.
  std::string Host() const { return FServer.Url(""); }

 private:
  orvtest::TLoopbackServer FServer;
  std::mutex FLock;
  std::map<std::string, std::pair<int, std::string>> FAnswers;
};

// A function-local static: it is built on the first call, shared by every test in the binary and
// lives until program exit.
TIndexServer& Server() {
  static TIndexServer server;
  return server;
}

// Started before any HTTP client exists, so it outlives the HTTP engine.
class TStartIndexServer : public ::testing::Environment {
 public:
  // Calling Server() here only forces the static to be constructed before the first test runs.
  void SetUp() override { Server(); }
};
::testing::Environment* const kStartIndexServer =
    ::testing::AddGlobalTestEnvironment(new TStartIndexServer);

using TLines = std::vector<std::string>;

// Splits a fixture file into lines without their terminators. A final newline adds no empty line:
// "a\nb\n" gives {"a","b"}. If no newline is found, substr(p, npos - p) takes the rest of the
// text.
TLines FixtureLines(const std::string& AFile) {
  TLines lines;
  std::string text = orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/csi_index/" + AFile));
  // CRLF files are reduced to LF first, so the split below sees the same lines for either ending.
  std::erase(text, '\r');
  for (std::size_t p = 0; p < text.size();) {
    const std::size_t e = text.find('\n', p);
    lines.push_back(text.substr(p, e - p));
    p = e == std::string::npos ? text.size() : e + 1;
  }
  return lines;
}

// Every line gets CRLF, including the last, as in the provider files. An empty vector gives an
// empty file, which the EmptySP500File case relies on.
std::string Join(const TLines& ALines) {
  std::string s;
  for (const auto& l : ALines) s += l + "\r\n";
  return s;
}

// The CSI lines as a Yahoo history ("yyyy-mm-dd", the close in every price column).
std::string YahooCsv(const TLines& ACsiLines) {
  // Each line must start with yyyymmdd and a comma at index 8. "20220105,4700.58,0,," becomes
  // "2022-01-05" with close "4700.58", taken from index 9 up to the next comma.
  std::string s = "Date,Open,High,Low,Close,Adj Close,Volume\n";
  for (const auto& l : ACsiLines) {
    const std::string date = l.substr(0, 4) + "-" + l.substr(4, 2) + "-" + l.substr(6, 2);
    const std::string close = l.substr(9, l.find(',', 9) - 9);
    s += date + "," + close + "," + close + "," + close + "," + close + "," + close + ",0\n";
  }
  return s;
}

// Removes every line that starts with the given day, so a duplicate of that day goes too.
void DropDay(TLines& ALines, const std::string& ADay) {
  std::erase_if(ALines, [&](const std::string& l) { return l.starts_with(ADay); });
}

// Each test gets its own temporary data folder and fresh copies of both fixture series. Spoil
// functions can therefore edit FSpx and FDjia without affecting later tests.
class SnP500UpdateTest : public orvtest::PMDatabaseTest {
 protected:
  orvtest::TTempDir FData;
  // Both provider host variables point at the shared loopback server.
  orvtest::TScopedEnv FCsiHost{"ORVANDEL_URL_CSI", Server().Host()};
  orvtest::TScopedEnv FYahooHost{"ORVANDEL_URL_YAHOO", Server().Host()};
  TLines FSpx = FixtureLines("SPX-I.csv");
  TLines FDjia = FixtureLines("@DJIA-I.csv");
  TSnP500 FSnP;

  // Answers left by the previous test are cleared first. The CSI end-date answer carries a
  // trailing space and CRLF, which the end-date query must strip, as the CsiDate case confirms.
  void SetUp() override {
    PMDatabaseTest::SetUp();
    Server().Reset();
    Server().Set("MostRecentStockDaily", 200, "20220121 \r\n");
  }
  // Writes the current, possibly spoiled, lines to the two CSI file names in the data folder.
  void WriteCsi() {
    orvtest::WriteFileBytes(FData.File("SPX-I.csv"), Join(FSpx));
    orvtest::WriteFileBytes(FData.File("@DJIA-I.csv"), Join(FDjia));
  }
  // The tests read the result as whether the table reached the provider's end date: it is false
  // when the files stop on Thursday but the provider reports Friday.
  bool RunCsi(TSnP500Update& AUpdate, bool AForce) {
    Db().ProviderSave(prCSI);
    AUpdate.SetDatapath(FData.Path().string());
    return AUpdate.Update(AForce);
  }
  // Indexes the week array by D(day).Week(), so any day of a week returns that week's record.
  const TSP500WeekRecord& Week(const char* ADay) { return FSnP.WeekData().Week[D(ADay).Week()]; }
};

}  // namespace

TEST_F(SnP500UpdateTest, CsiFilesExtendTheBuiltInHistory) {
  WriteCsi();
  TSnP500Update update(Db(), FSnP);
  ASSERT_TRUE(RunCsi(update, false));
  EXPECT_TRUE(update.Report().Rebuilt);
  // The count covers 3–7 Jan (5 days), 10–14 Jan (5 days) and 18–21 Jan (4 days, since Monday the
  // 17th is a holiday): 14 in all.
  EXPECT_EQ(update.Report().NewDays[tbSP500], 14);  // the days after 31 Dec 2021
  EXPECT_EQ(update.Report().NewDays[tbDJIA], 14);
  EXPECT_TRUE(update.Report().Ignored.empty()) << update.Report().Ignored.front();
  EXPECT_EQ(update.ProviderEndDate(), D("20220121"));
  EXPECT_EQ(Db().SP500LastTradingday(), D("20220121"));
  // One row per week index, from week 0 through the newest week.
  EXPECT_EQ(Rows("SP500"), D("20220121").Week() + 1);

  // The series was reloaded from the table.
  EXPECT_EQ(FSnP.LastTradingDate(), D("20220121"));
  EXPECT_EQ(FSnP.Provider(), prCSI);
  const TSP500WeekRecord& mlk = Week("20220118");  // Martin Luther King Day on Monday
  // Later checks show Thursday gives Last_TradingDay 4 and an open week gives 0. The 2 and 5 here
  // are therefore the Tuesday and Friday of a week that starts after a holiday.
  EXPECT_EQ(mlk.TradingDays, 30);
  EXPECT_EQ(mlk.FirstTradingDay, 2);
  EXPECT_EQ(mlk.Last_TradingDay, 5);
  EXPECT_DOUBLE_EQ(mlk.SP500M, 4577.11);
  EXPECT_DOUBLE_EQ(mlk.DJIAM, 35368.47);
  // SP500F and DJIAF hold the close of the week's last trading day. When Friday is missing, the
  // Thursday checks below get Thursday's close.
  EXPECT_DOUBLE_EQ(mlk.SP500F, 4397.94);
  EXPECT_DOUBLE_EQ(mlk.DJIAF, 34265.37);
  const TSP500WeekRecord& turn = Week("20211231");  // built-in days, not the file's
  EXPECT_DOUBLE_EQ(turn.SP500F, 4766.18);
  EXPECT_DOUBLE_EQ(turn.DJIAF, 36338.3);
  // The rebuilt series still begins at week 0 of the built-in history.
  EXPECT_EQ(FSnP.FirstTradingDate(0), TTradeDate(0));

  // Up to date: nothing to do unless forced.
  TSnP500Update again(Db(), FSnP);
  // An unforced run that is already at the provider's end date returns true and rebuilds nothing.
  // A forced run rebuilds with the same row count, so a rebuild never duplicates weeks.
  EXPECT_TRUE(RunCsi(again, false));
  EXPECT_FALSE(again.Report().Rebuilt);
  EXPECT_TRUE(RunCsi(again, true));
  EXPECT_TRUE(again.Report().Rebuilt);
  EXPECT_EQ(Rows("SP500"), D("20220121").Week() + 1);
}

// Price files: the index files of the folder's "index" subfolder, in the
// layouts of the price files (S&P 500 with Adj Close, DJIA without), extend
// the built-in history; without them the built-in history is the series.
TEST_F(SnP500UpdateTest, PriceFilesIndexFolderExtendsTheBuiltInHistory) {
  // prFiles reads the index data from the price folder rather than from a CSI data path.
  Db().ProviderSave(prFiles);
  Db().PriceFolderSave(FData.Path().string());
  {
    TSnP500Update update(Db(), FSnP);
    update.Update(true);
    EXPECT_TRUE(update.Report().Rebuilt);
    EXPECT_EQ(update.Report().NewDays[tbSP500], 0);
    EXPECT_TRUE(update.Report().Ignored.empty()) << update.Report().Ignored.front();
    // With no "index" subfolder there are no new days, and the table ends on the last built-in
    // day.
    EXPECT_EQ(Db().SP500LastTradingday(), D("20211231"));
  }
  std::filesystem::create_directory(FData.Path() / "index");
  orvtest::WriteFileBytes(FData.File("index/GSPC.csv"), YahooCsv(FSpx));
  // The DJIA file has no Adj Close column. Lines under 10 characters are skipped, because the
  // substr calls need the date and the comma at index 8.
  std::string dji = "Date,Open,High,Low,Close,Volume\n";
  for (const std::string& l : FDjia) {
    if (l.size() < 10) continue;
    const std::string close = l.substr(9, l.find(',', 9) - 9);
    dji += l.substr(0, 4) + "-" + l.substr(4, 2) + "-" + l.substr(6, 2) + "," + close + "," +
           close + "," + close + "," + close + ",0\n";
  }
  // Index files are named GSPC.csv for the S&P 500 and dji.us.txt for the DJIA. The report names a
  // file by its stem, as the GSPC note below shows.
  orvtest::WriteFileBytes(FData.File("index/dji.us.txt"), dji);
  TSnP500Update update(Db(), FSnP);
  update.Update(true);
  EXPECT_EQ(update.Report().NewDays[tbSP500], 14);
  EXPECT_EQ(update.Report().NewDays[tbDJIA], 14);
  EXPECT_TRUE(update.Report().Ignored.empty()) << update.Report().Ignored.front();
  EXPECT_EQ(Db().SP500LastTradingday(), D("20220121"));
  const TSP500WeekRecord& mlk = Week("20220118");
  EXPECT_DOUBLE_EQ(mlk.SP500F, 4397.94);
  EXPECT_DOUBLE_EQ(mlk.DJIAF, 34265.37);

  // An index file that cannot be used whole is reported, and left out.
  orvtest::WriteFileBytes(FData.File("index/GSPC.csv"), "Date;Close\n");
  TSnP500Update broken(Db(), FSnP);
  broken.Update(true);
  ASSERT_FALSE(broken.Report().Ignored.empty());
  EXPECT_EQ(broken.Report().Ignored.front(), "GSPC: line 1: unknown layout: 'Date;Close'");
}

TEST_F(SnP500UpdateTest, NewestWeekClosesOnlyWhenTheProviderHasNoMoreDays) {
  // Friday the 21st is removed from both files, while the CSI end-date answer still says 20220121.
  DropDay(FSpx, "20220121");
  DropDay(FDjia, "20220121");
  WriteCsi();
  // The provider has Friday but the files stop on Thursday: the week stays open.
  TSnP500Update behind(Db(), FSnP);
  EXPECT_FALSE(RunCsi(behind, true));
  EXPECT_EQ(FSnP.LastTradingDate(), D("20220120"));
  // Last_TradingDay 0 and a zero Friday close are how an open week looks.
  EXPECT_EQ(Week("20220120").Last_TradingDay, 0);
  EXPECT_EQ(Week("20220120").SP500F, 0);
  // LastFriday stays at the last closed week. LastMonday is the open week's first trading day,
  // Tuesday the 18th, because of the Monday holiday.
  EXPECT_EQ(FSnP.LastFriday(), D("20220114"));
  EXPECT_EQ(FSnP.LastMonday(), D("20220118"));

  // The provider itself ends on Thursday and that Friday is long past (as on
  // a Friday holiday): the week closes with Thursday's closes.
  Server().Set("MostRecentStockDaily", 200, "20220120");
  TSnP500Update closed(Db(), FSnP);
  EXPECT_TRUE(RunCsi(closed, true));
  EXPECT_EQ(Week("20220120").Last_TradingDay, 4);
  EXPECT_DOUBLE_EQ(Week("20220120").SP500F, 4482.73);
  EXPECT_EQ(FSnP.LastFriday(), D("20220120"));
}

// Bad provider files: the table is rebuilt from what is valid and the report
// names what was left out.
struct TBadCase {
  const char* Name;
  std::function<void(TLines& ASpx, TLines& ADjia)> Spoil;
  int NewSP500, NewDJIA;
  // Each case expects the Ignored lines to contain these notes as substrings, one per line and in
  // this order.
  std::vector<const char*> Notes;  // each expected in one report line, in order
  const char* LastDay;
  // The expected result of RunCsi for this case.
  bool UpToDate;
};

// Combines the fixture with a TBadCase parameter, so each case gets a fresh database, folder and
// fixture lines.
class BadProviderData : public SnP500UpdateTest, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(BadProviderData, RebuildsFromWhatIsValid) {
  const TBadCase& c = GetParam();
  c.Spoil(FSpx, FDjia);
  WriteCsi();
  // The DJIA file is removed after WriteCsi, because Spoil can only edit lines and an empty list
  // still writes a file.
  if (std::string(c.Name) == "MissingDJIAFile") std::filesystem::remove(FData.File("@DJIA-I.csv"));
  TSnP500Update update(Db(), FSnP);
  // Each case uses an unforced run, and every case still expects Rebuilt.
  EXPECT_EQ(RunCsi(update, false), c.UpToDate);
  const TSnP500UpdateReport& r = update.Report();
  EXPECT_TRUE(r.Rebuilt);
  EXPECT_EQ(r.NewDays[tbSP500], c.NewSP500);
  EXPECT_EQ(r.NewDays[tbDJIA], c.NewDJIA);
  // A fatal assertion here keeps the loop below from indexing past either vector.
  ASSERT_EQ(r.Ignored.size(), c.Notes.size());
  for (std::size_t i = 0; i < c.Notes.size(); ++i)
    EXPECT_NE(r.Ignored[i].find(c.Notes[i]), std::string::npos) << r.Ignored[i];
  EXPECT_EQ(Db().SP500LastTradingday(), D(c.LastDay));
  // Every week is usable: the series loads and no day lacks a close.
  TSnP500 loaded;
  EXPECT_TRUE(loaded.Load(Db()));
  EXPECT_EQ(loaded.LastTradingDate(), D(c.LastDay));
  // Every price between Offset and Offset + Count must have both closes positive, so any gap must
  // have been filled or cut off.
  for (int i = update.Prices().Offset(); i < update.Prices().Offset() + update.Prices().Count();
       ++i) {
    ASSERT_GT(update.Prices()[i].SP500, 0) << i;
    ASSERT_GT(update.Prices()[i].DJIA, 0) << i;
  }
}

// MissingDJIAFile keeps all 14 S&P days with no DJIA close. EmptySP500File and a file cut to the
// five lines ending 20211231 add nothing, so all 14 DJIA days lack an S&P day.
// DJIALacksTheNewestDay gives 13 DJIA days. A Saturday row is inserted at index 9 and is dropped
// as a weekend day.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProviderData,
    ::testing::Values(
        TBadCase{"MissingDJIAFile",
                 [](TLines&, TLines&) {},
                 14,
                 0,
                 {"@DJIA-I: no usable day", "@DJIA-I: 14 S&P 500 days without a DJIA close"},
                 "20220121",
                 true},
        TBadCase{"EmptySP500File",
                 [](TLines& s, TLines&) { s.clear(); },
                 0,
                 0,
                 {"SPX-I: no usable day", "@DJIA-I: 14 days without an S&P 500 day"},
                 "20211231",
                 false},
        TBadCase{"SP500EndsBeforeTheBuiltInHistory",
                 [](TLines& s, TLines&) { s.resize(5); },
                 0,
                 0,
                 {"SPX-I: data ends on 20211231, not after the built-in history",
                  "@DJIA-I: 14 days without an S&P 500 day"},
                 "20211231",
                 false},
        TBadCase{"RepeatedNonNumberAndShuffledDays",
                 [](TLines& s, TLines&) {
                   // A second 20220105 line is reported as one repeated day. The n/a close removes
                   // 10 Jan from both indexes, giving 13 each. The reversed order is still
                   // accepted, so the parser does not depend on the line order.
                   s.push_back("20220105,4700.58,0,,");
                   for (auto& l : s)
                     if (l.starts_with("20220110")) l = "20220110,n/a,0,,";
                   std::reverse(s.begin(), s.end());
                 },
                 13,
                 13,
                 {"SPX-I: 1 day without a valid close", "SPX-I: 1 repeated day",
                  "@DJIA-I: 1 day without an S&P 500 day"},
                 "20220121",
                 true},
        TBadCase{
            "GapOfAWholeWeek",
            [](TLines& s, TLines&) {
              // With 10–14 Jan gone, the S&P series stops on 7 Jan with 5 new days, and the 4 days
              // from the 18th are ignored. That leaves 14 − 5 = 9 DJIA days without an S&P day.
              for (const char* d : {"20220110", "20220111", "20220112", "20220113", "20220114"})
                DropDay(s, d);
            },
            5,
            5,
            {"SPX-I: 4 days from 20220118 on ignored after a gap",
             "@DJIA-I: 9 days without an S&P 500 day"},
            "20220107",
            false},
        TBadCase{"DJIALacksTheNewestDay",
                 [](TLines&, TLines& d) { DropDay(d, "20220121"); },
                 14,
                 13,
                 {"@DJIA-I: 1 S&P 500 day without a DJIA close keeps the previous"},
                 "20220121",
                 true},
        TBadCase{"DJIAWeekendRow",
                 [](TLines&, TLines& d) { d.insert(d.begin() + 9, "20220108,36000.00,0,,"); },
                 14,
                 14,
                 {"@DJIA-I: 1 weekend day ignored"},
                 "20220121",
                 true}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(SnP500UpdateTest, DJIAWithoutTheNewestDayKeepsThePreviousClose) {
  DropDay(FDjia, "20220121");
  WriteCsi();
  TSnP500Update update(Db(), FSnP);
  RunCsi(update, false);
  // Thursday's DJIA close stands in for the missing Friday, while the S&P keeps Friday's own
  // close.
  EXPECT_DOUBLE_EQ(Week("20220121").DJIAF, 34715.39);  // Thursday's close
  EXPECT_DOUBLE_EQ(Week("20220121").SP500F, 4397.94);
}

TEST_F(SnP500UpdateTest, FailedWriteKeepsThePreviousTable) {
  WriteCsi();
  TSnP500Update first(Db(), FSnP);
  ASSERT_TRUE(RunCsi(first, true));
  // Row count after a good forced run, to compare against after the failed one.
  const auto rows = Rows("SP500");
  // Any insert of the newest week now fails inside the database.
  Db().ExecSQL("CREATE TRIGGER fail_sp500 BEFORE INSERT ON SP500 WHEN NEW.idWeek = " +
               std::to_string(D("20220121").Week()) +
               " BEGIN SELECT abs(-9223372036854775808); END;");
  // A later end date makes the second run rebuild. The trigger then aborts the insert of the
  // newest week, because SQLite's abs() raises an integer overflow error on the smallest 64-bit
  // integer.
  Server().Set("MostRecentStockDaily", 200, "20220124");
  TSnP500Update second(Db(), FSnP);
  EXPECT_FALSE(RunCsi(second, true));
  EXPECT_FALSE(second.Report().Rebuilt);
  // Row count, last trading day and the in-memory series all stay as after the first run, and
  // exactly one save error is logged.
  EXPECT_EQ(Rows("SP500"), rows);
  EXPECT_EQ(Db().SP500LastTradingday(), D("20220121"));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM ZLog WHERE Caption='SnP500 save error'"), 1);
  EXPECT_EQ(FSnP.LastTradingDate(), D("20220121"));
}

TEST_F(SnP500UpdateTest, YahooDownloadsExtendTheBuiltInHistory) {
  // Keys are matched anywhere in the request path, so these answer the S&P 500 and DJIA history
  // downloads.
  Server().Set("GSPC", 200, YahooCsv(FSpx));
  Server().Set("DJI", 200, YahooCsv(FDjia));
  Db().ProviderSave(prYahoo);
  TSnP500Update update(Db(), FSnP);
  EXPECT_TRUE(update.Update(false));
  EXPECT_EQ(update.ProviderEndDate(), D("20220121"));
  EXPECT_EQ(update.Report().NewDays[tbSP500], 14);
  EXPECT_EQ(update.Report().NewDays[tbDJIA], 14);
  EXPECT_TRUE(update.Report().Ignored.empty());
  EXPECT_EQ(FSnP.LastTradingDate(), D("20220121"));
  EXPECT_DOUBLE_EQ(Week("20220118").SP500M, 4577.11);
  EXPECT_DOUBLE_EQ(Week("20220118").DJIAF, 34265.37);
}

TEST_F(SnP500UpdateTest, FailedYahooDownloadIsLoggedAndLeavesTheIndexWithoutNewDays) {
  Server().Set("GSPC", 200, YahooCsv(FSpx));
  Server().Set("DJI", 503, "busy");
  Db().ProviderSave(prYahoo);
  TSnP500Update update(Db(), FSnP);
  EXPECT_TRUE(update.Update(false));  // the S&P 500 days reach the end date
  EXPECT_EQ(update.Report().NewDays[tbDJIA], 0);
  // The CSV error log comment starts with the URL and names the DJIA benchmark, and the HTTP error
  // log records the 503 status.
  EXPECT_EQ(Text("SELECT Comment FROM ZLog WHERE Caption='SnP500 csv error'").substr(0, 4), "URL=");
  EXPECT_NE(
      Text("SELECT Comment FROM ZLog WHERE Caption='SnP500 csv error'").find(",benchmark=DJIA"),
      std::string::npos);
  EXPECT_EQ(Text("SELECT Comment FROM ZLog WHERE Caption='HTTP error'").substr(0, 27),
            "ErrorCode=0,StatusCode=503,");
  EXPECT_DOUBLE_EQ(Week("20220121").DJIAF, 36338.3);  // the last built-in close
}

struct TEndDateCase {
  const char* Name;
  TProvider Provider;
  int Status;
  std::string Body;
  const char* Expected;  // "" for unknown
};

class ProviderEndDate : public ::testing::TestWithParam<TEndDateCase> {};

TEST_P(ProviderEndDate, IsTheProvidersNewestDay) {
  const TEndDateCase& c = GetParam();
  // This suite has no fixture, so the host variables are set here for each case.
  orvtest::TScopedEnv csi("ORVANDEL_URL_CSI", Server().Host());
  orvtest::TScopedEnv yahoo("ORVANDEL_URL_YAHOO", Server().Host());
  Server().Reset();
  // A CSI end date comes from the MostRecentStockDaily answer. A Yahoo end date comes from the
  // GSPC history, whose newest row gives the date.
  Server().Set(c.Provider == prCSI ? "MostRecentStockDaily" : "GSPC", c.Status, c.Body);
  EXPECT_EQ(TSnP500Update::GetProviderEndDate(c.Provider),
            *c.Expected ? D(c.Expected) : TTradeDate());
}

// The end date is unknown in three situations: a non-date body, a non-200 status even when the
// body holds a valid date, and prNone even though the server would answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProviderEndDate,
    ::testing::Values(TEndDateCase{"CsiDate", prCSI, 200, "20220121 \r\n", "20220121"},
                      TEndDateCase{"CsiNoDate", prCSI, 200, "Access denied", ""},
                      TEndDateCase{"CsiServerError", prCSI, 500, "20220121", ""},
                      TEndDateCase{"YahooNewestDay", prYahoo, 200,
                                   "Date,Open,High,Low,Close,Adj Close,Volume\n"
                                   "2022-01-20,1,1,1,1,1,0\n2022-01-21,2,2,2,2,2,0\n",
                                   "20220121"},
                      TEndDateCase{"YahooEmpty", prYahoo, 200, "", ""},
                      TEndDateCase{"YahooNotFound", prYahoo, 404, "", ""},
                      TEndDateCase{"NoProvider", prNone, 200, "20220121", ""}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The callback reads target.ProviderEndDate(), so the date must already be stored in target when
// the callback runs.
TEST(ProviderEndDateThread, StoresTheDateThenReports) {
  orvtest::TScopedEnv csi("ORVANDEL_URL_CSI", Server().Host());
  Server().Reset();
  Server().Set("MostRecentStockDaily", 200, "20220121");
  TSnP500 target;
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  TSnP500Update::GetProviderEndDate(
      prCSI,
      [&] {
        seen = target.ProviderEndDate().Days;
        done = true;
      },
      target);
  // Polls for at most 1000 × 10 ms, about ten seconds, before giving up.
  for (int i = 0; i < 1000 && !done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(done);
  EXPECT_EQ(seen.load(), D("20220121").Days);
  EXPECT_EQ(target.ProviderEndDate(), D("20220121"));
}

TEST_F(SnP500UpdateTest, LoadRefusesATableWithAZeroMondayValue) {
  WriteCsi();
  TSnP500Update update(Db(), FSnP);
  ASSERT_TRUE(RunCsi(update, false));
  // After this call, Load reports today as LastUpdate.
  Db().Updates_SetLastUpdateHistorical();
  TSnP500 s;
  ASSERT_TRUE(s.Load(Db()));
  EXPECT_EQ(s.LastUpdate(), TTradeDate::FromDate(NowLocal()));
  EXPECT_EQ(s.LastTradingDate(), D("20220121"));

  // A zero Monday DJIA value on a week marked as traded makes the stored table unusable for Load.
  Db().ExecSQL("UPDATE SP500 SET LastTradingDay=0, TradingDays=1, DJIAM=0 WHERE idWeek=" +
               std::to_string(D("20220121").Week()));
  EXPECT_FALSE(s.Load(Db()));
  EXPECT_EQ(s.WeekData().Week[D("20220121").Week()].DJIAM, 0);  // the weeks read stay
  EXPECT_EQ(s.LastTradingDate(), D("20220121"));                // not refreshed
}

// TSnP500::Global() is shared by every test in the binary, so its week data is copied first and
// put back with Assign at the end.
TEST_F(SnP500UpdateTest, ClassUpdateReloadsTheGlobalSeries) {
  TSnP500& global = TSnP500::Global();
  const TSP500WeekData before = global.WeekData();
  Server().Set("GSPC", 200, YahooCsv(FSpx));
  Server().Set("DJI", 200, YahooCsv(FDjia));
  Db().ProviderSave(prYahoo);
  TSnP500UpdateReport report;
  // The static overload rebuilds the table and reloads the global series.
  EXPECT_TRUE(TSnP500Update::Update(Db(), false, &report));
  EXPECT_TRUE(report.Rebuilt);
  EXPECT_EQ(report.NewDays[tbSP500], 14);
  EXPECT_EQ(global.LastTradingDate(), D("20220121"));
  global.Assign(before);
}
