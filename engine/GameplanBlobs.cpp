/*
 * Converts each game-plan part to and from the fixed-size little-endian byte images kept in the
 * Gameplans table, and builds or unpacks a whole table row. TBlobWriter and TBlobReader move a
 * cursor through a caller-supplied buffer one byte at a time and never check it against the
 * buffer's size, so each To/From pair must handle the same fields in the same order, and the field
 * widths must add up to the blob size. Each From function checks the pointer and size first,
 * decodes into a local record, and copies it out only if the reader's Ok flag is still set.
 * GameplanFromRow runs each part through its reader and falls back to defaults when the reader
 * fails.
 */
#include "engine/GameplanBlobs.h"

#include <bit>
#include <cstring>

namespace orv {

namespace {

class TBlobWriter {
 public:
  // AData must have room for every byte that will be written, because nothing bounds FPos.
  explicit TBlobWriter(std::uint8_t* AData) : FData(AData) {}
  void U8(std::uint8_t v) { FData[FPos++] = v; }
  void Bool(bool v) { U8(v ? 1 : 0); }
  void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
  // Low byte first: 0x1234 is written as 34 then 12.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  // Byte i holds bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The two's-complement bits pass through unchanged: -1 is written as FF FF FF FF.
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // The float's bit pattern is stored as-is, so every value reads back bit for bit.
  void Single(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  std::size_t Pos() const { return FPos; }

 private:
  std::uint8_t* FData;
  std::size_t FPos = 0;
};

class TBlobReader {
 public:
  explicit TBlobReader(const std::uint8_t* AData) : FData(AData) {}
  std::uint8_t U8() { return FData[FPos++]; }
  // Any nonzero byte reads as true, not only 1.
  bool Bool() { return U8() != 0; }
  std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
  std::uint16_t U16() {
    const std::uint16_t lo = U8();
    // The low byte is read in its own statement because the operands of | are unsequenced; two U8
    // calls in one expression could consume the bytes in either order.
    return static_cast<std::uint16_t>(lo | U8() << 8);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float Single() { return std::bit_cast<float>(U32()); }
  // An enumeration's ordinal; clears Ok when it is not below ACount.
  template <typename E>
  E Enum(int ACount) {
    const std::uint8_t v = U8();
    // Only the upper bound needs a test, because an unsigned byte is never negative.
    if (v >= ACount) Ok = false;
    return static_cast<E>(v);
  }
  // Ok is cleared by Enum and the range check in ReadSelectValues, and nothing sets it back, so
  // callers test it once after reading every field.
  bool Ok = true;

 private:
  const std::uint8_t* FData;
  std::size_t FPos = 0;
};

// Writes 23 bytes: four singles, a Boolean, the signed range, the order ordinal and a 32-bit
// count.
void WriteSelectValues(TBlobWriter& w, const TKovoSelectValues& v) {
  w.Single(v.FMin);
  w.Single(v.FMax);
  w.Single(v.FMarginMin);
  w.Single(v.FMarginMax);
  w.Bool(v.IsSelected);
  w.I8(v.Range);
  w.U8(v.Order);
  w.I32(v.OrderCount);
}

TKovoSelectValues ReadSelectValues(TBlobReader& r) {
  TKovoSelectValues v;
  v.FMin = r.Single();
  v.FMax = r.Single();
  v.FMarginMin = r.Single();
  v.FMarginMax = r.Single();
  v.IsSelected = r.Bool();
  v.Range = r.I8();
  // Range may only be -1, 0 or 1; a stored 2 fails the record just as an out-of-range enumeration
  // does.
  if (v.Range < -1 || v.Range > 1) r.Ok = false;
  v.Order = r.Enum<TSortOrder>(SortOrderCount);
  v.OrderCount = r.I32();
  return v;
}

}  // namespace

TWatchlistBlob WatchlistToBlob(const TGPWatchlist& A) {
  // The writes fill 4+1+1+2+2+4+1+1 = 16 bytes, which is exactly WatchlistBlobSize.
  TWatchlistBlob b{};
  TBlobWriter w(b.data());
  w.I32(A.id);
  w.Bool(A.HasChanged);
  w.Bool(A.IncludeNotActive);
  w.U16(A.Filters.Sectors);
  w.U16(A.Filters.Exchanges);
  w.U32(A.Filters.Securities);
  w.Bool(A.FiltersSelected);
  w.Bool(A.GWLSelected);
  return b;
}

TRulesBlob RulesToBlob(const TGPRules& A) {
  TRulesBlob b{};
  TBlobWriter w(b.data());
  // This order (ADTL, USP, ASP, MAR, TREND) must match RulesFromBlob. The size is 5 × 23 = 115
  // bytes, plus 4 for WeeksInTrend, 4 Booleans, two Integers and a Boolean, making 132.
  for (const TKovoSelectValues* v : {&A.ADTL, &A.USP, &A.ASP, &A.MAR, &A.TREND})
    WriteSelectValues(w, *v);
  w.I32(A.WeeksInTrend);
  const TSurvivalTurns& s = A.SurvivalTurns;
  w.Bool(s.IsSelected);
  w.Bool(s.Fallers);
  w.Bool(s.PlaceHolder);
  w.Bool(s.LongSelected);
  w.I32(s.Long);
  w.I32(s.Short);
  w.Bool(s.AdaptiveStockCounting);
  return b;
}

TRisksBlob RisksToBlob(const TGPRisks& A) {
  TRisksBlob b{};
  TBlobWriter w(b.data());
  // The risk fields take 4+4+1+1+4+1+4+1 = 20 bytes and the weighting fields 18, making 38; Trade,
  // PriceWeighting and Criterion are each stored as a one-byte ordinal.
  w.I32(A.PFSize);
  w.I32(A.HoldingPeriodWeeks);
  w.Bool(A.HoldingInfinite);
  w.Bool(A.Longevity.IsSelected);
  w.I32(A.Longevity.Weeks);
  w.U8(A.Trade);
  w.I32(A.HedgeRatio);
  w.U8(A.PriceWeighting);
  const TGPWeighting& g = A.Weighting;
  w.Bool(g.IsSelected);
  w.Bool(g.AutoSelect);
  w.Bool(g.LongThenShort);
  w.U8(g.Criterion);
  w.U16(g.StartDate.Days);
  w.I32(g.LearningPeriodHPs);
  w.I32(g.PlaceHolder);
  w.I32(g.Threshold);
  return b;
}

TWorstRunBlob WorstRunToBlob(const TGPWorstRun& A) {
  TWorstRunBlob b{};
  TBlobWriter w(b.data());
  w.Bool(A.IsSelected);
  w.Bool(A.Warning);
  w.U8(A.Criterion);
  w.U8(A.Curve);
  return b;
}

TBacktestBlob BacktestToBlob(const TGPBacktest& A) {
  TBacktestBlob b{};
  TBlobWriter w(b.data());
  // The sizes are 4+4+1+2+2 = 13 bytes.
  w.I32(A.PlaceHolder);
  w.I32(A.InitialCapital);
  w.U8(A.Benchmark);
  w.U16(A.Start_Date.Days);
  w.U16(A.End_Date.Days);
  return b;
}

bool WatchlistFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPWatchlist& A) {
  // A null pointer, which is how an invalid part arrives, or any other length fails before a byte
  // is read, so the reader never runs past the buffer.
  if (!AData || ASize != WatchlistBlobSize) return false;
  TBlobReader r(AData);
  // Decoded into a local and copied into A only at the end, so a failed read leaves A untouched.
  TGPWatchlist v;
  v.id = r.I32();
  v.HasChanged = r.Bool();
  v.IncludeNotActive = r.Bool();
  v.Filters.Sectors = r.U16();
  v.Filters.Exchanges = r.U16();
  v.Filters.Securities = r.U32();
  v.FiltersSelected = r.Bool();
  v.GWLSelected = r.Bool();
  A = v;
  return true;
}

bool WatchlistFromOldBlob(const std::uint8_t* AData, std::size_t ASize, TGPWatchlist& A) {
  // The old 12-byte layout is the id, two Booleans, two 16-bit masks, one spare byte and
  // GWLSelected.
  if (!AData || ASize != WatchlistBlobSizeBefore41) return false;
  TBlobReader r(AData);
  TGPWatchlist v;
  v.id = r.I32();
  v.HasChanged = r.Bool();
  v.IncludeNotActive = r.Bool();
  // The top bit of each old mask is dropped: 0xFFFF reads as 0x7FFF.
  v.Filters.Sectors = r.U16() & 0x7FFF;
  v.Filters.Exchanges = r.U16() & 0x7FFF;
  r.U8();  // unused
  v.GWLSelected = r.Bool();
  v.Filters.Securities = 0x7FFFFFFF;
  v.FiltersSelected = false;
  A = v;
  return true;
}

bool RulesFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPRules& A) {
  if (!AData || ASize != RulesBlobSize) return false;
  TBlobReader r(AData);
  TGPRules v;
  // Each call consumes 23 bytes in RulesToBlob's order and may clear r.Ok.
  for (TKovoSelectValues* s : {&v.ADTL, &v.USP, &v.ASP, &v.MAR, &v.TREND}) *s = ReadSelectValues(r);
  v.WeeksInTrend = r.I32();
  TSurvivalTurns& s = v.SurvivalTurns;
  s.IsSelected = r.Bool();
  s.Fallers = r.Bool();
  s.PlaceHolder = r.Bool();
  s.LongSelected = r.Bool();
  s.Long = r.I32();
  s.Short = r.I32();
  s.AdaptiveStockCounting = r.Bool();
  // Checked once after all fields: the size test already guaranteed the buffer holds them, so
  // reading on past a bad value stays inside the buffer.
  if (!r.Ok) return false;
  A = v;
  return true;
}

bool RisksFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPRisks& A) {
  if (!AData || ASize != RisksBlobSize) return false;
  TBlobReader r(AData);
  TGPRisks v;
  v.PFSize = r.I32();
  v.HoldingPeriodWeeks = r.I32();
  v.HoldingInfinite = r.Bool();
  v.Longevity.IsSelected = r.Bool();
  v.Longevity.Weeks = r.I32();
  v.Trade = r.Enum<TTrade>(TradeCount);
  v.HedgeRatio = r.I32();
  v.PriceWeighting = r.Enum<TPriceWeighting>(PriceWeightingCount);
  TGPWeighting& g = v.Weighting;
  g.IsSelected = r.Bool();
  g.AutoSelect = r.Bool();
  g.LongThenShort = r.Bool();
  g.Criterion = r.Enum<TOptimizeCriterion>(OptimizeCriterionCount);
  g.StartDate = TTradeDate(r.U16());
  g.LearningPeriodHPs = r.I32();
  g.PlaceHolder = r.I32();
  g.Threshold = r.I32();
  if (!r.Ok) return false;
  A = v;
  return true;
}

