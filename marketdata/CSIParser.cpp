#include "marketdata/CSIParser.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "marketdata/Addresses.h"
#include "marketdata/CsvText.h"
#include "marketdata/SymbolFile.h"

namespace orv {

namespace {

// Fewer rows or pairs than this make a history unusable.
constexpr int kMinimumRows = 6;

std::string WithTrailingSeparator(std::string APath) {
  if (APath.empty() || APath.back() != '/') APath.push_back('/');
  return APath;
}

bool IsFile(const std::string& APath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(APath, ec);
}

// Reads a whole file into ABuffer (reusing its storage).
bool ReadWholeFile(const std::string& APath, std::string& ABuffer) {
  ABuffer.clear();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  char chunk[65536];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    ABuffer.append(chunk, n);
    if (n < sizeof chunk) return !std::ferror(file.get());
  }
}

bool ReadDatedFields(std::string_view ALine, size_t AMinFields, std::vector<std::string_view>& AFields,
                     std::string& ADateText, TTradeDate& ADate) {
  SplitFields(ALine, AFields);
  if (AFields.size() < AMinFields) return false;
  ADateText.assign(AFields[0]);
  return TTradeDate::YahooToDate(ADate, ADateText);
}

}  // namespace

TCSIParser::TCSIParser(THistoricalData* AHistoricalData, std::string ADatapath)
    : FHistorical(AHistoricalData), FDatapath(WithTrailingSeparator(std::move(ADatapath))) {}

std::string TCSIParser::FileName(std::string_view ASymbol) const {
  if (!IsSafeFileSymbol(ASymbol)) return std::string();
  const std::string base = FDatapath + std::string(ASymbol);
  std::string name = base + (IsReservedName(ASymbol) ? "_.csv" : ".csv");
  if (IsFile(name)) return name;
  name = base + "'.csv";
  return IsFile(name) ? name : std::string();
}

bool TCSIParser::LoadLines(const std::string& AFileName) {
  if (!ReadWholeFile(AFileName, FCSV)) return false;
  SplitLines(FCSV, FLines);
  return FLines.size() >= 2;
}

bool TCSIParser::InitHistoryList(std::string_view ASymbol) {
  FHistorical->SetSymbol(ASymbol);
  FHistorical->SetProvider(prCSI);
  FCSV.clear();
  FLines.clear();
  const std::string fileName = FileName(ASymbol);
  if (fileName.empty() || !LoadLines(fileName)) return false;
  THistoricalPriceList& history = FHistorical->History();
  TDateValueSortlist& dividends = FHistorical->Dividend();
  TDateValueSortlist& splits = FHistorical->Split();
  history.Reserve(static_cast<int>(FLines.size()));
  for (size_t i = FLines.size(); i-- > 0;) {
    THistoricalPrice row;
    if (!ReadDatedFields(FLines[i], 5, FFields, FDateText, row.Datum)) continue;
    row.USP = StrToFloatUS(FFields[1]);
    // The volume counts lots of 100 shares, so volume x close x 0.0001 is the
    // value traded in millions of dollars. A volume that is no number makes
    // the whole file unusable rather than a day with a made-up value.
    const double volume = StrToFloatUS(FFields[2]);
    if (std::isnan(volume)) return false;
    row.DTL = volume * 0.0001 * row.USP;
    row.SAdjClose = 0;
    row.AdjClose = 1.0;
    history.Add(row);
    if (!FFields[3].empty()) {
      const double amount = StrToFloatUS(FFields[3]);
      if (!std::isnan(amount)) dividends.Add(row.Datum, amount);
    }
    if (!FFields[4].empty()) {
      const double factor = StrToFloatUS(FFields[4]);
      if (!std::isnan(factor)) splits.Add(row.Datum, factor);
    }
  }
  return history.Count() >= kMinimumRows;
}

int TCSIParser::Initialize(std::string_view ASymbol) {
  if (!FHistorical) return -4;
  FHistorical->Clear();
  return InitHistoryList(ASymbol) ? 0 : -1;
}

int TCSIParser::CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view ASymbol,
                                     TTradeDate AStartDate) {
  AList.Clear();
  const std::string fileName = FDatapath + std::string(ASymbol) + ".csv";
  const bool loaded = IsSafeFileSymbol(ASymbol) && IsFile(fileName) && LoadLines(fileName);
  if (loaded) {
    AList.Reserve(static_cast<int>(FLines.size()));
    for (size_t i = FLines.size(); i-- > 0;) {
      TTradeDate date;
      if (!ReadDatedFields(FLines[i], 2, FFields, FDateText, date) || date < AStartDate) continue;
      AList.Add(date, StrToFloatUS(FFields[1]));
    }
  }
  FCSV.clear();
  FLines.clear();
  AList.SortOldestFirst();
  return AList.Count() >= kMinimumRows ? 0 : -1;
}

TTradeDate TCSIParser::LocalEndDate(std::string ADataPath, std::string_view ASymbol) {
  if (!IsSafeFileSymbol(ASymbol)) return TTradeDate();
  const std::string fileName = WithTrailingSeparator(std::move(ADataPath)) +
                               std::string(ASymbol) + ".csv";
  std::string text;
  if (!IsFile(fileName) || !ReadWholeFile(fileName, text)) return TTradeDate();
  std::vector<std::string_view> lines, fields;
  std::string dateText;
  SplitLines(text, lines);
  for (size_t i = lines.size(); i-- > 0;) {
    TTradeDate date;
    if (ReadDatedFields(lines[i], 3, fields, dateText, date)) return date;
  }
  return TTradeDate();
}

TTradeDate TCSIParser::EndDateFromText(std::string_view ABody) {
  while (!ABody.empty() && !(ABody.back() >= '0' && ABody.back() <= '9')) ABody.remove_suffix(1);
  TTradeDate date;
  if (ABody.empty() || !TTradeDate::YahooToDate(date, std::string(ABody))) return TTradeDate();
  return date;
}

TTradeDate TCSIParser::CSIEndDate(const TGetFn& AGet) {
  std::string body;
  if (!AGet || !AGet(URL_ENDDATE(), body)) return TTradeDate();
  return EndDateFromText(body);
}

std::string TCSIParser::URL_ENDDATE() { return TAddresses::CSIEndDate(); }

}  // namespace orv
