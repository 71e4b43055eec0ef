// TPMDatabase: the program's one database object. Every read and write of the
// database file goes through its operations; each holds the SQL it runs and
// binds every outside value as a statement parameter.
//
// One object is shared by the user-interface thread and the workers of a data
// collection. Its lock serialises the quote writes and the diagnostic log;
// the other operations are called by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Provider.h"
#include "core/StringNumberList.h"
#include "core/TradeDate.h"
#include "store/Broker.h"
#include "store/Companies.h"
#include "store/CompanyHistory.h"
#include "store/Cookie.h"
#include "store/DBTables.h"
#include "store/GameplanRow.h"
#include "store/Outliers.h"
#include "store/PointSeries.h"
#include "store/SP500WeekData.h"
#include "store/SQLite3Database.h"
#include "store/Settings.h"
#include "store/ShareWeekData.h"
#include "store/SymbolLists.h"
#include "store/UpdateRecords.h"
#include "store/Watchlist.h"

namespace orv {

class TSymbolLookupList;
struct TRestoreInfo;

// The size and modification time of a symbol's price file when its data was
// last read (the "Price files" provider): an unchanged file is not read again.
struct TPriceFileStamp {
  std::string Symbol;
  std::int64_t Size = 0;
  std::int64_t MTime = 0;  // nanoseconds since the epoch

  bool operator==(const TPriceFileStamp&) const = default;
};

class TPMDatabase : public TSQLite3DatabaseExt {
 public:
  // Opens AFileName, or the configured database path when it is empty;
  // raises "Database not found: '%s'" when no file is there. Then AfterRestore.
  explicit TPMDatabase(const std::string& AFileName = {});
  ~TPMDatabase() override;

  const std::string& Filename() const { return FileName(); }
  // The cached settings rows; SettingsSave / SettingsUISave store them.
  TFSettings& Settings() { return fSettings; }
  TFSettingsUI& SettingsUI() { return fSettingsUI; }
  // The active broker profile.
  const TFBroker& Broker() const { return FBroker; }
  TProvider Provider() const { return FProvider; }
  const TCookie& YahooCookie() const { return FYahooCookie; }
  TSymbolLookupList* SymbolLookup() const { return fSymbolLookup; }
  void SetSymbolLookup(TSymbolLookupList* ASymbolLookup) { fSymbolLookup = ASymbolLookup; }

  // Reloads everything the object caches from the file (at creation, after a
  // restore, at the start of an upgrade).
  void AfterRestore();

  // The object's lock (re-entrant). TLock holds it for a scope.
  void Lock() { FCS.lock(); }
  void Unlock() { FCS.unlock(); }
  using TLock = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex& Mutex() { return FCS; }

  // ---- generic table operations
  // 0 for a table that does not exist.
  int TableSize(TDBTables ATable);
  int TableSize(const std::string& AName);
  // Empties the table when it exists; emptying Quotes also empties CompanyHistory.
  void ClearTable(const std::string& AName);
  void ClearTable(TDBTables ATable);
  // The sorted table names; false (and empty) when the Restore row is missing.
  bool TableList(std::vector<std::string>& AList);
  std::int64_t GetDiskSize() const;
  std::int64_t GetInitialDiskSize();
  // Adds SP500's Monday columns to older files.
  void UpdateVersion();
  // Brings the tables of a current file to the current layout: the missing
  // required tables, SP500's Monday columns and the newer Settings columns.
  // Only a collection of the current version and the upgrade call it; opening
  // a file never changes its tables.
  void RepairTables();

  // ---- backup description and housekeeping
  // Stamps AInfo (now, provider, the file's version, program version) and
  // makes it the Restore row; AInfo's comment is kept.
  void RestoreSave(TRestoreInfo& AInfo);
  // RestoreSave in two steps: stamping (the backup copy is described with it
  // first) and making AInfo the Restore row unchanged (once the copy stands).
  void RestoreStamp(TRestoreInfo& AInfo);
  void RestoreWrite(const TRestoreInfo& AInfo);
  // False when there is no Restore row.
  bool RestoreLoad(TRestoreInfo& AInfo);
  // Compacts the file once it has grown beyond three times its size after the
  // last compaction (VacuumDue) and records the new size; true when compacted.
  // A failed VACUUM raises and leaves the file and the recorded size as they were.
  bool Vacuum();
  static bool VacuumDue(std::int64_t AInitialSize, std::int64_t ACurrentSize);
  // Only the engine's exact single answer "ok" passes; ALines gets its lines.
  bool IntegrityCheck(std::vector<std::string>* ALines = nullptr);

