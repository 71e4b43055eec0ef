// The staged data collection on stand-ins: a local vendor folder, the
// constituent pages and the CSI end-date service on loopback servers, and a
// copy of the CSI fixture folder. Covers the first use, the options, resuming
// with the stored options, the index failure, the damaged-catalogue guard,
// the upgrade check before anything is written and a disk that fills during
// the prices.
#include "engine/YahooUpdate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Quotes.h"
#include "marketdata/EnDecrypt.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/CatalogueServer.h"
#include "support/FullDisk.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "support/TestUiBridge.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using orvtest::CatalogueServer;

const std::vector<std::string> kFixtureSymbols = {
    "AAPL", "AMGN", "AMZN", "AXP", "BA", "BAC", "C",    "CAT", "CSCO", "CVX",
    "DIS",  "EBAY", "F",    "FDX", "GE", "IBM", "INVH", "QQQ", "SPY",  "TTD"};

// Everything the dialog would show, in order.
class TRecordingView : public IYahooUpdateView {
 public:
  void SetCaption(const std::string& ACaption) override { Caption = ACaption; }
  void ShowStage(TYahooUpdateState AStage, const std::string& AText, bool ATicked) override {
    Lines[AStage] = AText;
    Ticked[AStage] = ATicked;
  }
  void ShowDJIA(const std::string& AText) override { DJIA = AText; }
  void SetMessage(const std::string& AText) override {
    if (!AText.empty()) Messages.push_back(AText);
  }
  void StateChanged(TYahooUpdateState AState) override { States.push_back(AState); }
  void Ended(int AResult) override {
    Done = true;
    Result = AResult;
  }
  bool Said(const std::string& APart) const {
    for (const auto& m : Messages)
      if (m.find(APart) != std::string::npos) return true;
    return false;
  }

  std::string Caption, DJIA;
  std::map<TYahooUpdateState, std::string> Lines;
  std::map<TYahooUpdateState, bool> Ticked;
  std::vector<std::string> Messages;
  std::vector<TYahooUpdateState> States;
  bool Done = false;
  int Result = -1;
};

class YahooUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CatalogueServer().Reset();
    CatalogueServer().Put(
        "/wiki/List_of_S&P_500_companies",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/constituents/sp500.html")));
    CatalogueServer().Put(
        "/wiki/Dow_Jones_Industrial_Average",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/constituents/djia.html")));
    FPath = FDir.File("update.db3");
    ASSERT_EQ(TKovoTables::Execute(FPath, false), TKovoTableError::deInitialized);
    FDb = std::make_unique<TPMDatabase>(FPath);
    FDb->ProviderSave(prCSI);
    FDb->AfterRestore();
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    FData = (FDir.Path() / "csi").string();
    fs::create_directories(FData);
    for (const auto& e : fs::directory_iterator(orvtest::FixturePath("marketdata/csi_folder")))
      fs::copy_file(e.path(), fs::path(FData) / e.path().filename());
    WriteVendor(1001);
  }

  // The vendor folder: one sector with an industry, a sector without, one
  // security type and ACompanies companies (the fixture symbols first).
  void WriteVendor(int ACompanies) {
    const std::string vendor = FDir.File("vendor");
    fs::create_directories(vendor);
    const auto key = TCipherSettings::Current().Key;
    orvtest::WriteFileBytes(vendor + "/DBDates.dat", "sise=1\ncompanies=1\n");
    orvtest::WriteFileBytes(vendor + "/DBSISE.dat",
                            TEnDecrypt::Encrypt("S\t-1\nEnergy\t1\nEmpty\t2\nI\t-2\nOil\t100\n"
                                                "T\t-3\nStock\t1\n",
                                                key));
    std::string companies;
    for (int i = 0; i < ACompanies; ++i) {
      const std::string symbol = i < static_cast<int>(kFixtureSymbols.size())
                                     ? kFixtureSymbols[static_cast<std::size_t>(i)]
                                     : "Q" + std::to_string(i);
      companies += symbol + "\t1\t100\t1\t0\tName " + symbol + "\n";
    }
    orvtest::WriteFileBytes(vendor + "/DBCompanies.dat", TEnDecrypt::Encrypt(companies, key));
  }

  // A database that has been collected before: the row exists, the state
  // is done, the catalogue holds the fixture symbols.
  void MarkCollected() {
    FDb->Updates_Defaults();
    FDb->SetUpdateState(usDone);
    FDb->StockExchangeSave();
    TSymbolSortList list;
    for (const auto& s : kFixtureSymbols) list.Add(s);
    FDb->CompaniesAdd(list);
  }

  std::unique_ptr<TYahooUpdate> Make(TRecordingView& AView) {
    auto u = std::make_unique<TYahooUpdate>(*FDb, FQuotes.get(), TSnP500::Global(), AView);
    u->SetCSIDirectory(FData);
    u->SetVolatilityCalculator(
        [this](TQuotesManager& AQuotes, int AFirst, int ALast, TPointSeries& ASeries) {
          ++FVolatilityCalls;
          FVolatilityWeeks = {AFirst, ALast};
          if (AQuotes.HistoryList() == nullptr) return false;
          // The store keeps a series of ten points or more.
          for (int i = 0; i < 12; ++i) ASeries.Add(AFirst + i, 0.1 * i);
          return true;
        });
    return u;
  }

  void Run(TYahooUpdate& AUpdate, TRecordingView& AView, bool ASymbols, bool ASP500,
           bool AForce = false) {
    AUpdate.Execute(ASymbols, ASP500, AForce);
    ASSERT_TRUE(FLoop.PumpUntil([&] { return AView.Done; }, std::chrono::seconds(120)));
  }

  int Rows(const char* ATable) { return FDb->TableSize(ATable); }

  orvtest::TTestUiBridge FLoop;
  orvtest::TTempDir FDir;
  orvtest::TRefusingPort FRefused;
  orvtest::TScopedEnv FVendorEnv{"ORVANDEL_URL_VENDOR_DATA", "file://" + FDir.File("vendor")};
  orvtest::TScopedEnv FPagesEnv{"ORVANDEL_URL_WIKIPEDIA", CatalogueServer().Url("")};
  // The end-date service is unreachable unless a test starts one.
  orvtest::TScopedEnv FCsiEnv{"ORVANDEL_URL_CSI", FRefused.Url("")};
  std::string FPath, FData;
  std::unique_ptr<TPMDatabase> FDb;
  std::unique_ptr<TQuotesManager> FQuotes;
  int FVolatilityCalls = 0;
  std::pair<int, int> FVolatilityWeeks{0, 0};
};

