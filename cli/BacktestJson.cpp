/*
 * Turns the printed result lines of a back test into one JSON document. TTee copies every
 * character written to the result stream into a string. Write hands that string and the run's
 * plan, curves, points and benchmark to Document. Document splits each line into its kind and
 * key=value fields, joins curve lines with their standard figures and weekly points, and adds the
 * other kinds as top-level members. Write must come after the last result line, since only what
 * was recorded by then reaches the file.
 */
#include "cli/BacktestJson.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/OutputFiles.h"
#include "engine/PlanJson.h"
#include "engine/WalletSeries.h"

namespace orv::cli {

namespace {

using json = nlohmann::ordered_json;

// Fields that hold dates or names: kept as text even when all digits.
const std::set<std::string> kTextKeys = {"first",   "last", "peak", "trough", "recovered", "date",
                                         "current", "next", "name", "symbol", "criterion", "label"};
// Line kinds a run prints several times: always arrays in the document.
const std::set<std::string> kRepeated = {"timing", "timing-stat", "bar", "pick"};

// "key=value", "key=\"quoted text\"" or a bare word, split at blanks outside quotes.
std::vector<std::string> Tokens(const std::string& ALine) {
  std::vector<std::string> tokens;
  std::string t;
  bool quoted = false;
  // A quote toggles the quoted state and stays in the token for Value to strip; e.g. name="Equal
  // weight" x=1 gives two tokens.
  for (char c : ALine) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!t.empty()) tokens.push_back(t);
      t.clear();
    } else {
      t += c;
    }
  }
  if (!t.empty()) tokens.push_back(t);
  return tokens;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// All of A is "-?digits(.digits)?". Matched by hand: std::regex took half of
// this unit's compile time.
bool IsNumber(std::string_view A) {
  // Accepts "-3.5" and "12"; refuses "-", "3.", ".5" and "1e5".
  std::size_t i = !A.empty() && A[0] == '-' ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < A.size() && IsAsciiDigit(A[i])) ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < A.size() && A[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == A.size();
}

// "-": null; "a,b,c" of numbers: an array; "yyyy:x": a year and its return;
// a number: a number; anything else (and every text key): a string.
json Value(const std::string& AKey, std::string AText) {
  // A quoted value is always a string, with its quotes removed.
  if (AText.size() >= 2 && AText.front() == '"' && AText.back() == '"')
    return AText.substr(1, AText.size() - 2);
  // "-" becomes null even for text keys, because this test comes first.
  if (AText == "-") return nullptr;
  // Keeps a symbol, name or label made only of digits as a string.
  if (kTextKeys.count(AKey)) return AText;
  if (IsNumber(AText)) return std::strtod(AText.c_str(), nullptr);
  // E.g. "12,8.50,14.20" becomes [12, 8.5, 14.2]; if any part is not a number, including an empty
  // part, the whole text stays a string.
  if (AText.find(',') != std::string::npos) {
    json list = json::array();
    std::stringstream parts(AText);
    std::string part;
    while (std::getline(parts, part, ',')) {
      if (!IsNumber(part)) return AText;
      list.push_back(std::strtod(part.c_str(), nullptr));
    }
    return list;
  }
  // Four digits, a colon and a number.
  if (AText.size() > 5 && std::all_of(AText.begin(), AText.begin() + 4, IsAsciiDigit) &&
      AText[4] == ':' && IsNumber(std::string_view(AText).substr(5)))
    return json{{"year", std::stoi(AText.substr(0, 4))},
                {"return", std::strtod(AText.c_str() + 5, nullptr)}};
  return AText;
}

// A result line as its kind (the first word, or the first key for
// "curve=..." and "seconds=...") and its fields; bare words after the kind
// go into "label".
std::pair<std::string, json> Parse(const std::string& ALine) {
  const std::vector<std::string> tokens = Tokens(ALine);
  json fields = json::object();
  std::string kind, label;
  // E.g. "worstrun criterion=tcRisk ..." has kind worstrun and "curve=5 ..." has kind curve; a key
  // repeated in one line keeps its last value.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::size_t eq = tokens[i].find('=');
    if (eq == std::string::npos) {
      if (i == 0)
        kind = tokens[i];
      else
        label += (label.empty() ? "" : " ") + tokens[i];
      continue;
    }
    const std::string key = tokens[i].substr(0, eq);
    if (i == 0) kind = key;
    fields[key] = Value(key, tokens[i].substr(eq + 1));
  }
  if (!label.empty()) fields["label"] = label;
  return {kind, fields};
}

// An invalid date becomes an empty string.
std::string Date(TTradeDate A) { return A.IsValid() ? A.AsYahooDateString() : std::string(); }

// Non-finite values become null, since JSON has no NaN or infinity.
json Number(double A) { return std::isfinite(A) ? json(A) : json(nullptr); }

json CurvePoints(TCurve ACurve, const std::vector<TWalletPoint>& APoints) {
  // Curves numbered below tcConstMondayCashEW get null cash.
  const bool compound = static_cast<int>(ACurve) < static_cast<int>(tcConstMondayCashEW);
  json points = json::array();
  for (const TWalletPoint& p : APoints)
    points.push_back({{"week", p.Week},
                      {"date", Date(p.Date)},
                      {"invest", Number(p.Invest)},
                      {"cash", compound ? json(nullptr) : Number(p.Cash)}});
  return points;
}

}  // namespace

