// Feeds arbitrary bytes to the Yahoo parser as its three documents and walks
// the completed history. Input layout: history, dividends and splits
// separated by a form feed; missing parts are empty documents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "marketdata/YahooHistoricalParser.h"

namespace {

std::string_view NextPart(std::string_view& AText) {
  const size_t cut = AText.find('\f');
  std::string_view part = AText.substr(0, cut);
  AText = cut == std::string_view::npos ? std::string_view() : AText.substr(cut + 1);
  return part;
}

void Walk(orv::THistoricalData& AData) {
  AData.PendingInit();
  orv::THistoryResult kind;
  orv::TFSymbol_Prices price;
  double previous = 1;
  int rows = 0;
  while (AData.GetNext(kind, price)) {
    if (kind != orv::ypPrices) continue;
    if (++rows % 3 == 0) {
      orv::TVoid gap;
      gap.Add({price.Datum - 1u, 1, 0, 0});
      AData.Adjust(gap, previous);
      AData.PopSplit(price, true);
    }
    AData.Adjust(price, previous);
    previous = price.USP;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  std::string_view input(reinterpret_cast<const char*>(AData), ASize);
  const std::string history(NextPart(input));
  const std::string dividends(NextPart(input));
  const std::string splits(NextPart(input));

  orv::THistoricalData data;
  orv::TYahooHistoricalParser parser(&data);
  if (parser.Initialize(&history, "FUZZ", orv::yeHistory) >= 0 &&
      parser.Initialize(&dividends, "FUZZ", orv::yeDividend) >= 0 &&
      parser.Initialize(&splits, "FUZZ", orv::yeSplit) == 0)
    Walk(data);

  // The index-series and end-date readers on the same text.
  orv::TDateValueSortlist list;
  parser.CreateAdjClosePrices(list, history, orv::TTradeDate());
  orv::TTradeDate end;
  parser.GetEndDate(end, history);
  orv::TDateValueList adjClose;
  data.GetAdjClosePrices(adjClose, orv::DESC);
  double factor = 0;
  orv::TYahooCSVParser::GetSplit(splits, factor);
  return 0;
}
