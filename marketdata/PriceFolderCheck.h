// The check of a price-files folder as the provider choice shows it: the
// number of price files, the layouts found with their counts, the first and
// last date over all files, the files refused with their reasons, and
// whether the folder can be used. Reads only the header and the first and
// last rows of each file, so a folder of thousands of files is checked in
// moments.
#pragma once

#include <string>
#include <vector>

#include "core/TradeDate.h"
#include "marketdata/PriceFile.h"
#include "marketdata/PriceFolder.h"

namespace orv {

struct TPriceFolderCheck {
  bool FolderFound = false;
  int FileCount = 0;  // price files with a known layout and readable dates
  // Files per layout, indexed by TPriceFileLayout (plUnknown stays 0:
  // such files are in Refused).
  int LayoutCounts[PriceFileLayoutCount] = {0, 0, 0, 0};
  TTradeDate First;  // the oldest first date of any file
  TTradeDate Last;   // the newest last date of any file
  std::vector<TPriceFolderRefusal> Refused;
  // Index files found in "index/" (empty: the built-in history is used).
  std::string IndexFiles[2];
  bool Valid = false;  // the folder exists and holds at least one usable file

  // One line for the window: "337 files: 337 Date,Open,...; 1962-01-02 to
  // 2017-11-10", "Directory not found", "No price files found!".
  std::string Summary() const;
  // The layouts found, one "count name" each, e.g. "337 Date,Open,High,Low,Close,Volume[,OpenInt]".
  std::vector<std::string> LayoutLines() const;

  static TPriceFolderCheck Run(const std::string& ADir);
};

}  // namespace orv
