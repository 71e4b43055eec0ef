/*
 * Keeps every stock's weekly quotes in one block, laid out week by week. Each week's row holds one
 * record per memory ID, up to that week's symbol count, and FRowStart holds each row's first
 * index. TQuotesManager fills the block from the quotes table, or from its backup while one
 * exists. It loads the company history list, whose positions become memory IDs, sizes the rows
 * from the symbols-per-week table, builds the symbol lookups and then streams in the rows. Readers
 * fetch records by week and memory ID and treat a null from At as no record. GInstance holds a
 * process-wide manager pointer.
 */
#include "engine/Quotes.h"

#include <sqlite3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "store/PMDatabase.h"
#include "store/SqlText.h"

namespace orv {

using enum TDBTables;

namespace {

// The destructor clears this only when it points at the manager being destroyed.
TQuotesManager* GInstance = nullptr;

// Memory indexes are 16-bit.
constexpr int MaxStocks = 32767;

// The column order here must match the indexes 0 to 13 read in ReadQuotes. The table name, the
// main one or its backup, is filled in by SqlText.
const char* const SelectQuotes =
    "SELECT idWeek,Symbol,WeekStatus,ADTL,USPM,ASPM,CSplitM,CDivM,USPF,ASPF,CSplitF,CDivF,Risk,"
    "MAR FROM %s;";

}  // namespace

// ---------------------------------------------------------------- TQuotes

TShareWeekData TQuotes::EmptyRecord() {
  TShareWeekData r;
  // Both the first and the last trading day are flagged as missing, and their values are zero.
  r.WeekStatus = wfNoLastDay | wfNoFirstDay;
  r.ShareValue[LTDoW] = {0, 0, 0, 0};
  r.ShareValue[FTDoW] = {0, 0, 0, 0};
  return r;
}

// The row offsets are running sums of the row lengths. For example, lengths {3,0,5} give rowStart
// {0,3,3,8} and a total of 8 records; a negative length counts as 0.
void TQuotes::Allocate(const std::vector<int>& ARowLengths) {
  Clear();
  const int weeks = static_cast<int>(ARowLengths.size());
  // There are weeks + 1 entries, so row w runs from rowStart[w] up to rowStart[w+1], including the
  // last row.
  auto rowStart = std::make_unique<std::int64_t[]>(static_cast<std::size_t>(weeks) + 1);
  std::int64_t total = 0;
  for (int w = 0; w < weeks; ++w) {
    rowStart[w] = total;
    total += std::max(0, ARowLengths[static_cast<std::size_t>(w)]);
  }
  rowStart[weeks] = total;
  // Hundreds of megabytes: mapped directly and backed by large pages where the
  // system allows, which saves most of the page faults of the fill below.
  const std::size_t bytes = sizeof(TShareWeekData) * static_cast<std::size_t>(total);
  // The deleter carries the byte count because munmap needs the mapping's length.
  std::unique_ptr<TShareWeekData, TBlockFree> data(nullptr, TBlockFree{bytes});
  if (bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed mapping is reported as bad_alloc, which Load turns into a memory message.
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    data.reset(static_cast<TShareWeekData*>(p));
    // Every record starts as the empty record, so a week that has no row in the table reads as
    // missing.
    std::uninitialized_fill_n(data.get(), total, EmptyRecord());
  }
  // The new block is installed only after the mapping and the fill succeeded.
  FRowStart = std::move(rowStart);
  FData = std::move(data);
  FWeekCount = weeks;
}

void TQuotes::TBlockFree::operator()(TShareWeekData* AData) const noexcept {
  if (AData) ::munmap(AData, Bytes);
}

void TQuotes::Clear() {
  FWeekCount = 0;
  FData.reset();
  FRowStart.reset();
}

std::int64_t TQuotes::MemoryBytes() const {
  if (!FWeekCount) return 0;
  // This is the records plus the offset array, for example R records of sizeof(TShareWeekData)
  // bytes plus (weeks + 1) × 8 bytes.
  return RecordCount() * static_cast<std::int64_t>(sizeof(TShareWeekData)) +
         (FWeekCount + 1) * static_cast<std::int64_t>(sizeof(std::int64_t));
}

// ---------------------------------------------------------------- TQuotesManager

TQuotesManager::TQuotesManager(TPMDatabase* ADatabase) { Initialize(ADatabase); }

TQuotesManager::~TQuotesManager() {
  if (GInstance == this) GInstance = nullptr;
}

TQuotesManager* TQuotesManager::Instance() { return GInstance; }
void TQuotesManager::SetInstance(TQuotesManager* AManager) { GInstance = AManager; }

void TQuotesManager::Initialize(TPMDatabase* ADatabase) {
  Clear();
  FDBase = ADatabase;
  FHistoryStart = FHistoryEnd = TTradeDate();
  // The history period is read from the backup when one exists, matching the source Load would
  // use.
  if (FDBase) FDBase->QuotesHistoryPeriod(FHistoryStart, FHistoryEnd, -1, SourceIsBackup());
}

void TQuotesManager::Clear() {
  FQuotes.Clear();
  FHistoryList.reset();
  FMemoryLookupList.Clear();
  FSymbolLookupList.Clear();
  FDataAvailable = qdNone;
  FFatalLoadError.clear();
  FRecordsLoaded = 0;
}

bool TQuotesManager::SourceIsBackup() { return FDBase && FDBase->BackupAvailable(dtQuotes); }

// This is true only while the loaded source is still where the data lies. For example, data loaded
// as qdNormal no longer verifies once a backup exists.
bool TQuotesManager::Verify() {
  if (FDataAvailable == qdNone || !FDBase) return false;
  return FDataAvailable == (SourceIsBackup() ? qdBackup : qdNormal);
}

bool TQuotesManager::Fail(const std::string& ADetail) {
  // Load has already set FFatalLoadError to the IntegrityError prefix, so this only appends the
  // detail.
  FFatalLoadError += ADetail;
  return false;
}

bool TQuotesManager::Load(const TOnMessage& AOnMessage, const TOnProgress& AOnProgress) {
  if (!FDBase) {
    Clear();
    FFatalLoadError = std::string(IntegrityError) + "No database.";
    return false;
  }
  std::string failure;
  try {
    const bool backup = SourceIsBackup();
    const TQuoteDataAvailable source = backup ? qdBackup : qdNormal;
    // The period is refreshed even when the data is already loaded.
    FDBase->QuotesHistoryPeriod(FHistoryStart, FHistoryEnd, -1, backup);
    // If the same source is already loaded, it is not read again.
    if (FDataAvailable == source) return true;
    Clear();
    FFatalLoadError = IntegrityError;
    if (LoadFrom(backup, AOnMessage, AOnProgress)) {
      FDataAvailable = source;
      FFatalLoadError.clear();
      return true;
    }
    failure = FFatalLoadError;
  } catch (const std::bad_alloc&) {
    failure = std::string(IntegrityError) + "Not enough memory for the quotes.";
  } catch (const std::exception& e) {
    failure = std::string(IntegrityError) + e.what();
  }
  // A failed load leaves nothing half-loaded behind, only the reason.
  Clear();
  FFatalLoadError = failure;
  return false;
}

bool TQuotesManager::LoadFrom(bool AFromBackup, const TOnMessage& AOnMessage,
                              const TOnProgress& AOnProgress) {
  // The order matters. The history list fixes the stock count and IDs, the allocation needs that
  // count, and ReadQuotes needs both the block and the lookup.
  FHistoryList = FDBase->CreateHistoryList(coHistoryStart, {}, AFromBackup);
  if (FHistoryList->Count() == 0) return Fail("No historical data in the database.");
  if (FHistoryList->Count() > MaxStocks)
    return Fail("Too many stocks: " + std::to_string(FHistoryList->Count()));
  if (AOnMessage)
    AOnMessage(AFromBackup ? "Loading historical backup data" : "Loading historical data");
  if (!MemAllocate(AFromBackup)) return false;
  BuildLookups();

  TFSettings& settings = FDBase->Settings();
  // A stored size below 1000 is taken as unknown. The table is measured and the size saved, since
  // ReadQuotes sizes its progress steps from it.
  if (settings.QuotesTableSize < 1000) {
    TFSettings s = settings;
    s.QuotesTableSize =
        FDBase->TableSize(AFromBackup ? TPMDatabase::BackupName(dtQuotes) : TableName(dtQuotes));
    FDBase->SettingsSave(s);
  }
  if (AOnMessage) AOnMessage("");
  return ReadQuotes(AFromBackup, AOnProgress);
}

bool TQuotesManager::MemAllocate(bool AFromBackup) {
  TSymbolsPerWeekList perWeek;
  FDBase->SymbolsPerWeekLoad(perWeek, AFromBackup);
  const int stocks = FHistoryList->Count();
  std::vector<int> lengths(static_cast<std::size_t>(perWeek.Count()));
  int position = 0;
  // The entries must run 0, 1, 2 and so on without gaps. For example, entries for weeks 0, 1 and 3
  // fail at week 3.
  for (const TFSymbolsPerWeek& e : perWeek) {
    // One entry per week from week 0, each no longer than the stock list:
    // anything else would address memory no stock owns.
    if (e.idWeek != position || e.NrOfSymbols < 0 || e.NrOfSymbols > stocks)
      return Fail("SymbolsPerWeek: week=" + std::to_string(e.idWeek) +
                  ", symbols=" + std::to_string(e.NrOfSymbols));
    lengths[static_cast<std::size_t>(position++)] = e.NrOfSymbols;
  }
  FQuotes.Allocate(lengths);
  return true;
}

void TQuotesManager::BuildLookups() {
  const int stocks = FHistoryList->Count();
  FMemoryLookupList.Clear();
  FMemoryLookupList.SetCapacity(std::max(FMemoryLookupList.Capacity(), stocks));
  FSymbolLookupList.Clear();
  FSymbolLookupList.SetCapacity(std::max(FSymbolLookupList.Capacity(), stocks));
  // A stock's memory ID is its position in the history list: the third entry gets ID 2.
  // GetQuoteData depends on this when it indexes FHistoryList by ID.
  for (int i = 0; i < stocks; ++i) {
    const TSymbol& symbol = (*FHistoryList)[i].Symbol;
    FMemoryLookupList.Add({static_cast<TMemID>(i), symbol});
    FSymbolLookupList.Add(symbol);
  }
  // The lookup is sorted so that Find can locate symbols in it.
  FMemoryLookupList.Sort(ASC);
  FDBase->ZQuotesLookupSave(FMemoryLookupList);
  // The database keeps a pointer to this member list, which Clear empties.
  FDBase->SetSymbolLookup(&FSymbolLookupList);
}

bool TQuotesManager::ReadQuotes(bool AFromBackup, const TOnProgress& AOnProgress) {
  // Progress is reported about a hundred times. For a 250,000-row table the step is 2500, and a
  // call comes every 2501 rows, since countdown must fall below zero.
  const std::int64_t step =
      std::llround(static_cast<double>(FDBase->Settings().QuotesTableSize) / 100.0);
  std::int64_t countdown = step;
  const std::string table = AFromBackup ? TPMDatabase::BackupName(dtQuotes) : TableName(dtQuotes);
  auto st = FDBase->Prepare(SqlText(SelectQuotes, {table}));
  sqlite3_stmt* h = st->Handle();
  const int weekCount = FQuotes.WeekCount();

  // The symbol of the run of rows being read, as stored (UTF-16 in the
  // program's files), so the lookup runs once per run of rows.
  std::vector<char> runKey;
  bool haveRun = false;
  TSymbol runSymbol;
  int idMem = -1;
  auto rowSymbol = [h] {
    const unsigned char* t = sqlite3_column_text(h, 1);
    return t ? TSymbol(reinterpret_cast<const char*>(t)) : TSymbol();
  };

  int rc;
  while ((rc = sqlite3_step(h)) == SQLITE_ROW) {
    const sqlite3_int64 week = sqlite3_column_int64(h, 0);
    // A week outside the allocated rows fails the whole load, and Load then drops everything.
    if (week < 0 || week >= weekCount)
      return Fail("Symbol=" + rowSymbol() + ", week=" + std::to_string(week));
    // The text is fetched before its byte count, as SQLite requires for a correct UTF-16 length.
    const void* key = sqlite3_column_text16(h, 1);
    const int keyBytes = sqlite3_column_bytes16(h, 1);
    if (!haveRun || keyBytes != static_cast<int>(runKey.size()) ||
        std::memcmp(key, runKey.data(), static_cast<std::size_t>(keyBytes)) != 0) {
      runKey.assign(static_cast<const char*>(key), static_cast<const char*>(key) + keyBytes);
      haveRun = true;
      runSymbol = rowSymbol();
      TMemID id = -1;
      // A symbol that is not in the history list has no memory row, so the load fails.
      if (!FMemoryLookupList.Find(runSymbol, id)) return Fail("Symbol=" + runSymbol);
      idMem = id;
    }
    TShareWeekData* r = FQuotes.At(static_cast<int>(week), idMem);
    if (!r) return Fail("Memory location error!");
    r->WeekStatus = static_cast<std::uint8_t>(sqlite3_column_int(h, 2));
    r->ADTL = sqlite3_column_double(h, 3);
    // The M columns go to FTDoW and the F columns to LTDoW.
    TShareDayData& m = r->ShareValue[FTDoW];
    m.USP = sqlite3_column_double(h, 4);
    m.ASP = sqlite3_column_double(h, 5);
    m.CSplit = sqlite3_column_double(h, 6);
    m.CDiv = sqlite3_column_double(h, 7);
    TShareDayData& f = r->ShareValue[LTDoW];
    f.USP = sqlite3_column_double(h, 8);
    f.ASP = sqlite3_column_double(h, 9);
    f.CSplit = sqlite3_column_double(h, 10);
    f.CDiv = sqlite3_column_double(h, 11);
    r->Risk = sqlite3_column_double(h, 12);
    r->MAR = sqlite3_column_double(h, 13);
    // Rows come symbol by symbol, week after week, while memory is laid out
    // week by week: the next record lives a whole row further on. Fetching it
    // now hides that cache miss behind the next step of the statement.
    if (const TShareWeekData* next = FQuotes.At(static_cast<int>(week) + 1, idMem)) {
      // The prefetch covers the record's first cache line and the one 64 bytes on, both for
      // writing. At gives null past the last week, so nothing is fetched there.
      __builtin_prefetch(next, 1);
      __builtin_prefetch(reinterpret_cast<const char*>(next) + 64, 1);
    }
    ++FRecordsLoaded;
    if (--countdown < 0) {
      if (AOnProgress) AOnProgress();
      countdown = step;
    }
  }
  // A step that ends with anything other than SQLITE_DONE is an error, even if some rows were
  // already stored.
  if (rc != SQLITE_DONE) return Fail(FDBase->ErrorMessage());
  return true;
}

// ---------------------------------------------------------------- values

bool TQuotesManager::IsValid(int AMemID, int AWeek, TTradingDays ADay) const {
  const TShareWeekData* r = FQuotes.At(AWeek, AMemID);
  return r && r->IsValid(ADay);
}

bool TQuotesManager::GetValue(double& AValue, TShareValues AKind, int AWeek, int AMemID) const {
  // The M kinds read FTDoW and all others read LTDoW. Validity is checked for that day, so svADTL
  // and svMAR also need a valid last day.
  const bool monday = AKind == svUSPM || AKind == svASPM || AKind == svCSplitM || AKind == svCDivM;
  const TTradingDays day = monday ? FTDoW : LTDoW;
  if (!IsValid(AMemID, AWeek, day)) return false;
  const TShareWeekData& r = *FQuotes.At(AWeek, AMemID);
  const TShareDayData& d = r.ShareValue[day];
  switch (AKind) {
    case svADTL:
      AValue = r.ADTL;
      return true;
    case svUSPM:
    case svUSPF:
      AValue = d.USP;
      return true;
    case svASPM:
    case svASPF:
      AValue = d.ASP;
      return true;
    case svCSplitM:
    case svCSplitF:
      AValue = d.CSplit;
      return true;
    case svCDivM:
    case svCDivF:
      AValue = d.CDiv;
      return true;
    case svMAR:
      AValue = r.MAR;
      return true;
    case svRisk:
      // Risk is loaded but never returned through here.
      return false;
  }
  return false;
}

bool TQuotesManager::GetWeekValues(pShareWeekData& AData, int AWeek, int AMemID) const {
  AData = FQuotes.At(AWeek, AMemID);
  return AData != nullptr;
}

// The last day comes from the requested week and the first day from the next week's record. For
// example, week 10 gives LTDoW of week 10 and FTDoW of week 11; a missing day stays null.
void TQuotesManager::GetDayValues(TShareData& AData, int APortfolioWeek, int AMemID) const {
  AData = {nullptr, nullptr};
  const TShareWeekData* r = FQuotes.At(APortfolioWeek, AMemID);
  if (!r) return;
  if (r->IsValid(LTDoW)) AData[LTDoW] = &r->ShareValue[LTDoW];
  const TShareWeekData* next = FQuotes.At(APortfolioWeek + 1, AMemID);
  if (next && next->IsValid(FTDoW)) AData[FTDoW] = &next->ShareValue[FTDoW];
}

bool TQuotesManager::GetTurn(double& ATurn, int AWeek, int AMemID, int APeriod) const {
  const TShareWeekData* now = FQuotes.At(AWeek, AMemID);
  const TShareWeekData* then = FQuotes.At(AWeek - APeriod, AMemID);
  if (!now || !then || !now->IsValid(LTDoW) || !then->IsValid(LTDoW)) return false;
  const double base = then->ShareValue[LTDoW].ASP;
  if (base == 0) return false;  // no turn from a zero price
  // For example, an ASP of 110 now and of 100 APeriod weeks earlier gives 0.10.
  ATurn = now->ShareValue[LTDoW].ASP / base - 1;
  return true;
}

// ---------------------------------------------------------------- symbols

int TQuotesManager::GetSymbolID(const TSymbol& ASymbol) const {
  TMemID id = -1;
  return FMemoryLookupList.Find(ASymbol, id) ? id : -1;
}

bool TQuotesManager::GetWatchlist(TWatchList& AWatchlist, const TSymbolSortList& AList) const {
  // An empty input returns false and leaves AWatchlist as it was.
  if (AList.Count() == 0) return false;
  AWatchlist.Clear();
  const int limit = NumberOfStocks(FQuotes.WeekCount() - 1);
  for (const TSymbol& symbol : AList) {
    const int id = GetSymbolID(symbol);
    // IDs outside the last week's row are left out.
    if (id >= 0 && id < limit) AWatchlist.Add(static_cast<std::int16_t>(id));
  }
  return AWatchlist.Count() > 0;
}

bool TQuotesManager::GetWatchlist(TMemoryLookupList& AList, int AidWatchlist,
                                  bool AInclNotActive) const {
  AList.Clear();
  if (!FDBase) return false;
  TSymbolSortList symbols;
  FDBase->WatchlistLoad(symbols, AidWatchlist, AInclNotActive);
  symbols.Sort(ASC);
  AList.SetCapacity(std::max(AList.Capacity(), symbols.Count()));
  for (const TSymbol& symbol : symbols)
    AList.Add({static_cast<TMemID>(GetSymbolID(symbol)), symbol});
  AList.Sort(ASC);
  return symbols.Count() > 0;
}

bool TQuotesManager::GetQuoteData(TShareDataList& AQList, TCompanyHistory& AHistory,
                                  const TSymbol& ASymbol) const {
  if (FDataAvailable == qdNone || !FHistoryList) return false;
  const int id = GetSymbolID(ASymbol);
  if (id < 0 || id >= FHistoryList->Count()) return false;
  AHistory = (*FHistoryList)[id];
  // The list starts at the history's first week. For example, weeks 100 to 103 give four entries
  // with offset 100, and a week without a record gets the empty record.
  const int first = AHistory.DateStart.Week();
  const int last = AHistory.DateEnd.Week();
  AQList.Clear();
  AQList.SetOffset(first);
  AQList.SetCapacity(std::max(AQList.Capacity(), last - first + 1));
  const TShareWeekData empty = TQuotes::EmptyRecord();
  for (int w = first; w <= last; ++w) {
    const TShareWeekData* r = FQuotes.At(w, id);
    AQList.Add(r ? *r : empty);
  }
  return true;
}

bool TQuotesManager::GetSymbolSeries(TPointSeries& ASeries, std::string& ATitle,
                                     const TSymbol& ASymbol, int AFirstWeek, int ALastWeek,
                                     bool /*ANormalized*/) const {
  ASeries.Clear();
  ATitle = ASymbol + " (F)";
  const int id = GetSymbolID(ASymbol);
  if (id < 0) return false;
  // The weeks are clamped to the loaded range.
  const int first = std::max(0, AFirstWeek);
  const int last = std::min(ALastWeek, FQuotes.WeekCount() - 1);
  double base = 0;
  for (int w = first; w <= last; ++w) {
    const TShareWeekData* r = FQuotes.At(w, id);
    if (!r || !r->IsValid(LTDoW)) continue;
    const double price = r->ShareValue[LTDoW].ASP;
    // The series is scaled to the first non-zero valid price: prices 50, 55 and 60 give 1.0, 1.1
    // and 1.2.
    if (base == 0) base = price;
    if (base == 0) continue;  // a zero price cannot be the base of a ratio
    // Each point is dated to day 5 of its week.
    ASeries.Add(TTradeDate::Date(static_cast<std::uint16_t>(w), 5).AsDate(), price / base);
  }
  return true;
}

}  // namespace orv
