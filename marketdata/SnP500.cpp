/*
 * Answers trading-calendar questions from a table of weekly index records, each holding a weekday
 * bit mask and the day numbers of its first and last trading day. Every week lookup goes through
 * WeekAt, which turns an out-of-range week into null and so into an empty date or false. Load
 * (when the table reads), Assign and LoadBuiltIn replace the weeks and then refresh the newest
 * trading day, which IsTradingDay and so GetVoid rely on. The update check and the chart series
 * read the same records.
 */
#include "marketdata/SnP500.h"

#include <cmath>
#include <cstdlib>

#include "marketdata/BuiltInResource.h"
#include "marketdata/DateSP500DJIA.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {
// Bit ADay-1 marks weekday ADay, with Monday = 1: a mask of 0b10111 gives Monday to Wednesday and
// Friday open and Thursday closed; days outside 1..5 are never trading days.
bool HasDay(std::uint8_t ATradingDays, TWeekDay ADay) {
  return ADay >= 1 && ADay <= 5 && ((ATradingDays >> (ADay - 1)) & 1u) != 0;
}

// A day number of 0 means the week has no such day, so the empty date is returned.
TTradeDate DayOfWeek(int AWeek, std::uint8_t ADay) {
  return ADay == 0 ? TTradeDate() : TTradeDate::Date(static_cast<std::uint16_t>(AWeek), ADay);
}

// The benchmark's caption with "&&" shown as "&".
std::string Caption(TBenchMark ABenchmark) {
  std::string s = BenchMarkCaption(ABenchmark);
  // Each pass erases the first character of the first remaining pair, so "S&&P" becomes "S&P".
  for (std::size_t p; (p = s.find("&&")) != std::string::npos;) s.erase(p, 1);
  return s;
}
}  // namespace

TSnP500::TSnP500() { SetProviderEndDate(TTradeDate()); }

TSnP500& TSnP500::Global() {
  // Built once on the first call; C++ serialises concurrent first calls.
  static TSnP500 instance;
  return instance;
}

void TSnP500::Clear() {
  FWeekData.Reset(0);
  FLastValidTradingDate = TTradeDate();
}

bool TSnP500::Load(TPMDatabase& ADatabase, bool /*FromBackup*/) {
  // Provider and void limit are taken before the table is read, so they change even when the load
  // fails, while the newest trading date and LastUpdate stay.
  FProvider = ADatabase.Provider();
  FMaximumVoid = ADatabase.Settings().MaximumVoid;
  if (!ADatabase.SP500Load(FWeekData)) return false;
  UpdateLastValidTradingDate();
  FLastUpdate = ADatabase.YahooUpdateDate();
  return true;
}

void TSnP500::Assign(const TSP500WeekData& AWeekData) {
  FWeekData = AWeekData;
  UpdateLastValidTradingDate();
}

bool TSnP500::LoadBuiltIn() {
  TDateSP500DJIAlist days;
  ReadSP500DJIAText(days, BuiltInResource(ResSP500_DJIA));
  TSP500WeekData weeks;
  // With both end dates empty, the weeks come from the built-in days alone; the result reports
  // days read, so an empty resource still assigns an empty series.
  GenerateSP500Weekdata(days, weeks, TTradeDate(), TTradeDate());
  Assign(weeks);
  return days.Count() > 0;
}

void TSnP500::UpdateLastValidTradingDate() {
  FLastValidTradingDate = TTradeDate();
  const int last = FWeekData.Count - 1;
  const TSP500WeekRecord* w = WeekAt(last);
  if (!w) return;
  // Searches Friday down to Monday, so a last week whose mask is 0 leaves the date empty.
  for (TWeekDay d = 5; d >= 1; --d)
    if (HasDay(w->TradingDays, d)) {
      FLastValidTradingDate = TTradeDate::Date(static_cast<std::uint16_t>(last), d);
      return;
    }
}

const TSP500WeekRecord* TSnP500::WeekAt(int AWeek) const {
  // Checks both the declared count and the vector size, so a Count larger than the stored records
  // still yields null.
  if (AWeek < 0 || AWeek >= FWeekData.Count || AWeek >= static_cast<int>(FWeekData.Week.size()))
    return nullptr;
  return &FWeekData.Week[static_cast<std::size_t>(AWeek)];
}

