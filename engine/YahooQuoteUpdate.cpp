/*
 * Fetches price histories over HTTP with a pool of connections, each paired with its own parse
 * thread. Run or RunSymbol builds the pool through StartClients, and NextRequest gives each
 * connection a symbol from the update list and requests that symbol's documents one at a time.
 * OnRequestDone hands a received document to the connection's parse thread, and OnWorkDone reads
 * the parse result and calls NextRequest again. Both callbacks find their connection through the
 * client object set in THttpClientData's constructor. The run ends when the done timer fires,
 * which every new request stops, or at once on Abort; FClosing makes late callbacks return while
 * the pool is being freed.
 */
#include "engine/YahooQuoteUpdate.h"

#include <algorithm>

#include "core/ActiveThreadList.h"
#include "engine/Quotes.h"
#include "marketdata/YahooHistoricalParser.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// Upper bound on connections, whatever HistoricalThreads asks for.
constexpr int kMaxConnections = 50;
// Requests one symbol may use, counted across all of its documents; a request repeated after a
// failed transfer also uses one of them.
constexpr int kRequestsPerSymbol = 3;
// Delay before the run ends once a connection finds no symbol and no other connection is active.
constexpr int kIdleEndMs = 1000;

}  // namespace

// ---------------------------------------------------------------- THttpClientData

THttpClientData::THttpClientData(THttpClientDatalist& AParent, TIcsClient::TNotifyEvent AOnAsyncEnd,
                                 TNotifyEvent AOnWorkDone, long ARequestTimeOutMs)
    : FParent(AParent),
      FHttpClient(std::make_unique<TIcsClient>()),
      // The first day of the trading-date range: everything there is.
      FStartDate(TTradeDate(1)) {
  // Lets OnRequestDone map the client back to this entry; the parse thread gets the same pointer,
  // which ClientOf reads back in OnWorkDone.
  FHttpClient->SetClientObject(this);
  FHttpClient->SetOnAsyncEnd(std::move(AOnAsyncEnd));
  if (ARequestTimeOutMs > 0) FHttpClient->AsyncTimeOutMs(ARequestTimeOutMs);
  // The parse thread starts at once and waits until OnRequestDone wakes it with a document.
  auto* thread = new TYahooParseThread(AParent.FDbaseData, AParent.FSettings, AParent.FDebug,
                                       std::move(AOnWorkDone));
  thread->SetClientObject(this);
  thread->Start();
  FParseThread = thread;
}

THttpClientData::~THttpClientData() {
  // Switched off first so the parent's active count no longer includes this entry.
  SetActive(false);
  // A work thread only ends when it is stopped, so it is still registered.
  if (FParseThread) ActiveThreadList().Kill(FParseThread);
  FHttpClient.reset();
}

void THttpClientData::SetActive(bool AActive) {
  if (AActive == FActive) return;
  FActive = AActive;
  FParent.FActive_Clients += AActive ? 1 : -1;
  if (AActive) {
    FUpdateInfo.Event = yeHistory;
    FCompleted = false;
  }
}

// ---------------------------------------------------------------- THttpClientDatalist

THttpClientDatalist::THttpClientDatalist(TDBaseData& ADbaseData, const TFSettings& ASettings,
                                         bool ADebug, TIcsClient::TNotifyEvent AClientAsyncEnd,
                                         TNotifyEvent AOnWorkDone, long ARequestTimeOutMs)
    : FClientAsyncEnd(std::move(AClientAsyncEnd)),
      FOnWorkDone(std::move(AOnWorkDone)),
      FDbaseData(ADbaseData),
      FSettings(ASettings),
      FDebug(ADebug),
      FRequestTimeOutMs(ARequestTimeOutMs) {}

// Cleared in the body, while the other members still exist, because each entry's destructor
// decrements FActive_Clients and kills its thread.
THttpClientDatalist::~THttpClientDatalist() { FItems.clear(); }

bool THttpClientDatalist::AddClients(int ACount) {
  FItems.clear();
  // A connection that fails to construct ends the loop; the entries made so far stay in FItems and
  // false is returned.
  try {
    for (int i = 0; i < ACount; ++i)
      FItems.push_back(std::make_unique<THttpClientData>(*this, FClientAsyncEnd, FOnWorkDone,
                                                         FRequestTimeOutMs));
  } catch (const std::exception&) {
    return false;
  }
  return Count() == ACount;
}

// ---------------------------------------------------------------- TYahooQuoteUpdate

TYahooQuoteUpdate::TYahooQuoteUpdate(const TQuoteUpdateContext& AContext,
                                     TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                     std::shared_ptr<IUiLabel> AMessage,
                                     std::shared_ptr<IUiProgressBar> AProgress)
    : TCustomQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress)),
      FTimerUpdateDone([this] { OnUpdateDone(); }) {}

TYahooQuoteUpdate::~TYahooQuoteUpdate() {
  FTimerUpdateDone.Stop();
  FreeClients();
}

