/*
 * These tests check the byte layout of the blobs that store a game plan's watch list, rules,
 * risks, worst run and back test. Small little-endian readers pick fields out by offset.
 * DistinctPlan gives each field its own value, so a field written to the wrong offset fails. A
 * plan is turned into a row and back, then damaged rows are loaded: each invalid or out-of-range
 * part falls back to its defaults, with a warning only for rules and risks. Conversion of an older
 * watch list, and saving and loading through the database, are also covered.
 */
#include "engine/GameplanBlobs.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "engine/GameplanStore.h"
#include "engine/PlanJson.h"
#include "store/PMDatabaseFixture.h"

using namespace orv;

namespace {

// Reads four bytes at AOffset, least significant first. The loop starts at the highest byte so
// that it ends up on top. For example, the bytes 04 03 02 01 give 0x01020304.
template <typename B>
std::uint32_t U32(const B& ABlob, int AOffset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | ABlob[AOffset + i];
  return v;
}
template <typename B>
std::int32_t I32(const B& ABlob, int AOffset) {
  // The cast only reinterprets the bits, so 0xFFFFFFFE reads as -2.
  return static_cast<std::int32_t>(U32(ABlob, AOffset));
}
template <typename B>
float F32(const B& ABlob, int AOffset) {
  // std::bit_cast needs float to be 32 bits, and it turns the stored bits back into the float that
  // was written.
  return std::bit_cast<float>(U32(ABlob, AOffset));
}
template <typename B>
int U16(const B& ABlob, int AOffset) {
  // A two-byte little-endian value, low byte first, such as a 0xA1A2 date.
  return ABlob[AOffset] | ABlob[AOffset + 1] << 8;
}

// A plan whose every field holds a value of its own, so that a field written
// at the wrong offset shows.
TFGameplans DistinctPlan() {
  TFGameplans p = TFGameplans::Defaults(TTradeDate(21000));
  p.Name = "distinct";
  // Each watch list value differs from the others, so each of the offsets checked in
  // WatchlistLayout catches a misplaced field.
  p.Watchlist = {0x01020304, true, false, {0x1234, 0x0567, 0x0A0B0C0D}, true, false};
  float v = 1;
  std::int8_t range = -1;
  int count = 101;
  // Over the five rules, the loop gives values 1 to 5 and maxima 10 to 50, counts 101 to 105, and
  // ranges cycling through -1, 0, 1, -1, 0. The odd counts make ADTL, ASP and TREND selected.
  for (TKovoSelectValues* r :
       {&p.Rules.ADTL, &p.Rules.USP, &p.Rules.ASP, &p.Rules.MAR, &p.Rules.TREND}) {
    *r = TKovoSelectValues::Create(count % 2 == 1, v, v * 10, range, DESC, count);
    v += 1;
    range = static_cast<std::int8_t>(range == 1 ? -1 : range + 1);
    ++count;
  }
  // MAR alone is ascending, so its order byte differs from the other rules'.
  p.Rules.MAR.Order = ASC;
  p.Rules.WeeksInTrend = 0x11121314;
  p.Rules.SurvivalTurns = {true, false, true, false, 0x21222324, 0x31323334, true};
  p.Risks.PFSize = 0x41424344;
  p.Risks.HoldingPeriodWeeks = 0x51525354;
  p.Risks.HoldingInfinite = true;
  p.Risks.Longevity = {false, 0x61626364};
  p.Risks.Trade = ttLongShort;
  p.Risks.HedgeRatio = 0x71727374;
  p.Risks.PriceWeighting = pwASP;
  p.Risks.Weighting = {true, false, true, tcRisk, TTradeDate(0xA1A2), 0x0B0C0D0E, -2, 0x13141516};
  p.WorstRun = {false, true, tcReward, tcConstFridayCashEW};
  p.Backtest = {-5, 0x00C0FFEE, tbDJIA, TTradeDate(0x1B2B), TTradeDate(0x3C4C)};
  return p;
}

}  // namespace

// The watch list takes sixteen bytes. The id is at 0, two flags are at 4 and 5, two 16-bit filters
// are at 6 and 8, a 32-bit filter is at 10, and the last two flags are at 14 and 15.
TEST(GameplanBlobs, WatchlistLayout) {
  const auto b = WatchlistToBlob(DistinctPlan().Watchlist);
  EXPECT_EQ(U32(b, 0), 0x01020304u);
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(U16(b, 6), 0x1234);
  EXPECT_EQ(U16(b, 8), 0x0567);
  EXPECT_EQ(U32(b, 10), 0x0A0B0C0Du);
  EXPECT_EQ(b[14], 1);
  EXPECT_EQ(b[15], 0);
}