TTradeDate TSnP500::FirstTradingDate(int AWeek) const {
  const TSP500WeekRecord* w = WeekAt(AWeek);
  return w ? DayOfWeek(AWeek, w->FirstTradingDay) : TTradeDate();
}

TTradeDate TSnP500::LastTradingDate(int AWeek) const {
  const TSP500WeekRecord* w = WeekAt(AWeek);
  return w ? DayOfWeek(AWeek, w->Last_TradingDay) : TTradeDate();
}

TTradeDate TSnP500::GetTradingDate(TTradingDays ADay, int AWeek) const {
  return ADay == FTDoW ? FirstTradingDate(AWeek) : LastTradingDate(AWeek);
}

TTradeDate TSnP500::GetPortfolioDate(TTradingDays ADay, int APortfolioWeek) const {
  // For FTDoW the trade falls in the following week: a portfolio of week 100 trades on week 101's
  // first trading day.
  return GetTradingDate(ADay, ADay == FTDoW ? APortfolioWeek + 1 : APortfolioWeek);
}

bool TSnP500::IsTradingDay(TTradeDate ADatum) const {
  if (ADatum > FLastValidTradingDate) return false;
  const TSP500WeekRecord* w = WeekAt(ADatum.Week());
  return w && HasDay(w->TradingDays, ADatum.WeekDay());
}

TTradeDate TSnP500::LastFriday() const {
  for (int w = FWeekData.Count - 1; w >= 0; --w)
    if (const TSP500WeekRecord* r = WeekAt(w); r && r->Last_TradingDay != 0)
      return DayOfWeek(w, r->Last_TradingDay);
  return TTradeDate();
}

TTradeDate TSnP500::LastMonday() const {
  for (int w = FWeekData.Count - 1; w >= 0; --w)
    if (const TSP500WeekRecord* r = WeekAt(w); r && r->FirstTradingDay != 0)
      return DayOfWeek(w, r->FirstTradingDay);
  return TTradeDate();
}

bool TSnP500::GetVoid(TVoid& AVoid, TTradeDate d1, TTradeDate d2) const {
  AVoid.Clear();
  // Dates equal or one day apart have nothing strictly between them; d1 a Monday and d2 the
  // Thursday give Tuesday and Wednesday as candidates.
  if (std::abs(d2 - d1) <= 1) return false;
  const int step = d2 > d1 ? 1 : -1;
  for (TTradeDate d = d1 + step; d != d2; d = TTradeDate(d.Days + step)) {
    // Tested before each candidate, so at most FMaximumVoid days are added and a limit of 0 or
    // less yields none.
    if (AVoid.Count() >= FMaximumVoid) break;
    if (IsTradingDay(d)) AVoid.Add(TVoidData{d, 1.0, 0, 1.0});
  }
  return AVoid.Count() > 0;
}

bool TSnP500::USPM(double& USP, int AWeek) const {
  const TSP500WeekRecord* w = WeekAt(AWeek);
  if (!w) return false;
  USP = w->SP500M;
  return true;
}

TTradeDate TSnP500::NextUpdateEST(TTradeDate AHistoryEnd) const {
  const auto week = AHistoryEnd.Week();
  return AHistoryEnd.WeekDay() < 5 ? TTradeDate::Date(week, 5)
                                   : TTradeDate::Date(static_cast<std::uint16_t>(week + 1), 1);
}

TDateTime TSnP500::NextUpdate(TTradeDate AHistoryEnd) const {
  // Prices are expected at 16:00 Eastern plus the provider's delay: Yahoo's 12 h gives 04:00 the
  // next day, CSI's 3.5 h gives 19:30, any other 16:00.
  const double delayHours = FProvider == prYahoo ? 12.0 : FProvider == prCSI ? 3.5 : 0.0;
  const TDateTime est = NextUpdateEST(AHistoryEnd).AsDate() + (16.0 + delayHours) / 24.0;
  return TTradeDate::ESTToLocaltime(est);
}

