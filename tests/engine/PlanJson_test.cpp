/*
 * Checks the JSON form of a gameplan. The writer emits every field under its dotted record path,
 * in record order, and writes enums by name and dates as text. Export, import and export again
 * give identical text, with or without a broker section, and absent keys take the defaults for a
 * given history end. Malformed input raises EPlanFile with a message naming the key path at fault.
 * Flatten turns parsed output into dotted paths for order checks, and SomePlan supplies a plan
 * whose sections are all set away from the defaults.
 */
#include "engine/PlanJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace orv;

namespace {

// The history end handed to the defaults. Tests expect a plan built from missing keys to end its
// backtest here.
const TTradeDate kHistoryEnd(22000);

// Recurses only into objects, so arrays such as the filter lists count as single leaf keys.
// Iterating an ordered_json keeps the text's key order, so the collected list mirrors the writer's
// output order.
void Flatten(const nlohmann::ordered_json& j, const std::string& APrefix,
             std::vector<std::string>& AKeys) {
  for (const auto& item : j.items()) {
    const std::string key = APrefix.empty() ? item.key() : APrefix + "." + item.key();
    if (item.value().is_object())
      Flatten(item.value(), key, AKeys);
    else
      AKeys.push_back(key);
  }
}

// The quotes inside the name exercise string escaping on export and import.
TFGameplans SomePlan() {
  TFGameplans p = TFGameplans::Defaults(kHistoryEnd);
  p.Name = "Reversion \"12\"";
  p.WatchlistName = "Tech";
  // The fields are set by position, in the order the watchlist record declares them.
  p.Watchlist = {0, true, true, {0x0F0F, 0x0006, 0x7FFFFFFE}, true, false};
  p.Rules.ADTL = TKovoSelectValues::Create(true, 0.1f, 2500.75f, srAboveMin, DESC, 20);
  // The very small maximum makes the derived margin checked after import tiny.
  p.Rules.TREND = TKovoSelectValues::Create(true, -33.3f, 1e-7f, srBelowMax, ASC, 3);
  p.Rules.WeeksInTrend = 8;
  p.Rules.SurvivalTurns = {true, false, true, true, 12, 3, true};
  p.Risks.PFSize = 10;
  p.Risks.HoldingPeriodWeeks = 4;
  p.Risks.Longevity = {true, 104};
  p.Risks.Trade = ttLongShort;
  p.Risks.HedgeRatio = 70;
  p.Risks.PriceWeighting = pwASP;
  // Positional again: selection flags, criterion, start date, then the three numeric settings in
  // declaration order.
  p.Risks.Weighting = {true, true, false, tcReward, TTradeDate(8000), 6, 7, 25};
  p.WorstRun = {true, true, tcRisk, tcCompPW};
  p.Backtest = {1, 250000, tbDJIA, TTradeDate(8500), TTradeDate(21900)};
  return p;
}

}  // namespace

