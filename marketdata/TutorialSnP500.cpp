#include "marketdata/TutorialSnP500.h"

#include "store/PMDatabase.h"

namespace orv {

int RefreshTutorialSnP500(TPMDatabase& ADb, bool AForce) {
  const int existing = ADb.WatchlistID(TutorialSnP500Watchlist);
  if (!AForce && existing <= 0) return 0;
  TSymbolSortList members;
  // No stored members (no download yet, or a failed one): keep what there is.
  if (ADb.SymbolsSP500Load(members) == 0) return existing > 0 ? existing : 0;
  return ADb.WatchlistSave(TutorialSnP500Watchlist, members);
}

}  // namespace orv