TEST_F(YahooUpdateTest, FirstUseRunsEveryStageAndFillsEveryTable) {
  TRecordingView view;
  auto update = Make(view);
  // Options off: a database never collected runs every stage all the same.
  Run(*update, view, false, false);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_TRUE(update->FirstUse());
  EXPECT_EQ(view.Caption, "Preparing database for provider Commodity Systems Inc.");
  EXPECT_EQ(FDb->Updates_State(), usDone);
  EXPECT_TRUE(FDb->GetInitialized());
  EXPECT_EQ(FDb->Provider(), prCSI);

  EXPECT_EQ(FDb->SectorCount(), 2);
  EXPECT_GE(Rows("Companies"), 1001);
  EXPECT_EQ(Rows("SP500_Constituents"), 503);
  EXPECT_EQ(Rows("DJIA_Constituents"), 30);
  // The end-date service was unreachable: the empty index was built all the same.
  EXPECT_GT(Rows("SP500"), 0);
  // The 20 stocks and the catalogue's index entry with a file (the DJIA's is left out).
  EXPECT_EQ(Rows("CompanyHistory"), 21);
  EXPECT_EQ(FDb->GetTableValue("SELECT COUNT(*) FROM CompanyHistory WHERE Symbol='SPX-I'"), 1);
  EXPECT_GT(Rows("Quotes"), 20 * 60);
  EXPECT_EQ(FVolatilityCalls, 1);
  EXPECT_LT(FVolatilityWeeks.first, FVolatilityWeeks.second);
  EXPECT_GT(Rows("Volatility"), 0);
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));

  EXPECT_EQ(view.Lines[usSectors], "Sector and industry information");
  // Counted before the constituents join the catalogue: 1001 and two index entries.
  EXPECT_EQ(view.Lines[usSymbols], "Symbols [1003]");
  EXPECT_EQ(view.Lines[usSP500], "S&P500 constituents [503]");
  EXPECT_TRUE(view.Ticked[usSP500]);
  EXPECT_EQ(view.DJIA, "DJIA constituents [30]");
  EXPECT_EQ(view.Lines[usHistorical], "Historical data [21]");
  EXPECT_EQ(view.Lines[usFinalize], "Finalizing database");
  for (const char* text : {"Checking sectors and industries", "Updating company list",
                           "Updating S&P500 constituents", "Updating S&P500 data",
                           "Calculating volatility", "Organizing database (this may take a while)"})
    EXPECT_TRUE(view.Said(text)) << text;
  const std::vector<TYahooUpdateState> states{usSectors,  usSymbols, usSP500, usHistorical,
                                              usFinalize, usClose,   usDone};
  EXPECT_EQ(view.States, states);
}

