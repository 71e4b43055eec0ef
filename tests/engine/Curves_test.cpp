/*
 * Checks the curve table through its lookups. TCurveParam::CreateRec fills a record whose day,
 * investment and weighting follow the curve, keeps the two series pointers it is given and leaves
 * OWRatios null. Curves that have no such parameters throw a message naming the curve. The name,
 * colour and info lookups are checked on a few entries, with CurveInfo refusing an index past the
 * table.
 */
#include "engine/Curves.h"

#include <gtest/gtest.h>

#include <string>

using namespace orv;

// Monday curves take FTDoW, while Friday curves take LTDoW, as do the S&P 500 and random curves;
// PW curves weight by price and the OW curve uses twOptimized.
TEST(Curves, CreateRecTakesDayInvestmentAndWeightingFromTheCurve) {
  struct {
    TCurve Curve;
    TTradingDays Day;
    TInvestment Investment;
    TWeighting Weighting;
  } cases[] = {
      {tcCompFridayEW, LTDoW, tiCompound, twEqual},
      {tcCompMondayEW, FTDoW, tiCompound, twEqual},
      {tcCompPW, FTDoW, tiCompound, twPrice},
      {tcCompRandom500, LTDoW, tiCompound, twEqual},
      {tcCompSP500, LTDoW, tiCompound, twEqual},
      {tcConstMondayCashEW, FTDoW, tiConstant, twEqual},
      {tcConstMondayStockEW, FTDoW, tiConstant, twEqual},
      {tcConstMondayCashPW, FTDoW, tiConstant, twPrice},
      {tcConstMondayStockPW, FTDoW, tiConstant, twPrice},
      {tcConstMondayCashOW, FTDoW, tiConstant, twOptimized},
      {tcConstFridayCashEW, LTDoW, tiConstant, twEqual},
  };
  TPointSeries cash, invest;
  for (const auto& c : cases) {
    SCOPED_TRACE(CurveLongName(c.Curve));
    // The same two empty series serve every case, since only their addresses are compared.
    const TCurveParam p = TCurveParam::CreateRec(c.Curve, &cash, &invest);
    EXPECT_EQ(p.Curve, c.Curve);
    EXPECT_EQ(p.Day, c.Day);
    EXPECT_EQ(p.Investment, c.Investment);
    EXPECT_EQ(p.Weighting, c.Weighting);
    EXPECT_EQ(p.CashSeries, &cash);
    EXPECT_EQ(p.InvestSeries, &invest);
    EXPECT_EQ(p.OWRatios, nullptr);
  }
}

TEST(Curves, CreateRecRefusesTheCurvesWithoutParameters) {
  struct {
    TCurve Curve;
    const char* Message;
  } cases[] = {
      {tcConstMondayStockOW, "TCurveParam.CreateRec failed to initialize Curve Opt.W"},
      {tcConstCashVeVBenchmark,
       "TCurveParam.CreateRec failed to initialize Curve VeV Benchmark[] (M)"},
      {tcConstStockVeVBenchmark,
       "TCurveParam.CreateRec failed to initialize Curve VeV Benchmark[] (M)"},
  };
  for (const auto& c : cases) {
    try {
      // Null series are passed here, and reaching the next line means no exception was thrown.
      TCurveParam::CreateRec(c.Curve, nullptr, nullptr);
      ADD_FAILURE() << "no exception for curve " << int(c.Curve);
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

TEST(Curves, NamesAndColoursOfTheTable) {
  EXPECT_STREQ(CurveLongName(tcConstMondayStockPW), "Monday PrW NLV const.");
  EXPECT_STREQ(CurveShortName(tcCompRandom500), "Random# (F)");
  EXPECT_EQ(CurveColour(tcCompPW), 0xFF00008Bu);
  EXPECT_EQ(CurveColour(tcConstFridayCashEW), 0xFF008000u);
  // CurveCount is one past the last curve, so this lookup throws std::out_of_range.
  EXPECT_THROW(CurveInfo(static_cast<TCurve>(CurveCount)), std::out_of_range);
}
