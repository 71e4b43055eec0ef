/*
 * Computes the random-picks volatility series over the stored quote history and saves it in the
 * database, either directly through UpdateStoredVolatility or on a TVolatilityThread.
 * RandomPicksVolatility wraps TRandom500 into a calculator. UpdateStoredVolatility loads the
 * quotes, checks the history and runs whichever calculator it is given.
 */
#include "engine/VolatilityUpdate.h"

#include <algorithm>

#include "engine/Quotes.h"
#include "engine/Random500.h"
#include "store/PMDatabase.h"

namespace orv {

TVolatilityCalculator RandomPicksVolatility(TPMDatabase& ADatabase, const TSnP500& AIndex) {
  // The lambda keeps references to the database and the index, so both must outlive the
  // calculator.
  return [&ADatabase, &AIndex](TQuotesManager& AQuotes, int AFirstWeek, int ALastWeek,
                               TPointSeries& ASeries) {
    TRandom500 random(AQuotes, AIndex, AFirstWeek, ALastWeek, 500,
                      std::max(1, ADatabase.Settings().VolatilitySmoothing));
    return random.Volatility(&ASeries, nullptr, true);
  };
}

bool UpdateStoredVolatility(TPMDatabase& ADatabase, TQuotesManager& AQuotes, bool AReload,
                            const TVolatilityCalculator& ACalculator,
                            const std::function<void(const std::string&)>& AMessage,
                            const std::function<void()>& AProgress) {
  auto message = [&AMessage](const std::string& AText) {
    if (AMessage) AMessage(AText);
  };
  if (AReload) {
    AQuotes.Clear();
    AQuotes.Initialize(&ADatabase);
  }
  AQuotes.Load(message, AProgress);
  message("Calculating volatility");
  TTradeDate start, end;
  TPointSeries series;
  // The checks run in order and stop at the first failure. The calculator is therefore never
  // called without normal quotes, a valid history start and a non-empty calculator, and nothing is
  // saved in those cases.
  if (AQuotes.DataAvailable() != qdNormal || !ADatabase.QuotesHistoryPeriod(start, end) ||
      !start.IsValid() || !ACalculator || !ACalculator(AQuotes, start.Week(), end.Week(), series))
    return false;
  message("Saving volatility data");
  return ADatabase.VolatilitySave(series);
}

TVolatilityThread::TVolatilityThread(TPMDatabase& ADatabase, TQuotesManager& AQuotes,
                                     TVolatilityCalculator ACalculator, TNotifyEvent AOnTerminate,
                                     std::shared_ptr<IUiLabel> AMessage,
                                     std::shared_ptr<IUiProgressBar> AProgress)
    : TProgressThread(std::move(AOnTerminate), std::move(AMessage), std::move(AProgress)),
      FDatabase(ADatabase),
      FQuotes(AQuotes),
      FCalculator(std::move(ACalculator)) {}

void TVolatilityThread::Execute() {
  // A range of 100 for the UpdateProgress calls of the quote load.
  ProgressMax(100);
  FStored = UpdateStoredVolatility(
      FDatabase, FQuotes, false, FCalculator,
      [this](const std::string& AText) { SendMessage(AText); }, [this] { UpdateProgress(); });
}

}  // namespace orv
