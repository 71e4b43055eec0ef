/*
 * Parses and checks the timing options of a command-line back test, then prints the worst-run
 * rows, runs the market timing and writes the return distribution. ParseTimingOption reads each
 * option, CheckTimingOptions checks them together once all are read, and VerifyTimingCurves checks
 * them against the curves to run before the runs. The writers then read the finished runs' points,
 * which must sit in APoints at the same index as their curve in ACurves. A distribution curve N
 * shows the points of wallet curve N-1.
 */
#include "cli/BacktestTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "analysis/MarketTiming.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "core/OutputFiles.h"
#include "marketdata/SnP500.h"

namespace orv::cli {

const char* const kTimingUsage =
    "[--timing-curve 5|7] [--timing-out FILE] [--worst-run-curve N] [--return-distribution] "
    "[--distribution-curve 6|8|10] [--distribution-csv FILE]";

namespace {

// Non-finite figures print as 0.00 rather than nan or inf, so every field stays a plain
// two-decimal number.
std::string Fixed(double AValue) {
  if (!std::isfinite(AValue)) AValue = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", AValue);
  return buf;
}

// The wallet curve whose net liquidation value a distribution curve shows.
TCurve WalletCurveOf(int ADistributionCurve) { return static_cast<TCurve>(ADistributionCurve - 1); }

}  // namespace

bool ParseTimingOption(TTimingOptions& O, const std::vector<std::string>& AArgs, std::size_t& i) {
  const std::string& a = AArgs[i];
  // Takes the next argument as this option's value and moves i past it; a missing or empty value
  // is a usage error, so an option at the end of the line never reads past AArgs.
  auto value = [&]() -> const std::string& {
    if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) throw EUsage(a + " expects a value");
    return AArgs[++i];
  };
  if (a == "--timing-curve") {
    // ChoiceOption accepts only the listed numbers, so a curve outside the list fails here as a
    // bad value.
    O.TimingCurve = ChoiceOption(a, value(), {5, 7});
  } else if (a == "--timing-out") {
    O.TimingOut = value();
  } else if (a == "--worst-run-curve") {
    O.WorstRunCurve = ChoiceOption(a, value(), {0, 1, 2, 5, 7, 9});
  } else if (a == "--return-distribution") {
    O.ReturnDistribution = true;
  } else if (a == "--distribution-curve") {
    O.DistributionCurve = ChoiceOption(a, value(), {6, 8, 10});
  } else if (a == "--distribution-csv") {
    O.DistributionCsv = value();
  } else {
    // Leaves i unchanged, so the caller can try the same argument against other options.
    return false;
  }
  return true;
}

void CheckTimingOptions(const TTimingOptions& O) {
  // The int options use -1 for "not given", so a legal value of 0, such as worst-run curve 0,
  // still counts as given.
  if (!O.MarketTiming && (O.TimingCurve >= 0 || !O.TimingOut.empty()))
    throw EUsage("--timing-curve and --timing-out need --market-timing");
  if (!O.WorstRun && O.WorstRunCurve >= 0) throw EUsage("--worst-run-curve needs --worst-run");
  if (!O.ReturnDistribution && (O.DistributionCurve >= 0 || !O.DistributionCsv.empty()))
    throw EUsage("--distribution-curve and --distribution-csv need --return-distribution");
}

void VerifyTimingCurves(const TTimingOptions& O, const std::vector<TCurve>& ACurves,
                        bool AOptWeighting) {
  // The error text calls this curve 9; without optimal weighting it is refused before any run
  // starts.
  if (O.WorstRun && O.WorstRunCurve == tcConstMondayCashOW && !AOptWeighting)
    throw std::runtime_error("--worst-run-curve 9 needs a plan with optimal weighting");
  if (!O.ReturnDistribution) return;
  // Without --distribution-curve the default tcConstMondayStockEW is shown, the same default
  // WriteReturnDistribution uses.
  const int shown = O.DistributionCurve >= 0 ? O.DistributionCurve : tcConstMondayStockEW;
  if (shown == tcConstMondayStockOW && !AOptWeighting)
    throw std::runtime_error("--distribution-curve 10 needs a plan with optimal weighting");
  // For example, distribution curve 8 needs curve 7 in ACurves; otherwise its points would be
  // missing when the distribution is written.
  const TCurve run = WalletCurveOf(shown);
  if (std::find(ACurves.begin(), ACurves.end(), run) == ACurves.end())
    throw std::runtime_error("--distribution-curve " + std::to_string(shown) + " needs curve " +
                             std::to_string(static_cast<int>(run)) + " among the curves");
}

TCurve WorstRunCurveOf(const TTimingOptions& O, const TFGameplans& APlan) {
  // When --worst-run-curve is not given (-1), the plan's own worst-run curve is used.
  return O.WorstRunCurve >= 0 ? static_cast<TCurve>(O.WorstRunCurve) : APlan.WorstRun.Curve;
}

