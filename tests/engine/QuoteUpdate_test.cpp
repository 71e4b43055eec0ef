// The historical collection end to end: a CSI folder of real symbols (with a
// missing, a garbage and a short file among them), the fallback to the data
// from before the run, the diagnostic run, stopping, and the Yahoo run
// against a loopback server with failing symbols; a database that cannot
// grow for a moment stops either run and keeps the previous data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/CSIQuoteUpdate.h"
#include "engine/Quotes.h"
#include "engine/YahooQuoteUpdate.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/Dates.h"
#include "support/FullDisk.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/TestUiBridge.h"

namespace {

using namespace orv;
using orvtest::D;
namespace fs = std::filesystem;

// One day of a CSI file.
struct TRawDay {
  TTradeDate Date;
  double Close;
};

// Reads the first two comma-separated fields of each line as date and close. A line whose second
// field is not a number makes std::stod throw, so the tests only read files the run stored a
// history for.
std::vector<TRawDay> ReadCsi(const std::string& AFile) {
  std::vector<TRawDay> days;
  std::ifstream in(AFile);
  for (std::string line; std::getline(in, line);) {
    std::stringstream s(line);
    std::string date, close;
    std::getline(s, date, ',');
    std::getline(s, close, ',');
    days.push_back({D(date.c_str()), std::stod(close)});
  }
  return days;
}

// One stored week in the column order ReadWeeks selects: the status, Monday (M) and Friday (F)
// unadjusted and adjusted prices, and the Friday split and dividend factors.
struct TWeekRow {
  int Status;
  double USPM, ASPM, USPF, ASPF, CSplitF, CDivF;
};

// Maps idWeek to the row for one symbol, so begin() and rbegin() give the first and last stored
// week. ATable lets the same reader check ZSymbol_Quotes, the table the diagnostic run fills.
std::map<int, TWeekRow> ReadWeeks(TPMDatabase& ADb, const std::string& ASymbol,
                                  const std::string& ATable = "Quotes") {
  std::map<int, TWeekRow> rows;
  auto t = ADb.GetUniTable("SELECT idWeek,WeekStatus,USPM,ASPM,USPF,ASPF,CSplitF,CDivF FROM " +
                               ATable + " WHERE Symbol=? ORDER BY idWeek;",
                           ASymbol);
  // Field indexes follow the SELECT column order: 0 is idWeek, 1 is WeekStatus, and 2 to 7 are the
  // prices and factors.
  for (; !t->Eof(); t->Next())
    rows[static_cast<int>(t->FieldAsInteger(0))] = {static_cast<int>(t->FieldAsInteger(1)),
                                                    t->FieldAsDouble(2),
                                                    t->FieldAsDouble(3),
                                                    t->FieldAsDouble(4),
                                                    t->FieldAsDouble(5),
                                                    t->FieldAsDouble(6),
                                                    t->FieldAsDouble(7)};
  return rows;
}

// A database with the built-in index calendar (to 31 Dec 2021) and a catalogue.
class TCollectFixture : public ::testing::Test {
 protected:
  // Builds a fresh database file; the table builder must answer deInitialized for it before it is
  // opened. The built-in calendar is saved as the index weeks, and the quotes manager is built
  // over the same database that each run receives.
  void SetUp() override {
    FPath = FDir.File("collect.db3");
    ASSERT_EQ(TKovoTables::Execute(FPath, false), TKovoTableError::deInitialized);
    FDb = std::make_unique<TPMDatabase>(FPath);
    ASSERT_TRUE(FCalendar.LoadBuiltIn());
    FDb->SP500Save(FCalendar.WeekData());
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
  }

  void SetProvider(TProvider AProvider) {
    FDb->ProviderSave(AProvider);
    FDb->AfterRestore();
  }

  // The CSI fixture also registers its four unusable names here, so the run attempts them and
  // records them in UpdateErrors.
  void AddSymbols(const std::vector<std::string>& ASymbols) {
    TSymbolSortList list;
    for (const auto& s : ASymbols) list.Add(s);
    FDb->CompaniesAdd(list);
  }

  // A copy of the fixture folder, with the extra files given.
  std::string CsiFolder(const std::map<std::string, std::string>& AExtra = {}) {
    // The copy lives in the test's temporary folder, so a test can delete a file (IBM) without
    // touching the fixtures.
    const fs::path dir = FDir.Path() / "csi";
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
      fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    for (const auto& [name, text] : AExtra) orvtest::WriteFileBytes((dir / name).string(), text);
    // The trailing slash matters because the tests build file names as folder + symbol + ".csv"
    // with no separator.
    return dir.string() + "/";
  }

