/*
 * Produces the portfolio outputs of the back test command. Parse and Check read and cross-check
 * the options. AddPortfolioCurves appends the curves these outputs need before the curves run.
 * WritePortfolioOutputs afterwards prints the latest portfolio and writes the portfolio history
 * and the curve-versus-benchmark comparison, using the run's handler, quotes, index and curve
 * points. Points are found by position in the run's curve list, so Curves and Points must be
 * parallel vectors.
 */
#include "cli/BacktestPortfolio.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "analysis/BenchmarkComparison.h"
#include "analysis/CurveComparison.h"
#include "analysis/PortfolioHistory.h"
#include "analysis/PortfolioLatest.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "engine/Account.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"

namespace orv::cli {

namespace {

const std::vector<TWalletPoint>* PointsOf(const TBacktestPortfolioRun& ARun, TCurve ACurve) {
  const auto it = std::find(ARun.Curves->begin(), ARun.Curves->end(), ACurve);
  // Null when the curve was not among those run.
  if (it == ARun.Curves->end()) return nullptr;
  return &(*ARun.Points)[static_cast<std::size_t>(it - ARun.Curves->begin())];
}

// Invalid dates print as "-", which the JSON document reads as null.
std::string DateText(TTradeDate ADate) { return ADate.IsValid() ? ADate.AsYahooDateString() : "-"; }

void WriteLatest(const TBacktestPortfolioOptions& o, const TBacktestPortfolioRun& r,
                 std::ostream& AOut) {
  const TFGameplans& plan = *r.Plan;
  TLatestPortfolio latest;
  // The per-stock investment follows from the plan and the broker.
  const double perStock = TAccount::ConstantInvestmentPerStock(plan, *r.Broker);
  if (!latest.Initialize(*r.Handler, *r.Quotes, *r.Index, perStock, r.Ratios))
    throw std::runtime_error("the back test has no last portfolio");
  // The chosen weighting must be one that the latest portfolio offers.
  if (!(latest.WeightingOptions() & WeightingBit(o.Weighting)))
    throw std::runtime_error("--weighting opt needs a plan with optimal weighting");
  // Without the provider's end date (never asked here) the stored data's last day decides.
  const TTradeDate end = r.Index->ProviderEndDate();
  const TTradeDate stored =
      r.Index->LastTradingDate().IsValid() ? r.Index->LastTradingDate() : r.Index->LastFriday();
  latest.SetProviderEnd(end.IsValid() ? end : stored);
  // current and next are built with TTradeDate::Date from the week after the portfolio week and
  // the week after the next Friday.
  const TTradeDate current =
      TTradeDate::Date(static_cast<std::uint16_t>(latest.PortfolioWeek() + 1), 1);
  TTradeDate next;
  if (latest.NextFriday().IsValid())
    next = TTradeDate::Date(static_cast<std::uint16_t>(latest.NextFriday().Week() + 1), 1);
  AOut << "portfolio week=" << latest.PortfolioWeek()
       << " date=" << DateText(latest.PortfolioDate()) << " current=" << DateText(current)
       << " next=" << DateText(next) << " next-due=" << (latest.NextDue() ? 1 : 0) << "\n";
  // One pick line per stock; an empty number prints as "-".
  for (int k = 0; k < latest.Count(); ++k) {
    const std::string number = latest.Number(k, o.Weighting);
    AOut << "pick symbol=" << latest.Symbol(k) << " ratio=" << latest.Ratio(k, o.Weighting)
         << " number=" << (number.empty() ? "-" : number) << "\n";
  }
  // The portfolio text file is written only when --out followed the option.
  if (!o.LatestOut.empty())
    WriteTextFile(o.LatestOut, LatestPortfolioText(plan.Name, latest.PortfolioDate(), o.Weighting,
                                                   latest.GetPortfolio(o.Weighting)));
}

void WriteHistory(const TBacktestPortfolioOptions& o, const TBacktestPortfolioRun& r,
                  std::ostream& AOut) {
  const TFGameplans& plan = *r.Plan;
  // Optimal plans use the optimal-weighting curves, the others the equal-weight curves.
  const bool optimal = plan.Risks.Weighting.IsSelected;
  const TCurve curve = optimal ? tcConstMondayCashOW : tcConstMondayCashEW;
  const TCurve nlv = optimal ? tcConstMondayStockOW : tcConstMondayStockEW;
  TPortfolioHistory history;
  history.Initialize(plan, r.Handler->Portfolios(), r.Quotes->SymbolLookup());
  if (!history.HasPortfolios()) throw std::runtime_error("No historical portfolios available!");
  std::vector<double> values;
  // AddPortfolioCurves adds this curve whenever a history file is asked for; if its points are
  // absent, the returns stay empty.
  if (const auto* points = PointsOf(r, curve))
    for (const TWalletPoint& p : *points) values.push_back(p.Invest);
  history.SetReturns(values);
  const std::string caption = TPortfolioHistory::Caption(CurveLongName(nlv));
  WriteTextFile(o.HistoryFile, history.CsvText(caption, *r.Index));
  AOut << "history columns=" << history.ColumnCount() << " rows=" << history.RowCount()
       << " returns=" << history.Returns().size() << "\n";
}

void WriteComparison(const TBacktestPortfolioOptions& o, const TBacktestPortfolioRun& r,
                     std::ostream& AOut) {
  const TFGameplans& plan = *r.Plan;
  // A buy-and-hold plan is refused.
  if (plan.Risks.HoldingInfinite)
    throw std::runtime_error("the curve comparison needs a plan that rebalances");
  const auto* points = PointsOf(r, static_cast<TCurve>(o.CompareCurve));
  if (!points || points->empty()) throw std::runtime_error("the compared curve has no points");
  TDateSeries curve, cash, stock;
  // The compared curve is built from the cash column of its points.
  for (const TWalletPoint& p : *points) curve.Add(p.Date, p.Cash);
  // The benchmark investment starts in the compared curve's first week.
  if (!BenchmarkInvestment(*r.Index, TBenchmarkInvestment::Of(plan),
                           curve.Points.front().Datum.Week(), cash, stock))
    throw std::runtime_error("the benchmark has no Monday close in the curve's first week");
  const std::vector<TCurveDifference> diff = CompareCurves(curve, cash);
  std::string text = "date,difference\n";
  for (const TCurveDifference& d : diff) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(d.Difference));
    text += d.Date.AsYahooDateString() + "," + buf + "\n";
  }
  WriteTextFile(o.CompareCsv, text);
  AOut << "compare curve=" << o.CompareCurve
       << " benchmark=" << BenchMarkText[plan.Backtest.Benchmark == 1 ? 1 : 0]
       << " points=" << diff.size() << "\n";
}

}  // namespace

