// The settings rows, and outside texts that must neither change a statement
// nor be changed by it.
#include <gtest/gtest.h>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

TEST_F(PMDatabaseTest, ANewDatabaseGetsTheDefaultSettingsRow) {
  EXPECT_EQ(Rows("Settings"), 1);
  const TFSettings& s = Db().Settings();
  // The defaults are used to compare the URLs without writing them out here.
  const TFSettings d = SettingsDefault();
  EXPECT_EQ(s.Version, "4.1");
  EXPECT_FLOAT_EQ(s.RiskFreeRate, 0.0266f);
  EXPECT_EQ(s.VolatilitySmoothing, 14);
  EXPECT_EQ(s.ADTLdays, 20);
  EXPECT_EQ(s.MaximumVoid, 55);
  EXPECT_EQ(s.HistoricalThreads, 20);
  EXPECT_EQ(s.URL_Yahoo, d.URL_Yahoo);
  EXPECT_EQ(s.URL_SP500, d.URL_SP500);
  EXPECT_EQ(s.ReferenceSymbolName, "S&P500");
  EXPECT_TRUE(s.QuotesMAR);
  EXPECT_EQ(s.QuotesTableSize, 0);
  // The raw stored day number of the default history start.
  EXPECT_EQ(Value("SELECT HistoryStart FROM Settings"), 22633);
  // The window settings are written only when the object goes.
  EXPECT_EQ(Rows("SettingsUI"), 0);
  // Before any row exists the cached window settings hold their defaults, such as the AAPL symbol.
  EXPECT_EQ(Db().SettingsUI().Symbol, "AAPL");
}

TEST_F(PMDatabaseTest, SettingsSaveRefreshesTheCache) {
  TFSettings s = Db().Settings();
  s.RiskFreeRate = 0.032f;
  s.HistoricalThreads = 35;
  s.ReferenceSymbol = "^GSPC";
  // 5800000000 does not fit in 32 bits, so the check covers a 64-bit column.
  s.QuotesTableSize = 5800000000LL;
  s.QuotesMAR = false;
  // The save updates the single row in place and refreshes the cached copy, so the new thread
  // count is read without a reload.
  Db().SettingsSave(s);
  EXPECT_EQ(Rows("Settings"), 1);
  EXPECT_EQ(Db().Settings().HistoricalThreads, 35);
  Reopen();
  const TFSettings& back = Db().Settings();
  EXPECT_FLOAT_EQ(back.RiskFreeRate, 0.032f);
  EXPECT_EQ(back.ReferenceSymbol, "^GSPC");
  EXPECT_EQ(back.QuotesTableSize, 5800000000LL);
  EXPECT_FALSE(back.QuotesMAR);
  // Saving keeps the version the row already had.
  EXPECT_EQ(back.Version, "4.1");
}

