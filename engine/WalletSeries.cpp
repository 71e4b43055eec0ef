/*
 * Runs back-test wallets on worker threads and hands the results to the caller's events: whole
 * curves for the curve list, a sweep over start offsets within one holding period for the
 * risk-reward spread, and one run per holding period for market timing. Each kind of run copies
 * its input into a shared_ptr its workers keep, counts its workers under FLock before any starts,
 * and lets only the last worker's completion report, unless aborted. Every completion ends with
 * SyncQueue().Signal(), so WaitUntil callers recheck their predicates. The global WalletAbort flag
 * stops all workers; FRiskRewardStop and FMarketTimingStop stop one analysis only.
 */
#include "engine/WalletSeries.h"

#include <algorithm>
#include <thread>

#include "core/ActiveThread.h"
#include "core/SyncQueue.h"
#include "engine/Curves.h"
#include "engine/Portfolio.h"

namespace orv {

// A function-local static, so there is one flag for the whole process, shared by every series; it
// is raised only while waiting for workers to stop and lowered afterwards.
std::atomic<bool>& WalletAbort() {
  static std::atomic<bool> flag{false};
  return flag;
}

namespace {

// A relaxed load suffices because the flag is only a stop request polled once per week; no data is
// handed over through it.
bool Aborted() { return WalletAbort().load(std::memory_order_relaxed); }

// Never below 1, so the modulo and the week step in RunWalletUntil can never be zero.
int HoldingPeriodOf(const TFGameplans& APlan) {
  return std::max(1, static_cast<int>(APlan.Risks.HoldingPeriod()));
}

}  // namespace

// ---------------------------------------------------------------- lists

int TCurvelist::Add(const TCurveParam& AParam, std::vector<TWalletPoint>* APoints) {
  TCurveData d;
  // The enum value decides the kind, and the kind chooses which FThreadCount slot this curve's
  // worker counts in.
  d.kind = static_cast<int>(AParam.Curve) < 5 ? tkCompound : tkConstant;
  d.Param = AParam;
  d.Statistics = TWalletStatistics();
  d.Points = APoints;
  return Add(d);
}

std::string CurveFailureText(const TCurveData& AData) {
  return "Curve " + std::string(CurveLongName(AData.Param.Curve)) +
         " could not be computed: " + AData.Error;
}

// With weighting selected the timing runs start at the weighting start week and move by its
// learning period; otherwise they all start at the back-test start with step 0.
TMarketTimingWeeks MarketTimingWeeks(const TFGameplans& APlan) {
  TMarketTimingWeeks r;
  r.BacktestStartWeek = APlan.Backtest.StartWeek();
  if (APlan.Risks.Weighting.IsSelected) {
    r.FirstWeek = APlan.Risks.Weighting.StartDate.PortfolioStartWeek();
    r.Step = APlan.Risks.Weighting.LearningPeriodHPs;
  } else {
    r.FirstWeek = r.BacktestStartWeek;
    r.Step = 0;
  }
  const int span = static_cast<int>(APlan.Backtest.End_Week()) - r.FirstWeek;
  // Dividing by Step + 2 and capping at 52 bounds the list; e.g. a span of 100 weeks with step 8
  // gives 100 / 10 = 10 items, with step 0 it gives 50, and a negative span gives 0.
  r.Count = std::clamp(span / (r.Step + 2), 0, 52);
  return r;
}

// Builds one item per holding period 1..Count; e.g. back-test start 100, first week 90, step 8: HP
// 1 starts at max(100, 98) = 100, HP 3 at max(100, 114) = 114.
void TMarketTimingList::Initialize(const TFGameplans& APlan) {
  const TMarketTimingWeeks mt = MarketTimingWeeks(APlan);
  Clear();
  for (int hp = 1; hp <= mt.Count; ++hp) {
    TMarketTimingItem item;
    item.HP = hp;
    // After the weighting setup period of this holding period.
    const int start = std::max(mt.BacktestStartWeek, mt.FirstWeek + hp * mt.Step);
    // The start week is kept in the week field of the empty TRiskReward; TMarketTimingThread reads
    // it back through Week() and overwrites the item with the result.
    item.RiskReward = TRiskReward(0, 0, static_cast<std::uint16_t>(start));
    Add(item);
  }
  // Rewinds the cursor that Next hands the items out from, so workers begin at the first item.
  NextReset();
}

namespace {

int CompareReward(const TRiskReward& A, const TRiskReward& B) {
  // Three-way comparison giving -1, 0 or 1 from two tests, avoiding a difference of doubles cast
  // to int.
  return (A.Reward() > B.Reward()) - (A.Reward() < B.Reward());
}
int CompareRisk(const TRiskReward& A, const TRiskReward& B) {
  return (A.Risk() > B.Risk()) - (A.Risk() < B.Risk());
}
// Highest drawdown per growth first.
int CompareRiskRewardRatio(const TRiskReward& A, const TRiskReward& B) {
  const double a = A.RiskRewardRatio(), b = B.RiskRewardRatio();
  // The signs are swapped, so the ascending sort puts the larger ratio first; e.g. a = 2, b = 1
  // gives -1.
  return (a < b) - (a > b);
}

}  // namespace

// OnRiskRewardThreadDone takes the first entry after this sort as the worst run and the last as
// the best; an unlisted criterion leaves the order unchanged.
void TRiskRewardList::Sort(TOptimizeCriterion ACriterion) {
  switch (ACriterion) {
    case tcReward:
      TRecordSortList<TRiskReward>::Sort(&CompareReward, ASC);
      break;
    case tcRisk:
      TRecordSortList<TRiskReward>::Sort(&CompareRisk, ASC);
      break;
    case tcRiskReward:
      TRecordSortList<TRiskReward>::Sort(&CompareRiskRewardRatio, ASC);
      break;
  }
}

int TBacktestInput::StartWeek() const {
  // An explicit FirstWeek overrides the plan, and the start is never before the first portfolio;
  // e.g. FirstWeek 0, plan 100, portfolios from 105 gives 105.
  int w = FirstWeek ? FirstWeek : Plan.Backtest.StartWeek();
  if (Portfolios && Portfolios->Count() > 0) w = std::max(w, Portfolios->FirstWeek());
  return w;
}

int TBacktestInput::EndWeek() const {
  // The mirror of StartWeek: an explicit LastWeek overrides the plan, never past the last
  // portfolio week.
  int w = LastWeek ? LastWeek : Plan.Backtest.End_Week();
  if (Portfolios && Portfolios->Count() > 0) w = std::min(w, Portfolios->LastWeek());
  return w;
}

// ---------------------------------------------------------------- workers

namespace {

const TPortfolio* PortfolioOf(const TBacktestInput& AInput, int AWeek) {
  // Without portfolios every rebalancing rebalances onto an empty portfolio.
  return AInput.Portfolios ? AInput.Portfolios->Week(AWeek) : nullptr;
}

bool Stopped(const std::atomic<bool>* AStop) {
  // AStop may be null; then only the global abort counts.
  return Aborted() || (AStop && AStop->load(std::memory_order_relaxed));
}

// Runs a wallet from AFirst to ALast, rebalancing every AHP weeks from the
// start and valuing in between (only rebalancing with AValueBetween false).
// Answers false when AStopped ended it early.
template <typename OnWeek, typename IsStopped>
bool RunWalletUntil(TWallet& AWallet, const TBacktestInput& AInput, int AFirst, int ALast, int AHP,
                    bool AValueBetween, OnWeek AOnWeek, IsStopped AStopped) {
  // Stepping by AHP when not valuing in between means every visited week is a rebalancing week;
  // e.g. AFirst 10, AHP 4 with values between rebalances in weeks 10, 14, 18 and only values 11 to
  // 13.
  for (int w = AFirst; w <= ALast; w += AValueBetween ? 1 : AHP) {
    if (AStopped()) return false;
    bool ok = false;
    try {
      ok = (w - AFirst) % AHP == 0 ? AWallet.Update(w, PortfolioOf(AInput, w)) : AWallet.Update(w);
    } catch (const EStockListUpdate&) {
      // Portfolios not linked for this start: the curve ends here.
    }
    // A false Update is a normal end of the curve, not a stop, so the loop still answers true;
    // AOnWeek is not called for that week.
    if (!ok) break;
    AOnWeek(w);
  }
  return true;
}

template <typename OnWeek>
bool RunWallet(TWallet& AWallet, const TBacktestInput& AInput, int AFirst, int ALast, int AHP,
               bool AValueBetween, OnWeek AOnWeek, const std::atomic<bool>* AStop = nullptr) {
  // The stop test joins the global abort with the analysis's own flag.
  return RunWalletUntil(AWallet, AInput, AFirst, ALast, AHP, AValueBetween, AOnWeek,
                        [AStop] { return Stopped(AStop); });
}

// One curve from AFirstWeek to the end, as its worker and a sweep run it: the
// points (when asked for) and, unless stopped, the statistics.
template <typename IsStopped>
bool RunCurveData(TCurveData& AData, const TBacktestInput& AInput, TWalletCalculationMode AMode,
                  int AFirstWeek, IsStopped AStopped, const TOnCurveWeek* AOnWeek) {
  // p refers into AData, so the series attached to the parameters are cleared and refilled in
  // place.
  TCurveParam& p = AData.Param;
  if (p.InvestSeries) p.InvestSeries->Clear();
  if (p.CashSeries) p.CashSeries->Clear();
  if (AData.Points) AData.Points->clear();
  TWallet wallet(AInput.Plan, p, AMode, true, AInput.Environment);
  // Compound curves are plotted as a multiple of the initial capital, constant ones in money; e.g.
  // capital 10000 and NLV 12500 give 1.25. A zero capital falls back to 1 to avoid dividing by
  // zero.
  double scale = p.Investment == tiCompound ? wallet.GetInitialCapital() : 1.0;
  if (scale == 0) scale = 1;
  const bool completed = RunWalletUntil(
      wallet, AInput, AFirstWeek, AInput.EndWeek(), HoldingPeriodOf(AInput.Plan), true,
      [&](int w) {
        const TWalletValue& v = wallet.Value();
        const double invest = v.NetLiquidationValue / scale;
        if (p.InvestSeries) p.InvestSeries->Add(v.Datum.Days, invest);
        if (p.CashSeries) p.CashSeries->Add(v.Datum.Days, v.NetCashValue);
        if (AData.Points) AData.Points->push_back({w, v.Datum, invest, v.NetCashValue});
        // Both the pointer and the std::function it holds are tested, so an empty handler is
        // skipped.
        if (AOnWeek && *AOnWeek) (*AOnWeek)(wallet, w);
      },
      AStopped);
  // AStopped is asked again here, so a stop arriving after the loop's last check still discards
  // the statistics; a stopped run leaves Statistics as it was.
  if (completed && !AStopped()) AData.Statistics = wallet.GetWalletStatistics();
  return completed && !AStopped();
}

}  // namespace

// Runs one curve on the calling thread, stopped only by AStop, not by the global abort; any
// std::exception becomes the curve's Error and a false answer.
bool RunCurveHere(TCurveData& AData, const TBacktestInput& AInput, TWalletCalculationMode AMode,
                  const std::atomic<bool>& AStop, const TOnCurveWeek& AOnWeek) {
  AData.Error.clear();
  AData.Statistics = TWalletStatistics();
  try {
    return RunCurveData(
        AData, AInput, AMode, AInput.StartWeek(),
        [&AStop] { return AStop.load(std::memory_order_relaxed); }, &AOnWeek);
  } catch (const std::exception& e) {
    AData.Error = e.what();
  }
  return false;
}

// One worker per curve; its completion stores the worker's fatal message in the curve's Error and
// counts down the counter of the curve's kind.
class TWalletSeriesThread : public TActiveThread {
 public:
  TWalletSeriesThread(TWalletSeries* AOwner, std::shared_ptr<TBacktestInput> AInput,
                      TCurveData* AData, TWalletCalculationMode AMode, int AFirstWeek)
      : TActiveThread([AOwner, AData](TActiveThread* ASender) {
          // A failed run keeps cleared statistics: they must not pass for a result.
          AData->Error = ASender->FatalMessage();
          AOwner->OnCurveThreadDone(AData->kind);
        }),
        FInput(std::move(AInput)),
        FData(AData),
        FMode(AMode),
        FFirstWeek(AFirstWeek) {}

