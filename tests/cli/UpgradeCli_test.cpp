// orvandel-cli tutorials and upgrade: the tutorials loaded and removed on a
// small database, and a synthetic version 4.0 file (made by tools/make_old_db)
// upgraded, with the vendor's folder missing and present, then back-tested;
// an upgrade killed at each of its steps and run again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QuotesTestDb.h"
#include "engine/TrendingStocks.h"
#include "marketdata/CalendarFixture.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ScopedEnv.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using orvtest::Quoted;

constexpr int kFirst = 100, kWeeks = 40;

class UpgradeCliTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  std::string FDb = FDir.File("current.db3");
  std::string FOld = FDir.File("old.db3");

  void SetUp() override {
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
    TPMDatabase db(FDb);
    orvtest::WriteTrendingStocks(db, kFirst, kWeeks, 6);
    TSymbolInfoList members;
    for (const char* s : {"S0", "S1", "S2"}) {
      TSymbolInfo i;
      i.Symbol = s;
      members.Add(i);
    }
    db.SP500ConstituentsUpdate(members);
    db.ProviderSave(prCSI);
  }
  std::string Write(const std::string& AName, const std::string& AText) {
    const std::string path = FDir.File(AName);
    orvtest::WriteFileBytes(path, AText);
    return path;
  }
  orvtest::TShellRun Run(const std::string& AArgs) { return orvtest::RunCli(AArgs, FDir); }
  // The value after "IsSelected" in a plan file's "ADTL" rule.
  static std::string AdtlSelected(const std::string& AJson) {
    const auto rule = AJson.find("\"ADTL\"");
    const auto key = AJson.find("\"IsSelected\"", rule);
    if (rule == std::string::npos || key == std::string::npos) return "missing";
    const auto value = AJson.find_first_not_of(" :", key + 12);
    return AJson.substr(value, AJson.compare(value, 4, "true") == 0 ? 4 : 5);
  }
  // Trend-following, 3 picks held 4 weeks on the watch list "All".
  std::string PlanFile(const std::string& AName) {
    return Write(AName + ".json",
                 R"({"Name":")" + AName + R"(","WatchlistName":"All",
        "Rules":{"ADTL":{"IsSelected":false},"USP":{"IsSelected":false},"ASP":{"IsSelected":false},
                 "MAR":{"IsSelected":false},"TREND":{"IsSelected":false},
                 "SurvivalTurns":{"IsSelected":true,"Fallers":false,"Short":2}},
        "Risks":{"PFSize":3,"HoldingPeriodWeeks":4},
        "Backtest":{"InitialCapital":40000,"Start_Date":")" +
                     TTradeDate::Date(kFirst + 3, 1).AsYahooDateString() + R"(","End_Date":")" +
                     TTradeDate::Date(kFirst + kWeeks - 1, 5).AsYahooDateString() + "\"}}");
  }
};

TEST_F(UpgradeCliTest, TutorialsLoadAndRemove) {
  const std::string samples = FDir.File("samples");
  std::filesystem::create_directories(samples);
  std::filesystem::create_directories(FDir.Path() / "UA" / "Data");
  Write("samples/Best_EPS_Collection.txt", "S1\nS2\n");
  Write("samples/Twenty_Analysts.txt", "S3\n");
  Write("samples/DivStocks.txt", "S4\nS5\n");
  Write("UA/Data/ORV_ETF_SymbolSource.CSV", "1,S0,fund\n");
  ASSERT_EQ(
      Run("watchlist " + Quoted(FDb) + " import 'ST: mine' " + Quoted(Write("m.txt", "S0\n"))).Code,
      0);

  auto r = Run("tutorials " + Quoted(FDb) + " load --samples " + Quoted(samples) + " --csi-root " +
               Quoted(FDir.File("UA")));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "action=load plans=6 watchlists=5 brokers=2\n");
  r = Run("tutorials " + Quoted(FDb) + " remove");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "action=remove plans=0 watchlists=0 brokers=0\n");
  r = Run("watchlist " + Quoted(FDb) + " list");
  EXPECT_NE(r.Out.find("ST: mine"), std::string::npos) << r.Out;

  for (const std::string& bad :
       {std::string("tutorials ") + Quoted(FDb), "tutorials " + Quoted(FDb) + " reload",
        "tutorials " + Quoted(FDb) + " remove --samples x",
        "tutorials " + Quoted(FDb) + " load --samples"}) {
    SCOPED_TRACE(bad);
    r = Run(bad);
    EXPECT_EQ(r.Code, 2);
    EXPECT_NE(r.Err.find("usage"), std::string::npos) << r.Err;
  }
}

