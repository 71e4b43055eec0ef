// Saving and loading whole game plans through the database object.
#pragma once

#include <string>

#include "engine/Gameplan.h"

namespace orv {

class TPMDatabase;

// The longest game plan name the window's "Save as" box takes: a line edit's
// limit, counted in UTF-16 code units.
inline constexpr int MaxGameplanNameLength = 32767;

// Why a game plan cannot be stored under AName, empty when it can: as the
// window refuses it, a name that is blank, longer than MaxGameplanNameLength,
// holds a control character or is a tutorial's ("T: ...").
std::string GameplanNameError(const std::string& AName);

// Stores the plan under its name (Datum := now; all parts written when the
// name is new or AChanged, otherwise only the date moves); sets idGameplan.
bool GameplanSave(TPMDatabase& ADb, TFGameplans& AData, bool AChanged);
// False for an id of 0 or less. A missing row leaves AData as it was; a row's
// missing or damaged parts take their defaults, and AWarning tells which
// ("Warning:\n" and a line per rules or risks part). WatchlistName is not set.
bool GameplanLoad(TPMDatabase& ADb, TFGameplans& AData, int AId, std::string& AWarning);

}  // namespace orv