// Because ordered_json keeps insertion order, comparing the flattened list with this table checks
// both which keys are written and their order.
TEST(PlanJson, ExportWritesEveryKeyInRecordOrder) {
  const TFBroker broker = TFBroker::Defaults();
  std::vector<std::string> keys;
  // Passing a broker adds a Broker section after all plan sections.
  Flatten(nlohmann::ordered_json::parse(PlanToJson(SomePlan(), &broker)), "", keys);
  const std::vector<std::string> expected = {
      "Name",
      "WatchlistName",
      "Watchlist.HasChanged",
      "Watchlist.IncludeNotActive",
      "Watchlist.Filters.Sectors",
      "Watchlist.Filters.Exchanges",
      "Watchlist.Filters.Securities",
      "Watchlist.FiltersSelected",
      "Watchlist.GWLSelected",
      "Rules.ADTL.IsSelected",
      "Rules.ADTL.Min",
      "Rules.ADTL.Max",
      "Rules.ADTL.Range",
      "Rules.ADTL.Order",
      "Rules.ADTL.OrderCount",
      "Rules.USP.IsSelected",
      "Rules.USP.Min",
      "Rules.USP.Max",
      "Rules.USP.Range",
      "Rules.USP.Order",
      "Rules.USP.OrderCount",
      "Rules.ASP.IsSelected",
      "Rules.ASP.Min",
      "Rules.ASP.Max",
      "Rules.ASP.Range",
      "Rules.ASP.Order",
      "Rules.ASP.OrderCount",
      "Rules.MAR.IsSelected",
      "Rules.MAR.Min",
      "Rules.MAR.Max",
      "Rules.MAR.Range",
      "Rules.MAR.Order",
      "Rules.MAR.OrderCount",
      "Rules.TREND.IsSelected",
      "Rules.TREND.Min",
      "Rules.TREND.Max",
      "Rules.TREND.Range",
      "Rules.TREND.Order",
      "Rules.TREND.OrderCount",
      "Rules.WeeksInTrend",
      "Rules.SurvivalTurns.IsSelected",
      "Rules.SurvivalTurns.Fallers",
      "Rules.SurvivalTurns.PlaceHolder",
      "Rules.SurvivalTurns.LongSelected",
      "Rules.SurvivalTurns.Long",
      "Rules.SurvivalTurns.Short",
      "Rules.SurvivalTurns.AdaptiveStockCounting",
      "Risks.PFSize",
      "Risks.HoldingPeriodWeeks",
      "Risks.HoldingInfinite",
      "Risks.Longevity.IsSelected",
      "Risks.Longevity.Weeks",
      "Risks.Trade",
      "Risks.HedgeRatio",
      "Risks.PriceWeighting",
      "Risks.Weighting.IsSelected",
      "Risks.Weighting.AutoSelect",
      "Risks.Weighting.LongThenShort",
      "Risks.Weighting.Criterion",
      "Risks.Weighting.StartDate",
      "Risks.Weighting.LearningPeriodHPs",
      "Risks.Weighting.PlaceHolder",
      "Risks.Weighting.Threshold",
      "WorstRun.IsSelected",
      "WorstRun.Warning",
      "WorstRun.Criterion",
      "WorstRun.Curve",
      "Backtest.PlaceHolder",
      "Backtest.InitialCapital",
      "Backtest.Benchmark",
      "Backtest.Start_Date",
      "Backtest.End_Date",
      "Broker.Name",
      "Broker.Active",
      "Broker.TransactionCosts",
      "Broker.StockBorrowingCosts",
      "Broker.InitialMarginRequirement",
      "Broker.ShareCollateralRatio",
      "Broker.DividendTax",
  };
  EXPECT_EQ(keys, expected);
}

TEST(PlanJson, ValuesAreWrittenByNameAndAsDates) {
  const auto j = nlohmann::ordered_json::parse(PlanToJson(SomePlan()));
  // Without a broker pointer, no Broker key is written at all.
  EXPECT_FALSE(j.contains("Broker"));
  EXPECT_EQ(j["Risks"]["Trade"], "ttLongShort");
  EXPECT_EQ(j["Rules"]["ADTL"]["Order"], "DESC");
  // Range is written as a number, 1 here and -1 for TREND, while Order and the other enums are
  // written as their identifiers.
  EXPECT_EQ(j["Rules"]["ADTL"]["Range"], 1);
  EXPECT_EQ(j["Rules"]["TREND"]["Range"], -1);
  EXPECT_EQ(j["Backtest"]["Benchmark"], "tbDJIA");
  EXPECT_EQ(j["WorstRun"]["Curve"], "tcCompPW");
  EXPECT_EQ(j["Risks"]["Weighting"]["Criterion"], "tcReward");
  // Dates use the same text form that the import later requires (eight digits, no separators).
  EXPECT_EQ(j["Backtest"]["Start_Date"], TTradeDate(8500).AsYahooDateString());
  // Singles are written in their shortest form.
  EXPECT_NE(PlanToJson(SomePlan()).find("\"Min\": 0.1,"), std::string::npos);
}

