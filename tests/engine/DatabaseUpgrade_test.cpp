/*
 * Tests the upgrade of an older database file to the current schema. The fixture's database is
 * rebuilt with older table layouts and plan blobs. Then ConvertCompaniesTable,
 * ConvertGameplansTable, UpgradeTablesToCurrentVersion or a TDatabaseUpgrade run is applied, and
 * the rows, schema and user version are read back. The vendor catalogue comes from a local test
 * server whose address is set in an environment variable, so a run can fail at the download and
 * resume once ServeVendor puts the files up. Refusals, failures part-way and second runs must
 * leave the file unchanged, or as a single run leaves it.
 */
#include "engine/DatabaseUpgrade.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/GameplanBlobs.h"
#include "engine/GameplanStore.h"
#include "engine/Tutorials.h"
#include "store/KovoTables.h"
#include "store/PMDatabaseFixture.h"
#include "support/CatalogueServer.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TBytes = std::vector<std::uint8_t>;

// This is the older Companies layout, with no idSecurity, bExchange, bSector or bSecurity columns;
// the conversion adds them.
constexpr const char* kOldCompanies =
    "CREATE TABLE [Companies]([Symbol] TEXT CONSTRAINT [sqlite_autoindex_Companies_1] PRIMARY "
    "KEY, [Exchange] SMALLINT, [idSector] SMALLINT, [idIndustry] SMALLINT, [ADR] BOOLEAN, [Name] "
    "TEXT)";

