// TYahooQuoteUpdate: the collection over HTTP. Up to HistoricalThreads
// connections each fetch a symbol's three documents (history, dividends,
// splits) one after the other and hand each to their own parse thread.
#pragma once

#include <memory>
#include <vector>

#include "core/TradeDate.h"
#include "engine/QuoteUpdate.h"
#include "marketdata/IcsClient.h"

namespace orv {

class THttpClientDatalist;
class TYahooParseThread;

// One connection with its parse thread and the symbol in work.
class THttpClientData {
 public:
  THttpClientData(THttpClientDatalist& AParent, TIcsClient::TNotifyEvent AOnAsyncEnd,
                  TNotifyEvent AOnWorkDone, long ARequestTimeOutMs);
  // Stops the parse thread and drops a running request.
  ~THttpClientData();
  THttpClientData(const THttpClientData&) = delete;
  THttpClientData& operator=(const THttpClientData&) = delete;

  bool Active() const { return FActive; }
  // Switching on starts a symbol's documents with the history.
  void SetActive(bool AActive);

  TIcsClient& HttpClient() { return *FHttpClient; }
  TYahooParseThread& ParseThread() { return *FParseThread; }
  TFUpdateError& UpdateInfo() { return FUpdateInfo; }
  int FHTTPRetry = 0;
  // All three documents of the current symbol were stored.
  bool FCompleted = false;
  TTradeDate StartDate() const { return FStartDate; }

 private:
  THttpClientDatalist& FParent;
  bool FActive = false;
  std::unique_ptr<TIcsClient> FHttpClient;
  TYahooParseThread* FParseThread = nullptr;
  TFUpdateError FUpdateInfo;
  TTradeDate FStartDate;
};

class THttpClientDatalist {
 public:
  THttpClientDatalist(TDBaseData& ADbaseData, const TFSettings& ASettings, bool ADebug,
                      TIcsClient::TNotifyEvent AClientAsyncEnd, TNotifyEvent AOnWorkDone,
                      long ARequestTimeOutMs);
  ~THttpClientDatalist();

  // Empties the list and creates ACount connections; true when all were created.
  bool AddClients(int ACount);
  int Count() const { return static_cast<int>(FItems.size()); }
  THttpClientData& operator[](int AIndex) { return *FItems[static_cast<std::size_t>(AIndex)]; }
  int ActiveClients() const { return FActive_Clients; }

 private:
  friend class THttpClientData;
  TIcsClient::TNotifyEvent FClientAsyncEnd;
  TNotifyEvent FOnWorkDone;
  int FActive_Clients = 0;
  TDBaseData& FDbaseData;
  TFSettings FSettings;
  bool FDebug;
  long FRequestTimeOutMs;
  std::vector<std::unique_ptr<THttpClientData>> FItems;
};

class TYahooQuoteUpdate : public TCustomQuoteUpdate {
 public:
  TYahooQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                    std::shared_ptr<IUiLabel> AMessage = {},
                    std::shared_ptr<IUiProgressBar> AProgress = {});
  ~TYahooQuoteUpdate() override;

  // The done event runs before this returns.
  void Abort() override;
  // Limit of one request (none with 0); a stalled server then costs one try.
  void SetRequestTimeOutMs(long AMs) { FRequestTimeOutMs = AMs; }
  // The end-of-run watchdog while a connection still waits (60 s).
  void SetWatchdogMs(int AMs) { FWatchdogMs = AMs; }

 protected:
  void Run() override;
  void RunSymbol() override;

 private:
  void StartClients(int ACount);
  void NextRequest(THttpClientData& AClientData);
  void OnRequestDone(TIcsClient& ASender);
  void OnWorkDone(TActiveThread* ASender);
  void OnUpdateDone();
  void UpdateProgressCount();
  // The symbol is given up: the weeks it had before the run are kept.
  void GiveUp(THttpClientData& AClientData);
  void AddError(const TFUpdateError& AError);
  THttpClientData* ClientOf(TActiveThread* AThread);
  void FreeClients();

  std::unique_ptr<THttpClientDatalist> FClientList;
  TUiTimer FTimerUpdateDone;
  bool FClosing = false;
  long FRequestTimeOutMs = 60000;
  int FWatchdogMs = 60000;
};

}  // namespace orv
