// The timing views inside the performance tab: the toggles start as the
// option bits say, flip the views and store the bits; table 3 starts with
// dashes; nothing is calculated without a back test.
#include "app/PerformanceTiming.h"

#include <gtest/gtest.h>

#include <QChartView>
#include <QComboBox>
#include <QRadioButton>

#include "app/Performance.h"
#include "engine/Quotes.h"
#include "marketdata/SnP500.h"
#include "store/KovoTables.h"
#include "store/PMDatabase.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

TEST(PerformanceTiming, TogglesFollowAndStoreTheOptionBits) {
  orvtest::TTempDir dir;
  const std::string path = dir.File("timing.db3");
  ASSERT_EQ(TKovoTables::Execute(path, false), TKovoTableError::deInitialized);
  TPMDatabase db(path);
  TQuotesManager quotes(&db);
  TSnP500 index;
  struct {
    bool Timing, Returns, Second, MAR;
  } cases[] = {{false, false, false, false}, {true, true, true, true}, {true, false, false, true}, {false, true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Timing) + std::to_string(c.Returns) + std::to_string(c.Second) + std::to_string(c.MAR));
    TGUIOptions& o = db.SettingsUI().GUIOptions;
    o.SetIndex(TPerformanceTiming::kMarketTimingBit, c.Timing);
    o.SetIndex(TPerformanceTiming::kReturnsBit, c.Returns);
    o.SetIndex(TPerformanceTiming::kTimingCurveBit, c.Second);
    o.SetIndex(TPerformanceTiming::kTimingMARBit, c.MAR);
    TPerformance perf(db, quotes, index);
    {
      TPerformanceTiming t(perf, db);
      EXPECT_EQ(t.MarketTiming()->isHidden(), !c.Timing);
      EXPECT_EQ(perf.Chart(ctCompound)->isHidden(), c.Timing);
      EXPECT_EQ(perf.MarketTimingStatistics()->isHidden(), !c.Timing);
      EXPECT_EQ(perf.CompoundStatistics()->isHidden(), c.Timing);
      EXPECT_EQ(t.CompoundButton()->text(), c.Timing ? "compound" : "market timing");
      EXPECT_EQ(t.ReturnDistribution()->isHidden(), !c.Returns);
      EXPECT_EQ(perf.Chart(ctPickCount)->isHidden(), c.Returns);
      EXPECT_EQ(t.ReturnsButton()->text(), c.Returns ? "picks" : "returns");
      EXPECT_EQ(t.MarketTiming()->ActiveCurveIndex(), c.Second);
      EXPECT_EQ(t.MarketTiming()->ActiveOption(), c.MAR);
      // Restoring the options stored nothing else and started nothing.
      EXPECT_FALSE(t.MarketTiming()->Calculating());
      EXPECT_EQ(perf.Grid().Text(301), "Market timing");
      EXPECT_EQ(perf.Grid().Text(302), "curve name");
      EXPECT_EQ(perf.Grid().Text(343), "-");

      t.CompoundButton()->click();
      EXPECT_EQ(t.MarketTiming()->isHidden(), c.Timing);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kMarketTimingBit), !c.Timing);
      t.ReturnsButton()->click();
      EXPECT_EQ(t.ReturnDistribution()->isHidden(), c.Returns);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kReturnsBit), !c.Returns);
      // No back test: a curve pick calculates nothing, but the choice is kept.
      t.MarketTiming()->CurveSelect()->setCurrentIndex(c.Second ? 0 : 1);
      EXPECT_FALSE(t.MarketTiming()->Calculating());
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kTimingCurveBit), !c.Second);
      t.MarketTiming()->SetActiveOption(!c.MAR);
      EXPECT_EQ(o.GetIndex(TPerformanceTiming::kTimingMARBit), !c.MAR);
      EXPECT_EQ(t.WorstRunPanel(), nullptr);
      // Without a worst-run panel: the volatility chart only, no button.
      EXPECT_TRUE(t.VolatilityButton()->isHidden());
      EXPECT_TRUE(t.RunChart()->isHidden());
      EXPECT_FALSE(perf.Chart(ctVolatility)->isHidden());
    }
    // Freed before the tab, its views are gone from the tab's areas.
    EXPECT_TRUE(perf.CompoundArea()->findChildren<TMarketTiming*>().isEmpty());
  }
}

}  // namespace