 protected:
  // The answer of RunCurveData is not needed here: statistics are written only for a finished,
  // unstopped run.
  void Execute() override {
    WorkerFailurePoint("curve" + std::to_string(static_cast<int>(FData->Param.Curve)));
    RunCurveData(
        *FData, *FInput, FMode, FFirstWeek, [] { return Aborted(); }, nullptr);
  }

 private:
  // Holding its own shared_ptr keeps the input alive even when a later Calculate replaces
  // FCurveInput.
  std::shared_ptr<TBacktestInput> FInput;
  // Points into FCurveList, which OnCurveThreadDone clears only after the last worker of the run
  // has reported.
  TCurveData* FData;
  TWalletCalculationMode FMode;
  int FFirstWeek;
};

// Several of these workers share one list; Next hands each start offset k to one worker, which
// runs a wallet from StartWeek + k.
class TRiskRewardThread : public TActiveThread {
 public:
  TRiskRewardThread(TWalletSeries* AOwner, std::shared_ptr<TBacktestInput> AInput,
                    TRiskRewardList* AList, TWalletCalculationMode AMode, const TCurveParam& ACurve)
      : TActiveThread([AOwner](TActiveThread* ASender) {
          AOwner->OnRiskRewardThreadDone(ASender->FatalMessage());
        }),
        FOwner(AOwner),
        FInput(std::move(AInput)),
        FList(AList),
        FMode(AMode),
        FCurve(ACurve) {}

