/*
 * Window-free rules used by the main window. A stored window corner is clamped and then moved onto
 * a screen. Option bits are merged so that a close writes only the bits whose tabs exist. Trade
 * dates and fractional-year chart values become UTC milliseconds for date axes, and moments become
 * display text. The download page's HTML is scanned for an offered version, which is compared
 * field by field with another version.
 */
#include "app/MainRules.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

namespace orv {

QPoint MainWindowPosition(int ATop, int ALeft, const QSize& AWindowSize,
                          const QList<QRect>& AScreens) {
  int top = std::max(ATop, 0);
  // Example: ATop = -5 and ALeft = 350 give top 0 and left 200; the grip point is then (240, 10).
  int left = std::clamp(ALeft, 0, 200);
  // With no screens there is nothing to fit against, so the clamped corner is returned as it is.
  if (AScreens.isEmpty()) return {left, top};
  // The title bar must be reachable: a point a little inside the top-left corner.
  const QPoint grip(left + 40, top + 10);
  // Falls back to the first screen when the grip point lies on none of them.
  QRect screen = AScreens.front();
  bool onScreen = false;
  for (const QRect& s : AScreens)
    if (s.contains(grip)) {
      screen = s;
      onScreen = true;
      break;
    }
  // The stored corner is kept when its grip is on a screen and the window's first min(height, 100)
  // rows end at or above the screen's bottom edge. Example: on a screen with rows 0..1079, a
  // window 600 high at top 990 fails, because 1090 > 1080.
  if (onScreen && top + std::min(AWindowSize.height(), 100) <= screen.bottom() + 1)
    return {left, top};
  // Taking the max with the screen top aligns a window taller than the screen with its top edge.
  // In the example above, maxTop = max(0, 1080 - 600) = 480, so top becomes 480.
  const int maxTop = std::max(screen.top(), screen.bottom() + 1 - AWindowSize.height());
  const int maxLeft = std::max(screen.left(), screen.right() + 1 - AWindowSize.width());
  return {std::clamp(left, screen.left(), maxLeft), std::clamp(top, screen.top(), maxTop)};
}

std::uint16_t MainOwnedOptionBits(bool AHasPerformance, bool AHasGameplan) {
  std::uint16_t mask = 0;
  // With both flags set the mask is 0x1C | 0x4000 | 0x3F00 = 0x7F1C.
  if (AHasPerformance) mask |= (1u << 2) | (1u << 3) | (1u << 4) | (1u << 14);
  if (AHasGameplan)
    for (int bit = 8; bit <= 13; ++bit) mask |= static_cast<std::uint16_t>(1u << bit);
  return mask;
}

TGUIOptions MergeOptionBits(const TGUIOptions& AStored, const TGUIOptions& ACurrent,
                            std::uint16_t AOwnedMask) {
  TGUIOptions out = AStored;
  // Bits outside the mask come from AStored and bits inside come from ACurrent. Stored 0x0003,
  // current 0x001C and mask 0x001C give 0x001F. All other fields are those of AStored.
  out.Options =
      static_cast<std::uint16_t>((AStored.Options & ~AOwnedMask) | (ACurrent.Options & AOwnedMask));
  return out;
}

namespace {
qint64 DayMSecs(int AYear, int AMonth, int ADay) {
  // Midnight UTC, so axis positions do not shift with the local time zone.
  return QDateTime(QDate(AYear, AMonth, ADay), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}
}  // namespace

qint64 TradeDateMSecs(TTradeDate ADate) {
  int y = 0, m = 0, d = 0;
  TryDecodeDate(ADate.AsDate(), y, m, d);
  return DayMSecs(y, m, d);
}

qint64 YearValueMSecs(double AYear) {
  const int year = static_cast<int>(std::floor(AYear));
  // Day of year is 1-based in the x value; round away the float's noise.
  const int dayOfYear = std::max(1, static_cast<int>(std::lround((AYear - year) * 366.0)));
  const QDate first(year, 1, 1);
  // A day past the end of a 365-day year is clamped to its last day.
  const QDate day = first.addDays(std::min(dayOfYear, first.daysInYear()) - 1);
  return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

QString DateText(TTradeDate ADate) {
  // Days == 0 is the empty date.
  if (ADate.Days == 0) return {};
  return QString::fromStdString(ADate.AsDateString());
}

QString ScheduledText(TDateTime AMoment) {
  // Whole minutes passed (a moment is never shown as the minute ahead).
  const double minutes = std::floor(TimeOf(AMoment) * 24 * 60 + 1e-6);
  // The "% 24" wraps a value that reaches a full day back to 00.
  const int h = static_cast<int>(minutes) / 60 % 24, m = static_cast<int>(minutes) % 60;
  char hm[16];
  // Hours and minutes are zero-padded to two digits, for example "09:05".
  std::snprintf(hm, sizeof hm, "%.2d:%.2d", h, m);
  return QString::fromStdString(TTradeDate::DateString(AMoment) + " " + hm);
}

std::string AvailableVersion(const std::string& APage) {
  const std::string marker = "property=\"text\"";
  const std::size_t at = APage.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t open = APage.find("<a", at);
  if (open == std::string::npos) return {};
  const std::size_t textStart = APage.find('>', open);
  const std::size_t close = APage.find("</a>", open);
  // The link text must lie between the opening tag's '>' and "</a>".
  if (textStart == std::string::npos || close == std::string::npos || textStart > close) return {};
  const std::size_t previous = APage.find("Previous", at);
  // "Previous" must start at or after the end of "</a>", which is close + 4.
  if (previous == std::string::npos || previous < close + 4) return {};
  // The link text is split on whitespace and its last word is kept: "Download 3.2.1" yields
  // "3.2.1".
  std::istringstream words(APage.substr(textStart + 1, close - textStart - 1));
  std::string word, last;
  while (words >> word) last = word;
  return last;
}

int CompareVersions(const std::string& A, const std::string& B) {
  // Splits text into three numbers at dots. std::stol takes leading digits, so "4rc" gives 4, and
  // a part it cannot read gives 0. "3.10" gives {3, 10, 0}, and anything after the third part is
  // ignored.
  auto parts = [](const std::string& s) {
    std::vector<long> out(3, 0);
    std::size_t i = 0, pos = 0;
    // "pos <= size" admits a trailing empty part, so "3." reads as {3, 0, 0}.
    while (i < 3 && pos <= s.size()) {
      const std::size_t dot = s.find('.', pos);
      const std::string part =
          s.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
      try {
        out[i] = part.empty() ? 0 : std::stol(part);
      } catch (...) {
        out[i] = 0;
      }
      ++i;
      if (dot == std::string::npos) break;
      pos = dot + 1;
    }
    return out;
  };
  const auto a = parts(A), b = parts(B);
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace orv
