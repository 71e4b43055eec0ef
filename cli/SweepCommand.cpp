// sweep DB --plan FILE --vary KEY=V1,V2,... [--vary KEY=FROM:TO:STEP]... [--curves 0,5]
// [--split YYYYMMDD] [--threads N] [--shard I/N] [--out FILE] [--force]: every combination of
// the varied plan-file keys back-tested over the quotes loaded once, one CSV row per variant and
// curve; with --split also the figures before and from the date.
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "analysis/Sweep.h"
#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/PlanRun.h"
#include "core/OutputFiles.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/PMDatabase.h"
#include "store/Watchlist.h"

namespace orv::cli {

namespace {

const std::string kSweepUsage =
    "sweep DB --plan FILE --vary KEY=V1,V2,... [--vary KEY=FROM:TO:STEP]... [--curves 0,5] "
    "[--split YYYYMMDD] [--threads N] [--shard I/N] [--out FILE] [--force]";

// The parsed command line. Threads stays 0 when --threads is not given, and the shard defaults to
// index 0 of a count of 1.
struct TSweepOptions {
  std::string Database, PlanFile, OutFile;
  TSweepGrid Grid;
  std::vector<TCurve> Curves;
  std::optional<TTradeDate> Split;
  int Threads = 0;
  int ShardIndex = 0, ShardCount = 1;
  bool Force = false;
};

// Marked noreturn so callers can use it where a value would otherwise have to follow.
[[noreturn]] void SweepUsage(const std::string& AWhy) { throw EUsage(AWhy); }

TTradeDate ParseSplit(const std::string& AText) {
  TTradeDate day;
  // Eight digits are required before YahooToDate is called, so forms such as '2017-11-10' are
  // refused here.
  const bool digits =
      AText.size() == 8 && AText.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || !TTradeDate::YahooToDate(day, AText))
    SweepUsage("--split takes a day YYYYMMDD, not '" + OneLine(AText) + "'");
  return day;
}

void ParseShard(TSweepOptions& o, const std::string& AText) {
  const auto slash = AText.find('/');
  if (slash == std::string::npos) SweepUsage("--shard takes I/N, not '" + OneLine(AText) + "'");
  // The count is read first because it bounds the index: '3/4' gives count 4 and index 3, while
  // '4/4' is refused. A second slash makes the count text non-numeric, so it fails.
  o.ShardCount = WholeOption("--shard", AText.substr(slash + 1), 1, 1000000);
  o.ShardIndex = WholeOption("--shard", AText.substr(0, slash), 0, o.ShardCount - 1);
}

TSweepOptions ParseSweepOptions(const std::vector<std::string>& AArgs) {
  TSweepOptions o;
  // rfind with position 0 tests for a leading '--', so an option in first place is refused instead
  // of being taken as the database.
  if (AArgs.empty() || AArgs[0].empty() || AArgs[0].rfind("--", 0) == 0)
    SweepUsage("expects DB first");
  o.Database = AArgs[0];
  bool curvesGiven = false;
  for (std::size_t i = 1; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // value() consumes the next argument. An empty one is refused, so an empty --out is an error
    // and not a silent write to standard output.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) SweepUsage(a + " expects a value");
      return AArgs[++i];
    };
    if (a == "--plan") {
      o.PlanFile = value();
    } else if (a == "--out") {
      o.OutFile = value();
    } else if (a == "--vary") {
      const std::string& v = value();
      const auto eq = v.find('=');
      // eq == 0 refuses an empty key, as in '=1,2'.
      if (eq == std::string::npos || eq == 0)
        SweepUsage("--vary takes KEY=V1,V2,... or KEY=FROM:TO:STEP, not '" + OneLine(v) + "'");
      TSweepParameter p;
      p.Key = v.substr(0, eq);
      try {
        p.Values = SweepValues(p.Key, v.substr(eq + 1), SweepLargeGrid * 100);
      } catch (const ESweep& e) {
        // Errors in the value list become usage errors carrying the parser's own message.
        SweepUsage(e.what());
      }
      // Each --vary adds one more dimension to the grid, in command-line order.
      o.Grid.Parameters.push_back(std::move(p));
    } else if (a == "--curves") {
      curvesGiven = true;
      std::stringstream list(value());
      std::string item;
      // Duplicates are dropped and first order is kept, so '5,0,5' gives curves 5 then 0. Each
      // item must lie from 0 to CurveCount-1, and an empty item, as in '0,,5', fails WholeOption.
      while (std::getline(list, item, ',')) {
        const auto c = static_cast<TCurve>(WholeOption("--curves", item, 0, CurveCount - 1));
        if (std::find(o.Curves.begin(), o.Curves.end(), c) == o.Curves.end()) o.Curves.push_back(c);
      }
      if (o.Curves.empty()) SweepUsage("--curves expects a list of curve numbers");
    } else if (a == "--split") {
      o.Split = ParseSplit(value());
    } else if (a == "--threads") {
      o.Threads = WholeOption("--threads", value(), 1, 1024);
    } else if (a == "--shard") {
      ParseShard(o, value());
    } else if (a == "--force") {
      o.Force = true;
    } else {
      SweepUsage("unknown argument '" + a + "'");
    }
  }
  if (o.PlanFile.empty()) SweepUsage("--plan FILE is required");
  if (o.Grid.Parameters.empty()) SweepUsage("--vary KEY=VALUES is required");
  // Without --curves, two default curves are swept.
  if (!curvesGiven) o.Curves = {tcCompFridayEW, tcConstMondayCashEW};
  const std::int64_t count = o.Grid.Count();
  // A grid above SweepLargeGrid variants is refused unless --force is given. When Count returns
  // the largest int64, the message says 'too many' instead of a number.
  if (count > SweepLargeGrid && !o.Force)
    SweepUsage("the grid holds " +
               (count == std::numeric_limits<std::int64_t>::max() ? std::string("too many")
                                                                  : std::to_string(count)) +
               " variants, more than " + std::to_string(SweepLargeGrid) + " (give --force)");
  return o;
}

