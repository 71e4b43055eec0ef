// backtest DB --plan FILE [--curves LIST] [--out DIR] [--worst-run] [--market-timing] [--ratios
// FILE] and the timing options: the wallet curves of a plan file on the loaded quotes, one summary
// line per curve, optionally the standard figures, the worst run, the market timing and the return
// distribution, and all of it as one JSON document.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "analysis/BacktestRun.h"
#include "analysis/BenchmarkComparison.h"
#include "analysis/CustomPerformance.h"
#include "cli/BacktestCurve3.h"
#include "cli/BacktestJson.h"
#include "cli/BacktestPortfolio.h"
#include "cli/BacktestStandard.h"
#include "cli/BacktestTiming.h"
#include "cli/BacktestWeighting.h"
#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/PlanRun.h"
#include "core/OutputFiles.h"
#include "engine/PlanJson.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/WalletSeries.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

// The fixed options, then the timing options from kTimingUsage, then the portfolio, comparison,
// standard and JSON options.
const std::string kUsage = std::string(
                               "backtest DB --plan FILE [--curves 0,1,2,5,7,13] [--out DIR] "
                               "[--worst-run] [--market-timing] "
                               "[--ratios FILE] [--random N [--seed S] | --symbol S] ") +
                           kTimingUsage +
                           " [--latest-portfolio [--weighting equal|price|opt] [--out FILE]]"
                           " [--portfolio-history FILE] [--compare-curve 5|7|9 --compare-csv FILE] "
                           "[--standard] [--json FILE]";

// Everything ParseOptions reads; Timing also receives copies of the worst-run and market-timing
// switches, and Portfolio parses and checks its own options.
struct TOptions {
  std::string Database, PlanFile, OutDir, RatiosFile, JsonFile;
  std::vector<TCurve> Curves;
  bool WorstRun = false;
  bool MarketTiming = false;
  // True only when --curves appeared; without it RunBacktest may append tcConstMondayCashOW for an
  // optimal plan.
  bool CurvesGiven = false;
  bool Standard = false;
  TTimingOptions Timing;
  TBacktestPortfolioOptions Portfolio;
};

// The usage text is appended once, by the command dispatcher.
[[noreturn]] void Usage(const std::string& AWhy) { throw EUsage(AWhy); }

// Only curves a wallet produces; the optimised ones need a plan with optimal
// weighting (checked once the plan is read).
TCurve ParseCurve(const std::string& AText) {
  // Bounded to 0 .. CurveCount - 1, so the cast always names a curve; the four curves below are
  // then refused as not produced by a wallet.
  const TCurve c = static_cast<TCurve>(WholeOption("--curves", AText, 0, CurveCount - 1));
  if (c == tcCompRandom500 || c == tcCompSP500 || c == tcConstCashVeVBenchmark ||
      c == tcConstStockVeVBenchmark)
    Usage("curve " + AText + " is not a wallet curve");
  return c;
}

TOptions ParseOptions(const std::vector<std::string>& AArgs) {
  TOptions o;
  // The database must be the first argument; an empty first argument or one starting with "--" is
  // refused.
  if (AArgs.empty() || AArgs[0].empty() || AArgs[0].rfind("--", 0) == 0) Usage("expects DB first");
  o.Database = AArgs[0];
  bool curvesGiven = false;
  for (std::size_t i = 1; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // Consumes the next argument as the value of a; a missing or empty next argument is a usage
    // error, so a trailing option never reads past the end.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) Usage(a + " expects a value");
      return AArgs[++i];
    };
    if (a == "--plan") {
      o.PlanFile = value();
    } else if (a == "--out") {
      o.OutDir = value();
    } else if (a == "--curves") {
      curvesGiven = true;
      // "0,5,5,7" gives curves 0, 5 and 7: duplicates are dropped, first appearances keep their
      // order, and a second --curves appends to the earlier list.
      std::stringstream list(value());
      std::string item;
      while (std::getline(list, item, ',')) {
        const TCurve c = ParseCurve(item);
        if (std::find(o.Curves.begin(), o.Curves.end(), c) == o.Curves.end()) o.Curves.push_back(c);
      }
      if (o.Curves.empty()) Usage("--curves expects a list of curve numbers");
    } else if (a == "--worst-run") {
      o.WorstRun = true;
    } else if (a == "--market-timing") {
      o.MarketTiming = true;
    } else if (a == "--ratios") {
      o.RatiosFile = value();
    } else if (a == "--standard") {
      o.Standard = true;
    } else if (a == "--json") {
      o.JsonFile = value();
    } else if (ParseTimingOption(o.Timing, AArgs, i)) {
    } else if (o.Portfolio.Parse(AArgs, i)) {
    } else {
      Usage("unknown argument '" + a + "'");
    }
  }
  // Cross-option checks run after the whole loop, so they hold whatever the order of the options;
  // the timing checks see the two switches copied in just before.
  if (o.PlanFile.empty()) Usage("--plan FILE is required");
  o.Portfolio.Check();
  o.CurvesGiven = curvesGiven;
  o.Timing.MarketTiming = o.MarketTiming;
  o.Timing.WorstRun = o.WorstRun;
  CheckTimingOptions(o.Timing);
  // Default list when --curves is absent.
  if (!curvesGiven)
    o.Curves = {tcCompFridayEW,      tcCompMondayEW,      tcCompPW,
                tcConstMondayCashEW, tcConstMondayCashPW, tcConstFridayCashEW};
  return o;
}

