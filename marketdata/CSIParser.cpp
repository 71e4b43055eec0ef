/*
 * Reads CSI's per-symbol CSV files from a local data folder into a THistoricalData, and answers
 * end dates both from local files and from CSI's service. Initialize clears the container, then
 * InitHistoryList resolves the file name, loads the whole file into FCSV and walks its lines from
 * last to first. Each line goes through ReadPriceLine, which tries a one-pass field cursor and
 * falls back to SplitFieldsUpTo for lines the cursor cannot take. FCSV, FFields and FDates are
 * reused by every call on one parser. LocalEndDate and the end-date readers are static and keep
 * their own buffers.
 */
#include "marketdata/CSIParser.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/Addresses.h"
#include "core/FileIO.h"
#include "marketdata/CsvText.h"
#include "marketdata/FieldCursor.h"
#include "marketdata/IcsClient.h"
#include "marketdata/LinesBackward.h"
#include "marketdata/SymbolFile.h"

namespace orv {

namespace {

// Fewer rows or pairs than this make a history unusable.
constexpr int kMinimumRows = 6;

std::string WithTrailingSeparator(std::string APath) {
  // Makes the concatenations below well formed: "data" becomes "data/", "data/" stays, and an
  // empty path becomes "/".
  if (APath.empty() || APath.back() != '/') APath.push_back('/');
  return APath;
}

bool IsFile(const std::string& APath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(APath, ec);
}

bool ReadDatedFields(std::string_view ALine, size_t AMinFields,
                     std::vector<std::string_view>& AFields, TDateTextReader& ADates,
                     TTradeDate& ADate) {
  SplitFieldsUpTo(ALine, AMinFields, AFields);
  // The count check guards the reads of AFields[1] up to AFields[AMinFields-1] that callers do
  // next.
  return AFields.size() >= AMinFields && ADates.Read(AFields[0], ADate);
}

}  // namespace

TCSIParser::TCSIParser(THistoricalData* AHistoricalData, std::string ADatapath)
    : FHistorical(AHistoricalData), FDatapath(WithTrailingSeparator(std::move(ADatapath))) {}

std::string TCSIParser::FileName(std::string_view ASymbol) const {
  // A symbol that cannot name a file in the folder gives no name, so no path is ever built from
  // it.
  if (!IsSafeFileSymbol(ASymbol)) return std::string();
  const std::string base = FDatapath + std::string(ASymbol);
  // For a symbol IsReservedName accepts, the first name tried is "<symbol>_.csv".
  std::string name = base + (IsReservedName(ASymbol) ? "_.csv" : ".csv");
  if (IsFile(name)) return name;
  // The fallback appends an apostrophe to the bare symbol, for reserved names too: "ABC" falls
  // back to "ABC'.csv".
  name = base + "'.csv";
  return IsFile(name) ? name : std::string();
}

bool TCSIParser::LoadFile(const std::string& AFileName) {
  // A file of fewer than two lines is treated like an unreadable one.
  return ReadFileText(AFileName, FCSV) && TLinesBackward::HasTwoLines(FCSV);
}

bool TCSIParser::ReadPriceLine(std::string_view ALine, TTradeDate& ADate, double& AClose,
                               double& AVolume, double& ADividend, double& ASplit) {
  // The usual line, without quotes, is read field by field in one pass; an
  // empty event field stays NaN.
  TFieldCursor cursor(ALine);
  // The cursor may read a field only while fields remain and the next one is unquoted; a quoted
  // field sends the whole line to the fallback below.
  const auto next = [&cursor] { return !cursor.Done() && !cursor.Quoted(); };
  const auto event = [&cursor](double& AValue) {
    // An empty event field is skipped, leaving the caller's value unchanged (NaN in
    // InitHistoryList).
    if (cursor.Empty())
      cursor.Skip();
    else
      AValue = cursor.Number();
  };
  bool plain = next();
  const std::string_view date = plain ? cursor.Text() : std::string_view();
  // Each step runs only while every earlier field was plain. The date text is kept as a view and
  // read only after all five fields have passed.
  if ((plain = plain && next())) AClose = cursor.Number();
  if ((plain = plain && next())) AVolume = cursor.Number();
  if ((plain = plain && next())) event(ADividend);
  if ((plain = plain && next())) event(ASplit);
  if (plain) return FDates.Read(date, ADate);
  // This fallback is for quoted lines or lines with fewer than five fields. It reads close,
  // volume, dividend and split again from scratch, so anything the cursor pass wrote is
  // overwritten.
  if (!ReadDatedFields(ALine, 5, FFields, FDates, ADate)) return false;
  AClose = StrToFloatUS(FFields[1]);
  AVolume = StrToFloatUS(FFields[2]);
  ADividend = FFields[3].empty() ? std::nan("") : StrToFloatUS(FFields[3]);
  ASplit = FFields[4].empty() ? std::nan("") : StrToFloatUS(FFields[4]);
  return true;
}

bool TCSIParser::InitHistoryList(std::string_view ASymbol) {
  // Symbol and provider are set before the file is looked at, so a failed read still leaves them
  // on the container.
  FHistorical->SetSymbol(ASymbol);
  FHistorical->SetProvider(prCSI);
  FCSV.clear();
  const std::string fileName = FileName(ASymbol);
  if (fileName.empty() || !LoadFile(fileName)) return false;
  THistoricalPriceList& history = FHistorical->History();
  TDateValueSortlist& dividends = FHistorical->Dividend();
  TDateValueSortlist& splits = FHistorical->Split();
  const double nan = std::nan("");
  TLinesBackward lines(FCSV);
  for (std::string_view line; lines.Next(line);) {
    THistoricalPrice row;
    double volume = nan, dividend = nan, split = nan;
    // Lines without a readable date or with too few fields are skipped rather than failing the
    // whole file.
    if (!ReadPriceLine(line, row.Datum, row.USP, volume, dividend, split)) continue;
    // The volume counts lots of 100 shares, so volume x close x 0.0001 is the
    // value traded in millions of dollars. A volume that is no number makes
    // the whole file unusable rather than a day with a made-up value.
    if (std::isnan(volume)) return false;
    // For example, a volume of 250000 lots at a close of 40.0 gives 250000 x 0.0001 x 40 = 1000.
    row.DTL = volume * 0.0001 * row.USP;
    row.SAdjClose = 0;
    // CSI rows are stored unadjusted: factor 1.0, SAdjClose 0.
    row.AdjClose = 1.0;
    history.Add(row);
    // Dividend and split entries are added only for lines whose field held a value.
    if (!std::isnan(dividend)) dividends.Add(row.Datum, dividend);
    if (!std::isnan(split)) splits.Add(row.Datum, split);
  }
  // kMinimumRows is 6, so five rows fail and six succeed.
  return history.Count() >= kMinimumRows;
}

int TCSIParser::Initialize(std::string_view ASymbol) {
  // Without a container nothing is cleared and -4 is answered.
  if (!FHistorical) return -4;
  FHistorical->Clear();
  return InitHistoryList(ASymbol) ? 0 : -1;
}

int TCSIParser::CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view ASymbol,
                                     TTradeDate AStartDate) {
  AList.Clear();
  // Unlike FileName, only "<symbol>.csv" is tried here, with no reserved-name or apostrophe
  // variant.
  const std::string fileName = FDatapath + std::string(ASymbol) + ".csv";
  if (IsSafeFileSymbol(ASymbol) && IsFile(fileName) && LoadFile(fileName)) {
    TLinesBackward lines(FCSV);
    for (std::string_view line; lines.Next(line);) {
      TTradeDate date;
      // Two fields are enough here, the date and the close; lines dated before AStartDate are
      // dropped.
      if (!ReadDatedFields(line, 2, FFields, FDates, date) || date < AStartDate) continue;
      AList.Add(date, StrToFloatUS(FFields[1]));
    }
  }
  // FCSV is emptied on every path, so no file text is kept after the call.
  FCSV.clear();
  // Sorting makes the result independent of the line order in the file.
  AList.Sort(ASC);
  return AList.Count() >= kMinimumRows ? 0 : -1;
}