bool WorstRunFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPWorstRun& A) {
  if (!AData || ASize != WorstRunBlobSize) return false;
  TBlobReader r(AData);
  TGPWorstRun v;
  v.IsSelected = r.Bool();
  v.Warning = r.Bool();
  v.Criterion = r.Enum<TOptimizeCriterion>(OptimizeCriterionCount);
  v.Curve = r.Enum<TCurve>(CurveCount);
  if (!r.Ok) return false;
  A = v;
  return true;
}

bool BacktestFromBlob(const std::uint8_t* AData, std::size_t ASize, TGPBacktest& A) {
  if (!AData || ASize != BacktestBlobSize) return false;
  TBlobReader r(AData);
  TGPBacktest v;
  v.PlaceHolder = r.I32();
  v.InitialCapital = r.I32();
  v.Benchmark = r.Enum<TBenchMark>(BenchMarkCount);
  v.Start_Date = TTradeDate(r.U16());
  v.End_Date = TTradeDate(r.U16());
  if (!r.Ok) return false;
  A = v;
  return true;
}

TGameplanRow GameplanToRow(const TFGameplans& A) {
  TGameplanRow row;
  row.idGameplan = A.idGameplan;
  row.Name = A.Name;
  row.Datum = A.Datum;
  auto put = [](auto& APart, const auto& ABytes) {
    // The assertion ties each row field's byte array to its blob's size at compile time, so
    // changing one without the other fails to build.
    static_assert(sizeof(APart.Bytes) == sizeof(ABytes));
    std::memcpy(APart.Bytes.data(), ABytes.data(), ABytes.size());
    APart.Valid = true;
  };
  put(row.Watchlist, WatchlistToBlob(A.Watchlist));
  put(row.Rules, RulesToBlob(A.Rules));
  put(row.Risks, RisksToBlob(A.Risks));
  put(row.WorstRun, WorstRunToBlob(A.WorstRun));
  put(row.Backtest, BacktestToBlob(A.Backtest));
  return row;
}

