// TSnP500Update: rebuilds the SP500 table from the built-in daily history
// plus the days the provider offers after it (CSI: the index files of the
// data folder; Yahoo: downloads; price files: the files of the folder's
// "index" subfolder, when there are any), then reloads the index series. Also asks
// the provider for its newest date.
//
// Provider data is checked before use: days that are not numbers or not
// positive, weekend days, repeated days, S&P 500 days after a gap of a whole
// week, and DJIA days without an S&P 500 day are left out, and the report
// says so. The table is rewritten in one transaction; a rebuild that fails
// leaves the previous table.
//
// A database collected as of a day (TPMDatabase::DataAsOf) gets a series
// that ends on that day's week: later days are left out, the provider is not
// asked for its newest date, and the series is rebuilt every time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Provider.h"
#include "core/TradeDate.h"
#include "marketdata/BenchMark.h"
#include "marketdata/DateSP500DJIA.h"
#include "marketdata/DateValue.h"
#include "store/SP500WeekData.h"

namespace orv {

class TPMDatabase;
class TSnP500;

// What one rebuild took from the provider and what it left out.
struct TSnP500UpdateReport {
  bool Rebuilt = false;              // the table was rewritten
  int NewDays[2] = {0, 0};           // provider days taken, per TBenchMark
  std::vector<std::string> Ignored;  // one text per finding, e.g. "^DJI: 2 repeated days ignored"
};

class TSnP500Update {
 public:
  // ASnP500: the series reloaded after a rebuild (normally TSnP500::Global()).
  TSnP500Update(TPMDatabase& ADatabase, TSnP500& ASnP500);
  explicit TSnP500Update(TPMDatabase& ADatabase);

  // The CSI data folder or the price files folder; the configured one (CSI)
  // or the database's one (price files) unless set.
  void SetDatapath(const std::string& ADatapath) { FDatapath = ADatapath; }

  // Rebuilds the table when forced or when the stored history does not end
  // on the provider's end date; true when the stored history then ends on it.
  bool Update(bool ForceUpdate);
  // The same with a short-lived object on the global series; AReport, when
  // given, receives what the rebuild took and left out.
  static bool Update(TPMDatabase& ADatabase, bool ForceUpdate,
                     TSnP500UpdateReport* AReport = nullptr);

  const TSnP500UpdateReport& Report() const { return FReport; }
  const TDateSP500DJIAlist& Prices() const { return FPrices; }
  const TSP500WeekData& WeekData() const { return FWeekData; }
  TTradeDate LastResourceDate() const { return FLastResourceDate; }
  TTradeDate HistoryEnd() const { return FHistoryEnd; }
  TTradeDate ProviderEndDate() const { return FProviderEndDate; }
  // The as-of day of the last rebuild; empty for one up to the newest data.
  TTradeDate AsOf() const { return FAsOf; }

  // The newest date the provider offers (blocking); empty when unknown.
  static TTradeDate GetProviderEndDate(TProvider AProvider);
  // Asks on a worker thread, stores the answer in ATarget's ProviderEndDate,
  // then runs AOnEnddateDone on the user-interface thread.
  static void GetProviderEndDate(TProvider AProvider, std::function<void()> AOnEnddateDone);
  static void GetProviderEndDate(TProvider AProvider, std::function<void()> AOnEnddateDone,
                                 TSnP500& ATarget);
  // The Yahoo history address of "^GSPC" from 14 days ago.
  static std::string TestURL_CSV();

  // The steps of a rebuild, in order; public for tests and the benchmark.
  // LoadFromResource answers the number of days read; Download the number of
  // provider days taken.
  int LoadFromResource();
  int Download(TBenchMark ABenchmark);
  void GenerateSP500Weekdata();
  // Replaces the table with the weeks (one transaction) and reloads the
  // series; false (previous table kept) when there is no week or the write fails.
  bool SaveAndReload();

 private:
  bool UpdateSP500_DJIA(bool ForceUpdate);
  // The provider's (date, close) pairs of the index, oldest first, unchecked.
  bool Fetch(TBenchMark ABenchmark, TDateValueSortlist& AList);
  // Leaves out what cannot be used, noting it under the index symbol.
  void Clean(TBenchMark ABenchmark, TDateValueSortlist& AList);
  void Note(TBenchMark ABenchmark, const std::string& AText);

  TPMDatabase& FDatabase;
  TSnP500& FSnP500;
  std::string FDatapath;
  TProvider FProvider = prNone;
  TDateSP500DJIAlist FPrices;
  TSP500WeekData FWeekData;
  TTradeDate FLastResourceDate;
  TTradeDate FHistoryEnd;
  TTradeDate FProviderEndDate;
  TTradeDate FAsOf;
  TSnP500UpdateReport FReport;
};

}  // namespace orv