 protected:
  void Execute() override {
    const TBacktestInput& in = *FInput;
    const int hp = HoldingPeriodOf(in.Plan);
    std::atomic<bool>* stop = &FOwner->FRiskRewardStop;
    int k = 0;
    while (FList->Next(k)) {
      if (Stopped(stop)) {
        // Marks the whole sweep aborted, so the last completion reports nothing.
        FOwner->FRiskRewardAborted.store(true);
        return;
      }
      WorkerFailurePoint("worstrun");
      TWallet wallet(in.Plan, FCurve, FMode, true, in.Environment);
      // RunWallet answers false only when stopped; an early end of the curve still yields a
      // risk-reward.
      if (!RunWallet(
              wallet, in, in.StartWeek() + k, in.EndWeek(), hp, true, [](int) {}, stop)) {
        FOwner->FRiskRewardAborted.store(true);
        return;
      }
      // Each worker writes only the entry it took.
      *FList->GetPItem(k) = wallet.GetRiskReward();
    }
  }

 private:
  TWalletSeries* FOwner;
  std::shared_ptr<TBacktestInput> FInput;
  TRiskRewardList* FList;
  TWalletCalculationMode FMode;
  TCurveParam FCurve;
};

// Workers sharing a market-timing list; each item is run from its stored start week, rebalancing
// every item.HP weeks.
class TMarketTimingThread : public TActiveThread {
 public:
  TMarketTimingThread(TWalletSeries* AOwner, std::shared_ptr<TBacktestInput> AInput,
                      TMarketTimingList* AList, const TCurveParam& ACurve)
      : TActiveThread([AOwner](TActiveThread* ASender) {
          AOwner->OnMarketTimingThreadDone(ASender->FatalMessage());
        }),
        FOwner(AOwner),
        FInput(std::move(AInput)),
        FList(AList),
        FCurve(ACurve) {}

