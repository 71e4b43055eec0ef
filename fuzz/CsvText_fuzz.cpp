// Differential check of the fast readers of the price parsers against the
// plain ones they stand in for: lines walked backwards against SplitLines,
// the field cursor against SplitFields and StrToFloatUS, the cached date
// reader against TTradeDate::YahooToDate, the masks' reading of short lines
// against the field cursor's. Any difference aborts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "marketdata/CsvText.h"
#include "marketdata/DateTextReader.h"
#include "marketdata/FieldCursor.h"
#include "marketdata/LinesBackward.h"

namespace {

void Check(bool ACondition) {
  if (!ACondition) std::abort();
}

bool SameNumber(double A, double B) {
  return (std::isnan(A) && std::isnan(B)) || std::memcmp(&A, &B, sizeof A) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  // A copy of exactly ASize bytes, so reads past the text are caught.
  std::vector<char> bytes(AData, AData + ASize);
  const std::string_view text(bytes.data(), bytes.size());

  std::vector<std::string_view> lines, fields;
  orv::SplitLines(text, lines);
  orv::TLinesBackward backward(text);
  size_t index = lines.size();
  static orv::TDateTextReader dates;  // kept across inputs, like a parser's
  for (std::string_view line; backward.Next(line);) {
    Check(index > 0 && lines[--index] == line);
    orv::SplitFields(line, fields);
    orv::TFieldCursor cursor(line);
    for (size_t i = 0; i < fields.size(); ++i) {
      Check(!cursor.Done());
      if (cursor.Quoted()) break;  // the parsers hand such lines to SplitFields
      Check(cursor.Empty() == fields[i].empty());
      if (i % 2 == 0) {
        Check(cursor.Text() == fields[i]);
      } else {
        Check(SameNumber(cursor.Number(), orv::StrToFloatUS(fields[i])));
      }
      if (i + 1 == fields.size()) Check(cursor.Done());
    }
    if (!line.empty() && line.size() <= orv::TPlainLine::MaxLength) {
      // The masks' reading, with the bytes after the line from the input too.
      char padded[orv::TPlainLine::Readable];
      std::memset(padded, ',', sizeof padded);
      const size_t after =
          std::min(text.size() - static_cast<size_t>(line.data() - text.data()), sizeof padded);
      std::memcpy(padded, line.data(), after);
      orv::TPlainLine plain(padded, static_cast<int>(line.size()));
      // Quoted fields are unquoted by SplitFields: such lines are only read.
      const bool quoted = line.find('"') != std::string_view::npos;
      const int count = static_cast<int>(fields.size());
      int ends[orv::TPlainLine::MaxLength + 2];
      Check(plain.Ends(ends, count) || quoted);
      Check(!plain.Ends(ends, count + 1) || quoted);
      for (int i = 0; !quoted && i < count; ++i) {
        const int start = i ? ends[i - 1] + 1 : 0;
        const std::string_view field = plain.Text(start, ends[i]);
        Check(field == fields[i]);
        const char* stop = orv::PlainNumberFieldEnd(field.data(), field.data() + field.size());
        Check(plain.PlainNumber(start, ends[i]) == (stop == field.data() + field.size()));
        double quick = 0, slow = 0;
        const bool read = plain.Number(start, ends[i], quick);
        const char* readEnd =
            orv::ReadPlainDecimal(field.data(), field.data() + field.size(), slow);
        Check(read == (readEnd == field.data() + field.size() && stop != nullptr));
        if (read) Check(SameNumber(quick, slow));
      }
    }
    if (!fields.empty()) {
      orv::TTradeDate fast(7), slow(7);
      const bool ok = orv::TTradeDate::YahooToDate(slow, std::string(fields[0]));
      Check(dates.Read(fields[0], fast) == ok && fast == slow);
    }
  }
  Check(index == 0);
  Check(orv::TLinesBackward::HasTwoLines(text) == (lines.size() >= 2));
  return 0;
}