TEST_F(PMDatabaseTest, AnOlderSettingsTableReadsWithDefaultsAndGetsItsColumnsFromTheRepair) {
  // Rebuilt without QuotesMAR and QuotesTableSize, and Quotes without MAR, as an older file would
  // be.
  Db().ExecSQL("DROP TABLE Settings");
  Db().ExecSQL("DROP TABLE Quotes");
  Db().ExecSQL(
      "CREATE TABLE [Settings]([HistoryStart] DATE, [RiskFreeRate] REAL NOT NULL DEFAULT "
      "(0.0266), [ADTLdays] INTEGER, [MaximumVoid] INTEGER, [VolatilitySmoothing] INTEGER, "
      "[HistoricalThreads] INTEGER, [URL_Yahoo] TEXT, [URL_SP500] TEXT, [ReferenceSymbol] TEXT, "
      "[ReferenceSymbolName] TEXT)");
  Db().ExecSQL("CREATE TABLE [Quotes]([idWeek] INTEGER, [Symbol] TEXT, [Risk] REAL)");
  Db().ExecSQL("INSERT INTO Settings (RiskFreeRate, HistoricalThreads) VALUES (0.05, 7)");
  const std::string schema = "SELECT group_concat(sql, ';') FROM sqlite_master";
  const std::string old = Text(schema);
  TFSettings s;
  ASSERT_TRUE(Db().SettingsLoad(s));
  // Loading reads the missing columns as their defaults and changes nothing.
  EXPECT_EQ(Text(schema), old);
  EXPECT_FALSE(s.QuotesMAR);
  EXPECT_EQ(s.QuotesTableSize, 0);
  EXPECT_EQ(s.HistoricalThreads, 7);
  // The repair adds the missing columns; the next load reads the values already stored.
  Db().RepairTables();
  ASSERT_TRUE(Db().SettingsLoad(s));
  EXPECT_TRUE(Db().ColumnExists("Settings", "QuotesMAR"));
  EXPECT_TRUE(Db().ColumnExists("Settings", "QuotesTableSize"));
  EXPECT_TRUE(Db().ColumnExists("Quotes", "MAR"));
  EXPECT_FALSE(s.QuotesMAR);  // the added column's default
  EXPECT_EQ(s.HistoricalThreads, 7);
  EXPECT_FLOAT_EQ(s.RiskFreeRate, 0.05f);
  // A second load changes nothing: not the tables, not the row, not the answer.
  const std::string before = Text(schema);
  // quote() shows how the rate is stored, so a change of storage class would also be caught.
  const std::string row = Text(
      "SELECT quote(RiskFreeRate)||','||HistoricalThreads||','||"
      "QuotesMAR||','||QuotesTableSize FROM Settings");
  TFSettings again;
  ASSERT_TRUE(Db().SettingsLoad(again));
  EXPECT_EQ(Text(schema), before);
  EXPECT_EQ(Rows("Settings"), 1);
  EXPECT_EQ(Text("SELECT quote(RiskFreeRate)||','||HistoricalThreads||','||QuotesMAR||','||"
                 "QuotesTableSize FROM Settings"),
            row);
  EXPECT_FALSE(SettingsChanged(s, again));
  EXPECT_EQ(again.QuotesMAR, s.QuotesMAR);
  EXPECT_EQ(again.QuotesTableSize, s.QuotesTableSize);
}

TEST_F(PMDatabaseTest, WindowSettingsAreSavedWhenTheObjectGoes) {
  // These changes stay in memory; Reopen destroys the object, which writes them.
  TFSettingsUI& ui = Db().SettingsUI();
  ui.MainTop = 123;
  ui.Symbol = "MSFT";
  ui.Calculation_Mode = tmAdjust;
  ui.SelectSymbol = true;
  ui.GUIOptions.SetIndex(2, true);
  ui.GUIOptions.WorstRunCurve = 9;
  const std::int64_t options = ui.GUIOptions.AsInteger();
  Reopen();
  EXPECT_EQ(Rows("SettingsUI"), 1);
  const TFSettingsUI& back = Db().SettingsUI();
  EXPECT_EQ(back.MainTop, 123);
  EXPECT_EQ(back.Symbol, "MSFT");
  EXPECT_EQ(back.Calculation_Mode, tmAdjust);
  EXPECT_TRUE(back.SelectSymbol);
  EXPECT_EQ(back.GUIOptions.AsInteger(), options);
  EXPECT_EQ(Value("SELECT GUIOptions FROM SettingsUI"), options);
  // A field left untouched keeps its default of 4095.
  EXPECT_EQ(back.PerformanceCurves, 4095);
  // Reopening again rewrites the single row instead of adding one.
  Reopen();
  EXPECT_EQ(Rows("SettingsUI"), 1);
}

TEST_F(PMDatabaseTest, StoredGUIOptionsSplitIntoBitsAndCurve) {
  // 343810 is 5 times 65536 plus 16130. The part above 16 bits is the curve, 5, and 16130 sets
  // bits 1 and 8 to 13.
  Db().ExecSQL("INSERT INTO SettingsUI (GUIOptions, Symbol) VALUES (343810, 'X')");
  Db().SettingsUILoad();
  const TGUIOptions o = Db().SettingsUI().GUIOptions;
  EXPECT_EQ(o.WorstRunCurve, 5);
  for (int bit = 0; bit < 16; ++bit)
    EXPECT_EQ(o.GetIndex(bit), bit == 1 || (bit >= 8 && bit <= 13)) << bit;
}

