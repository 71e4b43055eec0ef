/*
 * Reads watch-list text into a sorted symbol list with no duplicates, and stores such a list.
 * LoadFile reads a whole file and passes its text to Parse. Parse trims each line and keeps the
 * lines that pass IsSymbolText and then TSymbols::Verify for the provider. It collects the other
 * lines for DroppedText to summarize. NameError and Save check the name and the symbol count
 * before the database is called.
 */
#include "engine/WatchlistImport.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "marketdata/Symbols.h"
#include "store/PMDatabase.h"

namespace orv {

std::string TWatchlistImport::ProposedName(const std::string& APath) {
  // Both separators: a file picked on another system may still name its folder.
  std::string name = APath.substr(
      APath.find_last_of("/\\") == std::string::npos ? 0 : APath.find_last_of("/\\") + 1);
  const std::size_t dot = name.find_last_of('.');
  // "/data/tech.stocks.txt" gives "tech.stocks". The dot > 0 test keeps a name such as ".hidden"
  // whole instead of emptying it.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

bool TWatchlistImport::IsSymbolText(const std::string& ALine) {
  // The empty and too-long checks come first, so the character loop only sees lines of a possible
  // symbol length.
  if (ALine.empty() || ALine.size() > MaxSymbolLength) return false;
  for (unsigned char c : ALine)
    if (!std::isalnum(c) &&
        std::string_view(".-^/=_&").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  return true;
}

std::string TWatchlistImport::Trimmed(const std::string& AText) {
  constexpr const char* kBlank = " \t\r\n\f\v";
  const std::size_t first = AText.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  // getline leaves the '\r' of a CRLF file on each line; " AAPL\r" comes back as "AAPL".
  return AText.substr(first, AText.find_last_not_of(kBlank) - first + 1);
}

int TWatchlistImport::Parse(const std::string& AText, TProvider AProvider,
                            TSymbolSortList& ASymbols, std::vector<std::string>* ADropped) {
  // Both outputs are cleared, so results of an earlier call never mix in.
  ASymbols.Clear();
  if (ADropped) ADropped->clear();
  std::istringstream in(AText);
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (line.empty()) continue;
    if (IsSymbolText(line)) {
      TSymbol s = line;
      // Verify may rewrite s into the provider's spelling. A line that fails it falls through to
      // the dropped lines, just like text that cannot be a symbol.
      if (TSymbols::Verify(s, AProvider)) {
        ASymbols.Add(s);
        continue;
      }
    }
    if (ADropped) ADropped->push_back(line);
  }
  // Duplicates go after the spelling: two spellings of one share class meet only then.
  ASymbols.Sort(ASC);
  ASymbols.RemoveDuplicates();
  return ASymbols.Count();
}

bool TWatchlistImport::LoadFile(const std::string& APath, TProvider AProvider,
                                TSymbolSortList& ASymbols, std::string& AError,
                                std::vector<std::string>* ADropped) {
  ASymbols.Clear();
  std::error_code ec;
  // The error_code overload reports a missing path as false instead of throwing; directories are
  // refused here too.
  if (!std::filesystem::is_regular_file(APath, ec)) {
    AError = "cannot read '" + APath + "': not a file";
    return false;
  }
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  if (!in) {
    AError = "cannot read '" + APath + "'";
    return false;
  }
  // Inserting a stream buffer that yields no characters sets failbit on the output stream; an
  // empty file skips the insert and parses as empty text.
  if (in.peek() != std::ifstream::traits_type::eof()) text << in.rdbuf();
  Parse(text.str(), AProvider, ASymbols, ADropped);
  // True even when no symbol was found; the caller checks ASymbols.
  return true;
}

std::string TWatchlistImport::DroppedText(const std::vector<std::string>& ADropped) {
  if (ADropped.empty()) return {};
  constexpr std::size_t kShownLines = 10;
  constexpr std::size_t kShownChars = 40;
  std::string text =
      std::to_string(ADropped.size()) +
      (ADropped.size() == 1 ? " line is not a symbol: " : " lines are not symbols: ");
  // At most 10 lines are listed. With 12 dropped lines the text ends in " and 2 more".
  for (std::size_t i = 0; i < ADropped.size() && i < kShownLines; ++i) {
    std::string line = ADropped[i];
    if (line.size() > kShownChars) {
      line.resize(kShownChars);
      // Not in the middle of a UTF-8 sequence.
      while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
        line.pop_back();
      // After the trailing continuation bytes are removed, a split lead byte is dropped too, so a
      // 3-byte character cut after 2 bytes vanishes whole.
      if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
      line += "...";
    }
    // Control characters become '?' only after cutting, so the replacement cannot change where a
    // line is cut.
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    text += (i == 0 ? "" : ", ") + line;
  }
  if (ADropped.size() > kShownLines)
    text += " and " + std::to_string(ADropped.size() - kShownLines) + " more";
  return text;
}

std::string TWatchlistImport::NameError(const std::string& AName) {
  const std::string name = Trimmed(AName);
  if (name.empty()) return "Save error: The watchlist needs a name!";
  // The comparison uses the trimmed name, so blanks around the built-in name do not get past it.
  if (name == GeneralWatchlistName)
    return "Save error: \"General watchlist\" is the built-in list of all stocks; "
           "choose another name!";
  return {};
}

int TWatchlistImport::Save(TPMDatabase& ADb, const std::string& AName, TSymbolSortList& ASymbols,
                           std::string& AError) {
  AError = NameError(AName);
  // A name error takes precedence; the empty-list message appears only for a usable name.
  if (AError.empty() && ASymbols.Count() == 0) AError = "Save error: No symbols selected!";
  if (!AError.empty()) return 0;
  const int id = ADb.WatchlistSave(Trimmed(AName), ASymbols);
  // Any id of 0 or less counts as failure, and the caller always gets 0 for that case.
  if (id <= 0) AError = "Save error: The watchlist could not be stored!";
  return id > 0 ? id : 0;
}

}  // namespace orv
