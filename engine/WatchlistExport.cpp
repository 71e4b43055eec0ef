/*
 * Turns a watch list into a text file. FileName builds a file name from the list name, and
 * FilePath joins that name to a folder. Write loads the list's symbols from the database, sorts
 * them and writes one per line. It writes no file when no symbol is left or when OutputFileRefusal
 * objects to the path.
 */
#include "engine/WatchlistExport.h"

#include <fstream>
#include <string_view>

#include "core/OutputFiles.h"
#include "store/PMDatabase.h"

namespace orv {

std::string TWatchlistExport::FileName(const std::string& AWatchlistName) {
  std::string name;
  for (unsigned char c : AWatchlistName) {
    // Control characters, DEL and the marks listed here each become '_', so "a/b:c" gives "a_b_c".
    if (c < 0x20 || c == 0x7F ||
        std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      name += '_';
    else
      name += static_cast<char>(c);
  }
  // Leading dots and blanks would hide the file or make ".." of it.
  name.erase(0, name.find_first_not_of(". "));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  // A name made only of dots and blanks ends empty here; "..." then gives "Watchlist__.txt".
  if (name.empty()) name = "_";
  return "Watchlist_" + name + ".txt";
}

std::string TWatchlistExport::FilePath(const std::string& AFolder,
                                       const std::string& AWatchlistName) {
  std::string folder = AFolder;
  // Only '/' counts as a trailing separator. An empty folder leaves the bare file name.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + FileName(AWatchlistName);
}

int TWatchlistExport::Write(TPMDatabase& ADb, const std::string& APath, int AId, bool AInclInactive,
                            std::string& AError) {
  TSymbolSortList symbols;
  ADb.WatchlistLoad(symbols, AId, AInclInactive);
  // An empty file would pass for an export; nothing is written instead.
  if (symbols.Count() == 0) {
    TSymbolSortList inactive;
    // The list is loaded a second time, with inactive stocks, only to choose the message: any
    // inactive stock explains why nothing was left.
    if (!AInclInactive) ADb.WatchlistLoad(inactive, AId, true);
    AError = inactive.Count() > 0 ? "Nothing to export: every stock of the list is inactive"
                                  : "Nothing to export: no stock of the list has data available";
    return -1;
  }
  symbols.Sort(ASC);
  // A non-empty refusal stops the export before the file is opened, so an existing file is not
  // truncated.
  AError = OutputFileRefusal(APath);
  if (!AError.empty()) return -1;
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  if (!out) {
    AError = "Export error: cannot write \"" + APath + "\"";
    return -1;
  }
  for (const TSymbol& s : symbols) out << s << "\n";
  // Closing first flushes the buffer, so a failed final write shows in the stream state checked
  // below.
  out.close();
  if (!out) {
    AError = "Export error: writing \"" + APath + "\" failed";
    return -1;
  }
  return symbols.Count();
}

}  // namespace orv
