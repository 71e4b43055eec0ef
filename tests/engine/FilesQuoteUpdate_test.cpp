// The "Price files" collection end to end: a folder of real extracts in the
// three layouts collected into weekly quotes with new catalogue entries, a
// refresh that reads only the changed and new files, and a bad file that
// keeps its symbol's earlier data.
#include "engine/FilesQuoteUpdate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/Dates.h"
#include "support/TestEnv.h"
#include "support/TestUiBridge.h"

namespace {

using namespace orv;
using orvtest::D;
namespace fs = std::filesystem;

// Each test starts from a new database in a temporary folder. The tables are created, the built-in
// calendar's weeks are saved, the provider is set to price files and a price folder is filled:
// four files are copied from the bulk fixtures and one Adj Close file is copied under the name
// MSFT.csv.
class FilesQuoteUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    FPath = FDir.File("files.db3");
    // Execute must report deInitialized on the new path, meaning the tables were just created.
    // Only then is the database opened on that file.
    ASSERT_EQ(TKovoTables::Execute(FPath, false), TKovoTableError::deInitialized);
    FDb = std::make_unique<TPMDatabase>(FPath);
    ASSERT_TRUE(FCalendar.LoadBuiltIn());
    // The calendar's weeks are saved before the quotes manager is built on the open database.
    FDb->SP500Save(FCalendar.WeekData());
    FQuotes = std::make_unique<TQuotesManager>(FDb.get());
    // The provider is saved before the folder. StampsGoWithAnotherFolderOrProvider shows that
    // switching to another provider or folder drops the stored stamps.
    FDb->ProviderSave(prFiles);
    FDb->AfterRestore();
    FFolder = (FDir.Path() / "prices").string();
    fs::create_directories(FFolder);
    // The fixture names are lower case with a ".us.txt" suffix. Later tests expect them to be
    // stored as upper-case symbols such as AAPL and IBM.
    for (const char* name : {"aapl.us.txt", "ibm.us.txt", "ge.us.txt", "spy.us.txt"})
      fs::copy_file(orvtest::FixturePath(std::string("pricefiles/bulk/") + name),
                    fs::path(FFolder) / name);
    // A fifth symbol in the Adj Close layout.
    fs::copy_file(orvtest::FixturePath("pricefiles/adjclose/AAPL.csv"),
                  fs::path(FFolder) / "MSFT.csv");
    FDb->PriceFolderSave(FFolder);
  }

  // Runs one collection and returns it so the test can read its counters. The run is built on the
  // shared database, quotes manager and calendar, with an empty done callback. Because the EXPECT
  // checks do not abort, a run that times out or fails is still returned.
  std::unique_ptr<TFilesQuoteUpdate> Collect() {
    auto run = std::make_unique<TFilesQuoteUpdate>(
        TQuoteUpdateContext{*FDb, FQuotes.get(), FCalendar}, TOnQuoteUpdateDone());
    run->Execute();
    // Finished can still be false after Execute returns, so the test's UI loop is pumped until the
    // run ends or sixty seconds pass.
    EXPECT_TRUE(FLoop.PumpUntil([&] { return run->Finished(); }, std::chrono::seconds(60)));
    EXPECT_EQ(run->Error(), "");
    return run;
  }

  // (week, ASPF) of a symbol's stored weeks.
  std::map<int, double> StoredWeeks(const std::string& ASymbol) {
    // The weeks are keyed by idWeek. Comparing two of these maps therefore checks every stored
    // week and its exact ASPF value.
    std::map<int, double> weeks;
    auto t =
        FDb->GetUniTable("SELECT idWeek,ASPF FROM Quotes WHERE Symbol=? ORDER BY idWeek;", ASymbol);
    for (; !t->Eof(); t->Next())
      weeks[static_cast<int>(t->FieldAsInteger(0))] = t->FieldAsDouble(1);
    return weeks;
  }

  // Rewrites a file with a new text and a later modification time.
  void Rewrite(const std::string& AName, const std::string& AText) {
    const fs::path path = fs::path(FFolder) / AName;
    // The new time is the old modification time plus ten seconds, or now plus ten seconds for a
    // new file. This gives the file a later time even when the write lands within the same clock
    // tick as the earlier one.
    const auto before =
        fs::exists(path) ? fs::last_write_time(path) : fs::file_time_type::clock::now();
    orvtest::WriteFileBytes(path.string(), AText);
    fs::last_write_time(path, before + std::chrono::seconds(10));
  }

  orvtest::TTestUiBridge FLoop;
  orvtest::TTempDir FDir;
  std::string FPath;
  std::string FFolder;
  // Members are destroyed in reverse order. FQuotes, which holds FDb.get(), goes before FDb, and
  // FDb is closed before FDir removes the folder.
  std::unique_ptr<TPMDatabase> FDb;
  TSnP500 FCalendar;
  std::unique_ptr<TQuotesManager> FQuotes;
};

