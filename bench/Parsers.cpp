// Parse and adjust throughput of the Yahoo and CSI price parsers on the real
// data of ../shared/data, beside the floor: reading the same files and
// splitting them at line feeds.
//
// Yahoo: every yahoo/*_data.csv as a price history (with empty dividend and
// split documents so the completion runs), then the newest-first walk that
// adjusts every row. CSI: every stocks/**/*.txt converted once into a CSI
// file in a temporary folder (not timed), then read, parsed and walked.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "marketdata/CSIParser.h"
#include "marketdata/CsvText.h"
#include "marketdata/SymbolFile.h"
#include "marketdata/YahooCSVParser.h"

namespace fs = std::filesystem;
using orv::THistoricalData;

namespace {

constexpr int kRounds = 5;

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

struct TFigures {
  double Seconds = 1e300;  // best of the rounds
  long long Rows = 0;
  long long Bytes = 0;
};

// CPU time of this thread (user and system): the machine is shared, and
// time spent waiting for a core says nothing about the parsers.
double CpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Fn>
TFigures Best(Fn ARound) {
  TFigures best;
  for (int round = 0; round < kRounds; ++round) {
    TFigures f;
    const double start = CpuSeconds();
    ARound(f);
    f.Seconds = CpuSeconds() - start;
    if (f.Seconds < best.Seconds) best = f;
  }
  return best;
}

long long WalkAll(THistoricalData& AData) {
  AData.PendingInit();
  orv::THistoryResult kind;
  orv::TFSymbol_Prices price;
  double previous = 0;
  long long rows = 0;
  while (AData.GetNext(kind, price)) {
    if (kind != orv::ypPrices) continue;
    AData.Adjust(price, previous == 0 ? price.USP : previous);
    previous = price.USP;
    ++rows;
  }
  return rows;
}

TFigures Floor(const std::vector<std::string>& AFiles) {
  return Best([&AFiles](TFigures& f) {
    std::string buffer;
    std::vector<std::string_view> lines;
    for (const auto& file : AFiles) {
      if (!ReadFile(file, buffer)) continue;
      orv::SplitLines(buffer, lines);
      f.Rows += static_cast<long long>(lines.size());
      f.Bytes += static_cast<long long>(buffer.size());
    }
  });
}

void Print(const char* AName, const TFigures& AParse, const TFigures& AFloor) {
  auto line = [](const char* ALabel, const TFigures& f) {
    std::printf("  %-16s %8.1f ms  %10.0f rows/s  %8.1f MB/s  (%lld rows, %.1f MB)\n", ALabel,
                f.Seconds * 1e3, f.Rows / f.Seconds, f.Bytes / f.Seconds / 1e6, f.Rows,
                f.Bytes / 1e6);
  };
  std::printf("%s (CPU time, best of %d rounds)\n", AName, kRounds);
  line("parse + adjust", AParse);
  line("floor (read+LF)", AFloor);
  std::printf("  parse + adjust takes %.2fx the floor (goal: within 2x)\n",
              AParse.Seconds / AFloor.Seconds);
}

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
  orv::SplitLines(ABuffer, lines);
  std::string out;
  out.reserve(ABuffer.size());
  char volume[64];
  for (size_t i = 1; i < lines.size(); ++i) {
    orv::SplitFields(lines[i], fields);
    if (fields.size() < 6 || fields[0].size() != 10) continue;
    out.append(fields[0].substr(0, 4))
        .append(fields[0].substr(5, 2))
        .append(fields[0].substr(8, 2));
    out += ',';
    out.append(fields[4]);
    std::snprintf(volume, sizeof volume, ",%.0f,,\n", orv::StrToFloatUS(fields[5]) / 100);
    out += volume;
  }
  std::ofstream(ATarget, std::ios::binary) << out;
  return true;
}

}  // namespace

int main() {
  // The shared data sits beside the source tree; ORVANDEL_SHARED_DATA moves it.
  const char* sharedEnv = std::getenv("ORVANDEL_SHARED_DATA");
  const fs::path shared = sharedEnv && *sharedEnv ? sharedEnv : ORVANDEL_SHARED_DATA;

  // Yahoo.
  const std::vector<std::string> yahooFiles = FilesIn(shared / "yahoo", ".csv");
  if (yahooFiles.empty()) {
    // Users without the shared data set still get the other benchmarks.
    std::printf("skipped: no Yahoo files under %s (set ORVANDEL_SHARED_DATA)\n",
                (shared / "yahoo").c_str());
    return 0;
  }
  const std::string noDividends = "Date,Dividends\n";
  const std::string noSplits = "Date,Stock Splits\n";
  const TFigures yahoo = Best([&](TFigures& f) {
    THistoricalData data;
    orv::TYahooCSVParser parser(&data);
    std::string body;
    for (const auto& file : yahooFiles) {
      if (!ReadFile(file, body)) continue;
      f.Bytes += static_cast<long long>(body.size());
      if (parser.Initialize(body, orv::yeHistory) < 0) continue;
      parser.Initialize(noDividends, orv::yeDividend);
      if (parser.Initialize(noSplits, orv::yeSplit) != 0) continue;
      f.Rows += WalkAll(data);
    }
  });
  Print(("Yahoo: " + std::to_string(yahooFiles.size()) + " files").c_str(), yahoo,
        Floor(yahooFiles));

  // CSI, converted from the stock price paths.
  char pattern[] = "/tmp/orvandel-bench-csi-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  const fs::path folder = pattern;
  std::vector<std::string> symbols, csiFiles;
  std::string buffer;
  for (const auto& source : FilesIn(shared / "stocks", ".txt")) {
    std::string symbol = fs::path(source).stem().stem().string();  // "aapl.us.txt" -> "aapl"
    for (char& c : symbol) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string target = (folder / (symbol + ".csv")).string();
    if (orv::IsReservedName(symbol) || !ConvertToCSI(source, target, buffer)) continue;
    symbols.push_back(symbol);
    csiFiles.push_back(target);
  }
  const TFigures csi = Best([&](TFigures& f) {
    THistoricalData data;
    orv::TCSIParser parser(&data, folder.string());
    for (const auto& symbol : symbols) {
      if (parser.Initialize(symbol) != 0) continue;
      f.Rows += WalkAll(data);
    }
  });
  TFigures csiFloor = Floor(csiFiles);
  TFigures csiShown = csi;
  csiShown.Bytes = csiFloor.Bytes;
  Print(("CSI: " + std::to_string(symbols.size()) + " files converted from stocks/").c_str(),
        csiShown, csiFloor);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}