 protected:
  void Execute() override {
    const TBacktestInput& in = *FInput;
    const int last = in.EndWeek();
    std::atomic<bool>* stop = &FOwner->FMarketTimingStop;
    int i = 0;
    while (FList->Next(i)) {
      if (Stopped(stop)) {
        FOwner->FMarketTimingAborted.store(true);
        return;
      }
      TMarketTimingItem& item = *FList->GetPItem(i);
      const int start = item.RiskReward.Week();
      // An item without one full holding period before the end is skipped and keeps Computed
      // false; e.g. start 100, HP 4, last 103.
      if (item.HP < 1 || last < start + item.HP) continue;
      WorkerFailurePoint("timing");
      // Unlike the curve runs, these wallets use tmDefault and no default stock update.
      TWallet wallet(in.Plan, FCurve, tmDefault, false, in.Environment);
      if (!RunWallet(
              wallet, in, start, last, item.HP, false, [](int) {}, stop)) {
        FOwner->FMarketTimingAborted.store(true);
        return;
      }
      item.RiskReward = wallet.GetRiskReward();
      item.Computed = true;
    }
  }

 private:
  TWalletSeries* FOwner;
  std::shared_ptr<TBacktestInput> FInput;
  TMarketTimingList* FList;
  TCurveParam FCurve;
};

// ---------------------------------------------------------------- series

TWalletSeries::TWalletSeries() = default;

// Stops only when something runs or reports; since the abort flag is process-wide, this also stops
// workers of any other series until it is lowered again.
TWalletSeries::~TWalletSeries() {
  bool running;
  {
    std::lock_guard<std::mutex> g(FLock);
    // The counters are read directly because the accessors lock FLock themselves and std::mutex is
    // not recursive.
    running = FThreadCount[0] + FThreadCount[1] > 0 || FRiskRewardActive || FMarketTimingActive ||
              FAnalysesReporting > 0;
  }
  if (!running) return;
  WalletAbort().store(true);
  WaitAll();
  WalletAbort().store(false);
}

int TWalletSeries::Processors() const {
  if (FThreadLimit > 0) return FThreadLimit;
  // hardware_concurrency may answer 0, hence at least 1; a positive FThreadLimit overrides it.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void TWalletSeries::AbortAnalyses() {
  AbortRiskReward();
  AbortMarketTiming();
}

void TWalletSeries::AbortRiskReward() {
  if (!RiskRewardActive()) return;
  // The flag stays raised until the last worker's completion has cleared FRiskRewardActive, then
  // is lowered so the next sweep is not stopped at once.
  FRiskRewardStop.store(true);
  WaitUntil([this] { return !RiskRewardActive(); });
  FRiskRewardStop.store(false);
}

void TWalletSeries::AbortMarketTiming() {
  if (!MarketTimingActive()) return;
  FMarketTimingStop.store(true);
  WaitUntil([this] { return !MarketTimingActive(); });
  FMarketTimingStop.store(false);
}

bool TWalletSeries::ThreadsRunning() const {
  std::lock_guard<std::mutex> g(FLock);
  // FCurveReporting keeps this true while the done event runs, so Calculate waits for it too.
  return FThreadCount[tkCompound] + FThreadCount[tkConstant] > 0 || FCurveReporting;
}

bool TWalletSeries::RiskRewardActive() const {
  std::lock_guard<std::mutex> g(FLock);
  return FRiskRewardActive;
}

bool TWalletSeries::MarketTimingActive() const {
  std::lock_guard<std::mutex> g(FLock);
  return FMarketTimingActive;
}

void TWalletSeries::WaitUntil(const std::function<bool()>& APredicate) {
  // SyncQueue rechecks the predicate on each Signal; every completion handler signals after
  // changing the state it reads.
  SyncQueue().WaitUntil(APredicate);
}

void TWalletSeries::WaitAll() {
  WaitUntil([this] {
    // The accessors are called before the guard is taken; taking FLock first would deadlock on the
    // non-recursive mutex.
    if (ThreadsRunning() || RiskRewardActive() || MarketTimingActive()) return false;
    std::lock_guard<std::mutex> g(FLock);
    return FAnalysesReporting == 0;
  });
}

bool TWalletSeries::Calculate(TOnCalculateDone AOnDone, const TBacktestInput& AInput,
                              TWalletCalculationMode AMode, int AWorstWeek, int ABestWeek) {
  if (FCurveList.Count() == 0) return false;
  if (ThreadsRunning()) {
    WalletAbort().store(true);
    WaitUntil([this] { return !ThreadsRunning(); });
    WalletAbort().store(false);
  }
  // Any worst or best week given asks for exactly two curves: the first starts at AWorstWeek, the
  // second at ABestWeek; a zero week leaves its curve unrun.
  const bool pair = AWorstWeek != 0 || ABestWeek != 0;
  if (pair && FCurveList.Count() != 2) return false;
  // The caller's input is copied, so the caller may change or drop it while workers run.
  FCurveInput = std::make_shared<TBacktestInput>(AInput);
  std::vector<std::pair<TCurveData*, int>> runs;
  const int offset = FCurveList.Offset();
  if (pair) {
    if (AWorstWeek) runs.push_back({FCurveList.GetPItem(offset), AWorstWeek});
    if (ABestWeek) runs.push_back({FCurveList.GetPItem(offset + 1), ABestWeek});
  } else {
    for (int i = 0; i < FCurveList.Count(); ++i)
      runs.push_back({FCurveList.GetPItem(offset + i), FCurveInput->StartWeek()});
  }
  {
    std::lock_guard<std::mutex> g(FLock);
    FOnCalculateDone = std::move(AOnDone);
    FThreadCount[0] = FThreadCount[1] = 0;
    // Counted before any starts, so an early end cannot report done too soon.
    for (auto& r : runs) ++FThreadCount[r.first->kind];
  }
  int started = 0;
  for (auto& r : runs) {
    try {
      // A worker that cannot be started records its reason and is counted down as if it had ended,
      // so the last one still reports.
      TActiveThread::StartNew<TWalletSeriesThread>(this, FCurveInput, r.first, AMode, r.second);
      ++started;
    } catch (...) {
      r.first->Error = "its worker could not be started: " +
                       TActiveThread::ExceptionMessage(std::current_exception());
      OnCurveThreadDone(r.first->kind);
    }
  }
  // True when at least one worker runs; the done event comes from the last completion either way.
  return started > 0;
}

void TWalletSeries::OnCurveThreadDone(TWalletCurveKind AKind) {
  TOnCalculateDone done;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Only the completion that brings both counters to zero goes on; on abort nothing is reported
    // and the list is kept.
    if (FThreadCount[AKind] > 0) --FThreadCount[AKind];
    if (FThreadCount[0] + FThreadCount[1] > 0) return;
    // Still counted as running until the done event has returned.
    if (!Aborted()) {
      done = FOnCalculateDone;
      FCurveReporting = true;
    }
  }
  if (done) {
    done(FCurveList);
    // The list is cleared right after the event, so its receiver must copy what it keeps.
    FCurveList.Clear();
  }
  {
    std::lock_guard<std::mutex> g(FLock);
    FCurveReporting = false;
  }
  SyncQueue().Signal();
}

