// TQuotesManager: every weekly quote of the database in memory, addressed by
// week number and memory index, for the back tests and analyses that read it
// many times. Loaded once (from the live quote tables or, during a data
// collection, from their backups), then only read, by any number of threads
// without locks; nothing may load or clear it while such readers run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "engine/MemoryLookup.h"
#include "engine/SymbolClasses.h"
#include "store/CompanyHistory.h"
#include "store/PointSeries.h"
#include "store/ShareWeekData.h"
#include "store/SymbolLists.h"

namespace orv {

class TPMDatabase;

// The single values GetValue serves; the ...M kinds are Monday values.
enum TShareValues : int {
  svADTL,
  svUSPM,
  svASPM,
  svCSplitM,
  svCDivM,
  svUSPF,
  svASPF,
  svCSplitF,
  svCDivF,
  svRisk,
  svMAR,
};

// Where the loaded quotes came from.
enum TQuoteDataAvailable : int { qdNone = 0, qdNormal = 1, qdBackup = 2 };

// The Friday (index LTDoW) and Monday (FTDoW) values a portfolio trades at;
// nullptr where there is no valid value.
using TShareData = std::array<const TShareDayData*, 2>;

using pShareWeekData = const TShareWeekData*;

// The rows of the loaded quotes: row w holds one record per memory index
// 0 .. Length(w) - 1, all rows in one contiguous block.
class TQuotes {
 public:
  // Allocates the rows with the given lengths; every record has nothing valid.
  void Allocate(const std::vector<int>& ARowLengths);
  void Clear();

  int WeekCount() const { return FWeekCount; }
  // 0 outside 0 .. WeekCount - 1.
  int Length(int AWeek) const {
    return AWeek >= 0 && AWeek < FWeekCount
               ? static_cast<int>(FRowStart[AWeek + 1] - FRowStart[AWeek])
               : 0;
  }
  // The record, or nullptr when the week or the index is outside the rows.
  const TShareWeekData* At(int AWeek, int AidMem) const {
    if (AidMem < 0 || AidMem >= Length(AWeek)) return nullptr;
    return FData.get() + FRowStart[AWeek] + AidMem;
  }
  TShareWeekData* At(int AWeek, int AidMem) {
    return const_cast<TShareWeekData*>(static_cast<const TQuotes&>(*this).At(AWeek, AidMem));
  }
  // Records held in memory and the bytes they and the row table take.
  std::int64_t RecordCount() const { return FWeekCount ? FRowStart[FWeekCount] : 0; }
  std::int64_t MemoryBytes() const;

  // The record every slot starts with: nothing valid, all values zero.
  static TShareWeekData EmptyRecord();

 private:
  // The block of records, mapped from the system in large pages where it can.
  struct TBlockFree {
    std::size_t Bytes;
    void operator()(TShareWeekData* AData) const noexcept;
  };

  int FWeekCount = 0;
  std::unique_ptr<std::int64_t[]> FRowStart;  // WeekCount + 1 offsets into FData
  std::unique_ptr<TShareWeekData, TBlockFree> FData{nullptr, TBlockFree{0}};
};

class TQuotesManager {
 public:
  using TOnMessage = std::function<void(const std::string&)>;
  using TOnProgress = std::function<void()>;

  static constexpr const char* IntegrityError = "Database integrity error. ";

  explicit TQuotesManager(TPMDatabase* ADatabase = nullptr);
  TQuotesManager(const TQuotesManager&) = delete;
  TQuotesManager& operator=(const TQuotesManager&) = delete;
  ~TQuotesManager();

  // The program's one instance (registered by its owner), read by TQMTrend.
  static TQuotesManager* Instance();
  // Registers AManager (not owned); nullptr unregisters.
  static void SetInstance(TQuotesManager* AManager);

  // Clears, remembers the database and reads the quote history period.
  void Initialize(TPMDatabase* ADatabase);
  // No rows, no lookups, qdNone, no load error.
  void Clear();

