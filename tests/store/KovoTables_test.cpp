/*
 * Tests the database schema and the TKovoTables operations that create, verify, describe and
 * repair a database file, along with CheckDatabaseFile, which sorts a file into ours, older,
 * newer, in use, missing or not ours. kExpected is the reference: it is compared first with the
 * program's own table list and then with the sqlite_master text of a newly made file. Each test
 * works in its own temporary folder. Several tests take a byte snapshot before a check and compare
 * it afterwards, to show that checking never writes. Other tests cover locked and unreadable
 * files, symbolic links, folders and special names.
 */
#include "store/KovoTables.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store/SQLite3Database.h"
#include "support/TestEnv.h"
#include "support/Unprivileged.h"

using namespace orv;

namespace {

// One table: its name and the exact CREATE statement that sqlite_master must hold for it.
struct TExpectedTable {
  const char* Name;
  const char* SQL;
};

// The creation statements as the file format fixes them, typed independently
// of the program's table list.
const TExpectedTable
    kExpected[] =
        {
            {"Broker",
             R"sql(CREATE TABLE [Broker] ([Active] BOOLEAN, [Name] TEXT, [TransactionCosts] REAL, [InitialMarginRequirement] INTEGER, [StockBorrowingCosts] REAL, [ShareCollateralRatio] INTEGER, [DividendTax] INTEGER))sql"},
            {"Companies",
             R"sql(CREATE TABLE [Companies]([Symbol] TEXT CONSTRAINT [sqlite_autoindex_Companies_1] PRIMARY KEY, [Exchange] SMALLINT, [idSector] SMALLINT, [idIndustry] SMALLINT, [idSecurity] SMALLINT, [ADR] BOOLEAN, [bExchange] INTEGER, [bSector] INTEGER, [bSecurity] INTEGER, [Name] TEXT))sql"},
            {"CompanyHistory",
             R"sql(CREATE TABLE [CompanyHistory] ([Symbol] TEXT, [Status] INTEGER DEFAULT 0, [HistoryStart] DATE DEFAULT 0, [HistoryEnd] DATE DEFAULT 0, [RiskData] BLOB))sql"},
            {"DBdates", R"sql(CREATE TABLE [DBdates]([sectors] DATE, [companies] DATE))sql"},
            {"DJIA_Constituents",
             R"sql(CREATE TABLE [DJIA_Constituents]([Symbol] TEXT, [Name] TEXT))sql"},
            {"Gameplans",
             R"sql(CREATE TABLE [Gameplans] ([idGameplan] INTEGER NOT NULL PRIMARY KEY ON CONFLICT REPLACE, [Name] TEXT, [Date] DATETIME, [Watchlist] BLOB, [Rules] BLOB, [Risks] BLOB, [WorstRun] BLOB, [Backtest] BLOB, [Weighting] BLOB))sql"},
            {"Industries",
             R"sql(CREATE TABLE [Industries]([idIndustry] SMALLINT PRIMARY KEY, [idSector] SMALLINT, [Name] TEXT))sql"},
            {"Outliers",
             R"sql(CREATE TABLE [Outliers] ([Symbol] TEXT, [HistoryStart] TEXT, [NotActive] BOOLEAN, [Zero] BOOLEAN, [Void] BOOLEAN, [Interpolated] INTEGER, [Jump] INTEGER, [AdjClose] INTEGER, [OddOneOut] TEXT, [StockDividendErrors] INTEGER, CONSTRAINT [sqlite_autoindex_Outliers_1] PRIMARY KEY ([Symbol]) ON CONFLICT REPLACE))sql"},
            {"Provider",
             R"sql(CREATE TABLE [Provider] ([idProvider] INTEGER DEFAULT 0, [Name] TEXT DEFAULT ''))sql"},
            {"Quotes",
             R"sql(CREATE TABLE [Quotes]([idWeek] INTEGER, [Symbol] TEXT, [WeekStatus] CHAR, [ADTL] REAL, [USPM] REAL, [ASPM] REAL, [CSplitM] REAL, [CDivM] REAL, [USPF] REAL, [ASPF] REAL, [CSplitF] REAL, [CDivF] REAL, [Risk] REAL, [MAR] REAL DEFAULT 0))sql"},
            {"Restore",
             R"sql(CREATE TABLE [Restore] ([Date] DATETIME, [DBVersion] INTEGER, [Provider] INTEGER, [SWVersion] TEXT, [Comment] TEXT))sql"},
            {"SP500",
             R"sql(CREATE TABLE [SP500]([Friday] TEXT, [idWeek] INTEGER PRIMARY KEY, [TradingDays] SMALLINT, [FirstTradingDay] SMALLINT, [LastTradingDay] SMALLINT, [USPF] REAL, [DJIA] REAL, [USPM] REAL NOT NULL DEFAULT 0, [DJIAM] REAL NOT NULL DEFAULT 0))sql"},
            {"SP500_Constituents",
             R"sql(CREATE TABLE [SP500_Constituents] ([Symbol] TEXT, [Name] TEXT))sql"},
            {"Sectors",
             R"sql(CREATE TABLE [Sectors]([idSector] SMALLINT PRIMARY KEY, [Name] TEXT))sql"},
            {"Securities",
             R"sql(CREATE TABLE [Securities]([idSecurity] SMALLINT, [Name] TEXT))sql"},
            {"Settings", R"sql(CREATE TABLE [Settings]([HistoryStart] DATE, [RiskFreeRate] REAL NOT NULL DEFAULT (0.0266), [ADTLdays] INTEGER, [MaximumVoid] INTEGER, [VolatilitySmoothing] INTEGER, [HistoricalThreads] INTEGER, [URL_Yahoo] TEXT, [URL_SP500] TEXT, [ReferenceSymbol] TEXT, [ReferenceSymbolName] TEXT, [QuotesMAR] BOOLEAN DEFAULT False, [QuotesTableSize] INTEGER DEFAULT 0))sql"},
            {"SettingsUI",
             R"sql(CREATE TABLE [SettingsUI] ([PerformanceCurves] INTEGER DEFAULT 4095, [RandomPicks] INTEGER DEFAULT 500, [SelectSymbol] BOOLEAN DEFAULT FALSE, [Symbol] TEXT DEFAULT YHOO, [Calculation] INTEGER DEFAULT 0, [MainState] INTEGER, [MainTop] INTEGER, [MainLeft] INTEGER, [ChartsState] INTEGER, [ChartsTop] INTEGER, [ChartsLeft] INTEGER, [GUIOptions] INTEGER))sql"},
            {"StockExchange",
             R"sql(CREATE TABLE [StockExchange] ([idStockExchange] INTEGER PRIMARY KEY, [Name] TEXT, [FullName] TEXT))sql"},
            {"SymbolsPerWeek",
             R"sql(CREATE TABLE [SymbolsPerWeek] ([idWeek] INTEGER, [NrOfSymbols] INTEGER))sql"},
            {"UpdateErrors",
             R"sql(CREATE TABLE [UpdateErrors] ([Symbol] TEXT, [ErrorCode] INTEGER, [StatusCode] INTEGER, [Reason] Text, [Parser] TEXT, [Event] Text))sql"},
            {"UpdateStatistics",
             R"sql(CREATE TABLE [UpdateStatistics]([HTMLinvoked] INTEGER, [HTMLfailed] INTEGER, [CSVinvoked] INTEGER, [CSVfailed] INTEGER, [ProcesstimeSec] INTEGER, [ReceivedMB] REAL))sql"},
            {"Volatility", R"sql(CREATE TABLE [Volatility] ([Date] INTEGER, [Value] REAL))sql"},
            {"WatchLists",
             R"sql(CREATE TABLE [WatchLists] ([idWatchlist] INTEGER PRIMARY KEY, [Name] TEXT, [Size] INT))sql"},
            {"WatchlistDetails",
             R"sql(CREATE TABLE [WatchlistDetails] ([idWatchlist] INTEGER, [Symbol] TEXT))sql"},
            {"YahooUpdate",
             R"sql(CREATE TABLE [YahooUpdate] ([Updates] INTEGER DEFAULT 0, [State] INTEGER DEFAULT 0, [LastUpdate_Symbols] DATE DEFAULT 0, [LastUpdate_Historical] DATE DEFAULT 0, [LastUpdate_SP500Constituents] DATE DEFAULT 0, [InitDBsize] INTEGER DEFAULT 0, [Cookie] TEXT, [Crumb] TEXT, [Expires] DATE))sql"},
            {"ZAccount",
             R"sql(CREATE TABLE [ZAccount] ([Curve] TEXT, [Trade] CHAR, [idWeek] INTEGER, [Datum] TEXT, [Margin] REAL, [Cash] REAL, [CMV] REAL))sql"},
            {"ZLog",
             R"sql(CREATE TABLE [ZLog] ([Timestamp] DATETIME, [Caption] TEXT, [Comment] TEXT))sql"},
            {"ZLookup", R"sql(CREATE TABLE "ZLookup" ([Symbol] TEXT, [idMem] INTEGER))sql"},
            {"ZStocklist",
             R"sql(CREATE TABLE [ZStocklist] ([Curve] TEXT, [Trade] TEXT, [idWeek] INTEGER, [Datum] TEXT, [Symbol] TEXT, [N] REAL, [USP] REAL, [ASP] REAL, [CurrentPrice] REAL))sql"},
            {"ZSymbol_Prices",
             R"sql(CREATE TABLE [ZSymbol_Prices] ([Symbol] TEXT, [Date] TEXT, [DTL] REAL, [USP] REAL, [AdjClose] REAL, [CalcAdjClose] REAL, [Split] REAL, [DivPerShare] REAL, [DPSyahoo] REAL))sql"},
            {"ZSymbol_PricesNorm",
             R"sql(CREATE TABLE [ZSymbol_PricesNorm] ([Symbol] TEXT, [Date] TEXT, [DTL] REAL, [USP] REAL, [AdjClose] REAL, [CSplit] REAL, [CDivPerShare] REAL))sql"},
};

// Makes a new database at name inside dir. A new file reports deInitialized rather than deNoError,
// because it holds no companies yet.
std::string MakeDatabase(const orvtest::TTempDir& dir, const char* name = "test.db3") {
  std::string path = dir.File(name);
  EXPECT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  return path;
}

// Inserts count symbols S0, S1, … in a single transaction, reusing one prepared statement that is
// stepped and reset for each row.
void AddCompanies(const std::string& path, int count) {
  TSQLite3DatabaseExt db(path);
  TTransaction tr(db);
  auto st = db.Prepare("INSERT INTO Companies (Symbol) VALUES (?)");
  for (int i = 0; i < count; ++i) {
    st->Bind(1, "S" + std::to_string(i));
    st->StepAndReset();
  }
  tr.Commit();
}

}  // namespace