void WriteWorstRunRows(std::ostream& AOut, const TWorstrunData& AData, const TSnP500& ACalendar) {
  static const char* const names[] = {"worstrun-default", "worstrun-worst", "worstrun-best"};
  // AData's three entries are printed in the order of names: default, worst, best.
  for (std::size_t i = 0; i < 3; ++i) {
    const TRiskReward& r = AData[i];
    // The date is the calendar's last trading day of that week; an invalid date prints as "-".
    const TTradeDate day = ACalendar.LastTradingDate(r.Week());
    AOut << names[i] << " week=" << r.Week()
         << " date=" << (day.IsValid() ? day.AsYahooDateString() : "-") << " mar=" << Fixed(r.MAR())
         << " reward=" << Fixed(r.Reward()) << " risk=" << Fixed(r.Risk()) << "\n";
  }
}

void RunMarketTiming(std::ostream& AOut, TWalletSeries& ASeries, const TBacktestInput& AInput,
                     const TTimingOptions& O) {
  bool done = false;
  // The callback sets done when the timing reports completion; done is read only after WaitAll.
  TCustomMarketTiming timing(ASeries, [&] { done = true; });
  timing.SetBacktest(AInput);
  timing.SetSelectedCurve(O.TimingCurve >= 0 ? static_cast<TCurve>(O.TimingCurve)
                                             : kMarketTimingCurves[0]);
  timing.Initialize();
  // Waits for the work on the series, so the error, the timing list and done are read only after
  // it has ended.
  ASeries.WaitAll();
  if (!timing.Error().empty()) throw std::runtime_error(timing.Error());
  // An empty timing list is only a warning, and the loops below then print nothing. A non-empty
  // list without the completion callback is an error.
  if (timing.TimingList().Count() == 0) {
    std::cerr << "The back test is too short for a market timing\n";
  } else if (!done) {
    throw std::runtime_error("the market timing did not complete");
  }
  for (const TMarketTimingItem& it : timing.TimingList())
    AOut << "timing hp=" << it.HP << " start=" << it.RiskReward.Week()
         << " risk=" << Fixed(it.RiskReward.Risk()) << " reward=" << Fixed(it.RiskReward.Reward())
         << " mar=" << Fixed(it.RiskReward.MAR()) << "\n";
  TMarketTimingStatistics s;
  // When the statistics cannot be computed, no timing-stat lines are printed and a note goes to
  // stderr instead.
  if (timing.GetStatistics(s)) {
    static const char* const names[] = {"max-reward", "min-risk", "max-mar"};
    for (std::size_t i = 0; i < 3; ++i)
      AOut << "timing-stat " << names[i] << " hp=" << s[i].HP
           << " reward=" << Fixed(s[i].RiskReward.Reward())
           << " risk=" << Fixed(s[i].RiskReward.Risk()) << " mar=" << Fixed(s[i].RiskReward.MAR())
           << "\n";
  } else {
    std::cerr << "Fewer than two holding periods fit into the back test: no best holding periods\n";
  }
  if (!O.TimingOut.empty()) {
    // The output path is checked before SaveAs, and a failed save raises.
    CheckOutputFile(O.TimingOut);
    if (!timing.SaveAs(O.TimingOut)) throw std::runtime_error("cannot write '" + O.TimingOut + "'");
  }
}

void WriteReturnDistribution(std::ostream& AOut, const TTimingOptions& O,
                             const std::vector<TCurve>& ACurves,
                             const std::vector<std::vector<TWalletPoint>>& APoints,
                             const TFGameplans& APlan) {
  const int shown = O.DistributionCurve >= 0 ? O.DistributionCurve : tcConstMondayStockEW;
  // Repeats the lookup VerifyTimingCurves made, so a curve that did not run fails here too.
  const auto at = std::find(ACurves.begin(), ACurves.end(), WalletCurveOf(shown));
  if (at == ACurves.end()) throw std::runtime_error("no run for curve " + std::to_string(shown));
  // The net liquidation value of the constant-investment run.
  std::vector<double> values;
  // The curve's position in ACurves picks its points, which relies on APoints being in ACurves'
  // order.
  for (const TWalletPoint& p : APoints[static_cast<std::size_t>(at - ACurves.begin())])
    values.push_back(p.Invest);
  const int hp = APlan.Risks.HoldingPeriod();
  THistogram h;
  // Bar i stands for the return h.First + i; for example, with First = -3 and three counts the
  // bars are -3, -2 and -1.
  TCustomReturnDistribution::Compute(values, hp, h);
  AOut << "returns curve=" << shown << " hp=" << hp << " count=" << h.Returns
       << " min=" << (h.Empty() ? 0 : h.First) << " max=" << (h.Empty() ? 0 : h.Last()) << "\n";
  for (std::size_t i = 0; i < h.Counts.size(); ++i)
    AOut << "bar return=" << h.First + static_cast<int>(i) << " n=" << h.Counts[i] << "\n";
  if (O.DistributionCsv.empty()) return;
  CheckOutputFile(O.DistributionCsv);
  // Binary mode keeps "\n" line endings on every platform, and trunc replaces an existing file.
  std::ofstream f(O.DistributionCsv, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write '" + O.DistributionCsv + "'");
  f << "return_pct,count\n";
  for (std::size_t i = 0; i < h.Counts.size(); ++i)
    f << h.First + static_cast<int>(i) << "," << h.Counts[i] << "\n";
  // The flush check catches write errors that the stream reports only after buffering.
  if (!f.flush()) throw std::runtime_error("cannot write '" + O.DistributionCsv + "'");
}

}  // namespace orv::cli
