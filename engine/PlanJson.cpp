/*
 * Converts a game plan, and optionally a broker, to and from nlohmann ordered JSON. Writing builds
 * nested objects in record order, turning enumerations into names from fixed tables and dates into
 * text. Reading parses with a callback that rejects repeated keys, then walks the tree with
 * TReader. TReader type- and range-checks each member, records every key it asked for, and in Done
 * refuses any member never asked for. Missing keys keep the defaults set before reading, and every
 * fault raises EPlanFile naming the dotted key path.
 */
#include "engine/PlanJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <vector>

namespace orv {

namespace {

using TJson = nlohmann::ordered_json;

// A name's position is the enumeration's value: writing indexes a table by the value, and Enum
// turns a matched name back into its index.
constexpr const char* kTradeNames[] = {"ttLong", "ttShort", "ttLongShort"};
constexpr const char* kCriterionNames[] = {"tcRiskReward", "tcReward", "tcRisk"};
constexpr const char* kPriceWeightingNames[] = {"pwASP", "pwUSP"};
constexpr const char* kBenchMarkNames[] = {"tbSP500", "tbDJIA"};
constexpr const char* kSortOrderNames[] = {"soNONE", "ASC", "DESC"};
constexpr const char* kCurveNames[] = {
    "tcCompFridayEW",           "tcCompMondayEW",       "tcCompPW",
    "tcCompRandom500",          "tcCompSP500",          "tcConstMondayCashEW",
    "tcConstMondayStockEW",     "tcConstMondayCashPW",  "tcConstMondayStockPW",
    "tcConstMondayCashOW",      "tcConstMondayStockOW", "tcConstCashVeVBenchmark",
    "tcConstStockVeVBenchmark", "tcConstFridayCashEW"};
// Keeps the curve table the same length as the enumeration.
static_assert(std::size(kCurveNames) == CurveCount);

// The shortest decimal that reads back as the same single, as a double, so
// that 0.1 is written as 0.1.
double ShortestDouble(float AValue) {
  char buf[32];
  // to_chars on a float gives the shortest text that reads back to the same float; parsing that
  // text as a double yields 0.1 instead of the widened value 0.100000001490116.
  auto res = std::to_chars(buf, buf + sizeof buf, AValue);
  // If the read-back fails, from_chars leaves out unchanged, so the plain widened value is
  // returned.
  double out = AValue;
  std::from_chars(buf, res.ptr, out);
  return out;
}

std::string DateText(TTradeDate ADate) { return ADate.AsYahooDateString(); }

// ---------------------------------------------------------------- writing

TJson RuleJson(const TKovoSelectValues& v) {
  TJson j;
  j["IsSelected"] = v.IsSelected;
  j["Min"] = ShortestDouble(v.FMin);
  j["Max"] = ShortestDouble(v.FMax);
  // Range is written as an integer; reading accepts only -1 to 1.
  j["Range"] = static_cast<int>(v.Range);
  j["Order"] = kSortOrderNames[v.Order];
  j["OrderCount"] = v.OrderCount;
  return j;
}

TJson BrokerJson(const TFBroker& b) {
  TJson j;
  j["Name"] = b.Name;
  j["Active"] = b.Active;
  j["TransactionCosts"] = ShortestDouble(b.TransactionCosts);
  j["StockBorrowingCosts"] = ShortestDouble(b.StockBorrowingCosts);
  j["InitialMarginRequirement"] = b.InitialMarginRequirement;
  j["ShareCollateralRatio"] = b.ShareCollateralRatio;
  j["DividendTax"] = b.DividendTax;
  return j;
}

// ---------------------------------------------------------------- reading

// Reads the members of one object; every member must be read by the end.
class TReader {
 public:
  // The reader keeps a reference to AJson, so the JSON must outlive it; an empty path marks the
  // root object.
  TReader(const TJson& AJson, std::string APath) : FJson(AJson), FPath(std::move(APath)) {
    if (!FJson.is_object())
      throw EPlanFile(FPath.empty() ? std::string("the file must hold one JSON object")
                                    : FPath + ": must be an object");
  }

