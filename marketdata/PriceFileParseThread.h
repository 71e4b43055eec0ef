// TPriceFileParseThread: a reading thread of a "Price files" collection. It
// works through the shared symbol list like the CSI threads: a symbol whose
// file is unchanged since the stored data was read keeps that data; any
// other file is read whole, and one that cannot be used is reported with its
// reason while the symbol keeps its earlier data.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/ActiveThread.h"
#include "marketdata/PriceFile.h"
#include "marketdata/PriceFolder.h"
#include "marketdata/QuoteParseThread.h"
#include "store/PMDatabase.h"

namespace orv {

// What the reading threads share: the folder's files and the stored stamps
// (read only while they run), and the stamps of what they stored.
class TPriceFileRun {
 public:
  // AStamps: the stamps of the stored data; empty to read every file.
  TPriceFileRun(const TPriceFolderListing& AListing, const std::vector<TPriceFileStamp>& AStamps);

  const TPriceFolderFile* File(const std::string& ASymbol) const;
  // True when the symbol's file has the stamp its stored data was read with.
  bool Unchanged(const TPriceFolderFile& AFile) const;

  // The symbol's data now comes from AFile (read, or kept as unchanged).
  void Stored(const TPriceFolderFile& AFile);
  // The stamps of the symbols whose data came from their current files,
  // sorted by symbol.
  std::vector<TPriceFileStamp> Stamps() const;

  // Files read whole, and symbols that kept their data because their file
  // was unchanged.
  std::atomic<int> FilesRead{0};
  std::atomic<int> FilesUnchanged{0};

 private:
  std::map<std::string, TPriceFolderFile> FFiles;
  std::map<std::string, TPriceFileStamp> FStored;
  mutable std::mutex FLock;
  std::vector<TPriceFileStamp> FNew;
};

class TPriceFileParseThread : public TActiveThread {
 public:
  // AUpdateList and ARun are shared with the other reading threads and must
  // outlive them; AFallback may be empty.
  TPriceFileParseThread(TSymbolSortList& AUpdateList, TDBaseData& ADbaseData, TPriceFileRun& ARun,
                        const TFSettings& ASettings, bool ADebug, TQuoteFallback AFallback,
                        TNotifyEvent AOnTerminate);

 protected:
  void Execute() override;

 private:
  void SaveQuotes(const TSymbol& ASymbol);
  bool KeepUnchanged(const TSymbol& ASymbol, const TPriceFolderFile& AFile);

  TSymbolSortList& FUpdateList;
  TDBaseData& FDbaseData;
  TPriceFileRun& FRun;
  TQuoteParseWork FWork;
  TPriceFileParser FParser;
  TQuoteFallback FFallback;
  bool FDebug;
};

}  // namespace orv