// Global so the C signal handler can reach it. The handler only sets the flag, and a watcher
// thread in Sweep polls it.
std::atomic<bool> GSweepInterrupted{false};
extern "C" void OnSweepInterrupt(int) { GSweepInterrupted.store(true); }

// Ctrl-C and a termination stop the workers; the completed rows are written.
class TSweepSignals {
 public:
  TSweepSignals() {
    // The flag is cleared on construction so a flag left by an earlier sweep in the same process
    // does not stop this one at once.
    GSweepInterrupted.store(false);
    FInt = std::signal(SIGINT, OnSweepInterrupt);
    // The previous handlers are saved so the destructor can restore them, and Ctrl-C then behaves
    // after the sweep as it did before.
    FTerm = std::signal(SIGTERM, OnSweepInterrupt);
  }
  ~TSweepSignals() {
    std::signal(SIGINT, FInt);
    std::signal(SIGTERM, FTerm);
  }
  // A copy would restore the saved handlers a second time, so copying is removed.
  TSweepSignals(const TSweepSignals&) = delete;
  TSweepSignals& operator=(const TSweepSignals&) = delete;

 private:
  void (*FInt)(int);
  void (*FTerm)(int);
};

// A figure as `backtest` prints it; empty where the series defines none.
std::string SweepNumber(double AValue) {
  // Infinite or NaN figures give an empty field, not 'inf' or 'nan'.
  if (!std::isfinite(AValue)) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", AValue);
  return buf;
}

void WriteFigures(std::ostream& AOut, const TSweepFigures& F) {
  if (!F.Valid) {
    // Six empty fields keep the row aligned with the header's six figure columns.
    AOut << ",,,,,,";
    return;
  }
  AOut << "," << SweepNumber(F.Final) << "," << SweepNumber(F.CAGR) << "," << SweepNumber(F.MaxDD)
       << "," << SweepNumber(F.MAR) << "," << SweepNumber(F.Sharpe) << "," << F.Transactions;
}

