/*
 * Runs sweeps: each variant's values are written as text into a copy of the plan's JSON, read back
 * through the plan file's parser and, when its validation passes, back-tested curve by curve. Run
 * hands the shard's result slots to worker threads through an atomic counter. Each worker owns a
 * TSweepVariantRun with its own watch list, while the quotes, the index, the day values, the
 * settings and the base JSON are shared through const references. Check must pass before any
 * variant runs, and Run calls it itself. A stop flag is polled between curves and variants, and
 * results left incomplete are emptied at the end.
 */
#include "analysis/Sweep.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "analysis/StandardFigures.h"
#include "engine/OWRatios.h"
#include "engine/PlanJson.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/WalletSeries.h"
#include "engine/WeightingFactors.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

using TSweepJson = nlohmann::ordered_json;

// An alternative name for a plan-file key; SweepKey maps Alias to Key before any lookup, so both
// spellings reach the same node and range.
struct TSweepAlias {
  const char* Alias;
  const char* Key;
};
constexpr TSweepAlias kSweepAliases[] = {
    {"Risks.HoldingPeriod", "Risks.HoldingPeriodWeeks"},
    {"Risks.Sizing", "Risks.PFSize"},
    {"Ranking.ShortTime", "Rules.SurvivalTurns.Short"},
    {"Ranking.LongTime", "Rules.SurvivalTurns.Long"},
};

// A control's bounds, inclusive; SetSweepValue refuses a number below Min or above Max, looked up
// by the resolved key.
struct TSweepRangeRow {
  const char* Key;
  double Min, Max;
};
// The ranges of the game plan editor's controls.
constexpr TSweepRangeRow kSweepRanges[] = {
    {"Rules.WeeksInTrend", 1, 1000},
    {"Rules.SurvivalTurns.Short", 1, 1000},
    {"Rules.SurvivalTurns.Long", 2, 1000},
    {"Risks.PFSize", 1, 100000},
    {"Risks.HoldingPeriodWeeks", 1, 5000},
    {"Risks.Longevity.Weeks", 0, 10000},
    {"Risks.HedgeRatio", 0, 200},
    {"Risks.Weighting.LearningPeriodHPs", 1, 520},
    {"Backtest.InitialCapital", 0, 2147483647.0},
};

// The shortest text that reads back as AValue.
std::string SweepNumberText(double AValue) {
  // To_chars without a format gives the shortest text that parses back to the same double, e.g.
  // 0.5 gives "0.5" and 3 gives "3".
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  return std::string(buf, res.ptr);
}

bool ReadSweepNumber(const std::string& AText, double& AValue) {
  // Only the whole text counts: from_chars takes no leading spaces or '+', trailing characters
  // leave ptr short of end, and "inf" or "nan" parse but fail isfinite.
  if (AText.empty()) return false;
  const char* end = AText.data() + AText.size();
  const auto res = std::from_chars(AText.data(), end, AValue);
  return res.ec == std::errc() && res.ptr == end && std::isfinite(AValue);
}

bool ReadSweepWhole(const std::string& AText, std::int64_t& AValue) {
  // A number that does not fit int64 gives result_out_of_range, and "2.0" stops at the point, so
  // both are refused.
  if (AText.empty()) return false;
  const char* end = AText.data() + AText.size();
  const auto res = std::from_chars(AText.data(), end, AValue);
  return res.ec == std::errc() && res.ptr == end;
}

bool FixedKey(const std::string& AKey) {
  // The watch list is copied from the base plan in PlanFromSweepJson, so a varied name or
  // watch-list key would have no effect; Check refuses these keys.
  return AKey == "Name" || AKey == "WatchlistName" || AKey == "Watchlist" ||
         AKey.rfind("Watchlist.", 0) == 0;
}

