/*
 * Stores the prices of each symbol in an update list from the price folder. For each symbol it
 * looks up its file in a TPriceFileRun built from the folder listing, keeps the earlier data
 * through the fallback when the file's size and modification time match the stored stamp, and
 * otherwise reads the file with TPriceFileParser and lets FWork calculate and save. The run
 * collects a stamp for each file stored this time, and Stored and Stamps lock FLock around that
 * list.
 */
#include "marketdata/PriceFileParseThread.h"

#include <algorithm>
#include <exception>

namespace orv {

// ---------------------------------------------------------------- TPriceFileRun

TPriceFileRun::TPriceFileRun(const TPriceFolderListing& AListing,
                             const std::vector<TPriceFileStamp>& AStamps) {
  // The first file of a symbol answers for it, as in the listing.
  for (const TPriceFolderFile& file : AListing.Files) FFiles.emplace(file.Symbol, file);
  // emplace keeps the first entry for a repeated symbol, for stored stamps as for files.
  for (const TPriceFileStamp& stamp : AStamps) FStored.emplace(stamp.Symbol, stamp);
}

const TPriceFolderFile* TPriceFileRun::File(const std::string& ASymbol) const {
  const auto it = FFiles.find(ASymbol);
  return it == FFiles.end() ? nullptr : &it->second;
}

// Unchanged only when a stamp exists and both its size and its modification time are equal.
bool TPriceFileRun::Unchanged(const TPriceFolderFile& AFile) const {
  const auto it = FStored.find(AFile.Symbol);
  return it != FStored.end() && it->second.Size == AFile.Size && it->second.MTime == AFile.MTime;
}

void TPriceFileRun::Stored(const TPriceFolderFile& AFile) {
  std::lock_guard<std::mutex> lock(FLock);
  FNew.push_back({AFile.Symbol, AFile.Size, AFile.MTime});
}

// Only the stamps recorded in this run are returned, sorted by symbol; FStored is not included.
std::vector<TPriceFileStamp> TPriceFileRun::Stamps() const {
  std::lock_guard<std::mutex> lock(FLock);
  std::vector<TPriceFileStamp> stamps = FNew;
  std::sort(stamps.begin(), stamps.end(),
            [](const TPriceFileStamp& A, const TPriceFileStamp& B) { return A.Symbol < B.Symbol; });
  return stamps;
}

// ---------------------------------------------------------------- TPriceFileParseThread

TPriceFileParseThread::TPriceFileParseThread(TSymbolSortList& AUpdateList, TDBaseData& ADbaseData,
                                             TPriceFileRun& ARun, const TFSettings& ASettings,
                                             bool ADebug, TQuoteFallback AFallback,
                                             TNotifyEvent AOnTerminate)
    : TActiveThread(std::move(AOnTerminate)),
      FUpdateList(AUpdateList),
      FDbaseData(ADbaseData),
      FRun(ARun),
      FWork(ADbaseData, ASettings, ADebug),
      FParser(FWork.Historical()),
      FFallback(std::move(AFallback)),
      FDebug(ADebug) {}

void TPriceFileParseThread::Execute() {
  FWork.SaveList(
      FUpdateList, [this] { return Terminated(); },
      [this](const TSymbol& ASymbol) { SaveQuotes(ASymbol); });
}

bool TPriceFileParseThread::KeepUnchanged(const TSymbol& ASymbol, const TPriceFolderFile& AFile) {
  // Debug mode, a missing fallback or a changed file all force a reading; a failed SaveFallback
  // also falls through to reading the file.
  if (FDebug || !FFallback || !FRun.Unchanged(AFile)) return false;
  if (!FWork.SaveFallback(ASymbol, FFallback)) return false;
  FRun.Stored(AFile);
  ++FRun.FilesUnchanged;
  return true;
}

void TPriceFileParseThread::SaveQuotes(const TSymbol& ASymbol) {
  // The callback returns true once the symbol is stored; otherwise it fills error with -1 for a
  // missing or refused file and -2 when no usable prices were saved.
  FWork.SaveSymbol(ASymbol, FFallback, [this, &ASymbol](TFUpdateError& error) {
    const TPriceFolderFile* file = FRun.File(ASymbol);
    if (!file) {
      error.ErrorCode = -1;
      error.Reason = "File not found.";
    } else if (KeepUnchanged(ASymbol, *file)) {
      return true;
    } else if (!FParser.Read(file->Path, ASymbol)) {
      error.ErrorCode = -1;
      error.Reason = file->Name + ": " + FParser.Error();
    } else {
      ++FRun.FilesRead;
      FDbaseData.BytesRead += FParser.BytesRead();
      if (FWork.CalculateAndSave()) {
        // Debug runs record no stamp, so the file is read again next time.
        if (!FDebug) FRun.Stored(*file);
        return true;
      }
      error.ErrorCode = -2;
      error.Reason = file->Name + ": no usable prices";
    }
    return false;
  });
}

}  // namespace orv