TEST_F(YahooUpdateTest, BothOptionsOffSkipTheCatalogueStagesAndShowFewConstituentsUnticked) {
  MarkCollected();
  TSymbolInfoList members;
  for (int i = 0; i < 30; ++i) {
    TSymbolInfo m;
    m.Symbol = kFixtureSymbols[static_cast<std::size_t>(i % 20)] + (i < 20 ? "" : "X");
    members.Add(m);
  }
  FDb->SP500ConstituentsUpdate(members);
  // The vendor folder is gone: touching it would fail the catalogue stages.
  fs::remove_all(FDir.File("vendor"));
  TRecordingView view;
  auto update = Make(view);
  Run(*update, view, false, false);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_FALSE(update->FirstUse());
  EXPECT_EQ(view.Caption, "Updating database for provider Commodity Systems Inc.");
  EXPECT_FALSE(view.Said("Checking sectors"));
  EXPECT_FALSE(view.Said("Updating company list"));
  EXPECT_FALSE(view.Said("constituents"));
  EXPECT_EQ(CatalogueServer().Hits("/wiki/List_of_S&P_500_companies"), 0);
  EXPECT_EQ(Rows("Companies"), 30);  // the 20 and the 10 members they lacked
  EXPECT_EQ(view.Lines[usSP500], "S&P500 constituents [30]");
  EXPECT_FALSE(view.Ticked[usSP500]);
  EXPECT_EQ(Rows("CompanyHistory"), 20);
  EXPECT_EQ(FDb->Updates_State(), usDone);
}

TEST_F(YahooUpdateTest, AnInterruptedRunResumesAtItsStageWithTheStoredOptions) {
  MarkCollected();
  {
    TRecordingView view;
    auto update = Make(view);
    update->StopAt(usHistorical);
    Run(*update, view, true, false);
    EXPECT_EQ(view.Result, TYahooUpdate::ueStopped);
    EXPECT_EQ(FDb->Updates_State(), usHistorical);
    EXPECT_TRUE(view.Said("Updating company list"));
    EXPECT_GE(Rows("Companies"), 1001);
    EXPECT_EQ(Rows("CompanyHistory"), 0);
  }
  const int constituentHits = CatalogueServer().Hits("/wiki/List_of_S&P_500_companies");
  TRecordingView view;
  auto update = Make(view);
  // The new options do not count: the stored ones (symbols, no constituents) do.
  Run(*update, view, false, true);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_TRUE(update->Resumed());
  EXPECT_EQ(update->StartState(), usHistorical);
  EXPECT_TRUE(update->IncludeSymbols());
  EXPECT_FALSE(update->IncludeSP500());
  // Done stages are ticked, not run again.
  EXPECT_FALSE(view.Said("Updating company list"));
  EXPECT_TRUE(view.Ticked[usSectors]);
  EXPECT_TRUE(view.Ticked[usSymbols]);
  EXPECT_EQ(CatalogueServer().Hits("/wiki/List_of_S&P_500_companies"), constituentHits);
  EXPECT_EQ(Rows("CompanyHistory"), 21);
  EXPECT_EQ(FDb->Updates_State(), usDone);
  const std::vector<TYahooUpdateState> states{usHistorical, usFinalize, usClose, usDone};
  EXPECT_EQ(view.States, states);
}

TEST_F(YahooUpdateTest, AFailedIndexRebuildEndsWithAReasonAndStaysAtTheStage) {
  MarkCollected();
  // The provider says it has data to 31 Jan 2022; the folder lacks the index files.
  orvtest::TLoopbackServer service;
  service.Server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("20220131\r\n", "text/plain");
  });
  service.Start();
  orvtest::TScopedEnv csi("ORVANDEL_URL_CSI", service.Url(""));
  fs::remove(fs::path(FData) / "SPX-I.csv");
  fs::remove(fs::path(FData) / "@DJIA-I.csv");
  {
    TRecordingView view;
    auto update = Make(view);
    Run(*update, view, false, false);
    EXPECT_EQ(view.Result, TYahooUpdate::ueIndexSeries);
    EXPECT_EQ(TYahooUpdate::Reason(view.Result).find("unknown error"), std::string::npos);
    EXPECT_NE(update->ErrorText().find("the provider's data on 20220131"), std::string::npos)
        << update->ErrorText();
    EXPECT_EQ(FDb->Updates_State(), usHistorical);
    EXPECT_EQ(Rows("Quotes"), 0);
  }
  // With the index files back the next run starts with the index again.
  for (const char* f : {"SPX-I.csv", "@DJIA-I.csv"})
    fs::copy_file(orvtest::FixturePath(std::string("marketdata/csi_folder/") + f),
                  fs::path(FData) / f);
  TRecordingView view;
  auto update = Make(view);
  Run(*update, view, false, false);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_EQ(update->StartState(), usHistorical);
  EXPECT_EQ(FDb->SP500LastTradingday().AsYahooDateString(), "20220131");
  EXPECT_EQ(Rows("CompanyHistory"), 20);
}

