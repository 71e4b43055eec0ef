/*
 * Rebuilds the weekly index table in a fixed order: the built-in daily history is read, provider
 * days after it are fetched and cleaned, the S&P 500 days are appended and the DJIA closes merged
 * into them, the daily list becomes weeks, and the weeks are saved and loaded back into the
 * series. FPrices carries the days from step to step while FReport gathers counts and notes. The
 * provider's newest date comes from a blocking call or from a worker thread that writes it
 * straight into a series.
 */
#include "marketdata/SnP500Update.h"

#include <cmath>
#include <exception>
#include <utility>

#include "core/ActiveThread.h"
#include "core/MyIniFile.h"
#include "marketdata/BuiltInResource.h"
#include "marketdata/CSIParser.h"
#include "marketdata/IcsClient.h"
#include "marketdata/NetFile.h"
#include "marketdata/PriceFile.h"
#include "marketdata/PriceFolder.h"
#include "marketdata/SnP500.h"
#include "marketdata/YahooHistoricalParser.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

std::string DayText(TTradeDate ADate) { return ADate.AsYahooDateString(); }

// "1 day", "2 days" (the noun's plural is made with "s").
std::string Counted(int ACount, const std::string& ANoun) {
  return std::to_string(ACount) + " " + ANoun + (ACount == 1 ? "" : "s");
}

// Asks the provider for its newest date and hands it to the index series.
class TProviderEndDateThread : public TActiveThread {
 public:
  TProviderEndDateThread(TProvider AProvider, TSnP500& ATarget, std::function<void()> AOnDone)
      : TActiveThread([AOnDone = std::move(AOnDone)](TActiveThread*) {
          if (AOnDone) AOnDone();
        }),
        FProvider(AProvider),
        FTarget(ATarget) {}

 protected:
  void Execute() override {
    // The blocking query runs on this thread; the series stores the answer atomically, so readers
    // see either the old or the new date.
    FTarget.SetProviderEndDate(TSnP500Update::GetProviderEndDate(FProvider));
  }

 private:
  TProvider FProvider;
  TSnP500& FTarget;
};

}  // namespace

TSnP500Update::TSnP500Update(TPMDatabase& ADatabase, TSnP500& ASnP500)
    : FDatabase(ADatabase), FSnP500(ASnP500) {}

TSnP500Update::TSnP500Update(TPMDatabase& ADatabase)
    : TSnP500Update(ADatabase, TSnP500::Global()) {}

bool TSnP500Update::Update(bool ForceUpdate) { return UpdateSP500_DJIA(ForceUpdate); }

bool TSnP500Update::Update(TPMDatabase& ADatabase, bool ForceUpdate, TSnP500UpdateReport* AReport) {
  TSnP500Update update(ADatabase);
  const bool done = update.Update(ForceUpdate);
  if (AReport) *AReport = update.Report();
  return done;
}

bool TSnP500Update::UpdateSP500_DJIA(bool ForceUpdate) {
  FReport = TSnP500UpdateReport();
  FProvider = FDatabase.Provider();
  FAsOf = FDatabase.DataAsOf();
  // With an as-of day the provider is not asked, and the early return below never applies; the end
  // date is later taken from the last kept day.
  FProviderEndDate = FAsOf.IsValid() ? TTradeDate() : GetProviderEndDate(FProvider);
  FHistoryEnd = FDatabase.SP500LastTradingday();
  // An empty table is never up to date, even when the provider's end date is
  // unknown (both dates then empty): the prices need its calendar.
  if (!FAsOf.IsValid() && !ForceUpdate && FHistoryEnd == FProviderEndDate &&
      FDatabase.TableSize(TDBTables::dtSP500) > 0)
    return true;
  // A path set through SetDatapath wins; only an empty one is filled in.
  if (FProvider == prCSI && FDatapath.empty()) FDatapath = TMyIniFile::GetCSIDirectories().Data;
  if (FProvider == prFiles && FDatapath.empty()) FDatapath = FDatabase.PriceFolder();

  LoadFromResource();
  // The provider only has days after the built-in history.
  if (!FAsOf.IsValid() || FLastResourceDate < FAsOf) {
    // The S&P 500 goes first: the DJIA is merged only into the days it added.
    Download(tbSP500);
    Download(tbDJIA);
  }
  if (FAsOf.IsValid()) {
    // Drops days after the as-of day from the end, relying on FPrices being oldest first.
    while (FPrices.Count() > 0 && FPrices[FPrices.Offset() + FPrices.Count() - 1].Datum > FAsOf)
      FPrices.SetCount(FPrices.Count() - 1);
    // The series then ends as it would have on that day's evening.
    if (FPrices.Count() > 0)
      FProviderEndDate = FPrices[FPrices.Offset() + FPrices.Count() - 1].Datum;
  }
  GenerateSP500Weekdata();
  SaveAndReload();
  // Read back from the table, so after a failed save the old history end is compared.
  FHistoryEnd = FDatabase.SP500LastTradingday();
  return FHistoryEnd == FProviderEndDate;
}

