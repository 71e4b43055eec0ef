// The parse threads of a data collection: each turns a symbol's daily
// history into weekly quotes and stores them under the database lock.
// TYahooParseThread sleeps until its connection has received a document;
// TCSIParseThread works through the shared symbol list on its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/WorkThread.h"
#include "marketdata/CSIParser.h"
#include "marketdata/DBaseData.h"
#include "marketdata/HistoricalData.h"
#include "marketdata/HistoryEvent.h"
#include "marketdata/SymbolQuotes.h"
#include "marketdata/YahooHistoricalParser.h"
#include "store/SQLite3Database.h"
#include "store/Settings.h"
#include "store/ShareWeekData.h"
#include "store/SymbolLists.h"

namespace orv {

// The weeks and company history a symbol had before the run, when known.
// Reading threads call it at the same time, without the database lock.
using TQuoteFallback =
    std::function<bool(const TSymbol& ASymbol, TShareDataList& AWeeks, TCompanyHistory& AHistory)>;

// What a parse thread reuses from symbol to symbol, and the storing of one
// symbol's result.
class TQuoteParseWork {
 public:
  TQuoteParseWork(TDBaseData& ADbaseData, const TFSettings& ASettings, bool ADebug);

  THistoricalData& Historical() { return FHistorical; }
  // The weeks of the history just parsed, stored with their company history
  // and outlier record; false when the history gave no week.
  bool CalculateAndSave();
  // Stores the weeks the symbol had before the run (its new data could not be
  // read); false when there were none.
  bool SaveFallback(const TSymbol& ASymbol, const TQuoteFallback& AFallback);
  // Records that the database refused a write of ASymbol's weeks: the run
  // stops, and the symbol is not blamed for it.
  void StoreFailed(const TSymbol& ASymbol, const EDatabaseError& AError);
  // Reads and stores one symbol's history: ARead returns true once the symbol
  // is stored, or false with the reason in its error. A symbol that failed is
  // logged (debug) or recorded and keeps the weeks it had before the run.
  void SaveSymbol(const TSymbol& ASymbol, const TQuoteFallback& AFallback,
                  const std::function<bool(TFUpdateError& AError)>& ARead);
  // Returns once the weeks this thread handed to the run's writer are
  // written; at once when the run has no writer.
  void Flush();
  // A reading thread's work: ASave for each symbol of the shared list until
  // it is done, AStopped answers true or a write failed; then Flush, also
  // when ASave raises.
  void SaveList(TSymbolSortList& AList, const std::function<bool()>& AStopped,
                const std::function<void(const TSymbol& ASymbol)>& ASave);
  const TCompanyHistory& CompanyHistory() const { return FSymbolQuotes.CompanyHistory(); }
  // True when the last calculation succeeded and its outlier record changed.
  bool Outlier(TFOutliers& AOutlier) const;
  bool Debug() const { return FDebug; }

 private:
  // The symbol's weeks written now, or handed to the run's writer; a symbol
  // counts as stored (or kept: earlier weeks) once written.
  void Store(const TSymbol& ASymbol, std::unique_ptr<TShareDataList> AWeeks, bool AKept);

  TDBaseData& FDbaseData;
  bool FDebug;
  bool FCalculated = false;
  THistoricalData FHistorical;
  TSymbolQuotes FSymbolQuotes;
  std::unique_ptr<TShareDataList> FShareDataList;
};

class TQuoteParseThread : public TWorkThread {
 public:
  // The ParseError of a document whose weeks the database refused to store.
  static constexpr int StoreFailure = -4;

  TQuoteParseThread(TDBaseData& ADbaseData, const TFSettings& ASettings, bool ADebug,
                    TNotifyEvent AOnWorkDone);
  int ParseError() const { return FParseError; }
  TQuoteParseWork& Data() { return FWork; }

 protected:
  TQuoteParseWork FWork;
  TYahooHistoricalParser FParser;
  int FParseError = 0;
};

// One connection's parser: SetDocument, then WakeUp; the work-done event
// runs on the user-interface thread with ParseError set.
class TYahooParseThread : public TQuoteParseThread {
 public:
  using TQuoteParseThread::TQuoteParseThread;
  // ABody must stay unchanged until the work-done event has run.
  void SetDocument(const std::string* ABody, const TSymbol& ASymbol, THistoryEvent AEvent) {
    FBody = ABody;
    FSymbol = ASymbol;
    FEvent = AEvent;
  }
  // The connection this thread parses for (not owned).
  void* ClientObject() const { return FClientData; }
  void SetClientObject(void* AClientData) { FClientData = AClientData; }

 protected:
  void Work() override;

 private:
  const std::string* FBody = nullptr;
  TSymbol FSymbol;
  THistoryEvent FEvent = yeHistory;
  void* FClientData = nullptr;
};

class TCSIParseThread : public TActiveThread {
 public:
  // AUpdateList is shared with the other reading thread and must outlive
  // both; AFallback may be empty.
  TCSIParseThread(TSymbolSortList& AUpdateList, TDBaseData& ADbaseData,
                  const std::string& ACSIDirectory, const TFSettings& ASettings, bool ADebug,
                  TQuoteFallback AFallback, TNotifyEvent AOnTerminate);

 protected:
  void Execute() override;

 private:
  void SaveQuotes(const TSymbol& ASymbol);

  TSymbolSortList& FUpdateList;
  TDBaseData& FDbaseData;
  std::string FCSIDirectory;
  TQuoteParseWork FWork;
  TCSIParser FParser;
  TQuoteFallback FFallback;
  bool FDebug;
  int FParseError = 0;
};

}  // namespace orv