  // ---- version
  std::uint16_t GetUserVersion();
  std::uint16_t UserVersion() { return GetUserVersion(); }
  // Also writes the value into the Restore row when there is one.
  void SetUserVersion(std::uint16_t AValue);
  // The YahooUpdate row exists (a data collection was started).
  bool GetInitialized();
  bool Initialized() { return GetInitialized(); }
  // Empties YahooUpdate whatever the value: the database counts as not collected.
  void SetInitialized(bool AValue);

  // ---- table backups (T -> T_Backup)
  static std::string BackupName(TDBTables ATable);
  bool BackupCreate(TDBTables ATable);
  bool BackupDestroy(TDBTables ATable);
  bool BackupAvailable(TDBTables ATable);

  // ---- quotes and company histories
  // Writes one symbol's weeks (item w as week w) in one transaction under the
  // lock. With ADebug the target is the diagnostic table ZSymbol_Quotes.
  void QuotesSave(const TSymbol& ASymbol, const TShareDataList* AQuotes, bool ADebug = false);
  // Writes the weeks of several symbols in one transaction under the lock: a
  // commit waits for the disk, so a collection writes many symbols to one.
  struct TSymbolWeeks {
    TSymbol Symbol;
    const TShareDataList* Weeks;
  };
  void QuotesSave(const std::vector<TSymbolWeeks>& ASymbols);
  bool QuotesBackupCreate();
  bool QuotesBackupDestroy();

  // ---- a data collection under way
  // What back tests, portfolio selections and exports answer meanwhile.
  static constexpr const char* CollectionUnfinishedText =
      "A data collection is running or was interrupted: finish it first (orvandel-cli update DB, "
      "or Update in the window)";
  // The weekly quotes are being replaced: a collection's backup of the quote
  // tables exists, or a first collection has stored weeks but no company
  // histories yet. Only the quotes manager reads such a file consistently.
  bool CollectionUnfinished();
  // Whether the file at AFileName shows a collection under way (a backup of
  // the quote tables, or a stored stage other than usDone), waiting a while
  // for another program's lock; false when it cannot tell.
  static bool CollectionUnderway(const std::string& AFileName);
  // The failure is another connection's lock on the file.
  static bool IsLockConflict(const EDatabaseError& AError);
  // How long a reader waits for a collection's write to end (a collection
  // itself waits as long for its readers).
  static constexpr int CollectionLockWaitMs = 10000;
  // First history start and last history end over all symbols (idWatchlist
  // -1) or a watch list's; answers whether the end is a valid date.
  bool QuotesHistoryPeriod(TTradeDate& ADateStart, TTradeDate& ADateEnd, int AidWatchlist = -1,
                           bool AFromBackup = false);
  std::int64_t QuotesMemoryUsage();
  std::unique_ptr<TCompanyHistoryList> CreateHistoryList(TCompanyOrderType AOrderBy,
                                                         const TSymbol& ASymbol = {},
                                                         bool AFromBackup = false);
  // Sorts AList by symbol and replaces CompanyHistory with it.
  void SaveHistoryList(TCompanyHistoryList& AList);
  void OutlierSave(const TOutlierlist& AList);

  // ---- index weeks
  int SP500LastWeek();
  bool SP500Load(TSP500WeekData& AData);
  void SP500Save(const TSP500WeekData& AData);
  void SP500Save(int ALastTradingDay, int ALastWeek);
  TTradeDate SP500LastTradingday();

  // ---- symbols per week
  bool SymbolsPerWeekSave();
  bool SymbolsPerWeekLoad(TSymbolsPerWeekList& AList, bool AFromBackup = false);
  bool SymbolsPerWeekLoad(TPointSeries& ASeries);

  // ---- data-collection state and results (YahooUpdate and friends)
  void Updates_Defaults();
  void Updates_Init(bool AIncludeSymbols, bool AIncludeSP500);
  void SetYahooUpdates(int AUpdates);
  bool Updates_ToDo(TYahooUpdates AUpdate);
  TYahooUpdateState Updates_State();
  void SetUpdateState(TYahooUpdateState AValue);
  void Updates_SetLastUpdateCompanies();
  void Updates_SetLastUpdateHistorical();
  void Updates_SetLastUpdateSP500();
  void Updates_SetInitDBsize();
  TDateTime Updates_GetLastUpdateHistorical();
  TFYahooUpdate YahooUpdateLoad();
  TTradeDate YahooUpdateDate();
  void UpdateErrorsSave(TUpdateErrorList& AList);
  void UpdateStatisticsSave(const TFUpdateStatistics& AStatistics);
  void UpdateStatisticsLoad(TFUpdateStatistics& AStatistics);
  // The as-of day of the stored data (UpdateStatistics.AsOfDate); empty when
  // the data runs up to the newest day or the file has no such column.
  TTradeDate DataAsOf();
  // Stored at the start of a collection, so that its index series and prices
  // and a resumed run use it; the column is added only for a date, so files
  // never collected as of a day keep their layout.
  void DataAsOfSave(TTradeDate AAsOf);
  bool YahooCookieLoad(TCookie& ACookie);
  void YahooCookieSave(const TCookie& ACookie, bool AClear);

