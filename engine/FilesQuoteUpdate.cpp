#include "engine/FilesQuoteUpdate.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/ActiveThread.h"
#include "engine/Quotes.h"
#include "marketdata/PriceFileParseThread.h"
#include "store/PMDatabase.h"

namespace orv {

TFilesQuoteUpdate::TFilesQuoteUpdate(const TQuoteUpdateContext& AContext,
                                     TOnQuoteUpdateDone AOnQuoteUpdateDone,
                                     std::shared_ptr<IUiLabel> AMessage,
                                     std::shared_ptr<IUiProgressBar> AProgress)
    : TFolderQuoteUpdate(AContext, std::move(AOnQuoteUpdateDone), std::move(AMessage),
                         std::move(AProgress), "Price files update") {}

TFilesQuoteUpdate::~TFilesQuoteUpdate() = default;

int TFilesQuoteUpdate::FilesRead() const { return FRun ? FRun->FilesRead.load() : 0; }

int TFilesQuoteUpdate::FilesUnchanged() const {
  if (FNothingNew) return FUnchangedCount;
  return FRun ? FRun->FilesUnchanged.load() : 0;
}

std::string TFilesQuoteUpdate::Signature() const {
  // FNV-1a over the text of every stamp: stable from run to run and build to build.
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](const std::string& AText) {
    for (unsigned char c : AText) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    hash ^= 0xff;
    hash *= 1099511628211ull;
  };
  const auto addFile = [&add](const TPriceFolderFile& AFile) {
    add(AFile.Symbol + "|" + AFile.Name + "|" + std::to_string(AFile.Size) + "|" +
        std::to_string(AFile.MTime));
  };
  for (const TPriceFolderFile& file : FListing.Files) addFile(file);
  for (const TPriceFolderRefusal& refused : FListing.Refused)
    add(refused.Name + "|" + refused.Reason);
  for (const TPriceFolderFile& file : FIndexFiles) addFile(file);
  add(std::to_string(FContext.Database.TableSize(TDBTables::dtCompanies)));
  add(std::to_string(FContext.Calendar.LastTradingDate().Days));
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return CalculationKey() + ":" + text;
}

std::string TFilesQuoteUpdate::CalculationKey() const {
  // The settings the weekly calculation reads.
  const TFSettings& settings = FContext.Database.Settings();
  return "v" + std::to_string(settings.MaximumVoid) + "d" + std::to_string(settings.ADTLdays);
}

void TFilesQuoteUpdate::Prepare() {
  TPMDatabase& db = FContext.Database;
  if (FFolder.empty()) FFolder = db.PriceFolder();
  FListing = ListPriceFolder(FFolder);
  // Stored data of a run as of a day may lack later rows of an unchanged
  // file: such a run, and the one after it, read every file.
  // Stamps count only for data calculated with the settings of today.
  const std::string signature = db.PriceFolderSignature();
  const bool sameCalculation = signature.rfind(CalculationKey() + ":", 0) == 0;
  std::vector<TPriceFileStamp> stamps;
  if (FIncremental && sameCalculation && !db.DataAsOf().IsValid())
    stamps = db.PriceFileStampsLoad();
  // The index files answer for the index symbols the catalogue may hold.
  TPriceFolderListing files = FListing;
  FIndexFiles.clear();
  for (TBenchMark index : {tbSP500, tbDJIA}) {
    TPriceFolderFile file;
    file.Path = PriceFolderIndexFile(FFolder, index);
    file.Symbol = BenchMarkSymbol(prFiles, index);
    if (file.Path.empty() || !PriceFileStamp(file.Path, file.Size, file.MTime)) continue;
    file.Name = std::filesystem::path(file.Path).filename().string();
    files.Files.push_back(file);
    FIndexFiles.push_back(file);
  }
  FRun = std::make_unique<TPriceFileRun>(files, stamps);
}

void TFilesQuoteUpdate::Execute() {
  try {
    Prepare();
    if (FAddFolderSymbols && FListing.Readable) {
      TSymbolSortList symbols;
      for (const TPriceFolderFile& file : FListing.Files) symbols.Add(file.Symbol);
      FContext.Database.CompaniesAdd(symbols);
    }
  } catch (const std::exception& e) {
    SetFailed(e.what());
    FFinished = true;
    if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
    return;
  }
  if (!FListing.Readable) {
    SetFailed("The price files folder '" + FFolder + "' cannot be read.");
    FFinished = true;
    if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
    return;
  }
  // Nothing new since the last complete collection: the stored data is what
  // this run would write again, so nothing is read or written.
  FNothingNew = false;
  try {
    TPMDatabase& db = FContext.Database;
    const std::string stored = FIncremental ? db.PriceFolderSignature() : std::string();
    if (!stored.empty() && stored == Signature() && !db.DataAsOf().IsValid() &&
        db.TableSize(TDBTables::dtCompanyHistory) > 0 && !db.BackupAvailable(TDBTables::dtQuotes)) {
      FStatistics.Clear();
      FDbaseData->Clear();
      db.SymbolsLoadForUpdate(FUpdateList);
      FUpdateList.Sort(ASC);
      int index = 0;
      if (FUpdateList.Find("DJIA-I", index)) FUpdateList.Delete(index);
      FSymbolCount = FUpdateList.Count();
      FUnchangedCount = static_cast<int>(db.PriceFileStampsLoad().size());
      FNothingNew = true;
      ShowMessage("No price file changed since the last collection.");
      FFinished = true;
      if (FOnQuoteUpdateDone) FOnQuoteUpdateDone(FOwner);
      return;
    }
  } catch (const std::exception&) {
    // Without the comparison the run collects as usual.
    FNothingNew = false;
  }
  TCustomQuoteUpdate::Execute();
}

void TFilesQuoteUpdate::RunSymbol() {
  // A diagnostic run always reads the file.
  const bool incremental = FIncremental;
  FIncremental = false;
  Prepare();
  FIncremental = incremental;
  StartThreads(1);
}

void TFilesQuoteUpdate::StartReadingThread(const TQuoteFallback& AFallback,
                                           const TFSettings& ASettings) {
  TActiveThread::StartNew<TPriceFileParseThread>(
      FUpdateList, *FDbaseData, *FRun, ASettings, FDebug, AFallback,
      [this](TActiveThread* AThread) { OnReadingThreadDone(AThread); });
}

void TFilesQuoteUpdate::Succeeded() {
  // Only a run as of no day leaves stamps: its data holds every row of the files.
  try {
    TPMDatabase& db = FContext.Database;
    if (FDbaseData->AsOf.IsValid())
      db.PriceFileStampsSave({});
    else
      db.PriceFileStampsSave(FRun->Stamps(), Signature());
  } catch (const std::exception& e) {
    // Without stamps the next collection reads every file again.
    FContext.Database.ZLog("Price files update", e.what());
  }
}

}  // namespace orv
