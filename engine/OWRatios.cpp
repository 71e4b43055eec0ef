/*
 * Maps weeks to weighting intervals and back, and exports the rank-weight table as comma-separated
 * text with trimmed decimal weights.
 */
#include "engine/OWRatios.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "core/OutputFiles.h"

namespace orv {

int TOWRatios::GetInterval(int AWeek) const {
  if (AWeek < FirstWeek) return 0;
  // A zero interval length counts as one week instead of dividing by zero.
  const int length = IntervalWeeks > 0 ? IntervalWeeks : 1;
  // With FirstWeek 10 and IntervalWeeks 4, week 17 gives (17 - 10) / 4 = 1; weeks past the table
  // clamp to Count() - 1, and an empty table yields 0.
  return std::max(0, std::min(Count() - 1, (AWeek - FirstWeek) / length));
}

int TOWRatios::GetWeek(int AInterval) const { return AInterval * IntervalWeeks + FirstWeek; }

std::string FormatWeight(double AValue) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", AValue);
  std::string s = buf;
  // 0.2500000000 becomes 0.25 and 3.0000000000 becomes 3.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative weight rounds to -0.0000000000 and would otherwise print as -0.
  if (s == "-0") s = "0";
  return s;
}

bool TOWRatios::SaveToFile(const std::string& APath) const {
  if (Count() == 0) return true;
  // A non-empty refusal text stops the export before the file is opened.
  if (!OutputFileRefusal(APath).empty()) return false;
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << APath << "\n";
  out << "Week\\rank";
  const TSingleList* first = Items(0);
  // The header's rank columns follow the first interval's weight count.
  const int ranks = first ? first->Count() : 0;
  for (int i = 0; i < ranks; ++i) out << "," << i;
  out << "\n";
  for (int interval = 0; interval < Count(); ++interval) {
    const TSingleList* weights = Items(interval);
    if (!weights || weights->Count() == 0) continue;
    out << GetWeek(interval);
    for (float w : *weights) out << "," << FormatWeight(w);
    out << "\n";
  }
  return static_cast<bool>(out.flush());
}

}  // namespace orv
