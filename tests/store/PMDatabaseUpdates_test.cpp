// The data-collection state and results, the provider session and the
// stored volatility curve.
#include <gtest/gtest.h>

#include <cmath>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

// Updates_Defaults creates the single YahooUpdate row with state usDone. Updates_Init then stores
// the requested stages as a mask: 2 for the first flag alone and 6 for both, so the second flag
// adds 4.
TEST_F(PMDatabaseTest, UpdateStateAndRequestedStages) {
  Db().Updates_Defaults();
  // A second call finds the row and adds none, so the defaults can be applied on every start.
  Db().Updates_Defaults();  // one row only
  EXPECT_EQ(Rows("YahooUpdate"), 1);
  EXPECT_EQ(Db().Updates_State(), usDone);

  Db().Updates_Init(true, false);
  EXPECT_EQ(Value("SELECT Updates FROM YahooUpdate"), 2);
  EXPECT_TRUE(Db().Updates_ToDo(yuSymbols));
  EXPECT_FALSE(Db().Updates_ToDo(yuSP500));
  Db().Updates_Init(true, true);
  EXPECT_EQ(Value("SELECT Updates FROM YahooUpdate"), 6);

  // While the state is not usDone the stored mask decides Updates_ToDo, so the stage requested by
  // the second Init call is reported as pending.
  Db().SetUpdateState(usHistorical);
  EXPECT_EQ(Db().Updates_State(), usHistorical);
  EXPECT_TRUE(Db().Updates_ToDo(yuSP500));  // stages stay requested while running
  // Once the state is back to usDone, Updates_ToDo answers false for both stages, although this
  // test never clears the mask.
  Db().SetUpdateState(usDone);
  EXPECT_EQ(Db().Updates_State(), usDone);
  EXPECT_FALSE(Db().Updates_ToDo(yuSymbols));
  EXPECT_FALSE(Db().Updates_ToDo(yuSP500));
}

// Before the row exists the historical stamp reads 0 and the date is invalid; YahooUpdateLoad
// inserts the row on first use.
TEST_F(PMDatabaseTest, LastUpdateTimesAndDate) {
  EXPECT_EQ(Db().Updates_GetLastUpdateHistorical(), 0);
  EXPECT_FALSE(Db().YahooUpdateDate().IsValid());
  TFYahooUpdate u = Db().YahooUpdateLoad();  // creates the row
  EXPECT_EQ(Rows("YahooUpdate"), 1);
  EXPECT_EQ(u.LastUpdate_Historical, 0);

  // The setters stamp local time, so each stored value must fall between these two readings; the
  // 1e-6 margin absorbs rounding of the stored doubles.
  const double before = NowLocal();
  // This setter writes the LastUpdate_Symbols field, as the loop below checks.
  Db().Updates_SetLastUpdateCompanies();
  Db().Updates_SetLastUpdateHistorical();
  Db().Updates_SetLastUpdateSP500();
  const double after = NowLocal();
  u = Db().YahooUpdateLoad();
  for (double t : {u.LastUpdate_Symbols, u.LastUpdate_Historical, u.LastUpdate_SP500Constituents}) {
    EXPECT_GE(t, before - 1e-6);
    EXPECT_LE(t, after + 1e-6);
  }
  EXPECT_EQ(Db().Updates_GetLastUpdateHistorical(), u.LastUpdate_Historical);
  // YahooUpdateDate is the whole-day part of the stored stamp, hence the floor of the later
  // reading.
  EXPECT_EQ(Db().YahooUpdateDate(), TTradeDate::FromDate(std::floor(after)));
}

