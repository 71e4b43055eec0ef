// The last portfolio of a back test as the portfolio area shows it and the
// export writes it, worked by hand on small in-memory quotes.
#include "analysis/PortfolioLatest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/MemoryLookup.h"
#include "engine/WalletTestData.h"
#include "support/TestEnv.h"

using namespace orv;
using orvtest::kWeek;

namespace {

// Each row pins TPortfolioGridMetrics::Of for a stock count and the custom-ratio flag. Visible
// rows stop at 20, so 25 stocks show 20 rows and scroll over 25 - 20 = 5. The height is 21 per row
// plus 25, for example 8 * 21 + 25 = 193 or 20 * 21 + 25 = 445, and 25 with no stocks. The ratio
// column widens the grid from 185 to 235 and adds a fourth visible column.
TEST(PortfolioGridMetrics, HeightsWidthsAndScrollRanges) {
  struct {
    const char* Name;
    int Count;
    bool Custom;
    int Rows, Height, Width, Cols;
    bool Scroll;
    int ScrollMax;
  } cases[] = {
      {"8 stocks, no ratios", 8, false, 8, 8 * 21 + 25, 185, 3, false, 0},
      {"8 stocks, ratios", 8, true, 8, 193, 235, 4, false, 0},
      {"20 stocks fill the grid", 20, false, 20, 445, 185, 3, false, 0},
      {"25 stocks scroll 0..5", 25, true, 20, 445, 235, 4, true, 5},
      {"no stocks", 0, false, 0, 25, 185, 3, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPortfolioGridMetrics m = TPortfolioGridMetrics::Of(c.Count, c.Custom);
    EXPECT_EQ(m.VisibleRows, c.Rows);
    EXPECT_EQ(m.Height, c.Height);
    EXPECT_EQ(m.Width, c.Width);
    EXPECT_EQ(m.VisibleCols, c.Cols);
    EXPECT_EQ(m.ScrollVisible, c.Scroll);
    EXPECT_EQ(m.ScrollMax, c.ScrollMax);
    // The small scroll step is 10 in every case, whether or not the bar shows.
    EXPECT_EQ(m.ScrollSmallChange, 10);
  }
}

// The fixture builds a calendar reaching 20 weeks past kWeek, six symbols in a fixed order (the
// tests expect member id 2 to read "CCC"), and in-memory quotes that each test fills before
// calling Init.
class LatestPortfolioTest : public ::testing::Test {
 protected:
  static constexpr int Week = kWeek + 8;  // the last rebalancing week

  void SetUp() override {
    // kWeek + 20 keeps the Monday after Week and the next rebalancing date inside the calendar;
    // the split test builds a second calendar that ends at Week instead.
    orvtest::Calendar(FIndex, kWeek + 20);
    for (const char* s : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"}) FSymbols.Add(std::string(s));
  }
  // Every plan gets the same name and a 35 % hedge ratio, which is where the -0.35 short ratios
  // below come from.
  TFGameplans Plan(int APFSize, int AHP, TTrade ATrade) {
    TFGameplans p = orvtest::Plan(APFSize, AHP, ATrade);
    p.Name = "Plan";
    p.Risks.HedgeRatio = 35;
    return p;
  }
  // Each call re-initialises FLatest at the fixed Week from the fixture's quotes, index and
  // symbols. APerStock is the dollar amount behind each share number, and ARatios, when given,
  // supplies the optimised weights.
  void Init(const TFGameplans& APlan, const TPortfolio& APortfolio, double APerStock = 1000,
            const TOWRatios* ARatios = nullptr) {
    FLatest.Initialize(APlan, &APortfolio, Week, FQuotes, FIndex, FSymbols, APerStock, ARatios);
  }

  TSnP500 FIndex;
  orvtest::TMemQuotes FQuotes;
  TSymbolLookupList FSymbols;
  TLatestPortfolio FLatest;
};

// With a 4-week holding period the portfolio of Week's Friday is current from Monday of Week + 1,
// and the next one is due on Monday of Week + 5. NextDue is true from the Friday of Week + 4 on,
// and false for an earlier or unknown provider end date.
TEST_F(LatestPortfolioTest, RebalancingDatesAndDueColour) {
  const TFGameplans plan = Plan(2, 4, ttLong);
  std::unique_ptr<TPortfolio> picks(orvtest::Picks({0, 1}));
  const TTradeDate friday = TTradeDate::Date(Week + 4, 5);  // the next rebalancing Friday
  struct {
    const char* Name;
    TTradeDate ProviderEnd;
    bool Due;
  } cases[] = {
      {"provider end on the Friday: red", friday, true},
      {"a day earlier: black", friday - 1u, false},
      {"later: red", friday + 3u, true},
      {"unknown end date: black", TTradeDate(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The end date is set before each Init, so each case is a fresh initialisation on the same
    // picks.
    FIndex.SetProviderEndDate(c.ProviderEnd);
    Init(plan, *picks);
    EXPECT_EQ(FLatest.PortfolioDate(), TTradeDate::Date(Week, 5));
    EXPECT_EQ(FLatest.CurrentText(), TTradeDate::Date(Week + 1, 1).AsDateString());
    EXPECT_EQ(FLatest.NextText(), TTradeDate::Date(Week + 5, 1).AsDateString());
    EXPECT_EQ(FLatest.NextDue(), c.Due);
  }
  // Week 2018 is the week of Monday 21 August 2000.
  EXPECT_EQ(FLatest.CurrentText(), "28 Aug 2000");
  EXPECT_EQ(FLatest.NextText(), "25 Sep 2000");

  // An infinite holding period has no next date: the text is empty and never due, even with the
  // end date on the Friday that was red above, while the current date stays the same.
  TFGameplans hold = plan;
  hold.Risks.HoldingInfinite = true;
  FIndex.SetProviderEndDate(friday);
  Init(hold, *picks);
  EXPECT_EQ(FLatest.NextText(), "");
  EXPECT_FALSE(FLatest.NextDue());
  EXPECT_EQ(FLatest.CurrentText(), "28 Aug 2000");
}

// The same close on Friday and Monday means no split factor applies. Long ratios are 1.00 and
// short ones minus the hedge ratio. Shares are ratio * 1000 / price, truncated: 1000 / 10 = 100,
// 1000 / 20 = 50, -350 / 50 = -7.
TEST_F(LatestPortfolioTest, LongShortRatiosAndShareNumbers) {
  // Ranks 0, 1 long, 2, 3 short; 1000 dollars per stock, hedge ratio 35 %.
  const double friday[] = {10, 20, 50, 7};
  for (int m = 0; m < 4; ++m) {
    FQuotes.Price(m, Week, friday[m]);
    FQuotes.Price(m, Week + 1, friday[m]);
  }
  std::unique_ptr<TPortfolio> picks(orvtest::Picks({0, 1, 2, 3}));
  Init(Plan(4, 1, ttLongShort), *picks);
  ASSERT_EQ(FLatest.Count(), 4);
  const char* ratio[] = {"1.00", "1.00", "-0.35", "-0.35"};
  const char* number[] = {"100", "50", "-7", "-50"};  // -0.35 * 1000 / 7 = -50
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(FLatest.Ratio(k, twEqual), ratio[k]) << k;
    EXPECT_EQ(FLatest.Number(k, twEqual), number[k]) << k;
  }
  EXPECT_EQ(FLatest.Symbol(2), "CCC");
  // Without ratios there is no optimised column and no objective.
  EXPECT_EQ(FLatest.Ratio(0, twOptimized), "");
  EXPECT_EQ(FLatest.Number(0, twOptimized), "");
  // Without optimal ratios only equal and price weighting are offered, combined as WeightingBit
  // flags.
  EXPECT_EQ(FLatest.WeightingOptions(), WeightingBit(twEqual) | WeightingBit(twPrice));
  EXPECT_EQ(FLatest.ObjectiveText(), "");
}

TEST_F(LatestPortfolioTest, ShortHalfOfAPartlyFilledPortfolioKeepsItsRanks) {
  // Six slots (three long, three short) but two picks on each side: the
  // first short pick sits at list position 2 with rank 3.
  for (int m = 0; m < 4; ++m) FQuotes.Price(m, Week, 10);
  auto picks = std::make_unique<TPortfolio>();
  const TRank ranks[] = {0, 1, 3, 4};
  // The second field of each item is its rank, which decides the side, and the third is the member
  // id taken from the loop index.
  for (int m = 0; m < 4; ++m) picks->Add(TPortfolioItem{-1, ranks[m], static_cast<TMemID>(m)});
  Init(Plan(6, 1, ttLongShort), *picks);
  EXPECT_EQ(FLatest.Ratio(1, twEqual), "1.00");
  EXPECT_EQ(FLatest.Ratio(2, twEqual), "-0.35");
  // -0.35 * 1000 / 10 = -35.
  EXPECT_EQ(FLatest.Number(2, twEqual), "-35");
}

TEST_F(LatestPortfolioTest, NumbersUseTheMondaySplitOnlyWhenTheMondayIsKnown) {
  // A 2-for-1 split takes effect on the Monday after the portfolio week.
  FQuotes.Price(0, Week, 40, 1);
  FQuotes.Price(0, Week + 1, 20, 2);
  std::unique_ptr<TPortfolio> picks(orvtest::Picks({0}));
  Init(Plan(1, 1, ttLong), *picks);
  EXPECT_TRUE(FLatest.MondayAvailable());
  EXPECT_EQ(FLatest.Number(0, twEqual), "50");  // 1000 / 40 * 2

  // Initialize is called directly because Init always passes FIndex.
  TSnP500 shortIndex;  // the calendar ends with the portfolio week
  orvtest::Calendar(shortIndex, Week);
  FLatest.Initialize(Plan(1, 1, ttLong), picks.get(), Week, FQuotes, shortIndex, FSymbols, 1000,
                     nullptr);
  EXPECT_FALSE(FLatest.MondayAvailable());
  EXPECT_EQ(FLatest.Number(0, twEqual), "25");  // the Friday close alone
}

// Both a zero and a missing Friday price leave the share number empty while the ratio still shows.
// GetPortfolio writes a header line, then one line per stock with the number field empty for
// these.
TEST_F(LatestPortfolioTest, NoNumberWithoutAUsableFridayPrice) {
  FQuotes.Price(0, Week, 0);  // a zero price would divide by zero
  FQuotes.Missing(1, Week);
  FQuotes.Price(2, Week, 33);
  std::unique_ptr<TPortfolio> picks(orvtest::Picks({0, 1, 2}));
  Init(Plan(3, 1, ttLong), *picks);
  EXPECT_EQ(FLatest.Number(0, twEqual), "");
  EXPECT_EQ(FLatest.Number(1, twEqual), "");
  EXPECT_EQ(FLatest.Number(2, twEqual), "30");  // 1000 / 33 = 30.3, truncated
  EXPECT_EQ(FLatest.Ratio(0, twEqual), "1.00");
  const std::vector<std::string> lines = FLatest.GetPortfolio(twEqual);
  const std::vector<std::string> expected = {"Symbol,Ratio,Number", "AAA,1.00,", "BBB,1.00,",
                                             "CCC,1.00,30"};
  EXPECT_EQ(lines, expected);
}

// The single weight list starts at kWeek with a 52-week interval, and at Week it gives 1.50 to the
// first stock and 0.5 * 1000 / 10 = 50 shares to the second.
TEST_F(LatestPortfolioTest, OptimalRatiosAddTheColumnAndTheObjective) {
  for (int m = 0; m < 2; ++m) FQuotes.Price(m, Week, 10);
  TOWRatios ratios;
  ratios.FirstWeek = kWeek;
  ratios.IntervalWeeks = 52;
  auto weights = std::make_unique<TSingleList>();
  weights->Add(1.5f);
  weights->Add(0.5f);
  ratios.Add(std::move(weights));
  TFGameplans plan = Plan(2, 1, ttLong);
  // Selecting the weighting with the reward criterion is what makes the objective text appear.
  plan.Risks.Weighting.IsSelected = true;
  plan.Risks.Weighting.Criterion = tcReward;
  std::unique_ptr<TPortfolio> picks(orvtest::Picks({0, 1}));
  Init(plan, *picks, 1000, &ratios);
  EXPECT_EQ(FLatest.ObjectiveText(), "Investment objective: Maximize Reward");
  EXPECT_TRUE(FLatest.WeightingOptions() & WeightingBit(twOptimized));
  EXPECT_EQ(FLatest.Ratio(0, twOptimized), "1.50");
  EXPECT_EQ(FLatest.Number(1, twOptimized), "50");
}

// A field with a comma or quote is enclosed in quotes with inner quotes doubled, the date is
// written as yyyymmdd, and a blank line comes before the portfolio lines. In file names, both '/'
// and '.' become '#'.
TEST(LatestPortfolioFile, LayoutQuotingAndName) {
  const std::string text = LatestPortfolioText("Best, \"EPS\"", TTradeDate::Date(2018, 5), twPrice,
                                               {"Symbol,Ratio,Number", "AAA,1.20,33"});
  EXPECT_EQ(text,
            "Gameplan,\"Best, \"\"EPS\"\"\"\n"
            "Date,20000825\n"
            "Weighting,Price weighted\n"
            "\n"
            "Symbol,Ratio,Number\n"
            "AAA,1.20,33\n");
  EXPECT_EQ(LatestPortfolioFileName("Tech/Growth", "20000825"), "Tech#Growth_20000825.csv");
  EXPECT_EQ(LatestPortfolioFileName("..", "20000825"), "##_20000825.csv");
}

// WriteTextFile writes the bytes unchanged, so the text reads back in binary as UTF-8. A path into
// folders that do not exist throws std::runtime_error with that path in its message.
TEST(LatestPortfolioFile, WriteErrorsNameThePath) {
  orvtest::TTempDir dir;
  const std::string ok = dir.File("Plan_20000825.csv");
  WriteTextFile(ok, "Gameplan,Ä\n");
  std::ifstream f(ok, std::ios::binary);
  std::stringstream back;
  back << f.rdbuf();
  EXPECT_EQ(back.str(), "Gameplan,\xC3\x84\n");  // UTF-8, no conversion
  const std::string bad = dir.File("missing/folder/x.csv");
  try {
    WriteTextFile(bad, "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
  }
}

}  // namespace