TEST(GameplanBlobs, RulesLayout) {
  const TFGameplans p = DistinctPlan();
  const auto b = RulesToBlob(p.Rules);
  // The 132 bytes are five 23-byte rule records (115 bytes), WeeksInTrend at 115, four flag bytes
  // from 119 to 122, two 32-bit values at 123 and 127, and a last flag at 131.
  ASSERT_EQ(b.size(), 132u);
  const TKovoSelectValues* rules[] = {&p.Rules.ADTL, &p.Rules.USP, &p.Rules.ASP, &p.Rules.MAR,
                                      &p.Rules.TREND};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Each rule record holds four floats: the two values passed to Create and then the two
    // margins. After them come the selected byte at 16, the signed range at 17, the order at 18
    // (ascending is 1, descending 2) and a 32-bit count at 19.
    const int at = 23 * i;
    EXPECT_EQ(F32(b, at), static_cast<float>(i + 1));
    EXPECT_EQ(F32(b, at + 4), static_cast<float>((i + 1) * 10));
    EXPECT_EQ(F32(b, at + 8), rules[i]->FMarginMin);
    EXPECT_EQ(F32(b, at + 12), rules[i]->FMarginMax);
    EXPECT_EQ(b[at + 16], rules[i]->IsSelected ? 1 : 0);
    EXPECT_EQ(static_cast<std::int8_t>(b[at + 17]), rules[i]->Range);
    EXPECT_EQ(b[at + 18], i == 3 ? 1 : 2);
    EXPECT_EQ(I32(b, at + 19), 101 + i);
  }
  // Byte 17 is ADTL's range.
  EXPECT_EQ(b[17], 0xFF) << "range -1 is one signed byte";
  EXPECT_EQ(U32(b, 115), 0x11121314u);
  EXPECT_EQ(b[119], 1);
  EXPECT_EQ(b[120], 0);
  EXPECT_EQ(b[121], 1);
  EXPECT_EQ(b[122], 0);
  EXPECT_EQ(U32(b, 123), 0x21222324u);
  EXPECT_EQ(U32(b, 127), 0x31323334u);
  EXPECT_EQ(b[131], 1);
}

TEST(GameplanBlobs, RisksWorstRunAndBacktestLayouts) {
  const TFGameplans p = DistinctPlan();
  const auto r = RisksToBlob(p.Risks);
  // The risks layout has two 32-bit values and then the infinite-holding flag. After that come the
  // longevity flag and weeks at 9 and 10, and the trade byte at 14, which is 2 for ttLongShort.
  // The hedge ratio is at 15, the price weighting byte at 19 (0 for pwASP), the weighting flags at
  // 20 to 22, its criterion at 23 (2 for tcRisk), and then its date and numbers.
  EXPECT_EQ(U32(r, 0), 0x41424344u);
  EXPECT_EQ(U32(r, 4), 0x51525354u);
  EXPECT_EQ(r[8], 1);
  EXPECT_EQ(r[9], 0);
  EXPECT_EQ(U32(r, 10), 0x61626364u);
  EXPECT_EQ(r[14], 2);
  EXPECT_EQ(U32(r, 15), 0x71727374u);
  EXPECT_EQ(r[19], 0);
  EXPECT_EQ(r[20], 1);
  EXPECT_EQ(r[21], 0);
  EXPECT_EQ(r[22], 1);
  EXPECT_EQ(r[23], 2);
  EXPECT_EQ(U16(r, 24), 0xA1A2);
  EXPECT_EQ(U32(r, 26), 0x0B0C0D0Eu);
  EXPECT_EQ(I32(r, 30), -2);
  EXPECT_EQ(U32(r, 34), 0x13141516u);

  const auto w = WorstRunToBlob(p.WorstRun);
  // The worst run takes four bytes. The flags come first, then tcReward as 1, then
  // tcConstFridayCashEW as 13.
  EXPECT_EQ(w, (TWorstRunBlob{0, 1, 1, 13}));

  const auto t = BacktestToBlob(p.Backtest);
  // The back test holds a signed 32-bit value at 0, a 32-bit value at 4, the benchmark byte at 8
  // (1 for tbDJIA) and two 16-bit dates at 9 and 11.
  EXPECT_EQ(I32(t, 0), -5);
  EXPECT_EQ(U32(t, 4), 0x00C0FFEEu);
  EXPECT_EQ(t[8], 1);
  EXPECT_EQ(U16(t, 9), 0x1B2B);
  EXPECT_EQ(U16(t, 11), 0x3C4C);
}

