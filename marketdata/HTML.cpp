/*
 * Holds one page, fetched over HTTP or given as text, and walks it with nested cursors for table,
 * row, cell or header, and link, each a start/end pair. Every step searches from its own previous
 * match and stops at the enclosing cursor's end. Moving an outer cursor resets the inner ones to
 * its start, so calls go table, rows, cells, then links.
 */
#include "marketdata/HTML.h"

#include "marketdata/IcsClient.h"

namespace orv {

THTML::THTML(const std::string& AURL) {
  TIcsClient client;
  // Stops at the first successful attempt; the page text is replaced on every attempt.
  for (int attempt = 0; attempt < 3 && !FInitialized; ++attempt) {
    FInitialized = client.SyncGet(AURL);
    FHTMLPage = client.RecievedStream();
  }
}

THTML THTML::OfText(std::string APage) {
  THTML h;
  h.FHTMLPage = std::move(APage);
  h.FInitialized = true;
  return h;
}

// Finds AOpen from P.End, then AClose from there; both must lie before ALimit. On success P spans
// from the open tag's start to the close tag's start, and on failure P is unchanged.
bool THTML::GetNextItem(TPos& P, std::size_t ALimit, const char* AClose, const char* AOpen) const {
  const std::size_t x = FHTMLPage.find(AOpen, P.End);
  if (x == std::string::npos || x >= ALimit) return false;
  const std::size_t y = FHTMLPage.find(AClose, x);
  if (y == std::string::npos || x >= y || y >= ALimit) return false;
  P = {x, y};
  return true;
}

bool THTML::FindTable(const std::string& AReference) {
  TPos table;
  while (GetNextItem(table, FHTMLPage.size(), "</table", "<table")) {
    const std::size_t gt = FHTMLPage.find('>', table.Start);
    const std::size_t ref = FHTMLPage.find(AReference, table.Start);
    // AReference must occur before the first '>' after the table start, so it matches only inside
    // the opening tag, not in the table body.
    if (ref != std::string::npos && gt != std::string::npos && ref < gt) {
      FTable = table;
      FRow = FCell = FLink = {table.Start, table.Start};
      FInCell = false;
      return true;
    }
  }
  return false;
}

bool THTML::NextTable() {
  // Continues from the previous table's close tag, and the row, cell and link cursors restart at
  // the new table's start.
  if (!GetNextItem(FTable, FHTMLPage.size(), "</table>", "<table")) return false;
  FRow = FCell = FLink = {FTable.Start, FTable.Start};
  FInCell = false;
  return true;
}

bool THTML::NextRow() {
  if (!GetNextItem(FRow, FTable.End, "</tr>", "<tr>")) return false;
  FCell = FLink = {FRow.Start, FRow.Start};
  FInCell = false;
  return true;
}

bool THTML::NextCell() {
  if (!GetNextItem(FCell, FRow.End, "</td>", "<td>")) return false;
  FLink = {FCell.Start, FCell.Start};
  FInCell = true;
  return true;
}

bool THTML::NextHeader() {
  // Uses "<th" without '>' so header cells with attributes still match, unlike "<td>".
  if (!GetNextItem(FCell, FRow.End, "</th>", "<th")) return false;
  FLink = {FCell.Start, FCell.Start};
  FInCell = true;
  return true;
}

bool THTML::LinkStep(const char* AOpen) {
  // Links are bounded by the cell once NextCell or NextHeader succeeded in this row; otherwise
  // they are bounded by the row.
  return GetNextItem(FLink, FInCell ? FCell.End : FRow.End, "</a>", AOpen);
}

bool THTML::NextLink() { return LinkStep("<a"); }
bool THTML::NextLinkHref() { return LinkStep("<a href"); }
bool THTML::NextlinkRel() { return LinkStep("<a rel"); }

// Returns the text between the first '>' after the link start and "</a>". It is empty when that
// '>' lies at or beyond the close tag.
std::string THTML::LinkData() const {
  const std::size_t gt = FHTMLPage.find('>', FLink.Start);
  if (gt == std::string::npos || gt >= FLink.End) return {};
  return FHTMLPage.substr(gt + 1, FLink.End - gt - 1);
}

}  // namespace orv
