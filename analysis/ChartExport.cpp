/*
 * Writes chart series as tab-separated text files. SafeSeriesFileName derives a file name from
 * each title and keeps the names unique through the caller's AUsed set. PrepareExportFolder makes
 * or empties the target folder before the files are written. WriteSeriesFile writes one line per
 * point, with both numbers formatted by FormatSeriesNumber.
 */
#include "analysis/ChartExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/OutputFiles.h"
#include "core/TradeDate.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string A) {
  // Passing the byte as unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(A.begin(), A.end(), A.begin(), [](unsigned char c) { return std::tolower(c); });
  return A;
}

}  // namespace

std::string SafeSeriesFileName(const std::string& ATitle, std::set<std::string>& AUsed) {
  static const std::string kKept = " ._-()[]+#";
  std::string name;
  for (unsigned char c : ATitle)
    name += (std::isalnum(c) || kKept.find(static_cast<char>(c)) != std::string::npos)
                ? static_cast<char>(c)
                : '_';
  // Leading dots and blanks would hide the file or make "." / "..".
  const std::size_t first = name.find_first_not_of(". ");
  name = first == std::string::npos ? std::string() : name.substr(first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) name = "Series";
  std::string result = name;
  // Example: "A/B" becomes "A_B"; if "a_b" is already in AUsed, the loop tries "A_B (2)", then
  // "A_B (3)", until its lower-case form is free.
  for (int n = 2; AUsed.count(Lower(result)); ++n) result = name + " (" + std::to_string(n) + ")";
  AUsed.insert(Lower(result));
  return result;
}

bool PrepareExportFolder(const std::string& AFolder) {
  // Emptying the folder of a database would delete it.
  if (!OutputFolderRefusal(AFolder).empty()) return false;
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(AFolder, ec);
  if (fs::is_symlink(st)) return false;  // never empty what a link points to
  // A missing folder is created together with any missing parents; true only when that raised no
  // error.
  if (!fs::exists(st)) return fs::create_directories(AFolder, ec) && !ec;
  if (!fs::is_directory(st)) return false;
  for (const fs::directory_entry& e : fs::directory_iterator(AFolder, ec)) {
    std::error_code e2;
    // symlink_status keeps links to files from counting as plain files; a file that cannot be
    // removed is skipped silently.
    if (fs::is_regular_file(e.symlink_status(e2))) fs::remove(e.path(), e2);
  }
  // The result reflects only whether the folder could be listed, not whether every file was
  // removed.
  return !ec;
}

std::string FormatSeriesNumber(double AValue) {
  if (!std::isfinite(AValue)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", AValue);
  std::string s = buf;
  // Example: 2.5 prints as "2.500000" and trims to "2.5"; 3 prints as "3.000000", trims to "3."
  // and loses the point below.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.0000001 prints as "-0.000000" and trims to "-0", which is written
  // as "0".
  if (s == "-0") s = "0";
  return s;
}

bool WriteSeriesFile(const std::string& APath, const TPointSeries& ASeries, bool ADateAxis) {
  // An empty series creates no file at all and still counts as success.
  if (ASeries.Count() == 0) return true;
  if (!OutputFileRefusal(APath).empty()) return false;
  std::ofstream f(APath, std::ios::trunc);
  if (!f) return false;
  for (const TSeriesPoint& p : ASeries.Points()) {
    // Adding the origin's date-time turns a day count into a date-time value.
    const double x = ADateAxis ? p.X + TTradeDate::OriginDateTime : p.X;
    f << FormatSeriesNumber(x) << '\t' << FormatSeriesNumber(p.Y) << '\n';
  }
  // Flushing before the check lets a failed write show up as false.
  return static_cast<bool>(f.flush());
}

}  // namespace orv
