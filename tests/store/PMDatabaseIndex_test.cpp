// The index weeks of the SP500 table.
#include <gtest/gtest.h>

#include "PMDatabaseFixture.h"

using namespace orv;
using orvtest::PMDatabaseTest;

namespace {

// Builds ACount weeks whose values grow with the week number. Odd weeks trade all five days and
// end on day 5, and even weeks trade Monday to Thursday and end on day 4.
TSP500WeekData Weeks(int ACount) {
  TSP500WeekData data;
  data.Reset(ACount);
  for (int w = 0; w < ACount; ++w) {
    TSP500WeekRecord& r = data.Week[static_cast<std::size_t>(w)];
    r.SP500M = 100 + w;
    r.DJIAM = 700 + w;
    r.SP500F = 101.5 + w;
    r.DJIAF = 701.5 + w;
    r.TradingDays = w % 2 ? 31 : 15;  // odd weeks full, even weeks Monday to Thursday
    r.FirstTradingDay = 1;
    r.Last_TradingDay = w % 2 ? 5 : 4;
  }
  return data;
}

}  // namespace

TEST_F(PMDatabaseTest, SP500RoundTrip) {
  TSP500WeekData data;
  // On an empty table the load returns false with Count 0, and the last week is 0.
  EXPECT_FALSE(Db().SP500Load(data));
  EXPECT_EQ(data.Count, 0);
  EXPECT_EQ(Db().SP500LastWeek(), 0);

  Db().SP500Save(TSP500WeekData());  // nothing to write
  EXPECT_EQ(Rows("SP500"), 0);

  const TSP500WeekData saved = Weeks(6);
  Db().SP500Save(saved);
  // Weeks are keyed by idWeek, so a second save replaces them. The last week is the highest id, 5.
  Db().SP500Save(saved);  // replaces, no duplicate weeks
  EXPECT_EQ(Rows("SP500"), 6);
  EXPECT_EQ(Db().SP500LastWeek(), 5);
  // Week 1's last trading day is its Friday: 29 December 1961.
  EXPECT_EQ(Text("SELECT Friday FROM SP500 WHERE idWeek=1"), "19611229");
  // Week 2 is even, so its last trading day 4 puts the date on its Thursday.
  EXPECT_EQ(Text("SELECT Friday FROM SP500 WHERE idWeek=2"), "19620104");  // a Thursday

  // A week without a last trading day names the Sunday before it, week 0 too.
  TSP500WeekData open = Weeks(2);
  // With no last trading day, each week's date falls on the preceding Sunday. Week 1's is seven
  // days after week 0's.
  open.Week[0].Last_TradingDay = 0;
  open.Week[1].Last_TradingDay = 0;
  Db().SP500Save(open);
  EXPECT_EQ(Text("SELECT Friday FROM SP500 WHERE idWeek=0"), "19611217");
  EXPECT_EQ(Text("SELECT Friday FROM SP500 WHERE idWeek=1"), "19611224");
  // Writes the original weeks back so the round trip compares against them.
  Db().SP500Save(saved);

  ASSERT_TRUE(Db().SP500Load(data));
  ASSERT_EQ(data.Count, 6);
  ASSERT_EQ(data.Week.size(), 6u);
  for (int w = 0; w < 6; ++w) {
    const TSP500WeekRecord& a = saved.Week[static_cast<std::size_t>(w)];
    const TSP500WeekRecord& b = data.Week[static_cast<std::size_t>(w)];
    EXPECT_EQ(b.SP500M, a.SP500M);
    EXPECT_EQ(b.DJIAM, a.DJIAM);
    EXPECT_EQ(b.SP500F, a.SP500F);
    EXPECT_EQ(b.DJIAF, a.DJIAF);
    EXPECT_EQ(b.TradingDays, a.TradingDays);
    EXPECT_EQ(b.FirstTradingDay, a.FirstTradingDay);
    EXPECT_EQ(b.Last_TradingDay, a.Last_TradingDay);
  }
}

TEST_F(PMDatabaseTest, SP500LoadReportsMissingMondayValues) {
  Db().SP500Save(Weeks(4));
  Db().ExecSQL("UPDATE SP500 SET USPM=0 WHERE idWeek=2");
  TSP500WeekData data;
  // A zero Monday value in any week makes the load return false, yet every row is still read.
  EXPECT_FALSE(Db().SP500Load(data));
  EXPECT_EQ(data.Count, 4);  // all weeks are loaded all the same
  EXPECT_EQ(data.Week[3].SP500M, 103);
}

