/*
 * Computes the weighting ratio table of a back test in two stages on worker threads. The
 * constructor copies the input, clears the program-wide abort flag and starts one
 * TInitializeThread, which runs FReference over the portfolios. Its done callback,
 * OnInitializeThreadDone, builds one list in FRatios per holding-period interval. It then starts
 * up to one TWeightThread per processor; each worker pulls interval indexes from the table,
 * optimizes that week and appends the rank ratios. Each weight worker's end passes through
 * OnWeightThreadDone, and the last one calls Finish. Finish clears the table unless the run
 * finished, reports through FOnDone and signals waiters.
 */
#include "engine/WeightingFactors.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "core/ProgressThread.h"
#include "core/SyncQueue.h"
#include "engine/Optimize.h"
#include "engine/Portfolio.h"

namespace orv {

std::atomic<bool>& WeightingAbort() {
  static std::atomic<bool> flag{false};
  return flag;
}

namespace {
// Relaxed ordering: workers only poll this flag as a stop request between steps.
bool AbortSet() { return WeightingAbort().load(std::memory_order_relaxed); }
}  // namespace

// ---------------------------------------------------------------- workers

class TInitializeThread : public TProgressThread {
 public:
  TInitializeThread(TWeightingFactors* AOwner, std::shared_ptr<IUiLabel> AMessage,
                    std::shared_ptr<IUiProgressBar> AProgress)
      : TProgressThread(
            [AOwner, this](TActiveThread* ASender) {
              // The callback passes the worker's own result together with the sender's fatal
              // message; a non-empty message makes the owner record a failure.
              AOwner->OnInitializeThreadDone(FFinished, ASender->FatalMessage());
            },
            std::move(AMessage), std::move(AProgress)),
        FOwner(AOwner) {}

 protected:
  void Execute() override {
    SendMessage("Initializing weighting factors");
    WorkerFailurePoint("weighting-reference");
    const TBacktestInput& in = *FOwner->FInput;
    // The holding period is clamped to at least 1, so the divisions here and in
    // OnInitializeThreadDone never divide by zero.
    const int hp = std::max(1, static_cast<int>(in.Plan.Risks.HoldingPeriod()));
    if (in.Portfolios && in.Portfolios->Count() > 0)
      ProgressMax(std::max(0, (in.Portfolios->LastWeek() - in.Portfolios->FirstWeek()) / hp));
    // Run gets the abort predicate and the progress callback; its result decides whether the
    // weighting stage starts.
    FFinished = FOwner->FReference.Run(
        in, [] { return AbortSet(); }, [this] { UpdateProgress(); });
    if (FFinished) SendMessage("Initializing weighting factors done");
  }

 private:
  TWeightingFactors* FOwner;
  bool FFinished = false;
};

class TWeightThread : public TProgressThread {
 public:
  TWeightThread(TWeightingFactors* AOwner, std::shared_ptr<IUiProgressBar> AProgress)
      : TProgressThread(
            [AOwner](TActiveThread* ASender) {
              AOwner->OnWeightThreadDone(ASender->FatalMessage());
            },
            nullptr, std::move(AProgress)),
        FOwner(AOwner) {}

 protected:
  void Execute() override {
    TOWRatios& table = FOwner->FRatios;
    TOptimize optimize(FOwner->FReference);
    int index = 0;
    // Indexes come from the table's cursor, which NextReset rewinds before these workers start.
    while (!AbortSet() && table.Next(index)) {
      const int week = table.GetWeek(index);
      WorkerFailurePoint("weighting");
      // A week that fails Initialize advances no progress.
      if (!optimize.Initialize(week)) continue;  // its list stays empty
      optimize.Optimize(week);
      optimize.NormalizeRatios();
      UpdateProgress();
      // The lock is held only while appending to the shared table; the optimization itself runs
      // unlocked.
      const auto lock = table.Locked();
      TSingleList* list = table.Items(index);
      for (float r : optimize.RankRatios()) list->Add(r);
    }
  }

