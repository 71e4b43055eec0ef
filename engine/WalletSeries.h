// TWalletSeries: runs the wallets of a back test - one worker per curve, the
// worst run (the plan started in every week of one holding period) and the
// market timing (holding periods of 1 to at most 52 weeks) - and reports each
// analysis through its done event when its last worker has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/RecordList.h"
#include "core/RecordSortList.h"
#include "core/RiskReward.h"
#include "engine/Wallet.h"

namespace orv {

class TPortfolioList;

enum TWalletCurveKind : int { tkCompound = 0, tkConstant = 1 };

// One weekly point of a curve: the portfolio week, its valuation date, the
// investment value (a growth factor for compound curves, dollars for
// constant ones) and the net cash value.
struct TWalletPoint {
  int Week = 0;
  TTradeDate Date;
  double Invest = 0;
  double Cash = 0;
};

struct TCurveData {
  TWalletCurveKind kind = tkCompound;
  TCurveParam Param;
  TWalletStatistics Statistics;
  // Optional, owned by the caller: every point of the run.
  std::vector<TWalletPoint>* Points = nullptr;
  // Why the run failed; its statistics and points are then no result.
  std::string Error;
  bool Valid() const { return Error.empty(); }
};

// "Curve <name> could not be computed: <reason>" for a failed curve.
std::string CurveFailureText(const TCurveData& AData);

class TCurvelist : public TRecordList<TCurveData> {
 public:
  using TRecordList<TCurveData>::Add;
  // Compound for the first five curves; statistics cleared.
  int Add(const TCurveParam& AParam, std::vector<TWalletPoint>* APoints = nullptr);
};

struct TMarketTimingItem {
  int HP = 0;
  TRiskReward RiskReward;  // its week is the run's first week
  // Set once its run has been computed: a run that does not fit keeps the
  // cleared risk and reward, which must not count as a result.
  bool Computed = false;
};

class TMarketTimingList : public TRecordList<TMarketTimingItem> {
 public:
  // One item per holding period 1 .. count of MarketTimingWeeks.
  void Initialize(const TFGameplans& APlan);
};

class TRiskRewardList : public TRecordSortList<TRiskReward> {
 public:
  TRiskRewardList() : TRecordSortList<TRiskReward>(nullptr) {}
  // The worst result first and the best last, by the criterion.
  void Sort(TOptimizeCriterion ACriterion);
};

// AFirstWeek, ABacktestStartWeek, ACount and AStep of a plan's market timing.
struct TMarketTimingWeeks {
  int FirstWeek = 0;
  int BacktestStartWeek = 0;
  int Count = 0;
  int Step = 0;
};
TMarketTimingWeeks MarketTimingWeeks(const TFGameplans& APlan);

// What the runs of a back test read: the plan, its stored portfolios (not
// changed while runs are active) and the wallets' quotes, calendar and broker.
struct TBacktestInput {
  TFGameplans Plan;
  const TPortfolioList* Portfolios = nullptr;
  TWalletEnvironment Environment;
  // The back-test weeks; 0 takes the plan's start and end week.
  int FirstWeek = 0;
  int LastWeek = 0;

  int StartWeek() const;
  int EndWeek() const;
};

// The program-wide flag that stops every running curve, worst-run and
// market-timing worker at its next week.
std::atomic<bool>& WalletAbort();

// Called after each week's valuation of a curve run on the calling thread.
using TOnCurveWeek = std::function<void(const TWallet&, int AWeek)>;

// Runs one curve on the calling thread as a curve worker runs it, from the
// input's start week: AData's statistics and, when AData.Points is set, its
// points. Only AStop ends it early, not the program-wide flag: a sweep runs
// beside the window's own back tests. False when stopped (statistics
// cleared) or failed (AData.Error set).
bool RunCurveHere(TCurveData& AData, const TBacktestInput& AInput, TWalletCalculationMode AMode,
                  const std::atomic<bool>& AStop, const TOnCurveWeek& AOnWeek = {});

class TWalletSeries {
 public:
  using TOnCalculateDone = std::function<void(const TCurvelist&)>;
  // AError is empty when every worker completed; otherwise the data is no
  // result (the worst-run data cleared, the list's items partly computed).
  using TOnRiskRewardDone = std::function<void(const TWorstrunData&, const std::string& AError)>;
  using TOnMarketTimingDone =
      std::function<void(const TMarketTimingList&, const std::string& AError)>;

