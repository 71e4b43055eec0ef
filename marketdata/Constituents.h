// TSP500_Constituents: the current S&P 500 and DJIA members, read from the
// constituent tables of two encyclopedia articles.
#pragma once

#include <string>

#include "core/Provider.h"
#include "store/SymbolLists.h"

namespace orv {

class TPMDatabase;

// A symbol that may become a file name and part of a download address:
// 1 to 10 characters from A-Z, 0-9, ".", "^", "@", "-", without "..".
bool SafeSymbol(const std::string& ASymbol);

class TSP500_Constituents {
 public:
  explicit TSP500_Constituents(TPMDatabase& ADb);

  // Both lists, the S&P 500 first; always false (callers do not rely on it).
  static bool Execute(TPMDatabase& ADb);
  // The S&P 500 list article.
  static std::string URL();

  // Each reads the page at AURL (empty: the configured article) and stores
  // the members it found. A failed download, a missing table or a table that
  // yields no members stores nothing: the answer is -1 and Reason() says why.
  // Otherwise the number of members stored.
  int UpdateSnP500(const std::string& AURL = {});
  int UpdateDJIA(const std::string& AURL = {});
  // The same on a page at hand; ASource names it in Reason().
  int UpdateSnP500FromPage(const std::string& APage, const std::string& ASource);
  int UpdateDJIAFromPage(const std::string& APage, const std::string& ASource);
  const std::string& Reason() const { return FReason; }

  // The scans alone, on a page at hand (no database writes).
  static void ScanSnP500(const std::string& APage, TProvider AProvider, TSymbolInfoList& AList);
  static void ScanDJIA(const std::string& APage, TProvider AProvider, TSymbolInfoList& AList);

 private:
  bool Fetch(const std::string& AURL, std::string& APage);

  TPMDatabase& FDb;
  TProvider FProvider;
  std::string FReason;
};

}  // namespace orv
