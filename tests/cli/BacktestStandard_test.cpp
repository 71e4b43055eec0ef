// orvandel-cli backtest --standard and --json on the trending-stocks market
// (with an index that moves): the standard lines recomputed from the curve
// files of the same run, and the JSON document read back against the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/StandardFigures.h"
#include "cli/TrendingBacktest.h"
#include "marketdata/CalendarFixture.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using orvtest::Lines;
using orvtest::Quoted;
using TFields = std::map<std::string, std::string>;

// Adds a moving index to the trending market, so the standard figures measured against the
// benchmark have values.
class BacktestStandardTest : public orvtest::TTrendingBacktestTest {
 protected:
  // The index's Friday close in week AWeek: a wave and a slow rise, so that
  // beta and correlation have something to measure.
  static double IndexClose(int AWeek) {
    // A ±3 % wave on a rise of 0.2 % a week: at week kFirst the second factor is 1 and the close
    // is 1000 × (1 + 0.03 sin(0.7 kFirst)).
    return 1000 * (1 + 0.03 * std::sin(0.7 * AWeek)) * (1 + 0.002 * (AWeek - kFirst));
  }

  // Replaces the calendar with one covering the trending weeks, giving both index closes the same
  // value each Friday.
  void SetUp() override {
    TTrendingBacktestTest::SetUp();
    TPMDatabase db(FDb);
    std::vector<TTradeDate> days;
    for (int w = kFirst; w < kFirst + kWeeks; ++w)
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    TSP500WeekData index = orvtest::CalendarOf(days);
    for (int w = kFirst; w < kFirst + kWeeks; ++w)
      index.Week[w].SP500F = index.Week[w].DJIAF = IndexClose(w);
    db.SP500Save(index);
    // The recomputed figures must use the same risk-free rate as the command, so it is read from
    // the stored settings.
    FRiskFree = db.Settings().RiskFreeRate;
  }

  // The index over the back test's weeks (103 .. 139), dated on Fridays.
  std::vector<TWeeklyValue> Benchmark() const {
    // Starts at kFirst + 3, the curves' first week, so both series cover the same weeks.
    std::vector<TWeeklyValue> b;
    for (int w = kFirst + 3; w < kFirst + kWeeks; ++w)
      b.push_back({w, TTradeDate::Date(static_cast<std::uint16_t>(w), 5), IndexClose(w)});
    return b;
  }

  // A curve file of --out: idWeek,Date,Invest,Cash.
  std::vector<TWeeklyValue> CurveFile(int ACurve) const {
    // Only week, date and the third column are read; the header row is skipped and any cash column
    // is ignored.
    std::vector<TWeeklyValue> v;
    const auto rows =
        Lines(orvtest::ReadFileBytes(FDir.File("curve" + std::to_string(ACurve) + ".csv")));
    for (std::size_t i = 1; i < rows.size(); ++i) {
      std::stringstream row(rows[i]);
      std::string week, date, invest;
      std::getline(row, week, ',');
      std::getline(row, date, ',');
      std::getline(row, invest, ',');
      TTradeDate d;
      EXPECT_TRUE(TTradeDate::YahooToDate(d, date)) << rows[i];
      v.push_back({std::stoi(week), d, std::stod(invest)});
    }
    return v;
  }

  float FRiskFree = 0;
};