TEST_F(FilesQuoteUpdate, FolderRunStoresEverySymbolItsCatalogueEntryAndStamp) {
  auto run = Collect();
  EXPECT_EQ(run->SymbolCount(), 5);
  EXPECT_EQ(run->DbaseData().SymbolsStored.load(), 5);
  EXPECT_EQ(run->FilesRead(), 5);
  EXPECT_EQ(run->FilesUnchanged(), 0);
  // Each of the five files adds one company to the catalogue.
  EXPECT_EQ(FDb->TableSize(TDBTables::dtCompanies), 5);
  auto histories = FDb->CreateHistoryList(coSymbol);
  ASSERT_EQ(histories->Count(), 5);
  // Every fixture covers the same days, so each catalogue entry gets the same first and last date.
  for (const TCompanyHistory& h : *histories) {
    EXPECT_EQ(h.DateStart, D("20140401")) << h.Symbol;
    EXPECT_EQ(h.DateEnd, D("20140829")) << h.Symbol;
    EXPECT_EQ(h.Status, ysNotActive) << h.Symbol;
  }
  const auto stamps = FDb->PriceFileStampsLoad();
  ASSERT_EQ(stamps.size(), 5u);
  // The first stamp is AAPL's, and its size equals the byte size of aapl.us.txt.
  EXPECT_EQ(stamps[0].Symbol, "AAPL");
  EXPECT_EQ(stamps[0].Size, static_cast<std::int64_t>(fs::file_size(FFolder + "/aapl.us.txt")));
  // Closes taken as adjusted: the adjusted Friday closes move as the closes.
  const auto aapl = StoredWeeks("AAPL");
  ASSERT_TRUE(aapl.count(D("20140829").Week()) && aapl.count(D("20140801").Week()));
  // A ratio of two weeks is compared rather than the levels, because any adjustment factor cancels
  // out. With plain closes, 1 August over 29 August must equal 90.158 over 96.613.
  EXPECT_NEAR(aapl.at(D("20140801").Week()) / aapl.at(D("20140829").Week()), 90.158 / 96.613, 1e-6);
}

TEST_F(FilesQuoteUpdate, RefreshReadsOnlyChangedAndNewFiles) {
  Collect();
  const auto aapl = StoredWeeks("AAPL");
  const auto msft = StoredWeeks("MSFT");
  std::string ibm = orvtest::ReadFileBytes(FFolder + "/ibm.us.txt");
  // IBM gets one more trading day, 2014-09-02, and a later modification time. A copy of GE's file
  // under a new name adds a sixth symbol.
  Rewrite("ibm.us.txt", ibm + "2014-09-02,183,184,182,183.5,4000000,0\n");
  fs::copy_file(fs::path(FFolder) / "ge.us.txt", fs::path(FFolder) / "new.us.txt");

  auto again = Collect();
  EXPECT_EQ(again->SymbolCount(), 6);
  // Two files are read (the changed IBM file and the new copy) and the other four are skipped by
  // their stamps.
  EXPECT_EQ(again->FilesRead(), 2);
  EXPECT_EQ(again->FilesUnchanged(), 4);
  EXPECT_EQ(again->DbaseData().HttpErrorList.Count(), 0);
  EXPECT_EQ(StoredWeeks("AAPL"), aapl);
  EXPECT_EQ(StoredWeeks("MSFT"), msft);
  auto histories = FDb->CreateHistoryList(coSymbol);
  ASSERT_EQ(histories->Count(), 6);
  for (const TCompanyHistory& h : *histories)
    EXPECT_EQ(h.DateEnd, D(h.Symbol == "IBM" ? "20140902" : "20140829")) << h.Symbol;
  EXPECT_EQ(FDb->PriceFileStampsLoad().size(), 6u);

  // Nothing changed: nothing is read or written.
  const long long statistics = FDb->GetTableValue("SELECT ProcessTimeSec FROM UpdateStatistics;");
  // A marker value shows whether a run with nothing new writes the update statistics. The stored
  // value is restored afterwards.
  FDb->ExecSQL("UPDATE UpdateStatistics SET ProcessTimeSec=4321;");
  auto third = Collect();
  EXPECT_TRUE(third->NothingNew());
  EXPECT_EQ(third->SymbolCount(), 6);
  EXPECT_EQ(third->FilesRead(), 0);
  EXPECT_EQ(third->FilesUnchanged(), 6);
  EXPECT_EQ(StoredWeeks("AAPL"), aapl);
  EXPECT_EQ(FDb->GetTableValue("SELECT ProcessTimeSec FROM UpdateStatistics;"), 4321);
  FDb->ExecSQL("UPDATE UpdateStatistics SET ProcessTimeSec=?;", statistics);

  // A changed setting of the weekly calculation reads every file again.
  TFSettings settings = FDb->Settings();
  // Changing a setting of the weekly calculation invalidates every stamp, so all six files are
  // read again.
  settings.MaximumVoid += 1;
  FDb->SettingsSave(settings);
  auto fourth = Collect();
  EXPECT_FALSE(fourth->NothingNew());
  EXPECT_EQ(fourth->FilesRead(), 6);
  EXPECT_EQ(fourth->FilesUnchanged(), 0);
}

