// Broker profiles and game plans.
#include <gtest/gtest.h>

#include <numeric>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

namespace {

// Starts from the defaults and sets fixed costs and ratios, so two profiles differ only in name
// and transaction costs.
TFBroker Broker(const char* AName, float ACosts) {
  TFBroker b = TFBroker::Defaults();
  b.Name = AName;
  b.TransactionCosts = ACosts;
  b.StockBorrowingCosts = 2.5f;
  b.InitialMarginRequirement = 50;
  b.ShareCollateralRatio = 102;
  b.DividendTax = 15;
  return b;
}

template <int N>
void Fill(TGameplanPart<N>& APart, std::uint8_t AStart) {
  // Each byte is one more than the previous; the uint8_t values wrap past 255.
  std::iota(APart.Bytes.begin(), APart.Bytes.end(), AStart);
}

// Each part starts one value higher than the one before, so parts read back from the wrong column
// would not compare equal.
TGameplanRow Plan(const char* AName, std::uint8_t ASeed) {
  TGameplanRow p;
  p.Name = AName;
  Fill(p.Watchlist, ASeed);
  Fill(p.Rules, static_cast<std::uint8_t>(ASeed + 1));
  Fill(p.Risks, static_cast<std::uint8_t>(ASeed + 2));
  Fill(p.WorstRun, static_cast<std::uint8_t>(ASeed + 3));
  Fill(p.Backtest, static_cast<std::uint8_t>(ASeed + 4));
  return p;
}

}  // namespace

// ---------------------------------------------------------------- brokers

TEST_F(PMDatabaseTest, OpeningADatabaseWithoutBrokersStoresTheDefaultAsActive) {
  // Opening a database without broker rows writes the default profile and marks it active. Its
  // initial margin requirement is 100.
  EXPECT_EQ(Rows("Broker"), 1);
  EXPECT_EQ(Text("SELECT Name FROM Broker WHERE Active=1"), "<default>");
  EXPECT_EQ(Db().Broker().Name, "<default>");
  EXPECT_TRUE(Db().Broker().Active);
  EXPECT_EQ(Db().Broker().InitialMarginRequirement, 100);
}

TEST_F(PMDatabaseTest, BrokerSaveLoadAndActivate) {
  TFBroker ib = Broker("Interactive", 0.1f);
  // A save without activation clears Active on the passed profile and leaves the current broker
  // unchanged.
  Db().BrokerSave(ib, false);
  EXPECT_FALSE(ib.Active);
  EXPECT_EQ(Db().Broker().Name, "<default>");
  // Costs are stored in their six-digit form.
  EXPECT_EQ(Db().GetUniTable("SELECT TransactionCosts FROM Broker WHERE Name='Interactive'")
                ->FieldAsDouble(0),
            0.1);

  TFBroker loaded;
  ASSERT_TRUE(Db().BrokerLoad(loaded, "Interactive"));
  // The loaded profile equals the saved one in every field, the float costs included.
  EXPECT_EQ(loaded, ib);

  TFBroker other = Broker("Other", 4.95f);
  // Activating sets Active on the passed profile, makes it the current broker and leaves exactly
  // one active row.
  Db().BrokerSave(other, true);
  EXPECT_TRUE(other.Active);
  EXPECT_EQ(Db().Broker(), other);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Broker WHERE Active=1"), 1);

  // Saving an existing name replaces its row.
  other.DividendTax = 30;
  Db().BrokerSave(other, true);
  // The rows are the default, Interactive and Other.
  EXPECT_EQ(Rows("Broker"), 3);
  EXPECT_EQ(Value("SELECT DividendTax FROM Broker WHERE Name='Other'"), 30);

  ASSERT_TRUE(Db().BrokerSelect("Interactive"));
  EXPECT_EQ(Db().Broker().Name, "Interactive");
  // An unknown name returns false and resets the current broker to the defaults.
  EXPECT_FALSE(Db().BrokerSelect("Nobody"));
  EXPECT_EQ(Db().Broker(), TFBroker::Defaults());
  // An empty name finds nothing, and the output is reset to the defaults.
  EXPECT_FALSE(Db().BrokerLoad(loaded, ""));
  EXPECT_EQ(loaded, TFBroker::Defaults());

  Db().BrokerDelete("Interactive");
  EXPECT_FALSE(Db().BrokerLoad(loaded, "Interactive"));
}

TEST_F(PMDatabaseTest, BrokerSelectTakesTheActiveOrTheNewestProfile) {
  TFBroker a = Broker("A", 1), b = Broker("B", 2);
  Db().BrokerSave(a, true);
  Db().BrokerSave(b, false);
  // Reopening reruns the choice made on opening: the active profile if one exists, otherwise the
  // newest one, which then stays inactive.
  Reopen();
  EXPECT_EQ(Db().Broker().Name, "A");
  Db().ExecSQL("UPDATE Broker SET Active=0");
  Reopen();
  EXPECT_EQ(Db().Broker().Name, "B");  // most recently created
  EXPECT_FALSE(Db().Broker().Active);
}

// ---------------------------------------------------------------- game plans

