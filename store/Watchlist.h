// How a game plan names its watch list (id, general list, screener filters),
// and the counts of a watch list's summary.
#pragma once

#include <array>
#include <cstdint>

namespace orv {

// The name of the built-in list of every company with a stored history (id -1).
inline constexpr const char* GeneralWatchlistName = "General watchlist";
inline constexpr int GeneralWatchlistID = -1;

// The admitted sectors, exchanges and security types of the screener.
struct TWLFilters {
  std::uint16_t Sectors = 0x7FFF;
  std::uint16_t Exchanges = 0x7FFF;
  std::uint32_t Securities = 0x7FFFFFFF;
};

struct TGPWatchlist {
  std::int32_t id = 0;
  bool HasChanged = false;
  bool IncludeNotActive = false;
  TWLFilters Filters;
  bool FiltersSelected = false;
  bool GWLSelected = false;
};

enum TWatchlistSummaryItem : int {
  wsSize = 0,
  wsActive,
  wsNotActive,
  wsNoData,
  wsADR,
  wsTimeOuts,
};
inline constexpr int WatchlistSummaryItems = 6;

// One count per summary item.
using TWatchlistSummary = std::array<int, WatchlistSummaryItems>;

}  // namespace orv