TEST(Schema, TableListMatchesTheFileFormat) {
  // The count is asserted first so that the loop cannot index kExpected past its end.
  ASSERT_EQ(std::size(kExpected), static_cast<size_t>(DBTablesCount));
  for (int i = 0; i < DBTablesCount; ++i) {
    SCOPED_TRACE(kExpected[i].Name);
    EXPECT_EQ(TableName(DBTableAt(i)), kExpected[i].Name);
    EXPECT_EQ(GetTableSQL(DBTableAt(i)), kExpected[i].SQL);
  }
}

TEST(Schema, NewDatabaseHoldsTheRequiredTablesVerbatim) {
  orvtest::TTempDir dir;
  std::string path = MakeDatabase(dir);
  TSQLite3DatabaseExt db(path);
  std::set<std::string> present;
  for (auto t = db.GetUniTable("SELECT name, sql FROM sqlite_master WHERE type='table'"); !t->Eof();
       t->Next()) {
    present.insert(t->FieldAsString(0));
  }
  // 26 of the 31 listed tables: creation makes every table whose name does not start with Z, plus
  // ZLog.
  EXPECT_EQ(present.size(), 26u);
  for (const auto& e : kExpected) {
    SCOPED_TRACE(e.Name);
    std::string name = e.Name;
    // The assertion checks both directions: each required table exists, and no other Z table was
    // created.
    bool required = name[0] != 'Z' || name == "ZLog";
    ASSERT_EQ(present.count(name), required ? 1u : 0u);
    if (required) {
      // The stored text is compared exactly, so any change in brackets, spacing or column order
      // fails.
      EXPECT_EQ(db.GetTableString("SELECT sql FROM sqlite_master WHERE name=?", name), e.SQL);
    }
  }
  EXPECT_EQ(TKovoTables::GetUserVersion(db), 1025);
  EXPECT_EQ(db.GetTableString("PRAGMA encoding;"), "UTF-16le");
}

