/*
 * Keeps one float weight per portfolio rank and turns it into money and share counts. The
 * constructor sets the weights for the chosen weighting. TRankNumbers::Update then remembers the
 * held stock list and, for price or optimised weighting, recomputes the weights from the list's
 * Friday prices or from the week's interval of the optimised table. GetAmountAdj and GetNumber
 * read the weight of a stock's rank and multiply it by the investment per stock, so Update must
 * run before them.
 */
#include "engine/Ranking.h"

#include <algorithm>
#include <cmath>

namespace orv {

TRankRatios::TRankRatios(const TRankingParam& AParam)
    : FRatio(static_cast<std::size_t>(AParam.PFSize > 0 ? AParam.PFSize : 0), 0.0f),
      FParam(AParam) {
  switch (FParam.Weighting) {
    case twEqual:
      InitEqual();
      break;
    case twPrice:
      InitPrice();
      break;
    case twOptimized:
      InitOptimized();
      break;
  }
}

// For a long-short trade of 5 ranks this gives 2 long slots, and the remaining 3 are short.
int TRankRatios::LongSlots() const { return FParam.Trade == ttLongShort ? PFSize() / 2 : PFSize(); }

void TRankRatios::InitEqual() {
  const int longSlots = LongSlots();
  for (int k = 0; k < PFSize(); ++k)
    FRatio[k] =
        k < longSlots ? Sign() : (FParam.Trade == ttLongShort ? -FParam.ShortLongRatio : 0.0f);
}

void TRankRatios::InitPrice() { std::fill(FRatio.begin(), FRatio.end(), 0.0f); }

void TRankRatios::InitOptimized() {
  std::fill(FRatio.begin(), FRatio.end(), 0.0f);
  // -1 matches no interval, so the next UpdateOW loads its weights.
  FWeightingInterval = -1;
}

float TRankRatios::GetRatio(int ARank) const {
  if (ARank < 0 || ARank >= PFSize()) return 0;
  return FRatio[ARank];
}

void TRankRatios::Normalize(int ACount) {
  // m is the number of picks per side.
  const int m = FParam.Trade == ttLongShort ? ACount / 2 : ACount;
  const int longSlots = LongSlots();
  float sum = 0;
  for (int k = 0; k < longSlots; ++k) sum += FRatio[k];
  // A zero sum leaves the slots as they are instead of dividing by zero.
  if (sum == 0.0f) return;
  // Example: long slots 10 and 30 with m = 2 give sum 40 and f = 0.05, so the slots become 0.5 and
  // 1.5, averaging 1.
  const float f = std::fabs(static_cast<float>(m) / sum) * Sign();
  for (int k = 0; k < longSlots; ++k) FRatio[k] *= f;
  if (FParam.Trade != ttLongShort) return;
  float sumShort = 0;
  for (int k = longSlots; k < PFSize(); ++k) sumShort += FRatio[k];
  if (sumShort == 0.0f) return;
  const float f2 = -std::fabs(static_cast<float>(m) / sumShort) * FParam.ShortLongRatio;
  for (int k = longSlots; k < PFSize(); ++k) FRatio[k] *= f2;
}

void TRankRatios::UpdatePW(const TStockList& AList) {
  for (const TStockData& s : AList) {
    if (s.Rank < 0 || s.Rank >= PFSize()) continue;
    const TShareDayData* friday = s.Quotes[FReferenceDay];
    float slot = 0;
    if (friday)
      slot = static_cast<float>(FParam.PriceWeighting == pwUSP ? friday->USP : friday->ASP);
    // A stock without a Friday value gets weight 0, while ranks not in the list keep what they
    // had.
    FRatio[s.Rank] = slot;
  }
  Normalize(AList.Count());
}

void TRankRatios::UpdateOW(int AWeek) {
  const TOWRatios* table = FParam.OWRatios;
  if (!table || table->Count() == 0) return;
  const int interval = table->GetInterval(AWeek);
  // Weights are reloaded only when the interval changes, so repeated calls within one interval
  // keep the current slots.
  if (interval == FWeightingInterval || interval < 0) return;
  FWeightingInterval = interval;
  const TSingleList* weights = table->Items(interval);
  auto weight = [&](int k) {
    const float w = weights && k < weights->Count() ? (*weights)[k] : 0.0f;
    // A weight missing from the interval's list, or below the table's threshold, counts as 0.
    return w >= table->Threshold ? w : 0.0f;
  };
  const int longSlots = LongSlots();
  for (int k = 0; k < longSlots; ++k) FRatio[k] = Sign() * weight(k);
  if (FParam.Trade != ttLongShort) return;
  for (int k = longSlots; k < PFSize(); ++k) FRatio[k] = -FParam.ShortLongRatio * weight(k);
}

void TRankNumbers::Update(const TStockList& AList, double AInvestmentPerStock, int AWeek) {
  FStocks = &AList;
  FInvestmentPerStock = AInvestmentPerStock;
  switch (FParam.Weighting) {
    case twPrice:
      UpdatePW(AList);
      break;
    case twOptimized:
      UpdateOW(AWeek);
      break;
    case twEqual:
      break;
  }
}

const TStockData* TRankNumbers::Stock(int Index) const {
  if (!FStocks || Index < 0 || Index >= FStocks->Count()) return nullptr;
  return FStocks->begin() + Index;
}

bool TRankNumbers::GetAmountAdj(double& AAmount, int Index) const {
  AAmount = 0;
  const TStockData* s = Stock(Index);
  if (!s || !s->IsValid(FParam.TradingDay)) return false;
  AAmount = GetRatio(s->Rank) * FInvestmentPerStock;
  return true;
}

bool TRankNumbers::GetNumber(double& ANumber, int Index) const {
  ANumber = 0;
  const TStockData* s = Stock(Index);
  if (!s) return false;
  const TShareDayData* friday = s->Quotes[FReferenceDay];
  // A zero price would buy infinitely many shares: treated as no price.
  if (!friday || friday->USP <= 0) return false;
  double number = GetRatio(s->Rank) * FInvestmentPerStock / friday->USP;
  const TShareDayData* monday = s->Quotes[FTDoW];
  // A split between the Friday and the Monday keeps the invested amount.
  if (FParam.TradingDay == FTDoW && monday && friday->CSplit != 0)
    number *= monday->CSplit / friday->CSplit;
  ANumber = number;
  return true;
}

}  // namespace orv