// ---------------------------------------------------------------- outside texts

class OutsideTextTest : public PMDatabaseTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutsideTextTest, RoundTripsAndChangesNoStatement) {
  const std::string text = GetParam();
  const std::string symbol = AsSymbol(text);

  // Catalogue: symbol and name.
  TCompanyList companies;
  // The same outside text serves as the company name and, through AsSymbol, as the symbol.
  companies.Add(TFCompanies::Bare(symbol, text));
  Db().CompaniesSave(companies);
  std::string name;
  ASSERT_TRUE(Db().SymbolLoad(name, symbol, false));
  EXPECT_EQ(name, text);
  EXPECT_TRUE(Db().SymbolExists(symbol, false));
  TFCompanies changed = TFCompanies::Bare(symbol, text + " (new)");
  Db().CompanyUpdate(changed);
  ASSERT_TRUE(Db().SymbolLoad(name, symbol, false));
  EXPECT_EQ(name, text + " (new)");

  // Watch list by that name, holding that symbol.
  TSymbolSortList symbols;
  symbols.Add(symbol);
  const int id = Db().WatchlistSave(text, symbols);
  ASSERT_GT(id, 0);
  EXPECT_EQ(Db().WatchlistID(text), id);
  EXPECT_EQ(Db().WatchlistName(id), text);
  TSymbolSortList details;
  ASSERT_TRUE(Db().WatchlistDetails(details, id));
  EXPECT_EQ(details[0], symbol);

  // Broker and game plan by that name.
  TFBroker broker = TFBroker::Defaults();
  broker.Name = text;
  Db().BrokerSave(broker, true);
  TFBroker loaded;
  ASSERT_TRUE(Db().BrokerLoad(loaded, text));
  EXPECT_EQ(loaded.Name, text);
  TGameplanRow plan;
  plan.Name = text;
  Db().GameplanSave(plan, true);
  // GameplanSave fills in the plan's id, which the lookup by name must return.
  EXPECT_EQ(Db().GameplanID(text), plan.idGameplan);
  TGameplanRow back;
  std::string warning;
  Db().GameplanLoad(back, plan.idGameplan, warning);
  EXPECT_EQ(back.Name, text);

  // Histories, errors and the log.
  TCompanyHistoryList histories;
  TCompanyHistory h;
  h.Symbol = symbol;
  histories.Add(h);
  Db().SaveHistoryList(histories);
  EXPECT_EQ(Db().CreateHistoryList(coNone, symbol)->Count(), 1);
  Db().ZLog(text, text);
  EXPECT_EQ(Text("SELECT Caption FROM ZLog"), text);

  // Deleting by that name removes only that row.
  Db().GameplanDelete(text);
  Db().BrokerDelete(text);
  Db().WatchlistDelete(text);
  EXPECT_EQ(Db().GameplanID(text), 0);
  EXPECT_FALSE(Db().BrokerLoad(loaded, text));
  EXPECT_EQ(Db().WatchlistID(text), 0);

  // Every table is still there, and the catalogue kept its row.
  for (int i = 0; i < DBTablesCount; ++i)
    if (Required(DBTableAt(i))) {
      EXPECT_TRUE(Db().TableExists(TableName(DBTableAt(i)))) << i;
    }
  // The catalogue still has its single row, so the texts that name Companies deleted nothing.
  EXPECT_EQ(Rows("Companies"), 1);
}

// Quotes of both kinds followed by SQL, LIKE wildcards, semicolons, letters beyond ASCII and a
// name without Latin letters.
INSTANTIATE_TEST_SUITE_P(Texts, OutsideTextTest,
                         ::testing::Values("x\"); DROP TABLE Companies; --",
                                           "x'); DROP TABLE Companies; --", "O'Neil \"The\" Fund",
                                           "100% & 50%_off", "A;B;C", "Zürich Größe Åke",
                                           "株式会社"));
