/*
 * Keeps text-number pairs in a vector with bounds-checked access by index, linear lookup by text
 * or number, and a tab-separated text form. Every indexed accessor goes through At, which throws
 * for an index outside 0..Count-1. AsText writes one "text<TAB>number" line per entry and
 * SetAsText parses that form back, so SaveAs and Load round-trip a list through a file.
 */
#include "core/StringNumberList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/ListError.h"
#include "core/OutputFiles.h"
#include "core/SameText.h"

namespace orv {

namespace {

// Optional sign and digits, within the 32-bit range.
bool ParseNumber(std::string_view s, std::int32_t& AValue) {
  // Example: "+42" gives digits "42"; "-" gives no digits and fails; "2147483648" passes the digit
  // check but from_chars reports out of range, so it fails too.
  const bool sign = !s.empty() && (s.front() == '+' || s.front() == '-');
  const std::string_view digits = s.substr(sign ? 1 : 0);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // s is not empty here, because digits was not empty.
  if (s.front() == '+') s.remove_prefix(1);  // from_chars takes only '-'
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), AValue);
  return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

TStringNumber& TStringNumberList::At(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError::IndexOutOfBounds(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

const TStringNumber& TStringNumberList::At(int Index) const {
  // Reuses the checked lookup; nothing is modified through the cast.
  return const_cast<TStringNumberList*>(this)->At(Index);
}

const std::string& TStringNumberList::Strings(int Index) const { return At(Index).FString; }
void TStringNumberList::SetStrings(int Index, const std::string& S) { At(Index).FString = S; }

int TStringNumberList::AddNumber(const std::string& S, std::int32_t ANumber) {
  FItems.push_back(TStringNumber{S, ANumber});
  return Count() - 1;
}

int TStringNumberList::AddNumber(const TStringNumber& AStringNumber) {
  FItems.push_back(AStringNumber);
  return Count() - 1;
}

void TStringNumberList::InsertNumber(int Index, const std::string& S, std::int32_t ANumber) {
  // Count itself is allowed and appends at the end.
  if (Index < 0 || Index > Count()) throw EListError::IndexOutOfBounds(Index);
  FItems.insert(FItems.begin() + Index, TStringNumber{S, ANumber});
}

void TStringNumberList::Delete(int Index) {
  // Called only for its bounds check, so that erase never gets an invalid iterator.
  At(Index);
  FItems.erase(FItems.begin() + Index);
}

std::int32_t TStringNumberList::Numbers(int Index) const { return At(Index).FInteger; }
void TStringNumberList::SetNumbers(int Index, std::int32_t ANumber) {
  At(Index).FInteger = ANumber;
}
TStringNumber TStringNumberList::StringNumbers(int Index) const { return At(Index); }
void TStringNumberList::SetStringNumbers(int Index, const TStringNumber& AStringNumber) {
  At(Index) = AStringNumber;
}

int TStringNumberList::IndexOf(const std::string& S) const {
  // Linear scan, so with duplicate texts the later ones are never found.
  for (int i = 0; i < Count(); ++i)
    if (SameTextAscii(FItems[static_cast<std::size_t>(i)].FString, S)) return i;
  return -1;
}

int TStringNumberList::IndexOfNumber(std::int32_t ANumber) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)].FInteger == ANumber) return i;
  return -1;
}

void TStringNumberList::Assign(const TStringNumberList& AList) {
  // The guard keeps a self-assignment from doing any work.
  if (&AList == this) return;
  // Reserving first leaves this list at least the source's capacity.
  FItems.reserve(AList.FItems.capacity());
  FItems = AList.FItems;
}

bool TStringNumberList::Compare(const TStringNumberList* List) const {
  // A null list is never equal; otherwise vector equality compares count and then each entry by
  // its defaulted ==.
  return List != nullptr && List->FItems == FItems;
}

void TStringNumberList::SortByNumber() {
  std::stable_sort(
      FItems.begin(), FItems.end(),
      [](const TStringNumber& a, const TStringNumber& b) { return a.FInteger < b.FInteger; });
}

std::string TStringNumberList::AsText() const {
  std::string text;
  for (const auto& e : FItems) {
    text += e.FString;
    text += '\t';
    text += std::to_string(e.FInteger);
    text += '\n';
  }
  return text;
}

void TStringNumberList::SetAsText(const std::string& AText) {
  // The old entries go first, so input with no valid line leaves the list empty.
  Clear();
  std::string_view rest(AText);
  while (!rest.empty()) {
    // Lines end at CR LF, LF or CR, so files from any system read alike.
    const auto end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
      rest = {};
    } else {
      // A CR directly followed by LF is one break; "a\t1\r\nb\t2" yields two entries.
      const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
      rest.remove_prefix(end + (crlf ? 2 : 1));
    }
    const auto tab = line.find('\t');
    // Lines with no tab (empty lines among them) or with two or more tabs, such as "a\tb\t3", are
    // skipped.
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos)
      continue;
    std::int32_t number = 0;
    // Blanks around the number make ParseNumber fail, so such a line is dropped.
    if (!ParseNumber(line.substr(tab + 1), number)) continue;
    // The text may be empty: "\t5" adds "" with 5.
    AddNumber(std::string(line.substr(0, tab)), number);
  }
}

bool TStringNumberList::Load(const std::string& Filename) {
  std::error_code ec;
  // The error_code overload turns a missing or unreadable path into false instead of an exception.
  if (!std::filesystem::is_regular_file(Filename, ec)) return false;
  // Binary mode hands the CR bytes to SetAsText, which handles every line-break style itself.
  std::ifstream in(Filename, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // UTF-8 byte order mark
  SetAsText(text);
  // A file that exists but has no valid line also gives false, and the list is then empty.
  return Count() > 0;
}

void TStringNumberList::SaveAs(const std::string& Filename) const {
  // An existing file stays untouched when the list is empty.
  if (FItems.empty()) return;
  CheckOutputFile(Filename);
  std::ofstream out(Filename, std::ios::binary | std::ios::trunc);
  out << AsText();
  // Closing before the check makes a failed final flush show up in the stream state.
  out.close();
  if (!out) throw std::runtime_error("Cannot create file \"" + Filename + "\"");
}

}  // namespace orv