  // Runs a full (or with ASymbol a diagnostic) collection to its end.
  template <typename TUpdate>
  void Collect(const std::string& AFolder, std::unique_ptr<TUpdate>& AUpdate,
               const std::string& ASymbol = {}) {
    // Each call replaces the run held in AUpdate. The done callback is empty; the end of the run
    // is seen by polling Finished.
    AUpdate = std::make_unique<TUpdate>(TQuoteUpdateContext{*FDb, FQuotes.get(), FCalendar},
                                        TOnQuoteUpdateDone());
    AUpdate->SetCSIDirectory(AFolder);
    if (ASymbol.empty())
      AUpdate->Execute();
    else
      AUpdate->Execute(ASymbol);
    // An ASSERT here only leaves this helper. On a timeout the error check below is skipped, but
    // the calling test goes on.
    ASSERT_TRUE(FLoop.PumpUntil([&] { return AUpdate->Finished(); }, std::chrono::seconds(60)));
    // Every Collect expects an empty error, including the repeat run after a failed or stopped
    // one.
    EXPECT_EQ(AUpdate->Error(), "");
  }

  // Reads a single-value query as an int, such as a COUNT(*) or one NrOfSymbols cell.
  int Count(const std::string& ASql) { return static_cast<int>(FDb->GetTableValue(ASql)); }

  // A second run over a collected database whose file cannot grow from the
  // moment the symbols are being collected; the disk has room again after
  // the first refused write. Answers the finished run.
  template <typename TUpdate>
  std::unique_ptr<TUpdate> CollectOnAFullDisk(const std::string& AFolder) {
    // The label is passed to the run as its status display, so the disk fills at the moment the
    // run first reports it is collecting symbols.
    auto label = std::make_shared<TDiskFillsLabel>(FPath);
    auto run = std::make_unique<TUpdate>(TQuoteUpdateContext{*FDb, FQuotes.get(), FCalendar},
                                         TOnQuoteUpdateDone(), label);
    run->SetCSIDirectory(AFolder);
    run->Execute();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void, and this one returns the run.
    EXPECT_TRUE(FLoop.PumpUntil([&] { return run->Finished(); }, std::chrono::seconds(60)));
    // Removes the limit so the checks and the repeat run that follow can write again.
    orvtest::TFullDisk::Lift();
    EXPECT_TRUE(label->Filled);
    // Together these show the label did install the limit and that exactly one write was turned
    // away.
    EXPECT_EQ(orvtest::TFullDisk::Refused(), 1);
    return run;
  }

  // What a failed run must leave: the previous data whole in the backup,
  // read from there by the quotes manager, nothing finalised, no symbol
  // blamed for the database's failure; a repeat completes the collection.
  template <typename TUpdate>
  void ExpectBackupKeptAndARepeatCompletes(TUpdate& ARun, int AQuotes, int AHistories,
                                           const std::string& AFolder) {
    // The run's error carries the store's full-disk message. Aborted stays false: a failure is not
    // a stop, unlike the stopped-run test.
    EXPECT_NE(ARun.Error().find("database or disk is full"), std::string::npos) << ARun.Error();
    EXPECT_FALSE(ARun.Aborted());
    // Fewer stored histories than the full count shows the run ended partway through the symbols.
    EXPECT_LT(ARun.DbaseData().SymbolsStored.load(), AHistories);
    // No per-symbol reason mentions "full", so the database failure was not blamed on any symbol.
    for (const TFUpdateError& e : ARun.DbaseData().HttpErrorList)
      EXPECT_EQ(e.Reason.find("full"), std::string::npos) << e.Symbol << ": " << e.Reason;
    ASSERT_TRUE(FDb->BackupAvailable(TDBTables::dtQuotes));
    EXPECT_EQ(FDb->TableSize(TPMDatabase::BackupName(TDBTables::dtQuotes)), AQuotes);
    EXPECT_EQ(FDb->TableSize(TPMDatabase::BackupName(TDBTables::dtCompanyHistory)), AHistories);
    // The live history and error tables are empty, so nothing of the failed run was finalised.
    EXPECT_EQ(FDb->TableSize(TDBTables::dtCompanyHistory), 0);
    EXPECT_EQ(FDb->TableSize(TDBTables::dtUpdateErrors), 0);
    // A fresh reader must fall back to the backup tables, report qdBackup, and see every previous
    // history.
    TQuotesManager reader(FDb.get());
    ASSERT_TRUE(reader.Load()) << reader.LoadError();
    EXPECT_EQ(reader.DataAvailable(), qdBackup);
    EXPECT_EQ(reader.HistoryList()->Count(), AHistories);

    // With the disk free again, the repeat run rebuilds the same sizes and the backup is removed.
    std::unique_ptr<TUpdate> again;
    Collect(AFolder, again);
    EXPECT_EQ(FDb->TableSize(TDBTables::dtQuotes), AQuotes);
    EXPECT_EQ(FDb->TableSize(TDBTables::dtCompanyHistory), AHistories);
    EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
  }

