/*
 * Handles the third compounded curve of the back test. ExtractCurve3Options takes --random, --seed
 * and --symbol out of the argument list before the main parser sees them. VerifyCurve3Options
 * checks the symbol against the loaded quotes before any curve runs. After the wallet curves,
 * WriteCurve3Line builds a point series, either from TRandom500 picks or from one symbol's prices.
 * It then computes compound statistics over the plan's holding period and prints them as a curve=3
 * line.
 */
#include "cli/BacktestCurve3.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "analysis/CustomPerformance.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "engine/Quotes.h"
#include "engine/Random500.h"
#include "store/PMDatabase.h"

namespace orv::cli {

const char* const Curve3Usage = " [--random N [--seed S] | --symbol S]";

namespace {

std::string Fixed(double AValue, int ADecimals = 2) {
  if (!std::isfinite(AValue)) AValue = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", ADecimals, AValue);
  return buf;
}

// ADays is truncated to whole days; an invalid date prints as nothing.
std::string DateText(double ADays) {
  const TTradeDate d(static_cast<int>(ADays));
  return d.IsValid() ? d.AsYahooDateString() : std::string();
}

}  // namespace

TCurve3Options ExtractCurve3Options(std::vector<std::string>& AArgs) {
  TCurve3Options o;
  std::vector<std::string> rest;
  bool seedGiven = false;
  // Other arguments are kept in rest in their order; each of the three options consumes the next
  // argument, even one starting with "--".
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a != "--random" && a != "--seed" && a != "--symbol") {
      rest.push_back(a);
      continue;
    }
    if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) throw EUsage(a + " expects a value");
    const std::string& v = AArgs[++i];
    if (a == "--random") {
      // From 1 to 10000 picks.
      o.RandomPicks = WholeOption(a, v, 1, 10000);
    } else if (a == "--seed") {
      // Any 32-bit unsigned seed.
      o.Seed = WholeOption<std::uint32_t>(a, v, 0, 4294967295u);
      seedGiven = true;
    } else {
      // The length is checked before upper-casing, so "aapl" is accepted and stored as "AAPL".
      if (v.size() > 10) throw EUsage("--symbol expects a symbol of at most 10 characters");
      o.Symbol = v;
      for (char& c : o.Symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  // Checked after the loop, so the order of --seed and --random does not matter.
  if (seedGiven && o.RandomPicks == 0) throw EUsage("--seed needs --random N");
  if (o.RandomPicks > 0 && !o.Symbol.empty())
    throw EUsage("--random and --symbol exclude each other");
  // The caller's list keeps only the arguments this function did not consume.
  AArgs = rest;
  return o;
}

void VerifyCurve3Options(const TCurve3Options& AOptions, const TQuotesManager& AQuotes) {
  // A negative symbol ID means the quotes do not know the symbol.
  if (!AOptions.Symbol.empty() && AQuotes.GetSymbolID(AOptions.Symbol) < 0)
    throw std::runtime_error("no historical data available for symbol '" + AOptions.Symbol + "'");
}

void WriteCurve3Line(std::ostream& AOut, const TCurve3Options& AOptions, const TFGameplans& APlan,
                     const TQuotesManager& AQuotes, const TSnP500& AIndex, TPMDatabase& ADb,
                     int AFirstWeek, int ALastWeek) {
  TPointSeries series;
  std::string title, extra;
  if (AOptions.RandomPicks > 0) {
    // The volatility series is filled alongside the curve; only its point count is reported.
    TRandom500 random(AQuotes, AIndex, AFirstWeek, ALastWeek, AOptions.RandomPicks,
                      ADb.Settings().VolatilitySmoothing, AOptions.Seed);
    TPointSeries volatility;
    random.Volatility(&volatility, &series, false);
    title = "Random" + std::to_string(AOptions.RandomPicks) + " (F)";
    extra = " picks=" + std::to_string(AOptions.RandomPicks) +
            " seed=" + std::to_string(random.Seed()) +
            " volatility_points=" + std::to_string(volatility.Count());
  } else {
    TPointSeries points;
    // Checked again here because WriteCurve3Line also raises itself for a symbol without data.
    if (AQuotes.GetSymbolID(AOptions.Symbol) < 0 ||
        !AQuotes.GetSymbolSeries(points, title, AOptions.Symbol, AFirstWeek, ALastWeek))
      throw std::runtime_error("no historical data available for symbol '" + AOptions.Symbol + "'");
    for (const TSeriesPoint& p : points.Points())
      series.Add(std::round(p.X - TTradeDate::OriginDateTime), p.Y);
    extra = " symbol=" + AOptions.Symbol;
  }
  TCurveStatistics s;
  // Compound statistics over the plan's holding period, the same for both branches.
  TCustomPerformance::CalculateCompoundStatistics(s, series, APlan.Risks.HoldingPeriod());
  const int n = series.Count();
  // Final value with four decimals; with no points, first and last are empty and final is 0.0000.
  AOut << "curve=3 name=\"" << title << "\""
       << " first=" << (n ? DateText(series[0].X) : std::string())
       << " last=" << (n ? DateText(series[n - 1].X) : std::string())
       << " final=" << Fixed(n ? series[n - 1].Y : 0, 4) << " cagr=" << Fixed(s.RiskReward.Reward())
       << " maxdd=" << Fixed(s.RiskReward.Risk()) << " mar=" << Fixed(s.RiskReward.MAR())
       << " ytd=" << Fixed(s.YTD) << " winratio=" << Fixed(s.PortfolioWinRatio) << " points=" << n
       << extra << "\n";
}

}  // namespace orv::cli
