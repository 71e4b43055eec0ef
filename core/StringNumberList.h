// TStringNumberList: a list of texts that each carry a signed 32-bit number
// (lookup lists: the text is a name, the number its id), with a tab-separated
// text form for files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct TStringNumber {
  std::string FString;
  std::int32_t FInteger = 0;

  friend bool operator==(const TStringNumber&, const TStringNumber&) = default;
};

class TStringNumberList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  bool OwnsObjects() const { return false; }

  // The text of an entry; a new entry by text alone carries the number 0.
  const std::string& Strings(int Index) const;
  void SetStrings(int Index, const std::string& S);
  int Add(const std::string& S) { return AddNumber(S, 0); }
  int AddNumber(const std::string& S, std::int32_t ANumber);
  int AddNumber(const TStringNumber& AStringNumber);
  void InsertNumber(int Index, const std::string& S, std::int32_t ANumber);
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  std::int32_t Numbers(int Index) const;
  void SetNumbers(int Index, std::int32_t ANumber);
  TStringNumber StringNumbers(int Index) const;
  void SetStringNumbers(int Index, const TStringNumber& AStringNumber);

  // First index with that text (ASCII case ignored, as in the platform's
  // string lists) or number; -1 when none.
  int IndexOf(const std::string& S) const;
  int IndexOfNumber(std::int32_t ANumber) const;

  void Assign(const TStringNumberList& AList);
  // Same count, and every entry with the same number and text (case-sensitive).
  bool Compare(const TStringNumberList* List) const;
  // Ascending by number; entries with equal numbers keep their order.
  void SortByNumber();

  // "text<TAB>number" lines, each ended by a line break; "" for an empty list.
  std::string AsText() const;
  // Replaces the entries by the lines with exactly two tab-separated fields and
  // a whole decimal number in the second; other lines are skipped.
  void SetAsText(const std::string& AText);

  // False when the file is missing or yields no entry.
  bool Load(const std::string& Filename);
  // Writes the text form, replacing the file; an empty list writes nothing.
  void SaveAs(const std::string& Filename) const;

 private:
  TStringNumber& At(int Index);
  const TStringNumber& At(int Index) const;

  std::vector<TStringNumber> FItems;
};

}  // namespace orv