TEST_F(PMDatabaseTest, SP500LoadLeavesGapsAsClearedWeeks) {
  // Weeks 1 and 2 have no rows. Count is the highest idWeek plus one, so it is 4, and the missing
  // weeks load cleared.
  Db().ExecSQL(
      "INSERT INTO SP500 (idWeek, TradingDays, USPF, DJIA, USPM, DJIAM) VALUES "
      "(0, 31, 1, 2, 3, 4), (3, 31, 5, 6, 7, 8)");
  TSP500WeekData data;
  EXPECT_TRUE(Db().SP500Load(data));
  ASSERT_EQ(data.Count, 4);
  EXPECT_EQ(data.Week[1].TradingDays, 0);
  EXPECT_EQ(data.Week[3].DJIAM, 8);
}

TEST_F(PMDatabaseTest, SP500ReadsTheBackupWhileItExists) {
  Db().SP500Save(Weeks(3));
  ASSERT_TRUE(Db().BackupCreate(TDBTables::dtSP500));
  // While the backup exists, the last week and the load read it: three weeks ending at week 2.
  // After it is destroyed, the table's week 9 shows.
  Db().SP500Save(Weeks(10));
  EXPECT_EQ(Db().SP500LastWeek(), 2);
  TSP500WeekData data;
  EXPECT_TRUE(Db().SP500Load(data));
  EXPECT_EQ(data.Count, 3);
  // The last trading day is always read from the table itself.
  EXPECT_EQ(Db().SP500LastTradingday(), TTradeDate::Date(9, 5));
  Db().BackupDestroy(TDBTables::dtSP500);
  EXPECT_EQ(Db().SP500LastWeek(), 9);
}

struct LastDayCase {
  int Week;
  int TradingDays;
  int ExpectedDay;  // weekday of the answer, 0 for the empty date
  friend std::ostream& operator<<(std::ostream& os, const LastDayCase& c) {
    return os << "week " << c.Week << " days " << c.TradingDays;
  }
};

class SP500LastTradingdayTest : public PMDatabaseTest,
                                public ::testing::WithParamInterface<LastDayCase> {};

// The answer is the highest weekday set in TradingDays of the highest week. For example, 10 has
// Tuesday and Thursday set, so the answer is day 4. Zero days and week 0 both give the empty date.
TEST_P(SP500LastTradingdayTest, HighestTradingWeekdayOfTheLastWeek) {
  const LastDayCase& c = GetParam();
  // A full week just before the one tested shows that only the last week counts.
  Db().ExecSQL("INSERT INTO SP500 (idWeek, TradingDays) VALUES (?, 31)", c.Week - 1);
  Db().ExecSQL("INSERT INTO SP500 (idWeek, TradingDays) VALUES (?, ?)", c.Week, c.TradingDays);
  const TTradeDate expected = c.ExpectedDay
                                  ? TTradeDate::Date(static_cast<std::uint16_t>(c.Week),
                                                     static_cast<std::uint8_t>(c.ExpectedDay))
                                  : TTradeDate();
  EXPECT_EQ(Db().SP500LastTradingday(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SP500LastTradingdayTest,
                         ::testing::Values(LastDayCase{3000, 31, 5},  // full week: Friday
                                           LastDayCase{3000, 15, 4},  // Monday to Thursday
                                           LastDayCase{3000, 1, 1},   // Monday only
                                           LastDayCase{3000, 10, 4},  // Tuesday and Thursday
                                           LastDayCase{3000, 0, 0},   // no trading day
                                           LastDayCase{0, 31, 0}));   // week 0

TEST_F(PMDatabaseTest, SP500LastTradingdayOfAnEmptyTable) {
  // An empty table yields a date that is not valid.
  EXPECT_FALSE(Db().SP500LastTradingday().IsValid());
}

TEST_F(PMDatabaseTest, SP500SaveOfTheLastTradingDay) {
  Db().SP500Save(Weeks(3));
  // Writes last trading day 3 into an existing week. A week with no row is ignored, not inserted.
  Db().SP500Save(3, 2);
  Db().SP500Save(3, 77);  // no such week: nothing
  EXPECT_EQ(Value("SELECT LastTradingDay FROM SP500 WHERE idWeek=2"), 3);
  EXPECT_EQ(Rows("SP500"), 3);
}
