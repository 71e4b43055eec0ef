// TQMTrend: the least-squares trend of a stock's adjusted Friday price over
// the n + 1 weeks ending in a given week, in percent of the fitted start value.
#pragma once

namespace orv {

class TQuotesManager;

class TQMTrend {
 public:
  // AQuotes nullptr: the program's quotes manager (TQuotesManager::Instance)
  // at the time of each Get.
  explicit TQMTrend(const TQuotesManager* AQuotes = nullptr) : FQuotes(AQuotes) { Clear(); }

  void Clear() { Initialize(1); }
  // A period of 0 or less counts as 1.
  void Initialize(int APeriod);
  int Period() const { return FPeriod; }

  // The trend over weeks AWeek - n .. AWeek: 100 * (fitted value at the end
  // - fitted value at the start) / fitted value at the start. False unless the
  // Friday of the first week is valid for AMemID and every week of the window
  // is loaded and holds the index.
  bool Get(double& ATrend, int AMemID, int AWeek) const;

 private:
  const TQuotesManager* FQuotes;
  int FPeriod = 1;
  int FSx = 0;
  double FDenom = 0;
  double F100_n = 0;
};

}  // namespace orv
