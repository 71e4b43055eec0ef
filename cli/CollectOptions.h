// The arguments of orvandel-cli collect and symbol, and the cleaning of the
// symbol names they read.
#pragma once

#include <string>
#include <vector>

#include "core/Provider.h"
#include "core/TradeDate.h"

namespace orv::cli {

struct TCollectOptions {
  std::string Database;
  TProvider Provider = prNone;
  std::string DataDir;
  std::string SymbolsFile;
  int Threads = 0;  // 0: the provider's default
  TTradeDate AsOf;  // --as-of: collected as if on that day; empty: up to the newest data
};

// Raises EUsage for anything missing, unknown or malformed.
TCollectOptions ParseCollectOptions(const std::vector<std::string>& AArgs);

// The day of --as-of YYYYMMDD (a real day from 1962 up to today); raises
// EUsage for anything else.
TTradeDate ParseAsOf(const std::string& AText);

// The ticker in a line of a symbol list: trimmed and upper case; empty for a
// blank line, and empty with AReason for a name that is refused (too long,
// "..", path separators or other characters no ticker has).
std::string CleanSymbol(const std::string& ARaw, std::string& AReason);

}  // namespace orv::cli
