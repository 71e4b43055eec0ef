/*
 * Implements the display option bit set and its packing into one stored integer, the defaults of
 * the system settings, and the change test of the settings dialog. Options keep only indices 0 to
 * 15, and the packed integer carries the curve number above them.
 */
#include "store/Settings.h"

#include <cmath>

#include "core/Addresses.h"
#include "store/KovoTables.h"

namespace orv {

void TGUIOptions::SetIndex(int AIndex, bool AOn) {
  if (AIndex < 0 || AIndex > 15) return;
  // Index 3 gives bit 0x0008. Switching on ORs it in, and switching off ANDs with its complement.
  // The cast back to 16 bits drops the high bits that the promotion of ~bit sets.
  const auto bit = static_cast<std::uint16_t>(1u << AIndex);
  Options =
      AOn ? static_cast<std::uint16_t>(Options | bit) : static_cast<std::uint16_t>(Options & ~bit);
}

bool TGUIOptions::GetIndex(int AIndex) const {
  return AIndex >= 0 && AIndex <= 15 && (Options >> AIndex) & 1u;
}

TGUIOptions TGUIOptions::FromInteger(std::int64_t AValue) {
  TGUIOptions o;
  // This reverses AsInteger: the low 16 bits are the options and the next 8 bits the curve, and
  // anything higher is dropped. For example, 343810 gives Options 16130 (343810 − 5 × 65536) and
  // WorstRunCurve 5.
  o.Options = static_cast<std::uint16_t>(AValue & 0xFFFF);
  o.WorstRunCurve = static_cast<std::uint8_t>((AValue >> 16) & 0xFF);
  return o;
}

TGUIOptions TGUIOptions::Default() {
  TGUIOptions o;
  // Clear also resets WorstRunCurve to 5, so the default carries curve 5.
  o.Clear();
  for (int i : {1, 8, 9, 10, 11, 12, 13}) o.SetIndex(i, true);
  return o;
}

TFSettings SettingsDefault() {
  TFSettings s;
  s.Version = KovoVersion();
  s.HistoryStart = TTradeDate();  // the origin, Monday 18 December 1961
  s.URL_Yahoo = TAddresses::YahooFormerDownload();
  s.URL_SP500 = TAddresses::SP500Article();
  return s;
}

bool SettingsChanged(const TFSettings& ACached, const TFSettings& ANew) {
  // The tolerance is in rate units, so from 0.0266 only a rate above 0.0316 or below 0.0216 counts
  // as a change. ADTLdays, the texts, the reference symbol and QuotesMAR are not compared.
  return std::fabs(static_cast<double>(ANew.RiskFreeRate) - ACached.RiskFreeRate) > 0.005 ||
         ANew.VolatilitySmoothing != ACached.VolatilitySmoothing ||
         ANew.MaximumVoid != ACached.MaximumVoid ||
         ANew.HistoricalThreads != ACached.HistoricalThreads;
}

}  // namespace orv
