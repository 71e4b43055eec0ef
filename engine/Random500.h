// TRandom500: portfolios of N stocks drawn blindly every week from the loaded
// quotes, giving the compounded value of such a portfolio and the week-by-week
// spread of the drawn stocks' returns (the "volatility of random picks").
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "engine/MemoryValueList.h"
#include "store/PointSeries.h"

namespace orv {

class TQuotesManager;
class TSnP500;

class TRandom500 {
 public:
  // Draws N = ANrOfPicks stocks a week over AFirstWeek .. ALastWeek from
  // AQuotes, dated by AIndex's trading calendar; the spread list is smoothed
  // over ASmoothWidth values (setting VolatilitySmoothing). Without ASeed the
  // generator is seeded from the clock; a seed makes a run repeatable.
  TRandom500(const TQuotesManager& AQuotes, const TSnP500& AIndex, int AFirstWeek, int ALastWeek,
             int ANrOfPicks, int ASmoothWidth, std::optional<std::uint32_t> ASeed = std::nullopt);
  virtual ~TRandom500() = default;
  TRandom500(const TRandom500&) = delete;
  TRandom500& operator=(const TRandom500&) = delete;

  // Clears and fills the given series (either may be null). VolSeries: the
  // smoothed spread, 100 x the population standard deviation of the drawn
  // stocks' weekly returns, x the week's last trading day as a day count or,
  // with VolAsYear, the year with fraction. CompSeries: the compounded value
  // of the random portfolio, starting at 1, x the day count. True when at
  // least one spread value was produced.
  bool Volatility(TPointSeries* VolSeries, TPointSeries* CompSeries, bool VolAsYear);

  // The seed in use (given or taken from the clock).
  std::uint32_t Seed() const { return FSeed; }
  int Picks() const { return FPicks; }

 protected:
  // A uniform memory index in 0 .. ACount - 1: the next output of a
  // std::mt19937 seeded with Seed(), modulo ACount. Tests script the draws.
  virtual int Draw(int ACount);

 private:
  // Draws the portfolio of AWeek; false when it kept no stock.
  bool GetRandomPortfolio(int AWeek);
  // Values the portfolio drawn the week before at AWeek's Friday prices,
  // multiplies ACompound by its mean ratio and draws the next portfolio.
  // False (nothing changed) when AWeek has no trading day; ADate is then empty.
  bool UpdatePortfolio(int AWeek, TDateValue& ASpread, double& ACompound, TTradeDate& ADate);

  const TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  TMemoryValueList FPortfolio;
  int FFirstWeek;
  int FLastWeek;
  int FSmoothWidth;
  int FPicks;
  std::uint32_t FSeed;
  std::mt19937 FEngine;
};

}  // namespace orv
