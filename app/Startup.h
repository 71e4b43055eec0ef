// The startup outcome: set by the database check and the startup wizard, read
// by the program entry once the wizard has closed.
#pragma once

#include <cstdint>
#include <string>

#include "store/KovoTables.h"

namespace orv {

TKovoTableError StartupError();
void SetStartupError(TKovoTableError AError);
// "Application aborted: " followed by the reason text of the outcome.
std::string StartupErrorString();
// Outcomes after which the main window opens.
bool StartupAllowsMainWindow(TKovoTableError AError);

// The check before any window: the configured database (or the default path
// when none is configured) is verified. Sets the outcome and answers the
// version found. A file that is no database counts as not found; one that
// another program holds locked, or that this user may not open, answers
// deInUse or deNoAccess and is never offered for replacement.
TKovoTableError StartupCheck(const std::string& APath, std::uint16_t& AVersion);

// Creates (VerifyOnly false) or checks the database at APath and sets the
// outcome; engine errors become deCreate or, for a check, deVersion.
TKovoTableError DatabaseCreateOrFindCore(const std::string& APath, bool VerifyOnly);

}  // namespace orv
