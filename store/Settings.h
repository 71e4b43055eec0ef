// The two settings records kept as single rows in the database: the system
// settings that parameterise data collection and statistics, and the window
// and display settings.
#pragma once

#include <cstdint>
#include <string>

#include "core/Symbol.h"
#include "core/TradeDate.h"

namespace orv {

// The display option bits plus the curve the worst-run analysis shows.
struct TGUIOptions {
  std::uint16_t Options = 0;
  std::uint8_t WorstRunCurve = 5;  // a curve number

  void Clear() {
    Options = 0;
    WorstRunCurve = 5;
  }
  // Indices above 15 are ignored (and test false).
  void SetIndex(int AIndex, bool AOn);
  bool GetIndex(int AIndex) const;

  // Stored as one integer: Options + WorstRunCurve * 65536.
  std::int64_t AsInteger() const { return Options + std::int64_t{WorstRunCurve} * 65536; }
  static TGUIOptions FromInteger(std::int64_t AValue);
  // Cleared, with bits 1 and 8 to 13 set (343810).
  static TGUIOptions Default();

  bool operator==(const TGUIOptions&) const = default;
};

enum TWalletCalculationMode : int { tmDefault = 0, tmAdjust = 1 };

struct TFSettings {
  std::string Version;      // the database version text; set on load, not stored
  TTradeDate HistoryStart;  // always the history origin
  float RiskFreeRate = 0.0266f;
  int VolatilitySmoothing = 14;
  int ADTLdays = 20;
  int MaximumVoid = 55;
  int HistoricalThreads = 20;
  std::string URL_Yahoo;
  std::string URL_SP500;
  TSymbol ReferenceSymbol;
  std::string ReferenceSymbolName = "S&P500";
  bool QuotesMAR = true;
  std::int64_t QuotesTableSize = 0;
};

// The defaults of every system setting.
TFSettings SettingsDefault();

struct TFSettingsUI {
  int PerformanceCurves = 4095;
  int RandomPicks = 500;
  bool SelectSymbol = false;
  TSymbol Symbol = "AAPL";
  TWalletCalculationMode Calculation_Mode = tmDefault;
  int MainState = 0, MainTop = 10, MainLeft = 10;
  int ChartsState = 0, ChartsTop = 50, ChartsLeft = 50;
  TGUIOptions GUIOptions = TGUIOptions::Default();
};

// Change detection of the settings dialog: the rate counts as changed only
// when it moves by more than half a percentage point; the integers on any change.
bool SettingsChanged(const TFSettings& ACached, const TFSettings& ANew);

}  // namespace orv