std::string GameplanFromRow(const TGameplanRow& ARow, TFGameplans& A) {
  A.idGameplan = ARow.idGameplan;
  A.Name = ARow.Name;
  A.Datum = ARow.Datum;
  // An invalid part yields nullptr, which each reader rejects just like a wrong size, so that part
  // gets its defaults.
  auto valid = [](const auto& APart) { return APart.Valid ? APart.Bytes.data() : nullptr; };
  std::string warning;
  // Watchlist, worst-run and back-test defaults are applied silently; only the rules and risks
  // parts add a line to the warning.
  if (!WatchlistFromBlob(valid(ARow.Watchlist), ARow.Watchlist.Size, A.Watchlist))
    WatchlistDefaults(A.Watchlist);
  if (!RulesFromBlob(valid(ARow.Rules), ARow.Rules.Size, A.Rules)) {
    A.Rules.Defaults();
    warning += "  Rules defaults loaded\n";
  }
  if (!RisksFromBlob(valid(ARow.Risks), ARow.Risks.Size, A.Risks)) {
    A.Risks.Defaults();
    warning += "  Risks defaults loaded\n";
  }
  // The worst-run defaults take A.GetCriterion(), which is called after the rules and risks above
  // have been loaded or defaulted.
  if (!WorstRunFromBlob(valid(ARow.WorstRun), ARow.WorstRun.Size, A.WorstRun))
    A.WorstRun.Defaults(A.GetCriterion());
  if (!BacktestFromBlob(valid(ARow.Backtest), ARow.Backtest.Size, A.Backtest))
    A.Backtest.Defaults(ARow.HistoryEnd);
  // The header is added only if some line was, so a clean load returns an empty string.
  if (!warning.empty()) warning = "Warning:\n" + warning;
  return warning;
}

}  // namespace orv
