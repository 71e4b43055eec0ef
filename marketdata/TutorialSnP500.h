// The tutorials' S&P 500 watch list follows the stored index members: kept
// here, below the tutorials themselves, so the constituents download can
// refresh it.
#pragma once

namespace orv {

class TPMDatabase;

inline constexpr const char* TutorialSnP500Watchlist = "T: SnP500";

// Saves the stored S&P 500 members as the watch list "T: SnP500" and answers
// its id; without AForce only when that list already exists (else 0). With no
// stored members an existing list is kept.
int RefreshTutorialSnP500(TPMDatabase& ADb, bool AForce);

}  // namespace orv
