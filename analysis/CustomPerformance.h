// TCustomPerformance: the back-test run service - the non-visual base of the
// performance tab and what orvandel-cli backtest and portfolios run. It owns
// a back test's objects (portfolio handler, curve runs, weighting ratios,
// curve-statistics object) and the plain point series of its curves,
// prepares a back test, runs its wallet curves, compares the compared curve
// with the benchmark, and computes the statistics of the curves no wallet
// simulates: the benchmark and the random-picks or symbol curve.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/VeV.h"
#include "core/CurveStatistics.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"
#include "engine/OWRatios.h"
#include "engine/PortfolioHandler.h"
#include "engine/Wallet.h"
#include "engine/WalletSeries.h"
#include "store/PointSeries.h"

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

// One chart line of a curve as the core holds it: x is a day count
// (TTradeDate) on date axes. The view copies Points into its chart series.
struct TCurveSeries {
  TCurve Curve = tcCompFridayEW;  // the tag
  std::string Title;
  std::uint32_t Colour = 0;  // ARGB
  bool Active = false;       // shown in its chart
  TPointSeries Points;
};

// The curve series of curves 0 to 12 (curve 13 has none), in curve order.
class TLineSeriesList {
 public:
  void Create();
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TCurveSeries& operator[](int AIndex) { return *FItems[static_cast<std::size_t>(AIndex)]; }
  const TCurveSeries& operator[](int AIndex) const {
    return *FItems[static_cast<std::size_t>(AIndex)];
  }
  // The index of the first series tagged ACurve.
  bool Find(int& AIndex, TCurve ACurve) const;
  // The curve's series or nullptr.
  TCurveSeries* Series(TCurve ACurve);

 private:
  std::vector<std::unique_ptr<TCurveSeries>> FItems;
};

// The settings of a back-test run (the command line's options).
struct TBacktestSettings {
  // The broker of the run; none: the database's active broker.
  std::optional<TFBroker> Broker;
  // The calculation mode of the curve runs.
  TWalletCalculationMode Mode = tmDefault;
};

struct TCurveRunResults;  // analysis/BacktestRun.h

// How long the optimal weighting took and on how many workers.
struct TWeightingRun {
  int Intervals = 0;
  int Threads = 0;
  double Seconds = 0;
};

class TCustomPerformance {
 public:
  // The quotes and calendar are read, not owned; ADatabase supplies the
  // watch lists, broker and settings (may be nullptr in tests: defaults).
  TCustomPerformance(const TQuotesManager& AQuotes, const TSnP500& AIndex, TPMDatabase* ADatabase);
  virtual ~TCustomPerformance();
  TCustomPerformance(const TCustomPerformance&) = delete;
  TCustomPerformance& operator=(const TCustomPerformance&) = delete;

  // The curve's run description; false for a curve this back test does not
  // run. This one gives no series; the tab's fills in its chart series.
  virtual bool GetCurveParam(TCurveParam& AParam, TCurve ACurve);

  void SetSettings(const TBacktestSettings& ASettings) { FSettings = ASettings; }
  const TBacktestSettings& Settings() const { return FSettings; }
  // Progress lines ("Initializing weighting factors"); may be empty.
  std::function<void(const std::string&)> OnProgress;

  // Prepares the back test: selects the portfolios (from ACustomWatchlist or
  // the plan's watch list), refuses a period without trading dates and a
  // selection without any stock and, with optimal weighting, computes the
  // weighting ratios. Answers the error text, empty on success. Readers of
  // the previous back test are stopped first.
  virtual std::string Run(const TFGameplans& APlan, const TWatchList* ACustomWatchlist = nullptr,
                          bool Silent = false);

  // Only the first step of Run: selects the portfolios (no check that they
  // hold a stock, no weighting). The error text, empty on success.
  std::string SelectPortfolios(const TFGameplans& APlan,
                               const TWatchList* ACustomWatchlist = nullptr);

