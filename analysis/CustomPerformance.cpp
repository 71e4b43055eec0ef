/*
 * Holds one back test's state and computes the curves that no wallet simulates. Run calls
 * SelectPortfolios, which stops the readers, copies the plan and rebuilds the portfolios. It then
 * refuses an empty period or a selection without stock, and computes the optimal-weighting ratios
 * when the plan asks for them. GetCurveParam and BacktestInput later hand the portfolios, ratios
 * and environment to the curve runs. StopReaders has to come before anything that rebuilds or
 * frees what the workers read, so SelectPortfolios, ClearBacktest and the destructor call it
 * first.
 */
#include "analysis/CustomPerformance.h"

#include <chrono>
#include <cmath>

#include "core/DrawDown.h"
#include "core/Metrics.h"
#include "engine/Quotes.h"
#include "engine/Random500.h"
#include "engine/WeightingFactors.h"
#include "marketdata/BenchMark.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv {

// ---------------------------------------------------------------- series list

void TLineSeriesList::Create() {
  FItems.clear();
  // One series per curve from 0 through tcConstStockVeVBenchmark, in order, so after Create a
  // series' index equals its curve's value.
  for (int c = 0; c <= static_cast<int>(tcConstStockVeVBenchmark); ++c) {
    auto s = std::make_unique<TCurveSeries>();
    s->Curve = static_cast<TCurve>(c);
    s->Title = CurveShortName(s->Curve);
    s->Colour = CurveColour(s->Curve);
    FItems.push_back(std::move(s));
  }
}

bool TLineSeriesList::Find(int& AIndex, TCurve ACurve) const {
  // A linear search in which the first series tagged ACurve wins.
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)]->Curve == ACurve) {
      AIndex = i;
      return true;
    }
  return false;
}

TCurveSeries* TLineSeriesList::Series(TCurve ACurve) {
  int i = 0;
  return Find(i, ACurve) ? FItems[static_cast<std::size_t>(i)].get() : nullptr;
}

// ---------------------------------------------------------------- performance

TCustomPerformance::TCustomPerformance(const TQuotesManager& AQuotes, const TSnP500& AIndex,
                                       TPMDatabase* ADatabase)
    : FQuotes(AQuotes),
      FIndex(AIndex),
      FDatabase(ADatabase),
      FHandler(std::make_unique<TPortfolioHandler>(AQuotes, AIndex, ADatabase)),
      FWalletSeries(std::make_unique<TWalletSeries>()),
      FVeV(std::make_unique<TVeV>()),
      FDayValues(std::make_unique<TQuotesDayValues>(AQuotes)) {
  FCurveSeries.Create();
}

TCustomPerformance::~TCustomPerformance() { StopReaders(); }

void TCustomPerformance::StopReaders() {
  if (!FWalletSeries) return;
  // The workers read the portfolios and the curve series without locks.
  WalletAbort().store(true);
  FWalletSeries->WaitAll();
  WalletAbort().store(false);
}

void TCustomPerformance::ClearBacktest() {
  StopReaders();
  FOWRatios.reset();
  FHandler->Clear();
}

int TCustomPerformance::HoldingPeriod() const {
  return HasBacktest() ? static_cast<int>(FPlan.Risks.HoldingPeriod()) : 0;
}

TFBroker TCustomPerformance::Broker() const {
  // A broker given in the settings wins over the database's; without a database, the broker
  // defaults are used.
  if (FSettings.Broker) return *FSettings.Broker;
  return FDatabase ? FDatabase->Broker() : TFBroker::Defaults();
}

TBacktestInput TCustomPerformance::BacktestInput() const {
  TBacktestInput input;
  input.Plan = FPlan;
  // The input holds addresses of the handler's portfolios, the owned day values and the index, so
  // it is usable only while this object and its back test are.
  input.Portfolios = &FHandler->Portfolios();
  input.Environment.Quotes = FDayValues.get();
  input.Environment.Index = &FIndex;
  input.Environment.Broker = Broker();
  input.FirstWeek = FHandler->Backtest_StartWeek();
  input.LastWeek = FHandler->Backtest_EndWeek();
  return input;
}

std::string TCustomPerformance::SelectPortfolios(const TFGameplans& APlan,
                                                 const TWatchList* ACustomWatchlist) {
  StopReaders();
  // The plan is copied before the portfolios are built, so BacktestInput and the benchmark read
  // the same plan. The old run points belong to the previous back test.
  FPlan = APlan;
  FRunPoints.clear();
  const std::string error = FHandler->InitializePortfolios(APlan, ACustomWatchlist);
  // On failure the partly built portfolios are cleared.
  if (!error.empty()) FHandler->Clear();
  return error;
}

