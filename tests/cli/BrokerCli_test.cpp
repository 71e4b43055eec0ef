// orvandel-cli broker and trend-export on small databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/QuotesTestDb.h"
#include "marketdata/CalendarFixture.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/ShellRun.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

using TRun = orvtest::TShellRun;

// Single quotes inside the text become '\'' so the shell passes any text literally. For example,
// a'b becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class BrokerCliTest : public ::testing::Test {
 protected:
  orvtest::TTempDir FDir;
  // FDir must be declared before FDb, because FDb's initializer uses it.
  std::string FDb = FDir.File("brokers.db3");

  void SetUp() override {
    ASSERT_EQ(TKovoTables::Execute(FDb, false), TKovoTableError::deInitialized);
  }
  TRun Broker(const std::string& AArgs) {
    return orvtest::RunCli("broker " + Quoted(FDb) + " " + AArgs, FDir);
  }
};

TEST_F(BrokerCliTest, SaveListActivateDelete) {
  // A fresh database holds only the active <default> profile.
  EXPECT_EQ(Broker("list").Out,
            "name,active,costs,imr,borrow,collateral,tax\n<default>,1,0.00,100,0.00,100,0\n");
  TRun r = Broker(Quoted("a\"b") + " --costs 4.95 --imr 60 --borrow 0.3 --collateral 102 --tax 15");
  // Without the save action, the name is taken as the action, and the run ends with usage code 2.
  EXPECT_EQ(r.Code, 2) << "save is the action: " << r.Err;
  r = Broker("save " + Quoted("a\"b") +
             " --costs 4.95 --imr 60 --borrow 0.3 --collateral 100 --tax 15");
  ASSERT_EQ(r.Code, 0) << r.Err;
  // A double quote in a name is printed doubled, with the whole name enclosed in double quotes.
  EXPECT_EQ(r.Out, "saved name=\"a\"\"b\" stored=new active=1\n");
  r = Broker("save Plain");
  // The newest saved profile becomes the active one, and the others are listed with active 0.
  ASSERT_EQ(r.Code, 0) << r.Err;
  // A new profile starts from the dialog's start values.
  EXPECT_EQ(Broker("list").Out,
            "name,active,costs,imr,borrow,collateral,tax\n"
            "<default>,0,0.00,100,0.00,100,0\n"
            "\"a\"\"b\",0,4.95,60,0.30,100,15\n"
            "Plain,1,0.00,50,0.00,100,15\n");
  r = Broker("activate " + Quoted("a\"b"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "active name=\"a\"\"b\"\n");
  // Deleting the active profile activates the first remaining one.
  r = Broker("delete " + Quoted("a\"b"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "deleted name=\"a\"\"b\" active=\"<default>\"\n");
  EXPECT_EQ(Broker("list").Out,
            "name,active,costs,imr,borrow,collateral,tax\n"
            "<default>,1,0.00,100,0.00,100,0\n"
            "Plain,0,0.00,50,0.00,100,15\n");
}

TEST_F(BrokerCliTest, CraftedNamesAndRefusals) {
  ASSERT_EQ(Broker("save Keep").Code, 0);
  // The name looks like SQL. Saving and then deleting it must touch only that profile.
  const std::string crafted = "x\" OR 1=1 --";
  ASSERT_EQ(Broker("save " + Quoted(crafted)).Code, 0);
  ASSERT_EQ(Broker("delete " + Quoted(crafted)).Code, 0);
  EXPECT_NE(Broker("list").Out.find("\nKeep,"), std::string::npos) << "other profiles stay";

  // The row is inserted directly because the command refuses names starting with "T: ".
  TPMDatabase(FDb).ExecSQL("INSERT INTO Broker (Name,Active) VALUES ('T: Broker1',0)");
  struct {
    const char* Name;
    std::string Args;
    int Code;
    std::string Err;
  } cases[] = {
      {"tutorial name", "save " + Quoted("My T: broker"), 1, "Invalid broker name"},
      {"blank name", "save " + Quoted("   "), 1, "Invalid broker name"},
      {"tutorial profile", "delete " + Quoted("T: Broker1"), 1, "used for tutorials"},
      {"unknown profile", "delete Nobody", 1, "no broker named"},
      {"unknown to activate", "activate Nobody", 1, "no broker named"},
      {"margin below 50", "save Keep --imr 40", 2,
       "--imr: expected a whole number from 50 to 100, got '40'"},
      {"costs above 10", "save Keep --costs 10.5", 2,
       "--costs: expected a number from 0 to 10, got '10.5'"},
      {"decimal comma", "save Keep --costs 4,95", 2,
       "--costs: expected a number from 0 to 10, got '4,95'"},
      {"tax not whole", "save Keep --tax 12.5", 2,
       "--tax: expected a whole number from 0 to 100, got '12.5'"},
      {"borrowing above 20", "save Keep --borrow 21", 2,
       "--borrow: expected a number from 0 to 20, got '21'"},
      {"collateral not a number", "save Keep --collateral nan", 2,
       "--collateral: expected a whole number from 0 to 100, got 'nan'"},
      {"unknown option", "save Keep --fee 1", 2, "unknown argument"},
      {"no action", "", 2, "usage"},
  };
  // Each case must exit with its code and mention its text on standard error.
  for (const auto& c : cases) {
    const TRun r = Broker(c.Args);
    EXPECT_EQ(r.Code, c.Code) << c.Name << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Name << ": " << r.Err;
  }
  // The refused delete leaves the tutorial profile in place.
  EXPECT_NE(Broker("list").Out.find("T: Broker1,0"), std::string::npos);
}

TEST(TrendExportCli, WritesTheFileOrStandardOutput) {
  orvtest::TTempDir dir;
  const std::string db = dir.File("trend.db3");
  ASSERT_EQ(TKovoTables::Execute(db, false), TKovoTableError::deInitialized);
  {
    TPMDatabase d(db);
    // AAA rises by one each week from 10, while BBB stays at 7.
    orvtest::WriteQuotes(d,
                         {orvtest::Stock("AAA", 1, {10, 11, 12, 13, 14, 15, 16, 17}),
                          orvtest::Stock("BBB", 1, {7, 7, 7, 7, 7, 7, 7, 7})},
                         9);
    std::vector<TTradeDate> days;
    for (int w = 1; w <= 8; ++w)
      for (int d = 1; d <= 5; ++d)
        days.push_back(
            TTradeDate::Date(static_cast<std::uint16_t>(w), static_cast<std::uint8_t>(d)));
    d.SP500Save(orvtest::CalendarOf(days));
  }
  const std::string list = dir.File("w.txt");
  orvtest::WriteFileBytes(list, "AAA\nBBB\n");
  ASSERT_EQ(orvtest::RunCli("watchlist " + Quoted(db) + " import W " + Quoted(list), dir).Code, 0);

  // The default trend over 13 weeks reaches before the data everywhere.
  TRun r =
      orvtest::RunCli("trend-export " + Quoted(db) + " --watchlist W --start-week 2 --hp 2", dir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Out, "Symbol\t2\t4\t6\t8\nAAA\t\t\t\t\nBBB\t\t\t\t\n");
  const std::string out = dir.File("W_Trend.txt");
  r = orvtest::RunCli("trend-export " + Quoted(db) +
                          " --watchlist W --start-week 5 --hp 1 --trend-weeks 5 --out " +
                          Quoted(out),
                      dir);
  ASSERT_EQ(r.Code, 0) << r.Err;
  // With --out, standard output carries only a summary line.
  EXPECT_EQ(r.Out, "trend stocks=2 weeks=4 last-week=8\n");
  // A rises by one a week: over weeks w-5 .. w the fit is exact, 100 * 5 / first price.
  const std::string text = orvtest::ReadFileBytes(out);
  const std::string head = "Symbol\t5\t6\t7\t8\nAAA\t\t";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  double t6 = 0, t7 = 0, t8 = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + head.size(), "%lf\t%lf\t%lf", &t6, &t7, &t8), 3) << text;
  // Week 6 fits weeks 1 to 6, starting at 10, so 100 * 5 / 10 = 50. Week 5 stays empty because its
  // window would need week 0.
  EXPECT_NEAR(t6, 50, 1e-9);
  EXPECT_NEAR(t7, 100.0 * 5 / 11, 1e-9);
  EXPECT_NEAR(t8, 100.0 * 5 / 12, 1e-9);
  // A flat price gives a trend of 0 wherever the window fits.
  EXPECT_NE(text.find("\nBBB\t\t0\t0\t0\n"), std::string::npos) << text;

  // A list whose only symbol has no quotes: nothing to export is a failure.
  orvtest::WriteFileBytes(dir.File("e.txt"), "ZZZ\n");
  ASSERT_EQ(
      orvtest::RunCli("watchlist " + Quoted(db) + " import E " + Quoted(dir.File("e.txt")), dir)
          .Code,
      0);
  struct {
    std::string Args;
    int Code;
    const char* Err;
  } cases[] = {
      {"--watchlist Nope", 1, "no watch list named"},
      {"--watchlist E", 1, "watch list 'E' holds no stock with weekly quotes"},
      {"--watchlist E --out " + Quoted(dir.File("e_Trend.txt")), 1,
       "watch list 'E' holds no stock with weekly quotes"},
      {"--start-week 1", 2, "--watchlist NAME is required"},
      {"--watchlist W --trend-weeks 4", 2,
       "--trend-weeks: expected a whole number of at least 5, got '4'"},
      {"--watchlist W --hp 0", 2, "--hp: expected a whole number from 1 to 52, got '0'"},
      {"--watchlist W --hp x", 2, "--hp: expected a whole number from 1 to 52, got 'x'"},
      {"--watchlist W --hp 53", 2, "--hp: expected a whole number from 1 to 52, got '53'"},
      {"--watchlist W --out " + Quoted(dir.File("none/x.txt")), 1, "Cannot create file"},
  };
  // No failing run may print to standard output.
  for (const auto& c : cases) {
    r = orvtest::RunCli("trend-export " + Quoted(db) + " " + c.Args, dir);
    EXPECT_EQ(r.Code, c.Code) << c.Args << ": " << r.Err;
    EXPECT_NE(r.Err.find(c.Err), std::string::npos) << c.Args << ": " << r.Err;
    EXPECT_EQ(r.Out, "") << c.Args;
  }
  // The failed run with --out must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("e_Trend.txt")));
}

}  // namespace