  using TOnCurvesDone = std::function<void(const TCurveRunResults&)>;
  // Runs the wallet curves of ACurves (each that GetCurveParam accepts) on
  // one worker each and keeps their weekly points (RunPoints). AOnDone comes
  // once, from the last worker's end event; not after an abort. False when
  // no curve started.
  bool RunCurves(const std::vector<TCurve>& ACurves, TOnCurvesDone AOnDone);
  // The weekly points of the last curve runs; nullptr for a curve not run.
  const std::vector<TWalletPoint>* RunPoints(TCurve ACurve) const;
  // Compares the compared curve with the same capital in the benchmark:
  // AResults.VeV (invalid when that curve failed, never held a stock or has
  // fewer than two points) and the series of curves 11 and 12. Call it once
  // the runs reported, on the thread that reads the series.
  void CompareWithBenchmark(TCurveRunResults& AResults);
  // The last optimal weighting computed by this class's UpdateWeightingFactors.
  const TWeightingRun& WeightingRun() const { return FWeightingRun; }

  // Stops and joins every curve, worst-run and market-timing worker that
  // reads the portfolios: before they are rebuilt or freed.
  void StopReaders();

  // Random picks over the back test's weeks: ARandom gets the compounded
  // curve titled "Random<N> (F)", AVolatility (may be null) the smoothed
  // spread with its title in AVolatilityTitle. A seed makes it repeatable.
  bool GetRandomSeries(TPointSeries* AVolatility, std::string* AVolatilityTitle,
                       TCurveSeries& ARandom, int APickCount,
                       std::optional<std::uint32_t> ASeed = std::nullopt);
  // The symbol's normalised Friday price over the back test's weeks into
  // ASeries, titled "<symbol> (F)"; false (ASeries unchanged) for a symbol
  // without data.
  bool GetSymbolSeries(TCurveSeries& ASeries, const TSymbol& ASymbol);
  // The benchmark's compounded Friday curve (curve 4); false without points.
  bool GetBenchmarkSeries(TCurveSeries& ASeries);

  // Risk, reward, YTD and win ratio of a compounded curve sampled every
  // AHoldingPeriod weeks (32767: "Hold").
  static void CalculateCompoundStatistics(TCurveStatistics& AStatistics,
                                          const TPointSeries& ASeries, int AHoldingPeriod);
  // The change since the last point of an earlier calendar year (the first
  // point when none): in value with ProfitOnly, else in percent. 0 without a
  // series, for fewer than 3 points or a last value of 0.
  static float CalculateYTD(const TPointSeries* ASeries, bool ProfitOnly);

  // The holding period of the back test, 0 without one.
  int HoldingPeriod() const;
  bool HasBacktest() const { return FHandler && FHandler->Ready(); }

  // ---- the back test (accessors for the views built on it)
  TPortfolioHandler* PortfolioHandler() { return FHandler.get(); }
  TWalletSeries& WalletSeries() { return *FWalletSeries; }
  TLineSeriesList& CurveSeries() { return FCurveSeries; }
  TOWRatios* OWRatios() { return FOWRatios.get(); }
  bool WeightingSelected() const { return FWeightingSelected; }
  TVeV& VeV() { return *FVeV; }
  const TFGameplans& Plan() const { return FPlan; }
  // What the curve runs read: the plan, the portfolios and the environment.
  TBacktestInput BacktestInput() const;
  const TQuotesManager& Quotes() const { return FQuotes; }
  const TSnP500& Index() const { return FIndex; }
  TPMDatabase* Database() const { return FDatabase; }
  TFBroker Broker() const;

  // Drops the back test (ratios and portfolios), after stopping its readers.
  void ClearBacktest();

 protected:
  // Computes the ratios for the prepared portfolios: empty on success, else
  // why not ("Process stopped by user", or the failure). The GUI shows the
  // "Optimal weighting factors" window instead.
  virtual std::string UpdateWeightingFactors(bool Silent);
  // "Process stopped by user" without AFailure, else the failure's message.
  static std::string WeightingError(const std::string& AFailure);

  const TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  TPMDatabase* FDatabase;
  std::unique_ptr<TPortfolioHandler> FHandler;
  std::unique_ptr<TWalletSeries> FWalletSeries;
  std::unique_ptr<TOWRatios> FOWRatios;
  TLineSeriesList FCurveSeries;
  std::unique_ptr<TVeV> FVeV;
  TFGameplans FPlan;
  bool FWeightingSelected = false;
  TBacktestSettings FSettings;
  TWeightingRun FWeightingRun;

 private:
  std::unique_ptr<TQuotesDayValues> FDayValues;
  // Weekly points of the curve runs, for the comparison with the benchmark.
  std::map<int, std::vector<TWalletPoint>> FRunPoints;
};

}  // namespace orv