std::string TCustomPerformance::Run(const TFGameplans& APlan, const TWatchList* ACustomWatchlist,
                                    bool Silent) {
  if (const std::string error = SelectPortfolios(APlan, ACustomWatchlist); !error.empty())
    return error;
  // An end week before the start week, or no portfolios at all, means there is nothing to run.
  if (FHandler->Backtest_EndWeek() < FHandler->Backtest_StartWeek() ||
      FHandler->Portfolios().Count() == 0) {
    FHandler->Clear();
    return "the back-test period holds no trading dates";
  }
  // Curves of no stock would draw flat lines with figures of nothing.
  if (!FHandler->AnyStockSelected()) {
    FHandler->Clear();
    return NoStockPassesError;
  }
  FWeightingSelected = APlan.Risks.Weighting.IsSelected;
  // Without weighting, any old ratios are dropped, so GetCurveParam refuses the optimally weighted
  // curves.
  if (!FWeightingSelected) {
    FOWRatios.reset();
    return {};
  }
  TWeightingVerifyError verify;
  // The portfolios are checked against the plan's weighting before any ratios are computed.
  if (!TWeightingFactors::PortfolioVerify(verify, APlan, FHandler->Portfolios()))
    return TWeightingFactors::Error(verify);
  if (const std::string stopped = UpdateWeightingFactors(Silent); !stopped.empty()) {
    FHandler->Clear();
    return stopped;
  }
  return {};
}

std::string TCustomPerformance::WeightingError(const std::string& AFailure) {
  TWeightingOutcome outcome;
  outcome.Failure = AFailure;
  return outcome.Error();
}

std::string TCustomPerformance::UpdateWeightingFactors(bool) {
  // The ratios object is created once and reused by later computations.
  if (!FOWRatios) FOWRatios = std::make_unique<TOWRatios>();
  if (OnProgress) OnProgress("Initializing weighting factors");
  const auto started = std::chrono::steady_clock::now();
  const TWeightingOutcome outcome = TWeightingFactors::Compute(*FOWRatios, BacktestInput());
  FWeightingRun.Intervals = outcome.Intervals;
  FWeightingRun.Threads = outcome.Threads;
  // Only the computation itself is timed, in seconds of the steady clock.
  FWeightingRun.Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (outcome.Finished) return {};
  // An unfinished computation drops the ratios, so the optimally weighted curves never run on
  // partial ones.
  FOWRatios.reset();
  return outcome.Error();
}

bool TCustomPerformance::GetCurveParam(TCurveParam& AParam, TCurve ACurve) {
  switch (ACurve) {
    case tcCompRandom500:
    case tcCompSP500:
    case tcConstCashVeVBenchmark:
    case tcConstStockVeVBenchmark:
      return false;  // no wallet runs them
    case tcConstMondayCashOW:
    case tcConstMondayStockOW:
      // These curves need ratios from a Run with weighting; a ratios object with no entries counts
      // as none.
      if (!FWeightingSelected || !FOWRatios || FOWRatios->Count() == 0) return false;
      AParam = TCurveParam::CreateRec(ACurve, nullptr, nullptr);
      AParam.OWRatios = FOWRatios.get();
      return true;
    default:
      AParam = TCurveParam::CreateRec(ACurve, nullptr, nullptr);
      return true;
  }
}

bool TCustomPerformance::GetRandomSeries(TPointSeries* AVolatility, std::string* AVolatilityTitle,
                                         TCurveSeries& ARandom, int APickCount,
                                         std::optional<std::uint32_t> ASeed) {
  std::string title = CurveShortName(tcCompRandom500);
  // The '#' in the short name becomes the pick count, so 50 picks give "Random50 (F)".
  title.replace(title.find('#'), 1, std::to_string(APickCount));
  ARandom.Title = title;
  // Without a database, the volatility is smoothed over 14.
  const int smoothing = FDatabase ? FDatabase->Settings().VolatilitySmoothing : 14;
  TRandom500 random(FQuotes, FIndex, FHandler->Backtest_StartWeek(), FHandler->Backtest_EndWeek(),
                    APickCount, smoothing, ASeed);
  const bool produced = random.Volatility(AVolatility, &ARandom.Points, false);
  if (AVolatilityTitle)
    *AVolatilityTitle =
        "Volatility of " + std::to_string(APickCount) + " random picks (Scarcity of profits)";
  return produced;
}

