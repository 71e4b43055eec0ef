// How a back test's result depends on the holding period (market timing) and
// on the week it starts (worst and best run): the requests to the curve runs,
// their results and the texts the views and the command line show. No GUI.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Curves.h"
#include "engine/WalletSeries.h"

namespace orv {

class TSnP500;

enum TMarketTimingKind : int { mkNone = 0, mkMarket, mkCloud, mkError };
enum TMarketTimingOption : int { oRewardRisk = 0, oMAR };
enum TMarketTimingSeries : int { hprReward = 0, hprRisk, hprMAR };

// 0 the item with the maximum reward, 1 the minimum risk, 2 the maximum MAR.
using TMarketTimingStatistics = std::array<TMarketTimingItem, 3>;

// Only computed items count; false with fewer than two of them. Equal values
// keep the earlier (shorter) holding period.
bool GetMarketTimingStatistics(const TMarketTimingList& AList,
                               TMarketTimingStatistics& AStatistics);

// Table "Market timing": rows "Max. reward", "Min. risk", "Max. MAR"; columns
// holding period, reward, risk, MAR. Without statistics every cell is "-".
using TMarketTimingCells = std::array<std::array<std::string, 4>, 3>;
TMarketTimingCells MarketTimingCells(const TMarketTimingStatistics* AStatistics);

// "###0.0" + "%", "###0" + "%" and "###0.00" as the tables show them.
std::string RewardText(double AReward);
std::string RiskText(double ARisk);
std::string MARText(double AMAR);

// The two curves the market timing offers: "Monday EquW const." and
// "Monday PrW const.".
inline constexpr TCurve kMarketTimingCurves[2] = {tcConstMondayCashEW, tcConstMondayCashPW};

// The market timing of the last back test. The list is filled by workers of
// the curve-run object; at most one calculation runs, a request meanwhile is
// kept (the newest one) and started when the running one reports, whose
// results are then dropped. Results of an aborted or superseded calculation
// never arrive (each start has its own tag).
class TCustomMarketTiming {
 public:
  using TNotify = std::function<void()>;

  TCustomMarketTiming(TWalletSeries& AWalletSeries, TNotify AOnTimingDone = {});
  // Stops a running calculation first: its workers write the owned list.
  virtual ~TCustomMarketTiming();
  TCustomMarketTiming(const TCustomMarketTiming&) = delete;
  TCustomMarketTiming& operator=(const TCustomMarketTiming&) = delete;

  TMarketTimingKind Kind() const { return FKind; }
  // The curve whose numbers the list holds.
  TCurve ActiveCurve() const { return FActiveCurve; }
  void SetActiveCurve(TCurve ACurve) { FActiveCurve = ACurve; }
  std::string ActiveCurveName() const { return CurveLongName(FActiveCurve); }
  // The curve asked for last (what a curve list shows).
  TCurve SelectedCurve() const { return FSelectedCurve; }
  // Restores the selection without a calculation.
  void SetSelectedCurve(TCurve ACurve) { FSelectedCurve = ACurve; }
  const TMarketTimingList& TimingList() const { return FMarketTiming; }
  void SetOnTimingDone(TNotify A) { FOnTimingDone = std::move(A); }
  // Called with "Market timing could not be computed: <reason>" when a
  // worker failed; the results are then dropped (the table shows dashes).
  void SetOnFailure(std::function<void(const std::string&)> A) { FOnFailure = std::move(A); }
  // The failure of the last calculation, empty when it completed.
  const std::string& Error() const { return FError; }
  // Asked before a curve picked in a list starts a calculation: false while
  // what the back test's workers read is being rebuilt.
  void SetCanCalculate(std::function<bool()> A) { FCanCalculate = std::move(A); }

  // The back test to analyse (copied; its portfolios must live until
  // ClearBacktest or the next SetBacktest, which stop a running calculation).
  void SetBacktest(const TBacktestInput& AInput);
  void ClearBacktest();
  bool HasBacktest() const { return FInput != nullptr; }

  // After every back test: the list from the plan, then a calculation for
  // the selected curve.
  virtual void Initialize();
  // A curve picked in a list: nothing without a back test or when it is the
  // curve already asked for; otherwise a calculation (or the pending one).
  void SelectCurve(TCurve ACurve);
  // Stops a running calculation and forgets the pending one.
  void Abort();

  bool Calculating() const { return FRunning; }
  // Whether the list holds the results of the current back test.
  bool HasResults() const { return FHasResults; }
  bool HasPending() const { return FPending; }
  bool GetStatistics(TMarketTimingStatistics& AStatistics) const {
    return GetMarketTimingStatistics(FMarketTiming, AStatistics);
  }
  // The active curve's name, "hp\tReward\tRisk\tMAR", then one line per item.
  bool SaveAs(const std::string& APath) const;

 protected:
  // Called on new results, before OnTimingDone: views draw them here.
  virtual void ResultsArrived() {}
  // Called when the results are dropped (a new back test, none): a table
  // showing them must go back to dashes.
  virtual void ResultsCleared() {}
  TMarketTimingKind FKind = mkNone;

 private:
  void Request(TCurve ACurve);
  void DropResults();
  void Start(TCurve ACurve);
  void OnWalletSeriesDone(std::uint64_t ATag, const std::string& AError);