 private:
  TWeightingFactors* FOwner;
};

// ---------------------------------------------------------------- verify

bool TWeightingFactors::PortfolioVerify(TWeightingVerifyError& AError, const TFGameplans& APlan,
                                        const TPortfolioList& APortfolios) {
  const TGPRisks& risks = APlan.Risks;
  // long long keeps start + k * hp from overflowing int for large learning periods.
  const long long hp = std::max(1, static_cast<int>(risks.HoldingPeriod()));
  const long long start = risks.Weighting.StartDate.PortfolioStartWeek();
  int smallest = -1;
  for (long long k = 0; k <= std::max(0, static_cast<int>(risks.Weighting.LearningPeriodHPs));
       ++k) {
    // Start 100, period 4 and 2 learning periods check weeks 100, 104 and 108; a missing portfolio
    // counts as size 0.
    const long long week = start + k * hp;
    // Weeks above 0xFFFF are treated as having no portfolio.
    const TPortfolio* p = week <= 0xFFFF ? APortfolios.Week(static_cast<int>(week)) : nullptr;
    const int size = p ? p->Count() : 0;
    if (smallest < 0 || size < smallest) smallest = size;
  }
  // The check passes only when even the smallest portfolio in the setup period holds PFSize picks.
  if (smallest >= risks.PFSize) return true;
  AError.Required = risks.PFSize;
  AError.Available = std::max(0, smallest);
  return false;
}

std::string TWeightingFactors::Error(const TWeightingVerifyError& AError) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "Optimal weighting: the minimum number of picks in the setup period is %d.\n"
                "In setup period, portfolio size must be equal to sizing [%d].",
                AError.Available, AError.Required);
  return buf;
}

// ---------------------------------------------------------------- run

TWeightingFactors::TWeightingFactors(TOnDone AOnDone, TOWRatios& ARatios,
                                     const TBacktestInput& AInput,
                                     std::shared_ptr<IUiLabel> AMessage,
                                     std::shared_ptr<IUiProgressBar> AProgress, int AThreadLimit)
    : FOnDone(std::move(AOnDone)),
      FRatios(ARatios),
      FInput(std::make_shared<TBacktestInput>(AInput)),
      FLabel(std::move(AMessage)),
      FProgress(std::move(AProgress)),
      FThreadLimit(AThreadLimit) {
  // The flag is cleared before any worker starts, so an earlier Abort does not stop this run.
  WeightingAbort().store(false);
  {
    std::lock_guard<std::mutex> g(FLock);
    FRunning = true;
    // FRunning is set before the first worker starts, so WaitAll blocks even if that worker ends
    // at once; one active worker stands for the initializer.
    FActiveThreads = 1;
    FMessage = "Initializing weighting factors";
  }
  try {
    TActiveThread::StartNew<TInitializeThread>(this, FLabel, FProgress);
  } catch (...) {
    // A failed start takes the same done path, so Finish still runs and reports the failure.
    OnInitializeThreadDone(false, "its worker could not be started: " +
                                      TActiveThread::ExceptionMessage(std::current_exception()));
  }
}

TWeightingFactors::~TWeightingFactors() {
  // Workers hold this pointer, so a running computation is aborted and waited for before the
  // object goes.
  if (!Running()) return;
  Abort();
  WaitAll();
}

int TWeightingFactors::Processors() const {
  if (FThreadLimit > 0) return FThreadLimit;
  // hardware_concurrency may return 0, hence the floor of one worker.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool TWeightingFactors::Running() const {
  std::lock_guard<std::mutex> g(FLock);
  return FRunning;
}

int TWeightingFactors::Intervals() const {
  std::lock_guard<std::mutex> g(FLock);
  return FIntervals;
}

int TWeightingFactors::Threads() const {
  std::lock_guard<std::mutex> g(FLock);
  return FThreads;
}

std::string TWeightingFactors::Failure() const {
  std::lock_guard<std::mutex> g(FLock);
  return FFailure;
}

// The first failure counts; the other workers are stopped at their next step.
void TWeightingFactors::SetFailure(const std::string& AError) {
  // Empty texts are ignored, so the done paths can pass a completed worker's message without
  // checking it.
  if (AError.empty()) return;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (FFailure.empty()) FFailure = AError;
  }
  WeightingAbort().store(true);
}

std::string TWeightingFactors::Message() const {
  std::lock_guard<std::mutex> g(FLock);
  return FMessage;
}

void TWeightingFactors::WaitAll() {
  // Finish clears FRunning and signals the SyncQueue, which ends this wait.
  SyncQueue().WaitUntil([this] { return !Running(); });
}

// Runs on the user-interface thread (or on the worker with a direct bridge).
void TWeightingFactors::ShowMessage(const std::string& AText) {
  {
    std::lock_guard<std::mutex> g(FLock);
    FMessage = AText;
  }
  if (FLabel) FLabel->SetText(AText);
}

void TWeightingFactors::Abort() {
  // FAborted belongs to this object, so the report stays "aborted" even if the program-wide flag
  // is cleared later.
  FAborted.store(true);
  WeightingAbort().store(true);
  ShowMessage("Process cancelled by user");
}

