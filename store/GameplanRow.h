// A game plan as the Gameplans table stores it: name, date and one record blob
// per plan part, each of the size that part's record layout has. The record
// layouts themselves belong to the game plan model, which reads and writes
// these bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/TradeDate.h"

namespace orv {

template <int N>
struct TGameplanPart {
  static constexpr int Size = N;
  std::array<std::uint8_t, N> Bytes{};
  // Loaded from a blob of exactly Size bytes; otherwise the part's defaults apply.
  bool Valid = false;
};

struct TGameplanRow {
  int idGameplan = 0;
  std::string Name;
  TDateTime Datum = 0;  // time of the last save
  TGameplanPart<16> Watchlist;
  TGameplanPart<132> Rules;
  TGameplanPart<38> Risks;
  TGameplanPart<4> WorstRun;
  TGameplanPart<13> Backtest;
  // Set by GameplanLoad: the last day of the stored history, which the
  // back-test default of a missing part takes.
  TTradeDate HistoryEnd;
};

}  // namespace orv