TEST_F(UpgradeCliTest, AnOldFileIsUpgradedThenBackTested) {
  ASSERT_EQ(Run("watchlist " + Quoted(FDb) + " import All " +
                Quoted(Write("all.txt", "S0\nS1\nS2\nS3\nS4\nS5\n")))
                .Code,
            0);
  ASSERT_EQ(Run("plan " + Quoted(FDb) + " import " + Quoted(PlanFile("victim"))).Code, 0);
  ASSERT_EQ(Run("plan " + Quoted(FDb) + " import " + Quoted(PlanFile("trend"))).Code, 0);
  const auto made =
      orvtest::RunShell("python3 " + Quoted(orvtest::FixturePath("../../tools/make_old_db")) + " " +
                        Quoted(FDb) + " " + Quoted(FOld) + " --damage victim");
  ASSERT_EQ(made.Code, 0) << made.Out;
  EXPECT_EQ(made.Out, "plans=2 companies=6 damaged=victim version=4.0 synthetic=yes\n");
  auto r = Run("verify " + Quoted(FOld));
  EXPECT_NE(r.Out.find("outcome=deVersion code=2 version=4.0"), std::string::npos) << r.Out;

  {  // The vendor's folder missing: nothing is counted as done.
    const orvtest::TTempDir empty;
    orvtest::TScopedEnv env("ORVANDEL_URL_VENDOR_DATA", "file://" + empty.File("none"));
    r = Run("upgrade " + Quoted(FOld));
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find("Internet error: unable to download sector information."),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("keeps version 4.0"), std::string::npos) << r.Err;
    EXPECT_NE(Run("verify " + Quoted(FOld)).Out.find("version=4.0"), std::string::npos);
  }
  orvtest::TScopedEnv env("ORVANDEL_URL_VENDOR_DATA",
                          "file://" + orvtest::FixturePath("marketdata/vendor"));
  r = Run("upgrade " + Quoted(FOld));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "upgraded=1 from=4.0 version=4.1 companies=6 gameplans=2\n");
  r = Run("upgrade " + Quoted(FOld));
  EXPECT_EQ(r.Out, "upgraded=0 from=4.1 version=4.1\n");

  // The damaged rules were replaced by their defaults (the trading-liquidity
  // rule on again); the other plan kept its own (that rule off).
  EXPECT_EQ(AdtlSelected(Run("plan " + Quoted(FOld) + " export victim").Out), "true");
  EXPECT_EQ(AdtlSelected(Run("plan " + Quoted(FDb) + " export victim").Out), "false");
  r = Run("plan " + Quoted(FOld) + " export trend");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string exported = Write("exported.json", r.Out);
  r = Run("backtest " + Quoted(FOld) + " --plan " + Quoted(exported));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("curve=0 ", 0), 0u) << r.Out;
  // The same plan on the file before it was made old gives the same curve.
  const auto before = Run("backtest " + Quoted(FDb) + " --plan " + Quoted(exported));
  ASSERT_EQ(before.Code, 0) << before.Err;
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), before.Out.substr(0, before.Out.find('\n')));
}

namespace {

// Every row of every table (rowid order, each value quoted) and the schema,
// with the times of day a run writes masked: two runs at different moments
// must compare equal.
std::string Content(const std::string& APath) {
  TSQLite3DatabaseExt db(APath);
  std::string out = "user_version=" + std::to_string(db.GetTableValue("PRAGMA user_version;"));
  std::vector<std::string> tables;
  for (auto t =
           db.GetUniTable("SELECT name,sql FROM sqlite_master WHERE type='table' ORDER BY name");
       !t->Eof(); t->Next()) {
    tables.push_back(t->FieldAsString(0));
    out += "\n" + t->FieldAsString(1);
  }
  for (const std::string& table : tables) {
    std::string columns;
    for (auto c = db.GetUniTable("SELECT name FROM pragma_table_info(?)", table); !c->Eof();
         c->Next()) {
      const std::string name = c->FieldAsString(0);
      const bool time = (table == "Gameplans" && name == "Date") ||
                        (table == "ZLog" && name == "Timestamp") ||
                        (table == "YahooUpdate" && name.starts_with("LastUpdate_"));
      columns += (columns.empty() ? "" : "||','||") +
                 (time ? std::string("'<time>'") : "quote([" + name + "])");
    }
    out += "\n[" + table + "]";
    for (auto r = db.GetUniTable("SELECT " + columns + " FROM [" + table + "] ORDER BY rowid");
         !r->Eof(); r->Next())
      out += "\n" + r->FieldAsString(0);
  }
  return out;
}

// The lines of AExpected missing from AActual ("-") and the extra ones ("+"),
// each with its table; empty when both are equal.
std::string Difference(const std::string& AExpected, const std::string& AActual) {
  auto lines = [](const std::string& AText) {
    std::vector<std::string> out;
    std::string table;
    for (const std::string& l : orvtest::Lines(AText)) {
      if (l.starts_with("[")) table = l;
      out.push_back(table + " " + l);
    }
    return out;
  };
  const std::vector<std::string> a = lines(AExpected), b = lines(AActual);
  std::string out;
  for (const std::string& l : a)
    if (std::find(b.begin(), b.end(), l) == b.end()) out += "- " + l.substr(0, 160) + "\n";
  for (const std::string& l : b)
    if (std::find(a.begin(), a.end(), l) == a.end()) out += "+ " + l.substr(0, 160) + "\n";
  if (out.empty() && a != b) out = "the same lines in another order";
  return out;
}

}  // namespace

