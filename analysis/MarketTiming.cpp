/*
 * Formats reward, risk and MAR texts and picks the best items of a market-timing list. It also
 * drives two asynchronous analyses through the shared curve-run object. TCustomMarketTiming and
 * TWorstRunAnalysis each copy the back test input and bump a tag on every start or abort. They
 * ignore any report whose tag no longer matches, and they set the running flag before the workers
 * start, because workers may report before the starting call returns. Market timing also keeps one
 * pending curve, which starts when the running calculation reports. The return distribution sorts
 * the change over each holding period into one bar per whole percent.
 */
#include "analysis/MarketTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "core/OutputFiles.h"
#include "marketdata/SnP500.h"

namespace orv {

namespace {

std::string Format(const char* AFormat, double AValue) {
  // Non-finite values print as 0, so a table never shows nan or inf.
  if (!std::isfinite(AValue)) AValue = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, AFormat, AValue);
  // Example: -0.04 with "%.1f" prints "-0.0"; only '-', '0' and '.' occur, so the sign is erased
  // and "0.0" remains.
  std::string s = buf;
  // A value that rounds to zero shows no sign.
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

}  // namespace

// Examples: RewardText(12.34) gives "12.3%", RiskText(7.6) gives "8%", MARText(1.5) gives "1.50".
std::string RewardText(double AReward) { return Format("%.1f", AReward) + "%"; }
std::string RiskText(double ARisk) { return Format("%.0f", ARisk) + "%"; }
std::string MARText(double AMAR) { return Format("%.2f", AMAR); }

bool GetMarketTimingStatistics(const TMarketTimingList& AList,
                               TMarketTimingStatistics& AStatistics) {
  // The first computed item seeds all three slots; a later item replaces a slot only when its
  // value is strictly greater. With no computed item AStatistics is left as it was.
  const TMarketTimingItem* first = nullptr;
  int computed = 0;
  // The best MAR is kept here so the slot's MAR need not be recomputed on every comparison.
  double bestMAR = 0;
  for (const TMarketTimingItem& it : AList) {
    if (!it.Computed) continue;
    ++computed;
    if (!first) {
      first = &it;
      AStatistics = {it, it, it};
      bestMAR = it.RiskReward.MAR();
      continue;
    }
    // Strictly better only: equal values keep the shorter holding period.
    if (it.RiskReward.Reward() > AStatistics[0].RiskReward.Reward()) AStatistics[0] = it;
    if (it.RiskReward.Risk() > AStatistics[1].RiskReward.Risk()) AStatistics[1] = it;
    if (it.RiskReward.MAR() > bestMAR) {
      AStatistics[2] = it;
      bestMAR = it.RiskReward.MAR();
    }
  }
  // With exactly one computed item all three slots hold that item, yet false is returned.
  return computed >= 2;
}

// A null pointer gives three rows of dashes; otherwise row r shows item r's holding period,
// reward, risk and MAR.
TMarketTimingCells MarketTimingCells(const TMarketTimingStatistics* AStatistics) {
  TMarketTimingCells cells;
  for (int r = 0; r < 3; ++r) {
    auto& row = cells[static_cast<std::size_t>(r)];
    if (!AStatistics) {
      row = {"-", "-", "-", "-"};
      continue;
    }
    const TMarketTimingItem& it = (*AStatistics)[static_cast<std::size_t>(r)];
    row = {std::to_string(it.HP), RewardText(it.RiskReward.Reward()),
           RiskText(it.RiskReward.Risk()), MARText(it.RiskReward.MAR())};
  }
  return cells;
}

// ------------------------------------------------------------ market timing

TCustomMarketTiming::TCustomMarketTiming(TWalletSeries& AWalletSeries, TNotify AOnTimingDone)
    : FWalletSeries(AWalletSeries), FOnTimingDone(std::move(AOnTimingDone)) {}

// Stops a running calculation before FMarketTiming, which its workers write, goes away.
TCustomMarketTiming::~TCustomMarketTiming() { Abort(); }

void TCustomMarketTiming::SetBacktest(const TBacktestInput& AInput) {
  // The running calculation was handed *FInput, so it must stop before FInput is replaced.
  Abort();
  FInput = std::make_unique<TBacktestInput>(AInput);
  DropResults();
}

void TCustomMarketTiming::ClearBacktest() {
  Abort();
  FInput.reset();
  FMarketTiming.Clear();
  DropResults();
}

void TCustomMarketTiming::DropResults() {
  // ResultsCleared fires only when results were actually held, so repeated clears do not redraw a
  // view.
  const bool had = FHasResults;
  FHasResults = false;
  if (had) ResultsCleared();
}

void TCustomMarketTiming::Abort() {
  ++FTag;  // whatever still arrives belongs to no request
  FPending = false;
  if (FRunning) FWalletSeries.AbortMarketTiming();
  FRunning = false;
}

void TCustomMarketTiming::Initialize() {
  if (!FInput) return;
  // The workers write the list: they must be gone before it is rebuilt.
  Abort();
  FMarketTiming.Initialize(FInput->Plan);
  DropResults();
  // Start rather than Request: Abort has just cleared FRunning.
  Start(FSelectedCurve);
}

void TCustomMarketTiming::SelectCurve(TCurve ACurve) {
  if (!FInput || ACurve == FSelectedCurve) return;
  // An unset FCanCalculate puts no restriction on the calculation.
  if (FCanCalculate && !FCanCalculate()) return;
  Request(ACurve);
}

// Example: while curve A runs, picking B and then C leaves C pending; B never starts.
void TCustomMarketTiming::Request(TCurve ACurve) {
  FSelectedCurve = ACurve;
  if (FRunning) {
    // Started when the running one reports; the newest request wins.
    FPending = true;
    FPendingCurve = ACurve;
    return;
  }
  Start(ACurve);
}

void TCustomMarketTiming::Start(TCurve ACurve) {
  FSelectedCurve = ACurve;
  FPending = false;
  const std::uint64_t tag = ++FTag;
  const TCurveParam param = TCurveParam::CreateRec(ACurve, nullptr, nullptr);
  // Set before the workers start: without a window they report on their own
  // thread, possibly before the call below returns.
  FRunning = true;
  FRunningCurve = ACurve;
  // The lambda keeps the tag of this start; Abort or a later Start makes it stale.
  if (!FWalletSeries.CalculateMarketTiming(
          [this, tag](const TMarketTimingList&, const std::string& AError) {
            OnWalletSeriesDone(tag, AError);
          },
          FMarketTiming, *FInput, param)) {
    // Another calculation of this series still runs: ours waits for it.
    FRunning = false;
    FPending = true;
    FPendingCurve = ACurve;
    return;
  }
}

void TCustomMarketTiming::OnWalletSeriesDone(std::uint64_t ATag, const std::string& AError) {
  // A stale tag (aborted or superseded) returns before touching any state.
  if (ATag != FTag) return;
  FRunning = false;
  if (FPending) {
    // These numbers belong to a curve no longer asked for.
    Start(FPendingCurve);
    return;
  }
  FError = AError.empty() ? std::string() : "Market timing could not be computed: " + AError;
  if (!FError.empty()) {
    // A failed worker's holding periods are missing: no partial table.
    DropResults();
    if (FOnFailure) FOnFailure(FError);
    return;
  }
  // An empty list leaves FHasResults false and notifies no one.
  if (FMarketTiming.Count() == 0) return;
  // FRunningCurve rather than FSelectedCurve: SetSelectedCurve may have changed the selection
  // while this ran.
  FActiveCurve = FRunningCurve;
  FHasResults = true;
  ResultsArrived();
  if (FOnTimingDone) FOnTimingDone();
}

bool TCustomMarketTiming::SaveAs(const std::string& APath) const {
  // A non-empty refusal text means the path must not be written.
  if (!OutputFileRefusal(APath).empty()) return false;
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f << ActiveCurveName() << "\n"
    << "hp\tReward\tRisk\tMAR\n";
  char buf[128];
  // Every item is written, computed or not.
  for (const TMarketTimingItem& it : FMarketTiming) {
    std::snprintf(buf, sizeof buf, "%d\t%.2f\t%.2f\t%.2f\n", it.HP, it.RiskReward.Reward(),
                  it.RiskReward.Risk(), it.RiskReward.MAR());
    f << buf;
  }
  // The flush result also catches a write failure that shows only when buffered data is written.
  return static_cast<bool>(f.flush());
}

TMarketTimingTableText MarketTimingTableText(const TCustomMarketTiming& ATiming) {
  TMarketTimingTableText t;
  if (!ATiming.HasResults()) return t;
  t.Title = ATiming.ActiveCurveName();
  TMarketTimingStatistics s;
  // Only kind mkMarket with at least two computed items fills the cells; otherwise the title shows
  // over dashes.
  if (ATiming.Kind() == mkMarket && ATiming.GetStatistics(s)) t.Cells = MarketTimingCells(&s);
  return t;
}

// ------------------------------------------------------------ worst run

std::vector<TCurve> WorstRunCurves(bool AOptWeighting) {
  std::vector<TCurve> c = {tcCompFridayEW, tcCompMondayEW, tcCompPW, tcConstMondayCashEW,
                           tcConstMondayCashPW};
  if (AOptWeighting) c.push_back(tcConstMondayCashOW);
  return c;
}

TCurve WorstRunSelection(TCurve ASaved, bool AOptWeighting) {
  const std::vector<TCurve> offered = WorstRunCurves(AOptWeighting);
  // Example: a saved tcConstMondayCashOW is not offered without optimal weighting, so
  // tcConstMondayCashEW is used.
  return std::find(offered.begin(), offered.end(), ASaved) != offered.end() ? ASaved
                                                                            : tcConstMondayCashEW;
}

std::array<TWorstRunRow, 3> WorstRunRows(const TWorstrunData& AData, const TSnP500& ACalendar) {
  std::array<TWorstRunRow, 3> rows;
  for (std::size_t i = 0; i < 3; ++i) {
    const TRiskReward& r = AData[i];
    const TTradeDate day = ACalendar.LastTradingDate(r.Week());
    // A week without a valid last trading day shows "-" as its date.
    rows[i] = {day.IsValid() ? day.AsDateString() : std::string("-"), MARText(r.MAR()),
               RewardText(r.Reward()), RiskText(r.Risk())};
  }
  return rows;
}

TWorstRunAnalysis::~TWorstRunAnalysis() { Abort(); }

void TWorstRunAnalysis::SetBacktest(const TBacktestInput& AInput) {
  Abort();
  FInput = std::make_unique<TBacktestInput>(AInput);
}

void TWorstRunAnalysis::ClearBacktest() {
  Abort();
  FInput.reset();
}

// Unlike the market timing, no request waits here; a stopped run is simply forgotten through the
// tag.
void TWorstRunAnalysis::Abort() {
  ++FTag;
  if (FRunning) FWalletSeries.AbortRiskReward();
  FRunning = false;
}

bool TWorstRunAnalysis::Request(const TCurveParam& ACurve, TWalletCalculationMode AMode,
                                TOnDone AOnDone) {
  // The pair of curves that follows would abort the back test's own curves.
  if (!FInput || FWalletSeries.ThreadsRunning()) return false;
  const std::uint64_t tag = ++FTag;
  auto done = [this, tag, AOnDone = std::move(AOnDone)](const TWorstrunData& AData,
                                                        const std::string& AError) {
    // Only the current request updates FData and FError.
    if (tag != FTag) return;
    FRunning = false;
    FData = AData;
    FError = AError.empty() ? std::string() : "Worst run could not be computed: " + AError;
    if (AOnDone) AOnDone(AData, FError);
  };
  // Forgets an earlier failure, so RequestRuns is refused only for this request's own failure.
  FError.clear();
  // Before the workers start, which may report before the call returns.
  FRunning = true;
  if (!FWalletSeries.CalculateRiskReward(done, *FInput, AMode, ACurve)) {
    // The tag stays bumped; no report of this request will arrive.
    FRunning = false;
    return false;
  }
  return true;
}

bool TWorstRunAnalysis::RequestRuns(TCurveParam ACurve, TPointSeries& AWorst, TPointSeries& ABest,
                                    TWalletCalculationMode AMode, TOnRunsDone AOnDone) {
  // A failed worst run has no worst or best start to draw.
  if (!FInput || !FError.empty() || FWalletSeries.ThreadsRunning()) return false;
  // The shared curve list is emptied and gets two copies of ACurve: the first draws into AWorst,
  // the second into ABest.
  TCurvelist& list = FWalletSeries.CurveList();
  list.Clear();
  for (TPointSeries* s : {&AWorst, &ABest}) {
    TCurveParam p = ACurve;
    p.CashSeries = nullptr;
    p.InvestSeries = nullptr;
    (IsConstantInvestmentCurve(ACurve.Curve) ? p.CashSeries : p.InvestSeries) = s;
    list.Add(p);
  }
  // Weeks are whole numbers of the calendar; week 0 would mean "not given".
  const int worst = std::max(1, static_cast<int>(FData[rrWorst].Week()));
  // Example: a stored week of 0 becomes 1.
  const int best = std::max(1, static_cast<int>(FData[rrBest].Week()));
  if (!FWalletSeries.Calculate(std::move(AOnDone), *FInput, AMode, worst, best)) {
    // Emptied again so no half-prepared pair stays in the shared list.
    list.Clear();
    return false;
  }
  return true;
}

// ------------------------------------------------------------ return distribution

void TCustomReturnDistribution::AssignConstantSeries(std::vector<double> AValues,
                                                     int AHoldingPeriod) {
  FValues = std::move(AValues);
  FHoldingPeriod = AHoldingPeriod;
  BarSeries();
}

bool TCustomReturnDistribution::BarSeries() { return Compute(FValues, FHoldingPeriod, FBars); }

bool TCustomReturnDistribution::SaveAs(const std::string& APath) const {
  // Without bars no file is written, and this still counts as success.
  if (FBars.Empty()) return true;
  if (!OutputFileRefusal(APath).empty()) return false;
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  for (std::size_t i = 0; i < FBars.Counts.size(); ++i)
    f << FBars.First + static_cast<int>(i) << "\t" << FBars.Counts[i] << "\n";
  return static_cast<bool>(f.flush());
}

bool TCustomReturnDistribution::Compute(const std::vector<double>& AValues, int AHoldingPeriod,
                                        THistogram& ABars) {
  // Reset first, so every path that writes no bars leaves an empty histogram.
  ABars = THistogram();
  if (AValues.empty()) return false;
  const std::size_t n = AValues.size();
  const double first = AValues[0];
  // A holding period below 1 is treated as 1.
  const std::size_t h = static_cast<std::size_t>(std::max(1, AHoldingPeriod));
  std::vector<int> returns;
  // Because returns are clamped to ±1000, the seed of lo never wins; the seed of hi does when
  // every return is below -100. Example: returns {-150} give bars -150 to -100, 51 in all.
  int lo = 1000, hi = -100;
  if (first != 0 && std::isfinite(first)) {
    // Example: n = 10 and h = 4 give k = 4 and 8, so two returns from values 0–4 and 4–8; value 9
    // is unused.
    for (std::size_t k = h; k < n; k += h) {
      // Each change is measured against the first value, not the period's starting value.
      const double r = (AValues[k] - AValues[k - h]) * 100 / first;
      if (!std::isfinite(r)) continue;
      // nearbyint rounds halves to even in the default rounding mode.
      const int v = static_cast<int>(
          std::nearbyint(std::clamp(r, -double(kReturnLimit), double(kReturnLimit))));
      returns.push_back(v);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // Values that yield no return (n ≤ h, first value 0) still return true, with no bars.
  if (returns.empty()) return true;
  ABars.First = lo;
  ABars.Counts.assign(static_cast<std::size_t>(hi - lo + 1), 0);
  for (int v : returns) ++ABars.Counts[static_cast<std::size_t>(v - lo)];
  ABars.Returns = static_cast<int>(returns.size());
  return true;
}

}  // namespace orv