TEST(GameplanBlobs, RowRoundTripKeepsEveryField) {
  const TFGameplans p = DistinctPlan();
  TGameplanRow row = GameplanToRow(p);
  TFGameplans back = TFGameplans::Defaults(TTradeDate());
  EXPECT_EQ(GameplanFromRow(row, back), "");
  EXPECT_EQ(back.Name, "distinct");
  // Comparing the blobs checks every stored field byte for byte, without comparing the structs one
  // member at a time.
  EXPECT_EQ(WatchlistToBlob(back.Watchlist), WatchlistToBlob(p.Watchlist));
  EXPECT_EQ(RulesToBlob(back.Rules), RulesToBlob(p.Rules));
  EXPECT_EQ(RisksToBlob(back.Risks), RisksToBlob(p.Risks));
  EXPECT_EQ(WorstRunToBlob(back.WorstRun), WorstRunToBlob(p.WorstRun));
  EXPECT_EQ(BacktestToBlob(back.Backtest), BacktestToBlob(p.Backtest));
}

TEST(GameplanBlobs, MissingOrDamagedPartsTakeTheirDefaults) {
  const TTradeDate historyEnd(22222);
  // These bits mark which parts of the loaded plan must equal the defaults and not DistinctPlan's
  // values.
  enum : unsigned { W = 1, Ru = 2, Ri = 4, WR = 8, B = 16 };  // parts that take defaults
  struct {
    const char* What;
    std::function<void(TGameplanRow&)> Damage;
    unsigned Defaulted;
    const char* Warning;
  } cases[] = {
      {"watch list", [](TGameplanRow& r) { r.Watchlist.Valid = false; }, W, ""},
      {"rules", [](TGameplanRow& r) { r.Rules.Valid = false; }, Ru,
       "Warning:\n  Rules defaults loaded\n"},
      {"risks", [](TGameplanRow& r) { r.Risks.Valid = false; }, Ri,
       "Warning:\n  Risks defaults loaded\n"},
      {"rules and risks", [](TGameplanRow& r) { r.Rules.Valid = r.Risks.Valid = false; }, Ru | Ri,
       "Warning:\n  Rules defaults loaded\n  Risks defaults loaded\n"},
      {"worst run", [](TGameplanRow& r) { r.WorstRun.Valid = false; }, WR, ""},
      {"back test", [](TGameplanRow& r) { r.Backtest.Valid = false; }, B, ""},
      {"trade out of range", [](TGameplanRow& r) { r.Risks.Bytes[14] = 3; }, Ri,
       "Warning:\n  Risks defaults loaded\n"},
      {"rule range out of range", [](TGameplanRow& r) { r.Rules.Bytes[23 + 17] = 2; }, Ru,
       "Warning:\n  Rules defaults loaded\n"},
      {"curve out of range", [](TGameplanRow& r) { r.WorstRun.Bytes[3] = 14; }, WR, ""},
      {"benchmark out of range", [](TGameplanRow& r) { r.Backtest.Bytes[8] = 2; }, B, ""},
  };
  const TFGameplans d = DistinctPlan();
  TFGameplans defaults = TFGameplans::Defaults(historyEnd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TGameplanRow row = GameplanToRow(d);
    // The defaults for a damaged part are compared with Defaults(historyEnd), so the row carries
    // that history end.
    row.HistoryEnd = historyEnd;
    c.Damage(row);
    TFGameplans p = TFGameplans::Defaults(TTradeDate());
    EXPECT_EQ(GameplanFromRow(row, p), c.Warning);
    // The worst-run default takes the loaded plan's criterion.
    defaults.WorstRun.Defaults(p.GetCriterion());
    EXPECT_EQ(WatchlistToBlob(p.Watchlist),
              WatchlistToBlob((c.Defaulted & W) ? defaults.Watchlist : d.Watchlist));
    EXPECT_EQ(RulesToBlob(p.Rules), RulesToBlob((c.Defaulted & Ru) ? defaults.Rules : d.Rules));
    EXPECT_EQ(RisksToBlob(p.Risks), RisksToBlob((c.Defaulted & Ri) ? defaults.Risks : d.Risks));
    EXPECT_EQ(WorstRunToBlob(p.WorstRun),
              WorstRunToBlob((c.Defaulted & WR) ? defaults.WorstRun : d.WorstRun));
    EXPECT_EQ(BacktestToBlob(p.Backtest),
              BacktestToBlob((c.Defaulted & B) ? defaults.Backtest : d.Backtest));
  }
}

