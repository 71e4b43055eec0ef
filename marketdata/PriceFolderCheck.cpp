/*
 * Builds the check of a price-files folder from ListPriceFolder's listing plus a peek at each
 * listed file, and words the result for the window.
 */
#include "marketdata/PriceFolderCheck.h"

namespace orv {

namespace {

// "yyyy-mm-dd", as the files write their days.
std::string CheckDayText(TTradeDate ADate) {
  const std::string s = ADate.AsYahooDateString();
  // An eight-character day such as 20171110 becomes 2017-11-10; text of any other length is shown
  // unchanged.
  return s.size() == 8 ? s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) : s;
}

}  // namespace

TPriceFolderCheck TPriceFolderCheck::Run(const std::string& ADir) {
  TPriceFolderCheck c;
  const TPriceFolderListing listing = ListPriceFolder(ADir);
  c.FolderFound = listing.Readable;
  if (!c.FolderFound) return c;
  c.Refused = listing.Refused;
  for (const TPriceFolderFile& file : listing.Files) {
    // A file the peek cannot use is added to Refused and counts toward neither FileCount, the
    // layouts nor the dates.
    const TPriceFilePeek peek = PeekPriceFile(file.Path);
    if (!peek.Error.empty()) {
      c.Refused.push_back({file.Name, peek.Error});
      continue;
    }
    ++c.FileCount;
    ++c.LayoutCounts[peek.Layout];
    // Keeps the earliest first day and the latest last day over all files; the first usable file
    // sets both.
    if (!c.First.IsValid() || peek.First < c.First) c.First = peek.First;
    if (!c.Last.IsValid() || c.Last < peek.Last) c.Last = peek.Last;
  }
  c.IndexFiles[tbSP500] = PriceFolderIndexFile(ADir, tbSP500);
  c.IndexFiles[tbDJIA] = PriceFolderIndexFile(ADir, tbDJIA);
  // A folder whose files were all refused is found but not valid.
  c.Valid = c.FileCount > 0;
  return c;
}

std::vector<std::string> TPriceFolderCheck::LayoutLines() const {
  std::vector<std::string> lines;
  // Starts at 1, past plUnknown, whose files were refused instead of counted.
  for (int i = 1; i < PriceFileLayoutCount; ++i)
    if (LayoutCounts[i] > 0)
      lines.push_back(std::to_string(LayoutCounts[i]) + " " +
                      PriceFileLayoutName(static_cast<TPriceFileLayout>(i)));
  return lines;
}

std::string TPriceFolderCheck::Summary() const {
  if (!FolderFound) return "Directory not found";
  if (!Valid) return "No price files found!";
  std::string text = std::to_string(FileCount) + (FileCount == 1 ? " file" : " files") + ", " +
                     CheckDayText(First) + " to " + CheckDayText(Last);
  if (!Refused.empty()) text += ", " + std::to_string(Refused.size()) + " refused";
  return text;
}

}  // namespace orv
