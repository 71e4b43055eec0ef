/*
 * Reads the S&P 500 and DJIA member tables from downloaded article pages and stores each list only
 * when its scan found at least one member. The Update methods fetch the page, and the FromPage
 * variants scan and store it. The scans walk the table's rows through THTML, unescape "&amp;" in
 * names and pass each pair to AddMember, which keeps only provider-spelled, safe and unseen
 * symbols. A failure at any step leaves the stored list as it was and sets FReason.
 */
#include "marketdata/Constituents.h"

#include <set>

#include "core/Addresses.h"
#include "marketdata/HTML.h"
#include "marketdata/Symbols.h"
#include "marketdata/TutorialSnP500.h"
#include "store/PMDatabase.h"

namespace orv {

namespace {

// The table both scans look for on their pages.
const char* kTableReference = "constituents";

std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo) {
  // The search resumes after the inserted text, so a replacement is never scanned again:
  // "&amp;amp;" becomes "&amp;" in one call.
  for (std::size_t p = AText.find(AFrom); p != std::string::npos;
       p = AText.find(AFrom, p + ATo.size()))
    AText.replace(p, AFrom.size(), ATo);
  return AText;
}

// Adds (symbol, name) when the provider's spelling of the symbol is safe and
// new to the list; hostile or duplicate symbols are skipped.
void AddMember(TSymbolInfoList& AList, std::set<std::string>& ASeen, const std::string& ASymbol,
               const std::string& AName, TProvider AProvider) {
  // The raw symbol is bounded before the provider's spelling is made; that spelling is checked
  // again and is what the duplicate test compares.
  if (ASymbol.empty() || ASymbol.size() > 10) return;
  const std::string symbol = TSymbols::Verify(ASymbol, AProvider);
  if (!SafeSymbol(symbol) || !ASeen.insert(symbol).second) return;
  TSymbolInfo info;
  info.Symbol = symbol;
  info.Name = AName;
  AList.Add(info);
}

}  // namespace

bool SafeSymbol(const std::string& ASymbol) {
  // Lower-case letters, "/", blanks and ".." are refused: "BRK.B" passes, but "brk.b" and "A..B"
  // do not.
  if (ASymbol.empty() || ASymbol.size() > 10 || ASymbol.find("..") != std::string::npos)
    return false;
  for (char c : ASymbol) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '^' ||
                    c == '@' || c == '-';
    if (!ok) return false;
  }
  return true;
}

TSP500_Constituents::TSP500_Constituents(TPMDatabase& ADb) : FDb(ADb), FProvider(ADb.Provider()) {}

bool TSP500_Constituents::Execute(TPMDatabase& ADb) {
  // Uses a fresh instance for each call; the counts and FReason of both updates are dropped.
  TSP500_Constituents c(ADb);
  c.UpdateSnP500();
  c.UpdateDJIA();
  return false;
}

std::string TSP500_Constituents::URL() { return TAddresses::SP500Article(); }

void TSP500_Constituents::ScanSnP500(const std::string& APage, TProvider AProvider,
                                     TSymbolInfoList& AList) {
  THTML html = THTML::OfText(APage);
  if (!html.FindTable(kTableReference)) return;
  std::set<std::string> seen;
  while (html.NextRow()) {
    // A row needs a link in its first cell (the symbol) and one in its second (the name); other
    // rows are skipped.
    if (!html.NextCell() || !html.NextLink()) continue;
    const std::string symbol = html.LinkData();
    if (!html.NextCell() || !html.NextLink()) continue;
    AddMember(AList, seen, symbol, ReplaceAll(html.LinkData(), "&amp;", "&"), AProvider);
  }
}

void TSP500_Constituents::ScanDJIA(const std::string& APage, TProvider AProvider,
                                   TSymbolInfoList& AList) {
  THTML html = THTML::OfText(APage);
  if (!html.FindTable(kTableReference)) return;
  std::set<std::string> seen;
  while (html.NextRow()) {
    // Here the name comes first, from the first link with a target; the symbol is the NextlinkRel
    // link after two more cells.
    if (!html.NextLinkHref()) continue;
    const std::string name = ReplaceAll(html.LinkData(), "&amp;", "&");
    if (!html.NextCell() || !html.NextCell() || !html.NextlinkRel()) continue;
    AddMember(AList, seen, html.LinkData(), name, AProvider);
  }
}

bool TSP500_Constituents::Fetch(const std::string& AURL, std::string& APage) {
  THTML html(AURL);
  if (!html.Initialized()) {
    FReason = "could not download " + AURL;
    return false;
  }
  APage = html.Page();
  return true;
}

int TSP500_Constituents::UpdateSnP500(const std::string& AURL) {
  const std::string url = AURL.empty() ? TAddresses::SP500Article() : AURL;
  std::string page;
  if (!Fetch(url, page)) return -1;
  return UpdateSnP500FromPage(page, url);
}

int TSP500_Constituents::UpdateSnP500FromPage(const std::string& APage, const std::string& url) {
  TSymbolInfoList list;
  ScanSnP500(APage, FProvider, list);
  // An empty scan (a changed layout, an error page) must not wipe the stored
  // members and, through them, the tutorials' watch list.
  if (list.Count() == 0) {
    FReason = "no S&P 500 members found in " + url + "; stored list kept";
    return -1;
  }
  FDb.SP500ConstituentsUpdate(list);
  // Runs only after a successful store.
  RefreshTutorialSnP500(FDb, false);
  return list.Count();
}

int TSP500_Constituents::UpdateDJIA(const std::string& AURL) {
  const std::string url = AURL.empty() ? TAddresses::DJIAArticle() : AURL;
  std::string page;
  if (!Fetch(url, page)) return -1;
  return UpdateDJIAFromPage(page, url);
}

int TSP500_Constituents::UpdateDJIAFromPage(const std::string& APage, const std::string& url) {
  TSymbolInfoList list;
  ScanDJIA(APage, FProvider, list);
  if (list.Count() == 0) {
    FReason = "no DJIA members found in " + url + "; stored list kept";
    return -1;
  }
  FDb.DJIAConstituentsUpdate(list);
  return list.Count();
}

}  // namespace orv