int TSnP500Update::LoadFromResource() {
  FPrices.Clear();
  const int read = ReadSP500DJIAText(FPrices, BuiltInResource(ResSP500_DJIA));
  // Empty when the resource yields no day; Fetch and Clean then use that empty date as the
  // cut-off.
  FLastResourceDate =
      FPrices.Count() ? FPrices[FPrices.Offset() + FPrices.Count() - 1].Datum : TTradeDate();
  return read;
}

void TSnP500Update::Note(TBenchMark ABenchmark, const std::string& AText) {
  FReport.Ignored.push_back(BenchMarkSymbol(FProvider, ABenchmark) + ": " + AText);
}

bool TSnP500Update::Fetch(TBenchMark ABenchmark, TDateValueSortlist& AList) {
  AList.Clear();
  const std::string symbol = BenchMarkSymbol(FProvider, ABenchmark);
  if (FProvider == prCSI) {
    // The whole file is read, so that one ending before the built-in
    // history can be told from one without any day.
    TCSIParser parser(nullptr, FDatapath);
    parser.CreateAdjClosePrices(AList, symbol, TTradeDate());
    return true;
  }
  if (FProvider == prFiles) {
    // Without an index file the built-in history is the whole series.
    const std::string file = PriceFolderIndexFile(FDatapath, ABenchmark);
    if (file.empty()) return false;
    THistoricalData history;
    TPriceFileParser parser(history);
    if (!parser.Read(file, symbol)) {
      Note(ABenchmark, parser.Error());
      return false;
    }
    const THistoricalPriceList& rows = history.History();
    // Rows are added in reverse of their stored order; Clean sorts the list anyway.
    for (int i = rows.Count() - 1; i >= 0; --i) AList.Add(rows[i].Datum, rows[i].USP);
    return true;
  }
  if (FProvider != prYahoo) return false;
  const std::string url = TYahooHistoricalParser::URL_CSV(symbol, FLastResourceDate + 1, yeHistory);
  TIcsClient client;
  const std::string* body = nullptr;
  // A failed request or missing body is logged with the address and HTTP codes and noted in the
  // report.
  if (!client.SyncGet(body, url, std::string()) || !body) {
    const THTTPError& e = client.Error();
    FDatabase.ZLog("SnP500 csv error", "URL=" + url + ",benchmark=" + BenchMarkName(ABenchmark));
    FDatabase.ZLog("HTTP error", "ErrorCode=" + std::to_string(e.ErrorCode) + ",StatusCode=" +
                                     std::to_string(e.StatusCode) + ",Reason=" + e.Reason);
    Note(ABenchmark, "download failed (status " + std::to_string(e.StatusCode) + ")");
    return false;
  }
  TYahooHistoricalParser parser(nullptr);
  parser.CreateAdjClosePrices(AList, *body, TTradeDate());
  return true;
}

void TSnP500Update::Clean(TBenchMark ABenchmark, TDateValueSortlist& AList) {
  // Sorting first lets the newest day be read at the end and the repeat check compare neighbours.
  AList.Sort(ASC);
  const int first = AList.Offset();
  const int count = AList.Count();
  if (count == 0) {
    Note(ABenchmark, "no usable day (data missing or empty)");
    return;
  }
  const TTradeDate newest = AList[first + count - 1].Datum;
  // Provider data that adds no day after the built-in history is dropped as a whole.
  if (newest <= FLastResourceDate) {
    Note(ABenchmark, "data ends on " + DayText(newest) + ", not after the built-in history (" +
                         DayText(FLastResourceDate) + ")");
    AList.Clear();
    return;
  }
  TDateValueSortlist kept;
  int notNumbers = 0, weekend = 0, repeated = 0;
  TTradeDate previous = FLastResourceDate;
  for (int i = first; i < first + count; ++i) {
    const TDateValue& v = AList[i];
    // Days the built-in history already covers are skipped without a note.
    if (v.Datum <= FLastResourceDate) continue;
    // The checks run in this order, so a weekend day without a valid close is counted only as
    // invalid.
    if (!std::isfinite(v.Value) || v.Value <= 0) {
      ++notNumbers;
    } else if (!v.Datum.IsWorkingday()) {
      ++weekend;
    } else if (v.Datum == previous) {
      ++repeated;
    } else if (ABenchmark == tbSP500 && v.Datum.Week() > previous.Week() + 1) {
      // The S&P 500 days are the calendar: a week without any day would be
      // stored as a week without index values. Nothing after it is used.
      Note(ABenchmark, Counted(first + count - i, "day") + " from " + DayText(v.Datum) +
                           " on ignored after a gap (no day since " + DayText(previous) + ")");
      break;
    } else {
      kept.Add(v);
      previous = v.Datum;
    }
  }
  if (notNumbers) Note(ABenchmark, Counted(notNumbers, "day") + " without a valid close ignored");
  if (weekend) Note(ABenchmark, Counted(weekend, "weekend day") + " ignored");
  if (repeated) Note(ABenchmark, Counted(repeated, "repeated day") + " ignored");
  AList.Clear();
  for (int i = kept.Offset(); i < kept.Offset() + kept.Count(); ++i) AList.Add(kept[i]);
  AList.Sort(ASC);
}