TEST(Schema, KeyColumnsAndVersionTexts) {
  // The key column is not always the primary key. Companies keys on Exchange, and ZLog, which has
  // no key column, uses rowid.
  EXPECT_EQ(TableKey(TDBTables::dtCompanies), "Exchange");
  EXPECT_EQ(TableKey(TDBTables::dtGameplans), "idGameplan");
  EXPECT_EQ(TableKey(TDBTables::dtOutliers), "Symbol");
  EXPECT_EQ(TableKey(TDBTables::dtSP500), "idWeek");
  EXPECT_EQ(TableKey(TDBTables::dtZLog), "rowid");
  // The version keeps the major number in the high byte and the minor number in the low byte. 1025
  // is 0x0401, which reads "4.1", and 1024 is 0x0400, which reads "4.0".
  EXPECT_EQ(KovoVersion(), "4.1");
  EXPECT_EQ(VersionAsString(1024), "4.0");
  EXPECT_EQ(VersionAsString(1026), "4.2");
  EXPECT_EQ(TKovoTables::Version(), 1025);
}

TEST(Verify, Outcomes) {
  orvtest::TTempDir dir;
  // The version starts at 99 so that the check below shows Verify writes 0 when the file is
  // missing.
  std::uint16_t version = 99;
  EXPECT_EQ(TKovoTables::Verify(dir.File("missing.db3"), version), TKovoTableError::deNotFound);
  EXPECT_EQ(version, 0);
  // A folder is not a database file.
  EXPECT_EQ(TKovoTables::Verify(dir.Path().string(), version), TKovoTableError::deNotFound);

  std::string path = MakeDatabase(dir);
  EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deInitialized);
  EXPECT_EQ(version, 1025);

  // 1000 companies still count as a new database. The next insert makes 1001 rows and turns the
  // result into deNoError, so the threshold is more than 1000 rows.
  AddCompanies(path, 1000);
  EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    db.ExecSQL("INSERT INTO Companies (Symbol) VALUES (?)", "EXTRA");
  }
  EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deNoError);
  // With its flag set, Execute on a filled database of the current version also answers deNoError.
  EXPECT_EQ(TKovoTables::Execute(path, true), TKovoTableError::deNoError);

  // Versions one below and one above 1025 both give deVersion. The version read from the file is
  // still handed back, so a caller can name it.
  for (int v : {1024, 1026}) {
    {
      TSQLite3DatabaseExt db(path);
      TKovoTables::SetUserVersion(db, static_cast<std::uint16_t>(v));
    }
    EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deVersion);
    EXPECT_EQ(version, v);
  }
}