// An upgrade killed at any point and then run again ends with exactly what an
// uninterrupted run makes: the same rows in every table (no broker of its own
// made while the file was half upgraded, no plan renumbered).
TEST_F(UpgradeCliTest, AnUpgradeKilledAnywhereThenResumedEndsAsACleanRun) {
  const std::string samples = FDir.File("samples");
  std::filesystem::create_directories(samples);
  std::filesystem::create_directories(FDir.Path() / "UA" / "Data");
  Write("samples/Best_EPS_Collection.txt", "S1\nS2\n");
  ASSERT_EQ(
      Run("watchlist " + Quoted(FDb) + " import All " + Quoted(Write("all.txt", "S0\nS1\nS2\n")))
          .Code,
      0);
  ASSERT_EQ(Run("plan " + Quoted(FDb) + " import " + Quoted(PlanFile("mine"))).Code, 0);
  ASSERT_EQ(Run("tutorials " + Quoted(FDb) + " load --samples " + Quoted(samples) + " --csi-root " +
                Quoted(FDir.File("UA")))
                .Code,
            0);
  ASSERT_EQ(Run("plan " + Quoted(FDb) + " import " + Quoted(PlanFile("later"))).Code, 0);
  const auto made =
      orvtest::RunShell("python3 " + Quoted(orvtest::FixturePath("../../tools/make_old_db")) + " " +
                        Quoted(FDb) + " " + Quoted(FOld));
  ASSERT_EQ(made.Code, 0) << made.Out;

  orvtest::TScopedEnv vendor("ORVANDEL_URL_VENDOR_DATA",
                             "file://" + orvtest::FixturePath("marketdata/vendor"));
  const std::string clean = FDir.File("clean.db3");
  std::filesystem::copy_file(FOld, clean);
  const auto cleanRun = Run("upgrade " + Quoted(clean));
  ASSERT_EQ(cleanRun.Code, 0) << cleanRun.Err;
  const std::string expected = Content(clean);
  // The clean run's brokers: the two tutorial ones, neither active.
  EXPECT_NE(expected.find("[Broker]\n0,'T: Broker1',"), std::string::npos) << expected;
  EXPECT_EQ(expected.find("<default>"), std::string::npos) << expected;

  int points = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("killed at point " + std::to_string(k));
    const std::string file = FDir.File("killed" + std::to_string(k) + ".db3");
    std::filesystem::copy_file(FOld, file);
    orvtest::TShellRun killed;
    {
      orvtest::TScopedEnv kill("ORVANDEL_TEST_UPGRADE_KILL", std::to_string(k));
      killed = Run("upgrade " + Quoted(file));
    }
    if (killed.Code == 0) break;  // past the last point: the run completed
    ++points;
    EXPECT_NE(killed.Code, 1) << "killed, not failed: " << killed.Err;
    EXPECT_EQ(killed.Out, "");
    const auto resumed = Run("upgrade " + Quoted(file));
    ASSERT_EQ(resumed.Code, 0) << resumed.Err;
    EXPECT_EQ(resumed.Out, cleanRun.Out);
    EXPECT_EQ(Difference(expected, Content(file)), "");
  }
  // Tables, companies, plans (each), sectors, companies' update, tutorials.
  EXPECT_GE(points, 9);
}

TEST_F(UpgradeCliTest, ANewerFileIsLeftAlone) {
  {
    TPMDatabase db(FDb);
    db.SetUserVersion(0x0402);
  }
  const std::string before = orvtest::ReadFileBytes(FDb);
  const auto r = Run("upgrade " + Quoted(FDb));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("newer than 4.1"), std::string::npos) << r.Err;
  EXPECT_EQ(orvtest::ReadFileBytes(FDb), before);
  EXPECT_EQ(Run("upgrade").Code, 2);
}

}  // namespace