TEST_F(YahooUpdateTest, ANearlyEmptyCatalogueLeavesThePricesAlone) {
  MarkCollected();
  // 1001 histories from an earlier collection, a catalogue of 20 now.
  FDb->ExecSQL(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
      "INSERT INTO CompanyHistory (Symbol, Status) SELECT 'H'||i, 0 FROM n;");
  ASSERT_EQ(Rows("CompanyHistory"), 1001);
  FDb->ExecSQL("INSERT INTO Volatility DEFAULT VALUES;");
  TRecordingView view;
  auto update = Make(view);
  Run(*update, view, false, false);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_TRUE(view.Said("Historical data skipped: the company list holds 20 companies"));
  EXPECT_FALSE(view.Ticked[usHistorical]);
  EXPECT_EQ(Rows("CompanyHistory"), 1001);
  EXPECT_EQ(Rows("Quotes"), 0);
  EXPECT_EQ(FVolatilityCalls, 0);
  EXPECT_EQ(FDb->Updates_State(), usDone);
}

TEST_F(YahooUpdateTest, TheUpgradeCheckRunsBeforeAnyWriteAndItsFailureStopsTheRun) {
  MarkCollected();
  FDb->Updates_Init(true, true);
  FDb->SetUpdateState(usHistorical);
  struct TCase {
    bool Pass;
    int Result;
  };
  for (const TCase c : {TCase{false, TYahooUpdate::ueUpgrade}, TCase{true, 0}}) {
    SCOPED_TRACE(c.Pass);
    TRecordingView view;
    auto update = Make(view);
    int calls = 0;
    TYahooUpdateState seen = usDone;
    update->SetUpgradeCheck([&](TPMDatabase& ADb, std::string& AError) {
      ++calls;
      seen = ADb.Updates_State();
      AError = "no upgrade";
      return c.Pass;
    });
    Run(*update, view, false, false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, usHistorical);
    EXPECT_EQ(view.Result, c.Result) << update->ErrorText();
    EXPECT_EQ(FDb->Updates_State(), c.Pass ? usDone : usHistorical);
    if (!c.Pass) {
      EXPECT_EQ(update->ErrorText(), "no upgrade");
      EXPECT_TRUE(view.States.empty());
    }
  }
}

TEST_F(YahooUpdateTest, AStageIsActiveWhileItsWorkerRuns) {
  TRecordingView view;
  auto update = Make(view);
  update->Execute(false, false, false);
  // The first-use reset runs on a worker: closing now must be refused.
  EXPECT_TRUE(update->StageActive());
  EXPECT_TRUE(update->Running());
  ASSERT_TRUE(FLoop.PumpUntil([&] { return view.Done; }, std::chrono::seconds(120)));
  EXPECT_FALSE(update->StageActive());
  EXPECT_FALSE(update->Running());
}

// The database file cannot grow from the moment the prices are being
// collected; the disk has room again after the first refused write.
class TDiskFillsView : public TRecordingView {
 public:
  explicit TDiskFillsView(std::string APath) : FPath(std::move(APath)) {}
  void SetMessage(const std::string& AText) override {
    TRecordingView::SetMessage(AText);
    if (Filled || AText.rfind("Collecting data [", 0) != 0) return;
    Filled = true;
    orvtest::TFullDisk::Limit(fs::path(FPath).filename().string(),
                              static_cast<std::int64_t>(fs::file_size(FPath)), 1);
  }
  bool Filled = false;

 private:
  std::string FPath;
};

