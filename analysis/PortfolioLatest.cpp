/*
 * Builds the final portfolio of a back test for the portfolio grid and the latest-portfolio
 * export. Initialize calls Clear, dates the portfolio by the index, and turns each pick into a
 * stock entry holding its day values and symbol. It then computes one TRankNumbers per enabled
 * weighting. Equal and price weighting are always enabled; optimized weighting is enabled only
 * when ratios are given. Ratio, Number and GetPortfolio read those numbers back by stock index,
 * and the free functions assemble, name and write the export file.
 */
#include "analysis/PortfolioLatest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "core/FileNames.h"
#include "core/OutputFiles.h"
#include "engine/MemoryLookup.h"
#include "engine/PortfolioHandler.h"
#include "engine/Quotes.h"
#include "engine/Wallet.h"
#include "marketdata/SnP500.h"

namespace orv {

// Rows are capped at GridRows and the height is rows times 21 plus 25. For example, 30 stocks give
// 20 rows, height 445, a visible scroll bar and ScrollMax 10. The width is 5+80+3*50=235 with
// ratios and 185 without. A negative count is treated as 0.
TPortfolioGridMetrics TPortfolioGridMetrics::Of(int ACount, bool ACustom) {
  TPortfolioGridMetrics m;
  if (ACount < 0) ACount = 0;
  m.VisibleRows = std::min(GridRows, ACount);
  m.Height = m.VisibleRows * RowHeight + 25;
  // Without ratios "Opt." lies outside the grid.
  m.VisibleCols = ACustom ? 4 : 3;
  m.Width = 5 + SymbolWidth + (m.VisibleCols - 1) * WeightingWidth;
  m.ScrollVisible = m.VisibleRows < ACount;
  m.ScrollMax = m.ScrollVisible ? ACount - m.VisibleRows : 0;
  return m;
}

void TLatestPortfolio::Clear() {
  FSymbols.clear();
  FStocks.Clear();
  for (auto& r : FRankNumbers) r.reset();
  FPortfolioWeek = 0;
  FPortfolioDate = TTradeDate();
  FNextFriday = TTradeDate();
  // Optimized weighting is added by Initialize only when ratios are passed.
  FWeightingOptions = WeightingBit(twEqual) | WeightingBit(twPrice);
  FCustomSelected = false;
  FMondayAvailable = false;
  FNextDue = false;
  FCurrentText.clear();
  FNextText.clear();
  FObjectiveText.clear();
  FPlanName.clear();
}

bool TLatestPortfolio::Initialize(const TPortfolioHandler& AHandler, const TQuotesManager& AQuotes,
                                  const TSnP500& AIndex, double AInvestmentPerStock,
                                  const TOWRatios* ARatios) {
  const TPortfolio* portfolio = nullptr;
  int week = 0;
  // Without a last portfolio the object is emptied and false is returned.
  if (!AHandler.LastPortfolio(portfolio, week, 0)) {
    Clear();
    return false;
  }
  // The adaptor is owned here because the stocks' day values are read from it after this call
  // returns.
  FQuotesValues = std::make_unique<TQuotesDayValues>(AQuotes);
  Initialize(AHandler.Plan(), portfolio, week, *FQuotesValues, AIndex, AQuotes.SymbolLookup(),
             AInvestmentPerStock, ARatios);
  return true;
}

void TLatestPortfolio::Initialize(const TFGameplans& APlan, const TPortfolio* APortfolio,
                                  int APortfolioWeek, const TDayValueSource& ADayValues,
                                  const TSnP500& AIndex, const TSymbolLookupList& ASymbols,
                                  double AInvestmentPerStock, const TOWRatios* ARatios) {
  // Clearing first keeps a repeated Initialize from appending to the previous stocks and symbols.
  Clear();
  const TGPRisks& risks = APlan.Risks;
  FPlanName = APlan.Name;
  FCustomSelected = ARatios != nullptr;
  if (FCustomSelected) {
    FWeightingOptions |= WeightingBit(twOptimized);
    // The criterion is clamped from above, so any value over 2 shows the last text.
    FObjectiveText = std::string("Investment objective: ") +
                     OptimizeCriterionLongText[std::min<int>(risks.Weighting.Criterion, 2)];
  }
  FPortfolioWeek = APortfolioWeek;
  FPortfolioDate = AIndex.LastTradingDate(APortfolioWeek);

  const TTradeDate monday = TTradeDate::Date(static_cast<std::uint16_t>(APortfolioWeek + 1), 1);
  // The Monday counts as available only when the index already has data up to it.
  FMondayAvailable = monday <= AIndex.LastTradingDate();
  FCurrentText = monday.AsDateString();
  if (!risks.HoldingInfinite) {
    const TTradeDate friday = TTradeDate::Date(
        static_cast<std::uint16_t>(FPortfolioDate.Week() + risks.HoldingPeriodWeeks), 5);
    FNextFriday = friday;
    // This must follow the assignment of FNextFriday, because SetProviderEnd compares against it.
    SetProviderEnd(AIndex.ProviderEndDate());
    FNextText = TTradeDate::Date(static_cast<std::uint16_t>(friday.Week() + 1), 1).AsDateString();
  }

  if (APortfolio) {
    for (const TPortfolioItem& p : *APortfolio) {
      TStockData s;
      s.IDmem = p.idMem;
      s.Rank = p.Rank;
      s.NextRank = p.NextRank;
      ADayValues.GetDayValues(s.Quotes, APortfolioWeek, p.idMem);
      // Without the Monday the numbers rest on the Friday close alone.
      if (!FMondayAvailable) s.Quotes[FTDoW] = nullptr;
      // FStocks and FSymbols are filled in step, so a stock index is also its symbol index.
      FStocks.Add(s);
      FSymbols.push_back(ASymbols.SymbolOf(p.idMem));
    }
  }
  TRankingParam param;
  param.PFSize = risks.PFSize;
  param.TradingDay = FTDoW;
  param.CalculationMode = tmDefault;
  param.Trade = risks.Trade;
  // The hedge ratio is a percentage, so 50 becomes 0.5.
  param.ShortLongRatio = static_cast<float>(risks.HedgeRatio) / 100.0f;
  param.PriceWeighting = risks.PriceWeighting;
  param.OWRatios = ARatios;
  // FRankNumbers is indexed by the weighting value, so a disabled weighting keeps a null entry.
  // Ratio and Number then return empty text for it.
  for (TWeighting w : {twEqual, twPrice, twOptimized}) {
    if (!(FWeightingOptions & WeightingBit(w))) continue;
    param.Weighting = w;
    auto numbers = std::make_unique<TRankNumbers>(param);
    numbers->Update(FStocks, AInvestmentPerStock, APortfolioWeek);
    FRankNumbers[w] = std::move(numbers);
  }
}

std::string TLatestPortfolio::Ratio(int AIndex, TWeighting AWeighting) const {
  const TRankNumbers* numbers = FRankNumbers[AWeighting].get();
  // An index outside the stock list gives empty text.
  if (!numbers || AIndex < 0 || AIndex >= FStocks.Count()) return {};
  // The stock's own rank: a long-short portfolio with fewer picks than the
  // plan has its short half at the hedged ranks, not at the next list slots.
  double r = numbers->GetRatio(FStocks[AIndex].Rank);
  if (std::fabs(r) < 0.005) r = 0;  // no "-0.00"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", r);
  return buf;
}

std::string TLatestPortfolio::Number(int AIndex, TWeighting AWeighting) const {
  const TRankNumbers* numbers = FRankNumbers[AWeighting].get();
  double n = 0;
  if (!numbers || !numbers->GetNumber(n, AIndex) || !std::isfinite(n)) return {};
  // Ratios are singles (0.35 is stored as 0.3499999...), which would cut an
  // exact 50 shares to 49: truncate with a relative tolerance of 1e-6.
  return std::to_string(static_cast<long long>(std::trunc(n * (1 + 1e-6))));
}

std::vector<std::string> TLatestPortfolio::GetPortfolio(TWeighting AWeighting) const {
  std::vector<std::string> lines;
  // Without stocks even the header line is omitted.
  if (FStocks.Count() == 0) return lines;
  lines.push_back("Symbol,Ratio,Number");
  for (int k = 0; k < FStocks.Count(); ++k)
    lines.push_back(CsvField(Symbol(k)) + "," + Ratio(k, AWeighting) + "," + Number(k, AWeighting));
  return lines;
}

std::string LatestPortfolioText(const std::string& AGameplan, TTradeDate ADate,
                                TWeighting AWeighting, const std::vector<std::string>& APortfolio) {
  std::string text = "Gameplan," + CsvField(AGameplan) + "\n";
  // An invalid date leaves the field after "Date," empty.
  text += "Date," + std::string(ADate.IsValid() ? ADate.AsYahooDateString() : std::string()) + "\n";
  // Out-of-range weightings are clamped to the last text.
  text += std::string("Weighting,") + WeightingText[std::min<int>(AWeighting, 2)] + "\n";
  text += "\n";
  for (const std::string& line : APortfolio) text += line + "\n";
  return text;
}

std::string LatestPortfolioFileName(const std::string& AGameplan, const std::string& ADatum) {
  return SafeFileName(AGameplan + "_" + ADatum + ".csv");
}

// trunc replaces an existing file. binary keeps "\n" from being translated.
void WriteTextFile(const std::string& APath, const std::string& AText) {
  CheckOutputFile(APath);
  std::ofstream f(APath, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("Cannot create file '" + APath + "'");
  f << AText;
  // The flush check reports write errors here, before the stream closes silently.
  if (!f.flush()) throw std::runtime_error("Cannot write file '" + APath + "'");
}

}  // namespace orv
