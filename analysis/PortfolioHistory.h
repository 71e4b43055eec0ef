// Every rebalancing of a back test as one column: the return of the holding
// period, the trade name and the picks (for long-short the long half, the
// row "Short", the short half), and its comma-separated export.
#pragma once

#include <string>
#include <vector>

#include "engine/Gameplan.h"
#include "engine/Portfolio.h"

namespace orv {

class TSnP500;
class TSymbolLookupList;

class TPortfolioHistory {
 public:
  static constexpr const char* Empty = "<>";

  // APortfolios and ASymbols are read later and must outlive this object.
  void Initialize(const TFGameplans& APlan, const TPortfolioList& APortfolios,
                  const TSymbolLookupList& ASymbols);
  // The return of each holding period in % of the curve's first value,
  // from the curve's y values (one a week), in single precision.
  void SetReturns(const std::vector<double>& ACurve);
  static std::vector<float> GetReturns(const std::vector<double>& ACurve, int AHoldingPeriod);

  // "Portfolio history [" + title + "]", or "Portfolio history" without one.
  static std::string Caption(const std::string& ASeriesTitle);

  int RowCount() const { return FRowCount; }
  int ColumnCount() const { return FColumnCount; }
  int RowTrade1() const { return FRowTrade1; }
  int RowTrade2() const { return FRowTrade2; }
  int FirstWeek() const { return FFirstWeek; }
  int HoldingPeriod() const { return FHoldingPeriod; }
  const std::vector<float>& Returns() const { return FReturns; }
  bool HasPortfolios() const { return FPortfolios && FPortfolios->Count() > 0; }

  // The week of column ACol + AFirst and its return text ("3.00%", empty when
  // there is no return); false when the week is outside the portfolio list.
  bool GetWeek(int& AWeek, std::string& AText, int ACol, int AFirst) const;
  // The cell text of column ACol + AFirst, row ARow; "<>" for no value.
  std::string GetValue(int ACol, int ARow, int AFirst) const;

  // The export: the caption, the dates line ("d mmm yyyy" of every
  // rebalancing) and one line per row over all columns.
  std::string CsvText(const std::string& ACaption, const TSnP500& AIndex) const;

 private:
  const TPortfolioList* FPortfolios = nullptr;
  const TSymbolLookupList* FSymbols = nullptr;
  std::vector<float> FReturns;
  int FFirstWeek = 0, FLastWeek = 0;
  int FHoldingPeriod = 1;
  int FPFSize = 0;
  TTrade FTrade = ttLong;
  int FColumnCount = 0;
  int FRowCount = 0;
  int FRowTrade1 = 1, FRowTrade2 = 0;
  std::string FTradeName1, FTradeName2;
};

// One CSV line: fields joined by commas, a field with a comma or a double
// quote enclosed in quotes; a line of one empty field reads "\"\"".
std::string CsvLine(const std::vector<std::string>& AFields);

}  // namespace orv
