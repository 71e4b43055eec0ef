// The benchmark databases built from the daily files of ../shared/data/stocks/
// (Stocks/ and ETFs/): each file condensed to weeks and written through the
// store, with the histories, index weeks and symbols per week that the end of
// a data collection leaves. Shared by the benchmarks that need real data.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/KovoTables.h"
#include "store/PMDatabase.h"

namespace orvbench {

// A new, empty database at APath (an old file there is removed first).
inline bool NewDatabase(const std::filesystem::path& APath) {
  std::filesystem::remove(APath);
  return orv::TKovoTables::Execute(APath.string(), false) == orv::TKovoTableError::deInitialized;
}

// Histories, index weeks, symbols per week and the table size, as the end of
// a data collection leaves them.
inline void FinishDatabase(orv::TPMDatabase& ADb, orv::TCompanyHistoryList& AHistories,
                           int AWeeks) {
  ADb.SaveHistoryList(AHistories);
  orv::TSP500WeekData index;
  index.Reset(AWeeks);
  ADb.SP500Save(index);
  ADb.SymbolsPerWeekSave();
  orv::TFSettings s = ADb.Settings();
  s.QuotesTableSize = ADb.TableSize(orv::TDBTables::dtQuotes);
  ADb.SettingsSave(s);
}

// Days since 18 Dec 1961 of a "yyyy-mm-dd" text; -1 when before or malformed.
inline int DayNumber(const char* AText) {
  int y, m, d;
  if (std::sscanf(AText, "%d-%d-%d", &y, &m, &d) != 3) return -1;
  using namespace std::chrono;
  const sys_days day{year{y} / month{static_cast<unsigned>(m)} / static_cast<unsigned>(d)};
  const sys_days origin{year{1961} / December / 18};
  const int n = static_cast<int>((day - origin).count());
  return n > 0 && n < 65536 ? n : -1;
}

// One daily file condensed to weeks: Monday values from the week's first
// trading day, Friday values from its last, liquidity the average traded
// value in M$, MAR 1.
inline bool ReadWeeks(const std::filesystem::path& AFile, orv::TShareDataList& AWeeks,
                      orv::TCompanyHistory& AHistory) {
  using namespace orv;
  std::ifstream in(AFile);
  std::string line;
  std::getline(in, line);  // header
  AWeeks.Clear();
  int first = -1, last = -1, week = -1, days = 0;
  double value = 0;
  TShareWeekData w;
  auto flush = [&] {
    if (week < 0) return;
    w.ADTL = value / days / 1e6;
    w.MAR = 1;
    if (AWeeks.Count() == 0) AWeeks.SetOffset(week);
    while (AWeeks.Offset() + AWeeks.Count() < week) AWeeks.Add(TShareWeekData());
    AWeeks.Add(w);
  };
  while (std::getline(in, line)) {
    const int day = DayNumber(line.c_str());
    if (day < 0 || line.size() < 12) continue;
    double open, high, low, close, volume;
    if (std::sscanf(line.c_str() + 11, "%lf,%lf,%lf,%lf,%lf", &open, &high, &low, &close,
                    &volume) != 5)
      continue;
    if (day / 7 != week) {
      flush();
      week = day / 7;
      days = 0;
      value = 0;
      w = TShareWeekData();
      w.WeekStatus = 0;
      w.ShareValue[FTDoW] = {close, close, 1, 0};
    }
    w.ShareValue[LTDoW] = {close, close, 1, 0};
    value += close * volume;
    ++days;
    if (first < 0) first = day;
    last = day;
  }
  flush();
  if (first < 0) return false;
  AHistory.Status = ysOK;
  AHistory.DateStart = TTradeDate(first);
  AHistory.DateEnd = TTradeDate(last);
  return true;
}

// The database of every daily file below AData; false when there is none or
// the file cannot be made.
inline bool BuildRealUniverse(const std::filesystem::path& APath,
                              const std::filesystem::path& AData) {
  using namespace orv;
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const char* sub : {"Stocks", "ETFs"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(AData / sub, ec))
      if (e.path().extension() == ".txt") files.push_back(e.path());
  }
  if (files.empty()) return false;
  std::sort(files.begin(), files.end());
  if (!NewDatabase(APath)) return false;
  TPMDatabase db(APath.string());
  db.ExecSQL("PRAGMA synchronous=OFF;");  // bench data only: speed over durability
  TCompanyHistoryList histories;
  TShareDataList weeks;
  int lastWeek = 0;
  for (const fs::path& f : files) {
    TCompanyHistory h;
    std::string name = f.filename().string();
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    h.Symbol = name;
    if (!ReadWeeks(f, weeks, h)) continue;
    TPMDatabase::TLock lock(db.Mutex());
    db.QuotesSave(h.Symbol, &weeks);
    histories.Add(h);
    lastWeek = std::max(lastWeek, static_cast<int>(h.DateEnd.Week()));
  }
  FinishDatabase(db, histories, lastWeek + 1);
  return true;
}

// The back-test benchmarks' database beside their executable (AArgv0), built
// from ORVANDEL_SHARED_DATA's stocks on first use; empty, with the reason
// printed, when the shared data or its files are missing.
inline std::filesystem::path BacktestUniverse(const char* AArgv0) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(ORVANDEL_SHARED_DATA) / "stocks";
  if (!fs::exists(data / "Stocks")) {
    std::printf("skipped: %s not found\n", (data / "Stocks").c_str());
    return {};
  }
  const fs::path dbPath = fs::path(AArgv0).parent_path() / "bench_backtest_real.db3";
  if (!fs::exists(dbPath)) {
    std::fprintf(stderr, "building %s\n", dbPath.c_str());
    const auto t0 = std::chrono::steady_clock::now();
    if (!BuildRealUniverse(dbPath, data)) {
      std::printf("skipped: no stock files\n");
      return {};
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    std::printf("build_seconds=%.2f\n", took.count());
  }
  return dbPath;
}

}  // namespace orvbench
