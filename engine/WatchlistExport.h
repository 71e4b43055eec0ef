// TWatchlistExport: a watch list's symbols with a stored history as a text
// file of one symbol per line, under a file name made safe from the list name.
#pragma once

#include <string>

namespace orv {

class TPMDatabase;

class TWatchlistExport {
 public:
  // "Watchlist_<name>.txt" with every character that could leave the folder
  // or hide the file (separators, ':', control characters, leading dots and
  // blanks) replaced or dropped; "All" names the general list.
  static std::string FileName(const std::string& AWatchlistName);
  // AFolder + "/" + FileName.
  static std::string FilePath(const std::string& AFolder, const std::string& AWatchlistName);
  // Writes the sorted symbols of watch list AId (-1: every stock with a
  // history) that have a stored history, only the active ones unless
  // AInclInactive. The number written, or -1 with AError when the file could
  // not be written or no symbol is left to write (then no file is written).
  static int Write(TPMDatabase& ADb, const std::string& APath, int AId, bool AInclInactive,
                   std::string& AError);
};

}  // namespace orv