// An empty list leaves the table as it is. A non-empty list replaces every row and stores the rows
// sorted by symbol, so ZZ, AA, MM come back as AA, MM, ZZ.
TEST_F(PMDatabaseTest, UpdateErrorsReplaceTheTableSortedBySymbol) {
  TUpdateErrorList list;
  Db().UpdateErrorsSave(list);  // empty: nothing happens
  Db().ExecSQL("INSERT INTO UpdateErrors (Symbol) VALUES ('OLD')");
  Db().UpdateErrorsSave(list);
  EXPECT_EQ(Rows("UpdateErrors"), 1);

  // The last field picks the event name: 0 gives history, 1 div and 2 split, so AA (2) reads
  // split, MM (1) div and ZZ (0) history; Parser reads CSV for every row.
  list.Add({"ZZ", -3, 0, "Timeout; \"x\"", 0});
  list.Add({"AA", 0, 404, "Not Found", 2});
  list.Add({"MM", 0, 500, "Internal Server Error", 1});
  Db().UpdateErrorsSave(list);
  // Ordering by rowid shows the order the rows were written in, not a sort applied on reading.
  auto t = Db().GetUniTable(
      "SELECT Symbol,ErrorCode,StatusCode,Reason,Parser,Event FROM UpdateErrors ORDER BY rowid");
  const char* symbols[] = {"AA", "MM", "ZZ"};
  const char* events[] = {"split", "div", "history"};
  for (int i = 0; i < 3; ++i, t->Next()) {
    ASSERT_FALSE(t->Eof());
    EXPECT_EQ(t->FieldAsString(0), symbols[i]);
    EXPECT_EQ(t->FieldAsString(4), "CSV");
    EXPECT_EQ(t->FieldAsString(5), events[i]);
  }
  EXPECT_EQ(Value("SELECT ErrorCode FROM UpdateErrors WHERE Symbol='ZZ'"), -3);
  // The semicolon and double quotes in the reason come back unchanged.
  EXPECT_EQ(Text("SELECT Reason FROM UpdateErrors WHERE Symbol='ZZ'"), "Timeout; \"x\"");
  EXPECT_EQ(Value("SELECT StatusCode FROM UpdateErrors WHERE Symbol='AA'"), 404);
}

TEST_F(PMDatabaseTest, UpdateStatisticsRoundTrip) {
  TFUpdateStatistics s{1, 2, 3, 4.0, {}};
  // With no stored row, loading resets the passed fields to zero rather than leaving 1, 2, 3 and
  // 4.0.
  Db().UpdateStatisticsLoad(s);
  EXPECT_EQ(s.CSVinvoked, 0);
  EXPECT_EQ(s.ReceivedMB, 0);

  Db().UpdateStatisticsSave({9000, 12, 3600, 1234.56, {}});
  // The second save overwrites the first, so one row remains, and the HTML counters are stored as
  // zero.
  Db().UpdateStatisticsSave({9001, 13, 3601, 1234.49, {}});
  EXPECT_EQ(Rows("UpdateStatistics"), 1);
  EXPECT_EQ(Value("SELECT HTMLinvoked + HTMLfailed FROM UpdateStatistics"), 0);
  Db().UpdateStatisticsLoad(s);
  EXPECT_EQ(s.CSVinvoked, 9001);
  EXPECT_EQ(s.CSVfailed, 13);
  EXPECT_EQ(s.ProcesstimeSec, 3601);
  EXPECT_EQ(s.ReceivedMB, 1234);  // stored and read as a whole number
}

// ---------------------------------------------------------------- provider session

struct CookieLoadCase {
  const char* Value;
  const char* Crumb;
  double DaysAgo;  // expiry relative to today
  bool Valid;
  // Printing a case lets gtest show which parameter failed.
  friend std::ostream& operator<<(std::ostream& os, const CookieLoadCase& c) {
    return os << "'" << c.Value << "' '" << c.Crumb << "' " << c.DaysAgo << " days ago";
  }
};

class YahooCookieLoadTest : public PMDatabaseTest,
                            public ::testing::WithParamInterface<CookieLoadCase> {};

TEST_P(YahooCookieLoadTest, KeepsOnlyAValidCookie) {
  const CookieLoadCase& c = GetParam();
  Db().Updates_Defaults();
  // Expires is today minus DaysAgo, so -10 is ten days ahead and 29 or 31 are that many days past.
  Db().ExecSQL("UPDATE YahooUpdate SET Cookie=?, Crumb=?, Expires=?", c.Value, c.Crumb,
               TCookie::Today() - c.DaysAgo);
  TCookie cookie;
  cookie.Value = "stale";
  // The load reports whether the stored cookie is usable; when it is not, the passed cookie is
  // cleared, so "stale" becomes empty.
  EXPECT_EQ(Db().YahooCookieLoad(cookie), c.Valid);
  EXPECT_EQ(cookie.Value, c.Valid ? c.Value : "");
  EXPECT_EQ(cookie.crumb, c.Valid ? c.Crumb : "");
  // Reopening shows the constructor runs the same load and caches its result.
  Reopen();  // the object loads it on opening
  EXPECT_EQ(Db().YahooCookie().Value, c.Valid ? c.Value : "");
}

