#include "engine/GameplanStore.h"

#include "engine/GameplanBlobs.h"
#include "store/PMDatabase.h"

namespace orv {

bool GameplanSave(TPMDatabase& ADb, TFGameplans& AData, bool AChanged) {
  TGameplanRow row = GameplanToRow(AData);
  const bool ok = ADb.GameplanSave(row, AChanged);
  AData.Datum = row.Datum;
  AData.idGameplan = row.idGameplan;
  return ok;
}

bool GameplanLoad(TPMDatabase& ADb, TFGameplans& AData, int AId, std::string& AWarning) {
  AWarning.clear();
  TGameplanRow row;
  std::string storeWarning;
  if (!ADb.GameplanLoad(row, AId, storeWarning)) return false;
  if (row.idGameplan != AId) return true;  // no such row
  AWarning = GameplanFromRow(row, AData);
  return true;
}

}  // namespace orv
