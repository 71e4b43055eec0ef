// The fourteen curves of a back test with their names, colours and the
// trading day, investment mode and weighting each one simulates, and the
// description of one curve run (TCurveParam).
#pragma once

#include <cstdint>

#include "engine/GameplanTypes.h"
#include "store/PointSeries.h"

namespace orv {

enum TCurve : std::uint8_t {
  tcCompFridayEW = 0,
  tcCompMondayEW,
  tcCompPW,
  tcCompRandom500,
  tcCompSP500,
  tcConstMondayCashEW,
  tcConstMondayStockEW,
  tcConstMondayCashPW,
  tcConstMondayStockPW,
  tcConstMondayCashOW,
  tcConstMondayStockOW,
  tcConstCashVeVBenchmark,
  tcConstStockVeVBenchmark,
  tcConstFridayCashEW,
};
inline constexpr int CurveCount = 14;

struct TCurveInfo {
  const char* LongName;
  // A '#' stands for the number of random picks.
  const char* ShortName;
  std::uint32_t Colour;  // ARGB
  // Whether the curve has its own run parameters (the "Stock" curves of a
  // constant investment and the benchmark value curves have none).
  bool HasParameters;
  TTradingDays Day;
  TInvestment Investment;
  TWeighting Weighting;
};

// The one table of the curves, indexed by TCurve.
const TCurveInfo& CurveInfo(TCurve ACurve);
inline const char* CurveLongName(TCurve ACurve) { return CurveInfo(ACurve).LongName; }
inline const char* CurveShortName(TCurve ACurve) { return CurveInfo(ACurve).ShortName; }
inline std::uint32_t CurveColour(TCurve ACurve) { return CurveInfo(ACurve).Colour; }

class TOWRatios;

// One curve run. The series are the core's point lists, owned elsewhere.
struct TCurveParam {
  TCurve Curve = tcCompFridayEW;
  TPointSeries* CashSeries = nullptr;    // constant investment only
  TPointSeries* InvestSeries = nullptr;  // invested value / compounded curve
  TTradingDays Day = LTDoW;
  TInvestment Investment = tiCompound;
  TWeighting Weighting = twEqual;
  TOWRatios* OWRatios = nullptr;  // optimised curves only

  // Raises std::invalid_argument "TCurveParam.CreateRec failed to initialize
  // Curve %s" for the curves without parameters of their own.
  static TCurveParam CreateRec(TCurve ACurve, TPointSeries* ACashSeries,
                               TPointSeries* AInvestSeries);
};

}  // namespace orv