  // Fills the disk when the run says it starts on the symbols: the quote
  // tables are backed up by then, and nothing of the new data is written yet.
  struct TDiskFillsLabel : IUiLabel {
    explicit TDiskFillsLabel(std::string APath) : Path(std::move(APath)) {}
    void SetText(const std::string& AText) override {
      // rfind(prefix, 0) is a starts-with test. Filled keeps the limit from being installed a
      // second time on later status texts.
      if (Filled || AText.rfind("Collecting data [", 0) != 0) return;
      Filled = true;
      // The limit is the file's current size, so any write that would grow the database file is
      // refused.
      orvtest::TFullDisk::Limit(fs::path(Path).filename().string(),
                                static_cast<std::int64_t>(fs::file_size(Path)), 1);
    }
    std::string Path;
    bool Filled = false;
  };

  orvtest::TTestUiBridge FLoop;
  orvtest::TTempDir FDir;
  std::string FPath;
  // FQuotes is declared after FDb, so it is destroyed first, while the database it points to still
  // exists.
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FCalendar;
  std::unique_ptr<TQuotesManager> FQuotes;
};

// The 20 symbols that have a file in the fixture folder.
const std::vector<std::string> kFixtureSymbols = {
    "AAPL", "AMGN", "AMZN", "AXP", "BA", "BAC", "C",    "CAT", "CSCO", "CVX",
    "DIS",  "EBAY", "F",    "FDX", "GE", "IBM", "INVH", "QQQ", "SPY",  "TTD"};

class CSIQuoteUpdate : public TCollectFixture {
 protected:
  void SetUp() override {
    TCollectFixture::SetUp();
    SetProvider(prCSI);
    std::vector<std::string> all = kFixtureSymbols;
    // MISSING has no file, GARBAGE and SHORT get unusable files below, and "../C" would point
    // outside the folder. That makes 24 catalogue symbols in all.
    all.insert(all.end(), {"MISSING", "GARBAGE", "SHORT", "../C"});
    AddSymbols(all);
    // SHORT holds three days of numeric rows, yet the test below expects "CSV: invalid data." for
    // it, just as for the text-only GARBAGE file.
    FFolder = CsiFolder({{"GARBAGE.csv", "this is\nnot a price file\n"},
                         {"SHORT.csv", "20170103,10,5,,\n20170104,10.5,5,,\n20170105,11,5,,\n"}});
  }
  std::string FFolder;
};

TEST_F(CSIQuoteUpdate, FolderRunStoresWeeksHistoriesSymbolsPerWeekOutliersErrors) {
  std::unique_ptr<TCSIQuoteUpdate> run;
  Collect(FFolder, run);
  // SymbolCount covers the whole catalogue (20 + 4); only the 20 fixture symbols are stored.
  EXPECT_EQ(run->SymbolCount(), 24);
  EXPECT_EQ(run->DbaseData().SymbolsStored.load(), 20);

  // Company histories: every fixture symbol, from its first day in the file,
  // not active (the files end in 2017, the calendar in 2021).
  auto histories = FDb->CreateHistoryList(coSymbol);
  ASSERT_EQ(histories->Count(), 20);
  for (const TCompanyHistory& h : *histories) {
    const auto raw = ReadCsi(FFolder + h.Symbol + ".csv");
    EXPECT_EQ(h.DateStart, raw.front().Date) << h.Symbol;
    EXPECT_EQ(h.DateEnd, raw.back().Date) << h.Symbol;
    EXPECT_EQ(h.Status, ysNotActive) << h.Symbol;
  }

  // Weekly values against the raw file: Monday and Friday closes of the
  // week's first and last day; adjusted prices move with the closes.
  const auto raw = ReadCsi(FFolder + "AAPL.csv");
  const auto weeks = ReadWeeks(*FDb, "AAPL");
  EXPECT_EQ(weeks.begin()->first, raw.front().Date.Week());
  EXPECT_EQ(weeks.rbegin()->first, raw.back().Date.Week());
  const TWeekRow* base = nullptr;
  double baseClose = 0;
  // Four sample weeks. For each one, the first and last raw days falling in that week are found
  // and compared with the stored row.
  for (const char* day : {"20161021", "20170310", "20170616", "20171110"}) {
    const int w = D(day).Week();
    const TRawDay* first = nullptr;
    const TRawDay* last = nullptr;
    for (const TRawDay& r : raw)
      if (r.Date.Week() == w) {
        if (!first) first = &r;
        last = &r;
      }
    ASSERT_TRUE(first && last) << day;
    ASSERT_TRUE(weeks.count(w)) << day;
    const TWeekRow& row = weeks.at(w);
    EXPECT_EQ(row.Status, 0) << day;
    EXPECT_DOUBLE_EQ(row.USPM, first->Close) << day;
    EXPECT_DOUBLE_EQ(row.USPF, last->Close) << day;
    // Only the ratio of the adjusted prices is checked, so any overall adjustment scale is
    // allowed, as long as it matches the ratio of the raw closes.
    EXPECT_NEAR(row.ASPM / row.ASPF, first->Close / last->Close, 1e-9) << day;
    // A split factor of 1 and a dividend factor of 0 mean the files carry no split or dividend for
    // these weeks.
    EXPECT_EQ(row.CSplitF, 1) << day;
    EXPECT_EQ(row.CDivF, 0) << day;
    // The first sample week is the base. Each later week's adjusted Friday relative to the base
    // must equal the ratio of the raw closes, so the adjustment is the same across these weeks.
    if (!base) {
      base = &row;
      baseClose = last->Close;
    } else {
      EXPECT_NEAR(row.ASPF / base->ASPF, last->Close / baseClose, 1e-9) << day;
    }
  }

  // Symbols per week count the histories started by each week: 18 from
  // 1 Jul 2016, TTD from 21 Sep 2016, INVH from 1 Feb 2017.
  auto spw = [&](const char* ADay) {
    return Count("SELECT NrOfSymbols FROM SymbolsPerWeek WHERE idWeek=" +
                 std::to_string(D(ADay).Week()));
  };
  EXPECT_EQ(spw("20160624"), 0);
  EXPECT_EQ(spw("20160701"), 18);
  EXPECT_EQ(spw("20160916"), 18);
  EXPECT_EQ(spw("20160921"), 19);
  EXPECT_EQ(spw("20170201"), 20);
  // The count stays at 20 up to the calendar's last week, even though every file ends in 2017.
  EXPECT_EQ(spw("20211231"), 20);

  // 20 rows flagged not active, the same count as the stored symbols.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Outliers WHERE NotActive<>0"), 20);
  // Each unusable symbol has one error row with its reason; "../C" never
  // reaches the file system outside the folder.
  std::map<std::string, std::string> errors;
  auto t = FDb->GetUniTable("SELECT Symbol,Reason,Event FROM UpdateErrors;");
  for (; !t->Eof(); t->Next()) {
    errors[t->FieldAsString(0)] = t->FieldAsString(1);
    EXPECT_EQ(t->FieldAsString(2), "history");
  }
  EXPECT_EQ(errors, (std::map<std::string, std::string>{{"../C", "File not found."},
                                                        {"GARBAGE", "CSV: invalid data."},
                                                        {"MISSING", "File not found."},
                                                        {"SHORT", "CSV: invalid data."}}));
  TFUpdateStatistics stats;
  FDb->UpdateStatisticsLoad(stats);
  // Every catalogue symbol counts as one CSV attempt (24), and the four unusable ones as failures.
  EXPECT_EQ(stats.CSVinvoked, 24);
  EXPECT_EQ(stats.CSVfailed, 4);
  // Stored in whole megabytes; the run keeps the exact figure: the bytes of
  // the 20 files read.
  EXPECT_NEAR(run->Statistics().ReceivedMB, 0.161749, 1e-9);
  // After a full run the stored table-size setting equals the real size of the quotes table, and
  // the backup is gone.
  EXPECT_EQ(FDb->Settings().QuotesTableSize, FDb->TableSize(TDBTables::dtQuotes));
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
}

TEST_F(CSIQuoteUpdate, SymbolWhoseFileIsGoneKeepsItsWeeksFromBeforeTheRun) {
  std::unique_ptr<TCSIQuoteUpdate> run;
  Collect(FFolder, run);
  const auto before = ReadWeeks(*FDb, "IBM");
  ASSERT_GT(before.size(), 50u);
  auto history = FDb->CreateHistoryList(coNone, "IBM");
  ASSERT_EQ(history->Count(), 1);

  // The second run finds no IBM file: IBM is kept rather than stored (19 + 1). Its weeks and
  // history stay as before, and one error row records the missing file.
  fs::remove(FFolder + "IBM.csv");
  Collect(FFolder, run);
  EXPECT_EQ(run->DbaseData().SymbolsStored.load(), 19);
  EXPECT_EQ(run->DbaseData().SymbolsKept.load(), 1);
  const auto after = ReadWeeks(*FDb, "IBM");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.begin()->first, before.begin()->first);
  EXPECT_EQ(after.rbegin()->second.USPF, before.rbegin()->second.USPF);
  auto kept = FDb->CreateHistoryList(coNone, "IBM");
  ASSERT_EQ(kept->Count(), 1);
  EXPECT_EQ((*kept)[0].DateStart, (*history)[0].DateStart);
  EXPECT_EQ((*kept)[0].Status, ysNotActive);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM UpdateErrors WHERE Symbol='IBM'"), 1);
}

