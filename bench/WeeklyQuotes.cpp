// Throughput of the weekly calculation (daily rows to weekly quotes with the
// gap, jump and zero checks) beside the parse step that feeds it, on the
// stocks/ universe of ../shared/data converted once into CSI files (not
// timed), on the calendar of the built-in index history.
//
// Parse: TCSIParser::Initialize for every symbol. Weekly: the same plus
// TSymbolQuotes::Calculate, whose own time is also taken around each call.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/CSIParser.h"
#include "marketdata/CsvText.h"
#include "marketdata/SnP500.h"
#include "marketdata/SymbolFile.h"
#include "marketdata/SymbolQuotes.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// Every measurement is repeated this many times, and the fastest round is kept.
constexpr int kRounds = 5;

// Reads the whole file in 64 KiB chunks into ABuffer, which is cleared first. It fails only when
// the file cannot be opened.
bool ReadFile(const std::string& APath, std::string& ABuffer) {
  ABuffer.clear();
  FILE* file = std::fopen(APath.c_str(), "rb");
  if (!file) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) ABuffer.append(chunk, n);
  std::fclose(file);
  return true;
}

// CPU time of this thread: the machine is shared.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counts and times of one round. The times start at 1e300 so that any measured round is smaller.
struct TFigures {
  double Seconds = 1e300;        // best of the rounds
  double WeeklySeconds = 1e300;  // inside Calculate alone, best of the rounds
  long long Symbols = 0;
  long long Rows = 0;   // daily rows parsed
  long long Weeks = 0;  // weekly records produced
  int Zero = 0, Void = 0, Jump = 0, OddOneOut = 0, Interpolated = 0, NoData = 0;
};

// Runs ARound kRounds times, each with fresh figures, and keeps the whole figures of the round
// with the least total CPU time. WeeklySeconds is the minimum over all rounds on its own, so it
// can come from another round. It is taken before best is replaced, which would otherwise
// overwrite it.
template <class Fn>
TFigures Best(Fn ARound) {
  TFigures best;
  for (int round = 0; round < kRounds; ++round) {
    TFigures f;
    const double start = CpuSeconds();
    ARound(f);
    f.Seconds = CpuSeconds() - start;
    const double weeklyBest = std::min(best.WeeklySeconds, f.WeeklySeconds);
    if (f.Seconds < best.Seconds) best = f;
    best.WeeklySeconds = weeklyBest;
  }
  return best;
}

// Walks AFolder recursively and stops quietly at the first error, keeping what it found so far.
// Sorting gives every run the same order.
std::vector<std::string> FilesIn(const fs::path& AFolder, const std::string& ASuffix) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().string().ends_with(ASuffix))
      files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// "Date,Open,High,Low,Close,Volume,OpenInt" -> "yyyymmdd,close,lots,,".
bool ConvertToCSI(const std::string& ASource, const std::string& ATarget, std::string& ABuffer) {
  if (!ReadFile(ASource, ABuffer)) return false;
  std::vector<std::string_view> lines, fields;
  SplitLines(ABuffer, lines);
  std::string out;
  out.reserve(ABuffer.size());
  char volume[64];
  // Starts at 1 to skip the header. Rows with fewer than 6 fields, or a date that is not 10
  // characters, are dropped.
  for (size_t i = 1; i < lines.size(); ++i) {
    SplitFields(lines[i], fields);
    if (fields.size() < 6 || fields[0].size() != 10) continue;
    // "2017-11-10" becomes "20171110" through the character ranges 0–3, 5–6 and 8–9.
    out.append(fields[0].substr(0, 4))
        .append(fields[0].substr(5, 2))
        .append(fields[0].substr(8, 2));
    out += ',';
    out.append(fields[4]);
    // The volume is divided by 100 and printed without decimals (12345 gives "123"), followed by
    // two empty fields.
    std::snprintf(volume, sizeof volume, ",%.0f,,\n", StrToFloatUS(fields[5]) / 100);
    out += volume;
  }
  // The write is not checked: the result is true as soon as the source was read.
  std::ofstream(ATarget, std::ios::binary) << out;
  return true;
}

// The rates divide the counts by the given seconds. For example, 100 symbols in 0.5 s prints 200
// symbols/s.
void Line(const char* ALabel, double ASeconds, long long ASymbols, long long ARows) {
  std::printf("  %-22s %8.1f ms  %8.0f symbols/s  %10.0f daily rows/s\n", ALabel, ASeconds * 1e3,
              ASymbols / ASeconds, ARows / ASeconds);
}

}  // namespace

