// The validation of a game plan before a back test.
#include <string>

#include "engine/Gameplan.h"

namespace orv {

namespace {

// Adds a section's header before its first message only.
class TSection {
 public:
  // Only the header pointer is kept, so its text must outlive the section; every caller here
  // passes a literal.
  TSection(TErrorList& AErrors, const char* AHeader) : FErrors(AErrors), FHeader(AHeader) {}
  // The header goes in with the first message only, so a section with nothing to report leaves no
  // entry.
  void Add(const std::string& AMessage) {
    if (!FStarted) FErrors.emplace_back(FHeader);
    FStarted = true;
    FErrors.push_back(AMessage);
  }

 private:
  TErrorList& FErrors;
  const char* FHeader;
  bool FStarted = false;
};

}  // namespace

// Clears AErrors and fills the sections in order; returns true only when no message was added. It
// also changes the plan: the holding period is raised to at least 1, worst run may be switched off
// and the back-test end is clamped.
bool TFGameplans::Verify(TErrorList& AErrors, TTradeDate AHistoryEnd, int AWatchlistSize) {
  AErrors.clear();
  const TSurvivalTurns& ranking = Rules.SurvivalTurns;

  TSection watchlist(AErrors, "Watchlist details:");
  if (AWatchlistSize <= 0) watchlist.Add("No watchlist selected");

  TSection rules(AErrors, "Selection rules:");
  if (ranking.IsSelected && ranking.LongSelected && ranking.Short >= ranking.Long)
    rules.Add("Trend-reversion/following: Long period must be longer then short period");
  if (!Rules.ADTL.Verify()) rules.Add("Error in trading liquidity parameters");
  if (!Rules.USP.Verify()) rules.Add("Error in historical share price parameters");
  if (!Rules.ASP.Verify()) rules.Add("Error in adjusted share price parameters");
  if (!Rules.MAR.Verify()) rules.Add("Error in mar parameters");
  if (!Rules.TREND.Verify()) rules.Add("Error in trend parameters");
  // Raised before the risk and weighting checks below, which therefore never see 0 or less.
  if (Risks.HoldingPeriodWeeks < 1) Risks.HoldingPeriodWeeks = 1;

  TSection risks(AErrors, "Risk reduction:");
  if (ranking.IsSelected && Risks.HoldingPeriodWeeks > 52)
    risks.Add("With trend-reversion/following selected, the holding period can be max. 52 weeks.");
  if (Risks.Trade == ttLongShort) {
    if (!ranking.IsSelected)
      risks.Add("If trade is long-short, trend-reversion/following must be selected");
    if (Risks.PFSize % 2 != 0) risks.Add("If trade is long-short, sizing (#of picks) must be even");
  }

  if (Risks.Weighting.IsSelected) {
    // Declared inside the if, so this header can only appear when weighting is selected.
    TSection weighting(AErrors, "Risk reduction weighting:");
    if (Risks.HoldingInfinite) {
      weighting.Add("Holding period may not be infinite");
    } else {
      if (Risks.WeightingEndDate() > Backtest.Start_Date)
        weighting.Add("Overlap opt. weighting setup period with validation period not allowed");
      const int hp = Risks.HoldingPeriod();
      if (hp < 1 || hp > 52)
        weighting.Add("Weighting interval [" + std::to_string(hp) +
                      "] must fall between 1 and 52 weeks");
    }
  }

  // Switched off silently, with no message.
  if (Risks.HoldingInfinite || Risks.HoldingPeriod() < 2) WorstRun.IsSelected = false;

  TSection backtest(AErrors, "Backtest:");
  // Clamped before periods are counted, so a too-late end date is corrected rather than reported.
  if (Backtest.End_Date > AHistoryEnd) Backtest.End_Date = AHistoryEnd;
  // Infinite holding counts as exactly 2 periods, so it always passes the next check.
  const int periods = Risks.HoldingInfinite ? 2 : NrOfHoldingPeriods();
  if (periods < 2) backtest.Add("Validation period should be at least 2 holdingperiods");
  // Without picks there is no investment per stock at all.
  if (Risks.PFSize <= 0 || static_cast<double>(Backtest.InitialCapital) / Risks.PFSize < 100)
    backtest.Add("Minimum Investment per stock is $100");

  return AErrors.empty();
}

}  // namespace orv