bool TCustomPerformance::GetSymbolSeries(TCurveSeries& ASeries, const TSymbol& ASymbol) {
  TPointSeries points;
  std::string title;
  if (!FQuotes.GetSymbolSeries(points, title, ASymbol, FHandler->Backtest_StartWeek(),
                               FHandler->Backtest_EndWeek()))
    return false;
  // The quotes give date-times; the curves count days.
  ASeries.Points.Clear();
  for (const TSeriesPoint& p : points.Points())
    ASeries.Points.Add(std::round(p.X - TTradeDate::OriginDateTime), p.Y);
  ASeries.Title = title;
  return true;
}

bool TCustomPerformance::GetBenchmarkSeries(TCurveSeries& ASeries) {
  TDateSeries compound;
  ASeries.Points.Clear();
  // The title is set before the query, so it is present even when no points come.
  ASeries.Title = std::string(BenchMarkName(FPlan.Backtest.Benchmark)) + " (F)";
  if (!FIndex.SeriesCompound(compound, FPlan.Backtest.Benchmark, FHandler->Backtest_StartWeek(),
                             FHandler->Backtest_EndWeek()))
    return false;
  for (const TDatePoint& p : compound.Points) ASeries.Points.Add(p.Datum.Days, p.Value);
  return ASeries.Points.Count() > 0;
}

void TCustomPerformance::CalculateCompoundStatistics(TCurveStatistics& S,
                                                     const TPointSeries& ASeries,
                                                     int AHoldingPeriod) {
  // The outputs are reset first, so an empty series or a last value of 0 leaves zeros behind.
  S.RiskReward.Clear();
  S.YTD = 0;
  S.PortfolioWinRatio = 0;
  const int n = ASeries.Count();
  if (n == 0 || ASeries[n - 1].Y == 0) return;
  // A holding period below 1 is treated as one week.
  const int h = std::max(1, AHoldingPeriod);
  int last = n - 1, steps = 0, wins = 0;
  double risk = 0;
  // Example: n = 10 and h = 4 sample points 0, 4 and 8, giving two steps and last = 8, so point 9
  // is left out of the reward. A period as long as the series or longer, such as 32767 for "Hold",
  // makes one step from first to last with a risk of 0.
  if (h < n - 1) {
    TDrawDown dd;
    // The drawdown is measured relative to the first value; risk keeps what Max reports at the
    // last sampled point.
    dd.InitRelative(ASeries[0].Y);
    for (int i = 0; i < n; i += h) {
      risk = dd.Max(ASeries[i].Y);
      if (i > 0) {
        ++steps;
        // A win is a sampled value above the one sampled a holding period earlier.
        if (ASeries[i].Y > ASeries[i - h].Y) ++wins;
      }
      last = i;
    }
  } else {
    steps = 1;
    wins = ASeries[last].Y > ASeries[0].Y ? 1 : 0;
  }
  S.RiskReward.SetRisk(risk);
  // The reward is the CAGR from the first to the last sampled point, their x values read as day
  // counts.
  S.RiskReward.SetReward(CAGR(ASeries[0].Y, ASeries[last].Y,
                              TTradeDate(static_cast<int>(ASeries[0].X)),
                              TTradeDate(static_cast<int>(ASeries[last].X))));
  S.YTD = CalculateYTD(&ASeries, false);
  S.PortfolioWinRatio = static_cast<float>(steps ? wins * 100.0 / steps : wins * 100.0);
}

float TCustomPerformance::CalculateYTD(const TPointSeries* ASeries, bool ProfitOnly) {
  if (!ASeries || ASeries->Count() < 3) return 0;
  const int n = ASeries->Count();
  const double lastValue = (*ASeries)[n - 1].Y;
  if (lastValue == 0) return 0;
  // A point's x is read as a day count to find its calendar year.
  const auto year = [&](int i) {
    return static_cast<int>(TTradeDate(static_cast<int>((*ASeries)[i].X)).Year());
  };
  const int lastYear = year(n - 1);
  int from = 0;
  // Searches backwards for the latest point of an earlier year. Example: points in late year Y-1
  // and then in January and February of year Y make from the late Y-1 point. When every point lies
  // in the last year, from stays at the first point.
  for (int i = n - 2; i >= 0; --i)
    if (year(i) < lastYear) {
      from = i;
      break;
    }
  const double base = (*ASeries)[from].Y;
  // The profit is the plain difference and is given even when the base is 0.
  if (ProfitOnly) return static_cast<float>(lastValue - base);
  if (base == 0) return 0;  // no percentage from nothing
  return static_cast<float>((lastValue / base - 1) * 100);
}

}  // namespace orv
