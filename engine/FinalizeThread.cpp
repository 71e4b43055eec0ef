/*
 * Runs the closing writes of a data collection in a fixed order on a progress thread, reporting
 * each with a message and one progress step, and removes the quote backup only at the end.
 */
#include "engine/FinalizeThread.h"

#include "engine/Quotes.h"
#include "marketdata/DBaseData.h"
#include "store/PMDatabase.h"

namespace orv {

TFinalizeThread::TFinalizeThread(TDBaseData& ADBaseData, TQuotesManager* AQuotes,
                                 TNotifyEvent AOnTerminate, std::shared_ptr<IUiLabel> AMessage,
                                 std::shared_ptr<IUiProgressBar> AProgress)
    : TProgressThread(std::move(AOnTerminate), std::move(AMessage), std::move(AProgress)),
      FDBaseData(ADBaseData),
      FQuotes(AQuotes) {}

void TFinalizeThread::Execute() {
  TPMDatabase& db = FDBaseData.Database;
  // Seven steps: clearing the quotes plus six writes, each followed by one UpdateProgress.
  ProgressMax(7);
  if (FQuotes) FQuotes->Clear();
  UpdateProgress();

  SendMessage("Updating company history");
  db.SaveHistoryList(FDBaseData.CompanyHistoryList);
  UpdateProgress();

  SendMessage("Updating symbols per week");
  db.SymbolsPerWeekSave();
  UpdateProgress();

  SendMessage("Calculating quotes table size");
  db.Settings().QuotesTableSize = db.TableSize(TDBTables::dtQuotes);
  db.SettingsSave(db.Settings());
  UpdateProgress();

  SendMessage("Updating outliers");
  db.OutlierSave(FDBaseData.OutlierList);
  UpdateProgress();

  SendMessage("Updating errors");
  db.UpdateErrorsSave(FDBaseData.HttpErrorList);
  UpdateProgress();

  // Last: until here a stopped run still has the previous data to fall back on.
  SendMessage("Removing backups");
  db.QuotesBackupDestroy();
  UpdateProgress();

  // An empty message clears the label once the work is done.
  SendMessage("");
}

}  // namespace orv
