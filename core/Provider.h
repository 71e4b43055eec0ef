// The database's source of daily prices; stored as its integer in the Provider table.
#pragma once

namespace orv {

enum TProvider : int { prNone = 0, prYahoo = 1, prCSI = 2 };

// The provider's short name, as file names and the backup list show it:
// "Yahoo", "CSI", or "" for none (also for a stored value no provider has).
constexpr const char* ProviderShortName(int AProvider) {
  switch (AProvider) {
    case prYahoo:
      return "Yahoo";
    case prCSI:
      return "CSI";
    default:
      return "";
  }
}

// Its full name, as the window and the messages show it: "Yahoo",
// "Commodity Systems Inc.", or "" for none.
constexpr const char* ProviderLongName(int AProvider) {
  return AProvider == prCSI ? "Commodity Systems Inc." : ProviderShortName(AProvider);
}

}  // namespace orv
