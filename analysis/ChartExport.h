// The text files a chart export writes: one file per series, named by the
// series title, in folders that are emptied of their old files first.
#pragma once

#include <set>
#include <string>

#include "store/PointSeries.h"

namespace orv {

// A file name from a series title: letters, digits, blanks and ". _ - ( ) [ ] + #"
// stay, anything else (separators, "..", control characters) becomes "_";
// an empty result becomes "Series". A name already in AUsed (compared
// without letter case) gets " (2)", " (3)" ... appended; the result is added to AUsed.
std::string SafeSeriesFileName(const std::string& ATitle, std::set<std::string>& AUsed);

// Creates AFolder when missing, otherwise deletes the plain files directly
// in it (never sub-folders, links or what they point to). False when the
// folder cannot be made.
bool PrepareExportFolder(const std::string& AFolder);

// One line per point, x and y as "0.######" separated by a tab. With
// ADateAxis, x is a day count of the trade dates (days since the history
// origin) and is written as days since 30 December 1899. Nothing is written
// for a series without points; false when the file cannot be written.
bool WriteSeriesFile(const std::string& APath, const TPointSeries& ASeries, bool ADateAxis);

// "0.######": up to six decimals, no trailing zeros, "." as point.
std::string FormatSeriesNumber(double AValue);

}  // namespace orv
