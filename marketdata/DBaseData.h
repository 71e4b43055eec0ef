// TDBaseData: the result lists of one data collection, filled by its parse
// threads (each list under its own lock) and written by the finalising step.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "core/TradeDate.h"
#include "store/CompanyHistory.h"
#include "store/Outliers.h"
#include "store/UpdateRecords.h"

namespace orv {

class TPMDatabase;
class TQuoteWriter;
class TSnP500;

struct TDBaseData {
  TDBaseData(TPMDatabase& ADatabase, const TSnP500& ACalendar)
      : Database(ADatabase), Calendar(ACalendar) {}
  TDBaseData(const TDBaseData&) = delete;
  TDBaseData& operator=(const TDBaseData&) = delete;

  TPMDatabase& Database;
  const TSnP500& Calendar;
  // Prices and events after this day are left out; empty: none are.
  TTradeDate AsOf;
  TCompanyHistoryList CompanyHistoryList;
  TUpdateErrorList HttpErrorList;
  TOutlierlist OutlierList;
  // Symbols stored from newly read data, and from the data they had before.
  std::atomic<int> SymbolsStored{0};
  std::atomic<int> SymbolsKept{0};
  // Symbols a reading thread has finished with, in any way.
  std::atomic<int> SymbolsDone{0};
  // Bytes of price files read (the CSI counterpart of the bytes received).
  std::atomic<long long> BytesRead{0};
  // The thread that writes the weeks while the reading threads run; null:
  // each thread writes its own.
  TQuoteWriter* Writer = nullptr;

  void Clear() {
    {
      std::lock_guard<std::mutex> lock(FStoreLock);
      FStoreError.clear();
    }
    FStoreFailed = false;
    CompanyHistoryList.Clear();
    HttpErrorList.Clear();
    OutlierList.Clear();
    SymbolsStored = 0;
    SymbolsKept = 0;
    SymbolsDone = 0;
    BytesRead = 0;
  }
  void AddError(const TFUpdateError& AError) {
    const auto lock = HttpErrorList.Locked();
    HttpErrorList.Add(AError);
  }
  void AddHistory(const TCompanyHistory& AHistory) {
    const auto lock = CompanyHistoryList.Locked();
    CompanyHistoryList.Add(AHistory);
  }
  void AddOutlier(const TFOutliers& AOutlier) {
    const auto lock = OutlierList.Locked();
    OutlierList.Add(AOutlier);
  }

  // A write the database refused (disk full, I/O error, a lock held too long)
  // is no fault of the symbol being stored: the run stops, keeps the backup
  // of the previous data, and reports the first such failure.
  void SetStoreError(const std::string& AText) {
    std::lock_guard<std::mutex> lock(FStoreLock);
    if (FStoreError.empty()) FStoreError = AText;
    FStoreFailed = true;
  }
  bool StoreFailed() const { return FStoreFailed.load(); }
  std::string StoreError() const {
    std::lock_guard<std::mutex> lock(FStoreLock);
    return FStoreError;
  }

 private:
  mutable std::mutex FStoreLock;
  std::string FStoreError;
  std::atomic<bool> FStoreFailed{false};
};

}  // namespace orv