// Passes every character on to the wrapped buffer and appends it to FRecord; overflow takes single
// characters, xsputn whole blocks, and sync flushes only the wrapped buffer.
class TBacktestJson::TTee : public std::streambuf {
 public:
  TTee(std::streambuf* AOut, std::string& ARecord) : FOut(AOut), FRecord(ARecord) {}

 protected:
  int overflow(int c) override {
    // End-of-file is not recorded and is reported as success.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    FRecord.push_back(static_cast<char>(c));
    return FOut->sputc(static_cast<char>(c));
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    FRecord.append(s, static_cast<std::size_t>(n));
    return FOut->sputn(s, n);
  }
  int sync() override { return FOut->pubsync(); }

 private:
  std::streambuf* FOut;
  std::string& FRecord;
};

TBacktestJson::TBacktestJson(const std::string& APath, std::ostream& AOut)
    : FPath(APath), FOut(&AOut) {
  // Without a path nothing is wrapped and FOut stays AOut.
  if (FPath.empty()) return;
  // Refused before the run rather than after it.
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(FPath).parent_path();
  // The parent folder must exist now (the current folder for a bare file name), so a bad path
  // fails before the long run.
  if (!std::filesystem::is_directory(parent.empty() ? "." : parent, ec))
    throw std::runtime_error("cannot write '" + FPath + "'");
  // The tee holds a reference to FText; the class cannot be copied, so that reference stays tied
  // to this object.
  FTee = std::make_unique<TTee>(AOut.rdbuf(), FText);
  FTeeStream = std::make_unique<std::ostream>(FTee.get());
  FOut = FTeeStream.get();
}

TBacktestJson::~TBacktestJson() = default;

// Members come in insertion order: format, version, plan, curves, benchmark, then the other line
// kinds in order of first appearance, and last the raw lines.
std::string TBacktestJson::Document(const std::string& AText, const TRun& ARun) {
  json doc = json::object();
  doc["format"] = "orvandel-backtest";
  doc["version"] = 1;
  // The plan text from PlanToJson is parsed back so it nests as an object.
  if (ARun.Plan) doc["plan"] = json::parse(PlanToJson(*ARun.Plan, ARun.Broker));
  json lines = json::array();
  json curves = json::array();
  json benchmark = json::object();
  benchmark["curve"] = static_cast<int>(tcCompSP500);
  benchmark["name"] = CurveLongName(tcCompSP500);
  std::map<int, json> standard;
  json results = json::object();
  std::istringstream text(AText);
  std::string line;
  // Empty lines are skipped; every other line is kept verbatim in "lines".
  while (std::getline(text, line)) {
    if (line.empty()) continue;
    lines.push_back(line);
    auto [kind, fields] = Parse(line);
    if (kind == "curve") {
      curves.push_back(fields);
    } else if (kind == "standard") {
      // Standard figures are keyed by their curve number (-1 when missing) and lose their curve
      // field; a later line for the same curve replaces an earlier one.
      const int curve = fields.value("curve", -1);
      fields.erase("curve");
      standard[curve] = fields;
    } else if (kind == "seconds" && fields.size() == 1) {
      results["seconds"] = fields["seconds"];
    } else if (kRepeated.count(kind)) {
      // Repeated kinds are arrays even when printed once.
      results[kind].push_back(fields);
    } else if (results.contains(kind)) {
      // A single-line kind printed again: kept, as a list.
      if (!results[kind].is_array()) results[kind] = json::array({results[kind]});
      results[kind].push_back(fields);
    } else {
      results[kind] = fields;
    }
  }
  // Standard figures and weekly points are attached by matching curve numbers; a curve line with
  // no match in ARun.Curves gets no points.
  for (json& c : curves) {
    const int n = c.value("curve", -1);
    if (auto s = standard.find(n); s != standard.end()) c["standard"] = s->second;
    if (ARun.Curves && ARun.Points)
      for (std::size_t i = 0; i < ARun.Curves->size() && i < ARun.Points->size(); ++i)
        if (static_cast<int>((*ARun.Curves)[i]) == n)
          c["points"] = CurvePoints((*ARun.Curves)[i], (*ARun.Points)[i]);
  }
  // The standard figures of tcCompSP500 belong to the benchmark entry, not to a curve.
  if (auto s = standard.find(static_cast<int>(tcCompSP500)); s != standard.end())
    benchmark["standard"] = s->second;
  if (ARun.Benchmark) {
    json points = json::array();
    for (const TDatePoint& p : ARun.Benchmark->Points)
      points.push_back(
          {{"week", p.Datum.Week()}, {"date", Date(p.Datum)}, {"invest", Number(p.Value)}});
    benchmark["points"] = points;
  }
  doc["curves"] = curves;
  doc["benchmark"] = benchmark;
  for (auto& [key, value] : results.items()) doc[key] = value;
  doc["lines"] = lines;
  // Indented by one space per level, with a final newline.
  return doc.dump(1) + "\n";
}

void TBacktestJson::Write(const TRun& ARun) const {
  if (!Enabled()) return;
  // Flushed first, so everything printed has passed through the tee into FText.
  FOut->flush();
  CheckOutputFile(FPath);
  // The file is replaced, not appended to.
  std::ofstream f(FPath, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write '" + FPath + "'");
  f << Document(FText, ARun);
  if (!f.flush()) throw std::runtime_error("cannot write '" + FPath + "'");
}

}  // namespace orv::cli
