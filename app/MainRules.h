// The decisions of the main window that need no window: where a stored
// position opens, which option bits a close writes, how dates and chart x
// values are shown, and how the version check reads the download page.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/TradeDate.h"
#include "store/Settings.h"

namespace orv {

// The stored top-left corner as it opens: a negative top or left becomes 0,
// a left above 200 becomes 200; then the window is moved onto a visible
// screen (the one holding its title bar, else the first) so that a large top
// or a screen that is gone never opens it out of reach.
QPoint MainWindowPosition(int ATop, int ALeft, const QSize& AWindowSize,
                          const QList<QRect>& AScreens);

// Option bits the main window owns and writes on close: 2, 3, 4 (performance
// and market timing views), 8..13 (game plan expanders) and 14 (distribution
// view). Only bits of tabs that exist are written; the others keep their
// stored value.
std::uint16_t MainOwnedOptionBits(bool AHasPerformance, bool AHasGameplan);
TGUIOptions MergeOptionBits(const TGUIOptions& AStored, const TGUIOptions& ACurrent,
                            std::uint16_t AOwnedMask);

// Milliseconds since 1970 (UTC) of a trade date, for a date axis.
qint64 TradeDateMSecs(TTradeDate ADate);
// A chart x value in fractional years (year + day of year / 366) as the
// milliseconds of that day.
qint64 YearValueMSecs(double AYear);

// "d mmm yyyy", or "" for the empty date.
QString DateText(TTradeDate ADate);
// "d mmm yyyy hh:mm" of a local date-time.
QString ScheduledText(TDateTime AMoment);

// The version the download page offers: the last word of the link text of
// the first link after the marker property="text", provided "Previous" follows
// the marker no earlier than the end of that link. Empty when not found.
std::string AvailableVersion(const std::string& APage);
// -1, 0, 1 comparing "major.minor.release" texts (missing parts are 0).
int CompareVersions(const std::string& A, const std::string& B);

}  // namespace orv