void TYahooQuoteUpdate::FreeClients() {
  // Set before freeing, so callbacks that arrive while the connections are torn down return at
  // once.
  FClosing = true;
  FClientList.reset();
}

void TYahooQuoteUpdate::StartClients(int ACount) {
  FClosing = false;
  FClientList = std::make_unique<THttpClientDatalist>(
      *FDbaseData, FContext.Database.Settings(), FDebug,
      [this](TIcsClient& ASender) { OnRequestDone(ASender); },
      [this](TActiveThread* ASender) { OnWorkDone(ASender); }, FRequestTimeOutMs);
  // On failure the run ends with an error before any request was sent.
  if (!FClientList->AddClients(ACount)) {
    SetFailed("Could not open the connections.");
    FreeClients();
    Finish();
    return;
  }
  FActiveThreads = ACount;
  // Each connection gets its first symbol; the loop stops early if the list was freed meanwhile.
  for (int i = 0; i < FClientList->Count() && !FClosing; ++i) NextRequest((*FClientList)[i]);
}

void TYahooQuoteUpdate::Run() {
  const int wanted = ThreadCount(FContext.Database.Settings().HistoricalThreads);
  // Example: 8 wanted with 3 symbols gives 3 connections; 0 wanted gives 1, and 80 gives 50. Only
  // a run without symbols gives 0.
  const int n = std::min(FSymbolCount, std::clamp(wanted, 1, kMaxConnections));
  // NextRequest fills the %d with the count of symbols started so far.
  FRawMessage = "Collecting data [%d/" + std::to_string(FSymbolCount) + " symbols]";
  ShowMessage("Collecting data [0/" + std::to_string(FSymbolCount) + " symbols]");
  if (n <= 0) {
    Finish();
    return;
  }
  FContext.Database.ZLog("yahoo", "Start update");
  StartClients(n);
}

void TYahooQuoteUpdate::RunSymbol() { StartClients(1); }

void TYahooQuoteUpdate::UpdateProgressCount() {
  if (!FProgress) return;
  // Moves the bar by one each time the counter falls to zero, then resets it to FProgressMax; with
  // FProgressMax 4 the bar moves once every fourth started symbol.
  if (--FProgressCount <= 0) {
    FProgress->SetValue(FProgress->Value() + 1);
    FProgressCount = FProgressMax;
  }
}

void TYahooQuoteUpdate::AddError(const TFUpdateError& AError) {
  // In debug mode each error is written at once under the database lock; otherwise it is gathered
  // in FDbaseData.
  if (FDebug) {
    TPMDatabase::TLock lock(FContext.Database.Mutex());
    FContext.Database.ZSymbol_UpdateErrorSave(AError);
  } else {
    FDbaseData->AddError(AError);
  }
}

void TYahooQuoteUpdate::GiveUp(THttpClientData& AClientData) {
  if (!AClientData.Active()) return;
  // Skipped when the symbol completed, in debug mode, or without a quotes manager.
  if (!AClientData.FCompleted && !FDebug && FContext.Quotes) {
    // Only the weeks stored before the run are kept; nothing new was stored.
    TQuotesManager* quotes = FContext.Quotes;
    try {
      TPMDatabase::TLock lock(FContext.Database.Mutex());
      AClientData.ParseThread().Data().SaveFallback(
          AClientData.UpdateInfo().Symbol,
          [quotes](const TSymbol& ASymbol, TShareDataList& AWeeks, TCompanyHistory& AHistory) {
            return quotes->GetQuoteData(AWeeks, AHistory, ASymbol);
          });
    } catch (const EDatabaseError& e) {
      // A database error marks the store as failed, which makes NextRequest stop fetching; any
      // other error only loses the fallback.
      AClientData.ParseThread().Data().StoreFailed(AClientData.UpdateInfo().Symbol, e);
    } catch (const std::exception&) {
    }
  }
  AClientData.SetActive(false);
}