int main() {
  const char* sharedEnv = std::getenv("ORVANDEL_SHARED_DATA");
  // A non-empty ORVANDEL_SHARED_DATA in the environment wins over the built-in path.
  const fs::path shared = sharedEnv && *sharedEnv ? sharedEnv : ORVANDEL_SHARED_DATA;
  const std::vector<std::string> sources = FilesIn(shared / "stocks", ".txt");
  if (sources.empty()) {
    std::printf("skipped: no stock files under %s (set ORVANDEL_SHARED_DATA)\n",
                (shared / "stocks").c_str());
    return 0;
  }
  TSnP500 calendar;
  if (!calendar.LoadBuiltIn()) {
    std::printf("skipped: the built-in index history yields no calendar\n");
    return 0;
  }

  // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/orvandel-bench-weekly-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  std::vector<std::string> symbols;
  std::string buffer;
  for (const auto& source : sources) {
    std::string symbol = fs::path(source).stem().stem().string();  // "ibm.us.txt" -> "ibm"
    for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only symbols that are not reserved and that convert are listed, so both measurements see the
    // same set.
    if (IsReservedName(symbol) ||
        !ConvertToCSI(source, (folder / (symbol + ".csv")).string(), buffer))
      continue;
    symbols.push_back(symbol);
  }

  const TFigures parse = Best([&](TFigures& f) {
    THistoricalData data;
    TCSIParser parser(&data, folder.string());
    for (const auto& symbol : symbols) {
      // The one parser is reused for every symbol. A non-zero result skips the symbol, and each
      // successful Initialize refills data.
      if (parser.Initialize(symbol) != 0) continue;
      ++f.Symbols;
      f.Rows += data.History().Count();
    }
  });
  const TFigures weekly = Best([&](TFigures& f) {
    THistoricalData data;
    TCSIParser parser(&data, folder.string());
    // The weekly grid comes from the built-in index calendar.
    TSymbolQuotes quotes(SettingsDefault(), calendar);
    std::unique_ptr<TShareDataList> weeks;
    // Reset from 1e300 because this round sums the time of each Calculate call.
    f.WeeklySeconds = 0;
    for (const auto& symbol : symbols) {
      if (parser.Initialize(symbol) != 0) continue;
      ++f.Symbols;
      f.Rows += data.History().Count();
      const double start = CpuSeconds();
      const bool ok = quotes.Calculate(weeks, data);
      f.WeeklySeconds += CpuSeconds() - start;
      // Counts the symbols whose weekly calculation fails. Their weeks and findings are not added.
      if (!ok) {
        ++f.NoData;
        continue;
      }
      f.Weeks += weeks->Count();
      const TFOutliers& o = quotes.Outlier().Data();
      f.Zero += o.Zero;
      f.Void += o.Void;
      // Jump and OddOneOut count symbols with any such finding, while Zero, Void and Interpolated
      // add up the counts themselves.
      f.Jump += o.Jump != 0;
      f.OddOneOut += !o.OddOneOut.empty();
      f.Interpolated += o.Interpolated;
    }
  });
  // Errors while removing the folder are ignored.
  std::error_code ec;
  fs::remove_all(folder, ec);

  const double weeklyOnly = weekly.WeeklySeconds;
  std::printf(
      "Weekly quotes: %lld symbols converted from stocks/, %lld daily rows, %lld weeks "
      "(CPU time, best of %d rounds)\n",
      weekly.Symbols, weekly.Rows, weekly.Weeks, kRounds);
  Line("parse alone", parse.Seconds, parse.Symbols, parse.Rows);
  Line("parse + weekly", weekly.Seconds, weekly.Symbols, weekly.Rows);
  Line("weekly step alone", weeklyOnly, weekly.Symbols, weekly.Rows);
  // Above 1 means the weekly step took more CPU time than parsing.
  std::printf("  the weekly step costs %.2fx the parse step (goal: at most 1x)\n",
              weeklyOnly / parse.Seconds);
  std::printf(
      "  findings: %d zero, %d void, %d jump, %d odd one out, %d days interpolated, "
      "%d without data\n",
      weekly.Zero, weekly.Void, weekly.Jump, weekly.OddOneOut, weekly.Interpolated, weekly.NoData);
  return 0;
}