TEST_F(FilesQuoteUpdate, BadOrMissingFileKeepsTheSymbolsEarlierData) {
  Collect();
  const auto ge = StoredWeeks("GE");
  const auto spy = StoredWeeks("SPY");
  ASSERT_FALSE(ge.empty());
  std::string text = orvtest::ReadFileBytes(FFolder + "/ge.us.txt");
  // The appended line repeats the last day. The reported reason gives the file, the line number
  // and the date.
  Rewrite("ge.us.txt", text + "2014-08-29,25,26,24,25.9,1000,0\n");  // the last day again
  fs::remove(fs::path(FFolder) / "spy.us.txt");

  auto again = Collect();
  std::map<std::string, std::string> errors;
  for (const TFUpdateError& e : again->DbaseData().HttpErrorList) errors[e.Symbol] = e.Reason;
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors["GE"], "ge.us.txt: line 108: date 20140829 repeated");
  EXPECT_EQ(errors["SPY"], "File not found.");
  // The kept symbols are AAPL, IBM and MSFT, which are unchanged, plus GE and SPY, which hold
  // their earlier weeks.
  EXPECT_EQ(again->DbaseData().SymbolsKept.load(), 5);  // 3 unchanged, GE and SPY kept
  EXPECT_EQ(StoredWeeks("GE"), ge);
  EXPECT_EQ(StoredWeeks("SPY"), spy);
  // One update error row is stored for each failed symbol.
  EXPECT_EQ(FDb->TableSize(TDBTables::dtUpdateErrors), 2);
  // Neither keeps a stamp: the next run tries them again.
  std::vector<std::string> stamped;
  for (const TPriceFileStamp& s : FDb->PriceFileStampsLoad()) stamped.push_back(s.Symbol);
  EXPECT_EQ(stamped, (std::vector<std::string>{"AAPL", "IBM", "MSFT"}));
}

TEST_F(FilesQuoteUpdate, RunAsOfADayReadsEveryFileAndLeavesNoStamps) {
  Collect();
  // With an as-of day set, every file is read, none is stamped and every last date is cut to
  // 20140815.
  FDb->DataAsOfSave(D("20140815"));
  auto asOf = Collect();
  EXPECT_EQ(asOf->FilesRead(), 5);
  EXPECT_EQ(asOf->FilesUnchanged(), 0);
  EXPECT_TRUE(FDb->PriceFileStampsLoad().empty());
  auto histories = FDb->CreateHistoryList(coSymbol);
  for (const TCompanyHistory& h : *histories) EXPECT_EQ(h.DateEnd, D("20140815")) << h.Symbol;
  // Lifting the day reads every file again, and stamps them.
  FDb->DataAsOfSave(TTradeDate());
  auto full = Collect();
  EXPECT_EQ(full->FilesRead(), 5);
  EXPECT_EQ(FDb->PriceFileStampsLoad().size(), 5u);
}

TEST_F(FilesQuoteUpdate, StampsGoWithAnotherFolderOrProvider) {
  Collect();
  ASSERT_EQ(FDb->PriceFileStampsLoad().size(), 5u);
  // Saving the same folder or the same provider again keeps the stamps. Only a different folder or
  // provider drops them.
  FDb->PriceFolderSave(FFolder);
  EXPECT_EQ(FDb->PriceFileStampsLoad().size(), 5u);
  FDb->ProviderSave(prFiles);
  EXPECT_EQ(FDb->PriceFileStampsLoad().size(), 5u);
  FDb->PriceFolderSave(FFolder + "/other");
  EXPECT_TRUE(FDb->PriceFileStampsLoad().empty());
  EXPECT_EQ(FDb->PriceFolder(), FFolder + "/other");

  FDb->PriceFolderSave(FFolder);
  Collect();
  ASSERT_EQ(FDb->PriceFileStampsLoad().size(), 5u);
  FDb->ProviderSave(prCSI);
  EXPECT_TRUE(FDb->PriceFileStampsLoad().empty());
}

}  // namespace
