/*
 * Parses one symbol's daily price file into the THistoricalData container, and gives a folder
 * listing its checks on file names, symbols and a quick peek at the first and last dates. ReadText
 * first tries ReadQuick, which walks the rows newest first straight into the history. If any row
 * is not plain or is out of order, the history is cleared and ReadRows reads the text from the
 * top, keeping each row in FRows through Check so that the first fault is reported with its line;
 * Fill then copies the rows newest first. Both paths build rows with HistoryRow and events with
 * AddEvent, so an adjusted layout gives the same prices, dividends and splits either way. FLayout
 * is set by whichever reading recognises the header, and it fixes the column positions used for
 * every row.
 */
#include "marketdata/PriceFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/FileIO.h"
#include "core/Symbol.h"
#include "marketdata/CsvText.h"
#include "marketdata/FieldCursor.h"
#include "marketdata/LinesBackward.h"

namespace orv {

namespace {

// Fewer rows than this make a history unusable (as for the other providers).
constexpr int kPriceFileMinimumRows = 6;
// A step of Adj Close / Close smaller than this is rounding, not an event.
constexpr double kRatioNoise = 5e-5;
// A step of the ratio beyond this is a split the Close column does not show.
constexpr double kSplitStep = 0.75;

// ASCII-only upper casing: bytes outside a to z, including non-ASCII bytes, pass through
// unchanged, so no locale affects the comparisons.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Suffix test without regard to ASCII case; an empty AEnd always matches.
bool EndsWithNoCase(std::string_view AText, std::string_view AEnd) {
  if (AText.size() < AEnd.size()) return false;
  const std::string_view tail = AText.substr(AText.size() - AEnd.size());
  for (size_t i = 0; i < AEnd.size(); ++i)
    if (UpperAscii(tail[i]) != UpperAscii(AEnd[i])) return false;
  return true;
}

// A header column as compared: upper case without blanks, "<" and ">".
std::string ColumnKey(std::string_view AColumn) {
  // For example, "<Adj Close>" becomes "ADJCLOSE" and "\"Date\"" becomes "DATE", which lets quoted
  // or bracketed headers meet the keys in kLayouts.
  std::string key;
  for (char c : AColumn)
    if (c != ' ' && c != '\t' && c != '<' && c != '>' && c != '"') key.push_back(UpperAscii(c));
  return key;
}

// A layout and the keys of its leading header columns; 10 entries fit the longest list
// (plTickerPer), and shorter lists end at the first null entry.
struct TLayoutColumns {
  TPriceFileLayout Layout;
  std::array<const char*, 10> Columns;  // null-terminated when shorter
};

// plDateOHLCV and plAdjClose share their first five keys but differ in the sixth (VOLUME against
// ADJCLOSE), so the order of this table does not decide between them.
constexpr TLayoutColumns kLayouts[] = {
    {plDateOHLCV, {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"}},
    {plTickerPer,
     {"TICKER", "PER", "DATE", "TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOL", "OPENINT"}},
    {plAdjClose, {"DATE", "OPEN", "HIGH", "LOW", "CLOSE", "ADJCLOSE", "VOLUME"}},
};

// Text for messages: at most 40 bytes, each byte below a blank shown as '?', with "..." added when
// the text was cut, so a binary or very long field stays short in an error.
std::string Shown(std::string_view AText) {
  std::string s;
  for (char c : AText.substr(0, 40)) s.push_back(static_cast<unsigned char>(c) < ' ' ? '?' : c);
  if (AText.size() > 40) s += "...";
  return s;
}

// Checked after upper casing, so lower-case letters never reach this test; '/' and '\\' are not in
// the set, which keeps path separators out of symbols.
bool IsTickerCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '^' ||
         c == '@' || c == '_' || c == '&';
}

// True for a date before the first day the program keeps (18 December
// 1961): such rows are left out, not refused.
bool IsEarlyDate(std::string_view AText) {
  while (!AText.empty() && AText.front() == ' ') AText.remove_prefix(1);
  // Needs at least 8 characters after the leading blanks and four leading digits; only the year is
  // read, so "19610101" and "1961-12-31" both count, and a shorter text never does.
  if (AText.size() < 8) return false;
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (AText[i] < '0' || AText[i] > '9') return false;
    year = year * 10 + (AText[i] - '0');
  }
  return year >= 1800 && year <= 1961;
}

// ANext becomes the offset just past the first line feed, or the text's size when there is none;
// only the returned line loses a trailing carriage return.
std::string_view FirstLine(std::string_view AText, size_t& ANext) {
  const size_t lf = AText.find('\n');
  ANext = lf == std::string_view::npos ? AText.size() : lf + 1;
  std::string_view line = AText.substr(0, lf == std::string_view::npos ? AText.size() : lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Drops the three leading bytes only when they match exactly; shorter or other texts come back
// unchanged.
std::string_view WithoutBom(std::string_view AText) {
  if (AText.size() >= 3 && AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
  return AText;
}

}  // namespace

// Names for messages; the default branch covers plUnknown and any other value.
const char* PriceFileLayoutName(TPriceFileLayout ALayout) {
  switch (ALayout) {
    case plDateOHLCV:
      return "Date,Open,High,Low,Close,Volume[,OpenInt]";
    case plTickerPer:
      return "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>";
    case plAdjClose:
      return "Date,Open,High,Low,Close,Adj Close,Volume";
    default:
      return "unknown";
  }
}

// Line ends are stripped before splitting so that the last column's key compares without them.
TPriceFileLayout RecognisePriceFileLayout(std::string_view AHeader) {
  AHeader = WithoutBom(AHeader);
  while (!AHeader.empty() && (AHeader.back() == '\r' || AHeader.back() == '\n'))
    AHeader.remove_suffix(1);
  std::vector<std::string_view> fields;
  SplitFields(AHeader, fields);
  for (const TLayoutColumns& layout : kLayouts) {
    size_t n = 0;
    while (n < layout.Columns.size() && layout.Columns[n]) ++n;
    // A header with fewer fields than the layout's keys cannot match it; extra fields after them
    // are allowed.
    if (fields.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = ColumnKey(fields[i]) == layout.Columns[i];
    if (same) return layout.Layout;
  }
  return plUnknown;
}

bool IsPriceFileName(std::string_view AFileName) {
  if (AFileName.empty() || AFileName[0] == '.') return false;
  // The size check limits this to a name that is exactly "symbols.csv" in any case, so
  // "xsymbols.csv" is still a price file.
  if (EndsWithNoCase(AFileName, "symbols.csv") && AFileName.size() == 11) return false;
  return EndsWithNoCase(AFileName, ".txt") || EndsWithNoCase(AFileName, ".csv");
}

// Trims every byte up to the blank on both ends, then refuses in this order: empty, too long, "."
// or any "..", and a character outside IsTickerCharacter; the first refusal sets AReason and
// returns an empty text.
std::string CleanPriceFileSymbol(std::string_view ASymbol, std::string& AReason) {
  AReason.clear();
  while (!ASymbol.empty() && static_cast<unsigned char>(ASymbol.front()) <= ' ')
    ASymbol.remove_prefix(1);
  while (!ASymbol.empty() && static_cast<unsigned char>(ASymbol.back()) <= ' ')
    ASymbol.remove_suffix(1);
  if (ASymbol.empty()) {
    AReason = "no symbol";
    return {};
  }
  if (ASymbol.size() > MaxSymbolLength) {
    AReason = "the symbol '" + Shown(ASymbol) + "' is longer than 10 characters";
    return {};
  }
  std::string symbol;
  for (char c : ASymbol) symbol.push_back(UpperAscii(c));
  if (symbol.find("..") != std::string::npos || symbol == ".") {
    AReason = "'" + Shown(ASymbol) + "' is not a ticker";
    return {};
  }
  for (char c : symbol)
    if (!IsTickerCharacter(c)) {
      AReason = "the symbol '" + Shown(ASymbol) + "' holds a character no ticker has";
      return {};
    }
  return symbol;
}

// Example: "aapl.us.txt" loses ".txt", then ".us", giving "aapl", which the clean-up turns into
// "AAPL"; a name without extension still loses a trailing ".us".
std::string PriceFileSymbol(std::string_view AFileName, std::string& AReason) {
  std::string_view stem = AFileName;
  if (EndsWithNoCase(stem, ".txt") || EndsWithNoCase(stem, ".csv")) stem.remove_suffix(4);
  if (EndsWithNoCase(stem, ".us")) stem.remove_suffix(3);
  return CleanPriceFileSymbol(stem, AReason);
}

// Reads at most 4096 bytes from the start and 4096 from the end, never the whole file; on a fault
// the peek comes back with Error set and the fields read so far.
TPriceFilePeek PeekPriceFile(const std::string& APath) {
  TPriceFilePeek peek;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "rb"), &std::fclose);
  if (!file) {
    peek.Error = "cannot be read";
    return peek;
  }
  char head[4096];
  const size_t n = std::fread(head, 1, sizeof head, file.get());
  const std::string_view text(head, n);
  // A zero byte in the first block marks the file as binary.
  if (text.find('\0') != std::string_view::npos) {
    peek.Error = "not a text file";
    return peek;
  }
  size_t next = 0;
  const std::string_view header = FirstLine(WithoutBom(text), next);
  peek.Layout = RecognisePriceFileLayout(header);
  if (peek.Layout == plUnknown) {
    peek.Error = "unknown layout: '" + Shown(header) + "'";
    return peek;
  }
  // <DATE> is the third column in the plTickerPer layout and the first in the others.
  const size_t dateField = peek.Layout == plTickerPer ? 2 : 0;
  std::vector<std::string_view> fields;
  TDateTextReader dates;
  // The lambda reuses fields and dates, and it leaves fields filled so that the early-date test
  // below can look at the same date text.
  const auto dateOf = [&](std::string_view ALine, TTradeDate& ADate) {
    SplitFieldsUpTo(ALine, dateField + 1, fields);
    return fields.size() > dateField && dates.Read(fields[dateField], ADate);
  };
  // The first row follows the header.
  std::string_view rest = WithoutBom(text).substr(next);
  size_t after = 0;
  const std::string_view firstRow = FirstLine(rest, after);
  // A history from before the program's first day has no first date to show.
  if (!dateOf(firstRow, peek.First) &&
      !(fields.size() > dateField && IsEarlyDate(fields[dateField]))) {
    // Reached only when the first row neither reads as a date nor holds an early year; an early
    // first row passes with First left as the default date.
    peek.Error = "no dated row after the header";
    return peek;
  }
  // The last row: the end of the file.
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  // For a file of at most 4096 bytes the block is read again from the start, so its last row is
  // found in the same text.
  const long from =
      size > static_cast<long>(sizeof head) ? size - static_cast<long>(sizeof head) : 0;
  std::fseek(file.get(), from, SEEK_SET);
  const size_t m = std::fread(head, 1, sizeof head, file.get());
  std::string_view tail(head, m);
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
    tail.remove_suffix(1);
  // After trailing line ends and blanks are stripped, the last row follows the last line feed; a
  // tail block with no line feed is taken whole.
  const size_t lf = tail.rfind('\n');
  const std::string_view last = lf == std::string_view::npos ? tail : tail.substr(lf + 1);
  // Only this fault keeps the layout and the first date in the peek.
  if (!dateOf(last, peek.Last)) peek.Error = "no dated last row";
  return peek;
}

// ---------------------------------------------------------------- TPriceFileParser

bool TPriceFileParser::Fail(int ALine, const std::string& AText) {
  FError = ALine > 0 ? "line " + std::to_string(ALine) + ": " + AText : AText;
  return false;
}

bool TPriceFileParser::Read(const std::string& APath, std::string_view ASymbol) {
  FHistorical.Clear();
  FHistorical.SetSymbol(ASymbol);
  FHistorical.SetProvider(prFiles);
  FError.clear();
  FLayout = plUnknown;
  if (!FFile.Read(APath, static_cast<std::size_t>(MaxPriceFileBytes))) {
    // Only a failed read asks why: a file too large is refused unread.
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing; when the size cannot be had or
    // lies within the limit, the reason is "cannot be read".
    const auto size = std::filesystem::file_size(APath, ec);
    if (!ec && size > static_cast<std::uintmax_t>(MaxPriceFileBytes))
      return Fail(0, "larger than " + std::to_string(MaxPriceFileBytes >> 20) + " MB");
    return Fail(0, "cannot be read");
  }
  return ReadText(FFile.Text(), ASymbol);
}

// The container and the error are reset here too, so ReadText works on its own as well as from
// Read.
bool TPriceFileParser::ReadText(std::string_view AText, std::string_view ASymbol) {
  FHistorical.Clear();
  FHistorical.SetSymbol(ASymbol);
  FHistorical.SetProvider(prFiles);
  FError.clear();
  FLayout = plUnknown;
  // The same limit holds for a text in memory; MaxPriceFileBytes >> 20 gives the size in whole
  // megabytes for the message.
  if (AText.size() > static_cast<size_t>(MaxPriceFileBytes))
    return Fail(0, "larger than " + std::to_string(MaxPriceFileBytes >> 20) + " MB");
  // A zero byte anywhere in the text refuses it as binary before any row is read.
  if (std::memchr(AText.data(), '\0', AText.size())) return Fail(0, "not a text file");
  const bool quick = ReadQuick(WithoutBom(AText));
  // Success on the quick path needs both a full walk and at least kPriceFileMinimumRows rows;
  // otherwise its partial history is thrown away.
  if (quick && FHistorical.History().Count() >= kPriceFileMinimumRows) return true;
  // A refused file leaves nothing behind.
  FHistorical.Clear();
  FHistorical.SetSymbol(ASymbol);
  FHistorical.SetProvider(prFiles);
  // A quick walk that reached the top found every row plain and in order, so a short file is
  // refused without the full reading.
  if (quick) return Fail(0, "fewer than " + std::to_string(kPriceFileMinimumRows) + " price rows");
  // The full reading, from the top: it finds the first fault and names its line.
  if (!ReadRows(WithoutBom(AText))) return false;
  // The count covers only the rows kept: blank lines and rows with an early year are not in FRows.
  if (static_cast<int>(FRows.size()) < kPriceFileMinimumRows)
    return Fail(0, "fewer than " + std::to_string(kPriceFileMinimumRows) + " price rows");
  Fill();
  return true;
}

bool TPriceFileParser::ReadRows(std::string_view AText) {
  FRows.clear();
  size_t next = 0;
  const std::string_view header = FirstLine(AText, next);
  FLayout = RecognisePriceFileLayout(header);
  if (FLayout == plUnknown) return Fail(1, "unknown layout: '" + Shown(header) + "'");
  // The columns read: the date, then the numbers up to the volume.
  const int skipBefore = FLayout == plTickerPer ? 2 : 0;     // ticker, period
  const int skipAfterDate = FLayout == plTickerPer ? 1 : 0;  // time
  const int numbers = FLayout == plAdjClose ? 6 : 5;         // open .. volume
  const char* const names[6] = {
      "Open", "High", "Low", "Close", FLayout == plAdjClose ? "Adj Close" : "Volume", "Volume"};
  int lineNo = 1;
  const char* p = AText.data() + next;
  const char* const end = AText.data() + AText.size();
  // One row is reserved per 48 bytes of text; a file with shorter rows still grows the vector as
  // needed.
  FRows.reserve(AText.size() / 48);
  double values[6];
  while (p < end) {
    ++lineNo;
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = lf ? lf : end;
    std::string_view line(p, static_cast<size_t>(stop - p));
    p = lf ? lf + 1 : end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first character is tested before the scan, so a row that starts with a digit never pays
    // for find_first_not_of.
    if ((line.empty() || line[0] == ' ' || line[0] == '\t') &&
        line.find_first_not_of(" \t") == std::string_view::npos)
      continue;
    TRow row;
    TFieldCursor cursor(line);
    for (int i = 0; i < skipBefore && !cursor.Done(); ++i) cursor.Skip();
    // No column is left for the date after the skipped ones.
    if (cursor.Done()) return Fail(lineNo, "too few columns");
    const std::string_view dateText = cursor.Text();
    if (!FDates.Read(dateText, row.Date)) {
      // An unreadable date with an early year drops the row silently; any other unreadable date
      // refuses the file.
      if (IsEarlyDate(dateText)) continue;
      return Fail(lineNo, "'" + Shown(dateText) + "' is not a date");
    }
    for (int i = 0; i < skipAfterDate && !cursor.Done(); ++i) cursor.Skip();
    for (int i = 0; i < numbers; ++i) {
      if (cursor.Done()) return Fail(lineNo, "too few columns");
      // Open, High and Low are only checked.
      if (i < 3 && cursor.SkipPlainNumber()) continue;
      if (cursor.Quoted()) {
        const std::string_view text = cursor.Text();
        return Fail(lineNo, std::string(names[i]) + " '" + Shown(text) + "' is not a number");
      }
      values[i] = cursor.Number();
      if (!std::isfinite(values[i])) {
        // The field again, for the message.
        TFieldCursor again(line);
        std::string_view text;
        // The walk stops at field skipBefore + 1 + skipAfterDate + i; for example, Close (i = 3)
        // in plTickerPer gives 2 + 1 + 1 + 3 = 7, which is <CLOSE> after TICKER, PER, DATE, TIME,
        // OPEN, HIGH and LOW.
        for (int k = 0; k <= skipBefore + 1 + skipAfterDate + i && !again.Done(); ++k)
          text = again.Text();
        return Fail(lineNo, std::string(names[i]) + " '" + Shown(text) + "' is not a number");
      }
    }
    // values[0] to values[2] may be left unset when their fields were only skipped; they are never
    // read.
    row.Close = values[3];
    // Layouts without an Adj Close column take Close as the adjusted value.
    row.AdjClose = FLayout == plAdjClose ? values[4] : values[3];
    row.Volume = values[numbers - 1];
    // Check compares each row with the last one kept, so dates must rise strictly from the top of
    // the file.
    if (!Check(lineNo, row)) return false;
  }
  return true;
}

bool TPriceFileParser::ReadQuick(std::string_view AText) {
  size_t next = 0;
  FLayout = RecognisePriceFileLayout(FirstLine(AText, next));
  if (FLayout == plUnknown) return false;
  const bool adjusted = FLayout == plAdjClose;
  THistoricalPriceList& history = FHistorical.History();
  const char* const end = AText.data() + AText.size();
  // Scratch space for the rows near the end of the text; its size matches how far TPlainLine is
  // given room past a row's start.
  char padded[TPlainLine::Readable];
  TRow newer;
  bool first = true;
  double newestRatio = 1.0;
  TLinesBackward lines(AText.substr(next));
  for (std::string_view line; lines.Next(line);) {
    if ((line.empty() || line[0] == ' ' || line[0] == '\t') &&
        line.find_first_not_of(" \t") == std::string_view::npos)
      continue;
    // A line too long for TPlainLine ends the quick walk, and the full reading handles it.
    if (line.size() > TPlainLine::MaxLength) return false;
    // The last lines of the file are read from a copy with room after them.
    if (end - line.data() < TPlainLine::Readable) {
      std::memset(padded, 0, sizeof padded);
      std::memcpy(padded, line.data(), line.size());
      line = std::string_view(padded, line.size());
    }
    TRow row;
    // Any row that is not plain ends the quick walk with false.
    if (!ReadPlainRow(line, row)) return false;
    // The checks of the full reading, met from the other end.
    if (!(row.Close > 0) || !(row.AdjClose > 0) || row.Volume < 0) return false;
    if (first) {
      // The newest row is read first here, which gives the same ratio Fill takes from
      // FRows.back().
      newestRatio = adjusted ? row.AdjClose / row.Close : 1.0;
      first = false;
    } else {
      // Going backwards, each row must be strictly older than the one read before it; a repeated
      // date fails too.
      if (!(row.Date < newer.Date)) return false;
      if (adjusted) AddEvent(newer, row);
    }
    // Rows go into the history newest first, in the same order as Fill.
    history.Add(HistoryRow(row, adjusted, newestRatio));
    newer = row;
  }
  return true;
}

THistoricalPrice TPriceFileParser::HistoryRow(const TRow& ARow, bool AAdjusted,
                                              double ANewestRatio) {
  THistoricalPrice row;
  row.Datum = ARow.Date;
  row.USP = ARow.Close;
  // The volume counts shares: volume x close is the value traded, in millions.
  row.DTL = ARow.Volume * ARow.Close * 1e-6;
  // SAdjClose keeps the raw close only for the adjusted layout and is 0 otherwise.
  row.SAdjClose = AAdjusted ? ARow.Close : 0;
  // Example: with a newest ratio of 0.98, a row with Adj Close 49 and Close 50 gets 0.98 / 0.98 =
  // 1.0, and one with Adj Close 48 and Close 50 gets 0.96 / 0.98, about 0.9796; layouts without
  // adjustment always get 1.0.
  row.AdjClose = AAdjusted ? ARow.AdjClose / ANewestRatio : 1.0;
  return row;
}

void TPriceFileParser::AddEvent(const TRow& ANewer, const TRow& AOlder) {
  // Each step of Adj Close / Close between a day and the day before
  // becomes the event that reproduces it: a cash dividend with its ex-date
  // on the newer day, or a split where the step is too large for one.
  const double q = (AOlder.AdjClose / AOlder.Close) / (ANewer.AdjClose / ANewer.Close);
  // q compares the older day's ratio with the newer day's; a step within kRatioNoise adds nothing.
  if (std::fabs(q - 1.0) <= kRatioNoise) return;
  // Example: a newer Close of 100 with ratio 1.0 and an older ratio of 0.99 give q = 0.99, so a
  // dividend of 100 x (1 / 0.99 - 1), about 1.01, goes on the newer date. q = 0.5 gives a split of
  // 2, and q above 1 or exactly 0.75 also counts as a split.
  if (q < 1.0 && q > kSplitStep)
    FHistorical.Dividend().Add(ANewer.Date, ANewer.Close * (1.0 / q - 1.0));
  else
    FHistorical.Split().Add(ANewer.Date, 1.0 / q);
}

// The switch turns the runtime layout into a template argument, so each layout's column positions
// are constants; plUnknown reads nothing.
bool TPriceFileParser::ReadPlainRow(std::string_view ALine, TRow& ARow) {
  switch (FLayout) {
    case plDateOHLCV:
      return ReadPlainRow<plDateOHLCV>(ALine, ARow);
    case plTickerPer:
      return ReadPlainRow<plTickerPer>(ALine, ARow);
    case plAdjClose:
      return ReadPlainRow<plAdjClose>(ALine, ARow);
    default:
      return false;
  }
}

template <TPriceFileLayout ALayout>
bool TPriceFileParser::ReadPlainRow(std::string_view ALine, TRow& ARow) {
  const TPlainLine line(ALine.data(), static_cast<int>(ALine.size()));
  // Ticker and period come before the date, the time after it; the fields
  // after the volume are not read.
  constexpr bool ticker = ALayout == plTickerPer;
  // Field indexes per layout: plTickerPer has the date at 2, Open at 4, Close at 7 and the volume
  // at 8; plAdjClose has them at 0, 1, 4 and 6; plDateOHLCV has them at 0, 1, 4 and 5.
  constexpr int date = ticker ? 2 : 0;
  constexpr int open = ticker ? 4 : 1;
  constexpr int close = open + 3;
  constexpr int volume = close + (ALayout == plAdjClose ? 2 : 1);
  // ends[k] holds the offset where field k ends; Ends fails when the line has fewer than volume +
  // 1 fields.
  int ends[volume + 1];
  if (!line.Ends(ends, volume + 1)) return false;
  // A field starts one past the separator that ends the field before it, and the first field
  // starts at 0.
  const auto start = [&ends](int AField) { return AField ? ends[AField - 1] + 1 : 0; };
  const std::string_view dateText = line.Text(start(date), ends[date]);
  int year, month, day;
  // When the date is plain, its parsed numbers go straight to FDates; any other form falls back to
  // reading the text.
  if (!(line.PlainDate(start(date), ends[date], year, month, day)
            ? FDates.Read(dateText, year, month, day, ARow.Date)
            : FDates.Read(dateText, ARow.Date)))
    return false;
  // Open, High and Low are only checked.
  if (!line.PlainNumbers<3>(start(open), ends + open)) return false;
  if (!line.Number(start(close), ends[close], ARow.Close)) return false;
  // Close is the default for layouts without Adj Close, which keeps the later positivity checks
  // the same for every layout.
  ARow.AdjClose = ARow.Close;
  if (ALayout == plAdjClose && !line.Number(start(close + 1), ends[close + 1], ARow.AdjClose))
    return false;
  return line.Number(start(volume), ends[volume], ARow.Volume);
}

bool TPriceFileParser::Check(int ALine, const TRow& ARow) {
  // Dates must rise strictly; an equal date is reported as repeated and a smaller one as out of
  // order.
  if (!FRows.empty() && !(FRows.back().Date < ARow.Date))
    return Fail(ALine, "date " + ARow.Date.AsYahooDateString() +
                           (ARow.Date == FRows.back().Date ? " repeated" : " out of order"));
  // The negated test also refuses a close that is no number, as well as zero.
  if (!(ARow.Close > 0))
    return Fail(ALine, "close " + Shown(std::to_string(ARow.Close)) + " is not positive");
  if (!(ARow.AdjClose > 0))
    return Fail(ALine, "Adj Close " + Shown(std::to_string(ARow.AdjClose)) + " is not positive");
  if (ARow.Volume < 0) return Fail(ALine, "negative volume");
  FRows.push_back(ARow);
  return true;
}

void TPriceFileParser::Fill() {
  THistoricalPriceList& history = FHistorical.History();
  // The list grows, and never shrinks, from file to file: a fresh block for
  // every symbol would fault in its pages anew.
  const int rows = static_cast<int>(FRows.size());
  // Example: a capacity of 1000 and 1500 rows grow to 2000, while 2500 rows grow to exactly 2500.
  if (history.Capacity() < rows) history.SetCapacity(std::max(rows, 2 * history.Capacity()));
  const bool adjusted = FLayout == plAdjClose;
  // The ratio Adj Close / Close of the newest day scales the provider's
  // adjusted closes, so that they meet the closes there.
  const double newestRatio = adjusted ? FRows.back().AdjClose / FRows.back().Close : 1.0;
  // Walks from the newest row down, adding each day's event against the day before it, as
  // ReadQuick does.
  for (size_t i = FRows.size(); i-- > 0;) {
    history.Add(HistoryRow(FRows[i], adjusted, newestRatio));
    if (adjusted && i > 0) AddEvent(FRows[i], FRows[i - 1]);
  }
}

}  // namespace orv
