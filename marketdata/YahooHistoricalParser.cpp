#include "marketdata/YahooHistoricalParser.h"

#include "core/Addresses.h"

namespace orv {

int TYahooHistoricalParser::Initialize(const std::string* AStream, std::string_view ASymbol,
                                       THistoryEvent AEvent) {
  if (!AStream) return -5;
  if (!FHistorical) return -4;
  FHistorical->SetSymbol(ASymbol);
  FHistorical->SetProvider(prYahoo);
  return FYahooCSV.Initialize(*AStream, AEvent);
}

std::string TYahooHistoricalParser::URL_CSV(std::string_view ASymbol, TTradeDate AStartDate,
                                            THistoryEvent AEvent) {
  // Every character of the symbol that could change the path or the query is
  // percent-encoded; letters, digits, "-" and "." stay as they are.
  std::string url = TAddresses::YahooDownloadHost();
  url += "/v7/finance/download/";
  url += UrlEncode(std::string(ASymbol));
  url += "?period1=";
  url += AStartDate.GetUnixTime();
  url += "&period2=";
  url += TTradeDate::LastStockDate(prYahoo).GetUnixTime();
  url += "&interval=1d&events=";
  url += HistoryEventName(AEvent);
  if (AEvent == yeHistory) url += "&includeAdjustedClose=true";
  return url;
}

std::string TYahooHistoricalParser::URL_Historical() { return TAddresses::YahooQuotePage(); }

}  // namespace orv