// Returns true when it consumed AArgs[i], leaving i at the last argument it took.
bool TBacktestPortfolioOptions::Parse(const std::vector<std::string>& AArgs, std::size_t& i) {
  const std::string& a = AArgs[i];
  auto value = [&]() -> const std::string& {
    if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) throw EUsage(a + " expects a value");
    return AArgs[++i];
  };
  // --out counts as the latest portfolio's file only directly after --latest-portfolio or its
  // weighting; elsewhere ParseOptions reads it as the curve folder.
  auto takeOut = [&] {
    if (i + 1 < AArgs.size() && AArgs[i + 1] == "--out") {
      ++i;
      LatestOut = value();
    }
  };
  if (a == "--latest-portfolio") {
    Latest = true;
    // E.g. "--latest-portfolio --weighting price --out F": the recursion reads the weighting, then
    // takes --out F.
    if (i + 1 < AArgs.size() && AArgs[i + 1] == "--weighting") {
      ++i;
      Parse(AArgs, i);
    } else {
      takeOut();
    }
    return true;
  }
  if (a == "--weighting") {
    const std::string& w = value();
    if (w == "equal")
      Weighting = twEqual;
    else if (w == "price")
      Weighting = twPrice;
    else if (w == "opt")
      Weighting = twOptimized;
    else
      throw EUsage("--weighting expects equal, price or opt");
    WeightingGiven = true;
    // A --weighting before --latest-portfolio takes no --out, and Check refuses it if
    // --latest-portfolio never follows.
    if (Latest) takeOut();
    return true;
  }
  if (a == "--portfolio-history") {
    HistoryFile = value();
    return true;
  }
  if (a == "--compare-curve") {
    // Only 5, 7 or 9 are accepted.
    CompareCurve = ChoiceOption(a, value(), {5, 7, 9});
    return true;
  }
  if (a == "--compare-csv") {
    CompareCsv = value();
    return true;
  }
  return false;
}

// Runs after all arguments are parsed, so option order does not affect these checks.
void TBacktestPortfolioOptions::Check() const {
  if (WeightingGiven && !Latest) throw EUsage("--weighting needs --latest-portfolio");
  if (CompareCurve >= 0 && CompareCsv.empty())
    throw EUsage("--compare-curve needs --compare-csv FILE");
  if (CompareCurve < 0 && !CompareCsv.empty())
    throw EUsage("--compare-csv needs --compare-curve 5|7|9");
}

void AddPortfolioCurves(const TBacktestPortfolioOptions& AOptions, bool AOptimal,
                        std::vector<TCurve>& ACurves) {
  // A curve is appended only if missing, so the existing order and indices stay unchanged.
  auto add = [&](TCurve c) {
    if (std::find(ACurves.begin(), ACurves.end(), c) == ACurves.end()) ACurves.push_back(c);
  };
  if (!AOptions.HistoryFile.empty()) add(AOptimal ? tcConstMondayCashOW : tcConstMondayCashEW);
  if (AOptions.CompareCurve >= 0) {
    // Curve 9 needs optimal weighting.
    if (AOptions.CompareCurve == tcConstMondayCashOW && !AOptimal)
      throw std::runtime_error("curve 9 needs a plan with optimal weighting");
    add(static_cast<TCurve>(AOptions.CompareCurve));
  }
}

void WritePortfolioOutputs(const TBacktestPortfolioOptions& AOptions,
                           const TBacktestPortfolioRun& ARun, std::ostream& AOut) {
  // Output order: latest portfolio, then history, then comparison.
  if (AOptions.Latest) WriteLatest(AOptions, ARun, AOut);
  if (!AOptions.HistoryFile.empty()) WriteHistory(AOptions, ARun, AOut);
  if (AOptions.CompareCurve >= 0) WriteComparison(AOptions, ARun, AOut);
}

}  // namespace orv::cli