// A cookie 29 days past its expiry is still accepted and one 31 days past is not; an empty crumb
// or an empty value rejects it in these cases.
INSTANTIATE_TEST_SUITE_P(Cases, YahooCookieLoadTest,
                         ::testing::Values(CookieLoadCase{"B=abc", "crumb", -10, true},
                                           CookieLoadCase{"B=abc", "crumb", 29, true},
                                           CookieLoadCase{"B=abc", "crumb", 31, false},
                                           CookieLoadCase{"B=abc", "", -10, false},
                                           CookieLoadCase{"", "crumb", -10, false}));

// YahooCookieSave compares only the value and crumb with the cached cookie; the Expires=1 marker
// below shows whether a write happened.
TEST_F(PMDatabaseTest, YahooCookieIsWrittenOnlyWhenItChanged) {
  Db().Updates_Defaults();
  const double expires = TCookie::Today() + 100;
  TCookie cookie;
  cookie.Value = "B=first";
  cookie.crumb = "c1";
  cookie.expires = expires;
  Db().YahooCookieSave(cookie, false);
  EXPECT_EQ(Text("SELECT Cookie FROM YahooUpdate"), "B=first");
  EXPECT_EQ(Db().YahooCookie().crumb, "c1");

  // The same value and crumb: no write, even though the expiry differs.
  Db().ExecSQL("UPDATE YahooUpdate SET Expires=1");
  cookie.expires = expires + 5;
  Db().YahooCookieSave(cookie, false);
  EXPECT_EQ(Value("SELECT Expires FROM YahooUpdate"), 1);

  // An invalid cookie is ignored.
  TCookie invalid;
  // This cookie has no crumb, so it counts as invalid and the stored one is kept.
  invalid.Value = "B=bad";
  Db().YahooCookieSave(invalid, false);
  EXPECT_EQ(Text("SELECT Cookie FROM YahooUpdate"), "B=first");

  cookie.crumb = "c2";
  // A changed crumb triggers a write, which also stores the cookie's current expiry, expires + 5.
  Db().YahooCookieSave(cookie, false);
  EXPECT_EQ(Text("SELECT Crumb FROM YahooUpdate"), "c2");
  EXPECT_DOUBLE_EQ(Db().GetUniTable("SELECT Expires FROM YahooUpdate")->FieldAsDouble(0),
                   expires + 5);

  // Clearing stores an empty value and crumb.
  Db().YahooCookieSave(cookie, true);
  EXPECT_EQ(Text("SELECT Cookie || Crumb FROM YahooUpdate"), "");
  // With the clear flag the cached cookie is emptied along with the row.
  EXPECT_TRUE(Db().YahooCookie().Value.empty());
}

// ---------------------------------------------------------------- volatility

TEST_F(PMDatabaseTest, VolatilityNeedsTenPoints) {
  TPointSeries series;
  // Nine points, with X from 2000 in steps of 0.5 and Y in steps of 1.25. Both steps are exact
  // binary fractions, so the round trip can compare with EXPECT_EQ.
  for (int i = 0; i < 9; ++i) series.Add(2000 + i * 0.5, i * 1.25);
  Db().ExecSQL("INSERT INTO Volatility VALUES (1, 1)");
  // Fewer than ten points is refused, and the existing row (1, 1) stays untouched.
  EXPECT_FALSE(Db().VolatilitySave(series));
  EXPECT_EQ(Rows("Volatility"), 1);
  series.Add(2004.5, 11.25);
  // With ten points the table is replaced: the old row is gone and ten rows remain.
  EXPECT_TRUE(Db().VolatilitySave(series));
  EXPECT_EQ(Rows("Volatility"), 10);
  TPointSeries back;
  // The stray point shows that loading replaces the series rather than appending to it.
  back.Add(7, 7);
  ASSERT_TRUE(Db().VolatilityLoad(back));
  ASSERT_EQ(back.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(back[i].X, series[i].X);
    EXPECT_EQ(back[i].Y, series[i].Y);
  }
  Db().ClearTable(TDBTables::dtVolatility);
  // An empty table makes the load fail and leaves the series empty.
  EXPECT_FALSE(Db().VolatilityLoad(back));
  EXPECT_EQ(back.Count(), 0);
}