// A value as one CSV field: quoted when it holds a separator or a quote.
std::string CsvField(const std::string& AText) {
  // 'a,b' becomes "a,b", and a quote inside the text is doubled.
  if (AText.find_first_of(",\"\r\n") == std::string::npos) return AText;
  std::string out = "\"";
  for (char c : AText) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

void WriteSweepHeader(std::ostream& AOut, const TSweepOptions& o) {
  AOut << "variant";
  // One column per varied key in grid order, matching the order of R.Values in the rows.
  for (const TSweepParameter& p : o.Grid.Parameters) AOut << "," << CsvField(p.Key);
  AOut << ",curve,valid";
  const char* const figures[] = {"final", "cagr", "maxdd", "mar", "sharpe", "transactions"};
  for (const char* f : figures) AOut << "," << f;
  // With --split, twelve more columns follow: is_final to is_transactions, then oos_final to
  // oos_transactions.
  if (o.Split)
    for (const char* part : {"is_", "oos_"})
      for (const char* f : figures) AOut << "," << part << f;
  AOut << "\n";
}

void WriteSweepRows(std::ostream& AOut, const TSweepOptions& o, const TSweepResult& R) {
  for (std::size_t i = 0; i < o.Curves.size(); ++i) {
    AOut << R.Variant;
    for (const std::string& v : R.Values) AOut << "," << CsvField(v);
    // A result that is not valid, or that holds fewer curves, still writes a row for each
    // requested curve, with valid 0 and empty figures.
    const TSweepCurveResult* c = R.Valid && i < R.Curves.size() ? &R.Curves[i] : nullptr;
    const bool valid = c && c->Valid() && c->Whole.Valid;
    AOut << "," << static_cast<int>(o.Curves[i]) << "," << (valid ? 1 : 0);
    WriteFigures(AOut, valid ? c->Whole : TSweepFigures());
    if (o.Split) {
      WriteFigures(AOut, valid ? c->InSample : TSweepFigures());
      WriteFigures(AOut, valid ? c->OutOfSample : TSweepFigures());
    }
    AOut << "\n";
  }
}

std::string VariantName(const TSweepOptions& o, const TSweepResult& R) {
  // For example 'variant 3 (A=1 B=2)' for a two-key grid.
  std::string text = "variant " + std::to_string(R.Variant) + " (";
  for (std::size_t i = 0; i < R.Values.size(); ++i)
    text += (i ? " " : "") + o.Grid.Parameters[i].Key + "=" + R.Values[i];
  return text + ")";
}

std::string Clock(double ASeconds) {
  // Negative times count as 0: 3725.4 seconds rounds to 3725 and prints as 1:02:05.
  const long s = std::lround(std::max(0.0, ASeconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

// "[#####.....] done/total percent, h:mm:ss left", redrawn in place at most
// a few times a second.
class TSweepProgressBar {
 public:
  void Show(std::int64_t ADone, std::int64_t ATotal) {
    const auto now = std::chrono::steady_clock::now();
    // Only redraws in mid-run are held to one per 250 ms; the first call with nothing done and the
    // final call always draw.
    if (ADone < ATotal && ADone > 0 && now - FLast < std::chrono::milliseconds(250)) return;
    FLast = now;
    const double elapsed = std::chrono::duration<double>(now - FStart).count();
    // An empty grid is shown as complete.
    const double part = ATotal > 0 ? static_cast<double>(ADone) / static_cast<double>(ATotal) : 1;
    constexpr int kWidth = 30;
    // With 12 of 40 done, part is 0.3, so 9 of the 30 cells are filled and 30% is shown.
    const int filled = static_cast<int>(part * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::cerr << "\r[" << bar << "] " << ADone << "/" << ATotal << " "
              << static_cast<int>(part * 100) << "%";
    if (ADone > 0 && ADone < ATotal)
      std::cerr << ", " << Clock(elapsed / part - elapsed) << " left";
    else
      std::cerr << "                ";
    std::cerr << std::flush;
  }
  void End() { std::cerr << "\n"; }

 private:
  // Elapsed time counts from when the bar object is made, just before the run starts.
  std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point FLast{};
};

int Sweep(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  const TSweepOptions o = ParseSweepOptions(AArgs);
  RefuseDatabaseOutputs(o.Database, {o.OutFile});
  try {
    auto db = OpenForBacktest(o.Database);
    const TPlanFile file = LoadCheckedPlan(*db, o.PlanFile);
    // The grid is checked before the quotes are loaded: a typing error costs no wait.
    TSweepSettings settings;
    settings.Plan = file.Plan;
    TTradeDate historyStart;
    // Only the history end is used, for the sweep settings; the start is discarded.
    db->QuotesHistoryPeriod(historyStart, settings.HistoryEnd, GeneralWatchlistID, false);
    settings.Curves = o.Curves;
    settings.Split = o.Split;
    settings.Threads = o.Threads;
    settings.ShardIndex = o.ShardIndex;
    settings.ShardCount = o.ShardCount;
    try {
      // Grid problems found by the check are reported as usage errors.
      TSweep::Check(settings, o.Grid);
    } catch (const ESweep& e) {
      throw EUsage(e.what());
    }
    TPlanData data(*db);
    {
      // A broker in the plan file takes priority over the database's broker. Mode, risk-free rate
      // and watch list always come from the loaded settings.
      const TSweepSettings loaded = SweepSettingsFor(*db, data.Quotes, file.Plan);
      settings.Broker = file.Broker ? *file.Broker : loaded.Broker;
      settings.Mode = loaded.Mode;
      settings.RiskFreeRate = loaded.RiskFreeRate;
      settings.Watchlist = loaded.Watchlist;
    }
    std::ofstream file_out;
    if (!o.OutFile.empty()) {
      CheckOutputFile(o.OutFile, o.Database);
      // The file is opened only after the quotes have loaded, in binary mode so rows end in a bare
      // \n on every platform.
      file_out.open(o.OutFile, std::ios::binary | std::ios::trunc);
      if (!file_out) throw std::runtime_error("cannot write '" + o.OutFile + "'");
    }
    // Header, rows and the final flush all go to this one stream.
    std::ostream& out = o.OutFile.empty() ? AOut : file_out;

    const auto started = std::chrono::steady_clock::now();
    TSweep sweep(data.Quotes, data.Index);
    TSweepProgressBar bar;
    std::vector<TSweepResult> results;
    {
      TSweepSignals signals;
      // Watches for Ctrl-C while the pool runs.
      std::atomic<bool> running{true};
      std::thread watch([&] {
        while (running.load()) {
          // The watcher polls every 50 ms and calls Stop from this thread, not from the signal
          // handler.
          if (GSweepInterrupted.load()) {
            sweep.Stop();
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
      try {
        results = sweep.Run(settings, o.Grid, [&](std::int64_t ADone, std::int64_t ATotal) {
          bar.Show(ADone, ATotal);
        });
      } catch (...) {
        running.store(false);
        watch.join();
        throw;
      }
      running.store(false);
      watch.join();
    }
    bar.End();
    const bool interrupted = sweep.Stopped();
    // Only shard 0 writes the header, so shard outputs joined in order hold one header.
    if (o.ShardIndex == 0) WriteSweepHeader(out, o);
    std::int64_t done = 0, valid = 0;
    for (const TSweepResult& r : results) {
      // Variants that were not completed give no rows and are not counted in variants=.
      if (!r.Completed) continue;
      ++done;
      if (r.Valid) ++valid;
      if (!r.Message.empty())
        std::cerr << VariantName(o, r) << " not valid: " << OneLine(r.Message) << "\n";
      for (const TSweepCurveResult& c : r.Curves)
        if (!c.Valid()) std::cerr << VariantName(o, r) << ": " << OneLine(c.Error) << "\n";
      WriteSweepRows(out, o, r);
    }
    // Flushing shows whether any write failed, on the file or on the given stream.
    if (!out.flush())
      throw std::runtime_error(o.OutFile.empty() ? std::string("cannot write the output")
                                                 : "cannot write '" + o.OutFile + "'");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[160];
    std::snprintf(summary, sizeof summary, "variants=%lld valid=%lld seconds=%.2f per_second=%.2f",
                  static_cast<long long>(done), static_cast<long long>(valid), seconds,
                  seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    std::cerr << summary << "\n";
    // An interrupted sweep still writes its completed rows and the summary, then fails to signal
    // the interruption.
    if (interrupted) throw std::runtime_error("interrupted");
    return 0;
  } catch (const EDatabaseError& e) {
    // As in portfolios, a lock conflict while a collection holds the file becomes the collection
    // message.
    RefuseIfCollectionHolds(o.Database, e);
    throw;
  }
}

}  // namespace

TCommand SweepCommand() {
  return {"sweep", kSweepUsage,
          "back-tests every combination of the varied plan keys over the quotes of DB on all "
          "cores: one CSV row per variant and curve, in-sample and out-of-sample with --split",
          Sweep};
}

}  // namespace orv::cli
