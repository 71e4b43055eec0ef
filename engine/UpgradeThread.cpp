#include "engine/UpgradeThread.h"

#include "store/PMDatabase.h"

namespace orv {

TUpgradeThread::TUpgradeThread(TPMDatabase& ADb, std::shared_ptr<TUpgradeOutcome> AOutcome,
                               TOnMessage AOnMessage, TOnStage AOnStage, TNotifyEvent AOnTerminate)
    : TActiveThread(std::move(AOnTerminate)),
      FDb(ADb),
      FOutcome(std::move(AOutcome)),
      FOnMessage(std::move(AOnMessage)),
      FOnStage(std::move(AOnStage)) {}

void TUpgradeThread::Execute() {
  TDatabaseUpgrade run(
      FDb,
      [this](const std::string& AText) {
        if (FOnMessage) Synchronize([this, AText] { FOnMessage(AText); });
      },
      [this](int AStage) {
        if (FOnStage) Synchronize([this, AStage] { FOnStage(AStage); });
      });
  // No collection runs while the modal dialog is open, so the database
  // object needs no lock here (and none may be held across the reports).
  FOutcome->Result = run.Execute();
  FOutcome->Error = run.Error();
}

}  // namespace orv
