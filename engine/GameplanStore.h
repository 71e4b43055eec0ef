// Saving and loading whole game plans through the database object.
#pragma once

#include <string>

#include "engine/Gameplan.h"

namespace orv {

class TPMDatabase;

// Stores the plan under its name (Datum := now; all parts written when the
// name is new or AChanged, otherwise only the date moves); sets idGameplan.
bool GameplanSave(TPMDatabase& ADb, TFGameplans& AData, bool AChanged);
// False for an id of 0 or less. A missing row leaves AData as it was; a row's
// missing or damaged parts take their defaults, and AWarning tells which
// ("Warning:\n" and a line per rules or risks part). WatchlistName is not set.
bool GameplanLoad(TPMDatabase& ADb, TFGameplans& AData, int AId, std::string& AWarning);

}  // namespace orv
