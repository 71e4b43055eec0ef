// vevtest FILE [--out DIR]: the curve-statistics report of a two-column test
// file (curve value, benchmark value per line).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "analysis/VeV.h"
#include "cli/Commands.h"

namespace orv::cli {

namespace {

constexpr const char* kVevtestUsage = "vevtest FILE [--out DIR]";

// Takes one FILE and an optional --out DIR in any order; a second file or any other argument
// starting with "--" is refused.
int Vevtest(const std::vector<std::string>& AArgs, std::ostream& AOut) {
  std::string file, dir = ".";
  bool haveFile = false;
  for (std::size_t i = 0; i < AArgs.size(); ++i) {
    if (AArgs[i] == "--out") {
      if (i + 1 >= AArgs.size()) throw EUsage("--out needs a folder");
      dir = AArgs[++i];
    } else if (!haveFile && !AArgs[i].starts_with("--")) {
      file = AArgs[i];
      haveFile = true;
    } else {
      throw EUsage("wrong arguments");
    }
  }
  if (!haveFile) throw EUsage("wrong arguments");
  TVeV vev;
  // Test writes its reports into dir; only vevtestAB.txt is read back and copied unchanged to
  // AOut.
  vev.Test(file, dir);
  const std::filesystem::path report = std::filesystem::path(dir) / "vevtestAB.txt";
  std::ifstream in(report, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + report.string() + "'");
  std::ostringstream text;
  text << in.rdbuf();
  AOut << text.str();
  return 0;
}

}  // namespace

TCommand VevtestCommand() {
  return {"vevtest", kVevtestUsage,
          "curve statistics of FILE (curve value, benchmark value per line): writes "
          "vevtest_A.txt, vevtest_B.txt and vevtestAB.txt into DIR (default: here) and prints "
          "vevtestAB.txt",
          Vevtest};
}

}  // namespace orv::cli
