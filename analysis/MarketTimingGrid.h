// Table "Market timing" (table 3) of the performance tab's statistics grid.
#pragma once

#include "analysis/MarketTiming.h"
#include "analysis/StatisticsGrid.h"

namespace orv {

// The fixed texts: 301 "Market timing", the heads 311 to 341 and the row
// titles 303 to 305; cell 302 and the values show dashes until a result.
void InitializeMarketTimingTable(TStatisticsGrid& AGrid);
// Cell 302 the curve's name, cells 3k3 to 3k5 (k = 1 to 4) the values.
void WriteMarketTimingTable(TStatisticsGrid& AGrid, const TMarketTimingTableText& AText);

}  // namespace orv
