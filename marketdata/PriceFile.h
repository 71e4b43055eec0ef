// The daily price files of the "Price files" provider: one file per symbol in
// one of the common free layouts, recognised from its header line, and the
// reading of one file into a THistoricalData.
//
// A file is taken whole or not at all: a row that is not a number, a date out
// of order or repeated, a close that is not positive, a binary or oversized
// file refuses the file with its reason, so that the symbol keeps its earlier
// data rather than getting a history with holes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileIO.h"
#include "core/TradeDate.h"
#include "marketdata/DateTextReader.h"
#include "marketdata/HistoricalData.h"

namespace orv {

enum TPriceFileLayout : int {
  plUnknown = 0,
  // "Date,Open,High,Low,Close,Volume[,OpenInt]": closes already adjusted.
  plDateOHLCV = 1,
  // "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>":
  // dates YYYYMMDD, closes already adjusted.
  plTickerPer = 2,
  // "Date,Open,High,Low,Close,Adj Close,Volume": the adjustment from Adj Close.
  plAdjClose = 3,
};
inline constexpr int PriceFileLayoutCount = 4;

// The layout's header as the check and the messages show it; "unknown" for
// plUnknown.
const char* PriceFileLayoutName(TPriceFileLayout ALayout);
// True for a layout whose closes are taken as already adjusted (no events).
inline bool PriceFileCloseAdjusted(TPriceFileLayout ALayout) {
  return ALayout == plDateOHLCV || ALayout == plTickerPer;
}

// The layout of a header line: the layout's columns in order, names compared
// without regard to case and blanks; a byte-order mark, a trailing carriage
// return, an OpenInt column (plDateOHLCV) and further trailing columns (e.g.
// a Name column after Volume) are allowed. plUnknown for anything else.
TPriceFileLayout RecognisePriceFileLayout(std::string_view AHeader);

// Files larger than this are refused unread: decades of daily rows take
// about a megabyte.
inline constexpr std::int64_t MaxPriceFileBytes = 64LL * 1024 * 1024;

// True for a name a price file of a folder can have: ending in ".txt" or
// ".csv" (any case), not hidden, and not the folder's "symbols.csv".
bool IsPriceFileName(std::string_view AFileName);

// The symbol a file name stands for: the name without its ".txt"/".csv" and a
// market suffix ".us", in upper case ("aapl.us.txt" -> "AAPL", "BRK-B.csv" ->
// "BRK-B"). Empty with AReason for a name that is no ticker (longer than 10
// characters, "..", a path separator or another character no ticker has).
std::string PriceFileSymbol(std::string_view AFileName, std::string& AReason);
// The same check for a symbol given in full (from the mapping file): trimmed
// and upper case, or empty with AReason.
std::string CleanPriceFileSymbol(std::string_view ASymbol, std::string& AReason);

// What a quick look at a file found: its layout and its first and last date
// (from the first and the last rows only; the file is not checked whole).
struct TPriceFilePeek {
  TPriceFileLayout Layout = plUnknown;
  TTradeDate First;
  TTradeDate Last;
  std::string Error;  // empty when the layout is known and both dates read
};
TPriceFilePeek PeekPriceFile(const std::string& APath);

class TPriceFileParser {
 public:
  // The container is not owned.
  explicit TPriceFileParser(THistoricalData& AHistorical) : FHistorical(AHistorical) {}

  // Reads APath for ASymbol into the cleared container: true when the whole
  // file is usable and holds at least 6 rows; else false with Error() set
  // ("line 12: date 2017-01-03 repeated", "unknown layout: ...", ...).
  bool Read(const std::string& APath, std::string_view ASymbol);
  // The same from a text in memory (the file's contents).
  bool ReadText(std::string_view AText, std::string_view ASymbol);

  const std::string& Error() const { return FError; }
  TPriceFileLayout Layout() const { return FLayout; }
  // The bytes of the last file read.
  std::int64_t BytesRead() const { return static_cast<std::int64_t>(FFile.Text().size()); }

 private:
  struct TRow {
    TTradeDate Date;
    double Close = 0;
    double AdjClose = 0;
    double Volume = 0;
  };
  bool Fail(int ALine, const std::string& AText);
  // The whole text read newest row first, straight into the history, as
  // long as every row is plain and in order; false (with the history partly
  // filled) as soon as one is not: ReadRows then reads it from the top.
  bool ReadQuick(std::string_view AText);
  bool ReadRows(std::string_view AText);
  // One row of plain numbers read at once; false leaves it to the full reading.
  bool ReadPlainRow(std::string_view ALine, TRow& ARow);
  template <TPriceFileLayout ALayout>
  bool ReadPlainRow(std::string_view ALine, TRow& ARow);
  // The checks of a row against the one before; true once it is kept.
  bool Check(int ALine, const TRow& ARow);
  void Fill();
  // The history's row for ARow; ANewestRatio is Adj Close / Close of the newest day.
  static THistoricalPrice HistoryRow(const TRow& ARow, bool AAdjusted, double ANewestRatio);
  // The dividend or split the step of Adj Close / Close from AOlder to ANewer shows, if any.
  void AddEvent(const TRow& ANewer, const TRow& AOlder);

  THistoricalData& FHistorical;
  TFileBuffer FFile;
  std::string FError;
  TPriceFileLayout FLayout = plUnknown;
  std::vector<TRow> FRows;
  TDateTextReader FDates;
};

}  // namespace orv
