/*
 * Holds the fixed table of the fourteen back-test curves and the two lookups over it. CurveInfo
 * turns a TCurve into its row after a range check. TCurveParam::CreateRec builds one curve run
 * from that row: it takes the trading day, investment mode and weighting from the table and the
 * two point series from the caller.
 */
#include "engine/Curves.h"

#include <stdexcept>
#include <string>

namespace orv {

namespace {

constexpr TCurveInfo kCurves[CurveCount] = {
    {"Friday EquW comp.", "Equ.W (F)", 0xFF008000, true, LTDoW, tiCompound, twEqual},
    {"Monday EquW comp.", "Equ.W (M)", 0xFFFF0000, true, FTDoW, tiCompound, twEqual},
    {"Monday PrW comp.", "Pr.W[] (M)", 0xFF00008B, true, FTDoW, tiCompound, twPrice},
    {"Friday random picks", "Random# (F)", 0xFF000000, true, LTDoW, tiCompound, twEqual},
    {"Benchmark", "Benchmark", 0xFF800080, true, LTDoW, tiCompound, twEqual},
    {"Monday EquW const.", "Equ.W (M)", 0xFFFF0000, true, FTDoW, tiConstant, twEqual},
    {"Monday EquW NLV const.", "Equ.W (M)", 0xFFFF0000, true, FTDoW, tiConstant, twEqual},
    {"Monday PrW const.", "Pr.W[] (M)", 0xFF00008B, true, FTDoW, tiConstant, twPrice},
    {"Monday PrW NLV const.", "Pr.W[] (M)", 0xFF00008B, true, FTDoW, tiConstant, twPrice},
    {"Monday OptW const.", "Opt.W", 0xFF000000, true, FTDoW, tiConstant, twOptimized},
    {"Monday OptW NLV const.", "Opt.W", 0xFF000000, false, LTDoW, tiCompound, twEqual},
    {"Monday Benchmark VeV const.", "VeV Benchmark[] (M)", 0xFF800080, false, LTDoW, tiCompound,
     twEqual},
    {"Monday Benchmark VeV NLV const.", "VeV Benchmark[] (M)", 0xFF800080, false, LTDoW, tiCompound,
     twEqual},
    {"Friday EquW const.", "Equ.W (F)", 0xFF008000, true, LTDoW, tiConstant, twEqual},
};

}  // namespace

const TCurveInfo& CurveInfo(TCurve ACurve) {
  // Converting to unsigned lets one comparison refuse every value from CurveCount up; for example,
  // 14 raises out_of_range with "no curve number 14".
  const auto i = static_cast<unsigned>(ACurve);
  if (i >= static_cast<unsigned>(CurveCount))
    throw std::out_of_range("no curve number " + std::to_string(i));
  return kCurves[i];
}

TCurveParam TCurveParam::CreateRec(TCurve ACurve, TPointSeries* ACashSeries,
                                   TPointSeries* AInvestSeries) {
  const TCurveInfo& info = CurveInfo(ACurve);
  // A row with HasParameters false is refused here, so a run is only ever built for a row marked
  // as having parameters of its own.
  if (!info.HasParameters)
    throw std::invalid_argument(std::string("TCurveParam.CreateRec failed to initialize Curve ") +
                                info.ShortName);
  TCurveParam p;
  p.Curve = ACurve;
  p.CashSeries = ACashSeries;
  p.InvestSeries = AInvestSeries;
  // OWRatios starts empty whatever the curve's weighting, the optimised weighting included.
  p.OWRatios = nullptr;
  p.Day = info.Day;
  p.Investment = info.Investment;
  p.Weighting = info.Weighting;
  return p;
}

}  // namespace orv