  TWalletSeries& FWalletSeries;
  TNotify FOnTimingDone;
  std::function<void(const std::string&)> FOnFailure;
  std::string FError;
  std::function<bool()> FCanCalculate;
  std::unique_ptr<TBacktestInput> FInput;
  TMarketTimingList FMarketTiming;
  TCurve FActiveCurve = tcConstMondayCashEW;
  TCurve FSelectedCurve = tcConstMondayCashEW;
  TCurve FRunningCurve = tcConstMondayCashEW;
  bool FRunning = false;
  bool FHasResults = false;
  bool FPending = false;
  TCurve FPendingCurve = tcConstMondayCashEW;
  std::uint64_t FTag = 0;
};

// Table "Market timing" of a market timing: the title cell (the active
// curve's name, "curve name" before any result) and the twelve value cells,
// dashes unless the current back test has results of at least two holding
// periods.
struct TMarketTimingTableText {
  std::string Title = "curve name";
  TMarketTimingCells Cells = MarketTimingCells(nullptr);
};
TMarketTimingTableText MarketTimingTableText(const TCustomMarketTiming& ATiming);
inline const char* const kMarketTimingColumns[4] = {"Opt. HP [wks]", "Reward", "Risk", "MAR"};
inline const char* const kMarketTimingRows[3] = {"Max. reward", "Min. risk", "Max. MAR"};

// ------------------------------------------------------------ worst run

// The curves a worst run is offered for: 0, 1, 2, 5, 7 and, with optimal
// weighting, 9.
std::vector<TCurve> WorstRunCurves(bool AOptWeighting);
// The saved curve when offered, else "Monday EquW const.".
TCurve WorstRunSelection(TCurve ASaved, bool AOptWeighting);
// Runs of the first five curves are drawn on a logarithmic axis; those of
// the constant-investment curves go to the cash-flow series.
inline bool IsCompoundedCurve(TCurve A) { return static_cast<int>(A) <= 4; }
inline bool IsConstantInvestmentCurve(TCurve A) {
  return static_cast<int>(A) >= 5 && static_cast<int>(A) <= 12;
}

// One row of the worst-run table: "Date", "Reward/risk", "Reward", "Risk".
struct TWorstRunRow {
  std::string Date, MAR, Reward, Risk;
};
// Rows "Default", "Worst run", "Best run"; the date is the last trading day
// of the run's week ("d mmm yyyy").
std::array<TWorstRunRow, 3> WorstRunRows(const TWorstrunData& AData, const TSnP500& ACalendar);

// The worst run of the last back test and its worst/best pair of curves.
// A request is accepted only when the back test's own curves are done (the
// pair run would abort them); a stopped or superseded run never reports.
class TWorstRunAnalysis {
 public:
  // AError: "Worst run could not be computed: <reason>" when a worker
  // failed (the data is then cleared), else empty.
  using TOnDone = std::function<void(const TWorstrunData&, const std::string& AError)>;
  using TOnRunsDone = std::function<void(const TCurvelist&)>;

  explicit TWorstRunAnalysis(TWalletSeries& AWalletSeries) : FWalletSeries(AWalletSeries) {}
  ~TWorstRunAnalysis();
  TWorstRunAnalysis(const TWorstRunAnalysis&) = delete;
  TWorstRunAnalysis& operator=(const TWorstRunAnalysis&) = delete;

  void SetBacktest(const TBacktestInput& AInput);
  void ClearBacktest();
  bool HasBacktest() const { return FInput != nullptr; }

  // The worst run of ACurve; false without a back test, while its curves
  // still run or when the curve-run object refuses.
  bool Request(const TCurveParam& ACurve, TWalletCalculationMode AMode, TOnDone AOnDone);
  // The worst and the best start of the last result as a pair of curves of
  // the curve-run object; ACurve's series are replaced by AWorst / ABest (the
  // cash-flow series of constant-investment curves, else the invested value).
  bool RequestRuns(TCurveParam ACurve, TPointSeries& AWorst, TPointSeries& ABest,
                   TWalletCalculationMode AMode, TOnRunsDone AOnDone);
  void Abort();
  bool Calculating() const { return FRunning; }
  const TWorstrunData& Data() const { return FData; }
  // The failure of the last worst run, empty when it completed.
  const std::string& Error() const { return FError; }

 private:
  TWalletSeries& FWalletSeries;
  std::unique_ptr<TBacktestInput> FInput;
  TWorstrunData FData{};
  std::string FError;
  bool FRunning = false;
  std::uint64_t FTag = 0;
};

// ------------------------------------------------------------ return distribution

// One bar per whole percent from First to First + Counts.size() - 1.
struct THistogram {
  int First = 0;
  std::vector<int> Counts;
  int Returns = 0;  // returns counted
  bool Empty() const { return Counts.empty(); }
  int Last() const { return First + static_cast<int>(Counts.size()) - 1; }
};

// The returns of a holding period in percent of the first value.
class TCustomReturnDistribution {
 public:
  // Returns beyond this are counted at it: one outlier must not widen the
  // chart to thousands of bars.
  static constexpr int kReturnLimit = 1000;

  virtual ~TCustomReturnDistribution() = default;
  // Stores both and recomputes.
  void AssignConstantSeries(std::vector<double> AValues, int AHoldingPeriod);
  const THistogram& Distribution() const { return FBars; }
  int HoldingPeriod() const { return FHoldingPeriod; }
  // Recomputes; false with no values.
  virtual bool BarSeries();
  // The chart export's "ReturnDistribution.txt": one line per bar, return and
  // count separated by a tab; no file without bars.
  bool SaveAs(const std::string& APath) const;

  // Every H weeks the change over the last H weeks in percent of the first
  // value, rounded half to even and limited to +-kReturnLimit; bars from the
  // smaller of 1000 and the lowest return to the larger of -100 and the
  // highest. A first value of 0 or a non-finite return gives no bar.
  static bool Compute(const std::vector<double>& AValues, int AHoldingPeriod, THistogram& ABars);

 private:
  std::vector<double> FValues;
  int FHoldingPeriod = 0;
  THistogram FBars;
};

}  // namespace orv
