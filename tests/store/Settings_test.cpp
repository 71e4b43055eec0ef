/*
 * Checks the settings value types: how TGUIOptions packs into one integer, the defaults from
 * SettingsDefault, and which edits SettingsChanged counts as a change.
 */
#include "store/Settings.h"

#include <gtest/gtest.h>

using namespace orv;

TEST(GUIOptions, StoredIntegerSplitsIntoBitsAndCurve) {
  TGUIOptions d = TGUIOptions::Default();
  // 343810 is 5 * 65536 for the curve plus bits 1 and 8 to 13, which sum to 2 + 16128 = 16130. The
  // loop below checks each bit.
  EXPECT_EQ(d.AsInteger(), 343810);
  TGUIOptions o = TGUIOptions::FromInteger(343810);
  EXPECT_EQ(o.WorstRunCurve, 5);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(o.GetIndex(i), i == 1 || (i >= 8 && i <= 13)) << i;
  o.SetIndex(16, true);  // ignored
  EXPECT_FALSE(o.GetIndex(16));
  EXPECT_EQ(o, d);
  o.SetIndex(1, false);
  o.SetIndex(15, true);
  EXPECT_EQ(TGUIOptions::FromInteger(o.AsInteger()), o);
  // Clear drops every bit but keeps the curve, so only 5 * 65536 remains.
  o.Clear();
  EXPECT_EQ(o.AsInteger(), 5 * 65536);
}

TEST(Settings, DefaultsAndChangeDetection) {
  TFSettings s = SettingsDefault();
  EXPECT_EQ(s.Version, "4.1");
  EXPECT_EQ(s.HistoryStart.AsDate(), 22633);
  EXPECT_FLOAT_EQ(s.RiskFreeRate, 0.0266f);
  EXPECT_EQ(s.VolatilitySmoothing, 14);
  EXPECT_EQ(s.ADTLdays, 20);
  EXPECT_EQ(s.MaximumVoid, 55);
  EXPECT_EQ(s.HistoricalThreads, 20);
  EXPECT_EQ(s.ReferenceSymbolName, "S&P500");
  EXPECT_TRUE(s.QuotesMAR);
  EXPECT_NE(s.URL_SP500.find("/wiki/List_of_S%26P_500_companies"), std::string::npos);

  struct {
    float Rate;
    int Threads;
    bool Changed;
  } cases[] = {
      {0.0266f, 20, false},
      {0.0270f, 20, false},  // under half a point: not a change
      {0.0320f, 20, true},
      {0.0266f, 21, true},
  };
  // Each case copies the defaults and changes only the rate and thread count, so any reported
  // change comes from those two fields.
  for (const auto& c : cases) {
    TFSettings n = s;
    n.RiskFreeRate = c.Rate;
    n.HistoricalThreads = c.Threads;
    EXPECT_EQ(SettingsChanged(s, n), c.Changed) << c.Rate << " " << c.Threads;
  }
  // A default TFSettingsUI carries the same packed options as TGUIOptions::Default.
  TFSettingsUI ui;
  EXPECT_EQ(ui.Symbol, "AAPL");
  EXPECT_EQ(ui.GUIOptions.AsInteger(), 343810);
}
