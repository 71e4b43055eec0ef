/*
 * Fits a least-squares line to a stock's adjusted Friday prices at x = 0..n. Initialize
 * precomputes the x sums once per period, so Get only sums prices.
 */
#include "engine/QMTrend.h"

#include <cstdint>

#include "engine/Quotes.h"

namespace orv {

void TQMTrend::Initialize(int APeriod) {
  // For example, n = 4 gives 5 points, sx 10, sxx 30 and denominator 5 * 30 - 100 = 50.
  const std::int64_t n = APeriod <= 0 ? 1 : APeriod;
  const std::int64_t points = n + 1;
  const std::int64_t sx = n * (n + 1) / 2;
  const std::int64_t sxx = n * (n + 1) * (2 * n + 1) / 6;
  FPeriod = static_cast<int>(n);
  FSx = static_cast<int>(sx);
  F100_n = 100.0 * static_cast<double>(n * (n + 1));
  FDenom = 1.0 / static_cast<double>(points * sxx - sx * sx);
}

bool TQMTrend::Get(double& ATrend, int AMemID, int AWeek) const {
  const TQuotesManager* quotes = FQuotes ? FQuotes : TQuotesManager::Instance();
  if (!quotes) return false;
  const TQuotes& rows = quotes->Quotes();
  const int first = AWeek - FPeriod;
  const TShareWeekData* start = rows.At(first, AMemID);
  if (!start || !start->IsValid(LTDoW)) return false;
  double s = 0, t = 0;
  for (int k = 0; k <= FPeriod; ++k) {
    const TShareWeekData* r = rows.At(first + k, AMemID);
    if (!r) return false;  // a week outside the loaded rows has no value
    const double y = r->ShareValue[LTDoW].ASP;
    s += y;
    t += k * y;
  }
  // Slope is (N·Σky − Σk·Σy) / (N·Σk² − (Σk)²).
  const double slope = FDenom * ((FPeriod + 1) * t - FSx * s);
  // With intercept a = (s − slope·sx) / N, 100·n·slope / a reduces to F100_n / (s / slope − sx); a
  // zero slope gives 0 without dividing.
  const double q = slope == 0 ? 0.0 : 1.0 / (s / slope - FSx);
  ATrend = F100_n * q;
  return true;
}

}  // namespace orv