// E.g. Fixed(3.14159) gives "3.14" and Fixed(2.5, 6) gives "2.500000"; infinity and NaN print as
// 0.00.
std::string Fixed(double AValue, int ADecimals = 2) {
  if (!std::isfinite(AValue)) AValue = 0;  // never a NaN in a result line
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", ADecimals, AValue);
  return buf;
}

// An invalid date prints as nothing, leaving "first=" with an empty value.
std::string DateText(TTradeDate ADate) {
  return ADate.IsValid() ? ADate.AsYahooDateString() : std::string();
}

// Margin rules without which a short position has no finite size.
void VerifyBroker(const TFBroker& ABroker, TTrade ATrade) {
  // Long plans pass whatever the margin; any other trade type with a margin of 0 or less is
  // refused before the run.
  if (ATrade != ttLong && ABroker.InitialMarginRequirement <= 0)
    throw std::runtime_error("broker '" + ABroker.Name +
                             "': short positions need an initial margin requirement above 0 %");
}

// One key=value line per curve; the name is quoted because it holds blanks, and TBacktestJson
// splits lines only at blanks outside quotes.
void WriteCurveLine(std::ostream& AOut, TCurve ACurve, const TWalletStatistics& S) {
  const TCurveStatistics& c = S.Curve;
  AOut << "curve=" << static_cast<int>(ACurve) << " name=\"" << CurveLongName(ACurve) << "\""
       << " first=" << DateText(S.FirstTrade) << " last=" << DateText(S.LastTrade)
       << " final=" << Fixed(S.FinalCapital) << " cagr=" << Fixed(S.CAGR) << " ear=" << Fixed(S.EAR)
       << " maxdd=" << Fixed(c.RiskReward.Risk()) << " mar=" << Fixed(c.RiskReward.MAR())
       << " ytd=" << Fixed(c.YTD) << " hptd=" << Fixed(c.HpTD)
       << " accuracy=" << Fixed(c.PickingAccuracy) << " turnover=" << Fixed(c.StockTurnover)
       << " winratio=" << Fixed(c.PortfolioWinRatio) << " avgsize=" << Fixed(c.AveragePortfolioSize)
       << " transactions=" << S.Transactions << " bailout=" << (c.BailOut ? 1 : 0) << "\n";
}

// E.g. curve 7 in folder "out" gives out/curve7.csv; Backtest uses the same paths to keep outputs
// off the database.
std::filesystem::path CurveCsvPath(const std::string& ADir, TCurve ACurve) {
  return std::filesystem::path(ADir) /
         ("curve" + std::to_string(static_cast<int>(ACurve)) + ".csv");
}

void WriteCurveCsv(const std::string& ADir, TCurve ACurve,
                   const std::vector<TWalletPoint>& APoints) {
  const std::filesystem::path path = CurveCsvPath(ADir, ACurve);
  CheckOutputFile(path.string());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write '" + path.string() + "'");
  // Curves numbered below 5 print the invest value with six decimals and leave the cash column
  // empty; the others print two decimals and their cash.
  const bool compound = static_cast<int>(ACurve) < 5;
  f << "idWeek,Date,Invest,Cash\n";
  for (const TWalletPoint& p : APoints) {
    f << p.Week << "," << DateText(p.Date) << ","
      << (compound ? Fixed(p.Invest, 6) : Fixed(p.Invest)) << ",";
    if (!compound) f << Fixed(p.Cash);
    f << "\n";
  }
  if (!f.flush()) throw std::runtime_error("cannot write '" + path.string() + "'");
}

// As plan files spell the criterion.
const char* CriterionName(TOptimizeCriterion A) {
  static const char* const names[] = {"tcRiskReward", "tcReward", "tcRisk"};
  // A criterion value of 3 or more falls back to the first name.
  return static_cast<int>(A) < 3 ? names[A] : "tcRiskReward";
}

std::string RiskRewardText(const TRiskReward& R) {
  // E.g. "12,8.50,14.20"; the JSON document reads such a value as an array of numbers.
  return std::to_string(R.Week()) + "," + Fixed(R.Risk()) + "," + Fixed(R.Reward());
}

