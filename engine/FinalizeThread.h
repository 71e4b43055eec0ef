// TFinalizeThread: the last step of a data collection. Writes the run's
// company histories, symbols per week, table size, outliers and errors, and
// only then drops the backup of the quote tables.
#pragma once

#include "core/ProgressThread.h"

namespace orv {

struct TDBaseData;
class TQuotesManager;

class TFinalizeThread : public TProgressThread {
 public:
  // AQuotes may be null; it is emptied first (its data is from before the run).
  TFinalizeThread(TDBaseData& ADBaseData, TQuotesManager* AQuotes, TNotifyEvent AOnTerminate,
                  std::shared_ptr<IUiLabel> AMessage, std::shared_ptr<IUiProgressBar> AProgress);

 protected:
  void Execute() override;

 private:
  TDBaseData& FDBaseData;
  TQuotesManager* FQuotes;
};

}  // namespace orv
