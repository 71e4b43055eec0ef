// The folder of the "Price files" provider: its price files, the symbol each
// stands for (the file name, or the folder's "symbols.csv" mapping), their
// size and modification time, and the index files of its "index" subfolder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "marketdata/BenchMark.h"

namespace orv {

struct TPriceFolderFile {
  std::string Symbol;
  std::string Path;        // the file, folder included
  std::string Name;        // the file name alone
  std::int64_t Size = 0;   // bytes
  std::int64_t MTime = 0;  // modification time, nanoseconds since the epoch
};

struct TPriceFolderRefusal {
  std::string Name;  // the file name
  std::string Reason;
};

struct TPriceFolderListing {
  bool Readable = false;                // the folder exists and could be read
  std::vector<TPriceFolderFile> Files;  // sorted by symbol, one file per symbol
  std::vector<TPriceFolderRefusal> Refused;
};

// The mapping file a folder may hold: lines "file name,symbol"; a first
// line "File,Symbol" is a header.
inline constexpr const char* PriceFolderMappingName = "symbols.csv";
// The subfolder with the index files.
inline constexpr const char* PriceFolderIndexName = "index";

// Lists the price files of ADir (not its subfolders). A file whose name is
// no ticker, larger than MaxPriceFileBytes, or a second file of a symbol is
// refused with its reason; files that are not ".txt"/".csv" are left out.
TPriceFolderListing ListPriceFolder(const std::string& ADir);

// The size and modification time of one file; false when it cannot be read.
bool PriceFileStamp(const std::string& APath, std::int64_t& ASize, std::int64_t& AMTime);

// The index file of the folder's "index" subfolder: S&P 500 from a file
// named GSPC, ^GSPC, SPX or SP500, DJIA from DJI, ^DJI or DJIA (with
// ".csv"/".txt", any case, an optional ".us"); empty when there is none.
std::string PriceFolderIndexFile(const std::string& ADir, TBenchMark ABenchmark);

}  // namespace orv
