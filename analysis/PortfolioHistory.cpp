/*
 * Lays out a back test's portfolios as a grid with one column per rebalancing, stepping by the
 * holding period from the start week to the end week. Its rows hold the return, the trade name and
 * the picks. Initialize keeps pointers to the portfolio and symbol lists and derives the row
 * layout. SetReturns fills the return row from a weekly curve. GetValue reads each cell on demand,
 * and CsvText walks every row and column into CSV lines.
 */
#include "analysis/PortfolioHistory.h"

#include <algorithm>
#include <cstdio>

#include "analysis/PortfolioLatest.h"
#include "engine/MemoryLookup.h"
#include "marketdata/SnP500.h"

namespace orv {

void TPortfolioHistory::Initialize(const TFGameplans& APlan, const TPortfolioList& APortfolios,
                                   const TSymbolLookupList& ASymbols) {
  FPortfolios = &APortfolios;
  FSymbols = &ASymbols;
  // Forcing at least 1 keeps the week steps of columns and the CSV loop moving forward.
  FHoldingPeriod = std::max<int>(1, APlan.Risks.HoldingPeriod());
  FPFSize = APlan.Risks.PFSize;
  FTrade = APlan.Risks.Trade;
  FRowTrade1 = 1;
  FTradeName2 = "Short";
  // Example with PFSize 10: row 0 return, row 1 "Long", rows 2–6 long picks, row 7 "Short", rows
  // 8–12 short picks; 13 rows.
  if (FTrade == ttLongShort) {
    FRowCount = FPFSize + 3;
    FRowTrade2 = FPFSize / 2 + 2;
    FTradeName1 = "Long";
  } else {
    FRowCount = FPFSize + 2;
    // A trade value at or above TradeCount takes TradeText[0].
    FTradeName1 = TradeText[FTrade < TradeCount ? FTrade : 0];
    FRowTrade2 = FPFSize + 3;  // beyond the last row
  }
  FFirstWeek = APlan.Backtest.StartWeek();
  FLastWeek = APlan.Backtest.End_Week();
  // Example: weeks 100 to 110 with holding period 4 give 10 / 4 + 1 = 3 columns (100, 104, 108).
  FColumnCount = FLastWeek >= FFirstWeek ? (FLastWeek - FFirstWeek) / FHoldingPeriod + 1 : 0;
}

std::vector<float> TPortfolioHistory::GetReturns(const std::vector<double>& ACurve,
                                                 int AHoldingPeriod) {
  std::vector<float> out;
  if (ACurve.empty() || AHoldingPeriod < 1) return out;
  const float y0 = static_cast<float>(ACurve[0]);
  float d = y0;
  for (std::size_t k = static_cast<std::size_t>(AHoldingPeriod); k < ACurve.size();
       k += static_cast<std::size_t>(AHoldingPeriod)) {
    const float e = static_cast<float>(ACurve[k]);
    // Example: curve {100, 103, 106} with holding period 1 gives {3, 3}; each change is divided by
    // 1% of the first value.
    out.push_back((e - d) / (y0 * 0.01f));
    d = e;
  }
  return out;
}

void TPortfolioHistory::SetReturns(const std::vector<double>& ACurve) {
  FReturns = GetReturns(ACurve, FHoldingPeriod);
}

std::string TPortfolioHistory::Caption(const std::string& ASeriesTitle) {
  return ASeriesTitle.empty() ? std::string("Portfolio history")
                              : "Portfolio history [" + ASeriesTitle + "]";
}

bool TPortfolioHistory::GetWeek(int& AWeek, std::string& AText, int ACol, int AFirst) const {
  const int i = ACol + AFirst;
  AWeek = FFirstWeek + i * FHoldingPeriod;
  AText.clear();
  if (i >= 0 && static_cast<std::size_t>(i) < FReturns.size()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%",
                  static_cast<double>(FReturns[static_cast<std::size_t>(i)]));
    AText = buf;
  }
  // The return text is filled even when false is returned.
  return FPortfolios && FPortfolios->Count() > 0 && AWeek >= FPortfolios->FirstWeek() &&
         AWeek <= FPortfolios->LastWeek();
}

std::string TPortfolioHistory::GetValue(int ACol, int ARow, int AFirst) const {
  int week = 0;
  std::string text;
  if (!GetWeek(week, text, ACol, AFirst)) return Empty;
  if (ARow == 0) return text;
  if (ARow == FRowTrade1) return FTradeName1;
  if (ARow == FRowTrade2) return FTradeName2;
  const TPortfolio* p = FPortfolios->Week(week);
  const int n = p ? p->Count() : 0;
  if (n == 0) return Empty;
  // Row 2 holds the first pick.
  int j = ARow - 2;
  if (FTrade == ttLongShort) {
    // The long half holds the picks ranked below the hedged rank; counting
    // them (rather than taking n / 2) keeps every pick of an odd count.
    int longCount = 0;
    for (const TPortfolioItem& item : *p)
      if (item.Rank < FPortfolios->HedgedRank()) ++longCount;
    if (ARow < FRowTrade2) {
      if (j >= longCount) return Empty;
    } else {
      // Example: 6 long picks with "Short" in row 7; row 8 gives j = 6 + 8 − 7 − 1 = 6, the first
      // short pick.
      j = longCount + ARow - FRowTrade2 - 1;
    }
  }
  if (j < 0 || j >= n) return Empty;
  // Without a symbol list the cell is empty rather than "<>".
  return FSymbols ? FSymbols->SymbolOf((*p)[j].idMem) : std::string();
}

std::string CsvLine(const std::vector<std::string>& AFields) {
  // A single empty field is written as two quotes, so the line is never blank.
  if (AFields.size() == 1 && AFields[0].empty()) return "\"\"";
  std::string line;
  for (std::size_t i = 0; i < AFields.size(); ++i) {
    if (i) line += ',';
    line += CsvField(AFields[i]);
  }
  return line;
}

std::string TPortfolioHistory::CsvText(const std::string& ACaption, const TSnP500& AIndex) const {
  std::string text = CsvLine({ACaption}) + "\n";
  std::vector<std::string> dates;
  // The dates line steps through the same weeks as the columns; a week without a valid date gives
  // an empty field.
  for (long w = FFirstWeek; w <= FLastWeek; w += FHoldingPeriod) {
    const TTradeDate d = AIndex.LastTradingDate(static_cast<int>(w));
    dates.push_back(d.IsValid() ? d.AsDateString() : std::string());
  }
  text += CsvLine(dates) + "\n";
  for (int r = 0; r < FRowCount; ++r) {
    std::vector<std::string> fields;
    for (int c = 0; c < FColumnCount; ++c) fields.push_back(GetValue(c, r, 0));
    text += CsvLine(fields) + "\n";
  }
  return text;
}

}  // namespace orv