  void Bool(const char* AKey, bool& AValue) {
    // Find marks the key as read whether or not it is present, and an absent key leaves AValue at
    // its default.
    if (const TJson* j = Find(AKey)) {
      if (!j->is_boolean()) Fail(AKey, "must be true or false");
      AValue = j->get<bool>();
    }
  }
  template <typename I>
  void Int(const char* AKey, I& AValue, std::int64_t AMin = std::numeric_limits<I>::min(),
           std::int64_t AMax = std::numeric_limits<I>::max()) {
    if (const TJson* j = Find(AKey)) {
      // A number written with a fraction part, such as 3.0, is refused even when its value is
      // whole.
      if (!j->is_number_integer()) Fail(AKey, "must be a whole number");
      std::int64_t v = 0;
      // nlohmann stores non-negative integers as unsigned; comparing before the conversion stops a
      // value above the int64 range from wrapping to a negative that passes the range test, and a
      // negative AMax rejects every unsigned value.
      if (j->is_number_unsigned()) {
        const auto u = j->get<std::uint64_t>();
        if (AMax < 0 || u > static_cast<std::uint64_t>(AMax)) OutOfRange(AKey, AMin, AMax);
        v = static_cast<std::int64_t>(u);
      } else {
        v = j->get<std::int64_t>();
      }
      // For example, Range 2 fails against the limit 1 and the message reports "-1 to 1".
      if (v < AMin || v > AMax) OutOfRange(AKey, AMin, AMax);
      AValue = static_cast<I>(v);
    }
  }
  void Single(const char* AKey, float& AValue, double AMin = -std::numeric_limits<float>::max()) {
    if (const TJson* j = Find(AKey)) {
      if (!j->is_number()) Fail(AKey, "must be a number");
      const double v = j->get<double>();
      // A value beyond the single range would become infinity in the cast; an AMin of 0 rejects
      // negative costs.
      if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max() || v < AMin)
        Fail(AKey, "is out of range");
      AValue = static_cast<float>(v);
    }
  }
  void String(const char* AKey, std::string& AValue) {
    if (const TJson* j = Find(AKey)) {
      if (!j->is_string()) Fail(AKey, "must be a text");
      AValue = j->get<std::string>();
    }
  }
  template <typename E>
  void Enum(const char* AKey, E& AValue, std::span<const char* const> ANames) {
    if (const TJson* j = Find(AKey)) {
      if (!j->is_string()) Fail(AKey, "must be a text");
      const std::string s = j->get<std::string>();
      // Names must match exactly, including case.
      for (std::size_t i = 0; i < ANames.size(); ++i)
        if (s == ANames[i]) {
          AValue = static_cast<E>(i);
          return;
        }
      // The error lists every accepted spelling, separated by commas.
      std::string names;
      for (const char* n : ANames) names += (names.empty() ? "" : ", ") + std::string(n);
      Fail(AKey, "unknown value '" + s + "' (one of " + names + ")");
    }
  }
  void Date(const char* AKey, TTradeDate& AValue) {
    if (const TJson* j = Find(AKey)) {
      if (!j->is_string()) Fail(AKey, "must be a date text \"yyyymmdd\"");
      const std::string s = j->get<std::string>();
      int y = 0, m = 0, d = 0;
      TDateTime x = 0;
      // Requiring exactly eight digits keeps sscanf from accepting signs, spaces or short fields.
      const bool digits = s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos;
      // TryEncodeDate rejects impossible calendar dates, such as a month of 13.
      if (!digits || std::sscanf(s.c_str(), "%4d%2d%2d", &y, &m, &d) != 3 ||
          !TryEncodeDate(y, m, d, x))
        Fail(AKey, "must be a date \"yyyymmdd\", not '" + s + "'");
      // A trade date is stored as a day offset from TTradeDate::OriginDateTime that must fit 16
      // bits, from 0 to 65535.
      const double days = x - TTradeDate::OriginDateTime;
      if (days < 0 || days > 65535) Fail(AKey, "date '" + s + "' is out of range");
      AValue = TTradeDate(static_cast<std::uint32_t>(days));
    }
  }
  template <typename F>
  void Object(const char* AKey, F AReadMembers) {
    if (const TJson* j = Find(AKey)) {
      // The nested reader carries the dotted path, so its messages name keys such as
      // Rules.ADTL.Min.
      TReader sub(*j, Key(AKey));
      AReadMembers(sub);
      // Running Done right after the callback makes an unknown nested key fail before any further
      // sibling is read.
      sub.Done();
    }
  }
  // Has does not mark the key as read.
  bool Has(const char* AKey) const { return FJson.contains(AKey); }
  // Any member not read is unknown.
  void Done() const {
    // The first member of the object that no reader call asked for raises the error.
    for (const auto& item : FJson.items())
      if (!FRead.count(item.key())) throw EPlanFile("unknown key '" + Key(item.key()) + "'");
  }

 private:
  const TJson& FJson;
  std::string FPath;
  std::set<std::string> FRead;

