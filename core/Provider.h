// The database's source of daily prices; stored as its integer in the Provider table.
#pragma once

#include <string_view>

namespace orv {

// The stored integers of CSI and Yahoo never change: databases hold them.
enum TProvider : int { prNone = 0, prYahoo = 1, prCSI = 2, prFiles = 3 };

// The provider's short name, as file names and the backup list show it:
// "Yahoo", "CSI", "Files", or "" for none (also for a stored value no
// provider has).
constexpr const char* ProviderShortName(int AProvider) {
  switch (AProvider) {
    case prYahoo:
      return "Yahoo";
    case prCSI:
      return "CSI";
    case prFiles:
      return "Files";
    default:
      return "";
  }
}

// Its full name, as the window and the messages show it: "Yahoo",
// "Commodity Systems Inc.", "Price files", or "" for none.
constexpr const char* ProviderLongName(int AProvider) {
  switch (AProvider) {
    case prCSI:
      return "Commodity Systems Inc.";
    case prFiles:
      return "Price files";
    default:
      return ProviderShortName(AProvider);
  }
}

// Its name on the command line (--provider): "yahoo", "csi", "files", or ""
// for none.
constexpr const char* ProviderCliName(int AProvider) {
  switch (AProvider) {
    case prYahoo:
      return "yahoo";
    case prCSI:
      return "csi";
    case prFiles:
      return "files";
    default:
      return "";
  }
}

// The provider of a command-line name; prNone for an unknown name.
constexpr TProvider ProviderFromCliName(std::string_view AName) {
  for (TProvider p : {prYahoo, prCSI, prFiles})
    if (AName == ProviderCliName(p)) return p;
  return prNone;
}

}  // namespace orv
