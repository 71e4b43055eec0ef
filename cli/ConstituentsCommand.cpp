// orvandel-cli constituents DB [--sp500 FILE|URL] [--djia FILE|URL]: the index
// members from the articles (default: the configured addresses) or saved pages.
#include <iostream>
#include <stdexcept>

#include "cli/CliDatabase.h"
#include "cli/Commands.h"
#include "marketdata/Constituents.h"
#include "store/PMDatabase.h"

namespace orv::cli {

namespace {

bool IsAddress(const std::string& AText) {
  return AText.rfind("http://", 0) == 0 || AText.rfind("https://", 0) == 0;
}

// --sp500 and --djia may each be repeated; the last value wins.
int Constituents(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::string sp500, djia;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    if (a == "--sp500" || a == "--djia") {
      if (i + 1 >= AArgs.size()) throw EUsage(a + " needs a FILE or URL");
      (a == "--sp500" ? sp500 : djia) = AArgs[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      throw EUsage("unknown option '" + a + "'");
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 1 || names[0].empty()) throw EUsage("expects one argument: DB");
  auto db = OpenDatabase(names[0]);
  TSP500_Constituents c(*db);
  std::string failures;
  // An empty source or an address is passed straight to the online update; anything else is read
  // as a saved page and passed with its path. A negative count is a failure: its reason is
  // collected and the count shows as 0.
  auto run = [&](const std::string& ASource, bool ASP500) {
    std::cerr << (ASP500 ? "S&P 500" : "DJIA") << " members ...\n";
    int n;
    if (ASource.empty() || IsAddress(ASource))
      n = ASP500 ? c.UpdateSnP500(ASource) : c.UpdateDJIA(ASource);
    else {
      // ReadTextFile raises on a missing, unreadable or oversized file, which ends the command at
      // once, before any counts are printed.
      const std::string page = ReadTextFile(ASource);
      n = ASP500 ? c.UpdateSnP500FromPage(page, ASource) : c.UpdateDJIAFromPage(page, ASource);
    }
    if (n < 0) failures += (failures.empty() ? "" : "; ") + c.Reason();
    return n < 0 ? 0 : n;
  };
  // The DJIA runs even after an S&P 500 failure; both counts are printed before the joined reasons
  // are raised.
  const int nSP500 = run(sp500, true);
  const int nDJIA = run(djia, false);
  AOut << "sp500=" << nSP500 << " djia=" << nDJIA << "\n";
  if (!failures.empty()) throw std::runtime_error(failures);
  return 0;
}

}  // namespace

TCommand ConstituentsCommand() {
  return {"constituents", "constituents DB [--sp500 FILE|URL] [--djia FILE|URL]",
          "stores the S&P 500 and DJIA members read from the articles or saved pages; a page\n"
          "      without members leaves its stored list unchanged (exit 1)",
          Constituents};
}

}  // namespace orv::cli
