// The third compounded curve of a command-line back test: N random picks a
// week (--random N, repeatable with --seed S) or one symbol's price curve
// (--symbol S), printed as one more curve line with its statistics.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Symbol.h"

namespace orv {
struct TFGameplans;
class TQuotesManager;
class TSnP500;
class TPMDatabase;
}  // namespace orv

namespace orv::cli {

struct TCurve3Options {
  int RandomPicks = 0;  // 0: no random curve
  std::optional<std::uint32_t> Seed;
  TSymbol Symbol;  // empty: no symbol curve
  bool Any() const { return RandomPicks > 0 || !Symbol.empty(); }
};

// " [--random N [--seed S] | --symbol S]" for the usage line.
extern const char* const Curve3Usage;

// Takes the curve-3 options out of AArgs (leaving the others in order);
// raises EUsage for a bad value, a seed without --random, both curves at once.
TCurve3Options ExtractCurve3Options(std::vector<std::string>& AArgs);

// Raises (before any curve runs) for a symbol without historical data.
void VerifyCurve3Options(const TCurve3Options& AOptions, const TQuotesManager& AQuotes);

// Computes the curve over the weeks AFirstWeek .. ALastWeek and prints
// "curve=3 name=... first=... last=... final=... cagr=... maxdd=... mar=...
// ytd=... winratio=... points=..." followed by " picks=N seed=S" or
// " symbol=S". Raises for a symbol without historical data.
void WriteCurve3Line(std::ostream& AOut, const TCurve3Options& AOptions, const TFGameplans& APlan,
                     const TQuotesManager& AQuotes, const TSnP500& AIndex, TPMDatabase& ADb,
                     int AFirstWeek, int ALastWeek);

}  // namespace orv::cli