// A database of the current version that lacks two tables still verifies as deInitialized and
// checks as dkCurrent. The byte comparison shows that neither call writes; only the explicit
// CreateMissingTables call adds the tables.
TEST(Verify, ACheckNeverRepairsTheRepairDoes) {
  orvtest::TTempDir dir;
  std::string path = MakeDatabase(dir);
  {
    TSQLite3DatabaseExt db(path);
    db.ExecSQL("DROP TABLE Broker");
    db.ExecSQL("DROP TABLE Volatility");
  }
  const std::string before = orvtest::ReadFileBytes(path);
  std::uint16_t version = 0;
  EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deInitialized);
  EXPECT_EQ(CheckDatabaseFile(path).Kind, TDatabaseKind::dkCurrent);
  EXPECT_EQ(orvtest::ReadFileBytes(path), before);
  TSQLite3DatabaseExt db(path);
  TKovoTables::CreateMissingTables(db);
  EXPECT_TRUE(db.TableExists("Broker"));
  EXPECT_TRUE(db.TableExists("Volatility"));
}

// 4096 bytes of 'x' do not form an SQLite file. Verify and Execute with its flag set both throw,
// and the bytes are left exactly as they were, so the file is not replaced.
TEST(Verify, GarbageFileRaisesWithoutHarm) {
  orvtest::TTempDir dir;
  std::string path = dir.File("garbage.db3");
  std::string bytes(4096, 'x');
  orvtest::WriteFileBytes(path, bytes);
  std::uint16_t version = 0;
  EXPECT_THROW(TKovoTables::Verify(path, version), EDatabaseError);
  EXPECT_THROW(TKovoTables::Execute(path, true), EDatabaseError);
  EXPECT_EQ(orvtest::ReadFileBytes(path), bytes);
}

