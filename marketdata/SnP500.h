// TSnP500: the weekly S&P 500 / DJIA series and the trading calendar derived
// from it (which days the market was open, the first and last trading day of
// every week), plus the benchmark curves of the performance charts.
//
// One process-wide instance (Global) is loaded from the SP500 table at start
// and after every rebuild. Worker threads read it without locks; it is only
// reloaded while no update or back-test thread runs. ProviderEndDate alone is
// written by the end-date thread, so it is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/Provider.h"
#include "core/TradeDate.h"
#include "marketdata/BenchMark.h"
#include "marketdata/DateSeries.h"
#include "marketdata/SymbolPrices.h"
#include "store/SP500WeekData.h"
#include "store/ShareWeekData.h"

namespace orv {

class TPMDatabase;

class TSnP500 {
 public:
  TSnP500();
  TSnP500(const TSnP500&) = delete;
  TSnP500& operator=(const TSnP500&) = delete;

  // The process-wide index series, read by the weekly calculation and the engine.
  static TSnP500& Global();

  // No weeks; the last valid trading date becomes the empty date.
  void Clear();

  // Reads the SP500 table (its backup while one exists) and takes the
  // database's provider and void limit. False for an empty table or a week
  // with a zero Monday value: the weeks read stay, but LastTradingDate and
  // LastUpdate are then not refreshed. FromBackup is not used.
  bool Load(TPMDatabase& ADatabase, bool FromBackup = false);
  // Takes the given weeks as the series (a calendar built without a database).
  void Assign(const TSP500WeekData& AWeekData);
  // The series of the built-in daily history alone (18 Dec 1961 .. 31 Dec
  // 2021); false when the resource yields no day.
  bool LoadBuiltIn();

  // The newest trading day: the highest weekday bit of the last week.
  void UpdateLastValidTradingDate();

  // Number of weeks (last week number + 1).
  int Count() const { return FWeekData.Count; }
  const TSP500WeekData& WeekData() const { return FWeekData; }

  // The week's first / last trading day; the empty date for a week beyond the
  // data or without that day (an open week has no last trading day).
  TTradeDate FirstTradingDate(int AWeek) const;
  TTradeDate LastTradingDate(int AWeek) const;
  // The newest trading day of the series.
  TTradeDate LastTradingDate() const { return FLastValidTradingDate; }
  TTradeDate GetTradingDate(TTradingDays ADay, int AWeek) const;
  // A portfolio formed in week w trades on w's last trading day (LTDoW) or
  // on the first trading day of week w + 1 (FTDoW).
  TTradeDate GetPortfolioDate(TTradingDays ADay, int APortfolioWeek) const;
  // False for any date after the newest trading day, for weekends and for
  // weeks beyond the data.
  bool IsTradingDay(TTradeDate ADatum) const;
  // The last (first) trading day of the newest week that has one; empty when none.
  TTradeDate LastFriday() const;
  TTradeDate LastMonday() const;
  // The trading days strictly between d1 and d2 (either order), nearest to
  // d1 first, at most MaximumVoid of them; true when at least one.
  bool GetVoid(TVoid& AVoid, TTradeDate d1, TTradeDate d2) const;
  // The week's S&P 500 close of its first trading day; false beyond the data.
  bool USPM(double& USP, int AWeek) const;

  // The next date whose prices are needed after a history ending on
  // AHistoryEnd (the newest history end of all companies): the Friday of
  // its week, or the next Monday when it is a Friday or later.
  TTradeDate NextUpdateEST(TTradeDate AHistoryEnd) const;
  // The local moment the provider is expected to have that date's prices.
  TDateTime NextUpdate(TTradeDate AHistoryEnd) const;
  // 2: provider end date unknown; 1: new historical data available (with
  // the comment "Update historical data available"); 0: nothing new.
  int UpdateAvailable(TTradeDate AHistoryEnd, std::string& comment) const;
  int UpdateAvailable(TTradeDate AHistoryEnd, std::string& comment, TDateTime ALocalNow) const;

  // The index's Friday closes of the weeks AFirstWeek .. ALastWeek divided by
  // the first one, dated on each week's last trading day (an open last week
  // is left out). False when the range holds no point.
  bool SeriesCompound(TDateSeries& ASeries, TBenchMark ABenchmark, int AFirstWeek,
                      int ALastWeek) const;
  // The index held with a constant investment renewed every AHP weeks on
  // Monday closes: the taken-out gains (cash flow) and the net liquidation
  // value. False when the first week has no Monday close.
  bool SeriesVeV(TDateSeries& ACashSeries, TDateSeries& AStockSeries, TBenchMark ABenchmark,
                 int AFirstWeek, int ALastWeek, int AHP, double AInvestment) const;

  // The S&P 500 symbol of a provider (empty for prNone).
  static std::string Symbol(TProvider AProvider) { return BenchMarkSymbol(AProvider, tbSP500); }
  // The S&P 500 symbol of the provider in use.
  std::string Symbol() const { return Symbol(FProvider); }

  // The date of the last data collection.
  TTradeDate LastUpdate() const { return FLastUpdate; }
  void SetLastUpdate(TTradeDate ADate) { FLastUpdate = ADate; }
  // The newest date the provider offers; empty while unknown.
  TTradeDate ProviderEndDate() const { return TTradeDate(FProviderEndDate.load()); }
  void SetProviderEndDate(TTradeDate ADate) { FProviderEndDate.store(ADate.Days); }
  TProvider Provider() const { return FProvider; }
  void SetProvider(TProvider AProvider) { FProvider = AProvider; }
  // Most trading days GetVoid hands out (system setting MaximumVoid).
  int MaximumVoid() const { return FMaximumVoid; }
  void SetMaximumVoid(int AValue) { FMaximumVoid = AValue; }

 private:
  const TSP500WeekRecord* WeekAt(int AWeek) const;

  TSP500WeekData FWeekData;
  TTradeDate FLastUpdate;
  std::atomic<std::uint16_t> FProviderEndDate{0};
  TTradeDate FLastValidTradingDate;
  TProvider FProvider = prNone;
  int FMaximumVoid = 55;
};

}  // namespace orv
