// TUpgradeThread: the worker of the upgrade dialog. It runs the whole upgrade
// of the open database and reports its messages and stages to the
// user-interface thread, waiting for each report to be shown.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ActiveThread.h"
#include "engine/DatabaseUpgrade.h"

namespace orv {

class TPMDatabase;

// Written by the worker, read by the dialog only after the thread has ended.
struct TUpgradeOutcome {
  TUpgradeResult Result = urFailed;
  std::string Error;
};

class TUpgradeThread : public TActiveThread {
 public:
  using TOnMessage = std::function<void(const std::string&)>;
  using TOnStage = std::function<void(int)>;

  // AOnMessage and AOnStage run on the user-interface thread.
  TUpgradeThread(TPMDatabase& ADb, std::shared_ptr<TUpgradeOutcome> AOutcome, TOnMessage AOnMessage,
                 TOnStage AOnStage, TNotifyEvent AOnTerminate);

 protected:
  void Execute() override;

 private:
  TPMDatabase& FDb;
  std::shared_ptr<TUpgradeOutcome> FOutcome;
  TOnMessage FOnMessage;
  TOnStage FOnStage;
};

}  // namespace orv