TEST(Create, ReplacesAnExistingFileAndRefusesFolders) {
  orvtest::TTempDir dir;
  // The path has two folders that do not exist yet; Execute creates them.
  std::string path = dir.File("sub/deeper/new.db3");
  orvtest::TTempDir other;
  EXPECT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  AddCompanies(path, 5);
  // Running creation again over a filled file replaces it, which is why Companies counts 0
  // afterwards.
  EXPECT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  {
    TSQLite3DatabaseExt db(path);
    EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM Companies;"), 0);
  }
  // A folder at the path is never deleted.
  std::filesystem::create_directories(dir.Path() / "afolder");
  orvtest::WriteFileBytes(dir.File("afolder/keep.txt"), "keep");
  // A folder at the target path gives deCreate, and the file inside it survives.
  EXPECT_EQ(TKovoTables::Execute(dir.File("afolder"), false), TKovoTableError::deCreate);
  EXPECT_EQ(orvtest::ReadFileBytes(dir.File("afolder/keep.txt")), "keep");
}

TEST(Info, ReadsTheRestoreRow) {
  orvtest::TTempDir dir;
  TRestoreInfo info;
  // A missing file and a new database without a Restore row both give deNotFound. Only a row that
  // is present fills the fields.
  EXPECT_EQ(TKovoTables::Info(info, dir.File("none.db3")), TKovoTableError::deNotFound);
  std::string path = MakeDatabase(dir);
  EXPECT_EQ(TKovoTables::Info(info, path), TKovoTableError::deNotFound);
  {
    TSQLite3DatabaseExt db(path);
    db.ExecSQL("INSERT INTO Restore VALUES (?,?,?,?,?)", 45000.5, 1025, 2, "4.4.4", "nightly");
  }
  ASSERT_EQ(TKovoTables::Info(info, path), TKovoTableError::deNoError);
  EXPECT_DOUBLE_EQ(info.Datum, 45000.5);
  EXPECT_EQ(info.DBVersion, 1025);
  EXPECT_EQ(info.Provider, 2);
  EXPECT_EQ(info.SWVersion, "4.4.4");
  EXPECT_EQ(info.Comment, "nightly");
}

TEST(Create, FileNamesAreTakenByteForByte) {
  orvtest::TTempDir dir;
  // Not valid UTF-8: a Latin-1 "ö" as found on older file systems.
  std::string path = dir.File("B\xf6rse.db3");
  // Creating and verifying both use the raw bytes of the name.
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  EXPECT_TRUE(std::filesystem::exists(path));
  std::uint16_t version = 0;
  EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deInitialized);
  EXPECT_EQ(version, 1025);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1u);  // no second file under a mangled name
}

