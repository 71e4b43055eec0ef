/*
 * Turns the arguments of collect into TCollectOptions and checks the --as-of day.
 * ParseCollectOptions walks the arguments once; options that take a value consume the next
 * argument through a lambda that also advances the index. Only after the loop does it require one
 * database, a provider and that provider's inputs, so option order does not matter. Every problem
 * raises EUsage.
 */
#include "cli/CollectOptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "core/DateTime.h"

namespace orv::cli {

// Needs exactly eight digits that YahooToDate accepts, from the earliest day built here up to
// today's local date, both included; a nine-digit text fails the length test before any parsing.
TTradeDate ParseAsOf(const std::string& AText) {
  TTradeDate day, first;
  TTradeDate::YahooToDate(first, "19620101");
  const bool digits =
      AText.size() == 8 &&
      std::all_of(AText.begin(), AText.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!digits || !TTradeDate::YahooToDate(day, AText) || day < first ||
      TTradeDate::FromDate(NowLocal()) < day)
    throw EUsage("--as-of takes a day YYYYMMDD from 19620101 up to today, not '" + OneLine(AText) +
                 "'");
  return day;
}

TCollectOptions ParseCollectOptions(const std::vector<std::string>& AArgs) {
  TCollectOptions o;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    // Advancing i here makes the loop skip the value; an empty next argument counts as missing.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= AArgs.size() || AArgs[i + 1].empty()) throw EUsage(a + " needs a value");
      return AArgs[++i];
    };
    if (a == "--provider") {
      const std::string& p = value();
      o.Provider = ProviderFromCliName(p);
      if (o.Provider == prNone) throw EUsage("unknown provider '" + p + "' (csi, yahoo or files)");
    } else if (a == "--data") {
      o.DataDir = value();
    } else if (a == "--symbols") {
      o.SymbolsFile = value();
    } else if (a == "--as-of") {
      o.AsOf = ParseAsOf(value());
    } else if (a == "--threads") {
      // WholeOption keeps the count within 1 to 50; without the option Threads stays 0.
      o.Threads = WholeOption(a, value(), 1, 50);
    } else if (!a.empty() && a[0] == '-') {
      throw EUsage("unknown option '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 1 || positional[0].empty()) throw EUsage("expects one database: DB");
  o.Database = positional[0];
  if (o.Provider == prNone) throw EUsage("--provider csi|yahoo|files is required");
  // CSI and files need an existing --data folder; every other provider needs --symbols instead.
  if (o.Provider == prCSI || o.Provider == prFiles) {
    if (o.DataDir.empty())
      throw EUsage(std::string("--provider ") + ProviderCliName(o.Provider) + " needs --data DIR");
    std::error_code ec;
    if (!std::filesystem::is_directory(o.DataDir, ec))
      throw EUsage("the data folder '" + o.DataDir + "' does not exist");
  } else if (o.SymbolsFile.empty()) {
    throw EUsage("--provider yahoo needs --symbols FILE");
  }
  return o;
}

}  // namespace orv::cli