int TSnP500::UpdateAvailable(TTradeDate AHistoryEnd, std::string& comment) const {
  return UpdateAvailable(AHistoryEnd, comment, NowLocal());
}

int TSnP500::UpdateAvailable(TTradeDate AHistoryEnd, std::string& comment,
                             TDateTime ALocalNow) const {
  comment.clear();
  const TTradeDate providerEnd = ProviderEndDate();
  if (!providerEnd.IsValid()) return 2;
  if (providerEnd >= NextUpdateEST(AHistoryEnd)) {
    comment = "Update historical data available";
    return 1;
  }
  const int last = FWeekData.Count - 1;
  const TSP500WeekRecord* w = WeekAt(last);
  // Also available when the provider sits at the history end, the newest week is still open, and
  // the provider's last stock date for the local time has reached that week's Friday.
  if (providerEnd == AHistoryEnd && w && w->Last_TradingDay == 0 &&
      TTradeDate::LastStockDate(FProvider, ALocalNow) >=
          TTradeDate::Date(static_cast<std::uint16_t>(last), 5)) {
    comment = "Update historical data available";
    return 1;
  }
  return 0;
}

bool TSnP500::SeriesCompound(TDateSeries& ASeries, TBenchMark ABenchmark, int AFirstWeek,
                             int ALastWeek) const {
  ASeries.Clear();
  ASeries.Title = Caption(ABenchmark) + " (F)";
  const auto close = [ABenchmark](const TSP500WeekRecord& r) {
    return ABenchmark == tbDJIA ? r.DJIAF : r.SP500F;
  };
  const TSP500WeekRecord* first = WeekAt(AFirstWeek);
  // The first close is the divisor, so a missing or zero one returns false, with the title already
  // set.
  if (!first || close(*first) == 0) return false;
  const double base = close(*first);
  for (int w = AFirstWeek; w <= ALastWeek; ++w) {
    const TSP500WeekRecord* r = WeekAt(w);
    if (!r) break;
    // An open week (the newest one) has no Friday close yet.
    if (r->Last_TradingDay == 0) continue;
    // A base of 4000 and a close of 4400 give the point 1.1.
    ASeries.Add(DayOfWeek(w, r->Last_TradingDay), close(*r) / base);
  }
  return ASeries.Count() > 0;
}

bool TSnP500::SeriesVeV(TDateSeries& ACashSeries, TDateSeries& AStockSeries, TBenchMark ABenchmark,
                        int AFirstWeek, int ALastWeek, int AHP, double AInvestment) const {
  ACashSeries.Clear();
  AStockSeries.Clear();
  const std::string caption = Caption(ABenchmark);
  ACashSeries.Title = caption + " (M) cashflow";
  AStockSeries.Title = caption + " (M) net liquidation value";
  const auto monday = [ABenchmark](const TSP500WeekRecord& r) {
    return static_cast<float>(ABenchmark == tbDJIA ? r.DJIAM : r.SP500M);
  };
  const TSP500WeekRecord* first = WeekAt(AFirstWeek);
  if (!first || monday(*first) == 0) return false;
  const int hp = AHP < 1 ? 1 : AHP;
  const float investment = static_cast<float>(AInvestment);
  float base = monday(*first);
  float cash = 0;
  float position = investment;
  const TTradeDate start = FirstTradingDate(AFirstWeek);
  ACashSeries.Add(start, 0);
  AStockSeries.Add(start, investment);
  for (int w = AFirstWeek + 1; w <= ALastWeek; ++w) {
    const TSP500WeekRecord* r = WeekAt(w);
    if (!r) break;
    const float close = monday(*r);
    if (close == 0) continue;
    // Float arithmetic. With investment 1000, base 100 and a close of 110 in a renewal week:
    // position 1100, cash grows by 100, then position resets to 1000 and base to 110.
    position = close / base * investment;
    if ((w - AFirstWeek) % hp == 0) {
      // The gain is taken out and the same amount invested again.
      cash += position - investment;
      position = investment;
      base = close;
    }
    const TTradeDate day = FirstTradingDate(w);
    ACashSeries.Add(day, cash);
    AStockSeries.Add(day, position + cash);
  }
  return true;
}

}  // namespace orv