TEST_F(CSIQuoteUpdate, DiagnosticRunWritesOnlyTheDiagnosticTable) {
  std::unique_ptr<TCSIQuoteUpdate> run;
  Collect(FFolder, run);
  const int quotes = FDb->TableSize(TDBTables::dtQuotes);
  const auto ibm = ReadWeeks(*FDb, "IBM");

  Collect(FFolder, run, "ibm");  // cut and used as given: no such file
  // A diagnostic run for a symbol with no file leaves the diagnostic table empty.
  EXPECT_EQ(FDb->TableSize("ZSymbol_Quotes"), 0);
  Collect(FFolder, run, "IBM");
  const auto diagnostic = ReadWeeks(*FDb, "IBM", "ZSymbol_Quotes");
  // The diagnostic table gets the same weeks as the live run produced, while the live quotes, the
  // histories and the backup state stay untouched.
  ASSERT_EQ(diagnostic.size(), ibm.size());
  EXPECT_EQ(diagnostic.rbegin()->second.USPF, ibm.rbegin()->second.USPF);
  EXPECT_EQ(FDb->TableSize(TDBTables::dtQuotes), quotes);
  EXPECT_EQ(FDb->TableSize("ZSymbol_Quotes"), static_cast<int>(ibm.size()));
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
  EXPECT_EQ(FDb->TableSize(TDBTables::dtCompanyHistory), 20);
}