TEST_F(PMDatabaseTest, GameplanRoundTrip) {
  TGameplanRow plan = Plan("Momentum", 10);
  const double before = NowLocal();
  // The save assigns the id and sets Datum to the current local time.
  ASSERT_TRUE(Db().GameplanSave(plan, false));
  EXPECT_GT(plan.idGameplan, 0);
  EXPECT_GE(plan.Datum, before);
  EXPECT_EQ(Db().GameplanID("Momentum"), plan.idGameplan);
  // Rules is stored as one blob of 132 bytes, and Weighting stays NULL because the plan does not
  // set it.
  EXPECT_EQ(Value("SELECT length(Rules) FROM Gameplans"), 132);
  EXPECT_EQ(Value("SELECT Weighting IS NULL FROM Gameplans"), 1);

  TGameplanRow back;
  std::string warning = "stale";
  // A load where every part is valid clears the warning.
  ASSERT_TRUE(Db().GameplanLoad(back, plan.idGameplan, warning));
  EXPECT_EQ(warning, "");
  EXPECT_EQ(back.idGameplan, plan.idGameplan);
  EXPECT_EQ(back.Name, "Momentum");
  EXPECT_DOUBLE_EQ(back.Datum, plan.Datum);
  EXPECT_TRUE(back.Watchlist.Valid && back.Rules.Valid && back.Risks.Valid && back.WorstRun.Valid &&
              back.Backtest.Valid);
  EXPECT_EQ(back.Watchlist.Bytes, plan.Watchlist.Bytes);
  EXPECT_EQ(back.Rules.Bytes, plan.Rules.Bytes);
  EXPECT_EQ(back.Risks.Bytes, plan.Risks.Bytes);
  EXPECT_EQ(back.WorstRun.Bytes, plan.WorstRun.Bytes);
  EXPECT_EQ(back.Backtest.Bytes, plan.Backtest.Bytes);
}

TEST_F(PMDatabaseTest, SavingAnUnchangedPlanOnlyMovesItsDate) {
  TGameplanRow plan = Plan("Plan", 1);
  Db().GameplanSave(plan, false);
  Db().ExecSQL("UPDATE Gameplans SET Date=1");
  TGameplanRow edited = Plan("Plan", 77);
  // The plan is found by its name. Without the second argument, only the date is refreshed and the
  // stored parts are kept.
  Db().GameplanSave(edited, false);
  EXPECT_EQ(edited.idGameplan, plan.idGameplan);
  EXPECT_GT(Db().GetUniTable("SELECT Date FROM Gameplans")->FieldAsDouble(0), 1);
  TGameplanRow back;
  std::string warning;
  Db().GameplanLoad(back, plan.idGameplan, warning);
  EXPECT_EQ(back.Rules.Bytes, plan.Rules.Bytes);  // not rewritten

  // With true, the parts are rewritten.
  Db().GameplanSave(edited, true);
  Db().GameplanLoad(back, plan.idGameplan, warning);
  EXPECT_EQ(back.Rules.Bytes, edited.Rules.Bytes);

  TGameplanRow renamed = edited;
  renamed.Name = "Plan 2";
  // A new name gets a new row and a new id.
  Db().GameplanSave(renamed, false);
  EXPECT_NE(renamed.idGameplan, plan.idGameplan);
  EXPECT_EQ(Rows("Gameplans"), 2);

  // Plans are deleted by name, and GameplanID returns 0 once the name is gone.
  Db().GameplanDelete("Plan");
  EXPECT_EQ(Db().GameplanID("Plan"), 0);
  EXPECT_EQ(Rows("Gameplans"), 1);
}

TEST_F(PMDatabaseTest, PartsOfAnotherSizeLoadAsMissing) {
  TGameplanRow plan = Plan("Odd", 3);
  Db().GameplanSave(plan, false);
  std::array<std::uint8_t, 100> rules{};
  // A 100-byte Rules blob does not match the part size, and Backtest is set to NULL.
  Db().ExecSQL("UPDATE Gameplans SET Rules=?, Backtest=NULL", TBlobRef{rules.data(), 100});
  // The back-test default takes the end of the stored history.
  TCompanyHistoryList histories;
  TCompanyHistory h;
  h.Symbol = "A";
  h.DateStart = TTradeDate(7);
  h.DateEnd = TTradeDate(21000);
  histories.Add(h);
  // The histories supply the end date that the back-test default uses.
  Db().SaveHistoryList(histories);

  TGameplanRow back = Plan("before", 50);
  std::string warning;
  ASSERT_TRUE(Db().GameplanLoad(back, plan.idGameplan, warning));
  // Only the wrong-sized Rules produces a warning line. The NULL Backtest is also invalid after
  // the load, yet it is not reported.
  EXPECT_EQ(warning, "Warning:\n  Rules defaults loaded\n");
  EXPECT_FALSE(back.Rules.Valid);
  EXPECT_FALSE(back.Backtest.Valid);
  EXPECT_TRUE(back.Risks.Valid);
  EXPECT_EQ(back.HistoryEnd, TTradeDate(21000));

  Db().ExecSQL("UPDATE Gameplans SET Risks=NULL");
  Db().GameplanLoad(back, plan.idGameplan, warning);
  // The warning is rebuilt on each load and lists each defaulted part in turn.
  EXPECT_EQ(warning, "Warning:\n  Rules defaults loaded\n  Risks defaults loaded\n");
}

TEST_F(PMDatabaseTest, GameplanLoadOfUnknownIds) {
  TGameplanRow back = Plan("untouched", 9);
  std::string warning;
  // Ids of 0 or below are rejected. A positive id with no row returns true but leaves the plan and
  // the warning untouched.
  EXPECT_FALSE(Db().GameplanLoad(back, 0, warning));
  EXPECT_FALSE(Db().GameplanLoad(back, -1, warning));
  EXPECT_TRUE(Db().GameplanLoad(back, 42, warning));  // no row: still true
  EXPECT_EQ(back.Name, "untouched");
  EXPECT_EQ(warning, "");
}
