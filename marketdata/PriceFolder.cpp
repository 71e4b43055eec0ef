/*
 * Lists a price-files folder. The optional mapping file is read first. Each price file is then
 * stat'ed once and takes its symbol from the mapping or from its own name; a file with no symbol,
 * or one that is too large, is refused. The files that remain are sorted by symbol and then by
 * name, only the first file of each symbol is kept, and the refusals are sorted by file name.
 * PriceFileStamp uses the same stat call and time conversion, so a stamp taken later compares
 * equal to one from a listing. PriceFolderIndexFile scans the index subfolder separately for the
 * benchmark's file.
 */
#include "marketdata/PriceFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/SameText.h"
#include "marketdata/CsvText.h"
#include "marketdata/PriceFile.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// Nanoseconds since the file clock's epoch; both the listing and PriceFileStamp pass through here.
std::int64_t StampTime(const fs::file_time_type& ATime) {
  return static_cast<std::int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(ATime.time_since_epoch()).count());
}

// Kind, size and modification time of APath (links followed) from one stat
// call; the time as the file system library reports it, so that stamps
// stored by either way compare equal.
bool StatFile(const std::string& APath, bool& ARegular, std::int64_t& ASize, std::int64_t& AMTime) {
  struct stat st;
  if (::stat(APath.c_str(), &st) != 0) return false;
  ARegular = S_ISREG(st.st_mode);
  ASize = static_cast<std::int64_t>(st.st_size);
  // The seconds and nanoseconds of st_mtim are joined before the clock conversion, e.g. 10 s and
  // 500 ns become 10000000500 ns.
  const std::chrono::sys_time<std::chrono::nanoseconds> time(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  AMTime = StampTime(std::chrono::file_clock::from_sys(time));
  return true;
}

// "file name" -> symbol from the folder's mapping file; refusals for lines
// whose symbol is no ticker.
std::map<std::string, std::string> ReadMapping(const std::string& ADir,
                                               std::vector<TPriceFolderRefusal>& ARefused) {
  std::map<std::string, std::string> mapping;
  // A folder without the mapping file gives an empty mapping, so every file is named by its own
  // file name.
  std::ifstream in(fs::path(ADir) / PriceFolderMappingName, std::ios::binary);
  if (!in) return mapping;
  std::vector<std::string_view> fields;
  bool first = true;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    SplitFields(line, fields);
    // Only the very first line can be a header, and only when its first field is File in one of
    // the three casings shown; a later line starting with File is mapped like any other.
    const bool header = first && fields.size() >= 2 &&
                        (fields[0] == "File" || fields[0] == "file" || fields[0] == "FILE");
    first = false;
    // Lines with fewer than two fields or an empty file name are skipped without a refusal.
    if (header || fields.size() < 2 || fields[0].empty()) continue;
    std::string reason;
    const std::string symbol = CleanPriceFileSymbol(fields[1], reason);
    if (symbol.empty()) {
      ARefused.push_back(
          {std::string(fields[0]), std::string(PriceFolderMappingName) + ": " + reason});
      // The refused name stays in the mapping with an empty symbol, so ListPriceFolder skips that
      // file instead of falling back to its file name and refusing it a second time.
      mapping[std::string(fields[0])] = std::string();
    } else {
      // A file name listed twice takes the symbol of its last line.
      mapping[std::string(fields[0])] = symbol;
    }
  }
  return mapping;
}

}  // namespace

// Uses the same stat and time conversion as the listing, so an unchanged file gives the stamp
// stored from ListPriceFolder; whether the path is a regular file is not checked here.
bool PriceFileStamp(const std::string& APath, std::int64_t& ASize, std::int64_t& AMTime) {
  bool regular = false;
  return StatFile(APath, regular, ASize, AMTime);
}

