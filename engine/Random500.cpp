/*
 * Simulates blind stock picking. Each week UpdatePortfolio values the portfolio drawn the week
 * before at this week's adjusted Friday prices, folds its mean price ratio into the running
 * compound, records the spread of the returns and then draws anew. Volatility drives this over the
 * configured weeks and turns the results into series. FPortfolio holds memory indexes with the
 * adjusted Friday price paid, which are later overwritten with each stock's return. The draws come
 * from FEngine, so a given seed repeats a run.
 */
#include "engine/Random500.h"

#include <algorithm>
#include <chrono>

#include "engine/Quotes.h"
#include "marketdata/SnP500.h"

namespace orv {

namespace {

// The cheapest stocks and those hardly traded are left out of the draws: a
// blind buyer could not trade them at the quoted price either.
constexpr double kMinimumADTL = 1;
constexpr double kMinimumPrice = 0.25;

// Only the low 32 bits of the clock's tick count are kept, so two runs started in the same tick
// draw the same stocks.
std::uint32_t ClockSeed() {
  return static_cast<std::uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

TRandom500::TRandom500(const TQuotesManager& AQuotes, const TSnP500& AIndex, int AFirstWeek,
                       int ALastWeek, int ANrOfPicks, int ASmoothWidth,
                       std::optional<std::uint32_t> ASeed)
    : FQuotes(AQuotes),
      FIndex(AIndex),
      FFirstWeek(AFirstWeek),
      FLastWeek(ALastWeek),
      FSmoothWidth(ASmoothWidth),
      FPicks(std::max(0, ANrOfPicks)),
      FSeed(ASeed ? *ASeed : ClockSeed()),
      FEngine(FSeed) {}

int TRandom500::Draw(int ACount) {
  return static_cast<int>(FEngine() % static_cast<std::uint32_t>(ACount));
}

bool TRandom500::GetRandomPortfolio(int AWeek) {
  FPortfolio.Clear();
  const int stocks = FQuotes.NumberOfStocks(AWeek);
  if (stocks <= 0) return false;
  // There are never more draws than stocks in the week. A draw that fails the filters below is
  // lost, not repeated, so the portfolio can end up smaller than FPicks.
  const int draws = std::min(FPicks, stocks);
  for (int k = 0; k < draws; ++k) {
    // The same stock may come up twice; it then weighs twice.
    const int id = Draw(stocks);
    pShareWeekData data = nullptr;
    if (!FQuotes.GetWeekValues(data, AWeek, id) || !data || !data->IsValid(LTDoW)) continue;
    const TShareDayData& friday = data->ShareValue[LTDoW];
    if (data->ADTL < kMinimumADTL || friday.USP < kMinimumPrice) continue;
    FPortfolio.Add(static_cast<TMemID>(id), friday.ASP);
  }
  return FPortfolio.Count() > 0;
}

bool TRandom500::UpdatePortfolio(int AWeek, TDateValue& ASpread, double& ACompound,
                                 TTradeDate& ADate) {
  ADate = FIndex.LastTradingDate(AWeek);
  // The portfolio and ACompound are left untouched, so the previous draw is valued at the next
  // week that has a trading day.
  if (!ADate.IsValid()) return false;
  bool result = false;
  double mean = 1;
  if (FPortfolio.Count() > 0) {
    double ratios = 0;
    for (int i = FPortfolio.Offset(); i < FPortfolio.Offset() + FPortfolio.Count(); ++i) {
      TMemoryValue item = FPortfolio[i];
      double price = 0;
      // A stock without a price this week (or bought at a zero price) counts
      // as unchanged and adds a return of 0 to the spread.
      if (item.Value > 0 && FQuotes.GetValue(price, svASPF, AWeek, item.idMem)) {
        // Example: a stock bought at 20 that now costs 22 gives ratio 1.1 and return 0.1. With a
        // second stock at ratio 0.9, the mean is 1.0 and the compound is unchanged.
        const double ratio = price / item.Value;
        ratios += ratio;
        item.Value = ratio - 1;
      } else {
        ratios += 1;
        item.Value = 0;
      }
      FPortfolio.SetItem(i, item);
    }
    ASpread = TDateValue{ADate, 100.0 * FPortfolio.StdDev()};
    mean = ratios / FPortfolio.Count();
    result = true;
  }
  // With no portfolio held (the first week, or an empty draw), mean stays 1 and the compound does
  // not move.
  ACompound *= mean;
  GetRandomPortfolio(AWeek);
  return result;
}

bool TRandom500::Volatility(TPointSeries* VolSeries, TPointSeries* CompSeries, bool VolAsYear) {
  if (VolSeries) VolSeries->Clear();
  if (CompSeries) CompSeries->Clear();
  FPortfolio.Clear();
  TDateValueList spreads;
  double compound = 1;
  for (int w = FFirstWeek; w <= FLastWeek; ++w) {
    TDateValue spread;
    TTradeDate date;
    if (UpdatePortfolio(w, spread, compound, date)) spreads.Add(spread);
    // The first week adds the starting compound of 1, because its date is valid even though no
    // portfolio was held yet.
    if (CompSeries && date.IsValid()) CompSeries->Add(date.Days, compound);
  }
  const bool produced = spreads.Count() > 0;
  if (VolSeries && produced) {
    Smooth(spreads, FSmoothWidth);
    for (const TDateValue& v : spreads)
      VolSeries->Add(VolAsYear ? v.Datum.Year() : static_cast<double>(v.Datum.Days), v.Value);
  }
  FPortfolio.Clear();
  return produced;
}

}  // namespace orv
