// TIndustryMarks: which industries and sectors the watch-list editor's tree
// starts checked. Both flag sets are indexed by id (a sector's id is its
// industries' id div 100), so they are sized by the highest id, not the count.
#pragma once

#include <algorithm>
#include <vector>

namespace orv {

class TIndustryMarks {
 public:
  void Reset(int AHighestIndustry, int AHighestSector) {
    FIndustries.assign(static_cast<std::size_t>(std::max(AHighestIndustry, 0) + 1), false);
    FSectors.assign(static_cast<std::size_t>(std::max(AHighestSector, 0) + 1), false);
  }
  void MarkAll() {
    FIndustries.assign(FIndustries.size(), true);
    FSectors.assign(FSectors.size(), true);
  }
  // Marks the industry and its sector; ids outside the catalogue are ignored.
  void MarkIndustry(int AIndustry) {
    if (AIndustry < 0 || AIndustry >= static_cast<int>(FIndustries.size())) return;
    FIndustries[static_cast<std::size_t>(AIndustry)] = true;
    const int sector = AIndustry / 100;
    if (sector < static_cast<int>(FSectors.size()))
      FSectors[static_cast<std::size_t>(sector)] = true;
  }
  bool Industry(int AId) const { return Has(FIndustries, AId); }
  bool Sector(int AId) const { return Has(FSectors, AId); }

 private:
  static bool Has(const std::vector<bool>& AFlags, int AId) {
    return AId >= 0 && AId < static_cast<int>(AFlags.size()) &&
           AFlags[static_cast<std::size_t>(AId)];
  }
  std::vector<bool> FIndustries;
  std::vector<bool> FSectors;
};

}  // namespace orv