// "kind k=v k=v ..." as its fields (the kind under "").
TFields Fields(const std::string& ALine) {
  // The first word goes under the empty key; words without '=' are dropped and a repeated key
  // keeps its last value. A value with blanks is cut apart, which is why callers drop the quoted
  // name.
  TFields f;
  std::stringstream words(ALine);
  std::string w;
  words >> f[""];
  while (words >> w) {
    const auto eq = w.find('=');
    if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return f;
}

// Two printed figures agree: equal texts, or numbers apart by no more than
// the rounding of curve-file values can move the second decimal.
bool Agree(const std::string& A, const std::string& B) {
  // A value such as "2019:5.00" compares its year exactly and its number with a margin: against
  // "2019:5.01" the gap of 0.01 is within 0.011 + 0.0005.
  if (A == B) return true;
  const auto number = [](const std::string& s) {
    const auto colon = s.find(':');
    return std::strtod(s.c_str() + (colon == std::string::npos ? 0 : colon + 1), nullptr);
  };
  if (A.find(':') != B.find(':') || A.substr(0, A.find(':')) != B.substr(0, B.find(':')))
    return false;
  const double a = number(A), b = number(B);
  return std::fabs(a - b) <= 0.011 + 1e-4 * std::fabs(b);
}

// With --out the command also writes the curve files that the expected figures are recomputed
// from.
TEST_F(BacktestStandardTest, StandardLinesAgreeWithTheCurveFilesOfTheRun) {
  const auto r = Run("backtest " + Quoted(FDb) + " --plan " + Plan() + " --standard --out " +
                     Quoted(FDir.Path().string()));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto lines = Lines(r.Out);
  const int curves[] = {0, 1, 2, 5, 7, 13};
  // Six curve lines, then one standard line per curve and the benchmark's.
  ASSERT_GE(lines.size(), 6u + 6 + 1);
  const std::regex format(
      R"(standard curve=\d+ cagr=\S+ vol=\S+ sharpe=\S+ sortino=\S+ maxdd=\S+ peak=(\d{8}|-) )"
      R"(trough=(\d{8}|-) recovered=(\d{8}|-) underwater_weeks=\d+ calmar=\S+ )"
      R"(best_year=(\d{4}:-?\d+\.\d\d|-) worst_year=(\d{4}:-?\d+\.\d\d|-) positive_weeks=\S+ )"
      R"(beta=\S+ correlation=\S+)");
  for (int i = 0; i < 6; ++i) {
    const std::string& line = lines[6 + i];
    ASSERT_TRUE(std::regex_match(line, format)) << line;
    const TFields printed = Fields(line);
    EXPECT_EQ(printed.at("curve"), std::to_string(curves[i])) << line;
    // The expected line comes from the curve file, the index and the stored rate, passed through
    // the same formatting; only its keys are checked.
    const TFields expected = Fields(
        StandardLine(curves[i], StandardFigures(CurveFile(curves[i]), Benchmark(), FRiskFree)));
    for (const auto& [key, value] : expected)
      EXPECT_TRUE(Agree(printed.at(key), value))
          << "curve " << curves[i] << " " << key << ": " << printed.at(key) << " vs " << value;
    // The curves follow the index in part; none is undefined here.
    EXPECT_NE(printed.at("beta"), "-") << line;
    EXPECT_NE(printed.at("sharpe"), "-") << line;
  }
  const std::string& bench = lines[12];
  const TFields b = Fields(bench);
  EXPECT_EQ(b.at("curve"), "4") << bench;
  EXPECT_EQ(b.at("beta"), "1.00") << bench;
  EXPECT_EQ(b.at("correlation"), "1.00") << bench;
  // The benchmark measured against itself must give beta and correlation of exactly 1.
  for (const auto& [key, value] :
       Fields(StandardLine(4, StandardFigures(Benchmark(), Benchmark(), FRiskFree))))
    EXPECT_TRUE(Agree(b.at(key), value)) << key << ": " << b.at(key) << " vs " << value;
  EXPECT_EQ(lines[13].rfind("vev ", 0), 0u) << lines[13];
}

// A printed value as the document holds it, written back in the line's form.
std::string AsPrinted(const nlohmann::json& AValue, const std::string& APrinted) {
  if (AValue.is_null()) return "-";
  if (AValue.is_string()) return AValue.get<std::string>();
  if (AValue.is_object())
    return std::to_string(AValue.at("year").get<int>()) + ":" +
           AsPrinted(AValue.at("return"), APrinted.substr(APrinted.find(':') + 1));
  if (AValue.is_array()) {
    std::string s;
    std::stringstream parts(APrinted);
    std::string part;
    for (const auto& v : AValue) {
      std::getline(parts, part, ',');
      s += (s.empty() ? "" : ",") + AsPrinted(v, part);
    }
    return s;
  }
  const auto dot = APrinted.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(APrinted.size() - dot - 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, AValue.get<double>());
  return buf;
}

TEST_F(BacktestStandardTest, JsonDocumentHoldsEveryPrintedLine) {
  const std::string file = FDir.File("run.json");
  // --out before --latest-portfolio: right after it, --out names the export file.
  const auto r = Run(
      "backtest " + Quoted(FDb) + " --plan " + Plan() + " --out " + Quoted(FDir.Path().string()) +
      " --standard --worst-run --market-timing --latest-portfolio --json " + Quoted(file));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto lines = Lines(r.Out);
  const nlohmann::json doc = nlohmann::json::parse(orvtest::ReadFileBytes(file));
  EXPECT_EQ(doc.at("format"), "orvandel-backtest");
  EXPECT_EQ(doc.at("version"), 1);
  // The document holds stdout line for line, so every field checked below appears in both.
  EXPECT_EQ(doc.at("lines").get<std::vector<std::string>>(), lines);
  EXPECT_EQ(doc.at("plan").at("Name"), "p");
  EXPECT_EQ(doc.at("plan").at("Risks").at("HoldingPeriodWeeks"), 4);

  // Every field of every line, found where the schema puts it.
  const auto& curves = doc.at("curves");
  ASSERT_EQ(curves.size(), 6u);
  std::map<std::string, int> seen;
  // Curve lines match the curves array in order; standard lines find their curve by number, curve
  // 4 meaning the benchmark; timing, timing-stat and pick lines fill their arrays in order; any
  // other kind is a top-level key.
  for (const std::string& line : lines) {
    TFields printed = Fields(line);
    std::string kind = printed[""];
    printed.erase("");
    const nlohmann::json* object = nullptr;
    if (kind.rfind("curve=", 0) == 0) {
      object = &curves.at(seen["curve"]++);
      printed.erase("name");  // quoted, with blanks: checked below
    } else if (kind == "standard") {
      const std::string curve = printed.at("curve");
      printed.erase("curve");
      if (curve == "4") {
        object = &doc.at("benchmark").at("standard");
      } else {
        for (const auto& c : curves)
          if (std::to_string(c.at("curve").get<int>()) == curve) object = &c.at("standard");
      }
    } else if (kind.rfind("seconds=", 0) == 0) {
      EXPECT_EQ(AsPrinted(doc.at("seconds"), kind.substr(8)), kind.substr(8));
      continue;
    } else if (kind == "timing" || kind == "timing-stat" || kind == "pick") {
      object = &doc.at(kind).at(seen[kind]++);
    } else {
      object = &doc.at(kind);
    }
    ASSERT_NE(object, nullptr) << line;
    // A first word such as "curve=5" holds a field too, so it is put back and checked with the
    // rest.
    if (kind.find('=') != std::string::npos) {
      const auto eq = kind.find('=');
      printed[kind.substr(0, eq)] = kind.substr(eq + 1);
    }
    for (const auto& [key, value] : printed) {
      ASSERT_TRUE(object->contains(key)) << key << " of " << line;
      EXPECT_EQ(AsPrinted(object->at(key), value), value) << key << " of " << line;
    }
  }
  EXPECT_EQ(seen["timing"], 18);
  EXPECT_GT(seen["pick"], 0);
  EXPECT_EQ(curves.at(0).at("name"), "Friday EquW comp.");
  EXPECT_EQ(doc.at("vev").at("label"), "insufficient data");

  // The weekly points are the curve files' rows.
  for (const auto& c : curves) {
    const int n = c.at("curve");
    const auto file = CurveFile(n);
    const auto& points = c.at("points");
    ASSERT_EQ(points.size(), file.size()) << n;
    for (std::size_t i = 0; i < file.size(); ++i) {
      EXPECT_EQ(points[i].at("week"), file[i].Week);
      EXPECT_EQ(points[i].at("date"), file[i].Date.AsYahooDateString());
      // Curves below 5 have no cash, and their points must match the file closely; the others may
      // differ by a cent.
      EXPECT_NEAR(points[i].at("invest").get<double>(), file[i].Value, n < 5 ? 1e-6 : 0.01);
      EXPECT_EQ(points[i].at("cash").is_null(), n < 5);
    }
  }
  EXPECT_EQ(doc.at("benchmark").at("points").size(), Benchmark().size());
}

// A missing file name is a usage error (code 2); refusing to overwrite the database or failing to
// write is code 1.
TEST_F(BacktestStandardTest, JsonFileRefusals) {
  struct TCase {
    const char* Name;
    std::string Args;
    int Code;
    std::string Err;
  } cases[] = {
      {"no file", " --json", 2, "--json expects a value"},
      {"over the database", " --json " + Quoted(FDb), 1, "Refusing to write over the database"},
      {"into a missing folder", " --json " + Quoted(FDir.File("none/run.json")), 1, "cannot write"},
  };
  for (const TCase& c : cases) {
    const auto r = Run("backtest " + Quoted(FDb) + " --plan " + Plan() + c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
  }
}

}  // namespace