TEST_F(CSIQuoteUpdate, StoppedRunLeavesTheBackupAndARepeatCompletes) {
  std::unique_ptr<TCSIQuoteUpdate> run;
  Collect(FFolder, run);
  const int quotes = FDb->TableSize(TDBTables::dtQuotes);

  run = std::make_unique<TCSIQuoteUpdate>(TQuoteUpdateContext{*FDb, FQuotes.get(), FCalendar},
                                          TOnQuoteUpdateDone());
  run->SetCSIDirectory(FFolder);
  run->Execute();
  // Abort right after Execute. The pump waits with its default timeout for the stopped run to
  // finish.
  run->Abort();
  ASSERT_TRUE(FLoop.PumpUntil([&] { return run->Finished(); }));
  EXPECT_TRUE(run->Aborted());
  // A stopped run leaves the backup with the previous quote and history sizes, and the following
  // full run completes and drops it.
  ASSERT_TRUE(FDb->BackupAvailable(TDBTables::dtQuotes));
  EXPECT_EQ(FDb->TableSize(TPMDatabase::BackupName(TDBTables::dtQuotes)), quotes);
  EXPECT_EQ(FDb->TableSize(TPMDatabase::BackupName(TDBTables::dtCompanyHistory)), 20);

  Collect(FFolder, run);
  EXPECT_FALSE(run->Aborted());
  EXPECT_EQ(FDb->TableSize(TDBTables::dtQuotes), quotes);
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
}