TEST(PlanJson, ExportImportExportGivesTheSameText) {
  // The commas and quotes in the broker name, plus the nonzero costs, test escaping and the import
  // of every broker field.
  TFBroker broker{"Cheap, \"fast\"", true, 0.35f, 2.1f, 50, 90, 15};
  const std::string first = PlanToJson(SomePlan(), &broker);
  // The tiny history end only matters for keys that are absent, and the exported text has none.
  const TPlanFile f = PlanFromJson(first, TTradeDate(1));
  ASSERT_TRUE(f.Broker.has_value());
  EXPECT_EQ(*f.Broker, broker);
  // Named is set because the file carries a Name key.
  EXPECT_TRUE(f.Named);
  // Byte-equal second export shows that no field is lost or altered by import.
  EXPECT_EQ(PlanToJson(f.Plan, &*f.Broker), first);
  // The margins are derived again from the bounds.
  EXPECT_FLOAT_EQ(f.Plan.Rules.ADTL.FMarginMax, 0.01f);
  EXPECT_FLOAT_EQ(f.Plan.Rules.TREND.FMarginMax, 1e-12f);
}

TEST(PlanJson, MissingKeysTakeTheDefaults) {
  // An empty object yields the full defaults, no broker, and Named false.
  const TPlanFile empty = PlanFromJson("{}", kHistoryEnd);
  EXPECT_FALSE(empty.Broker.has_value());
  EXPECT_FALSE(empty.Named);
  EXPECT_EQ(PlanToJson(empty.Plan), PlanToJson(TFGameplans::Defaults(kHistoryEnd)));

  // A partial object fills only the keys it names. Siblings inside the same object, such as
  // ADTL.Max or the other broker fields, still take defaults.
  const TPlanFile some = PlanFromJson(
      R"({"Name":"x","Rules":{"ADTL":{"Min":3}},"Risks":{"Weighting":{"IsSelected":true}},
          "Broker":{"DividendTax":30}})",
      kHistoryEnd);
  const TFGameplans& p = some.Plan;
  EXPECT_EQ(p.Name, "x");
  EXPECT_EQ(p.Rules.ADTL.FMin, 3.f);
  // The margin is derived from the imported minimum of 3, not taken from the defaults.
  EXPECT_FLOAT_EQ(p.Rules.ADTL.FMarginMin, 1e-5f);
  EXPECT_EQ(p.Rules.ADTL.FMax, 100000.f);
  EXPECT_TRUE(p.Risks.Weighting.IsSelected);
  EXPECT_EQ(p.Risks.Weighting.LearningPeriodHPs, 9);
  EXPECT_EQ(p.Backtest.End_Date, kHistoryEnd);
  ASSERT_TRUE(some.Broker.has_value());
  EXPECT_EQ(some.Broker->DividendTax, 30);
  EXPECT_EQ(some.Broker->Name, "<default>");
  EXPECT_EQ(some.Broker->InitialMarginRequirement, 100);
}

