// TCSIParser: reads the per-symbol price files that CSI's software writes
// into a local data folder, and finds the newest date CSI offers.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TradeDate.h"
#include "marketdata/DateTextReader.h"
#include "marketdata/DateValue.h"
#include "marketdata/HistoricalData.h"

namespace orv {

class TCSIParser {
 public:
  // The container is not owned and may be null (Initialize then answers -4).
  // ADatapath gets a trailing "/" when it has none.
  TCSIParser(THistoricalData* AHistoricalData, std::string ADatapath);

  // Reads the symbol's file into the cleared container: 0 when it holds more
  // than 5 price rows; -1 when the file is missing, unreadable, too short or
  // holds a volume that is not a number, or the symbol cannot name a file in
  // the data folder; -4 without a container.
  int Initialize(std::string_view ASymbol);

  // (date, close) of every line on or after AStartDate, oldest first, from
  // the folder's "<symbol>.csv": 0 when more than 5 pairs, else -1.
  int CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view ASymbol,
                           TTradeDate AStartDate);

  // The file the symbol is read from: "<symbol>.csv", "<symbol>_.csv" for a
  // reserved device name, "<symbol>'.csv" when that does not exist; empty
  // when neither exists or the symbol cannot name a file in the folder.
  std::string FileName(std::string_view ASymbol) const;

  const std::string& Datapath() const { return FDatapath; }

  // The newest date in "<ADataPath>/<symbol>.csv"; the empty date when there
  // is none.
  static TTradeDate LocalEndDate(std::string ADataPath, std::string_view ASymbol);

  // The newest trading day CSI has published, asked from its end-date service
  // with a blocking GET; the empty date when the service cannot be reached or
  // does not answer a date.
  static TTradeDate CSIEndDate();
  // The same through AGet, which answers false on any failure.
  using TGetFn = std::function<bool(const std::string& AURL, std::string& ABody)>;
  static TTradeDate CSIEndDate(const TGetFn& AGet);
  // The date of an end-date answer: trailing non-digits are dropped.
  static TTradeDate EndDateFromText(std::string_view ABody);
  static std::string URL_ENDDATE();

 private:
  // Reads the file into FCSV; false when unreadable or shorter than two lines.
  bool LoadFile(const std::string& AFileName);
  bool InitHistoryList(std::string_view ASymbol);
  // The five fields of a price line; false when it has fewer than 5 fields
  // or no valid date. Empty event fields give NaN.
  bool ReadPriceLine(std::string_view ALine, TTradeDate& ADate, double& AClose, double& AVolume,
                     double& ADividend, double& ASplit);

  THistoricalData* FHistorical;
  std::string FDatapath;
  // The current file and the fields of a line, reused from symbol to symbol.
  std::string FCSV;
  std::vector<std::string_view> FFields;
  TDateTextReader FDates;
};

}  // namespace orv