TEST_F(YahooUpdateTest, ADiskFullDuringThePricesEndsTheRunAtItsStageWithThePreviousData) {
  orvtest::TFullDiskGuard disk;
  FQuotes.reset();
  FDb = std::make_unique<TPMDatabase>(FPath);
  FQuotes = std::make_unique<TQuotesManager>(FDb.get());
  {
    TRecordingView view;
    auto update = Make(view);
    Run(*update, view, true, true);
    ASSERT_EQ(view.Result, 0) << update->ErrorText();
  }
  const int quotes = Rows("Quotes");
  ASSERT_EQ(Rows("CompanyHistory"), 21);
  {
    TDiskFillsView view(FPath);
    auto update = Make(view);
    Run(*update, view, false, false, true);
    orvtest::TFullDisk::Lift();
    ASSERT_TRUE(view.Filled);
    EXPECT_EQ(orvtest::TFullDisk::Refused(), 1);
    EXPECT_EQ(view.Result, TYahooUpdate::ueStage);
    EXPECT_NE(update->ErrorText().find("database or disk is full"), std::string::npos)
        << update->ErrorText();
    // Not ticked, not finalised; the stored stage resumes the prices.
    EXPECT_FALSE(view.Ticked[usHistorical]);
    EXPECT_EQ(FDb->Updates_State(), usHistorical);
    EXPECT_EQ(Rows("Quotes_Backup"), quotes);
    EXPECT_EQ(Rows("CompanyHistory_Backup"), 21);
  }
  TRecordingView view;
  auto update = Make(view);
  Run(*update, view, false, false);
  ASSERT_EQ(view.Result, 0) << update->ErrorText();
  EXPECT_EQ(update->StartState(), usHistorical);
  EXPECT_EQ(Rows("Quotes"), quotes);
  EXPECT_EQ(Rows("CompanyHistory"), 21);
  EXPECT_FALSE(FDb->BackupAvailable(TDBTables::dtQuotes));
  EXPECT_EQ(FDb->Updates_State(), usDone);
}

TEST(YahooUpdateReason, TextsOfTheResultCodes) {
  EXPECT_EQ(TYahooUpdate::Reason(0), "no error");
  EXPECT_EQ(TYahooUpdate::Reason(1), "no internet connection");
  EXPECT_EQ(TYahooUpdate::Reason(2),
            "fatal error update S&P500 stock dates\nPlease try again later.");
  EXPECT_EQ(TYahooUpdate::Reason(99), "unknown error 99");
  EXPECT_EQ(TYahooUpdate::ProviderLongName(prYahoo), "Yahoo");
  EXPECT_EQ(TYahooUpdate::ProviderLongName(prCSI), "Commodity Systems Inc.");
}

}  // namespace

// The default check is the real upgrade: a resumed collection never writes
// into a file of a newer version.
TEST_F(YahooUpdateTest, DefaultUpgradeCheckRefusesANewerFileBeforeResuming) {
  MarkCollected();
  FDb->Updates_Init(true, true);
  FDb->SetUpdateState(usHistorical);
  std::string error;
  EXPECT_TRUE(DefaultUpgradeCheck(*FDb, error)) << error;
  FDb->SetUserVersion(RequiredDatabaseVersion + 1);
  TRecordingView view;
  auto update = Make(view);
  Run(*update, view, false, false);
  EXPECT_EQ(view.Result, TYahooUpdate::ueUpgrade);
  EXPECT_NE(update->ErrorText().find("newer"), std::string::npos) << update->ErrorText();
  EXPECT_EQ(FDb->Updates_State(), usHistorical);
  EXPECT_EQ(Rows("Quotes"), 0);
}

// A collection repairs only a file of the current version: a 4.0 file is sent
// to the upgrade and keeps its tables as they were.
TEST_F(YahooUpdateTest, DefaultUpgradeCheckSendsA40FileToTheUpgradeUnchanged) {
  FDb->ExecSQL("DROP TABLE Volatility");
  FDb->SetUserVersion(0x0400);
  const auto schema = [&] { return FDb->GetTableValue("SELECT COUNT(*) FROM sqlite_master"); };
  const auto before = schema();
  std::string error;
  EXPECT_FALSE(DefaultUpgradeCheck(*FDb, error));
  EXPECT_EQ(error.rfind("Upgrade the database first (orvandel-cli upgrade DB)", 0), 0u) << error;
  EXPECT_EQ(schema(), before);
  EXPECT_FALSE(FDb->TableExists("Volatility"));
  // The current version gets the lost table back.
  FDb->SetUserVersion(RequiredDatabaseVersion);
  EXPECT_TRUE(DefaultUpgradeCheck(*FDb, error)) << error;
  EXPECT_TRUE(FDb->TableExists("Volatility"));
}