TEST_F(CSIQuoteUpdate, ADiskFullForAMomentStopsTheRunAndKeepsThePreviousData) {
  // The guard is installed before the database is reopened below, as the existing note requires.
  orvtest::TFullDiskGuard disk;
  // Reopened: only connections opened after the install see the full disk.
  FQuotes.reset();
  FDb = std::make_unique<TPMDatabase>(FPath);
  FQuotes = std::make_unique<TQuotesManager>(FDb.get());
  std::unique_ptr<TCSIQuoteUpdate> run;
  // The first run succeeds: the guard alone sets no limit, and only the label of the second run
  // installs one.
  Collect(FFolder, run);
  const int quotes = FDb->TableSize(TDBTables::dtQuotes);

  run = CollectOnAFullDisk<TCSIQuoteUpdate>(FFolder);
  ExpectBackupKeptAndARepeatCompletes(*run, quotes, 20, FFolder);
}

// ---------------------------------------------------------------- Yahoo

class YahooQuoteUpdate : public TCollectFixture {
 protected:
  void SetUp() override {
    TCollectFixture::SetUp();
    SetProvider(prYahoo);
    const std::string yahoo = orvtest::FixturePath("marketdata/yahoo/");
    FDocs["AAPL"] = {orvtest::ReadFileBytes(yahoo + "AAPL_history.csv"),
                     orvtest::ReadFileBytes(yahoo + "AAPL_div.csv"),
                     orvtest::ReadFileBytes(yahoo + "AAPL_split.csv")};
    // The route captures the symbol from the path. The "events" query parameter chooses which
    // document is served.
    FServer.Server().Get(R"(/v7/finance/download/([^/?]+))",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           Serve(req.matches[1], req.get_param_value("events"), res);
                         });
    // Several server threads, so the run's parallel requests can be served at once.
    FServer.SetThreads(8);
    FServer.Start();
  }

  void Serve(const std::string& ASymbol, const std::string& AEvent, httplib::Response& ARes) {
    // Every request is counted, failing ones included, so the count can be compared with the run's
    // CSVinvoked.
    ++FRequests;
    if (ASymbol == "NOTFOUND") {
      ARes.status = 404;
      return;
    }
    if (ASymbol == "BROKEN") {
      ARes.status = 500;
      return;
    }
    if (ASymbol == "FEW") {
      // FEW: a history of a single day, and a header-only document for any other event.
      ARes.set_content(AEvent == "history" ? "Date,Open,High,Low,Close,Adj Close,Volume\n"
                                             "2014-04-01,1,1,1,1,1,100\n"
                                           : "Date,Dividends\n",
                       "text/csv");
      return;
    }
    // GARBAGE receives a real history, but HTML for its dividend and split requests.
    if (ASymbol == "GARBAGE" && AEvent != "history") {
      ARes.set_content("<html>nothing here</html>", "text/html");
      return;
    }
    // Every other symbol receives AAPL's documents, which is why MSFT ends up with as many weeks
    // as AAPL.
    const auto& docs = FDocs.at("AAPL");
    ARes.set_content(AEvent == "history" ? docs[0]
                     : AEvent == "div"   ? docs[1]
                                         : docs[2],
                     "text/csv");
  }

  orvtest::TLoopbackServer FServer;
  std::map<std::string, std::vector<std::string>> FDocs;
  // Atomic because the handler runs on the server's threads.
  std::atomic<int> FRequests{0};
};

