/*
 * Simulates the account of one back-test curve week by week and collects its statistics. Each week
 * TWallet::Update values the held stocks from the quotes. On a trading week it also updates the
 * stock list from the new portfolio, closes the dropped positions, ranks the rest and reopens them
 * in the default or adjust mode. TStatisticData gathers holding periods, drawdowns and
 * year-to-date values along the way. FLastDay keeps, per memory id, the quotes a stock was last
 * valued with, shared by valuation and opening. GetReward, GetRiskReward and GetWalletStatistics
 * read the collected state afterwards.
 */
#include "engine/Wallet.h"

#include <cmath>
#include <limits>

#include "core/DateTime.h"
#include "core/Metrics.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"

namespace orv {

void TQuotesDayValues::GetDayValues(TShareData& AData, int APortfolioWeek, int AidMem) const {
  FQuotes.GetDayValues(AData, APortfolioWeek, AidMem);
}

// These constant-curve variants round share counts to whole shares in OpenPositionsDefault.
bool TradesWholeShares(TCurve ACurve) {
  switch (ACurve) {
    case tcConstMondayCashEW:
    case tcConstMondayStockEW:
    case tcConstMondayCashPW:
    case tcConstMondayStockPW:
    case tcConstMondayCashOW:
    case tcConstMondayStockOW:
    case tcConstCashVeVBenchmark:
    case tcConstStockVeVBenchmark:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- statistics

TStatisticData::TStatisticData(double AInitialCapital, TInvestment AInvestment)
    : FInitialCapital(AInitialCapital), FInvestment(AInvestment) {
  // Compound investment tracks a relative drawdown. Constant investment tracks an absolute one,
  // plus a weekly one fed by WeeklyValue.
  if (AInvestment == tiCompound) {
    FDrawDown.InitRelative(AInitialCapital);
  } else {
    FDrawDown.InitAbsolute(AInitialCapital, AInitialCapital);
    FDrawDownWK.InitAbsolute(AInitialCapital, AInitialCapital);
  }
  FYearToDate.CurrentWallet = {TTradeDate(), AInitialCapital, AInitialCapital};
  FHPLiquidationValue = AInitialCapital;
}

void TStatisticData::Update(int AWeek, TTradeDate ADate, double ANLV, int AClosedPositions,
                            int AStocksInPortfolio) {
  if (!ADate.IsValid()) return;
  // The first valid call only marks the start; holding periods, closed positions and wins are
  // counted from the second call on.
  if (!FStarted) {
    FStarted = true;
    FFirstTrade = ADate;
    FFirstWeek = static_cast<std::uint16_t>(AWeek);
  } else {
    FLastTrade = ADate;
    FTotalClosedPositions += AClosedPositions;
    FTotalStocksInPortfolios += AStocksInPortfolio;
    ++FHoldingPeriods;
    // A win means the value grew over the previous holding period: 100000 followed by 105000
    // counts as one.
    if (ANLV > FHPLiquidationValue) ++FPortfolioWin;
    FDrawDown.Max(ANLV);
  }
  FHPLiquidationValue = ANLV;
}

void TStatisticData::WeeklyValue(double ANLV) {
  if (FInvestment == tiConstant) FDrawDownWK.Max(ANLV);
}

void TStatisticData::UpdateYearToDate(TTradeDate ADate, const TWalletValue& AValue, int APFSize) {
  int y = 0, m = 0, d = 0;
  if (!TryDecodeDate(ADate.AsDate(), y, m, d)) return;
  // On the first date of a later year, the values so far become the end-of-year snapshot before
  // they are overwritten.
  if (y > FYearToDate.Year) {
    FYearToDate.Year = static_cast<std::uint16_t>(y);
    FYearToDate.EndOfYearWallet = FYearToDate.CurrentWallet;
    FYearToDate.EndOfYearPFsize = FYearToDate.CurrentPFSize;
  }
  FYearToDate.CurrentWallet = AValue;
  FYearToDate.CurrentPFSize = APFSize;
}

// ---------------------------------------------------------------- wallet

namespace {

TRankingParam RankingParam(const TFGameplans& APlan, const TCurveParam& ACurve,
                           TWalletCalculationMode AMode) {
  TRankingParam p;
  p.PFSize = APlan.Risks.PFSize;
  p.TradingDay = ACurve.Day;
  p.CalculationMode = AMode;
  p.Trade = APlan.Risks.Trade;
  // Percent to fraction: a HedgeRatio of 40 gives 0.4.
  p.ShortLongRatio = static_cast<float>(APlan.Risks.HedgeRatio / 100.0);
  p.Weighting = ACurve.Weighting;
  p.OWRatios = ACurve.OWRatios;
  p.PriceWeighting = APlan.Risks.PriceWeighting;
  return p;
}

}  // namespace

TWallet::TWallet(const TFGameplans& AGameplan, const TCurveParam& ACurve,
                 TWalletCalculationMode AMode, bool ADefaultStockUpdate,
                 const TWalletEnvironment& AEnvironment)
    : FGamePlan(AGameplan),
      FCurve(ACurve.Curve),
      FTrade(AGameplan.Risks.Trade),
      FEnv(AEnvironment),
      FAccount(AGameplan, ACurve.Investment, AEnvironment.Broker),
      FCalculationMode(AMode),
      FInvestment(ACurve.Investment),
      FWeighting(ACurve.Weighting),
      FRankNumbers(RankingParam(AGameplan, ACurve, AMode)),
      FDay(ACurve.Day),
      FStatData(AGameplan.Backtest.InitialCapital, ACurve.Investment),
      FStocks(AGameplan.Risks.Trade == ttLongShort),
      FToClose(false),
      FStocklistUpdate(ADefaultStockUpdate ? &TStockList::DefaultUpdate
                                           : &TStockList::CustomUpdate),
      FWholeShares(TradesWholeShares(ACurve.Curve)) {
  // The broker's costs and dividend tax apply only to FTDoW curves. A tax of 15 gives a ratio of
  // 0.85.
  if (FDay == FTDoW) {
    FTransactionCosts = AEnvironment.Broker.TransactionCosts;
    FTaxRatio = 1 - AEnvironment.Broker.DividendTax / 100.0;
  }
  // Compound curves bail out below 1% of the initial capital, for example 600 of 60000.
  FBailoutValue = 0.01 * FAccount.InitialCapital();
  FWalletValue = {TTradeDate(), FAccount.NetCashValue(), FAccount.NetLiquidationValue()};
}

const TShareDayData*& TWallet::LastDay(TMemID AidMem) {
  // Casting through uint16 maps any id to a non-negative index. The table grows 64 slots beyond a
  // missing index, and the reference lets callers store into the slot.
  const std::size_t i = static_cast<std::size_t>(static_cast<std::uint16_t>(AidMem));
  if (i >= FLastDay.size()) FLastDay.resize(i + 64, nullptr);
  return FLastDay[i];
}

bool TWallet::UpdateQuotes() {
  FSubstituteFridayForMonday = false;
  FAccount.CurrentMarketValue = 0;
  const TTradeDate previous = FAccount.Datum;
  // When the trading day has no date this week, an LTDoW curve stops. Any other curve falls back
  // to this week's LTDoW date and copies those quotes into its FTDoW slot.
  TTradeDate date = FEnv.Index->GetPortfolioDate(FDay, FWeek);
  if (!date.IsValid()) {
    // The week after the last one of the data has not happened yet.
    if (FDay == LTDoW) return false;
    date = FEnv.Index->GetPortfolioDate(LTDoW, FWeek);
    if (!date.IsValid()) return false;
    FSubstituteFridayForMonday = true;
  }
  FAccount.Datum = date;
  // Example: from week 100 to week 101 the factor is -ShortLoanFee. A short worth -1000 then
  // yields a fee of 1000 times ShortLoanFee, which is taken from cash.
  const double loanFactor =
      previous.IsValid() ? (static_cast<int>(previous.Week()) - static_cast<int>(date.Week())) *
                               FAccount.ShortLoanFee
                         : 0.0;
  double dividends = 0, fees = 0;
  for (TStockData& s : FStocks) {
    if (s.CurrentPrice < 0) {
      const double fee = s.CurrentPrice * loanFactor;
      s.HPShortLoanFee += fee;
      fees += fee;
    }
    FEnv.Quotes->GetDayValues(s.Quotes, FWeek, s.IDmem);
    if (FSubstituteFridayForMonday) s.Quotes[FTDoW] = s.Quotes[LTDoW];
    const TShareDayData* now = s.Quotes[FDay];
    if (now) {
      // A stock without values at the previous valuation is compared with
      // the last values it had: splits and dividends in between still count.
      const TShareDayData*& last = LastDay(s.IDmem);
      // Default mode: the share count follows the split factor, so 100 shares through a change of
      // CSplit from 1 to 2 become 200. The dividend is the change in N times the cumulative CDiv.
      // Without earlier values, now's CDiv is used for both, so only a change in N yields a
      // dividend.
      if (FCalculationMode == tmDefault) {
        const double previousN = s.N;
        if (last && last->CSplit != 0) s.N = s.N * now->CSplit / last->CSplit;
        s.CurrentPrice = s.N * now->USP;
        double dividend = s.N * now->CDiv - previousN * (last ? last->CDiv : now->CDiv);
        if (dividend > 0) dividend *= FTaxRatio;
        s.HPDividend += dividend;
        dividends += dividend;
      } else {
        // Adjust mode carries the value by the ASP ratio and derives the share count from it.
        if (last && last->ASP != 0) s.CurrentPrice = s.CurrentPrice * now->ASP / last->ASP;
        if (now->USP != 0) s.N = s.CurrentPrice / now->USP;
      }
      last = now;
    }
    FAccount.CurrentMarketValue += s.CurrentPrice;
  }
  FAccount.Cash += dividends - fees;
  return true;
}

bool TWallet::Update(int AWeek, bool /*IsTrade*/) {
  // Once the account is unusable or has bailed out, every later call returns false. FWeek is set
  // first because UpdateQuotes reads it.
  if (!FAccount.Usable() || FBailOut) return false;
  FWeek = AWeek;
  if (!UpdateQuotes()) return false;
  FWalletValue = {FAccount.Datum, FAccount.NetCashValue(), FAccount.NetLiquidationValue()};
  FStatData.WeeklyValue(FWalletValue.NetLiquidationValue);
  if (FInvestment == tiCompound && FWalletValue.NetLiquidationValue < FBailoutValue) {
    FBailOut = true;
    return false;
  }
  const TTradeDate friday = FEnv.Index->GetPortfolioDate(LTDoW, AWeek);
  if (friday.IsValid()) FStatData.UpdateYearToDate(friday, FWalletValue, FStocks.Count());
  return true;
}

void TWallet::UpdatePickingAccuracy() {
  // Gain counts dividends less short-loan fees. Hedged lists are paired k with k + half, so 6
  // stocks give pairs (0,3), (1,4) and (2,5); an odd last stock is not counted.
  auto gain = [](const TStockData& s) { return s.CurrentPrice + s.HPDividend - s.HPShortLoanFee; };
  const int n = FStocks.Count();
  if (!FStocks.IsHedged()) {
    for (const TStockData& s : FStocks) {
      ++FStatData.PickCount;
      if (gain(s) - s.InitialPrice > 0) ++FStatData.PositivePicks;
    }
    return;
  }
  const int half = n / 2;
  for (int k = 0; k < half; ++k) {
    const TStockData& a = FStocks[k];
    const TStockData& b = FStocks[k + half];
    ++FStatData.PickCount;
    if (gain(a) + gain(b) > a.InitialPrice + b.InitialPrice) ++FStatData.PositivePicks;
  }
}

void TWallet::ClosePositions() {
  for (const TStockData& s : FToClose) {
    // Shorts have a negative price, so closing one costs cash.
    FAccount.Cash += s.CurrentPrice - FTransactionCosts;
    FAccount.CurrentMarketValue -= s.CurrentPrice;
    ++FStatData.Transactions;
  }
  FToClose.Clear();
}

void TWallet::OpenPositionsDefault() {
  FAccount.CurrentMarketValue = 0;
  double longTotal = 0, shortTotal = 0;
  const int count = FStocks.Count();
  for (int k = 0; k < count; ++k) {
    TStockData& s = *FStocks.GetPItem(k);
    double n = 0, target = 0;
    // A stock without valid quotes or a rank number is opened with 0 shares, which closes it.
    if (s.IsValid(FDay) && FRankNumbers.GetNumber(n, k)) {
      // Under the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
      if (FWholeShares) n = std::nearbyint(n);  // ties to even
      target = n * s.Quotes[FDay]->USP;
    } else {
      n = 0;
    }
    // A change below one share, for example from 100 to 100.4, costs nothing and counts as no
    // transaction, but the cash is still rebalanced.
    if (std::fabs(n - s.N) >= 1) {
      FAccount.Cash -= FTransactionCosts;
      ++FStatData.Transactions;
    } else {
      ++FStatData.Notransactions;
    }
    FAccount.Cash += s.CurrentPrice - target;
    s.N = n;
    s.CurrentPrice = target;
    s.InitialPrice = target;
    s.HPDividend = 0;
    if (s.Quotes[FDay]) LastDay(s.IDmem) = s.Quotes[FDay];
    FAccount.CurrentMarketValue += target;
    if (target >= 0)
      longTotal += target;
    else
      shortTotal -= target;
  }
  FAccount.UpdateMargin(longTotal, shortTotal);
}

void TWallet::OpenPositionsAdjust() {
  FAccount.CurrentMarketValue = 0;
  double longTotal = 0, shortTotal = 0;
  const int count = FStocks.Count();
  for (int k = 0; k < count; ++k) {
    TStockData& s = *FStocks.GetPItem(k);
    double amount = 0;
    FRankNumbers.GetAmountAdj(amount, k);
    // In adjust mode every stock counts as a transaction and pays the cost each time.
    ++FStatData.Transactions;
    FAccount.Cash += s.CurrentPrice - amount - FTransactionCosts;
    s.CurrentPrice = amount;
    s.InitialPrice = amount;
    s.HPDividend = 0;
    const TShareDayData* day = s.Quotes[FDay];
    // Without a quote or with a zero price the share count is 0.
    s.N = day && day->USP != 0 ? amount / day->USP : 0;
    if (day) LastDay(s.IDmem) = day;
    FAccount.CurrentMarketValue += amount;
    if (amount >= 0)
      longTotal += amount;
    else
      shortTotal -= amount;
  }
  FAccount.UpdateMargin(longTotal, shortTotal);
}

bool TWallet::Update(int AWeek, const TPortfolio* APortfolio, TRankProfitList* AList) {
  if (!Update(AWeek)) return false;
  // Taken before any trading, so the statistics and LastTradeValue see the value before the
  // rebalance.
  const double nlv = FWalletValue.NetLiquidationValue;
  if (AList) {
    AList->Clear();
    for (const TStockData& s : FStocks)
      AList->Add(TRankProfit{s.Rank, s.CurrentPrice - s.InitialPrice});
  }
  // On a week that substitutes LTDoW for FTDoW, positions are only revalued and no trade happens.
  if (!FSubstituteFridayForMonday) {
    UpdatePickingAccuracy();
    // Only the tcConstMondayCashOW curve counts stocks with CustomCount.
    const bool countHolding = FCurve == tcConstMondayCashOW;
    const int stocks = countHolding ? FStocks.CustomCount() : FStocks.Count();
    // Without a portfolio, an empty one is passed in its place.
    const TPortfolio empty;
    (FStocks.*FStocklistUpdate)(APortfolio ? *APortfolio : empty, FToClose);
    const int closed = countHolding ? FToClose.CustomCount() : FToClose.Count();
    FStatData.Update(AWeek, FAccount.Datum, nlv, closed, stocks);
    ClosePositions();
    for (TStockData& s : FStocks)
      if (!s.Quotes[LTDoW] && !s.Quotes[FTDoW]) FEnv.Quotes->GetDayValues(s.Quotes, AWeek, s.IDmem);
    FRankNumbers.Update(FStocks, FAccount.InvestmentPerStock(FStocks.Count()), AWeek);
    if (FCalculationMode == tmAdjust)
      OpenPositionsAdjust();
    else
      OpenPositionsDefault();
  }
  FStatData.LastTradeValue = nlv;
  FWalletValue.NetCashValue = FAccount.NetCashValue();
  return true;
}

// ---------------------------------------------------------------- results

double TWallet::GetReward(bool AEar) const {
  // Zero capital gives 0. After a completed holding period, the last period's value and date are
  // used; before that, the current wallet's.
  const double capital = FAccount.InitialCapital();
  if (capital == 0) return 0;
  const bool completed = FStatData.HoldingPeriods() > 0;
  const double end = completed ? FStatData.HPLiquidationValue() : FWalletValue.NetLiquidationValue;
  const TTradeDate endDate = completed ? FStatData.LastTrade() : FWalletValue.Datum;
  if (!AEar) return CAGR(capital, end, FStatData.FirstTrade(), endDate);
  return EAR(capital, end, FStatData.FirstTrade(), endDate);
}

TRiskReward TWallet::GetRiskReward() const {
  // Without a completed holding period the growth so far is compounded.
  const double reward = GetReward(FInvestment == tiConstant && FStatData.HoldingPeriods() > 0);
  return TRiskReward(FStatData.DrawDown(), static_cast<float>(reward),
                     static_cast<std::uint16_t>(FStatData.FirstWeek()));
}

TWalletStatistics TWallet::GetWalletStatistics() const {
  TWalletStatistics r;
  TCurveStatistics& c = r.Curve;
  const int periods = FStatData.HoldingPeriods();
  const double capital = FAccount.InitialCapital();
  if (periods > 0) {
    const int stocks = FStatData.TotalStocksInPortfolios();
    // Example: 120 stocks over 10 periods give an average size of 12; 30 closed positions give a
    // turnover of 25%.
    c.AveragePortfolioSize = static_cast<float>(static_cast<double>(stocks) / periods);
    c.StockTurnover =
        stocks == 0 ? 0.0f : static_cast<float>(FStatData.TotalClosedPositions() * 100.0 / stocks);
    c.PortfolioWinRatio = static_cast<float>(FStatData.PortfolioWins() * 100.0 / periods);
  } else {
    c.AveragePortfolioSize = static_cast<float>(FStocks.Count());
    c.PortfolioWinRatio = FWalletValue.NetLiquidationValue > capital ? 100.0f : 0.0f;
  }
  c.RiskReward = GetRiskReward();
  r.CAGR = GetReward(false);
  r.EAR = GetReward(true);
  c.DrawDownConstWK =
      FInvestment == tiConstant ? static_cast<float>(FStatData.DrawDownWeekly()) : 2.55f;
  c.BailOut = FBailOut;
  c.PickingAccuracy =
      FStatData.PickCount == 0
          ? 0.0f
          : static_cast<float>(FStatData.PositivePicks * 100.0 / FStatData.PickCount);
  r.Transactions = FStatData.Transactions;
  r.NoTransaction = FStatData.Notransactions;
  r.FirstTrade = FStatData.FirstTrade();
  r.LastTrade = FStatData.LastTrade();
  r.Investment = FInvestment;
  r.Weighting = FWeighting;
  r.InitialCapital = capital;
  const TYearToDate& ytd = FStatData.YearToDate();
  const double final = ytd.CurrentWallet.NetLiquidationValue;
  r.FinalCapital = final;
  const double last = FStatData.LastTradeValue;
  // Compound relates the change since the last trade to the last trade value, constant to the
  // initial capital. With capital 60000, last 62000 and final 63000, constant gives about 1.67%.
  if (FInvestment == tiCompound)
    c.HpTD = last == 0 ? 0.0f : static_cast<float>((final - last) * 100 / last);
  else
    c.HpTD = capital == 0 ? 0.0f : static_cast<float>((final - last) * 100 / capital);
  const TWalletValue& eoy = ytd.EndOfYearWallet;
  double base = eoy.NetLiquidationValue;
  // The base is the invested part at the end of the year plus the capital share of the slots left
  // empty. With PFSize 12, 10 held and capital 60000, 10000 is added.
  if (FInvestment == tiConstant) {
    const int pfSize = FGamePlan.Risks.PFSize;
    base = eoy.NetLiquidationValue - eoy.NetCashValue;
    if (pfSize != 0) base += (pfSize - ytd.EndOfYearPFsize) * capital / pfSize;
  }
  // A zero base has no meaningful year-to-date change: shown as 0, not NaN.
  c.YTD = base == 0 ? 0.0f : static_cast<float>((final - eoy.NetLiquidationValue) * 100 / base);
  return r;
}

}  // namespace orv