namespace {

// Another program's connection that holds the file locked while it lives.
struct TLockHolder {
  // BEGIN EXCLUSIVE takes the lock at once, and it stays held until the transaction ends on this
  // connection.
  TSQLite3DatabaseExt Db;
  explicit TLockHolder(const std::string& APath) : Db(APath) { Db.ExecSQL("BEGIN EXCLUSIVE"); }
};

// Runs in the current folder ADir and returns to the previous one.
struct TInFolder {
  // This member is initialized before the constructor body changes folder, so it holds the folder
  // the test started in. The destructor goes back to it even when an assertion leaves the test
  // early.
  std::filesystem::path Old = std::filesystem::current_path();
  explicit TInFolder(const std::filesystem::path& ADir) { std::filesystem::current_path(ADir); }
  ~TInFolder() { std::filesystem::current_path(Old); }
};

}  // namespace

TEST(InUse, ALockedDatabaseIsNeverTakenForMissingNorReplaced) {
  orvtest::TTempDir dir;
  std::string path = MakeDatabase(dir);
  AddCompanies(path, 5);
  {
    TLockHolder other(path);
    std::uint16_t version = 0;
    // Verify and both forms of Execute report deInUse instead of treating the file as missing or
    // replacing it.
    EXPECT_EQ(TKovoTables::Verify(path, version), TKovoTableError::deInUse);
    EXPECT_EQ(TKovoTables::Execute(path, true), TKovoTableError::deInUse);
    EXPECT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInUse);
    // The holder commits before it goes out of scope, so the count below reads the data as the
    // other program left it.
    other.Db.ExecSQL("COMMIT");
  }
  // The other program's data is still there.
  TSQLite3DatabaseExt db(path);
  EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM Companies;"), 5);
  EXPECT_STREQ(KovoTableErrorReason(TKovoTableError::deInUse), "database is in use");
}

TEST(InUse, AFileThisUserMayNotOpenIsReportedAndKept) {
  orvtest::TTempDir dir;
  // Opening the folder lets the unprivileged child reach the file. With its permissions set to
  // none, the child may not open the file itself.
  orvtest::OpenToEveryone(dir.Path().string());
  std::string path = MakeDatabase(dir);
  AddCompanies(path, 5);
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // The lambdas return the enum as an int, because RunUnprivileged answers an int code.
  const int verify = orvtest::RunUnprivileged([&] {
    std::uint16_t version = 0;
    return static_cast<int>(TKovoTables::Verify(path, version));
  });
  const int create =
      orvtest::RunUnprivileged([&] { return static_cast<int>(TKovoTables::Execute(path, false)); });
  EXPECT_EQ(verify, static_cast<int>(TKovoTableError::deNoAccess));
  EXPECT_EQ(create, static_cast<int>(TKovoTableError::deNoAccess));
  // Owner read and write are restored so that this process can open the file and confirm the five
  // rows were kept.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  TSQLite3DatabaseExt db(path);
  EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM Companies;"), 5);
}

TEST(Create, SpecialNamesAreOrdinaryFilesAndEmptyIsRefused) {
  orvtest::TTempDir dir;
  // Runs inside the temporary folder, so the relative names below are created there.
  TInFolder here(dir.Path());
  // An empty name fails when the connection is opened, and Execute turns that failure into
  // deCreate.
  EXPECT_THROW(TSQLite3DatabaseExt(""), EDatabaseError);
  EXPECT_EQ(TKovoTables::Execute("", false), TKovoTableError::deCreate);
  for (const char* name : {":memory:", "file:x.db3", "file:y?mode=memory"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(TKovoTables::Execute(name, false), TKovoTableError::deInitialized);
    // Each name becomes a regular file with that literal name, so neither ":memory:" nor a "file:"
    // prefix is read specially.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / name));
    std::uint16_t version = 0;
    EXPECT_EQ(TKovoTables::Verify(name, version), TKovoTableError::deInitialized);
  }
  // No x.db3 exists, which shows that "file:x.db3" was not opened as a URI.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.db3"));
}

TEST(Create, AFolderNameLeavesNothingAndALinkKeepsPointing) {
  orvtest::TTempDir dir;
  // A name ending in a separator is a folder, not a database file.
  EXPECT_EQ(TKovoTables::Execute(dir.File("trail/"), false), TKovoTableError::deCreate);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "trail"));
  // A link to a database keeps pointing at the new one.
  std::string real = MakeDatabase(dir);
  AddCompanies(real, 3);
  std::string link = dir.File("link.db3");
  std::filesystem::create_symlink(real, link);
  // Creation through a link replaces the database the link points to, which is why Companies
  // counts 0 afterwards. The link itself stays a link.
  ASSERT_EQ(TKovoTables::Execute(link, false), TKovoTableError::deInitialized);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  TSQLite3DatabaseExt db(real);
  EXPECT_EQ(db.GetTableValue("SELECT COUNT(*) FROM Companies;"), 0);
}