  TWalletSeries();
  // Aborts and waits for every worker still running.
  ~TWalletSeries();
  TWalletSeries(const TWalletSeries&) = delete;
  TWalletSeries& operator=(const TWalletSeries&) = delete;

  TCurvelist& CurveList() { return FCurveList; }

  // One worker per curve of the list. Running curve workers are aborted and
  // waited for first. With a worst or best week the list must hold exactly
  // two curves: curve 0 runs from AWorstWeek, curve 1 from ABestWeek (each
  // when given). AInput is copied. True when at least one worker started.
  bool Calculate(TOnCalculateDone AOnDone, const TBacktestInput& AInput,
                 TWalletCalculationMode AMode, int AWorstWeek = 0, int ABestWeek = 0);
  // The worst run over every start offset of one holding period; false while
  // one runs or for a holding period of one week or less.
  bool CalculateRiskReward(TOnRiskRewardDone AOnDone, const TBacktestInput& AInput,
                           TWalletCalculationMode AMode, const TCurveParam& ACurve);
  // Runs every item of AList (owned by the caller, kept until done) on up to
  // one worker per processor; false while one runs.
  bool CalculateMarketTiming(TOnMarketTimingDone AOnDone, TMarketTimingList& AList,
                             const TBacktestInput& AInput, const TCurveParam& ACurve);

  // Stops the worst-run and market-timing workers of this series at their
  // next item or week and waits for them; neither reports. Curve workers go
  // on. For whoever is about to change or free what the workers read.
  void AbortAnalyses();
  void AbortRiskReward();
  void AbortMarketTiming();

  bool ThreadsRunning() const;
  bool RiskRewardActive() const;
  bool MarketTimingActive() const;
  const TWorstrunData& WorstRunData() const { return FWorstRunData; }
  TOptimizeCriterion WorstrunCriterion() const { return FWorstrunCriterion; }

  // Waits until no worker of this series runs, running calls the workers
  // wait on when called on the user-interface thread.
  void WaitAll();

  // Workers per analysis; 0 (the default) means one per processor.
  void SetThreadLimit(int ALimit) { FThreadLimit = ALimit; }
  int NrOfWorstrunThreads() const { return FNrOfWorstrunThreads; }
  int NrOfHPReturnThreads() const { return FNrOfHPReturnThreads; }

 private:
  friend class TWalletSeriesThread;
  friend class TRiskRewardThread;
  friend class TMarketTimingThread;

  int Processors() const;
  void OnCurveThreadDone(TWalletCurveKind AKind);
  // AError: why the worker failed, empty when it completed or stopped.
  void OnRiskRewardThreadDone(const std::string& AError);
  void OnMarketTimingThreadDone(const std::string& AError);
  void WaitUntil(const std::function<bool()>& APredicate);

  mutable std::mutex FLock;  // counters: workers may end on any thread
  int FThreadCount[2] = {0, 0};
  bool FCurveReporting = false;
  // Worst-run and market-timing reports under way: idle already (their
  // receiver may start the next one), but waiters wait for them to return.
  int FAnalysesReporting = 0;
  TCurvelist FCurveList;
  TOnCalculateDone FOnCalculateDone;
  TOnRiskRewardDone FOnRiskRewardDone;
  TOnMarketTimingDone FOnMarketTimingDone;
  bool FRiskRewardActive = false;
  bool FMarketTimingActive = false;
  TWorstrunData FWorstRunData;
  TOptimizeCriterion FWorstrunCriterion = tcRiskReward;
  int FNrOfWorstrunThreads = 0;
  int FNrOfHPReturnThreads = 0;
  int FThreadLimit = 0;
  // Per-analysis stop requests and whether a worker stopped early: a stopped
  // analysis never reports, even when the program-wide flag was cleared
  // before its last worker ended.
  std::atomic<bool> FRiskRewardStop{false}, FMarketTimingStop{false};
  std::atomic<bool> FRiskRewardAborted{false}, FMarketTimingAborted{false};
  // The first failure of a worker of the running analysis (under FLock).
  std::string FRiskRewardError, FMarketTimingError;
  std::shared_ptr<TBacktestInput> FCurveInput;
  std::shared_ptr<TBacktestInput> FRiskRewardInput;
  std::shared_ptr<TBacktestInput> FMarketTimingInput;
  std::unique_ptr<TRiskRewardList> FRiskRewardList;
  TMarketTimingList* FMarketTimingList = nullptr;
};

}  // namespace orv