int TSnP500Update::Download(TBenchMark ABenchmark) {
  // Other providers add nothing and leave the report's counts at 0.
  if (FProvider != prCSI && FProvider != prYahoo && FProvider != prFiles) return 0;
  TDateValueSortlist values;
  if (Fetch(ABenchmark, values))
    Clean(ABenchmark, values);
  else
    values.Clear();
  const int taken = values.Count();
  const int vfirst = values.Offset();
  if (ABenchmark == tbSP500) {
    // S&P 500 days are appended with a DJIA of 0, to be filled when the DJIA is downloaded.
    for (int i = vfirst; i < vfirst + taken; ++i) FPrices.Add(values[i].Datum, values[i].Value, 0);
    FReport.NewDays[tbSP500] = taken;
    return taken;
  }

  // DJIA: onto the S&P 500 days after the built-in history, both oldest first.
  const int pfirst = FPrices.Offset();
  const int pend = pfirst + FPrices.Count();
  int p = pfirst;
  while (p < pend && FPrices[p].Datum <= FLastResourceDate) ++p;
  const int firstNew = p;
  int matched = 0, unmatched = 0;
  for (int i = vfirst; i < vfirst + taken; ++i) {
    while (p < pend && FPrices[p].Datum < values[i].Datum) ++p;
    if (p < pend && FPrices[p].Datum == values[i].Datum) {
      FPrices.GetPItem(p)->DJIA = values[i].Value;
      ++matched;
    } else {
      ++unmatched;
    }
  }
  if (unmatched) Note(tbDJIA, Counted(unmatched, "day") + " without an S&P 500 day ignored");
  // A day without a DJIA close keeps the previous one: a zero would make the
  // week unusable as a benchmark and the table unloadable.
  int carried = 0;
  // Starts no earlier than the second day so i - 1 exists; each zero is filled before the next is
  // read, so closes 35000, 0, 0 become 35000, 35000, 35000.
  for (int i = std::max(firstNew, pfirst + 1); i < pend; ++i)
    if (FPrices[i].DJIA == 0) {
      FPrices.GetPItem(i)->DJIA = FPrices[i - 1].DJIA;
      ++carried;
    }
  if (carried)
    Note(tbDJIA, Counted(carried, "S&P 500 day") + " without a DJIA close " +
                     (carried == 1 ? "keeps" : "keep") + " the previous close");
  FReport.NewDays[tbDJIA] = matched;
  return matched;
}

// Without an as-of day the weeks end at the provider's last stock date for the current time.
void TSnP500Update::GenerateSP500Weekdata() {
  ::orv::GenerateSP500Weekdata(FPrices, FWeekData, FProviderEndDate,
                               FAsOf.IsValid() ? FAsOf : TTradeDate::LastStockDate(FProvider));
}

bool TSnP500Update::SaveAndReload() {
  // Nothing is written for an empty week list, so the previous table stays.
  if (FWeekData.Count <= 0) return false;
  try {
    FDatabase.SP500Save(FWeekData);
  } catch (const std::exception& e) {
    // The transaction was rolled back: the previous table stays.
    try {
      // Logging has its own try, so a failing log still ends in a false return instead of an
      // exception.
      FDatabase.ZLog("SnP500 save error", e.what());
    } catch (const std::exception&) {
    }
    return false;
  }
  FReport.Rebuilt = true;
  // Reloaded only after a successful save; Load's own result is not checked.
  FSnP500.Load(FDatabase);
  return true;
}

TTradeDate TSnP500Update::GetProviderEndDate(TProvider AProvider) {
  switch (AProvider) {
    case prCSI:
      return TCSIParser::EndDateFromText(TNetFile::Download(TCSIParser::URL_ENDDATE()));
    case prYahoo: {
      const std::string body = TNetFile::Download(TestURL_CSV());
      TTradeDate date;
      if (body.empty()) return TTradeDate();
      TYahooHistoricalParser parser(nullptr);
      // The date is used only when the parser's result is 0; an empty body skips parsing.
      return parser.GetEndDate(date, body) == 0 ? date : TTradeDate();
    }
    default:
      return TTradeDate();
  }
}

void TSnP500Update::GetProviderEndDate(TProvider AProvider, std::function<void()> AOnEnddateDone) {
  GetProviderEndDate(AProvider, std::move(AOnEnddateDone), TSnP500::Global());
}

void TSnP500Update::GetProviderEndDate(TProvider AProvider, std::function<void()> AOnEnddateDone,
                                       TSnP500& ATarget) {
  TActiveThread::StartNew<TProviderEndDateThread>(AProvider, ATarget, std::move(AOnEnddateDone));
}

std::string TSnP500Update::TestURL_CSV() {
  return TYahooHistoricalParser::URL_CSV(BenchMarkSymbol(prYahoo, tbSP500),
                                         TTradeDate::FromDate(NowLocal()) - 14, yeHistory);
}

}  // namespace orv