  const TJson* Find(const char* AKey) {
    // Recording the key before the lookup also counts keys that are absent, which is harmless
    // because Done only checks members that are present.
    FRead.insert(AKey);
    auto it = FJson.find(AKey);
    return it == FJson.end() ? nullptr : &*it;
  }
  std::string Key(const std::string& AKey) const {
    return FPath.empty() ? AKey : FPath + "." + AKey;
  }
  // Because Fail never returns, a caller can go on after a failed check without an else branch.
  [[noreturn]] void Fail(const char* AKey, const std::string& AWhat) const {
    throw EPlanFile(Key(AKey) + ": " + AWhat);
  }
  [[noreturn]] void OutOfRange(const char* AKey, std::int64_t AMin, std::int64_t AMax) const {
    Fail(AKey, "is out of range (" + std::to_string(AMin) + " to " + std::to_string(AMax) + ")");
  }
};

void ReadRule(TReader& r, TKovoSelectValues& v) {
  // Min and Max go through locals seeded with the current bounds and are applied through the
  // setters only after every member has been read.
  float lo = v.FMin, hi = v.FMax;
  r.Bool("IsSelected", v.IsSelected);
  r.Single("Min", lo);
  r.Single("Max", hi);
  r.Int("Range", v.Range, -1, 1);
  r.Enum("Order", v.Order, kSortOrderNames);
  // OrderCount must be non-negative and no larger than its type allows.
  r.Int("OrderCount", v.OrderCount, 0);
  v.SetMin(lo);
  v.SetMax(hi);
}

void ReadBroker(TReader& r, TFBroker& b) {
  r.String("Name", b.Name);
  r.Bool("Active", b.Active);
  r.Single("TransactionCosts", b.TransactionCosts, 0);
  r.Single("StockBorrowingCosts", b.StockBorrowingCosts, 0);
  r.Int("InitialMarginRequirement", b.InitialMarginRequirement, 0);
  r.Int("ShareCollateralRatio", b.ShareCollateralRatio, 0);
  // DividendTax is limited to 0 to 100.
  r.Int("DividendTax", b.DividendTax, 0, 100);
}

}  // namespace

// These return the table entry at the enumeration's value.
const char* TradeName(TTrade A) { return kTradeNames[A]; }
const char* CurveName(TCurve A) { return kCurveNames[A]; }

std::string PlanToJson(const TFGameplans& p, const TFBroker* ABroker) {
  TJson j;
  // ordered_json keeps insertion order, so the output follows record order, which is also the
  // order PlanFromJson reads.
  j["Name"] = p.Name;
  j["WatchlistName"] = p.WatchlistName;

  TJson& wl = j["Watchlist"];
  wl["HasChanged"] = p.Watchlist.HasChanged;
  wl["IncludeNotActive"] = p.Watchlist.IncludeNotActive;
  // Nested operator[] creates the intermediate Filters object on first use.
  wl["Filters"]["Sectors"] = p.Watchlist.Filters.Sectors;
  wl["Filters"]["Exchanges"] = p.Watchlist.Filters.Exchanges;
  wl["Filters"]["Securities"] = p.Watchlist.Filters.Securities;
  wl["FiltersSelected"] = p.Watchlist.FiltersSelected;
  wl["GWLSelected"] = p.Watchlist.GWLSelected;

  TJson& rules = j["Rules"];
  rules["ADTL"] = RuleJson(p.Rules.ADTL);
  rules["USP"] = RuleJson(p.Rules.USP);
  rules["ASP"] = RuleJson(p.Rules.ASP);
  rules["MAR"] = RuleJson(p.Rules.MAR);
  rules["TREND"] = RuleJson(p.Rules.TREND);
  rules["WeeksInTrend"] = p.Rules.WeeksInTrend;
  const TSurvivalTurns& s = p.Rules.SurvivalTurns;
  TJson& st = rules["SurvivalTurns"];
  st["IsSelected"] = s.IsSelected;
  st["Fallers"] = s.Fallers;
  st["PlaceHolder"] = s.PlaceHolder;
  st["LongSelected"] = s.LongSelected;
  st["Long"] = s.Long;
  st["Short"] = s.Short;
  st["AdaptiveStockCounting"] = s.AdaptiveStockCounting;

  TJson& risks = j["Risks"];
  risks["PFSize"] = p.Risks.PFSize;
  risks["HoldingPeriodWeeks"] = p.Risks.HoldingPeriodWeeks;
  risks["HoldingInfinite"] = p.Risks.HoldingInfinite;
  risks["Longevity"]["IsSelected"] = p.Risks.Longevity.IsSelected;
  risks["Longevity"]["Weeks"] = p.Risks.Longevity.Weeks;
  risks["Trade"] = kTradeNames[p.Risks.Trade];
  risks["HedgeRatio"] = p.Risks.HedgeRatio;
  risks["PriceWeighting"] = kPriceWeightingNames[p.Risks.PriceWeighting];
  const TGPWeighting& w = p.Risks.Weighting;
  TJson& wt = risks["Weighting"];
  wt["IsSelected"] = w.IsSelected;
  wt["AutoSelect"] = w.AutoSelect;
  wt["LongThenShort"] = w.LongThenShort;
  wt["Criterion"] = kCriterionNames[w.Criterion];
  wt["StartDate"] = DateText(w.StartDate);
  wt["LearningPeriodHPs"] = w.LearningPeriodHPs;
  wt["PlaceHolder"] = w.PlaceHolder;
  wt["Threshold"] = w.Threshold;

  TJson& wr = j["WorstRun"];
  wr["IsSelected"] = p.WorstRun.IsSelected;
  wr["Warning"] = p.WorstRun.Warning;
  wr["Criterion"] = kCriterionNames[p.WorstRun.Criterion];
  wr["Curve"] = kCurveNames[p.WorstRun.Curve];

  TJson& bt = j["Backtest"];
  bt["PlaceHolder"] = p.Backtest.PlaceHolder;
  bt["InitialCapital"] = p.Backtest.InitialCapital;
  bt["Benchmark"] = kBenchMarkNames[p.Backtest.Benchmark];
  bt["Start_Date"] = DateText(p.Backtest.Start_Date);
  bt["End_Date"] = DateText(p.Backtest.End_Date);

  // The Broker object appears only when a broker is passed; PlanFromJson turns it back into the
  // optional Broker.
  if (ABroker) j["Broker"] = BrokerJson(*ABroker);
  // dump(2) indents by two spaces.
  return j.dump(2) + "\n";
}

