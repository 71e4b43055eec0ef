// The broker settings dialog's decisions on a real database: selection,
// edits compared as stored, the save name, deleting with the tutorial
// profiles protected, and names that would break pasted SQL.
#include "store/BrokerSettings.h"

#include <gtest/gtest.h>

#include "PMDatabaseFixture.h"

using namespace orv;

namespace {

class BrokerSettingsTest : public orvtest::PMDatabaseTest {
 protected:
  // Stores a profile; the last one saved with AActive is the active one.
  void Store(const std::string& AName, float ACosts, bool AActive = false) {
    TFBroker b = TFBroker::Defaults();
    b.Name = AName;
    b.TransactionCosts = ACosts;
    b.StockBorrowingCosts = 0.3f;
    b.InitialMarginRequirement = 60;
    Db().BrokerSave(b, AActive);
  }
};

TEST_F(BrokerSettingsTest, OpeningSelectsTheActiveProfileElseTheFirst) {
  Store("Cheap", 1);
  Store("Dear", 4.95f, true);
  TBrokerSettings s(Db());
  s.Initialize();
  EXPECT_EQ(s.Names(), (std::vector<std::string>{"<default>", "Cheap", "Dear"}));
  EXPECT_EQ(s.SelectedName(), "Dear");
  EXPECT_FLOAT_EQ(s.Loaded().TransactionCosts, 4.95f);
  EXPECT_FALSE(s.BrokerChanged());
  s.Select(1);
  EXPECT_EQ(s.SelectedName(), "Cheap");
  EXPECT_TRUE(s.BrokerChanged());

  // The active profile's name is not among the rows: the first entry.
  Db().ExecSQL("UPDATE Broker SET Name='Renamed' WHERE Name='Dear'");
  s.Initialize();
  EXPECT_EQ(s.SelectedName(), "<default>");
}

TEST_F(BrokerSettingsTest, EditsAreComparedAsStored) {
  Store("Dear", 4.95f, true);
  TBrokerSettings s(Db());
  s.Initialize();
  TFBroker edited = s.Loaded();
  // What a two-decimal box gives back for the unedited 4.95.
  edited.TransactionCosts = static_cast<float>(4.95);
  edited.StockBorrowingCosts = static_cast<float>(0.30);
  EXPECT_FALSE(s.SettingsChanged(edited));
  struct {
    const char* Name;
    void (*Edit)(TFBroker&);
  } cases[] = {
      {"costs", [](TFBroker& b) { b.TransactionCosts = 5.0f; }},
      {"borrowing", [](TFBroker& b) { b.StockBorrowingCosts = 0.31f; }},
      {"margin", [](TFBroker& b) { b.InitialMarginRequirement = 61; }},
      {"collateral", [](TFBroker& b) { b.ShareCollateralRatio = 99; }},
      {"tax", [](TFBroker& b) { b.DividendTax = 20; }},
  };
  for (const auto& c : cases) {
    TFBroker b = edited;
    c.Edit(b);
    EXPECT_TRUE(s.SettingsChanged(b)) << c.Name;
  }
}

TEST_F(BrokerSettingsTest, SaveNames) {
  Store("T: Broker1", 2);
  TBrokerSettings s(Db());
  s.Initialize();
  s.Select(1);
  EXPECT_EQ(s.SelectedName(), "T: Broker1");
  EXPECT_EQ(s.ProposedName(), "Broker1");
  struct {
    const char* Entered;
    const char* Accepted;
  } cases[] = {
      {"  Mine  ", "Mine"}, {"   ", ""}, {"", ""}, {"My T: copy", ""}, {"T:", ""}, {"a\"b", "a\"b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBrokerSettings::AcceptedName(c.Entered), c.Accepted) << c.Entered;

  // Saving edited values under a new name leaves the example profile as it was.
  TFBroker edited = s.Loaded();
  edited.DividendTax = 25;
  s.Save(edited, "Broker1");
  s.Initialize();
  EXPECT_EQ(Db().Broker().Name, "Broker1");
  EXPECT_EQ(Db().Broker().DividendTax, 25);
  TFBroker example;
  ASSERT_TRUE(Db().BrokerLoad(example, "T: Broker1"));
  EXPECT_EQ(example.DividendTax, 0);
  EXPECT_FALSE(example.Active);
  // Saving under an existing name replaces that profile.
  edited.DividendTax = 30;
  s.Save(edited, "Broker1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Broker WHERE Name='Broker1'"), 1);
  EXPECT_EQ(Value("SELECT DividendTax FROM Broker WHERE Name='Broker1'"), 30);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Broker WHERE Active=1"), 1);
}

TEST_F(BrokerSettingsTest, DeletingProtectsTutorialsAndReselects) {
  Store("T: Broker1", 2);
  Store("My T:copy", 3);
  Store("Second", 4);
  Store("Mine", 5, true);
  TBrokerSettings s(Db());
  s.Initialize();
  for (int i : {1, 2}) {
    s.Select(i);
    EXPECT_FALSE(s.DeleteSelected()) << s.SelectedName();
  }
  EXPECT_EQ(Rows("Broker"), 5);

  // Deleting the active profile makes the first remaining one active.
  s.Initialize();
  ASSERT_EQ(s.SelectedName(), "Mine");
  EXPECT_TRUE(s.DeleteSelected());
  EXPECT_EQ(Rows("Broker"), 4);
  EXPECT_EQ(Db().Broker().Name, "<default>");
  EXPECT_EQ(Text("SELECT Name FROM Broker WHERE Active=1"), "<default>");
  EXPECT_EQ(s.SelectedName(), "<default>");
}

TEST_F(BrokerSettingsTest, AnEmptyTableProposesTheDefaultAndCannotDelete) {
  Db().ExecSQL("DELETE FROM Broker");
  TBrokerSettings s(Db());
  s.Initialize();
  EXPECT_TRUE(s.Names().empty());
  EXPECT_FALSE(s.CanDelete());
  EXPECT_FALSE(s.DeleteSelected());
  EXPECT_EQ(s.SelectedName(), "<default>");
  EXPECT_EQ(s.Loaded(), TFBroker::Defaults());
  s.Save(s.Loaded(), s.SelectedName());
  EXPECT_EQ(Text("SELECT Name FROM Broker WHERE Active=1"), "<default>");
}

TEST_F(BrokerSettingsTest, NamesWithQuotesAndSqlAreData) {
  Store("Keep", 1);
  for (const char* name : {"a\"b", "x\" OR 1=1 --", "it's"}) {
    SCOPED_TRACE(name);
    TBrokerSettings s(Db());
    s.Initialize();
    TFBroker b = s.Loaded();
    b.TransactionCosts = 7;
    s.Save(b, name);
    s.Initialize();
    EXPECT_EQ(s.SelectedName(), name);
    EXPECT_FLOAT_EQ(s.Loaded().TransactionCosts, 7);
    EXPECT_TRUE(s.DeleteSelected());
    TFBroker gone;
    EXPECT_FALSE(Db().BrokerLoad(gone, name));
    EXPECT_EQ(Rows("Broker"), 2) << "only the named profile is deleted";
  }
}

}  // namespace