// Each text must be refused with an EPlanFile whose message contains the listed text; matching is
// by substring. Unknown keys and duplicates are reported by full dotted path at any depth.
// Integers must be whole numbers that fit their field, and singles must fit a float. Enum names
// are case-sensitive. Dates must be eight-digit text naming a real day inside the day range.
TEST(PlanJson, BadFilesNameTheKeyAtFault) {
  struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {R"({"Name":"x","Rules":{"ADTL":{"Min":)", "not a valid JSON file"},
      {"", "not a valid JSON file"},
      {"[1,2]", "the file must hold one JSON object"},
      {R"({"Nmae":"x"})", "unknown key 'Nmae'"},
      {R"({"Rules":{"ADTL":{"Minimum":1}}})", "unknown key 'Rules.ADTL.Minimum'"},
      {R"({"Broker":{"Fee":1}})", "unknown key 'Broker.Fee'"},
      {R"({"Watchlist":5})", "Watchlist: must be an object"},
      {R"({"Watchlist":{"id":3}})", "unknown key 'Watchlist.id'"},
      {R"({"Name":7})", "Name: must be a text"},
      {R"({"Risks":{"PFSize":"12"}})", "Risks.PFSize: must be a whole number"},
      {R"({"Risks":{"PFSize":12.5}})", "Risks.PFSize: must be a whole number"},
      {R"({"Risks":{"PFSize":0}})", "Risks.PFSize: is out of range"},
      {R"({"Risks":{"HoldingPeriodWeeks":3000000000}})",
       "Risks.HoldingPeriodWeeks: is out of range"},
      {R"({"Risks":{"HoldingInfinite":1}})", "Risks.HoldingInfinite: must be true or false"},
      {R"({"Risks":{"Trade":"Long"}})", "Risks.Trade: unknown value 'Long'"},
      {R"({"WorstRun":{"Curve":"tcNone"}})", "WorstRun.Curve: unknown value 'tcNone'"},
      {R"({"Rules":{"MAR":{"Range":2}}})", "Rules.MAR.Range: is out of range (-1 to 1)"},
      {R"({"Rules":{"MAR":{"Max":1e39}}})", "Rules.MAR.Max: is out of range"},
      {R"({"Rules":{"MAR":{"Order":"asc"}}})", "Rules.MAR.Order: unknown value 'asc'"},
      {R"({"Watchlist":{"Filters":{"Sectors":65536}}})",
       "Watchlist.Filters.Sectors: is out of range"},
      {R"({"Watchlist":{"Filters":{"Securities":-1}}})",
       "Watchlist.Filters.Securities: is out of range"},
      {R"({"Backtest":{"Start_Date":"19850231"}})", "Backtest.Start_Date: must be a date"},
      {R"({"Backtest":{"Start_Date":"1985-02-01"}})", "Backtest.Start_Date: must be a date"},
      {R"({"Backtest":{"End_Date":19850201}})", "Backtest.End_Date: must be a date text"},
      {R"({"Backtest":{"End_Date":"19611217"}})",
       "Backtest.End_Date: date '19611217' is out of range"},
      {R"({"Backtest":{"End_Date":"21410524"}})",
       "Backtest.End_Date: date '21410524' is out of range"},
      {R"({"Broker":{"TransactionCosts":-1}})", "Broker.TransactionCosts: is out of range"},
      // A key given twice says two things: refused by its path.
      {R"({"Name":"a","Name":"b"})", "duplicate key 'Name'"},
      {R"({"Risks":{"PFSize":5,"Trade":"ttLong","PFSize":500}})", "duplicate key 'Risks.PFSize'"},
      {R"({"Rules":{"MAR":{"Min":1},"ADTL":{"Min":1,"Min":2}}})", "duplicate key 'Rules.ADTL.Min'"},
      {R"({"Risks":{"PFSize":5},"Risks":{"PFSize":6}})", "duplicate key 'Risks'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      PlanFromJson(c.Text, kHistoryEnd);
      // Reaching this line means the text was wrongly accepted.
      ADD_FAILURE() << "accepted";
    } catch (const EPlanFile& e) {
      // The message is searched, not compared, so extra context in what() is allowed.
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// The accepted bounds map to day 0 and day 65535. The cases above show that one day outside either
// end is refused.
TEST(PlanJson, DatesAtTheEndsOfTheDayRange) {
  const TPlanFile f =
      PlanFromJson(R"({"Backtest":{"Start_Date":"19611218","End_Date":"21410523"}})", kHistoryEnd);
  // Start_Date is compared by its day count.
  EXPECT_EQ(f.Plan.Backtest.Start_Date.Days, 0);
  EXPECT_EQ(f.Plan.Backtest.End_Date.Days, 65535);
}

// Duplicate detection works per object. Min and IsSelected may appear in both ADTL and USP, and
// Name both at the root and in Broker.
TEST(PlanJson, EqualKeysInDifferentObjectsAreNoDuplicates) {
  const TPlanFile f = PlanFromJson(
      R"({"Name":"x","Rules":{"ADTL":{"Min":1,"IsSelected":true},"USP":{"Min":2,"IsSelected":true}},)"
      R"("Broker":{"Name":"b"}})",
      kHistoryEnd);
  EXPECT_EQ(f.Plan.Name, "x");
  EXPECT_EQ(f.Plan.Rules.USP.FMin, 2);
  EXPECT_EQ(f.Broker->Name, "b");
}