TEST(GameplanBlobs, WorstRunDefaultTakesThePlansCriterion) {
  // With the worst-run blob invalid, the loaded worst run is off and keeps the default curve, but
  // it takes tcRisk from the plan's selected weighting.
  TFGameplans p = DistinctPlan();  // optimal weighting on with tcRisk
  TGameplanRow row = GameplanToRow(p);
  row.WorstRun.Valid = false;
  TFGameplans back;
  // The returned warning is not checked here, only the defaulted worst run.
  GameplanFromRow(row, back);
  EXPECT_FALSE(back.WorstRun.IsSelected);
  EXPECT_EQ(back.WorstRun.Criterion, tcRisk);
  EXPECT_EQ(back.WorstRun.Curve, tcConstMondayCashEW);
}

TEST(GameplanBlobs, WatchlistOfAnOlderDatabaseIsConverted) {
  const std::uint8_t old[12] = {7, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0x06, 0x80, 0xAA, 1};
  TGPWatchlist w;
  // The twelve-byte older layout converts into the current watch list. The expectations give the
  // converted values, including filters that were all ones coming out as the default masks.
  ASSERT_TRUE(WatchlistFromOldBlob(old, sizeof old, w));
  EXPECT_EQ(w.id, 7);
  EXPECT_TRUE(w.HasChanged);
  EXPECT_TRUE(w.IncludeNotActive);
  EXPECT_EQ(w.Filters.Sectors, 0x7FFF);
  EXPECT_EQ(w.Filters.Exchanges, 0x0006);
  EXPECT_EQ(w.Filters.Securities, 0x7FFFFFFFu);
  EXPECT_FALSE(w.FiltersSelected);
  EXPECT_TRUE(w.GWLSelected);
  // Only the old size converts; the current size is read as it is.
  EXPECT_FALSE(WatchlistFromOldBlob(old, 11, w));
  EXPECT_FALSE(WatchlistFromBlob(old, sizeof old, w));
}

// The fixture supplies an open database through Db().
class GameplanStoreTest : public orvtest::PMDatabaseTest {};

TEST_F(GameplanStoreTest, SaveLoadAndA131ByteRulesBlob) {
  TFGameplans p = DistinctPlan();
  // Saving assigns a new id and a save date, Datum, to the plan.
  ASSERT_TRUE(GameplanSave(Db(), p, true));
  EXPECT_GT(p.idGameplan, 0);
  EXPECT_GT(p.Datum, 40000);

  TFGameplans back;
  // The warning starts non-empty, to show that a load replaces it.
  std::string warning = "stale";
  ASSERT_TRUE(GameplanLoad(Db(), back, p.idGameplan, warning));
  EXPECT_EQ(warning, "");
  back.WatchlistName = p.WatchlistName;  // the row does not hold it
  // The whole plan is compared through its JSON, after copying over the one field the row lacks.
  EXPECT_EQ(PlanToJson(back), PlanToJson(p));

  // A rules blob one byte short of 132 is refused, so the rules alone take their defaults and the
  // risks load as saved.
  const std::string rules(131, '\x01');
  Db().ExecSQL("UPDATE Gameplans SET Rules=?",
               TBlobRef{reinterpret_cast<const std::uint8_t*>(rules.data()), 131});
  ASSERT_TRUE(GameplanLoad(Db(), back, p.idGameplan, warning));
  EXPECT_EQ(warning, "Warning:\n  Rules defaults loaded\n");
  TFGameplans defaults = TFGameplans::Defaults(TTradeDate());
  // The defaults leave the reserved field as it was.
  defaults.Rules.SurvivalTurns.PlaceHolder = true;
  EXPECT_EQ(RulesToBlob(back.Rules), RulesToBlob(defaults.Rules));
  EXPECT_EQ(RisksToBlob(back.Risks), RisksToBlob(p.Risks));

  // A NULL blob counts as missing too.
  Db().ExecSQL("UPDATE Gameplans SET Risks=NULL");
  ASSERT_TRUE(GameplanLoad(Db(), back, p.idGameplan, warning));
  EXPECT_EQ(warning, "Warning:\n  Rules defaults loaded\n  Risks defaults loaded\n");
  // The risks default to twelve picks.
  EXPECT_EQ(back.Risks.PFSize, 12);

  // No row, or no id: nothing is loaded.
  TFGameplans untouched = DistinctPlan();
  // A missing row still returns true and leaves the plan untouched. Id 0 returns false.
  EXPECT_TRUE(GameplanLoad(Db(), untouched, 999, warning));
  EXPECT_EQ(untouched.Name, "distinct");
  EXPECT_FALSE(GameplanLoad(Db(), untouched, 0, warning));
}
