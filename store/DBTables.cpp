/*
 * Maps each TDBTables enumerator to its table name, key column and CREATE TABLE statement, all
 * held in a single static array. The array position of each entry is the enumerator's ordinal.
 * TableName, GetTableSQL and TableKey each return a reference into that array, so the strings stay
 * valid for the program's lifetime. Required separates the tables a new or repaired file must
 * contain from the optional working tables whose names begin with Z, with the exception of ZLog.
 */
#include "store/DBTables.h"

#include <array>

namespace orv {

namespace {

// One table's definition. Its position in the array decides which enumerator it belongs to, so the
// entries have to keep the order of TDBTables.
struct TTableDef {
  std::string Name;
  // The column TableKey answers with: rowid for most tables, and otherwise a named column such as
  // idGameplan or Symbol.
  std::string Key;
  // The statement is executed as written when a table is created, so a change here changes the
  // layout of every file created afterwards.
  std::string SQL;
};

// The array is built once, on the first call. Later calls return the same object, which keeps the
// returned references stable.
const std::array<TTableDef, DBTablesCount>& Tables() {
  // Entry n describes enumerator n. For example, entry 0 is Broker for dtBroker and entry 30 is
  // ZSymbol_PricesNorm for dtZSymbol_PricesNorm, which makes 31 entries to match DBTablesCount.
  static const std::array<TTableDef, DBTablesCount> defs{{
      {"Broker", "rowid",
       "CREATE TABLE [Broker] ([Active] BOOLEAN, [Name] TEXT, [TransactionCosts] REAL, "
       "[InitialMarginRequirement] INTEGER, [StockBorrowingCosts] REAL, [ShareCollateralRatio] "
       "INTEGER, [DividendTax] INTEGER)"},
      {"Companies", "Exchange",
       "CREATE TABLE [Companies]([Symbol] TEXT CONSTRAINT [sqlite_autoindex_Companies_1] PRIMARY "
       "KEY, [Exchange] SMALLINT, [idSector] SMALLINT, [idIndustry] SMALLINT, [idSecurity] "
       "SMALLINT, [ADR] BOOLEAN, [bExchange] INTEGER, [bSector] INTEGER, [bSecurity] INTEGER, "
       "[Name] TEXT)"},
      {"CompanyHistory", "rowid",
       "CREATE TABLE [CompanyHistory] ([Symbol] TEXT, [Status] INTEGER DEFAULT 0, [HistoryStart] "
       "DATE DEFAULT 0, [HistoryEnd] DATE DEFAULT 0, [RiskData] BLOB)"},
      {"DBdates", "rowid", "CREATE TABLE [DBdates]([sectors] DATE, [companies] DATE)"},
      {"DJIA_Constituents", "rowid",
       "CREATE TABLE [DJIA_Constituents]([Symbol] TEXT, [Name] TEXT)"},
      {"Gameplans", "idGameplan",
       "CREATE TABLE [Gameplans] ([idGameplan] INTEGER NOT NULL PRIMARY KEY ON CONFLICT REPLACE, "
       "[Name] TEXT, [Date] DATETIME, [Watchlist] BLOB, [Rules] BLOB, [Risks] BLOB, [WorstRun] "
       "BLOB, [Backtest] BLOB, [Weighting] BLOB)"},
      {"Industries", "idIndustry",
       "CREATE TABLE [Industries]([idIndustry] SMALLINT PRIMARY KEY, [idSector] SMALLINT, [Name] "
       "TEXT)"},
      {"Outliers", "Symbol",
       "CREATE TABLE [Outliers] ([Symbol] TEXT, [HistoryStart] TEXT, [NotActive] BOOLEAN, [Zero] "
       "BOOLEAN, [Void] BOOLEAN, [Interpolated] INTEGER, [Jump] INTEGER, [AdjClose] INTEGER, "
       "[OddOneOut] TEXT, [StockDividendErrors] INTEGER, CONSTRAINT [sqlite_autoindex_Outliers_1] "
       "PRIMARY KEY ([Symbol]) ON CONFLICT REPLACE)"},
      {"Provider", "rowid",
       "CREATE TABLE [Provider] ([idProvider] INTEGER DEFAULT 0, [Name] TEXT DEFAULT '')"},
      {"Quotes", "rowid",
       "CREATE TABLE [Quotes]([idWeek] INTEGER, [Symbol] TEXT, [WeekStatus] CHAR, [ADTL] REAL, "
       "[USPM] REAL, [ASPM] REAL, [CSplitM] REAL, [CDivM] REAL, [USPF] REAL, [ASPF] REAL, "
       "[CSplitF] REAL, [CDivF] REAL, [Risk] REAL, [MAR] REAL DEFAULT 0)"},
      {"Restore", "rowid",
       "CREATE TABLE [Restore] ([Date] DATETIME, [DBVersion] INTEGER, [Provider] INTEGER, "
       "[SWVersion] TEXT, [Comment] TEXT)"},
      {"SP500", "idWeek",
       "CREATE TABLE [SP500]([Friday] TEXT, [idWeek] INTEGER PRIMARY KEY, [TradingDays] SMALLINT, "
       "[FirstTradingDay] SMALLINT, [LastTradingDay] SMALLINT, [USPF] REAL, [DJIA] REAL, [USPM] "
       "REAL NOT NULL DEFAULT 0, [DJIAM] REAL NOT NULL DEFAULT 0)"},
      {"SP500_Constituents", "rowid",
       "CREATE TABLE [SP500_Constituents] ([Symbol] TEXT, [Name] TEXT)"},
      {"Sectors", "idSector",
       "CREATE TABLE [Sectors]([idSector] SMALLINT PRIMARY KEY, [Name] TEXT)"},
      {"Securities", "rowid", "CREATE TABLE [Securities]([idSecurity] SMALLINT, [Name] TEXT)"},
      {"Settings", "rowid",
       "CREATE TABLE [Settings]([HistoryStart] DATE, [RiskFreeRate] REAL NOT NULL DEFAULT "
       "(0.0266), [ADTLdays] INTEGER, [MaximumVoid] INTEGER, [VolatilitySmoothing] INTEGER, "
       "[HistoricalThreads] INTEGER, [URL_Yahoo] TEXT, [URL_SP500] TEXT, [ReferenceSymbol] TEXT, "
       "[ReferenceSymbolName] TEXT, [QuotesMAR] BOOLEAN DEFAULT False, [QuotesTableSize] INTEGER "
       "DEFAULT 0)"},
      {"SettingsUI", "rowid",
       "CREATE TABLE [SettingsUI] ([PerformanceCurves] INTEGER DEFAULT 4095, [RandomPicks] INTEGER "
       "DEFAULT 500, [SelectSymbol] BOOLEAN DEFAULT FALSE, [Symbol] TEXT DEFAULT YHOO, "
       "[Calculation] INTEGER DEFAULT 0, [MainState] INTEGER, [MainTop] INTEGER, [MainLeft] "
       "INTEGER, [ChartsState] INTEGER, [ChartsTop] INTEGER, [ChartsLeft] INTEGER, [GUIOptions] "
       "INTEGER)"},
      {"StockExchange", "idStockExchange",
       "CREATE TABLE [StockExchange] ([idStockExchange] INTEGER PRIMARY KEY, [Name] TEXT, "
       "[FullName] TEXT)"},
      {"SymbolsPerWeek", "rowid",
       "CREATE TABLE [SymbolsPerWeek] ([idWeek] INTEGER, [NrOfSymbols] INTEGER)"},
      {"UpdateErrors", "rowid",
       "CREATE TABLE [UpdateErrors] ([Symbol] TEXT, [ErrorCode] INTEGER, [StatusCode] INTEGER, "
       "[Reason] Text, [Parser] TEXT, [Event] Text)"},
      {"UpdateStatistics", "rowid",
       "CREATE TABLE [UpdateStatistics]([HTMLinvoked] INTEGER, [HTMLfailed] INTEGER, [CSVinvoked] "
       "INTEGER, [CSVfailed] INTEGER, [ProcesstimeSec] INTEGER, [ReceivedMB] REAL)"},
      {"Volatility", "rowid", "CREATE TABLE [Volatility] ([Date] INTEGER, [Value] REAL)"},
      {"WatchLists", "idWatchlist",
       "CREATE TABLE [WatchLists] ([idWatchlist] INTEGER PRIMARY KEY, [Name] TEXT, [Size] INT)"},
      {"WatchlistDetails", "rowid",
       "CREATE TABLE [WatchlistDetails] ([idWatchlist] INTEGER, [Symbol] TEXT)"},
      {"YahooUpdate", "rowid",
       "CREATE TABLE [YahooUpdate] ([Updates] INTEGER DEFAULT 0, [State] INTEGER DEFAULT 0, "
       "[LastUpdate_Symbols] DATE DEFAULT 0, [LastUpdate_Historical] DATE DEFAULT 0, "
       "[LastUpdate_SP500Constituents] DATE DEFAULT 0, [InitDBsize] INTEGER DEFAULT 0, [Cookie] "
       "TEXT, [Crumb] TEXT, [Expires] DATE)"},
      {"ZAccount", "rowid",
       "CREATE TABLE [ZAccount] ([Curve] TEXT, [Trade] CHAR, [idWeek] INTEGER, [Datum] TEXT, "
       "[Margin] REAL, [Cash] REAL, [CMV] REAL)"},
      {"ZLog", "rowid",
       "CREATE TABLE [ZLog] ([Timestamp] DATETIME, [Caption] TEXT, [Comment] TEXT)"},
      {"ZLookup", "rowid", "CREATE TABLE \"ZLookup\" ([Symbol] TEXT, [idMem] INTEGER)"},
      {"ZStocklist", "rowid",
       "CREATE TABLE [ZStocklist] ([Curve] TEXT, [Trade] TEXT, [idWeek] INTEGER, [Datum] TEXT, "
       "[Symbol] TEXT, [N] REAL, [USP] REAL, [ASP] REAL, [CurrentPrice] REAL)"},
      {"ZSymbol_Prices", "rowid",
       "CREATE TABLE [ZSymbol_Prices] ([Symbol] TEXT, [Date] TEXT, [DTL] REAL, [USP] REAL, "
       "[AdjClose] REAL, [CalcAdjClose] REAL, [Split] REAL, [DivPerShare] REAL, [DPSyahoo] REAL)"},
      {"ZSymbol_PricesNorm", "rowid",
       "CREATE TABLE [ZSymbol_PricesNorm] ([Symbol] TEXT, [Date] TEXT, [DTL] REAL, [USP] REAL, "
       "[AdjClose] REAL, [CSplit] REAL, [CDivPerShare] REAL)"},
  }};
  return defs;
}

// at() checks the ordinal, so a value cast from outside 0..30 throws std::out_of_range instead of
// reading past the array.
const TTableDef& Def(TDBTables t) { return Tables().at(static_cast<size_t>(t)); }

}  // namespace

const std::string& TableName(TDBTables ATable) { return Def(ATable).Name; }
const std::string& GetTableSQL(TDBTables ATable) { return Def(ATable).SQL; }
const std::string& TableKey(TDBTables ATable) { return Def(ATable).Key; }

// For example, "Broker" and "ZLog" are required, while "ZAccount" and "ZStocklist" are not.
bool Required(TDBTables ATable) {
  const std::string& n = TableName(ATable);
  // The empty-name test guards the n[0] access, and it counts a nameless entry as required.
  return n.empty() || n[0] != 'Z' || ATable == TDBTables::dtZLog;
}

}  // namespace orv