  // Loads every quote of the source a load uses now (the backup tables while
  // they exist); nothing when that source is already loaded. False with the
  // reason in LoadError ("Database integrity error. ..."), and nothing loaded,
  // when the load failed. OnMessage and OnProgress may be empty.
  bool Load(const TOnMessage& AOnMessage = {}, const TOnProgress& AOnProgress = {});
  // Quotes are loaded and from the source a load would use now.
  bool Verify();

  // ---- values (weeks or indexes outside the loaded rows: no value)
  int NumberOfStocks(int AWeek) const { return FQuotes.Length(AWeek); }
  bool IsValid(int AMemID, int AWeek, TTradingDays ADay) const;
  bool GetValue(double& AValue, TShareValues AKind, int AWeek, int AMemID) const;
  bool GetWeekValues(pShareWeekData& AData, int AWeek, int AMemID) const;
  // Friday values of APortfolioWeek and Monday values of the week after.
  void GetDayValues(TShareData& AData, int APortfolioWeek, int AMemID) const;
  // Adjusted Friday price of AWeek over that of AWeek - APeriod, minus 1.
  bool GetTurn(double& ATurn, int AWeek, int AMemID, int APeriod) const;

  // ---- symbols and watch lists
  int GetSymbolID(const TSymbol& ASymbol) const;
  // The memory indexes of AList's symbols in AList's order, leaving out
  // unknown ones and those not in the last loaded week; true when any.
  bool GetWatchlist(TWatchList& AWatchlist, const TSymbolSortList& AList) const;
  // The symbols of a stored watch list, sorted, each with its memory index
  // (-1 when not loaded); true when the watch list held any symbol.
  bool GetWatchlist(TMemoryLookupList& AList, int AidWatchlist, bool AInclNotActive) const;
  // A copy of the stock's weeks from its history start to its history end.
  bool GetQuoteData(TShareDataList& AQList, TCompanyHistory& AHistory,
                    const TSymbol& ASymbol) const;
  // The adjusted Friday price of every week AFirstWeek .. ALastWeek where it
  // is valid, divided by the first such price; x is the week's Friday as a
  // day number. ATitle is the symbol followed by " (F)". The series is always
  // normalised (ANormalized is kept for its callers). False for an unknown symbol.
  bool GetSymbolSeries(TPointSeries& ASeries, std::string& ATitle, const TSymbol& ASymbol,
                       int AFirstWeek, int ALastWeek, bool ANormalized = true) const;

  // ---- properties
  TQuoteDataAvailable DataAvailable() const { return FDataAvailable; }
  const TCompanyHistoryList* HistoryList() const { return FHistoryList.get(); }
  TTradeDate HistoryStart() const { return FHistoryStart; }
  TTradeDate HistoryEnd() const { return FHistoryEnd; }
  const std::string& LoadError() const { return FFatalLoadError; }
  const TQuotes& Quotes() const { return FQuotes; }
  const TSymbolLookupList& SymbolLookup() const { return FSymbolLookupList; }
  const TMemoryLookupList& MemoryLookup() const { return FMemoryLookupList; }
  // Quotes rows read by the last load.
  std::int64_t RecordsLoaded() const { return FRecordsLoaded; }

 private:
  // The steps of Load after the source is known; false with the detail
  // appended to the load error.
  bool LoadFrom(bool AFromBackup, const TOnMessage& AOnMessage, const TOnProgress& AOnProgress);
  bool MemAllocate(bool AFromBackup);
  void BuildLookups();
  bool ReadQuotes(bool AFromBackup, const TOnProgress& AOnProgress);
  bool Fail(const std::string& ADetail);
  bool SourceIsBackup();

  TQuotes FQuotes;
  TPMDatabase* FDBase = nullptr;
  TQuoteDataAvailable FDataAvailable = qdNone;
  TMemoryLookupList FMemoryLookupList;
  TSymbolLookupList FSymbolLookupList;
  std::unique_ptr<TCompanyHistoryList> FHistoryList;
  TTradeDate FHistoryStart;
  TTradeDate FHistoryEnd;
  std::string FFatalLoadError;
  std::int64_t FRecordsLoaded = 0;
};

}  // namespace orv