TEST_F(YahooQuoteUpdate, FailingSymbolsLandInTheErrorsAndTheRestIsStored) {
  // For this scope the environment variable points the run at the loopback server.
  orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO", FServer.Url(""));
  AddSymbols({"AAPL", "MSFT", "NOTFOUND", "BROKEN", "FEW", "GARBAGE"});
  FDb->Settings().HistoricalThreads = 10;
  std::unique_ptr<TYahooQuoteUpdate> run;
  // The folder argument is empty: it is not used for this provider.
  Collect("", run);
  EXPECT_EQ(run->DbaseData().SymbolsStored.load(), 2);

  // AAPL's 7:1 split of 9 Jun 2014 is undone in the unadjusted Friday price.
  const auto aapl = ReadWeeks(*FDb, "AAPL");
  ASSERT_FALSE(aapl.empty());
  const TWeekRow& before = aapl.at(D("20140530").Week());
  const TWeekRow& after = aapl.at(D("20140613").Week());
  // The unadjusted ratio across the split must be about 7 times the adjusted ratio, within 5% of
  // the unadjusted ratio.
  EXPECT_NEAR(before.USPF / after.USPF, 7 * before.ASPF / after.ASPF,
              0.05 * before.USPF / after.USPF);
  EXPECT_EQ(ReadWeeks(*FDb, "MSFT").size(), aapl.size());

  std::map<std::string, std::vector<int>> errors;  // symbol -> status codes
  auto t = FDb->GetUniTable("SELECT Symbol,StatusCode,Reason,Event FROM UpdateErrors;");
  // Symbols are mapped to the list of their StatusCode values, so a symbol with two error rows
  // shows both.
  for (; !t->Eof(); t->Next()) errors[t->FieldAsString(0)].push_back(t->FieldAsInteger(1));
  EXPECT_EQ(errors["NOTFOUND"], std::vector<int>{404});
  EXPECT_EQ(errors["BROKEN"], std::vector<int>{500});
  EXPECT_EQ(errors["FEW"], std::vector<int>{200});
  // Two rows, both with HTTP 200, for GARBAGE's unusable dividend document.
  EXPECT_EQ(errors["GARBAGE"], (std::vector<int>{200, 200}));
  EXPECT_EQ(errors.count("AAPL"), 0u);
  TFUpdateStatistics stats;
  FDb->UpdateStatisticsLoad(stats);
  // AAPL and MSFT 3 documents each; 404, 500 and FEW one each; GARBAGE its
  // history and then twice an unusable dividend document.
  EXPECT_EQ(stats.CSVinvoked, 12);
  EXPECT_EQ(stats.CSVinvoked, FRequests.load());
  EXPECT_EQ(stats.CSVfailed, 2);
  EXPECT_GT(run->Statistics().ReceivedMB, 0);
  // Only AAPL and MSFT get a company history.
  EXPECT_EQ(FDb->TableSize(TDBTables::dtCompanyHistory), 2);
}

TEST_F(YahooQuoteUpdate, RefusedConnectionsUseUpTheRetriesAndKeepEarlierWeeks) {
  {
    orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO", FServer.Url(""));
    AddSymbols({"AAPL"});
    std::unique_ptr<TYahooQuoteUpdate> run;
    Collect("", run);
  }
  const auto before = ReadWeeks(*FDb, "AAPL");
  ASSERT_FALSE(before.empty());
  orvtest::TRefusingPort refused;
  orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO", refused.Url(""));
  // A single thread, so the attempts run one after another.
  FDb->Settings().HistoricalThreads = 1;
  std::unique_ptr<TYahooQuoteUpdate> run;
  Collect("", run);
  // Three attempts and three failures are recorded, each with a nonzero error code in
  // UpdateErrors. The weeks from the first run remain, and the run still ends without a backup
  // left behind.
  EXPECT_EQ(run->Statistics().CSVinvoked, 3);
  EXPECT_EQ(run->Statistics().CSVfailed, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM UpdateErrors WHERE Symbol='AAPL' AND ErrorCode<>0"), 3);
  EXPECT_EQ(ReadWeeks(*FDb, "AAPL").size(), before.size());
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
}

TEST_F(YahooQuoteUpdate, ADiskFullForAMomentStopsTheRunAndKeepsThePreviousData) {
  orvtest::TFullDiskGuard disk;
  // Reopened after the guard, as in the CSI disk-full test, so the new connection sees the limit.
  FQuotes.reset();
  FDb = std::make_unique<TPMDatabase>(FPath);
  FQuotes = std::make_unique<TQuotesManager>(FDb.get());
  orvtest::TScopedEnv host("ORVANDEL_URL_YAHOO", FServer.Url(""));
  // Six symbols, all of which receive AAPL's documents, collected on one thread.
  AddSymbols({"AAPL", "MSFT", "IBM", "GE", "F", "C"});
  FDb->Settings().HistoricalThreads = 1;
  std::unique_ptr<TYahooQuoteUpdate> run;
  Collect("", run);
  const int quotes = FDb->TableSize(TDBTables::dtQuotes);
  ASSERT_EQ(FDb->TableSize(TDBTables::dtCompanyHistory), 6);

  run = CollectOnAFullDisk<TYahooQuoteUpdate>("");
  ExpectBackupKeptAndARepeatCompletes(*run, quotes, 6, "");
}

}  // namespace
