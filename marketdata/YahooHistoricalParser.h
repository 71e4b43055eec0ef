// TYahooHistoricalParser: the Yahoo provider front. Builds the download
// addresses of a symbol's three documents and hands each downloaded body to
// its CSV parser.
#pragma once

#include <string>
#include <string_view>

#include "core/TradeDate.h"
#include "marketdata/DateValue.h"
#include "marketdata/HistoricalData.h"
#include "marketdata/HistoryEvent.h"
#include "marketdata/YahooCSVParser.h"

namespace orv {

class TYahooHistoricalParser {
 public:
  // The container is not owned and may be null (Initialize then answers -4).
  explicit TYahooHistoricalParser(THistoricalData* AHistoricalData)
      : FHistorical(AHistoricalData), FYahooCSV(AHistoricalData) {}

  // Parses one downloaded body: -5 without a body, -4 without a container,
  // else the symbol (cut to 10 characters) and provider are set and the
  // result of TYahooCSVParser::Initialize is answered.
  int Initialize(const std::string* AStream, std::string_view ASymbol, THistoryEvent AEvent);

  int CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view AStream,
                           TTradeDate AStartDate) {
    return FYahooCSV.CreateAdjClosePrices(AList, AStream, AStartDate);
  }
  int GetEndDate(TTradeDate& ADate, std::string_view AStream) {
    return FYahooCSV.GetEndDate(ADate, AStream);
  }

  // The download address of one document of ASymbol from AStartDate up to the
  // last date Yahoo is expected to have. The symbol is percent-encoded, so an
  // index's caret is sent as %5E.
  static std::string URL_CSV(std::string_view ASymbol, TTradeDate AStartDate, THistoryEvent AEvent);
  static std::string URL(std::string_view ASymbol, TTradeDate AStartDate, THistoryEvent& AEvent) {
    return URL_CSV(ASymbol, AStartDate, AEvent);
  }
  // Yahoo's quote page, where the cookie and crumb come from.
  static std::string URL_Historical();

 private:
  THistoricalData* FHistorical;
  TYahooCSVParser FYahooCSV;
};

}  // namespace orv
