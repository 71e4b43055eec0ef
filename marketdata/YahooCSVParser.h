// TYahooCSVParser: reads Yahoo's three CSV documents of a symbol (price
// history, dividends, splits) into a THistoricalData and completes it once
// all three are in.
#pragma once

#include <string_view>
#include <vector>

#include "core/TradeDate.h"
#include "marketdata/DateTextReader.h"
#include "marketdata/DateValue.h"
#include "marketdata/HistoricalData.h"
#include "marketdata/HistoryEvent.h"

namespace orv {

class TYahooCSVParser {
 public:
  // The container is not owned; it may be null (Initialize then answers -4).
  explicit TYahooCSVParser(THistoricalData* AHistorical) : FHistorical(AHistorical) {}

  // Parses one document. 0: all three documents are in and the container is
  // complete; 1: the dividends are needed next; 2: the splits are needed next;
  // -1: no line, header missing or unknown event; -2: 5 or fewer usable price
  // rows; -4: no container. Once complete, a further dividend or split
  // document (a retried request) changes nothing and answers 0; the next
  // history starts the next symbol.
  int Initialize(std::string_view AStream, THistoryEvent AEvent);

  // (date, Adj Close) of every usable line on or after AStartDate, oldest
  // first, days without volume included. 0 when at least one pair, else -1.
  int CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view AStream,
                           TTradeDate AStartDate);

  // The newest usable date of a price history: 0, or -1 with ADate empty.
  int GetEndDate(TTradeDate& ADate, std::string_view AStream);

  bool Initialized(THistoryEvent AEvent) const;

  // A split ratio "new:old" as old / new (2:1 gives 0.5); false for a text
  // that is not digits, one non-digit separator and a number of at least 1.
  static bool GetSplit(std::string_view AText, double& AFactor);

 private:
  // Splits a dividend or split document into FLines; false when it has no line.
  bool CreateList(std::string_view AStream);
  int InitHistoryList(std::string_view AStream);
  // Date, Close, Adj Close and Volume of a price line; false when it has
  // fewer than 7 fields or no valid date.
  bool ReadHistoryLine(std::string_view ALine, THistoricalPrice& ARow);
  int InitDividends();
  int InitSplits();
  // Fills FFields from a line; false when it has fewer than AMinFields fields
  // or field 0 is no valid date.
  bool ReadDatedLine(std::string_view ALine, size_t AMinFields, TTradeDate& ADate);
  // Walks the lines after the header whose field 0 holds "Date" and field 1
  // AKeyword; false when there is no such header.
  template <class AcceptFn>
  bool ReadEvents(const char* AKeyword, AcceptFn AAccept);

  THistoricalData* FHistorical;
  bool FInitialized[3] = {false, false, false};
  bool FCompleted = false;  // the symbol's container is complete; reset by its history
  std::vector<std::string_view> FLines;
  std::vector<std::string_view> FFields;
  TDateTextReader FDates;
};

}  // namespace orv
