// THTML: a forward-only scanner over one HTML page. Tags are matched
// literally ("<tr>" and "<td>" only without attributes); each step finds the
// next element after the previous one and never beyond its enclosing element.
#pragma once

#include <cstddef>
#include <string>

namespace orv {

class THTML {
 public:
  // Fetches AURL with up to 3 attempts; the body is kept even when the last
  // attempt failed (Initialized() tells).
  explicit THTML(const std::string& AURL);
  // A scanner over a page already at hand.
  static THTML OfText(std::string APage);

  bool Initialized() const { return FInitialized; }
  const std::string& Page() const { return FHTMLPage; }

  // The table whose opening tag contains AReference; rows start at its start.
  bool FindTable(const std::string& AReference);
  bool NextTable();
  bool NextRow();
  bool NextCell();
  bool NextHeader();
  // Links are searched inside the current cell once a cell was entered in the
  // current row, else inside the row, so a cell without a link never lends
  // itself the next cell's link.
  bool NextLink();
  bool NextLinkHref();
  bool NextlinkRel();
  // The text of the current link; empty when there is none.
  std::string LinkData() const;

 private:
  struct TPos {
    std::size_t Start = 0;
    std::size_t End = 0;
  };
  THTML() = default;
  bool GetNextItem(TPos& P, std::size_t ALimit, const char* AClose, const char* AOpen) const;
  bool LinkStep(const char* AOpen);

  std::string FHTMLPage;
  bool FInitialized = false;
  bool FInCell = false;
  TPos FTable, FRow, FCell, FLink;
};

}  // namespace orv