int RunBacktest(const TOptions& o, const TCurve3Options& curve3,
                std::chrono::steady_clock::time_point started, std::ostream& AOut,
                const TBacktestJson& AJson);

// The curve-3 options are taken out of a copy of the arguments first, since ParseOptions refuses
// any argument it does not know. Timing starts before parsing, so the seconds line includes
// parsing and loading.
int Backtest(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> args = AArgs;
  const TCurve3Options curve3 = ExtractCurve3Options(args);
  const TOptions o = ParseOptions(args);
  // The folder must already exist; it is not created.
  if (!o.OutDir.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(o.OutDir, ec))
      throw std::runtime_error("'" + o.OutDir + "' is not a folder");
  }
  std::vector<std::string> outputs = {o.RatiosFile,
                                      o.Portfolio.LatestOut,
                                      o.Portfolio.HistoryFile,
                                      o.Portfolio.CompareCsv,
                                      o.Timing.TimingOut,
                                      o.Timing.DistributionCsv,
                                      o.JsonFile};
  // Listing every possible curve file also covers curves that RunBacktest appends after the plan
  // is read.
  if (!o.OutDir.empty())
    for (int c = 0; c < CurveCount; ++c)
      outputs.push_back(CurveCsvPath(o.OutDir, static_cast<TCurve>(c)).string());
  RefuseDatabaseOutputs(o.Database, outputs);
  try {
    // Without --json, json.Out() is AOut itself; with it, a stream that also records every line
    // for the document.
    TBacktestJson json(o.JsonFile, AOut);
    return RunBacktest(o, curve3, started, json.Out(), json);
  } catch (const EDatabaseError& e) {
    // A database error is passed to RefuseIfCollectionHolds before it is rethrown.
    RefuseIfCollectionHolds(o.Database, e);
    throw;
  }
}