TTradeDate TCSIParser::LocalEndDate(std::string ADataPath, std::string_view ASymbol) {
  if (!IsSafeFileSymbol(ASymbol)) return TTradeDate();
  const std::string fileName =
      WithTrailingSeparator(std::move(ADataPath)) + std::string(ASymbol) + ".csv";
  std::string text;
  if (!IsFile(fileName) || !ReadFileText(fileName, text)) return TTradeDate();
  std::vector<std::string_view> fields;
  TDateTextReader dates;
  TLinesBackward lines(text);
  for (std::string_view line; lines.Next(line);) {
    TTradeDate date;
    // The first line from the end with a date and at least three fields gives the answer; trailing
    // blank or malformed lines are passed over.
    if (ReadDatedFields(line, 3, fields, dates, date)) return date;
  }
  return TTradeDate();
}

TTradeDate TCSIParser::EndDateFromText(std::string_view ABody) {
  while (!ABody.empty() && !(ABody.back() >= '0' && ABody.back() <= '9')) ABody.remove_suffix(1);
  TTradeDate date;
  // A body with no digit at all empties completely and gives the empty date without calling
  // YahooToDate.
  if (ABody.empty() || !TTradeDate::YahooToDate(date, std::string(ABody))) return TTradeDate();
  return date;
}

TTradeDate TCSIParser::CSIEndDate() {
  return CSIEndDate([](const std::string& AURL, std::string& ABody) {
    TIcsClient client;
    const std::string* body = nullptr;
    // A failed request and a null body both count as no answer.
    if (!client.SyncGet(body, AURL, std::string()) || !body) return false;
    ABody = *body;
    return true;
  });
}

TTradeDate TCSIParser::CSIEndDate(const TGetFn& AGet) {
  std::string body;
  // A missing function or a failed fetch gives the empty date, just as an unreadable answer does.
  if (!AGet || !AGet(URL_ENDDATE(), body)) return TTradeDate();
  return EndDateFromText(body);
}

std::string TCSIParser::URL_ENDDATE() { return TAddresses::CSIEndDate(); }

}  // namespace orv
