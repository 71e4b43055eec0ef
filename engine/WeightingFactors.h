// TWeightingFactors: the computation of a plan's optimal rank weights - the
// equal-weight reference on one worker, then one worker per processor that
// optimises weighting intervals handed out by the table's shared cursor.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/UiControls.h"
#include "engine/EWReference.h"
#include "engine/OWRatios.h"
#include "engine/WalletSeries.h"

namespace orv {

struct TWeightingVerifyError {
  int Required = 0;
  int Available = 0;
};

// The program-wide flag that stops the weighting workers at their next
// holding period or interval.
std::atomic<bool>& WeightingAbort();

// How a computation run to its end went.
struct TWeightingOutcome {
  bool Finished = false;
  std::string Failure;
  int Intervals = 0;
  int Threads = 0;
  // Empty when finished, else "Process stopped by user" or the failure's message.
  std::string Error() const;
};

class TWeightingFactors {
 public:
  // AFinished false: aborted, or failed with AError (why a worker failed);
  // either way the table is empty and must not be used.
  using TOnDone = std::function<void(bool AFinished, const std::string& AError)>;

  // The smallest stored portfolio of the setup period (the weeks s, s + HP,
  // ..., s + LearningPeriodHPs x HP from the setup start week s; a week
  // without portfolio counts as empty) must hold PFSize picks.
  static bool PortfolioVerify(TWeightingVerifyError& AError, const TFGameplans& APlan,
                              const TPortfolioList& APortfolios);
  static std::string Error(const TWeightingVerifyError& AError);
  // Computes ARatios and waits for the end (no message line, no bar).
  static TWeightingOutcome Compute(TOWRatios& ARatios, const TBacktestInput& AInput,
                                   int AThreadLimit = 0);

  // Clears the abort flag and starts the reference worker at once. ARatios
  // (not owned) and AInput's portfolios and environment must outlive the
  // computation; the label and bar may be missing. AThreadLimit 0: one
  // optimising worker per processor.
  TWeightingFactors(TOnDone AOnDone, TOWRatios& ARatios, const TBacktestInput& AInput,
                    std::shared_ptr<IUiLabel> AMessage = nullptr,
                    std::shared_ptr<IUiProgressBar> AProgress = nullptr, int AThreadLimit = 0);
  // Aborts and waits for every worker still running.
  ~TWeightingFactors();
  TWeightingFactors(const TWeightingFactors&) = delete;
  TWeightingFactors& operator=(const TWeightingFactors&) = delete;

  // Stops the workers at their next step; the done event reports an abort.
  void Abort();
  bool Running() const;
  bool Aborted() const { return FAborted.load(); }
  // Why a worker failed; empty unless the computation failed.
  std::string Failure() const;
  // Waits until the done event has run (processing waiting calls when on the
  // user-interface thread).
  void WaitAll();

  int Intervals() const;
  int Threads() const;
  const TEWReference& Reference() const { return FReference; }
  // The last text shown in the message line.
  std::string Message() const;

 private:
  friend class TInitializeThread;
  friend class TWeightThread;

  // AError: why the worker failed, empty when it completed or stopped.
  void OnInitializeThreadDone(bool AFinished, const std::string& AError);
  void OnWeightThreadDone(const std::string& AError);
  void SetFailure(const std::string& AError);
  void Finish();
  void ShowMessage(const std::string& AText);
  int Processors() const;

  TOnDone FOnDone;
  TOWRatios& FRatios;
  std::shared_ptr<TBacktestInput> FInput;
  std::shared_ptr<IUiLabel> FLabel;
  std::shared_ptr<IUiProgressBar> FProgress;
  int FThreadLimit;
  TEWReference FReference;

  mutable std::mutex FLock;
  int FActiveThreads = 0;
  bool FRunning = false;
  int FThreads = 0;
  int FIntervals = 0;
  std::string FMessage;
  std::string FFailure;
  std::atomic<bool> FAborted{false};
};

}  // namespace orv