  // ---- other tables
  bool VolatilitySave(const TPointSeries& ASeries);
  bool VolatilityLoad(TPointSeries& ASeries);
  bool DBdatesLoad(TFDBdates& ADates);
  void DBdatesSave(const TFDBdates& ADates);
  TProvider GetProvider();
  // Another provider than the stored one drops the price-file stamps.
  void ProviderSave(TProvider AProvider);
  // Empties every table, keeping the provider: a database taken into use.
  void ProviderInit();
  static const char* ProviderName(TProvider AProvider);

  // ---- the "Price files" provider; its tables exist only in files that use it
  static constexpr const char* PriceFilesTable = "PriceFiles";
  static constexpr const char* PriceFolderTable = "PriceFolder";
  // The folder of the price files; empty when none was chosen.
  std::string PriceFolder();
  // Another folder than the stored one drops the stamps: its files are read anew.
  void PriceFolderSave(const std::string& AFolder);
  // What the folder, the catalogue and the calendar were at the end of the
  // last collection that read them all (empty: unknown); the same again
  // means nothing new to collect.
  std::string PriceFolderSignature();
  void PriceFolderSignatureSave(const std::string& ASignature);
  // The stamps of the files the stored data was read from, sorted by symbol.
  std::vector<TPriceFileStamp> PriceFileStampsLoad();
  // Replaces every stamp and the folder's signature (empty: unknown), in one
  // transaction.
  void PriceFileStampsSave(const std::vector<TPriceFileStamp>& AStamps,
                           const std::string& ASignature = std::string());

  // ---- diagnostic log
  void ZLog(const std::string& ACaption, const std::string& AComment);
  // Everything, or the oldest rows beyond 200.
  void ZLogClear(bool AEraseAll);
  void ZStocklistClear();
  // Reserved diagnostic writers: this version writes nothing.
  template <typename... A>
  void ZAccountSave(const A&...) {}
  template <typename... A>
  void ZAccountClear(const A&...) {}
  template <typename... A>
  void ZStocklistSave(const A&...) {}
  template <typename... A>
  void ZSymbol_Clear(const A&...) {}
  template <typename... A>
  void ZSymbol_OutlierSave(const A&...) {}
  template <typename... A>
  void ZSymbol_PricesSave(const A&...) {}
  template <typename... A>
  void ZSymbol_PricesNormSave(const A&...) {}
  template <typename... A>
  void ZSymbol_UpdateErrorSave(const A&...) {}
  template <typename... A>
  void ZQuotesLookupSave(const A&...) {}

  static constexpr int ZLogMaxRows = 200;

  // ==== catalogue, watch lists, brokers, game plans, settings

  // ---- keys and names
  // The table's key column for the first row of that name; 0 when unknown
  // (with AMake the row is created). -1 for the general watch list.
  int GetKey(TDBTables ATable, const std::string& AName, bool AMake);
  std::string GetName(TDBTables ATable, int AKey);
  // Every row as (name, key); AOrderBy is a column name the program chooses.
  int GetNames(TStringNumberList& AItems, TDBTables ATable, const std::string& AOrderBy = {});

  // ---- companies
  void CompaniesSave(TCompanyList& AList);
  void CompaniesAdd(TCompanyList& AList);
  void CompaniesAdd(TSymbolSortList& AList);
  bool CompaniesLoad(TCompanyList& AList, bool AWithDataOnly);
  bool CompaniesLoadIncomplete(TCompanyList& AList);
  void CompanyUpdate(const TFCompanies& ACompany);
  bool SymbolExists(const TSymbol& ASymbol, bool AHasData);
  bool SymbolLoad(std::string& AName, const TSymbol& ASymbol, bool ADataAvail);
  // Appends the companies of one industry; AExchanges "NONE" adds nothing.
  int Symbols_Load(TSymbolInfoList& AList, int AidIndustry, const std::string& AExchanges,
                   bool ASP500only);
  int SymbolsLoadForUpdate(TSymbolSortList& AList);

  // ---- index constituents
  void SP500ConstituentsUpdate(TSymbolInfoList& AList);
  void SP500ConstituentsVerify();
  void DJIAConstituentsUpdate(TSymbolInfoList& AList);
  int SymbolsSP500Load(TSymbolSortList& AList);
  int SymbolsDJIALoad(TSymbolSortList& AList);

