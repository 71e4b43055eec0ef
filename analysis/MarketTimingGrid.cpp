/*
 * Writes table 3 of the statistics grid, whose cell id is 300 + 10 × column + row. Column 0 holds
 * the titles, row 1 the heads and rows 3 to 5 the values; for example, the MAR of "Min. risk" is
 * cell 344.
 */
#include "analysis/MarketTimingGrid.h"

namespace orv {

void InitializeMarketTimingTable(TStatisticsGrid& AGrid) {
  AGrid.SetText(301, "Market timing");
  for (int k = 1; k <= 4; ++k) AGrid.SetText(300 + 10 * k + 1, kMarketTimingColumns[k - 1]);
  for (int r = 3; r <= 5; ++r) AGrid.SetText(300 + r, kMarketTimingRows[r - 3]);
  WriteMarketTimingTable(AGrid, TMarketTimingTableText());
}

void WriteMarketTimingTable(TStatisticsGrid& AGrid, const TMarketTimingTableText& AText) {
  AGrid.SetText(302, AText.Title);
  for (int r = 3; r <= 5; ++r)
    for (int k = 1; k <= 4; ++k)
      AGrid.SetText(300 + 10 * k + r,
                    AText.Cells[static_cast<std::size_t>(r - 3)][static_cast<std::size_t>(k - 1)]);
}

}  // namespace orv