// The value node of the plan-file key AKey (resolved) in APlan's JSON.
TSweepJson& SweepNode(TSweepJson& APlan, const std::string& AKey, const std::string& AGiven) {
  // Walks the dotted path one object member at a time, e.g. "Risks.Weighting.LearningPeriodHPs"
  // descends through Risks and Weighting. An empty part from a doubled or trailing dot, or a
  // missing member, throws with the key as the user gave it.
  TSweepJson* node = &APlan;
  std::size_t from = 0;
  while (true) {
    const std::size_t dot = AKey.find('.', from);
    const std::string part = AKey.substr(from, dot == std::string::npos ? dot : dot - from);
    if (!node->is_object() || part.empty() || !node->contains(part))
      throw ESweep("unknown key '" + AGiven + "'");
    node = &(*node)[part];
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  // Only a scalar can take one swept value; an object, array or null leaf is refused.
  if (node->is_object() || node->is_array() || node->is_null())
    throw ESweep("'" + AGiven + "' is not a single value");
  return *node;
}

// Writes AText into ANode as the node's own type.
void SetSweepValue(TSweepJson& ANode, const std::string& AKey, const std::string& AGiven,
                   const std::string& AText) {
  double number = 0;
  // A boolean takes exactly the lowercase words true and false.
  if (ANode.is_boolean()) {
    if (AText != "true" && AText != "false")
      throw ESweep(AGiven + ": expected true or false, got '" + AText + "'");
    ANode = AText == "true";
    return;
  }
  // An integer node stays an integer, so "1.5" is refused only where the base plan holds a whole
  // number; a node holding a double takes any finite number.
  if (ANode.is_number_integer()) {
    std::int64_t whole = 0;
    if (!ReadSweepWhole(AText, whole))
      throw ESweep(AGiven + ": expected a whole number, got '" + AText + "'");
    ANode = whole;
    number = static_cast<double>(whole);
  } else if (ANode.is_number()) {
    if (!ReadSweepNumber(AText, number))
      throw ESweep(AGiven + ": expected a number, got '" + AText + "'");
    ANode = number;
  } else {
    // Any other scalar, e.g. an enumeration name, takes the text unchecked here; PlanFromJson
    // judges it later.
    ANode = AText;
    return;
  }
  // The range check runs after the node is written, so a refused value is already in the JSON;
  // both callers hold that JSON in a local copy that the throw discards. E.g. "0" for Risks.PFSize
  // throws "out of range (1 to 100000)".
  if (const std::optional<TSweepKeyRange> range = SweepKeyRange(AKey))
    if (number < range->Min || number > range->Max)
      throw ESweep(AGiven + ": " + AText + " is out of range (" + SweepNumberText(range->Min) +
                   " to " + SweepNumberText(range->Max) + ")");
}

TFGameplans PlanFromSweepJson(const TSweepJson& AJson, const TFGameplans& ABase,
                              TTradeDate AHistoryEnd) {
  TFGameplans plan;
  try {
    // The plan goes through the plan file's own parser as text, so its checks and messages apply;
    // EPlanFile becomes ESweep so callers catch one type.
    plan = PlanFromJson(AJson.dump(), AHistoryEnd).Plan;
  } catch (const EPlanFile& e) {
    throw ESweep(e.what());
  }
  // The watch list was resolved once, with the database.
  plan.Watchlist = ABase.Watchlist;
  plan.WatchlistName = ABase.WatchlistName;
  return plan;
}

TFGameplans ApplySweepValues(const TSweepJson& ABaseJson, const TFGameplans& ABase,
                             const TSweepGrid& AGrid, const std::vector<std::string>& AValues,
                             TTradeDate AHistoryEnd) {
  // A fresh copy per variant: the base JSON is shared by every worker and must stay unchanged.
  TSweepJson j = ABaseJson;
  for (std::size_t i = 0; i < AGrid.Parameters.size(); ++i) {
    const std::string& given = AGrid.Parameters[i].Key;
    const std::string key = SweepKey(given);
    // AValues is parallel to AGrid.Parameters, as TSweepGrid::Values returns it.
    SetSweepValue(SweepNode(j, key, given), key, given, AValues[i]);
  }
  return PlanFromSweepJson(j, ABase, AHistoryEnd);
}

// The ordered JSON keeps the plan file's member order through the dump in PlanFromSweepJson.
TSweepJson BaseSweepJson(const TFGameplans& APlan) { return TSweepJson::parse(PlanToJson(APlan)); }

bool SweepWalletCurve(TCurve ACurve) {
  // Refuses four named curves and any value at or past CurveCount.
  return ACurve != tcCompRandom500 && ACurve != tcCompSP500 && ACurve != tcConstCashVeVBenchmark &&
         ACurve != tcConstStockVeVBenchmark && static_cast<int>(ACurve) < CurveCount;
}

std::string JoinLines(const TErrorList& AErrors) {
  std::string text;
  for (const std::string& line : AErrors) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The figures of the points AFrom .. ATo (inclusive) of one curve run.
TSweepFigures SegmentFigures(const std::vector<TWalletPoint>& APoints,
                             const std::vector<int>& ATransactions, std::size_t AFrom,
                             std::size_t ATo, bool AFromStart, double AScale,
                             double ARiskFreeRate) {
  TSweepFigures f;
  f.Valid = true;
  // A copy of the segment, so StandardFigures sees a series of its own; ATo is inclusive, hence
  // the + 1.
  const std::vector<TWalletPoint> part(APoints.begin() + static_cast<std::ptrdiff_t>(AFrom),
                                       APoints.begin() + static_cast<std::ptrdiff_t>(ATo) + 1);
  const TStandardFigures s = StandardFigures(WeeklyValues(part), {}, ARiskFreeRate);
  // AScale is 1 unless RunCurve captured a compound wallet's initial capital, which then
  // multiplies Invest into Final.
  f.Final = APoints[ATo].Invest * AScale;
  f.CAGR = s.CAGR;
  f.MaxDD = s.MaxDrawdown;
  f.MAR = s.Calmar;
  f.Sharpe = s.Sharpe;
  // ATransactions holds running totals per point, so a segment's count is a difference: totals 0,
  // 3, 5, 9 and a segment from point 1 to 3 give 9 - 3 = 6. A segment from the run's start takes
  // the total at ATo whole.
  f.Transactions = ATransactions[ATo] - (AFromStart ? 0 : ATransactions[AFrom]);
  return f;
}

// One variant's run, on the worker that took it.
class TSweepVariantRun {
 public:
  TSweepVariantRun(const TQuotesManager& AQuotes, const TSnP500& AIndex,
                   const TDayValueSource& ADayValues, const TSweepSettings& ASettings,
                   const std::atomic<bool>& AStop)
      : FQuotes(AQuotes),
        FIndex(AIndex),
        FDayValues(ADayValues),
        FSettings(ASettings),
        FStop(AStop) {
    // Built once per worker from the settings' ids and reused for every variant that worker takes.
    for (std::int16_t id : ASettings.Watchlist) FWatchlist.Add(id);
  }

  // Completed stays false when the sweep stopped during the variant.
  void Run(TSweepResult& R, TFGameplans APlan) {
    TErrorList errors;
    const int watchlistSize = static_cast<int>(FSettings.Watchlist.size());
    // Verification against the history end and the watch list's size comes first; a refused plan
    // is Completed with Valid false and its messages joined, and no portfolio is built.
    if (!APlan.Verify(errors, FSettings.HistoryEnd, watchlistSize)) {
      R.Message = JoinLines(errors);
      R.Completed = true;
      return;
    }
    TPortfolioHandler handler(FQuotes, FIndex, nullptr);
    std::string error = handler.InitializePortfolios(APlan, &FWatchlist);
    // Each later check runs only while no earlier one failed, so Message holds the first failure:
    // the handler's own error, an empty back-test period, then no stock passing selection.
    if (error.empty() && (handler.Backtest_EndWeek() < handler.Backtest_StartWeek() ||
                          handler.Portfolios().Count() == 0))
      error = "the back-test period holds no trading dates";
    if (error.empty() && !handler.AnyStockSelected()) error = NoStockPassesError;
    // The input is filled even when an error is set; it is used only when error stays empty.
    TBacktestInput input;
    input.Plan = APlan;
    input.Portfolios = &handler.Portfolios();
    input.Environment.Quotes = &FDayValues;
    input.Environment.Index = &FIndex;
    input.Environment.Broker = FSettings.Broker;
    input.FirstWeek = handler.Backtest_StartWeek();
    input.LastWeek = handler.Backtest_EndWeek();
    std::unique_ptr<TOWRatios> ratios;
    // Ratios are computed only for a plan that selects weighting; otherwise ratios stays null and
    // RunCurve refuses the optimised curves.
    if (error.empty() && APlan.Risks.Weighting.IsSelected) error = Weighting(APlan, input, ratios);
    // A stop wins over an error found above: the result returns without Completed, so TSweep::Run
    // clears it.
    if (FStop.load()) return;
    if (!error.empty()) {
      R.Message = error;
      R.Completed = true;
      return;
    }
    // Valid is set before the curves run; a stop between curves leaves Completed false, and Run
    // then drops Valid and the curves gathered so far.
    R.Valid = true;
    for (TCurve c : FSettings.Curves) {
      R.Curves.push_back(RunCurve(c, input, ratios.get()));
      if (FStop.load()) return;
    }
    R.Completed = true;
  }

 private:
  std::string Weighting(const TFGameplans& APlan, const TBacktestInput& AInput,
                        std::unique_ptr<TOWRatios>& ARatios) {
    TWeightingVerifyError verify;
    if (!TWeightingFactors::PortfolioVerify(verify, APlan, *AInput.Portfolios))
      return TWeightingFactors::Error(verify);
    ARatios = std::make_unique<TOWRatios>();
    // One optimising worker: the sweep's pool already fills the processors.
    const TWeightingOutcome outcome = TWeightingFactors::Compute(*ARatios, AInput, 1);
    // An unfinished computation drops the ratios, so an optimised curve reports its own error
    // instead of using partial ratios.
    if (!outcome.Finished) ARatios.reset();
    return outcome.Error();
  }

  TSweepCurveResult RunCurve(TCurve ACurve, const TBacktestInput& AInput, TOWRatios* ARatios) {
    TSweepCurveResult r;
    r.Curve = ACurve;
    const bool optimised = ACurve == tcConstMondayCashOW || ACurve == tcConstMondayStockOW;
    // Weighting can be selected yet leave no ratios; only this curve then fails while the plan's
    // other curves still run.
    if (optimised && (!ARatios || ARatios->Count() == 0)) {
      r.Error = "curve " + std::to_string(static_cast<int>(ACurve)) +
                " needs a plan with optimal weighting";
      return r;
    }
    TCurveData d;
    // Curves below 5 run as compound investment, the rest as constant investment.
    d.kind = static_cast<int>(ACurve) < 5 ? tkCompound : tkConstant;
    d.Param = TCurveParam::CreateRec(ACurve, nullptr, nullptr);
    if (optimised) d.Param.OWRatios = ARatios;
    std::vector<TWalletPoint> points;
    std::vector<int> transactions;
    d.Points = &points;
    double scale = 1;
    // SegmentFigures reads transactions at the indexes of points, so the callback must add one
    // entry for each point the run adds.
    const bool ran = RunCurveHere(d, AInput, FSettings.Mode, FStop, [&](const TWallet& W, int) {
      // Only the first call can set scale, and only for a compound wallet with a nonzero initial
      // capital; otherwise scale stays 1.
      if (transactions.empty() && d.Param.Investment == tiCompound && W.GetInitialCapital() != 0)
        scale = W.GetInitialCapital();
      transactions.push_back(W.StatData().Transactions);
    });
    // Only a run that recorded an error text gets one in r.Error.
    if (!ran) {
      if (!d.Error.empty()) r.Error = CurveFailureText(d);
      return r;
    }
    const TWalletStatistics& s = d.Statistics;
    r.Whole.Valid = true;
    r.Whole.Final = s.FinalCapital;
    r.Whole.CAGR = s.CAGR;
    r.Whole.MaxDD = s.Curve.RiskReward.Risk();
    r.Whole.MAR = s.Curve.RiskReward.MAR();
    r.Whole.Transactions = s.Transactions;
    // Sharpe comes from the points' weekly values and the settings' risk-free rate, as the split
    // figures below do.
    r.Whole.Sharpe = StandardFigures(WeeklyValues(points), {}, FSettings.RiskFreeRate).Sharpe;
    if (FSettings.Split && !points.empty()) {
      // Points valued before the split are in-sample.
      std::size_t firstOut = 0;
      while (firstOut < points.size() && points[firstOut].Date < *FSettings.Split) ++firstOut;
      if (firstOut > 0)
        r.InSample = SegmentFigures(points, transactions, 0, firstOut - 1, true, scale,
                                    FSettings.RiskFreeRate);
      // The out-of-sample segment starts at the last pre-split point, so its first weekly change
      // runs from that value and its transactions exclude everything up to it. E.g. points for
      // weeks 0 to 9 with the split on week 4: in-sample 0 to 3, out-of-sample 3 to 9 with t[9] -
      // t[3]. A split after every point leaves OutOfSample invalid; one before every point leaves
      // InSample invalid.
      if (firstOut < points.size())
        r.OutOfSample =
            SegmentFigures(points, transactions, firstOut > 0 ? firstOut - 1 : 0, points.size() - 1,
                           firstOut == 0, scale, FSettings.RiskFreeRate);
    }
    return r;
  }

  // These refer to objects the caller owns; TSweep::Run joins every worker before they go out of
  // scope.
  const TQuotesManager& FQuotes;
  const TSnP500& FIndex;
  const TDayValueSource& FDayValues;
  const TSweepSettings& FSettings;
  const std::atomic<bool>& FStop;
  TWatchList FWatchlist;  // the worker's own: the selection sorts it
};

}  // namespace

std::string SweepKey(const std::string& AKey) {
  // A linear search over the four aliases; any other key passes unchanged, and SweepNode judges
  // it.
  for (const TSweepAlias& a : kSweepAliases)
    if (AKey == a.Alias) return a.Key;
  return AKey;
}

std::optional<TSweepKeyRange> SweepKeyRange(const std::string& AKey) {
  // Resolving first lets an alias share its key's range.
  const std::string key = SweepKey(AKey);
  for (const TSweepRangeRow& r : kSweepRanges)
    if (key == r.Key) return TSweepKeyRange{r.Min, r.Max};
  return std::nullopt;
}

std::vector<std::string> SweepValues(const std::string& AKey, const std::string& AText,
                                     std::int64_t AMaxValues) {
  std::vector<std::string> values;
  // The range form needs a colon and no comma; text with both is taken as a list, its items kept
  // as written.
  if (AText.find(':') != std::string::npos && AText.find(',') == std::string::npos) {
    const std::size_t a = AText.find(':'), b = AText.find(':', a + 1);
    if (b == std::string::npos || AText.find(':', b + 1) != std::string::npos)
      throw ESweep(AKey + ": expected FROM:TO:STEP, got '" + AText + "'");
    const std::string from = AText.substr(0, a), to = AText.substr(a + 1, b - a - 1),
                      step = AText.substr(b + 1);
    std::int64_t wf = 0, wt = 0, ws = 0;
    // When all three parts are whole numbers the range is built in int64, so no rounding enters
    // the values.
    if (ReadSweepWhole(from, wf) && ReadSweepWhole(to, wt) && ReadSweepWhole(step, ws)) {
      if (ws == 0) throw ESweep(AKey + ": the step of '" + AText + "' is 0");
      // Truncating division counts the steps: 1:10:4 gives 9 / 4 = 2, so n = 3 and the values 1,
      // 5, 9; 10:1:-3 gives 4 values 10, 7, 4, 1. A step pointing away, as 1:10:-1, gives -9 and
      // is refused.
      if ((wt - wf) / ws < 0) throw ESweep(AKey + ": the range '" + AText + "' holds no value");
      const std::int64_t n = (wt - wf) / ws + 1;
      if (n > AMaxValues)
        throw ESweep(AKey + ": the range '" + AText + "' holds more than " +
                     std::to_string(AMaxValues) + " values");
      for (std::int64_t i = 0; i < n; ++i) values.push_back(std::to_string(wf + i * ws));
      return values;
    }
    double df = 0, dt = 0, ds = 0;
    if (!ReadSweepNumber(from, df) || !ReadSweepNumber(to, dt) || !ReadSweepNumber(step, ds))
      throw ESweep(AKey + ": expected FROM:TO:STEP of numbers, got '" + AText + "'");
    if (ds == 0) throw ESweep(AKey + ": the step of '" + AText + "' is 0");
    // A step that lands on TO within rounding takes it.
    const double span = (dt - df) / ds;
    if (span < -1e-9) throw ESweep(AKey + ": the range '" + AText + "' holds no value");
    // The 1e-9 lets a span that rounding left just short of a whole count reach it; 0.5:2:0.5
    // gives span 3 and n = 4: 0.5, 1, 1.5, 2. A span that overflows to infinity fails the count
    // limit below.
    const double n = std::floor(span + 1e-9) + 1;
    if (n > static_cast<double>(AMaxValues))
      throw ESweep(AKey + ": the range '" + AText + "' holds more than " +
                   std::to_string(AMaxValues) + " values");
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(n); ++i)
      values.push_back(SweepNumberText(df + static_cast<double>(i) * ds));
    return values;
  }
  std::size_t from = 0;
  // The <= lets a text ending in a comma reach one more, empty, item, which is refused; an empty
  // text is refused the same way.
  while (from <= AText.size()) {
    const std::size_t comma = AText.find(',', from);
    const std::string item =
        AText.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (item.empty()) throw ESweep(AKey + ": an empty value in '" + AText + "'");
    values.push_back(item);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (values.empty()) throw ESweep(AKey + ": expects a list of values");
  return values;
}

std::int64_t TSweepGrid::Count() const {
  // Parameters with 3 and 4 values give 12; an empty parameter gives 0, and the division test
  // stops the product at the int64 maximum before it would overflow.
  std::int64_t n = 1;
  for (const TSweepParameter& p : Parameters) {
    const auto k = static_cast<std::int64_t>(p.Values.size());
    if (k == 0) return 0;
    if (n > std::numeric_limits<std::int64_t>::max() / k)
      return std::numeric_limits<std::int64_t>::max();
    n *= k;
  }
  return n;
}

std::vector<std::string> TSweepGrid::Values(std::int64_t AIndex) const {
  std::vector<std::string> values(Parameters.size());
  // Decodes AIndex as a mixed-radix number, the last parameter as the lowest digit. With value
  // counts 2 and 3 and index 4, the last gets 4 % 3 = 1, then 4 / 3 = 1 gives the first 1 % 2 = 1.
  // AIndex must lie in [0, Count()) and no parameter may be empty, or k is zero.
  for (std::size_t i = Parameters.size(); i-- > 0;) {
    const auto k = static_cast<std::int64_t>(Parameters[i].Values.size());
    values[i] = Parameters[i].Values[static_cast<std::size_t>(AIndex % k)];
    AIndex /= k;
  }
  return values;
}

TSweepSettings SweepSettingsFor(TPMDatabase& ADb, const TQuotesManager& AQuotes,
                                const TFGameplans& APlan) {
  TSweepSettings s;
  s.Plan = APlan;
  TTradeDate start;
  // Only the period's end is kept; the start is read and not used.
  ADb.QuotesHistoryPeriod(start, s.HistoryEnd, GeneralWatchlistID, false);
  s.Broker = ADb.Broker();
  s.Mode = ADb.SettingsUI().Calculation_Mode;
  s.RiskFreeRate = ADb.Settings().RiskFreeRate;
  TSymbolSortList symbols;
  ADb.WatchlistLoad(symbols, APlan.Watchlist);
  TWatchList list;
  if (!AQuotes.GetWatchlist(list, symbols))
    throw ESweep("the watch list of game plan '" + APlan.Name + "' cannot be loaded");
  // Ascending and unique, as the selection keeps it.
  std::set<TMemID> ids;
  // Negative ids are skipped; the set sorts the rest and drops duplicates.
  for (TMemID id : list)
    if (id >= 0) ids.insert(id);
  s.Watchlist.assign(ids.begin(), ids.end());
  return s;
}

TSweep::TSweep(const TQuotesManager& AQuotes, const TSnP500& AIndex)
    : FQuotes(AQuotes), FIndex(AIndex) {}

void TSweep::Check(const TSweepSettings& S, const TSweepGrid& AGrid) {
  if (S.Threads < 0) throw ESweep("--threads: expected 0 or more threads");
  if (S.ShardCount < 1 || S.ShardIndex < 0 || S.ShardIndex >= S.ShardCount)
    throw ESweep("--shard: expected I/N with 0 <= I < N");
  if (S.Curves.empty()) throw ESweep("--curves: expected at least one curve");
  for (TCurve c : S.Curves)
    if (!SweepWalletCurve(c))
      throw ESweep("curve " + std::to_string(static_cast<int>(c)) + " is not a wallet curve");
  if (S.Split) {
    // A split on the start date is refused, one on the end date is taken.
    if (!(*S.Split > S.Plan.Backtest.Start_Date) || *S.Split > S.Plan.Backtest.End_Date)
      throw ESweep("--split: " + S.Split->AsYahooDateString() +
                   " is not within the back test (after " +
                   S.Plan.Backtest.Start_Date.AsYahooDateString() + " and up to " +
                   S.Plan.Backtest.End_Date.AsYahooDateString() + ")");
  }
  // Each parameter is checked on its own copy of the base JSON, with every other key at the plan's
  // value.
  const TSweepJson base = BaseSweepJson(S.Plan);
  std::set<std::string> keys;
  for (const TSweepParameter& p : AGrid.Parameters) {
    // Keys are compared resolved, so Risks.HoldingPeriod and Risks.HoldingPeriodWeeks together
    // count as one key varied twice.
    const std::string key = SweepKey(p.Key);
    if (FixedKey(key))
      throw ESweep("'" + p.Key + "' cannot be varied: the watch list is read once");
    if (!keys.insert(key).second) throw ESweep("'" + p.Key + "' is varied twice");
    if (p.Values.empty()) throw ESweep(p.Key + ": expects a list of values");
    TSweepJson j = base;
    TSweepJson& node = SweepNode(j, key, p.Key);
    // Each value alone on the plan: the plan file's own checks name the key.
    for (const std::string& v : p.Values) {
      // The node is rewritten in place for each value and the plan parsed once per value, so a
      // combination the plan refuses surfaces only in Run.
      SetSweepValue(node, key, p.Key, v);
      PlanFromSweepJson(j, S.Plan, S.HistoryEnd);
    }
  }
}

TFGameplans TSweep::VariantPlan(const TFGameplans& ABase, const TSweepGrid& AGrid,
                                std::int64_t AIndex, TTradeDate AHistoryEnd) {
  // The base JSON is rebuilt on every call, where Run builds it once for all variants.
  return ApplySweepValues(BaseSweepJson(ABase), ABase, AGrid, AGrid.Values(AIndex), AHistoryEnd);
}

std::vector<TSweepResult> TSweep::Run(const TSweepSettings& ASettings, const TSweepGrid& AGrid,
                                      const TOnSweepProgress& AOnProgress) {
  // Reset before Check, so a Stop made before this Run is forgotten.
  FStop.store(false);
  // Check throws ESweep before any thread starts or any result is made.
  Check(ASettings, AGrid);
  const std::int64_t count = AGrid.Count();
  std::vector<TSweepResult> results;
  // The shard takes every ShardCount-th variant from ShardIndex: 10 variants and shard 1 of 3 give
  // 1, 4, 7. The results are made in that order up front, so each worker writes only its own slot
  // and no lock guards them.
  for (std::int64_t v = ASettings.ShardIndex; v < count; v += ASettings.ShardCount) {
    TSweepResult r;
    r.Variant = v;
    r.Values = AGrid.Values(v);
    results.push_back(std::move(r));
  }
  const auto total = static_cast<std::int64_t>(results.size());
  int threads = ASettings.Threads > 0
                    ? ASettings.Threads
                    : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Never more threads than variants, and at least one: 3 variants on 8 processors use 3 threads,
  // and a hardware count of 0 falls back to 1.
  threads = static_cast<int>(std::clamp<std::int64_t>(total, 1, threads));
  FThreads = threads;
  const TSweepJson base = BaseSweepJson(ASettings.Plan);
  const TQuotesDayValues dayValues(FQuotes);
  // next hands out result slots; the mutex serialises only the done count and the progress
  // callback.
  std::atomic<std::int64_t> next{0};
  std::mutex progressLock;
  std::int64_t done = 0;
  if (AOnProgress) AOnProgress(0, total);
  auto work = [&] {
    TSweepVariantRun run(FQuotes, FIndex, dayValues, ASettings, FStop);
    // A worker stops when the slots run out or when it sees the stop flag before claiming the
    // next.
    for (std::int64_t k = next++; k < total && !FStop.load(); k = next++) {
      TSweepResult& r = results[static_cast<std::size_t>(k)];
      try {
        run.Run(r, ApplySweepValues(base, ASettings.Plan, AGrid, r.Values, ASettings.HistoryEnd));
      } catch (const std::exception& e) {
        // A value the plan refuses in this combination.
        r.Valid = false;
        r.Curves.clear();
        r.Message = e.what();
        r.Completed = true;
      }
      // An incomplete result means the stop cut it short; the worker quits without counting it.
      if (!r.Completed) break;
      std::lock_guard<std::mutex> g(progressLock);
      ++done;
      if (AOnProgress) AOnProgress(done, total);
    }
  };
  std::vector<std::thread> pool;
  // The calling thread is one of the workers, so the pool holds threads - 1 others, all joined
  // before the captured locals go out of scope.
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  // A variant the stop cut short holds no result.
  for (TSweepResult& r : results)
    if (!r.Completed) {
      r.Valid = false;
      r.Message.clear();
      r.Curves.clear();
    }
  return results;
}

}  // namespace orv