bool TWalletSeries::CalculateRiskReward(TOnRiskRewardDone AOnDone, const TBacktestInput& AInput,
                                        TWalletCalculationMode AMode, const TCurveParam& ACurve) {
  // Read without HoldingPeriodOf: a holding period of 1 or less has only one start and is refused
  // below.
  const int hp = AInput.Plan.Risks.HoldingPeriod();
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FRiskRewardActive || hp <= 1) return false;
    FRiskRewardActive = true;
    FOnRiskRewardDone = std::move(AOnDone);
  }
  FRiskRewardAborted.store(false);
  {
    std::lock_guard<std::mutex> g(FLock);
    FRiskRewardError.clear();
  }
  FRiskRewardInput = std::make_shared<TBacktestInput>(AInput);
  FWorstrunCriterion = AInput.Plan.GetCriterion();
  // "Hold" has one start only that matters; its offsets stay within the run.
  const int offsets =
      std::min(hp, std::max(1, FRiskRewardInput->EndWeek() - FRiskRewardInput->StartWeek() + 1));
  FRiskRewardList = std::make_unique<TRiskRewardList>();
  for (int k = 0; k < offsets; ++k) FRiskRewardList->Add(TRiskReward(0, 0, 0));
  FRiskRewardList->NextReset();
  // Never more workers than offsets, so no worker starts without an item.
  const int threads = std::min(Processors(), offsets);
  {
    std::lock_guard<std::mutex> g(FLock);
    FNrOfWorstrunThreads = threads;
  }
  int started = 0;
  for (int t = 0; t < threads; ++t) {
    try {
      TActiveThread::StartNew<TRiskRewardThread>(this, FRiskRewardInput, FRiskRewardList.get(),
                                                 AMode, ACurve);
      ++started;
    } catch (...) {
      // The started workers take its items; with none started the run fails.
      OnRiskRewardThreadDone(started == 0 && t == threads - 1
                                 ? "its worker could not be started: " +
                                       TActiveThread::ExceptionMessage(std::current_exception())
                                 : std::string());
    }
  }
  return true;
}

