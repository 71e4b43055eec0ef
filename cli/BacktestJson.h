// backtest ... --json FILE: every result of a command-line back test as one
// JSON document (the schema is in docs/backtest-json.md). The printed lines
// are recorded as they go to standard output and turned into members of the
// document, so the file and the lines never disagree; the plan and the
// weekly points of the curves are added from the run itself.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/Curves.h"
#include "marketdata/DateSeries.h"

namespace orv {
struct TFGameplans;
struct TFBroker;
struct TWalletPoint;
}  // namespace orv

namespace orv::cli {

class TBacktestJson {
 public:
  // Without a path nothing is recorded and Out() is AOut itself.
  TBacktestJson(const std::string& APath, std::ostream& AOut);
  ~TBacktestJson();
  TBacktestJson(const TBacktestJson&) = delete;
  TBacktestJson& operator=(const TBacktestJson&) = delete;

  bool Enabled() const { return !FPath.empty(); }
  // Where the result lines go: standard output, and the record when enabled.
  std::ostream& Out() { return *FOut; }

  struct TRun {
    const TFGameplans* Plan = nullptr;
    const TFBroker* Broker = nullptr;
    const std::vector<TCurve>* Curves = nullptr;
    const std::vector<std::vector<TWalletPoint>>* Points = nullptr;
    const TDateSeries* Benchmark = nullptr;  // may be null
  };
  // Writes the document from the lines printed so far; raises when the file
  // cannot be written.
  void Write(const TRun& ARun) const;

  // The document of the printed lines AText and the run (for the tests).
  static std::string Document(const std::string& AText, const TRun& ARun);

 private:
  class TTee;
  std::string FPath;
  std::string FText;
  std::unique_ptr<TTee> FTee;
  std::unique_ptr<std::ostream> FTeeStream;
  std::ostream* FOut;
};

}  // namespace orv::cli
