/*
 * Writes a watch list's trend table. TrendExportWeeks picks the header weeks. WriteTrendExport
 * then goes through the list in order and asks a TQMTrend for each stock's value at each of those
 * weeks. TExportThread runs that writer into a file on its own thread. It passes each progress
 * count to the user-interface thread through Synchronize and leaves any failure text in FError.
 */
#include "analysis/TrendExport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/OutputFiles.h"
#include "engine/QMTrend.h"
#include "engine/Quotes.h"

namespace orv {

std::vector<int> TrendExportWeeks(const TTrendExportParams& AParams, int ALastWeek) {
  std::vector<int> weeks;
  // A holding period of zero or below still advances by one week, so the loop ends. For example,
  // StartWeek 1206, period 13 and last week 1240 give 1206, 1219 and 1232.
  const int step = std::max(1, AParams.HoldingPeriod);
  // w is long so that adding the step near the int limit cannot wrap, and a negative start is
  // clamped to week 0.
  for (long w = std::max(0, AParams.StartWeek); w <= ALastWeek; w += step)
    weeks.push_back(static_cast<int>(w));
  return weeks;
}

void WriteTrendExport(std::ostream& AOut, const TQuotesManager& AQuotes,
                      const TMemoryLookupList& AList, const TTrendExportParams& AParams,
                      int ALastWeek, const std::function<void(int)>& AProgress) {
  TQMTrend trend(&AQuotes);
  trend.Initialize(AParams.TrendWeeks);
  const std::vector<int> weeks = TrendExportWeeks(AParams, ALastWeek);
  AOut << "Symbol";
  for (int w : weeks) AOut << '\t' << w;
  AOut << '\n';
  const int loadedWeeks = AQuotes.Quotes().WeekCount();
  int done = 0;
  for (const TMemoryLookup& s : AList) {
    AOut << s.Symbol;
    for (int w : weeks) {
      // The tab is written before the checks, so a missing trend leaves an empty field and the
      // columns stay aligned.
      AOut << '\t';
      double value = 0;
      // A stock the quotes do not hold, or a window outside the loaded weeks, has no trend.
      if (s.idMem < 0 || w - trend.Period() < 0 || w >= loadedWeeks ||
          !trend.Get(value, s.idMem, w))
        continue;
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", value);
      AOut << buf;
    }
    AOut << '\n';
    if (AProgress) AProgress(++done);
  }
}

TExportThread::TExportThread(TNotifyEvent AOnTerminate, std::function<void(int)> AProgress,
                             std::string APath, const TQuotesManager& AQuotes,
                             const TMemoryLookupList& AWatchlist, TTrendExportParams AParams,
                             int ALastWeek)
    : TActiveThread(std::move(AOnTerminate)),
      FProgress(std::move(AProgress)),
      FPath(std::move(APath)),
      FQuotes(AQuotes),
      FWatchlist(AWatchlist),
      FParams(AParams),
      FLastWeek(ALastWeek) {}

void TExportThread::Execute() {
  // FQuotes and FWatchlist are references, so what they name must outlive the thread.
  FError = OutputFileRefusal(FPath);
  if (!FError.empty()) return;
  std::ofstream f(FPath, std::ios::binary | std::ios::trunc);
  if (!f) {
    FError = "Cannot create file '" + FPath + "'";
    return;
  }
  WriteTrendExport(f, FQuotes, FWatchlist, FParams, FLastWeek, [this](int ADone) {
    if (FProgress) Synchronize([this, ADone] { FProgress(ADone); });
  });
  // The flush catches write failures that would otherwise surface only when the stream is
  // destroyed unchecked.
  if (!f.flush()) FError = "Cannot write file '" + FPath + "'";
}

}  // namespace orv
