// TFieldCursor: reads the comma-separated fields of one line in order,
// without building a list, for the inner loops of the price parsers. Gives
// the same fields and numbers as SplitFields and StrToFloatUS; a caller hands
// a field that starts with a double quote to SplitFields instead.
#pragma once

#include <string_view>

namespace orv {

// The first comma at or after p, or AEnd.
const char* FindComma(const char* p, const char* AEnd);
// Reads the field at p as StrToFloatUS would and answers the field's end.
const char* ReadNumberField(const char* p, const char* AEnd, double& AValue);
// The end of the field at p when it is digits with at most one point (at
// least one digit), else null.
const char* PlainNumberFieldEnd(const char* p, const char* AEnd);

class TFieldCursor {
 public:
  explicit TFieldCursor(std::string_view ALine)
      : FNext(ALine.data()), FEnd(ALine.data() + ALine.size()), FDone(ALine.empty()) {}

  // True when the line has no further field.
  bool Done() const { return FDone; }
  // True when the next field opens with a double quote.
  bool Quoted() const { return !FDone && FNext < FEnd && *FNext == '"'; }
  // True when the next field is empty.
  bool Empty() const { return FNext == FEnd || *FNext == ','; }

  std::string_view Text() {
    const char* start = FNext;
    Advance(FindComma(FNext, FEnd));
    return std::string_view(start, static_cast<size_t>(FLast - start));
  }
  double Number() {
    double value;
    Advance(ReadNumberField(FNext, FEnd, value));
    return value;
  }
  void Skip() { Advance(FindComma(FNext, FEnd)); }
  // Passes a field of plain decimal digits without converting it (a column
  // that is only checked); false, without moving, for any other field.
  bool SkipPlainNumber() {
    const char* end = PlainNumberFieldEnd(FNext, FEnd);
    if (!end) return false;
    Advance(end);
    return true;
  }

 private:
  void Advance(const char* AFieldEnd) {
    FLast = AFieldEnd;
    if (AFieldEnd >= FEnd)
      FDone = true;
    else
      FNext = AFieldEnd + 1;
  }

  const char* FNext;
  const char* FEnd;
  const char* FLast = nullptr;
  bool FDone;
};

}  // namespace orv