  // ---- lookup lists
  void StockExchangeSave();
  bool StockExchangeLoad(TStringNumberList& AExchanges);
  int StockExchangeCount();
  bool SectorsLoad(TStringNumberList& ASectors);
  bool IndustriesLoad(TStringNumberList& AIndustries);
  // Appends the industries of one sector, ordered by name.
  void IndustriesLoad(TStringNumberList& AIndustries, int ASector);
  bool SectorsAndIndustriesLoad(TStringNumberList& ASectors, TStringNumberList& AIndustries);
  // Replaces the tables whose list is given (nullptr: left alone).
  void SectorsAndIndustriesSave(const TStringNumberList* ASectors,
                                const TStringNumberList* AIndustries);
  void SecuritiesSave(const TStringNumberList& ASecurities);
  bool SecuritiesLoad(TStringNumberList& ASecurities);
  int SectorCount();
  int SecurityCount();
  int IndustriesMaxID();

  // ---- watch lists (id -1: the general watch list)
  int WatchlistID(const std::string& AName);
  std::string WatchlistName(int AId);
  int WatchlistName(TStringNumberList& AItems);
  // Answers the list's id; unknown symbols are added to the catalogue.
  int WatchlistSave(const std::string& AName, TSymbolSortList& ADetails);
  void WatchlistDelete(const std::string& AName);
  bool WatchlistGameplans(const std::string& AName, std::vector<std::string>& AList);
  bool WatchlistDetails(TSymbolSortList& AList, int AWatchlistID);
  // The symbols with a stored history (only active ones unless AInclNotActive).
  void WatchlistLoad(TSymbolSortList& ADetails, int AWatchlistID, bool AInclNotActive);
  bool WatchlistLoad(TSymbolInfoList& AList, int AWatchlistID);
  bool WatchlistLoad(TSymbolInfoList& AList, int AWatchlistID, TWatchlistSummaryItem AItem);
  int WatchlistSize(int AidWatchlist, bool AHDonly);
  bool WatchlistSummary(TWatchlistSummary& ASummary, int AidWatchlist);
  // The screening statement of a game plan's watch-list part (symbols or count).
  static std::string WatchlistQuery(const TGPWatchlist& ADetails, bool AGetCount);
  int WatchlistLoad(TSymbolSortList& AList, const TGPWatchlist& ADetails);
  int WatchlistSize(const TGPWatchlist& ADetails);

  // ---- brokers
  bool BrokerLoad(TFBroker& ABroker, const std::string& AName);
  void BrokerSave(TFBroker& ABroker, bool ASetAsActive);
  void BrokerDelete(const std::string& AName);
  bool BrokerSelect(const std::string& AName);
  bool BrokerSelect();

  // ---- game plans
  bool GameplanSave(TGameplanRow& AData, bool AChanged);
  bool GameplanLoad(TGameplanRow& AData, int AId, std::string& AWarning);
  void GameplanDelete(const std::string& AName);
  int GameplanID(const std::string& AName);

  // ---- settings rows
  bool SettingsLoad(TFSettings& ASettings);
  void SettingsSave(const TFSettings& ASetting);
  void SettingsUILoad();
  void SettingsUISave();

 private:
  static const std::string& T(TDBTables ATable) { return TableName(ATable); }
  // First column of the first row as a real; 0 without a row.
  template <typename... Args>
  double GetTableDouble(std::string_view ASQL, const Args&... AArgs) {
    TSQLiteUniTable t(*this, ASQL, AArgs...);
    return t.Eof() ? 0.0 : t.FieldAsDouble(0);
  }
  // Writes the current date-time into one column of YahooUpdate's row.
  void UpdateNow(const char* AColumn);
  // The insert of one symbol's weeks into ATable (see QuoteWeeksTable.h).
  std::unique_ptr<TSQLite3Statement> PrepareQuotesInsert(const std::string& ATable);
  // The provider row without a transaction of its own.
  void WriteProvider(TProvider AProvider);
  // Reloads the cached settings (after a statistics save).
  void ReloadSettings();

  // Adds every watch-list symbol the catalogue lacks.
  void AddMissingWatchlistSymbols();
  void ConstituentsWrite(TDBTables ATable, TSymbolInfoList& AList);

  std::recursive_mutex FCS;
  // Whether quote_weeks is registered on this connection.
  bool FQuoteWeeksTable = false;
  TFSettings fSettings;
  TFSettingsUI fSettingsUI;
  TFBroker FBroker;
  TSymbolLookupList* fSymbolLookup = nullptr;
  TCookie FYahooCookie;
  TProvider FProvider = prNone;
};

}  // namespace orv