// The 12-byte watch-list part of the older layout.
TBytes OldWatchlist(std::int32_t AId, std::uint8_t AChanged, std::uint8_t AInactive,
                    std::uint16_t ASectors, std::uint16_t AExchanges, std::uint8_t AGwl) {
  // Bytes 0-3 hold the id little-endian, 4 the changed flag, 5 the inactive flag, 6-7 the sectors
  // and 8-9 the exchanges little-endian, and 11 the GWL flag; for AId 5 the first four bytes are
  // 05 00 00 00.
  TBytes b(12, 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(AId >> (8 * i));
  b[4] = AChanged;
  b[5] = AInactive;
  b[6] = ASectors & 0xFF;
  b[7] = ASectors >> 8;
  b[8] = AExchanges & 0xFF;
  b[9] = AExchanges >> 8;
  b[10] = 0x55;  // dropped by the conversion
  b[11] = AGwl;
  return b;
}

// Copies a fixed-size blob into a vector so current blobs can be passed to OldPlan like the
// hand-built old ones.
template <std::size_t N>
TBytes Bytes(const std::array<std::uint8_t, N>& A) {
  return TBytes(A.begin(), A.end());
}

class DatabaseUpgradeTest : public orvtest::PMDatabaseTest {
 protected:
  // The catalogue server is shared, so each test clears what an earlier one served.
  void SetUp() override {
    PMDatabaseTest::SetUp();
    CatalogueServer().Reset();
  }
  static orvtest::TCatalogueServer& CatalogueServer() { return orvtest::CatalogueServer(); }

  // Replaces the fixture's Companies with the older layout; every row gets idSector 7 and
  // idIndustry 9, which the conversion resets to 0.
  void OldCompanies(const std::vector<std::tuple<std::string, int, int, std::string>>& ARows) {
    Db().ExecSQL("DROP TABLE Companies");
    Db().ExecSQL(kOldCompanies);
    for (const auto& [symbol, exchange, adr, name] : ARows)
      Db().ExecSQL(
          "INSERT INTO Companies (Symbol,Exchange,idSector,idIndustry,ADR,Name) "
          "VALUES (?,?,7,9,?,?)",
          symbol, exchange, adr, name);
  }
  // A plan row as an older file holds it; an empty part is stored as NULL.
  void OldPlan(const std::string& AName, const TBytes& AWatchlist, const TBytes& ARules,
               const TBytes& ARisks, const TBytes& AWorstRun, const TBytes& ABacktest) {
    // The reference points into the caller's vector, which outlives the statement's Step.
    auto blob = [](const TBytes& A) { return TBlobRef{A.data(), static_cast<int>(A.size())}; };
    // A part gets a placeholder only when it is non-empty, so the bind index below advances only
    // for those parts; with WorstRun and Backtest empty, the name takes index 1 and the three
    // other parts take 2 to 4.
    const std::string sql =
        "INSERT INTO Gameplans (Name,Date,Watchlist,Rules,Risks,WorstRun,Backtest) VALUES "
        "(?,45000," +
        std::string(AWatchlist.empty() ? "NULL" : "?") + "," + (ARules.empty() ? "NULL" : "?") +
        "," + (ARisks.empty() ? "NULL" : "?") + "," + (AWorstRun.empty() ? "NULL" : "?") + "," +
        (ABacktest.empty() ? "NULL" : "?") + ")";
    TSQLite3Statement st(Db(), sql);
    int i = 1;
    st.Bind(i++, AName);
    for (const TBytes* b : {&AWatchlist, &ARules, &ARisks, &AWorstRun, &ABacktest})
      if (!b->empty()) st.Bind(i++, blob(*b));
    st.Step();
  }
  // Loads the plan by name through the normal loader; the load warning is discarded.
  TFGameplans Plan(const std::string& AName) {
    TFGameplans p;
    std::string warning;
    GameplanLoad(Db(), p, Db().GameplanID(AName), warning);
    return p;
  }
  // Every row of a table as text, without the columns a save stamps anew.
  std::vector<std::string> Dump(const std::string& ASelect) {
    std::vector<std::string> out;
    TSQLite3Statement st(Db(), ASelect);
    // 100 is SQLITE_ROW, and any other step result ends the dump.
    while (st.Step() == 100) {
      std::string row;
      for (int c = 0; c < st.ColumnCount(); ++c) {
        if (st.ColumnIsNull(c)) {
          row += "NULL|";
          continue;
        }
        // Blob bytes are appended raw so that plan blobs compare byte for byte across runs.
        if (sqlite3_column_type(st.Handle(), c) == SQLITE_BLOB) {
          for (std::uint8_t b : st.ColumnBlob(c)) row += static_cast<char>(b);
        } else {
          row += st.ColumnString(c);
        }
        row += "|";
      }
      out.push_back(row);
    }
    return out;
  }
  void ServeVendor() {
    CatalogueServer().Put(
        "/vendor/DBDates.dat",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/vendor/DBDates.dat")));
    CatalogueServer().Put(
        "/vendor/DBSISE.dat",
        orvtest::ReadFileBytes(orvtest::FixturePath("marketdata/vendor/DBSISE.dat")));
  }
  // Points the vendor URL at the local server for the fixture's lifetime; until ServeVendor runs,
  // requests there find nothing.
  orvtest::TScopedEnv FEnv{"ORVANDEL_URL_VENDOR_DATA", CatalogueServer().Url("/vendor")};
};

}  // namespace

TEST_F(DatabaseUpgradeTest, OldCompaniesRowsGetTheCurrentColumns) {
  OldCompanies({{"AAPL", 1, 0, "Apple"},
                {"IBM", 2, 0, "IBM"},
                {"XAMEX", 3, 1, "An ADR on AMEX"},
                {"NONE", 0, 0, ""},
                {"ABCDEFGHIJKL", 2, 0, "long symbol"}});
  EXPECT_TRUE(ConvertCompaniesTable(Db()));
  EXPECT_TRUE(Db().ColumnExists("Companies", "idSecurity"));
  EXPECT_FALSE(Db().TableExists("Companies_Backup"));
  // bExchange is 1 shifted left by Exchange, so Exchange 0, 1, 2 and 3 give 1, 2, 4 and 8. Symbols
  // are cut to 10 characters, so ABCDEFGHIJKL becomes ABCDEFGHIJ, and idSector, idIndustry and
  // idSecurity come out as 0.
  EXPECT_EQ(Dump("SELECT Symbol,Exchange,idSector,idIndustry,idSecurity,ADR,bExchange,bSector,"
                 "bSecurity,Name FROM Companies ORDER BY Symbol"),
            (std::vector<std::string>{"AAPL|1|0|0|0|0|2|1|1|Apple|",
                                      "ABCDEFGHIJ|2|0|0|0|0|4|1|1|long symbol|",
                                      "IBM|2|0|0|0|0|4|1|1|IBM|", "NONE|0|0|0|0|0|1|1|1||",
                                      "XAMEX|3|0|0|0|1|8|1|1|An ADR on AMEX|"}));
  // Converted once: a second call finds the new column and stops.
  EXPECT_FALSE(ConvertCompaniesTable(Db()));
}

// With no rows to copy, the table is still recreated in the new layout and the backup is dropped.
TEST_F(DatabaseUpgradeTest, AnEmptyOldCompaniesTableIsRecreated) {
  OldCompanies({});
  EXPECT_NO_THROW(UpgradeTablesToCurrentVersion(Db()));
  EXPECT_TRUE(Db().ColumnExists("Companies", "idSecurity"));
  EXPECT_EQ(Rows("Companies"), 0);
  EXPECT_FALSE(Db().TableExists("Companies_Backup"));
}

// A run killed between renaming Companies and saving the converted rows.
TEST_F(DatabaseUpgradeTest, AKillAfterTheRenameIsResumedFromTheBackup) {
  // Both states a kill can leave are covered, with the new empty table already made or not yet
  // made; either way the rows come back from Companies_Backup.
  for (bool newTableMade : {true, false}) {
    SCOPED_TRACE(newTableMade ? "empty new table" : "no table");
    OldCompanies({{"AAPL", 1, 0, "Apple"}, {"XAMEX", 3, 1, "ADR"}});
    Db().ExecSQL("ALTER TABLE Companies RENAME TO Companies_Backup");
    if (newTableMade) Db().ExecSQL(GetTableSQL(TDBTables::dtCompanies));
    UpgradeTablesToCurrentVersion(Db());
    EXPECT_EQ(Dump("SELECT Symbol,bExchange,bSector,bSecurity,ADR FROM Companies ORDER BY Symbol"),
              (std::vector<std::string>{"AAPL|2|1|1|0|", "XAMEX|8|1|1|1|"}));
    EXPECT_FALSE(Db().TableExists("Companies_Backup"));
  }
}

// Five plan rows are made: two in the 12-byte old watch-list layout, one current blob, one with a
// 7-byte watch list and cut rules, and one without a back-test.
TEST_F(DatabaseUpgradeTest, PlansAreRewrittenInTheCurrentLayout) {
  TFGameplans model = TFGameplans::Defaults(TTradeDate(20000));
  model.Risks.PFSize = 17;
  model.Rules.ADTL.OrderCount = 33;
  model.Backtest.InitialCapital = 12345;
  model.Watchlist.id = 9;
  model.Watchlist.Filters.Securities = 0x5;
  model.Watchlist.FiltersSelected = true;
  const TBytes rules = Bytes(RulesToBlob(model.Rules));
  const TBytes risks = Bytes(RisksToBlob(model.Risks));
  const TBytes worst = Bytes(WorstRunToBlob(model.WorstRun));
  const TBytes backtest = Bytes(BacktestToBlob(model.Backtest));
  Db().ExecSQL("DELETE FROM Gameplans");
  OldPlan("old all sectors", OldWatchlist(5, 1, 0, 0xFFFF, 0x0006, 1), rules, risks, worst,
          backtest);
  OldPlan("old some sectors", OldWatchlist(6, 0, 1, 0x8003, 0xFFFF, 0), rules, risks, worst,
          backtest);
  OldPlan("current", Bytes(WatchlistToBlob(model.Watchlist)), rules, risks, worst, backtest);
  // The damaged row has a 7-byte watch list, rules cut to 100 bytes and a NULL WorstRun.
  OldPlan("damaged", TBytes(7, 1), TBytes(rules.begin(), rules.begin() + 100), risks, {}, backtest);
  OldPlan("no backtest", OldWatchlist(5, 0, 0, 1, 1, 0), rules, risks, worst, {});
  // A history for the back-test default of a missing part.
  orv::TCompanyHistoryList histories;
  // The history's end date, 21000, is what the missing back-test's End_Date defaults to.
  TCompanyHistory h;
  h.Symbol = "AAPL";
  h.DateStart = TTradeDate(15000);
  h.DateEnd = TTradeDate(21000);
  histories.Add(h);
  Db().SaveHistoryList(histories);

  ASSERT_TRUE(ConvertGameplansTable(Db()));
  EXPECT_FALSE(Db().TableExists("Gameplans_Backup"));
  EXPECT_TRUE(Db().ColumnExists("Gameplans", "[Weighting]"));
  // Every one of the five rows, the damaged one included, ends with a 16-byte watch list.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans WHERE length(Watchlist)=16"), 5);

  struct Case {
    const char* Name;
    std::int32_t Id;
    bool Changed, Inactive;
    std::uint16_t Sectors, Exchanges;
    std::uint32_t Securities;
    bool FiltersSelected, Gwl;
  };
  // Old sectors and exchanges lose their top bit (0xFFFF becomes 0x7FFF, 0x8003 becomes 0x0003).
  // Old rows get all securities, 0x7FFFFFFF, with FiltersSelected false. The current blob keeps
  // its saved values, and the damaged watch list takes defaults with id 0.
  const Case cases[] = {
      {"old all sectors", 5, true, false, 0x7FFF, 0x0006, 0x7FFFFFFF, false, true},
      {"old some sectors", 6, false, true, 0x0003, 0x7FFF, 0x7FFFFFFF, false, false},
      {"current", 9, false, false, 0x7FFF, 0x7FFF, 0x5, true, false},
      {"damaged", 0, false, false, 0x7FFF, 0x7FFF, 0x7FFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFGameplans p = Plan(c.Name);
    EXPECT_EQ(p.Watchlist.id, c.Id);
    EXPECT_EQ(p.Watchlist.HasChanged, c.Changed);
    EXPECT_EQ(p.Watchlist.IncludeNotActive, c.Inactive);
    EXPECT_EQ(p.Watchlist.Filters.Sectors, c.Sectors);
    EXPECT_EQ(p.Watchlist.Filters.Exchanges, c.Exchanges);
    EXPECT_EQ(p.Watchlist.Filters.Securities, c.Securities);
    EXPECT_EQ(p.Watchlist.FiltersSelected, c.FiltersSelected);
    EXPECT_EQ(p.Watchlist.GWLSelected, c.Gwl);
    EXPECT_EQ(p.Risks.PFSize, 17);
  }
  // Parts of another size take their defaults; the others are kept.
  const TFGameplans damaged = Plan("damaged");
  // 12 is the default OrderCount taken by rules of the wrong size, while the intact back-test
  // keeps 12345.
  EXPECT_EQ(damaged.Rules.ADTL.OrderCount, 12);
  EXPECT_EQ(damaged.Backtest.InitialCapital, 12345);
  EXPECT_EQ(Plan("old all sectors").Rules.ADTL.OrderCount, 33);
  // 48000 is the default initial capital for a missing back-test.
  EXPECT_EQ(Plan("no backtest").Backtest.InitialCapital, 48000);
  EXPECT_EQ(Plan("no backtest").Backtest.End_Date, TTradeDate(21000));
}

// A second upgrade changes no Companies row, plan blob or schema entry. The dropped tables
// Volatility and Broker are recreated, and ZAccount is not made.
TEST_F(DatabaseUpgradeTest, TwoRunsGiveWhatOneGives) {
  OldCompanies({{"AAPL", 1, 0, "Apple"}, {"XAMEX", 3, 1, "ADR"}});
  const TFGameplans model = TFGameplans::Defaults(TTradeDate(20000));
  OldPlan("a", OldWatchlist(5, 1, 0, 0xFFFF, 0x0006, 1), Bytes(RulesToBlob(model.Rules)),
          Bytes(RisksToBlob(model.Risks)), {}, {});
  OldPlan("b", {}, {}, {}, {}, {});
  Db().ExecSQL("DROP TABLE Volatility");
  Db().ExecSQL("DROP TABLE Broker");

  auto snapshot = [this] {
    auto out = Dump("SELECT * FROM Companies ORDER BY Symbol");
    for (auto& r : Dump("SELECT idGameplan,Name,Watchlist,Rules,Risks,WorstRun,Backtest FROM "
                        "Gameplans ORDER BY idGameplan"))
      out.push_back(r);
    // sqlite_master is included so that the table definitions must also match.
    for (auto& r : Dump("SELECT name,sql FROM sqlite_master ORDER BY name")) out.push_back(r);
    return out;
  };
  UpgradeTablesToCurrentVersion(Db());
  const auto once = snapshot();
  UpgradeTablesToCurrentVersion(Db());
  EXPECT_EQ(snapshot(), once);
  EXPECT_TRUE(Db().TableExists("Volatility"));
  EXPECT_TRUE(Db().TableExists("Broker"));
  EXPECT_FALSE(Db().TableExists("ZAccount"));
}

// A user version above the current one is refused before anything runs. Both the throwing entry
// point and TDatabaseUpgrade leave the schema and version as they were.
TEST_F(DatabaseUpgradeTest, ANewerFileIsNeverUpgraded) {
  OldCompanies({{"AAPL", 1, 0, "Apple"}});
  Db().SetUserVersion(0x0402);
  EXPECT_THROW(UpgradeTablesToCurrentVersion(Db()), EUpgradeRefused);
  EXPECT_FALSE(Db().ColumnExists("Companies", "idSecurity"));

  std::vector<int> stages;
  // The second and third constructor arguments receive the progress messages and stage numbers.
  TDatabaseUpgrade run(Db(), {}, [&](int s) { stages.push_back(s); });
  EXPECT_EQ(run.Execute(), urRefused);
  // The error gives the file's version 0x0402 as 4.2.
  EXPECT_NE(run.Error().find("4.2"), std::string::npos) << run.Error();
  EXPECT_TRUE(stages.empty());
  EXPECT_EQ(Db().GetUserVersion(), 0x0402);
  EXPECT_FALSE(Db().ColumnExists("Companies", "idSecurity"));
}

// Only this program's 4.0 file is upgraded: another program's SQLite file, even
// one reading version 4.0, keeps its tables and its version.
TEST(DatabaseUpgradeRefusal, AFileThatIsNotOurs40IsLeftAsItWas) {
  // This test does not use the fixture; each file is made fresh in a temporary folder with one
  // unrelated table.
  orvtest::TTempDir dir;
  struct Case {
    const char* What;
    int Version;
    const char* Reason;
  };
  const Case cases[] = {{"version 0", 0, "the table Companies is missing"},
                        {"version 4.0", 0x0400, "the table Companies is missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir.File(std::string(c.What) + ".db3");
    {
      // The inner scopes end each connection before the next one opens the same file.
      TSQLite3DatabaseExt raw(path);
      raw.ExecSQL("CREATE TABLE notes (t TEXT)");
      raw.ExecSQL("PRAGMA user_version=" + std::to_string(c.Version));
    }
    {
      TPMDatabase db(path);
      TDatabaseUpgrade run(db);
      EXPECT_EQ(run.Execute(), urRefused);
      EXPECT_EQ(run.Error(), std::string("Not an Orvandel 4.0 database: ") + c.Reason);
    }
    TSQLite3DatabaseExt raw(path);
    // Only the notes table exists afterwards, and the user version is the one written.
    EXPECT_EQ(raw.GetTableValue("SELECT COUNT(*) FROM sqlite_master"), 1);
    EXPECT_EQ(raw.GetTableValue("PRAGMA user_version"), c.Version);
  }
}

// The first run, with nothing served, stops with urInternetError after stage 1; Companies is
// already converted, but the version stays 0x0400. The same object, run again after ServeVendor,
// goes through stages 1 to 3, loads 12 sectors and sets RequiredDatabaseVersion.
TEST_F(DatabaseUpgradeTest, VendorDownThenUpAgain) {
  OldCompanies({{"AAPL", 1, 0, "Apple"}});
  Db().SetUserVersion(0x0400);
  Db().ProviderSave(prCSI);
  std::vector<std::string> messages;
  std::vector<int> stages;
  TDatabaseUpgrade run(
      Db(), [&](const std::string& m) { messages.push_back(m); },
      [&](int s) { stages.push_back(s); });

  EXPECT_EQ(run.Execute(), urInternetError);
  EXPECT_EQ(stages, (std::vector<int>{1}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Adding tables to database",
                                                "Updating sectors and industries"}));
  EXPECT_EQ(Db().GetUserVersion(), 0x0400);
  EXPECT_TRUE(Db().ColumnExists("Companies", "idSecurity"));

  ServeVendor();
  messages.clear();
  stages.clear();
  EXPECT_EQ(run.Execute(), urDone) << run.Error();
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(messages.back(), "Upgrade done");
  EXPECT_EQ(Db().GetUserVersion(), RequiredDatabaseVersion);
  EXPECT_EQ(Rows("Sectors"), 12);
  EXPECT_EQ(Value("SELECT bExchange FROM Companies WHERE Symbol='AAPL'"), 2);
}

// A failing step rolls the run back: it returns urFailed, the error names the table, the old
// version is kept and no transaction is left open.
TEST_F(DatabaseUpgradeTest, AnErrorInTheRunLeavesTheOldVersion) {
  Db().SetUserVersion(0x0400);
  ServeVendor();
  // A view where a table belongs: creating the table fails inside the engine.
  Db().ExecSQL("DROP TABLE Volatility");
  Db().ExecSQL("CREATE VIEW Volatility AS SELECT 1 AS Date, 2 AS Value");
  TDatabaseUpgrade run(Db());
  EXPECT_EQ(run.Execute(), urFailed);
  EXPECT_NE(run.Error().find("Volatility"), std::string::npos) << run.Error();
  EXPECT_EQ(Db().GetUserVersion(), 0x0400);
  EXPECT_FALSE(Db().InTransaction());
}

// Tutorials loaded before the upgrade are loaded again by it, so the edited PFSize of 2 is
// replaced by the tutorial's 100, and Gameplans holds five rows afterwards.
TEST_F(DatabaseUpgradeTest, LoadedTutorialsAreLoadedAgain) {
  Db().SetUserVersion(0x0400);
  Db().ProviderSave(prYahoo);
  ServeVendor();
  TTutorialSources none;
  TTutorials(Db()).Load(none);
  TFGameplans snp;
  std::string warning;
  GameplanLoad(Db(), snp, Db().GameplanID("T: SnP500"), warning);
  snp.Risks.PFSize = 2;
  GameplanSave(Db(), snp, true);
  EXPECT_EQ(TDatabaseUpgrade(Db()).Execute(), urDone);
  EXPECT_EQ(Plan("T: SnP500").Risks.PFSize, 100);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Gameplans"), 5);
}