void TYahooQuoteUpdate::NextRequest(THttpClientData& AClientData) {
  if (FClosing) return;
  // A symbol that used up its requests is given up here; that deactivates the connection, so the
  // block below takes a new symbol.
  if (!FDbaseData->StoreFailed() && AClientData.FHTTPRetry <= 0) GiveUp(AClientData);
  if (FDbaseData->StoreFailed()) {
    // Once the database refused a write nothing more is fetched: each
    // connection ends with its current document, the last one ends the run.
    AClientData.SetActive(false);
    // Moves the list to its end so no connection takes another symbol.
    FUpdateList.NextReset(FUpdateList.Count());
    FTimerUpdateDone.Start(FClientList->ActiveClients() > 0 ? FWatchdogMs : kIdleEndMs);
    return;
  }
  if (!AClientData.Active()) {
    TSymbol symbol;
    if (!FUpdateList.NextSymbol(symbol)) {
      // With other connections still active the watchdog waits for them; the last connection to
      // run dry ends the run after kIdleEndMs. Any request sent in between stops the timer again.
      FTimerUpdateDone.Start(FClientList->ActiveClients() > 0 ? FWatchdogMs : kIdleEndMs);
      return;
    }
    AClientData.FHTTPRetry = kRequestsPerSymbol;
    // Clears the previous symbol's error fields; SetActive then starts with the history document.
    AClientData.UpdateInfo() = TFUpdateError();
    AClientData.UpdateInfo().Symbol = symbol;
    AClientData.SetActive(true);
    ++FSymbolsStarted;
    if (!FDebug) {
      std::string text = FRawMessage;
      const auto at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(FSymbolsStarted));
      ShowMessage(text);
      UpdateProgressCount();
    }
  }
  TFUpdateError& info = AClientData.UpdateInfo();
  const std::string url = TYahooHistoricalParser::URL_CSV(info.Symbol, AClientData.StartDate(),
                                                          static_cast<THistoryEvent>(info.Event));
  ++FStatistics.CSVinvoked;
  // Each request, whether first or repeated, uses one of the symbol's requests.
  --AClientData.FHTTPRetry;
  // A request in flight keeps the run alive; the timer restarts only when a connection finds no
  // more work.
  FTimerUpdateDone.Stop();
  AClientData.HttpClient().AsyncGet(url);
}

THttpClientData* TYahooQuoteUpdate::ClientOf(TActiveThread* AThread) {
  auto* thread = static_cast<TYahooParseThread*>(AThread);
  return static_cast<THttpClientData*>(thread->ClientObject());
}

void TYahooQuoteUpdate::OnRequestDone(TIcsClient& ASender) {
  if (FClosing) return;
  auto* cd = static_cast<THttpClientData*>(ASender.ClientObject());
  if (!cd) return;
  TFUpdateError& info = cd->UpdateInfo();
  const THTTPError& e = ASender.Error();
  info.ErrorCode = e.ErrorCode;
  info.StatusCode = e.StatusCode;
  info.Reason = e.Reason;
  // The received count is scaled by 1e-6 before it is added to ReceivedMB.
  FStatistics.ReceivedMB += static_cast<double>(ASender.RcvdCount()) * 1e-6;
  // A transfer error keeps the symbol active, so NextRequest repeats the same document while
  // requests remain.
  if (e.ErrorCode != 0) {
    AddError(info);
    ++FStatistics.CSVfailed;
    NextRequest(*cd);
  } else if (e.StatusCode != 200) {
    // A reply other than 200 gives up the whole symbol and keeps its stored weeks.
    AddError(info);
    GiveUp(*cd);
    NextRequest(*cd);
  } else {
    // The parse thread reads the received stream and reports back through OnWorkDone.
    cd->ParseThread().SetDocument(&ASender.RecievedStream(), info.Symbol,
                                  static_cast<THistoryEvent>(info.Event));
    cd->ParseThread().WakeUp();
  }
}

void TYahooQuoteUpdate::OnWorkDone(TActiveThread* ASender) {
  if (FClosing) return;
  THttpClientData* cd = ClientOf(ASender);
  if (!cd) return;
  TFUpdateError& info = cd->UpdateInfo();
  const int e = static_cast<TYahooParseThread*>(ASender)->ParseError();
  switch (e) {
    // 0: every document of the symbol was stored.
    case 0:
      cd->FCompleted = true;
      cd->SetActive(false);
      break;
    // 1 or 2: the parser names the next document to fetch, and NextRequest requests it for the
    // same symbol.
    case 1:
    case 2:
      info.Event = e;
      break;
    case TQuoteParseThread::StoreFailure:
      // The database's failure, not the symbol's: NextRequest ends the run.
      break;
    // -2: too few entries; the symbol is given up without a repeat.
    case -2:
      info.Reason = "Contents less than 5 entries.";
      AddError(info);
      GiveUp(*cd);
      break;
    default:
      // Repeated while the symbol has requests left.
      ++FStatistics.CSVfailed;
      info.Reason = "CSV: invalid data.";
      AddError(info);
      break;
  }
  NextRequest(*cd);
}

void TYahooQuoteUpdate::OnUpdateDone() {
  // Runs when the timer ran out, meaning no request was sent during its interval.
  FTimerUpdateDone.Stop();
  if (FClosing) return;
  FActiveThreads = 0;
  FreeClients();
  Finish();
}

void TYahooQuoteUpdate::Abort() {
  // Calls after the end, during finalising, or after an earlier abort do nothing.
  if (FFinished || FAborted || FFinalizing) return;
  FAborted = true;
  FUpdateList.NextReset(FUpdateList.Count());
  FTimerUpdateDone.Stop();
  if (!FClientList) return;  // still loading: the load's end finishes the run
  // Connections in work are dropped at once without waiting for their replies.
  FActiveThreads = 0;
  FreeClients();
  Finish();
}

}  // namespace orv
