// Sweeps: many variants of one game plan back-tested over quotes loaded once,
// on a pool of worker threads. A grid names plan-file keys (`Risks.PFSize`)
// and the values each takes; the variants are every combination. Each variant
// is the plan with its values written into the plan's JSON and read back, so
// the plan file's own checks apply and their messages name the key; a variant
// the plan's validation refuses is reported with its messages and not run.
// With a split date every figure is also given before the date (in-sample)
// and from it (out-of-sample): a variant chosen for its past must hold up on
// weeks it was not chosen on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "engine/Curves.h"
#include "engine/Gameplan.h"
#include "engine/Wallet.h"
#include "store/Broker.h"

namespace orv {

class TPMDatabase;
class TQuotesManager;
class TSnP500;

// A grid or setting that cannot be swept; the text names the key or option.
struct ESweep : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// More variants than this need an explicit confirmation (--force).
inline constexpr std::int64_t SweepLargeGrid = 100000;

// One varied key and its values, spelt as the plan file spells them
// (numbers, true/false, enumeration names, dates as yyyymmdd).
struct TSweepParameter {
  std::string Key;  // as given; an alias is kept for the output's columns
  std::vector<std::string> Values;
};

// The plan-file key AKey stands for: itself, or the key an alias names
// ("Risks.HoldingPeriod", "Risks.Sizing", "Ranking.ShortTime",
// "Ranking.LongTime").
std::string SweepKey(const std::string& AKey);

// The range of a key's control in the game plan editor, where it has one.
struct TSweepKeyRange {
  double Min = 0;
  double Max = 0;
};
std::optional<TSweepKeyRange> SweepKeyRange(const std::string& AKey);

// "V1,V2,..." or "FROM:TO:STEP" (numbers; TO included when a step lands on
// it). ESweep, naming AKey, for an empty list, a step of 0, a step that runs
// away from TO or a range of more than AMaxValues values.
std::vector<std::string> SweepValues(const std::string& AKey, const std::string& AText,
                                     std::int64_t AMaxValues = 10000000);

struct TSweepGrid {
  std::vector<TSweepParameter> Parameters;
  // The product of the value counts (1 without parameters, saturating at
  // the largest int64).
  std::int64_t Count() const;
  // The values of variant AIndex, one per parameter; the last parameter
  // changes fastest.
  std::vector<std::string> Values(std::int64_t AIndex) const;
};

// The figures of one curve over a period. Final is the wallet's value
// (dollars) at the period's end; MaxDD is a percent, 0 or negative, as
// backtest prints it, over the whole period and each side of a split; Sharpe is NaN
// where the series cannot define it.
struct TSweepFigures {
  bool Valid = false;  // false: the period holds no point of the curve
  double Final = 0;
  double CAGR = 0;
  double MaxDD = 0;
  double MAR = 0;
  double Sharpe = std::numeric_limits<double>::quiet_NaN();
  int Transactions = 0;
};

struct TSweepCurveResult {
  TCurve Curve = tcCompFridayEW;
  std::string Error;    // the curve run's failure; empty when it ran
  TSweepFigures Whole;  // as `backtest` gives them: final, cagr, maxdd, mar, transactions
  // With a split date: the weeks before it and the weeks from it, both
  // from the one run over the whole period (the out-of-sample figures start
  // at the wallet's value on the last week before the split).
  TSweepFigures InSample, OutOfSample;
  bool Valid() const { return Error.empty(); }
};

struct TSweepResult {
  std::int64_t Variant = 0;         // index in the whole grid
  std::vector<std::string> Values;  // one per parameter
  bool Completed = false;           // false: the sweep stopped before it
  bool Valid = false;               // the plan's validation accepted the variant
  std::string Message;              // why not valid (one line per message), or the run's failure
  std::vector<TSweepCurveResult> Curves;  // in the order asked; empty when not valid
};

struct TSweepSettings {
  // The checked plan (its watch list resolved) and what it runs against.
  TFGameplans Plan;
  TFBroker Broker = TFBroker::Defaults();
  TWalletCalculationMode Mode = tmDefault;
  // The history's last date (the plan file's default end) and the watch
  // list's stocks (memory indexes, ascending), read once for every variant.
  TTradeDate HistoryEnd;
  std::vector<std::int16_t> Watchlist;
  double RiskFreeRate = 0;  // annual fraction, for the Sharpe ratio
  // Wallet curves only (0-2, 5-10, 13); the optimised ones need weighting.
  std::vector<TCurve> Curves = {tcCompFridayEW, tcConstMondayCashEW};
  std::optional<TTradeDate> Split;
  int Threads = 0;  // 0: one per processor
  // Only the variants whose index is ShardIndex modulo ShardCount.
  int ShardIndex = 0;
  int ShardCount = 1;
};

// The settings of a sweep of APlan (checked, its watch list resolved) on
// ADb's quotes: the history's end, the plan's watch list, the database's
// broker, calculation mode and risk-free rate. Reads the database; call it
// on the thread that owns it. ESweep when the watch list cannot be loaded.
TSweepSettings SweepSettingsFor(TPMDatabase& ADb, const TQuotesManager& AQuotes,
                                const TFGameplans& APlan);

// Progress from the workers, serialised: variants done of the shard's total.
using TOnSweepProgress = std::function<void(std::int64_t ADone, std::int64_t ATotal)>;

class TSweep {
 public:
  // The quotes and the index are read by every worker and never changed.
  TSweep(const TQuotesManager& AQuotes, const TSnP500& AIndex);
  TSweep(const TSweep&) = delete;
  TSweep& operator=(const TSweep&) = delete;

  // Checks AGrid against ASettings' plan and settings: an unknown key, a key
  // that cannot be varied (the plan's name and watch list), a value the plan
  // file refuses or outside its control's range, a bad shard or thread count,
  // a curve that is not a wallet curve, a split date not after the back
  // test's start or after its end. ESweep with one line naming what is wrong.
  static void Check(const TSweepSettings& ASettings, const TSweepGrid& AGrid);

  // The plan of variant AIndex: ABase with the variant's values, as the plan
  // file reads them (ESweep for a value it refuses). Not validated.
  static TFGameplans VariantPlan(const TFGameplans& ABase, const TSweepGrid& AGrid,
                                 std::int64_t AIndex, TTradeDate AHistoryEnd);

  // Checks, then runs the shard's variants on the pool and answers one result
  // per variant of the shard, in variant order, whatever the thread count.
  // Blocks until done or stopped; after Stop the variants not completed keep
  // Completed false. AOnProgress may be empty.
  std::vector<TSweepResult> Run(const TSweepSettings& ASettings, const TSweepGrid& AGrid,
                                const TOnSweepProgress& AOnProgress = {});

  // From any thread: the running sweep stops after each worker's current
  // week. Reset by the next Run.
  void Stop() { FStop.store(true); }
  bool Stopped() const { return FStop.load(); }

  // The threads the last Run used.
  int Threads() const { return FThreads; }

 private:
  const TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  std::atomic<bool> FStop{false};
  int FThreads = 0;
};

}  // namespace orv