int RunBacktest(const TOptions& o, const TCurve3Options& curve3,
                std::chrono::steady_clock::time_point started, std::ostream& AOut,
                const TBacktestJson& AJson) {
  auto db = OpenForBacktest(o.Database);
  const TPlanFile file = LoadCheckedPlan(*db, o.PlanFile);
  TFGameplans plan = file.Plan;
  // A broker stored in the plan file takes precedence over the database's broker.
  const TFBroker broker = file.Broker ? *file.Broker : db->Broker();
  VerifyBroker(broker, plan.Risks.Trade);
  if (o.WorstRun) {
    // An infinite holding period or one of at most one week is refused for the worst run.
    if (plan.Risks.HoldingInfinite || plan.Risks.HoldingPeriodWeeks <= 1)
      throw std::runtime_error("the worst run needs a holding period of more than one week");
    // Every start offset needs its portfolios linked.
    plan.WorstRun.IsSelected = true;
  }

  TPlanData data(*db);
  const TQuotesManager& quotes = data.Quotes;
  const TSnP500& index = data.Index;
  // Done before the long run, so an unknown --symbol fails early.
  VerifyCurve3Options(curve3, quotes);

  // The run itself is the performance tab's: the options are its settings.
  TCustomPerformance run(quotes, index, db.get());
  TBacktestSettings settings;
  settings.Broker = broker;
  settings.Mode = db->SettingsUI().Calculation_Mode;
  run.SetSettings(settings);
  run.OnProgress = [](const std::string& AText) { std::cerr << AText << "\n"; };
  const bool optimal = plan.Risks.Weighting.IsSelected;
  std::vector<TCurve> curves = o.Curves;
  std::cerr << "Selecting portfolios\n";
  // Optimal weighting: the weights are computed before any curve runs.
  const std::string error = run.Run(plan, nullptr, true);
  // A non-empty result is an error text, flattened to one line.
  if (!error.empty()) throw std::runtime_error(OneLine(error));
  // The two optimal-weighting curves and --ratios are refused for a plan without optimal
  // weighting.
  if (!optimal) {
    for (TCurve c : curves)
      if (c == tcConstMondayCashOW || c == tcConstMondayStockOW)
        throw std::runtime_error("curve " + std::to_string(static_cast<int>(c)) +
                                 " needs a plan with optimal weighting");
    if (!o.RatiosFile.empty())
      throw std::runtime_error("--ratios needs a plan with optimal weighting");
  }
  TPortfolioHandler& handler = *run.PortfolioHandler();
  const TBacktestInput input = run.BacktestInput();
  const TWalletCalculationMode mode = settings.Mode;
  // Null without optimal weighting; it is passed on to the portfolio outputs and to the worst-run
  // curve.
  TOWRatios* ratios = optimal ? run.OWRatios() : nullptr;
  if (optimal) {
    // Only the default curve list gains tcConstMondayCashOW; an explicit --curves list stays as
    // given.
    if (!o.CurvesGiven) curves.push_back(tcConstMondayCashOW);
    WriteWeighting(AOut, run.WeightingRun(), *ratios, o.RatiosFile);
  }
  // Portfolio outputs may append the curves they read, and the timing options are checked against
  // this final list.
  AddPortfolioCurves(o.Portfolio, optimal, curves);
  VerifyTimingCurves(o.Timing, curves, optimal);

  TWalletSeries& series = run.WalletSeries();
  TCurveRunResults results;
  bool curvesDone = false;
  std::cerr << "Running " << curves.size() << " curves\n";
  // The callback stores the results; WaitAll blocks until the series' work ends, and the check
  // after it catches a callback that never ran or returned fewer curves.
  if (!run.RunCurves(curves, [&](const TCurveRunResults& AResults) {
        results = AResults;
        curvesDone = true;
      }))
    throw std::runtime_error("no curve could be started");
  series.WaitAll();
  if (!curvesDone || results.Curves.size() != curves.size())
    throw std::runtime_error("the curve run did not complete");
  // Any invalid curve result aborts the command with its error.
  for (const TCurveRunResult& r : results.Curves)
    if (!r.Valid()) throw std::runtime_error(r.Error);
  std::vector<std::vector<TWalletPoint>> points;
  // Points are copied in curve order, so points[i], results.Curves[i] and curves[i] describe the
  // same curve for every later writer.
  for (TCurve c : curves) points.push_back(*run.RunPoints(c));
  for (std::size_t i = 0; i < curves.size(); ++i) {
    WriteCurveLine(AOut, curves[i], results.Curves[i].Statistics);
    if (!o.OutDir.empty()) WriteCurveCsv(o.OutDir, curves[i], points[i]);
  }

  if (curve3.Any())
    WriteCurve3Line(AOut, curve3, plan, quotes, index, *db, input.FirstWeek, input.LastWeek);
  // Always computed, because both the standard figures and the JSON document use it.
  const TDateSeries benchmark = BenchmarkCurve(index, plan, input.FirstWeek, input.LastWeek);
  if (o.Standard) WriteStandardLines(AOut, curves, points, benchmark, db->Settings().RiskFreeRate);

  // Curve statistics: the compared curve (5, or 9 with optimal weighting)
  // against the same capital held in the benchmark, as the window shows them.
  run.CompareWithBenchmark(results);
  // The VeV line appears only when the comparison took place.
  if (results.Compared) AOut << VevLine(results.VeV) << "\n";

  WritePortfolioOutputs(
      o.Portfolio, {&plan, &broker, &handler, &quotes, &index, ratios, &curves, &points}, AOut);

  if (o.WorstRun) {
    // The analysed curve comes from the timing options and the plan; for an optimal plan it
    // carries the weighting ratios.
    TCurveParam analysisCurve =
        TCurveParam::CreateRec(WorstRunCurveOf(o.Timing, plan), nullptr, nullptr);
    if (optimal) analysisCurve.OWRatios = ratios;
    std::cerr << "Worst run\n";
    TWorstrunData data;
    bool done = false;
    std::string failure;
    if (!series.CalculateRiskReward(
            [&](const TWorstrunData& D, const std::string& AError) {
              data = D;
              failure = AError;
              done = true;
            },
            input, mode, analysisCurve))
      throw std::runtime_error("the worst run could not be started");
    series.WaitAll();
    // The callback sets the data, the failure text and done; a reported failure takes precedence
    // over an incomplete run.
    if (!failure.empty()) throw std::runtime_error("Worst run could not be computed: " + failure);
    if (!done) throw std::runtime_error("the worst run did not complete");
    // data holds the default, worst and best entries, each printed as week,risk,reward.
    AOut << "worstrun criterion=" << CriterionName(series.WorstrunCriterion())
         << " default=" << RiskRewardText(data[rrDefault])
         << " worst=" << RiskRewardText(data[rrWorst]) << " best=" << RiskRewardText(data[rrBest])
         << "\n";
    WriteWorstRunRows(AOut, data, index);
  }
  if (o.MarketTiming) {
    std::cerr << "Market timing\n";
    RunMarketTiming(AOut, series, input, o.Timing);
  }
  if (o.Timing.ReturnDistribution) WriteReturnDistribution(AOut, o.Timing, curves, points, plan);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  AOut << "seconds=" << Fixed(seconds) << "\n";
  // Written last, so the document holds every line printed above, including the seconds line.
  AJson.Write({&plan, &broker, &curves, &points, &benchmark});
  return 0;
}

}  // namespace

// Registers the command name, its usage line, its description and Backtest as its handler.
TCommand BacktestCommand() {
  return {"backtest", kUsage,
          "the wallet curves of the game plan in FILE on the quotes of DB: one line per curve, "
          "optionally the worst run and the market timing",
          Backtest};
}

}  // namespace orv::cli