TPriceFolderListing ListPriceFolder(const std::string& ADir) {
  TPriceFolderListing listing;
  std::error_code ec;
  // A missing, empty or non-directory path gives a listing with Readable false and nothing
  // refused.
  if (ADir.empty() || !fs::is_directory(ADir, ec)) return listing;
  fs::directory_iterator it(ADir, ec);
  if (ec) return listing;
  // The mapping's refusals enter the listing first; the final sort by name mixes them with the
  // others.
  const std::map<std::string, std::string> mapping = ReadMapping(ADir, listing.Refused);
  std::vector<TPriceFolderFile> files;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    // Names that are not price files are left out without a refusal.
    if (!IsPriceFileName(name)) continue;
    // One stat for kind, size and time: a folder of thousands of files is
    // listed at every collection.
    std::int64_t size = 0, mtime = 0;
    bool regular = false;
    // A file that cannot be stat'ed, or that is not a regular file once links are followed, is
    // left out silently.
    if (!StatFile(entry.path().string(), regular, size, mtime) || !regular) continue;
    TPriceFolderFile file;
    file.Name = name;
    file.Path = entry.path().string();
    std::string reason;
    const auto mapped = mapping.find(name);
    if (mapped != mapping.end()) {
      if (mapped->second.empty()) continue;  // refused with the mapping's reason
      file.Symbol = mapped->second;
    } else {
      file.Symbol = PriceFileSymbol(name, reason);
    }
    if (file.Symbol.empty()) {
      listing.Refused.push_back({name, reason});
      continue;
    }
    // The reason states the limit in whole megabytes, e.g. a limit of 100 << 20 bytes reads as
    // "larger than 100 MB".
    if (size > MaxPriceFileBytes) {
      listing.Refused.push_back(
          {name, "larger than " + std::to_string(MaxPriceFileBytes >> 20) + " MB"});
      continue;
    }
    file.Size = size;
    file.MTime = mtime;
    files.push_back(std::move(file));
  }
  // Set once the folder could be iterated, even when every file ends up refused.
  listing.Readable = true;
  // One file per symbol: the first by name wins, so the choice does not
  // depend on the order the folder lists its files in.
  std::sort(files.begin(), files.end(), [](const TPriceFolderFile& A, const TPriceFolderFile& B) {
    return A.Symbol != B.Symbol ? A.Symbol < B.Symbol : A.Name < B.Name;
  });
  // After the sort, files of one symbol are adjacent, so comparing each file with the last one
  // kept finds every duplicate; e.g. b.csv and a.txt of one symbol keep a.txt and refuse b.csv,
  // naming a.txt.
  for (TPriceFolderFile& file : files) {
    if (!listing.Files.empty() && listing.Files.back().Symbol == file.Symbol) {
      listing.Refused.push_back({file.Name, "a second file of " + file.Symbol + " (" +
                                                listing.Files.back().Name + " is read)"});
      continue;
    }
    listing.Files.push_back(std::move(file));
  }
  std::sort(
      listing.Refused.begin(), listing.Refused.end(),
      [](const TPriceFolderRefusal& A, const TPriceFolderRefusal& B) { return A.Name < B.Name; });
  return listing;
}

// The symbol comes from the file name alone, without the mapping, and is compared to the
// benchmark's names without regard to ASCII case. With several matches the lexically smallest full
// path is returned, so the choice does not depend on directory order.
std::string PriceFolderIndexFile(const std::string& ADir, TBenchMark ABenchmark) {
  static const char* const kSP500[] = {"^GSPC", "GSPC", "SPX", "SP500"};
  static const char* const kDJIA[] = {"^DJI", "DJI", "DJIA"};
  std::error_code ec;
  const fs::path dir = fs::path(ADir) / PriceFolderIndexName;
  if (ADir.empty() || !fs::is_directory(dir, ec)) return {};
  std::vector<std::string> found;
  // Constructed with an error code, the iterator is the end iterator when the subfolder cannot be
  // read, so no file is found.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    std::error_code fe;
    if (!entry.is_regular_file(fe)) continue;
    const std::string name = entry.path().filename().string();
    if (!IsPriceFileName(name)) continue;
    std::string reason;
    const std::string symbol = PriceFileSymbol(name, reason);
    bool match = false;
    // Any benchmark other than tbDJIA is matched against the S&P 500 names.
    if (ABenchmark == tbDJIA)
      for (const char* s : kDJIA) match = match || SameTextAscii(symbol, s);
    else
      for (const char* s : kSP500) match = match || SameTextAscii(symbol, s);
    if (match) found.push_back(entry.path().string());
  }
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  return found.front();
}

}  // namespace orv