TPlanFile PlanFromJson(const std::string& AText, TTradeDate AHistoryEnd) {
  TJson j;
  // The parser keeps one of two equal keys in an object; a file that says a
  // thing twice is refused instead, naming the key.
  std::vector<std::set<std::string>> seen;  // the keys of every open object
  std::vector<std::string> paths;           // the key path of every open object
  std::string lastKey;
  const auto join = [](const std::string& APath, const std::string& AKey) {
    return APath.empty() ? AKey : APath + "." + AKey;
  };
  // The callback keeps one key set and one path per open object, pushed on object_start and popped
  // on object_end.
  const TJson::parser_callback_t checkKeys = [&](int, TJson::parse_event_t AEvent, TJson& AParsed) {
    switch (AEvent) {
      case TJson::parse_event_t::object_start:
        // The root object gets an empty path; a nested one joins its parent's path with the key
        // just read, so Rules followed by ADTL gives Rules.ADTL.
        paths.push_back(paths.empty() ? std::string() : join(paths.back(), lastKey));
        seen.emplace_back();
        break;
      case TJson::parse_event_t::object_end:
        seen.pop_back();
        paths.pop_back();
        break;
      case TJson::parse_event_t::key:
        lastKey = AParsed.get<std::string>();
        // insert(...).second is false when the key is already in the current object; EPlanFile is
        // not a parse_error, so it passes through the catch below unchanged.
        if (!seen.empty() && !seen.back().insert(lastKey).second)
          throw EPlanFile("duplicate key '" + join(paths.back(), lastKey) + "'");
        break;
      default:
        break;
    }
    // Returning true keeps every parsed value in the result.
    return true;
  };
  try {
    j = TJson::parse(AText, checkKeys);
  } catch (const TJson::parse_error& e) {
    // Syntax errors are rewrapped so the caller only has to handle EPlanFile.
    throw EPlanFile(std::string("not a valid JSON file: ") + e.what());
  }
  TPlanFile f;
  // The defaults are set before reading, so every key the file omits keeps them.
  f.Plan = TFGameplans::Defaults(AHistoryEnd);
  TFGameplans& p = f.Plan;
  TReader r(j, "");
  // Named is taken with Has, which checks presence without marking the key as read.
  f.Named = r.Has("Name");
  r.String("Name", p.Name);
  r.String("WatchlistName", p.WatchlistName);
  r.Object("Watchlist", [&](TReader& o) {
    o.Bool("HasChanged", p.Watchlist.HasChanged);
    o.Bool("IncludeNotActive", p.Watchlist.IncludeNotActive);
    o.Object("Filters", [&](TReader& fo) {
      fo.Int("Sectors", p.Watchlist.Filters.Sectors);
      fo.Int("Exchanges", p.Watchlist.Filters.Exchanges);
      fo.Int("Securities", p.Watchlist.Filters.Securities);
    });
    o.Bool("FiltersSelected", p.Watchlist.FiltersSelected);
    o.Bool("GWLSelected", p.Watchlist.GWLSelected);
  });
  r.Object("Rules", [&](TReader& o) {
    o.Object("ADTL", [&](TReader& ro) { ReadRule(ro, p.Rules.ADTL); });
    o.Object("USP", [&](TReader& ro) { ReadRule(ro, p.Rules.USP); });
    o.Object("ASP", [&](TReader& ro) { ReadRule(ro, p.Rules.ASP); });
    o.Object("MAR", [&](TReader& ro) { ReadRule(ro, p.Rules.MAR); });
    o.Object("TREND", [&](TReader& ro) { ReadRule(ro, p.Rules.TREND); });
    o.Int("WeeksInTrend", p.Rules.WeeksInTrend, 0);
    TSurvivalTurns& s = p.Rules.SurvivalTurns;
    o.Object("SurvivalTurns", [&](TReader& so) {
      so.Bool("IsSelected", s.IsSelected);
      so.Bool("Fallers", s.Fallers);
      so.Bool("PlaceHolder", s.PlaceHolder);
      so.Bool("LongSelected", s.LongSelected);
      so.Int("Long", s.Long, 0);
      so.Int("Short", s.Short, 0);
      so.Bool("AdaptiveStockCounting", s.AdaptiveStockCounting);
    });
  });
  r.Object("Risks", [&](TReader& o) {
    o.Int("PFSize", p.Risks.PFSize, 1);
    o.Int("HoldingPeriodWeeks", p.Risks.HoldingPeriodWeeks);
    o.Bool("HoldingInfinite", p.Risks.HoldingInfinite);
    o.Object("Longevity", [&](TReader& lo) {
      lo.Bool("IsSelected", p.Risks.Longevity.IsSelected);
      lo.Int("Weeks", p.Risks.Longevity.Weeks, 0);
    });
    o.Enum("Trade", p.Risks.Trade, kTradeNames);
    o.Int("HedgeRatio", p.Risks.HedgeRatio, 0);
    o.Enum("PriceWeighting", p.Risks.PriceWeighting, kPriceWeightingNames);
    TGPWeighting& w = p.Risks.Weighting;
    o.Object("Weighting", [&](TReader& wo) {
      wo.Bool("IsSelected", w.IsSelected);
      wo.Bool("AutoSelect", w.AutoSelect);
      wo.Bool("LongThenShort", w.LongThenShort);
      wo.Enum("Criterion", w.Criterion, kCriterionNames);
      wo.Date("StartDate", w.StartDate);
      wo.Int("LearningPeriodHPs", w.LearningPeriodHPs, 0);
      wo.Int("PlaceHolder", w.PlaceHolder);
      wo.Int("Threshold", w.Threshold, 0);
    });
  });
  r.Object("WorstRun", [&](TReader& o) {
    o.Bool("IsSelected", p.WorstRun.IsSelected);
    o.Bool("Warning", p.WorstRun.Warning);
    o.Enum("Criterion", p.WorstRun.Criterion, kCriterionNames);
    o.Enum("Curve", p.WorstRun.Curve, kCurveNames);
  });
  r.Object("Backtest", [&](TReader& o) {
    o.Int("PlaceHolder", p.Backtest.PlaceHolder);
    o.Int("InitialCapital", p.Backtest.InitialCapital, 0);
    o.Enum("Benchmark", p.Backtest.Benchmark, kBenchMarkNames);
    o.Date("Start_Date", p.Backtest.Start_Date);
    o.Date("End_Date", p.Backtest.End_Date);
  });
  if (r.Has("Broker")) {
    // A Broker object starts from broker defaults, so it may omit keys like the plan.
    f.Broker = TFBroker::Defaults();
    r.Object("Broker", [&](TReader& o) { ReadBroker(o, *f.Broker); });
  } else {
    // The empty call only records the key as read; with no Broker member f.Broker stays empty.
    r.Object("Broker", [](TReader&) {});
  }
  // Done on the root catches unknown top-level keys after every section has been read.
  r.Done();
  return f;
}

}  // namespace orv