void TWeightingFactors::OnInitializeThreadDone(bool AFinished, const std::string& AError) {
  SetFailure(AError);
  // Any of these ends the run before the weighting stage: no weight worker exists, so the count
  // goes straight to zero.
  if (!AError.empty() || !AFinished || FAborted.load() || AbortSet()) {
    FAborted.store(true);
    {
      std::lock_guard<std::mutex> g(FLock);
      FActiveThreads = 0;
    }
    Finish();
    return;
  }
  const TBacktestInput& in = *FInput;
  const int hp = std::max(1, static_cast<int>(in.Plan.Risks.HoldingPeriod()));
  const int pfSize = std::max(0, static_cast<int>(in.Plan.Risks.PFSize));
  FRatios.Clear();
  // The threshold is a percent: 25 becomes 0.25.
  FRatios.Threshold = static_cast<float>(in.Plan.Risks.Weighting.Threshold) / 100.0f;
  FRatios.HoldingPeriod = static_cast<std::uint16_t>(hp);
  FRatios.IntervalWeeks = static_cast<std::uint16_t>(hp);
  FRatios.FirstWeek = static_cast<std::uint16_t>(in.StartWeek());
  // Start 100, end 150 and period 13 give 50 / 13 + 1 = 4 intervals, at weeks 100, 113, 126 and
  // 139.
  const int intervals = std::max(0, (in.EndWeek() - static_cast<int>(FRatios.FirstWeek)) / hp + 1);
  for (int i = 0; i < intervals; ++i) {
    auto list = std::make_unique<TSingleList>();
    list->SetCapacity(pfSize);
    FRatios.Add(std::move(list));
  }
  FRatios.NextReset();
  // There are never more workers than intervals, and always at least one.
  const int threads = std::max(1, std::min(Processors(), intervals));
  {
    std::lock_guard<std::mutex> g(FLock);
    FIntervals = intervals;
    FThreads = threads;
    // The count is set to all planned workers before any starts, so an early finisher cannot reach
    // zero and call Finish while others are still being started.
    FActiveThreads = threads;
  }
  if (FProgress) {
    FProgress->SetMax(intervals);
    FProgress->SetValue(0);
  }
  ShowMessage("Optimizing.....");
  // A worker that fails to start is counted down through OnWeightThreadDone like one that ended.
  int started = 0;
  for (int t = 0; t < threads; ++t) {
    try {
      TActiveThread::StartNew<TWeightThread>(this, FProgress);
      ++started;
    } catch (...) {
      // The started workers take its intervals; with none started it fails.
      OnWeightThreadDone(started == 0 && t == threads - 1
                             ? "its worker could not be started: " +
                                   TActiveThread::ExceptionMessage(std::current_exception())
                             : std::string());
    }
  }
}

void TWeightingFactors::OnWeightThreadDone(const std::string& AError) {
  SetFailure(AError);
  {
    std::lock_guard<std::mutex> g(FLock);
    // The guard keeps the count from going below zero.
    if (FActiveThreads > 0) --FActiveThreads;
    if (FActiveThreads > 0) return;
  }
  // A failure in any worker sets the program-wide flag, which marks this run as not finished.
  if (AbortSet()) FAborted.store(true);
  Finish();
}

void TWeightingFactors::Finish() {
  if (FProgress) FProgress->Hide();
  const std::string failure = Failure();
  const bool finished = !FAborted.load() && failure.empty();
  // Every worker has ended: a half-filled table must never reach a curve.
  if (!finished) FRatios.Clear();
  std::string text = Message();
  // "Optimizing....." takes the word directly; other lines get a space.
  if (!text.empty() && text.back() != '.') text += ' ';
  ShowMessage(text + (finished          ? "done"
                      : failure.empty() ? "aborted by user"
                                        : "failed: " + failure));
  TOnDone done = FOnDone;
  if (done) done(finished, failure);
  {
    // FRunning is cleared only after the callback returns, so Compute's WaitAll cannot read the
    // outcome before it is filled.
    std::lock_guard<std::mutex> g(FLock);
    FRunning = false;
  }
  SyncQueue().Signal();
}

std::string TWeightingOutcome::Error() const {
  // A finished run has no error; a run with no failure text was stopped by the user.
  if (Finished) return {};
  return Failure.empty() ? std::string("Process stopped by user")
                         : "The optimal weighting factors could not be computed: " + Failure;
}

TWeightingOutcome TWeightingFactors::Compute(TOWRatios& ARatios, const TBacktestInput& AInput,
                                             int AThreadLimit) {
  TWeightingOutcome outcome;
  // The constructor starts the workers with no label or progress bar; WaitAll then blocks until
  // Finish has called this callback.
  TWeightingFactors factors(
      [&outcome](bool AFinished, const std::string& AError) {
        outcome.Finished = AFinished;
        outcome.Failure = AError;
      },
      ARatios, AInput, nullptr, nullptr, AThreadLimit);
  factors.WaitAll();
  outcome.Intervals = factors.Intervals();
  outcome.Threads = factors.Threads();
  return outcome;
}

}  // namespace orv
