// The two indexes a back test can be measured against, with their captions
// and their symbols at each provider.
#pragma once

#include <string>

#include "core/Provider.h"

namespace orv {

enum TBenchMark : int { tbSP500 = 0, tbDJIA = 1 };

// The caption as a label control needs it ("S&&P500"; "&&" shows one "&").
inline const char* BenchMarkCaption(TBenchMark ABenchmark) {
  return ABenchmark == tbDJIA ? "DJIA" : "S&&P500";
}
// The caption as plain text ("S&P500", "DJIA").
inline const char* BenchMarkName(TBenchMark ABenchmark) {
  return ABenchmark == tbDJIA ? "DJIA" : "S&P500";
}

// The index symbol at a provider: Yahoo "^GSPC" / "^DJI", CSI "SPX-I" /
// "@DJIA-I" (the data file name without ".csv"), price files "GSPC" / "DJI"
// (the usual names of their index files); empty for no provider.
inline std::string BenchMarkSymbol(TProvider AProvider, TBenchMark ABenchmark) {
  switch (AProvider) {
    case prYahoo:
      return ABenchmark == tbDJIA ? "^DJI" : "^GSPC";
    case prCSI:
      return ABenchmark == tbDJIA ? "@DJIA-I" : "SPX-I";
    case prFiles:
      return ABenchmark == tbDJIA ? "DJI" : "GSPC";
    default:
      return {};
  }
}

}  // namespace orv
