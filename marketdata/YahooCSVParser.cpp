/*
 * Parses Yahoo's price, dividend and split CSV texts into the THistoricalData it was given.
 * Initialize dispatches on the event: the price history is walked from its last line back into the
 * container, while dividend and split texts are split into FLines and scanned for their header. A
 * price history resets all three flags, so it must come first; once dividends and splits are in,
 * the container is completed, and FCompleted blocks repeats. FFields holds views into the last
 * line split and is overwritten by every read.
 */
#include "marketdata/YahooCSVParser.h"

#include <cmath>

#include "marketdata/CsvText.h"
#include "marketdata/FieldCursor.h"
#include "marketdata/LinesBackward.h"

namespace orv {

namespace {

// Fewer usable rows than this make a history unusable.
constexpr int kMinimumRows = 6;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The range check keeps AEvent inside the three flags before indexing.
bool TYahooCSVParser::Initialized(THistoryEvent AEvent) const {
  return AEvent >= yeHistory && AEvent <= yeSplit && FInitialized[AEvent];
}

// Example: "2:1" stops i at 1, giving numerator 2 and denominator 1, so the factor is 0.5; "3:2"
// gives about 0.667.
bool TYahooCSVParser::GetSplit(std::string_view AText, double& AFactor) {
  size_t i = 0;
  while (i < AText.size() && IsDigit(AText[i])) ++i;
  // Digits, then a separator that is not the last character.
  if (i == 0 || i + 1 >= AText.size()) return false;
  const double numerator = StrToFloatUS(AText.substr(0, i));
  const double denominator = StrToFloatUS(AText.substr(i + 1));
  // The negated tests also reject NaN: a zero or unreadable numerator, or a denominator below 1.
  if (!(numerator != 0) || !(denominator >= 1.0)) return false;
  AFactor = denominator / numerator;
  return true;
}

bool TYahooCSVParser::CreateList(std::string_view AStream) {
  SplitLines(AStream, FLines);
  return !FLines.empty();
}

bool TYahooCSVParser::ReadDatedLine(std::string_view ALine, size_t AMinFields, TTradeDate& ADate) {
  SplitFieldsUpTo(ALine, AMinFields, FFields);
  if (FFields.size() < AMinFields) return false;
  return FDates.Read(FFields[0], ADate);
}

bool TYahooCSVParser::ReadHistoryLine(std::string_view ALine, THistoricalPrice& ARow) {
  // The usual line, without quotes, is read field by field in one pass.
  TFieldCursor cursor(ALine);
  // Fast path: field 0 is the date, fields 1 to 3 are skipped and fields 4 to 6 are read; any
  // quoted or missing field sends the line to the full split below.
  bool plain = !cursor.Quoted();
  const std::string_view date = plain ? cursor.Text() : std::string_view();
  for (int i = 1; i <= 3 && plain; ++i) {
    plain = !cursor.Done() && !cursor.Quoted();
    if (plain) cursor.Skip();
  }
  double values[3];
  for (double& value : values) {
    plain = plain && !cursor.Done() && !cursor.Quoted();
    if (plain) value = cursor.Number();
  }
  if (plain) {
    ARow.SAdjClose = values[0];
    ARow.AdjClose = values[1];
    ARow.DTL = values[2];
    return FDates.Read(date, ARow.Datum);
  }
  // The fallback reads the same fields 4 to 6, with quotes allowed.
  if (!ReadDatedLine(ALine, 7, ARow.Datum)) return false;
  ARow.SAdjClose = StrToFloatUS(FFields[4]);
  ARow.AdjClose = StrToFloatUS(FFields[5]);
  ARow.DTL = StrToFloatUS(FFields[6]);
  return true;
}

int TYahooCSVParser::InitHistoryList(std::string_view AStream) {
  THistoricalPriceList& history = FHistorical->History();
  // Lines come from the end of the text, so rows are added in reverse file order.
  TLinesBackward lines(AStream);
  for (std::string_view line; lines.Next(line);) {
    if (ContainsNull(line)) continue;
    THistoricalPrice row;
    if (!ReadHistoryLine(line, row)) continue;
    // A NaN volume becomes 0, and the volume test then drops the row.
    if (std::isnan(row.DTL)) row.DTL = 0;
    row.USP = std::nan("");
    // Days without trading volume are left out.
    if (row.DTL != 0) history.Add(row);
  }
  // Rows added before a -2 stay in the container.
  return history.Count() < kMinimumRows ? -2 : 0;
}

template <class AcceptFn>
bool TYahooCSVParser::ReadEvents(const char* AKeyword, AcceptFn AAccept) {
  size_t i = 0;
  // The header is the first line whose field 0 contains "Date" and field 1 contains AKeyword, both
  // as substrings.
  for (; i < FLines.size(); ++i) {
    SplitFieldsUpTo(FLines[i], 2, FFields);
    if (FFields.size() >= 2 && FFields[0].find("Date") != std::string_view::npos &&
        FFields[1].find(AKeyword) != std::string_view::npos)
      break;
  }
  if (i == FLines.size()) return false;
  for (++i; i < FLines.size(); ++i) {
    TTradeDate date;
    // Lines without two fields or a valid date are skipped.
    if (ReadDatedLine(FLines[i], 2, date)) AAccept(date, FFields[1]);
  }
  return true;
}

int TYahooCSVParser::InitDividends() {
  TDateValueSortlist& dividends = FHistorical->Dividend();
  dividends.Clear();
  const bool found = ReadEvents("Dividend", [&dividends](TTradeDate ADate, std::string_view AText) {
    const double amount = StrToFloatUS(AText);
    if (!std::isnan(amount)) dividends.Add(ADate, amount);
  });
  if (!found) return -1;
  dividends.Sort(DESC);
  return 0;
}

int TYahooCSVParser::InitSplits() {
  TDateValueSortlist& splits = FHistorical->Split();
  splits.Clear();
  const bool found = ReadEvents("Split", [&splits](TTradeDate ADate, std::string_view AText) {
    double factor = 0;
    if (GetSplit(AText, factor)) splits.Add(ADate, factor);
  });
  if (!found) return -1;
  splits.Sort(DESC);
  return 0;
}

int TYahooCSVParser::Initialize(std::string_view AStream, THistoryEvent AEvent) {
  if (!FHistorical) return -4;
  int result = -1;
  switch (AEvent) {
    case yeHistory:
      // Parsing a history resets all three flags, so dividends or splits parsed before it must be
      // parsed again.
      FInitialized[yeHistory] = FInitialized[yeDividend] = FInitialized[yeSplit] = false;
      FCompleted = false;
      // The history is walked from its last line back; an empty body has no line.
      if (!AStream.empty()) {
        FHistorical->Clear();
        result = InitHistoryList(AStream);
      }
      break;
    case yeDividend:
    case yeSplit:
      // A retried request after completion: the container is already
      // complete, and completing it again would rescale it a second time.
      if (FCompleted) return 0;
      if (!CreateList(AStream)) break;
      result = AEvent == yeDividend ? InitDividends() : InitSplits();
      break;
    default:
      return -1;
  }
  // A failure keeps the event's flag false, so the same document may be retried.
  if (result < 0) return result;
  FInitialized[AEvent] = true;
  // Dividends are asked for before splits: after the history the answer is 1, after the dividends
  // 2, after the splits 0.
  if (!FInitialized[yeDividend]) return 1;
  if (!FInitialized[yeSplit]) return 2;
  FHistorical->InvertSplits();
  FHistorical->DividendsAdjustForSplit();
  FHistorical->UpdateClosePrices();
  FCompleted = true;
  return 0;
}

// Reads field 5 only and leaves the container alone.
int TYahooCSVParser::CreateAdjClosePrices(TDateValueSortlist& AList, std::string_view AStream,
                                          TTradeDate AStartDate) {
  AList.Clear();
  TLinesBackward lines(AStream);
  for (std::string_view line; lines.Next(line);) {
    if (ContainsNull(line)) continue;
    TTradeDate date;
    if (!ReadDatedLine(line, 7, date) || date < AStartDate) continue;
    AList.Add(date, StrToFloatUS(FFields[5]));
  }
  AList.Sort(ASC);
  return AList.Count() == 0 ? -1 : 0;
}

int TYahooCSVParser::GetEndDate(TTradeDate& ADate, std::string_view AStream) {
  ADate = TTradeDate();
  TLinesBackward lines(AStream);
  for (std::string_view line; lines.Next(line);) {
    if (ContainsNull(line)) continue;
    if (ReadDatedLine(line, 7, ADate)) return 0;
  }
  // Cleared again so that -1 always comes with an empty date.
  ADate = TTradeDate();
  return -1;
}

}  // namespace orv