void TWalletSeries::OnRiskRewardThreadDone(const std::string& AError) {
  TOnRiskRewardDone done;
  TWorstrunData data{};
  std::string error;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Only the first error reported is kept.
    if (!AError.empty() && FRiskRewardError.empty()) FRiskRewardError = AError;
    if (FNrOfWorstrunThreads > 0) --FNrOfWorstrunThreads;
    if (FNrOfWorstrunThreads > 0) return;
    if (!Aborted() && !FRiskRewardAborted.load() && FRiskRewardList &&
        FRiskRewardList->Count() > 0) {
      error = FRiskRewardError;
      if (error.empty()) {
        TRiskRewardList& list = *FRiskRewardList;
        // Offset 0, the run from the plain start week, is taken before sorting moves it.
        FWorstRunData[rrDefault] = list[0];
        list.Sort(FWorstrunCriterion);
        FWorstRunData[rrWorst] = list[0];
        FWorstRunData[rrBest] = list[list.Count() - 1];
      } else {
        // The failed worker's start left cleared items: sorted in, they would
        // pass for the worst or the best run.
        FWorstRunData = TWorstrunData{};
      }
      data = FWorstRunData;
      done = FOnRiskRewardDone;
    }
    // The list is freed and the analysis marked idle even on abort; FAnalysesReporting then keeps
    // WaitAll waiting until the event returns.
    FRiskRewardList.reset();
    FRiskRewardActive = false;
    if (done) ++FAnalysesReporting;
  }
  if (done) {
    // Called outside the lock, so the receiver may call back into the series.
    done(data, error);
    std::lock_guard<std::mutex> g(FLock);
    --FAnalysesReporting;
  }
  SyncQueue().Signal();
}

