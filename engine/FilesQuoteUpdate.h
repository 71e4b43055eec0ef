// TFilesQuoteUpdate: the collection from a folder of daily price files, read
// by threads working through the shared symbol list. A file unchanged
// since the stored data was read from it (same size and modification time)
// is not read again: its symbol keeps the stored weeks, so a refresh after a
// few files changed reads only those.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/QuoteUpdate.h"
#include "marketdata/PriceFolder.h"

namespace orv {

class TPriceFileRun;

class TFilesQuoteUpdate : public TFolderQuoteUpdate {
 public:
  TFilesQuoteUpdate(const TQuoteUpdateContext& AContext, TOnQuoteUpdateDone AOnQuoteUpdateDone,
                    std::shared_ptr<IUiLabel> AMessage = {},
                    std::shared_ptr<IUiProgressBar> AProgress = {});
  ~TFilesQuoteUpdate() override;

  // The folder; the database's one unless set.
  void SetFolder(const std::string& AFolder) { FFolder = AFolder; }
  // Whether the run first adds the folder's new symbols to the catalogue
  // (the window's collection; the command line adds what it was given).
  void SetAddFolderSymbols(bool AAdd) { FAddFolderSymbols = AAdd; }
  // Whether unchanged files keep their stored data (default); false reads all.
  void SetIncremental(bool AIncremental) { FIncremental = AIncremental; }

  void Execute() override;
  using TCustomQuoteUpdate::Execute;

  // The folder's files as the run found them, refusals included.
  const TPriceFolderListing& Listing() const { return FListing; }
  // Files read whole, and symbols kept because their file was unchanged.
  int FilesRead() const;
  int FilesUnchanged() const;
  // True when the run found the folder, the catalogue and the calendar as
  // the last complete collection left them, and so changed nothing.
  bool NothingNew() const { return FNothingNew; }

 protected:
  void RunSymbol() override;
  void Succeeded() override;
  void StartReadingThread(const TQuoteFallback& AFallback, const TFSettings& ASettings) override;

 private:
  void Prepare();
  // The settings of the weekly calculation, then the folder's files (names,
  // sizes, times), the index files, the size of the catalogue and the
  // calendar's last day, condensed.
  std::string Signature() const;
  std::string CalculationKey() const;

  std::string FFolder;
  bool FAddFolderSymbols = true;
  bool FIncremental = true;
  TPriceFolderListing FListing;
  std::unique_ptr<TPriceFileRun> FRun;
  std::vector<TPriceFolderFile> FIndexFiles;
  bool FNothingNew = false;
  int FUnchangedCount = 0;
};

}  // namespace orv