TEST(Create, ALinkToAMissingFileStaysALinkAndTheFileIsMade) {
  orvtest::TTempDir dir;
  namespace fs = std::filesystem;
  // Links that point at files which do not exist yet. A relative target is resolved from the
  // link's folder, and its sub folder is created along the way.
  struct {
    const char* Name;
    fs::path Target;  // what the link holds
    std::string Made;
  } cases[] = {
      {"absolute", dir.File("a.db3"), dir.File("a.db3")},
      {"relative", "sub/b.db3", dir.File("sub/b.db3")},
      {"through a second link", "link-a.db3", dir.File("a2.db3")},
  };
  // a2.db3 does not exist yet, so the third case goes through two dangling links before the file
  // is made.
  fs::create_symlink(dir.File("a2.db3"), dir.File("link-a.db3"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string link = dir.File(std::string("to-") + c.Name + ".db3");
    fs::create_symlink(c.Target, link);
    ASSERT_EQ(TKovoTables::Execute(link, false), TKovoTableError::deInitialized);
    EXPECT_TRUE(fs::is_symlink(link));
    // The link's stored target is unchanged, so creation wrote to the file behind the link and did
    // not replace the link.
    EXPECT_EQ(fs::read_symlink(link), c.Target);
    EXPECT_TRUE(fs::is_regular_file(c.Made));
    std::uint16_t version = 0;
    EXPECT_EQ(TKovoTables::Verify(link, version), TKovoTableError::deInitialized);
  }
}

// What a file is, told by reading only: this program's database by its version
// and its tables, anything else not ours, and the file unchanged by the look.
TEST(CheckDatabaseFile, TellsOurFilesFromOthersWithoutChangingThem) {
  orvtest::TTempDir dir;
  const std::string current = MakeDatabase(dir);
  // variant copies the current database and alters the copy. foreign builds a fresh SQLite file
  // from scratch, because opening a missing path creates it.
  auto variant = [&](const std::string& AName, const std::vector<std::string>& ASql) {
    const std::string path = dir.File(AName);
    std::filesystem::copy_file(current, path);
    TSQLite3DatabaseExt db(path);
    for (const std::string& s : ASql) db.ExecSQL(s);
    return path;
  };
  auto foreign = [&](const std::string& AName, const std::vector<std::string>& ASql) {
    const std::string path = dir.File(AName);
    TSQLite3DatabaseExt db(path);
    for (const std::string& s : ASql) db.ExecSQL(s);
    return path;
  };
  orvtest::WriteFileBytes(dir.File("empty.db3"), "");
  orvtest::WriteFileBytes(dir.File("garbage.db3"), std::string(4096, 'x'));
  struct Case {
    const char* What;
    std::string Path;
    TDatabaseKind Kind;
    std::uint16_t Version;
    const char* Reason;  // a part of it; "" for none
  };
  // Version 777 is 0x0309 and reads "3.9". A database renamed so that Quotes becomes Quotes_Backup
  // still counts as current. A 4.0 database may lack Broker but not Quotes.
  const Case cases[] = {
      {"missing", dir.File("none.db3"), TDatabaseKind::dkMissing, 0, ""},
      {"folder", dir.Path().string(), TDatabaseKind::dkMissing, 0, ""},
      {"empty file", dir.File("empty.db3"), TDatabaseKind::dkNotOurs, 0, "no tables"},
      {"/dev/null", "/dev/null", TDatabaseKind::dkNotOurs, 0, "no tables"},
      {"no database", dir.File("garbage.db3"), TDatabaseKind::dkNotOurs, 0, "not a database"},
      {"foreign", foreign("notes.db3", {"CREATE TABLE notes (t TEXT)"}), TDatabaseKind::dkNotOurs,
       0, "Companies is missing"},
      {"foreign of our version",
       foreign("notes41.db3", {"CREATE TABLE notes (t TEXT)", "PRAGMA user_version=1025"}),
       TDatabaseKind::dkNotOurs, 1025, "Companies is missing"},
      {"current", current, TDatabaseKind::dkCurrent, 1025, ""},
      {"collection running",
       variant("collecting.db3", {"ALTER TABLE Quotes RENAME TO Quotes_Backup"}),
       TDatabaseKind::dkCurrent, 1025, ""},
      {"4.0", variant("old.db3", {"PRAGMA user_version=1024", "DROP TABLE Broker"}),
       TDatabaseKind::dkOlder, 1024, ""},
      {"4.0 without its quotes",
       variant("oldnoquotes.db3", {"PRAGMA user_version=1024", "DROP TABLE Quotes"}),
       TDatabaseKind::dkNotOurs, 1024, "Quotes is missing"},
      {"ours without a version", variant("v0.db3", {"PRAGMA user_version=0"}),
       TDatabaseKind::dkNotOurs, 0, "version is 0.0"},
      {"3.9", variant("v39.db3", {"PRAGMA user_version=777"}), TDatabaseKind::dkNotOurs, 0x0309,
       "version is 3.9"},
      {"newer", variant("v42.db3", {"PRAGMA user_version=1026"}), TDatabaseKind::dkNewer, 1026, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // For the missing case and the folder case this is false, so no snapshot is taken.
    const bool file = DatabaseFileExists(c.Path);
    const std::string before = file ? orvtest::ReadFileBytes(c.Path) : "";
    const TDatabaseFileCheck check = CheckDatabaseFile(c.Path);
    EXPECT_EQ(check.Kind, c.Kind);
    EXPECT_EQ(check.Version, c.Version);
    // find("") returns 0, so an empty Reason accepts any text.
    EXPECT_NE(check.Reason.find(c.Reason), std::string::npos) << check.Reason;
    if (file) {
      EXPECT_EQ(orvtest::ReadFileBytes(c.Path), before);
    }
    // A missing file is not created by the look.
    EXPECT_EQ(std::filesystem::exists(c.Path), file || std::filesystem::is_directory(c.Path));
  }
  // The text names the path it was given.
  EXPECT_EQ(NotOurDatabaseText("/x/y.db3"), "/x/y.db3 is not an Orvandel database");
}

TEST(CheckDatabaseFile, AFileLockedByAnotherConnectionIsInUse) {
  orvtest::TTempDir dir;
  const std::string path = MakeDatabase(dir);
  TSQLite3DatabaseExt holder(path);
  // The insert makes the exclusive transaction hold a pending write. The check below then sees a
  // locked file even though the holder is a connection in this same process.
  holder.ExecSQL("BEGIN EXCLUSIVE");
  holder.ExecSQL("INSERT INTO ZLog (Caption) VALUES ('held')");
  EXPECT_EQ(CheckDatabaseFile(path).Kind, TDatabaseKind::dkInUse);
  // The holder is this very process, which the text never names.
  EXPECT_EQ(DatabaseInUseText(path), "The database is in use by another program");
  // Once the holder rolls back, the same file checks as current again.
  holder.ExecSQL("ROLLBACK");
  EXPECT_EQ(CheckDatabaseFile(path).Kind, TDatabaseKind::dkCurrent);
}
