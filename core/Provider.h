// The database's source of daily prices; stored as its integer in the Provider table.
#pragma once

namespace orv {

enum TProvider : int { prNone = 0, prYahoo = 1, prCSI = 2 };

}  // namespace orv