bool TWalletSeries::CalculateMarketTiming(TOnMarketTimingDone AOnDone, TMarketTimingList& AList,
                                          const TBacktestInput& AInput, const TCurveParam& ACurve) {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FMarketTimingActive) return false;
    FMarketTimingActive = true;
    FOnMarketTimingDone = std::move(AOnDone);
  }
  FMarketTimingAborted.store(false);
  {
    std::lock_guard<std::mutex> g(FLock);
    FMarketTimingError.clear();
  }
  FMarketTimingInput = std::make_shared<TBacktestInput>(AInput);
  // The caller's list receives the results in place and must outlive the run.
  FMarketTimingList = &AList;
  // A list run before for another curve must not keep that curve's results.
  for (int i = 0; i < AList.Count(); ++i) {
    // Items are addressed from the list's Offset, as GetPItem expects.
    TMarketTimingItem& item = *AList.GetPItem(AList.Offset() + i);
    item.RiskReward.Clear();
    item.Computed = false;
  }
  AList.NextReset();
  // The items are independent and the cursor hands each out once.
  const int threads = std::max(1, std::min(Processors(), AList.Count()));
  {
    std::lock_guard<std::mutex> g(FLock);
    FNrOfHPReturnThreads = threads;
  }
  int started = 0;
  for (int t = 0; t < threads; ++t) {
    try {
      TActiveThread::StartNew<TMarketTimingThread>(this, FMarketTimingInput, &AList, ACurve);
      ++started;
    } catch (...) {
      // The started workers take its items; with none started the run fails.
      OnMarketTimingThreadDone(started == 0 && t == threads - 1
                                   ? "its worker could not be started: " +
                                         TActiveThread::ExceptionMessage(std::current_exception())
                                   : std::string());
    }
  }
  return true;
}

void TWalletSeries::OnMarketTimingThreadDone(const std::string& AError) {
  TOnMarketTimingDone done;
  TMarketTimingList* list = nullptr;
  std::string error;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!AError.empty() && FMarketTimingError.empty()) FMarketTimingError = AError;
    if (FNrOfHPReturnThreads > 0) --FNrOfHPReturnThreads;
    if (FNrOfHPReturnThreads > 0) return;
    // The error is passed with the list even when empty; on abort the list is released without a
    // report.
    if (!Aborted() && !FMarketTimingAborted.load()) done = FOnMarketTimingDone;
    error = FMarketTimingError;
    list = FMarketTimingList;
    // Idle before the report, so that its receiver may start the next one.
    FMarketTimingActive = false;
    FMarketTimingList = nullptr;
    if (done && list) ++FAnalysesReporting;
  }
  if (done && list) {
    done(*list, error);
    std::lock_guard<std::mutex> g(FLock);
    --FAnalysesReporting;
  }
  SyncQueue().Signal();
}

}  // namespace orv
